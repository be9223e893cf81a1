// rawpoigen, "ambrec --poi" and "ambrec --street-intersections" as programs
// over a generated set with its geocode file built by "ambrec -g".

#include "builder/gen/RawPoiGenerator.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "builder/frame/BuilderTestSupport.h"
#include "builder/gif/testlib/GifBuildTestSupport.h"
#include "datafiles/Db3File.h"

namespace {

// "status:" and, when it failed, the program's standard error and output.
std::string Program(const std::string& command) {
    // Both streams go to files in the current folder that the next call overwrites. The empty
    // input keeps a program from waiting at a prompt.
    const int status = system((command + " >out.txt 2>err.txt </dev/null").c_str());
    // A program ended by a signal gives -1, so a crash cannot pass for "0:".
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Standard output follows when it failed, for the reason it gives there.
    return std::to_string(code) + ":" +
           (code ? TestScratch::ReadAll("err.txt") + TestScratch::ReadAll("out.txt") : std::string());
}

std::string Poi() { return std::string(CORVANE_RAWPOIGEN_PATH); }
std::string Ambrec() { return std::string(CORVANE_AMBREC_PATH); }

TEST(RawPoiGenerator, GeneratedPoisAndIntersectionsBuildAndBadLinesLeaveTheSet) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    // The geocode file has to be built before the first run of rawpoigen, which takes its
    // positions from it.
    ASSERT_EQ("0:", Program(std::string(CORVANE_RAWGIFGEN_PATH) + " -s 5 --arf . raw.txt"));
    ASSERT_EQ("0:", Program(Ambrec() + " -g Spec.ini"));

    ASSERT_EQ("0:", Program(Poi() + " -s 3 --arf . in"));
    const std::string pois = TestScratch::ReadAll("in/Pois.txt");
    // Writes over the first run's file, whose bytes are held in pois.
    ASSERT_EQ("0:", Program(Poi() + " -s 3 --arf . in"));
    EXPECT_EQ(pois, TestScratch::ReadAll("in/Pois.txt"));  // the same seed, the same bytes
    ASSERT_EQ("0:", Program(Ambrec() + " --poi Poi.ini"));
    Db3File db;
    char error[256] = "";
    ASSERT_EQ(0, db.Open("Pois_Poi", OpenPafType_Disk, error, sizeof error)) << error;
    EXPECT_EQ((std::vector<std::string>{"LocalityRecno", "Latitude", "Longitude", "PoiName", "Kind"}), db.FieldNames());
    // Most POIs are placed (by name, postcode or the nearest point); the rest are listed.
    const long lines = static_cast<long>(std::count(pois.begin(), pois.end(), '\n')) - 1;
    // The header is already taken off lines. The upper bound matters as well: some POIs must fail
    // to be placed, or the error list would go untested.
    EXPECT_GT(db.RecordCount(), lines / 2);
    EXPECT_LT(db.RecordCount(), lines);
    Db3RecordHolder record;
    long previous = 0, byPosition = 0;
    // Records count from 1, and so do their fields: record[1] is LocalityRecno. The loop checks
    // that the records are sorted by it, with equal values allowed.
    for (unsigned r = 1; r <= db.RecordCount(); ++r) {
        ASSERT_EQ(0, db.ReadRecord(static_cast<int>(r), record));
        EXPECT_LE(previous, atol(record[1]));
        previous = atol(record[1]);
    }
    db.Close();
    const std::string errors = TestScratch::ReadAll("tmp/PoiError.txt");
    // Counts the mentions of "by geocode" in the list, to show that some POIs were handled through
    // their coordinates.
    for (size_t at = errors.find("by geocode"); at != std::string::npos; at = errors.find("by geocode", at + 1))
        ++byPosition;
    EXPECT_GT(byPosition, 0) << errors;
    for (const char* index : {"Pois_Poi.tin", "Pois_Poi_Words.tin", "Pois_Poi.hin", "Pois_Poi_Kind.hin"})
        EXPECT_TRUE(std::filesystem::exists(index)) << index;

    ASSERT_EQ("0:", Program(Ambrec() + " --street-intersections Intersections.ini"));
    ASSERT_EQ(0, db.Open("StreetIntersections", OpenPafType_Disk, error, sizeof error)) << error;
    EXPECT_EQ((std::vector<std::string>{"Street1Recno", "Street2Recno", "Latitude", "Longitude"}), db.FieldNames());
    EXPECT_GT(db.RecordCount(), 0u);
    std::pair<long, long> last{0, 0};
    for (unsigned r = 1; r <= db.RecordCount(); ++r) {
        ASSERT_EQ(0, db.ReadRecord(static_cast<int>(r), record));
        // Pairs compare by the first street, then the second: (12, 40), (12, 55), (13, 2) is in
        // order.
        const std::pair<long, long> streets{atol(record[1]), atol(record[2])};
        EXPECT_LE(last, streets);
        last = streets;
    }
    db.Close();

    // NZMG columns (some swapped) read as well.
    ASSERT_EQ("0:", Program(Poi() + " -s 4 --nzmg --arf . nz"));
    // The generator has replaced Poi.ini in the set's folder, so the same command now reads the
    // NZMG file.
    ASSERT_EQ("0:", Program(Ambrec() + " --poi Poi.ini"));

    // Each bad line fails the run naming its file and line; nothing of the set changes.
    const std::string poiDb = TestScratch::ReadAll("Pois_Poi.qzdb"), roadDb = TestScratch::ReadAll("StreetIntersections.qzdb");
    // Both coordinate forms are tried, since the cut and out-of-range POI lines differ between
    // them.
    for (const char* nzmg : {"", " --nzmg"}) {
        ASSERT_EQ("0:", Program(Poi() + " -s 4 --bad" + nzmg + " --arf . bad"));
        for (const std::string name : {"Pois.txt", "Intersections.txt"}) {
            const std::string path = "bad/" + name, all = TestScratch::ReadAll(path);
            // The good lines, then one bad line.
            size_t end = all.size();
            // The first step finds the file's last newline, and the next four go back over the bad
            // lines, so end stops at the newline that closes the last good line.
            for (int k = 0; k < 5; ++k) end = all.rfind('\n', end - 1);
            const std::string good = all.substr(0, end + 1);
            // A header and 40 good lines hold 41 newlines, which makes the bad line number 42.
            const long number = static_cast<long>(std::count(good.begin(), good.end(), '\n')) + 1;
            size_t from = end + 1;
            for (int k = 0; k < 4; ++k) {
                const size_t next = all.find('\n', from);
                // Puts one bad line at a time behind the good ones, because a run that stops at
                // the first fault would hide the others. The full text stays in memory while the
                // file is rewritten.
                scratch.Write(path, good + all.substr(from, next - from + 1));
                from = next + 1;
                const std::string job = name == "Pois.txt" ? " --poi Poi.ini" : " --street-intersections Intersections.ini";
                const std::string result = Program(Ambrec() + job);
                EXPECT_NE("0:", result.substr(0, 2)) << name << nzmg << " " << k;
                // Expects the form "Pois.txt:42: " somewhere in the program's output.
                EXPECT_NE(std::string::npos, result.find(name + ":" + std::to_string(number) + ": "))
                    << name << nzmg << " " << k << result.substr(0, 300);
            }
        }
        // Compared after eight failed runs, four for either file, against the bytes saved before
        // them.
        EXPECT_EQ(poiDb, TestScratch::ReadAll("Pois_Poi.qzdb"));
        EXPECT_EQ(roadDb, TestScratch::ReadAll("StreetIntersections.qzdb"));
    }
}

}  // namespace
