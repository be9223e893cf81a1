// Every build that writes into a set, killed at its file-changing steps. The
// real ambrec runs under a tracer (builder/frame/testlib/StepKiller.h: a
// seccomp filter stops it at each write to a file, open for writing, rename,
// unlink, link, and folder made or removed). It is killed at every step of
// each commit into the set, from the writing of its commit record to the
// record's removal, and at samples of the other steps: six spread evenly
// before the first commit, two between commits and after the last (a kill
// there finds the set untouched, or whole, whatever the step; a sample shows
// it for all while the whole run stays cheap: a few hundred steps a build,
// each kill costing a run of the build). After each kill a copy of the folder
// is opened as the readers open a set (the builder's opener, the AU/NZ
// plug-in through libwendle, the geocode-file and database readers): the set
// must be the old one or the new one, whole. Then the build runs again in the
// killed folder and must end with the new set and nothing of the killed run
// left beside it.

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "builder/frame/ArfSet.h"
#include "builder/frame/BuildStaging.h"
#include "builder/frame/BuilderTestSupport.h"
#include "builder/frame/testlib/BuilderPrograms.h"
#include "builder/frame/testlib/StepKiller.h"
#include "common/files/SetCommit.h"
#include "datafiles/Db3File.h"
#include "datafiles/geocode/GifFile.h"

namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

// One build: the folder of its set below the case's folder, ambrec's
// arguments and the answers it reads.
struct Build {
    std::string set = "arf";
    std::vector<std::string> args;
    std::string answers;
    // Files the build writes beside the set for its own steps (not read as
    // part of the set after a kill; a whole run writes them as before).
    std::set<std::string> between = {};
    // A build of several steps, each put in place as one (the files of each
    // named by their beginnings, the last part all others): after a kill
    // every part is old or new.
    std::vector<std::vector<std::string>> parts = {{}};
};

// Whether every part of the files is as it was or as it will be.
bool InParts(const Files& seen, const Files& was, const Files& will, const std::vector<std::vector<std::string>>& parts) {
    auto partOf = [&](const std::string& name) {
        for (size_t p = 0; p + 1 < parts.size(); ++p)
            for (const std::string& start : parts[p])
                if (name.rfind(start, 0) == 0) return p;
        return parts.size() - 1;
    };
    for (size_t p = 0; p < parts.size(); ++p) {
        auto only = [&](const Files& files) {
            Files part;
            for (const auto& [name, bytes] : files)
                if (partOf(name) == p) part[name] = bytes;
            return part;
        };
        if (only(seen) != only(was) && only(seen) != only(will)) return false;
    }
    return true;
}

// What a build changes besides the set: its work files and its log.
bool WorkFile(const std::string& relative) {
    return relative.rfind("tmp/", 0) == 0 || relative == "out.txt" || relative == "err.txt" ||
           relative == "TempGifSpec.ini" || relative == "TempRawGif.txt" ||
           (relative.size() > 4 && (relative.compare(relative.size() - 4, 4, ".in9") == 0 ||
                                    relative.find(".tmpvalues") != std::string::npos));
}

// The files of the set in a folder with their bytes; the build date in the
// grammars written is taken out (a run may fall on the next day).
Files SetFiles(const std::string& dir) {
    static const std::regex date("[0-9]{2}-[A-Z][a-z]{2}-[0-9]{4}");
    Files files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        const std::string name = fs::relative(e.path(), dir).string();
        if (WorkFile(name)) continue;
        std::string bytes = TestScratch::ReadAll(e.path().string());
        if (e.path().extension() == ".grm") bytes = std::regex_replace(bytes, date, "DATE");
        files[name] = bytes;
    }
    return files;
}

// The files of the set that are the old set's or the new one's (staging
// files that the next run removes are not).
Files OfEither(const Files& files, const Files& old, const Files& built) {
    Files kept;
    for (const auto& [name, bytes] : files)
        if (old.count(name) || built.count(name)) kept[name] = bytes;
    return kept;
}

// The names whose bytes differ between two sets of files (or that one lacks).
std::string Differences(const Files& a, const Files& b) {
    std::string names;
    for (const auto& [name, bytes] : a)
        if (!b.count(name) || b.at(name) != bytes) names += " " + name;
    for (const auto& [name, bytes] : b)
        if (!a.count(name)) names += " " + name + " (not in the first)";
    return names;
}

// The staging and work names that a killed run may leave and the next run removes.
std::vector<std::string> Leftovers(const std::string& dir) {
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        const bool inTmp = e.path().parent_path().filename() == "tmp";
        if (name.rfind("Commit.journal", 0) == 0 || StagingNameProcess(name, inTmp) != 0)
            left.push_back(fs::relative(e.path(), dir).string());
    }
    return left;
}

void CopyTree(const std::string& from, const std::string& to) {
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

// The address library with the AU/NZ plug-in, loaded once.
PafLibWrapper& Wendle() {
    static bool loaded = [] {
        const std::string own = std::string(CORVANE_TEST_TMP) + "/killsafe_" + std::to_string(getpid());
        const std::string config = own + ".cfg";
        WriteBytes(config, "StanRt/GrammarPath=" + std::string(CORVANE_SOURCE_DIR) + "/grammars/anz\nStanRt/LogFile=" +
                               own + "_marrel.log\n");
        setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
        char why[256] = "";
        EXPECT_EQ(0, WendleLib().Load(why)) << why;
        return true;
    }();
    (void)loaded;
    return WendleLib();
}

// Opens the set in the folder as its readers do: "" when every part opens.
std::string OpenSet(const std::string& dir) {
    std::string why;
    if (fs::exists(dir + "/Locality.db")) {
        ArfSet set;
        if (int rc = set.Open(dir.c_str())) return "ArfSet " + std::to_string(rc);
        const bool nz = set.NzFile();
        set.Close();
        int id = 0;
        if (int rc = Wendle().pafOpenArfId(&id, 1, ((nz ? "NZ." : "AU.") + dir).c_str())) {
            char text[512] = "";
            Wendle().pafGetErrorDescription(text, rc, sizeof text);
            return "libwendle " + std::to_string(rc) + " " + text;
        }
        Wendle().pafClosePafId(id);
    }
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string path = e.path().string();
        char text[512] = "";
        if (e.path().extension() == ".qzg" && e.path().string().find(".stage-") == std::string::npos) {
            GifFile gif;
            const std::string base = path.substr(0, path.size() - 4);
            if (int rc = gif.Open(base.c_str(), text, sizeof text, OpenPafType_Disk, false))
                why += path + " " + std::to_string(rc) + " " + text + "; ";
        } else if (e.path().extension() == ".qzdb" && e.path().string().find(".stage-") == std::string::npos) {
            Db3File db;
            if (int rc = db.Open(path.c_str(), OpenPafType_Disk, text, sizeof text))
                why += path + " " + std::to_string(rc) + " " + text + "; ";
        }
    }
    return why;
}

StepRun RunBuild(const std::string& root, const Build& build, long stopAt, bool describe = false,
                 const std::function<bool(long, pid_t, pid_t)>& atStep = nullptr) {
    std::vector<std::string> argv{CORVANE_AMBREC_PATH};
    argv.insert(argv.end(), build.args.begin(), build.args.end());
    return RunToStep(argv, root + "/" + build.set, stopAt, SIGKILL, root + "/answers.txt", {}, describe, atStep);
}

// The steps to kill at: every one of each commit in the set's folder, from
// its record's writing to its removal, and samples spread evenly before,
// between and after.
std::vector<long> KillSteps(const StepRun& full, const std::string& set, int samples) {
    const std::string record = set + "/Commit.journal";
    std::vector<std::pair<long, long>> windows;
    for (size_t i = 0; i < full.vSteps.size(); ++i) {
        const std::string& step = full.vSteps[i];
        const long k = static_cast<long>(i) + 1;
        if (step.rfind("openat " + record + ".", 0) == 0) windows.emplace_back(k, full.iSteps);
        if (step == "unlinkat " + record && !windows.empty()) windows.back().second = k;
    }
    EXPECT_FALSE(windows.empty()) << "no commit record written in " << set;
    std::vector<long> steps;
    long from = 1;
    windows.emplace_back(full.iSteps + 1, full.iSteps);
    for (const auto& [first, last] : windows) {
        const int count = from == 1 ? samples : 2;
        for (int s = 0; s < count && first > from; ++s) steps.push_back(from + (first - from) * s / count);
        for (long k = first; k <= last; ++k) steps.push_back(k);
        from = last + 1;
    }
    std::sort(steps.begin(), steps.end());
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    return steps;
}

// The threads of a process that may change files (the one that waits for a
// stop signal does not).
size_t Threads(pid_t pid) {
    size_t n = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = TestScratch::ReadAll((it->path() / "comm").string());
        if (!name.empty() && name.back() == '\n') name.pop_back();
        if (name != kStopWatchThreadName) ++n;
    }
    return n;
}

// Kills the build at its steps: prepare makes the old set (and the inputs
// of the build) in the folder it is given.
//
// What a kill at a step leaves is what the files hold when the program
// stops there: a run that is made to wait at each chosen step, while it has
// one thread, gives a copy of its folder for each (the file system as a
// SIGKILL there would leave it; the copies' staging names a process that has
// ended when they are checked). Steps where more threads run, and the first,
// middle and last of the chosen, are killed for real. Nothing is removed
// until the end: a file just renamed over another is being written out, and
// removing it waits for that.
void KillAtEveryStep(const Build& build, const std::function<void(const std::string&)>& prepare, int samples = 6) {
    TestScratch scratch;
    const std::string base = scratch.Path("base");
    fs::create_directories(base + "/" + build.set + "/tmp");
    prepare(base);
    if (testing::Test::HasFatalFailure()) return;
    WriteBytes(base + "/answers.txt", build.answers);
    ASSERT_EQ("", OpenSet(base + "/" + build.set));
    const Files old = SetFiles(base + "/" + build.set);

    const std::string whole = scratch.Path("whole");
    CopyTree(base, whole);
    const StepRun full = RunBuild(whole, build, 0, true);
    ASSERT_TRUE(full.bExited && full.iStatus == 0)
        << full.sError << TestScratch::ReadAll(whole + "/" + build.set + "/err.txt");
    ASSERT_EQ("", OpenSet(whole + "/" + build.set));
    const Files built = SetFiles(whole + "/" + build.set);
    ASSERT_FALSE(Differences(old, built).empty()) << "the build changes nothing";

    const std::vector<long> steps = KillSteps(full, whole + "/" + build.set, samples);
    ASSERT_FALSE(steps.empty());
    std::set<long> chosen(steps.begin(), steps.end()), killed{steps.front(), steps[steps.size() / 2], steps.back()};
    std::map<long, std::string> left;  // the folder that each step's kill left
    const std::string waiting = scratch.Path("waiting");
    CopyTree(base, waiting);
    RunBuild(waiting, build, 0, false, [&](long k, pid_t pid, pid_t) {
        if (!chosen.count(k) || killed.count(k)) return false;
        if (Threads(pid) != 1) {
            killed.insert(k);
            return false;
        }
        left[k] = scratch.Path("k" + std::to_string(k));
        CopyTree(waiting, left[k]);
        return false;
    });
    for (long k : killed) {
        left[k] = scratch.Path("k" + std::to_string(k));
        CopyTree(base, left[k]);
        const StepRun cut = RunBuild(left[k], build, k);
        if (!cut.bStopped) left.erase(k);  // a run of fewer steps (threads may write in another order)
    }

    for (const auto& [k, work] : left) {
        const std::string at = std::string(killed.count(k) ? "killed" : "stopped") + " at step " + std::to_string(k) +
                               " of " + std::to_string(full.iSteps) + " (" +
                               (k <= static_cast<long>(full.vSteps.size()) ? full.vSteps[k - 1] : "") + ")";
        const std::string probe = work + "probe";
        CopyTree(work, probe);
        ASSERT_EQ("", OpenSet(probe + "/" + build.set)) << at;
        Files seen = OfEither(SetFiles(probe + "/" + build.set), old, built), was = old, will = built;
        for (Files* files : {&seen, &was, &will})
            for (const std::string& name : build.between) files->erase(name);
        EXPECT_TRUE(seen == was || seen == will || (build.parts.size() > 1 && InParts(seen, was, will, build.parts)))
            << at << ": not as the old set:" << Differences(seen, was) << "; not as the new one:" << Differences(seen, will);
        fs::remove_all(probe);

        const StepRun again = RunBuild(work, build, 0);
        ASSERT_TRUE(again.bExited && again.iStatus == 0)
            << at << ": the run after it " << TestScratch::ReadAll(work + "/" + build.set + "/err.txt");
        ASSERT_EQ("", OpenSet(work + "/" + build.set)) << at;
        EXPECT_EQ("", Differences(SetFiles(work + "/" + build.set), built)) << at;
        EXPECT_EQ(std::vector<std::string>(), Leftovers(work + "/" + build.set)) << at;
        if (testing::Test::HasFailure()) return;
        fs::remove_all(work);
    }
}

// Runs a program in the folder: "" when it ends with 0, else what it said.
std::string Program(const char* path, const std::string& arguments, const std::string& dir,
                    const std::string& input = "/dev/null") {
    const std::string command = "cd '" + dir + "' && " + path + " " + arguments + " <" + input + " >out.txt 2>err.txt";
    const int status = system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : TestScratch::ReadAll(dir + "/err.txt") + command;
}

const char kPafAnswers[] = "3\n1\n2010\n1\nn\ny\ny\n0\n0\n";

// A PAF set of 300 points with its LatLong geocode file, built once for the
// program in its own folder; each case copies it.
const std::string& GeocodedSet() {
    static const std::string dir = [] {
        const std::string root = std::string(CORVANE_TEST_TMP) + "/killsafe_set_" + std::to_string(getpid());
        fs::remove_all(root);
        fs::create_directories(root + "/arf/tmp");
        WriteBytes(root + "/answers.txt", kPafAnswers);
        EXPECT_EQ("", Program(CORVANE_RAWPAFGEN_PATH, "-n 300 -s 1 raw", root));
        EXPECT_EQ("", Program(CORVANE_AMBREC_PATH, "../raw", root + "/arf", "../answers.txt"));
        EXPECT_EQ("", Program(CORVANE_RAWGIFGEN_PATH, "-s 5 --arf . ../latlong.txt", root + "/arf"));
        EXPECT_EQ("", Program(CORVANE_AMBREC_PATH, "-g Spec.ini", root + "/arf"));
        return root;
    }();
    return dir;
}

// The geocoded set's folder (its raw release and geocode input beside it) copied to root.
void CopyGeocodedSet(const std::string& root) {
    fs::remove_all(root);
    CopyTree(GeocodedSet(), root);
}

// Appends text to a spec file.
void Append(const std::string& path, const std::string& text) { WriteBytes(path, TestScratch::ReadAll(path) + text); }

}  // namespace

// The Format PAF batch over a release of 40 points replacing one built from another.
TEST(KillSafety, FormatPafBatch) {
    KillAtEveryStep({"arf", {"../raw2"}, kPafAnswers}, [](const std::string& root) {
        ASSERT_EQ("", Program(CORVANE_RAWPAFGEN_PATH, "-n 40 -s 1 raw1", root));
        ASSERT_EQ("", Program(CORVANE_RAWPAFGEN_PATH, "-n 40 -s 2 raw2", root));
        WriteBytes(root + "/answers1.txt", kPafAnswers);
        ASSERT_EQ("", Program(CORVANE_AMBREC_PATH, "../raw1", root + "/arf", "../answers1.txt"));
    });
}

// The generic build of a New Zealand release of 40 points over one of another.
TEST(KillSafety, GenericBuild) {
    KillAtEveryStep({"arf", {"-a", "Nz.ini"}, ""}, [](const std::string& root) {
        ASSERT_EQ("", Program(CORVANE_RAWNZGEN_PATH, "-n 40 -s 1 .", root + "/arf"));
        ASSERT_EQ("", Program(CORVANE_AMBREC_PATH, "-a Nz.ini", root + "/arf"));
        ASSERT_EQ("", Program(CORVANE_RAWNZGEN_PATH, "-n 40 -s 2 .", root + "/arf"));
    });
}

// A geocode file with its street and locality files, a field index and its
// grammar (-g), over one built from other values.
TEST(KillSafety, GeocodeFile) {
    KillAtEveryStep({"arf", {"-g", "Spec.ini"}, ""}, [](const std::string& root) {
        CopyGeocodedSet(root);
        const std::string arf = root + "/arf";
        ASSERT_EQ("", Program(CORVANE_RAWGIFGEN_PATH, "-s 6 --arf . ../latlong6.txt", arf));
        Append(arf + "/Spec.ini", "DeriveOtherLevels=True\n[CreateGifIndex1]\nField=MeshBlock\n");
        ASSERT_EQ("", Program(CORVANE_AMBREC_PATH, "-g Spec.ini", arf));
        ASSERT_EQ("", Program(CORVANE_RAWGIFGEN_PATH, "-s 7 --arf . ../latlong7.txt", arf));
        Append(arf + "/Spec.ini", "DeriveOtherLevels=True\n[CreateGifIndex1]\nField=MeshBlock\n");
    });
}

// Points of interest, and street intersections, over those of other input.
TEST(KillSafety, PointsOfInterestAndIntersections) {
    for (const char* spec : {"Poi.ini", "Intersections.ini"}) {
        SCOPED_TRACE(spec);
        const std::string option = spec[0] == 'P' ? "--poi" : "--street-intersections";
        KillAtEveryStep({"arf", {option, spec}, ""}, [&](const std::string& root) {
            CopyGeocodedSet(root);
            const std::string arf = root + "/arf";
            ASSERT_EQ("", Program(CORVANE_RAWPOIGEN_PATH, "-s 3 --arf . ../in3", arf));
            ASSERT_EQ("", Program(CORVANE_AMBREC_PATH, option + " " + spec, arf));
            ASSERT_EQ("", Program(CORVANE_RAWPOIGEN_PATH, "-s 4 --arf . ../in4", arf));
        });
    }
}

// The international build, and the databases of a DB3 spec with an index,
// over those built from other records.
TEST(KillSafety, InternationalAndDb3Builds) {
    KillAtEveryStep({"arf", {"--international", "Intl.ini"}, ""}, [](const std::string& root) {
        ASSERT_EQ("", Program(CORVANE_RAWINTLGEN_PATH, "-n 60 -s 1 .", root + "/arf"));
        ASSERT_EQ("", Program(CORVANE_AMBREC_PATH, "--international Intl.ini", root + "/arf"));
        ASSERT_EQ("", Program(CORVANE_RAWINTLGEN_PATH, "-n 60 -s 2 .", root + "/arf"));
    });
    KillAtEveryStep({"arf", {"--format-db3", "db3.ini"}, ""}, [](const std::string& root) {
        const std::string arf = root + "/arf";
        WriteBytes(arf + "/db3.ini", "[ARF]\nFiles=T\n[T]\nPath=t.txt\nDelimiter=9\nFieldNamesOnFirstLine=True\n"
                                     "OutputFile=T\nOutputFields=A,B\n[Index1]\nIndexType=HIN\nKey=T.B\nOutputName=T\n");
        WriteBytes(arf + "/t.txt", "A\tB\n1\tx\n2\ty\n");
        ASSERT_EQ("", Program(CORVANE_AMBREC_PATH, "--format-db3 db3.ini", arf));
        WriteBytes(arf + "/t.txt", "A\tB\n3\tz\n4\tw\n5\tv\n");
    });
}

// The geocode file of shapes with its grammars, over one of more shapes (the
// new spec leaves a state's shape file out).
TEST(KillSafety, ShapesToGeocodeFile) {
    KillAtEveryStep({"arf", {"--shapefiles-to-gif", "Shapes.ini"}, ""}, [](const std::string& root) {
        CopyGeocodedSet(root);
        const std::string arf = root + "/arf";
        ASSERT_EQ("", Program(CORVANE_RAWSHAPEGEN_PATH, "-s 3 --arf . --shapes 20 ../shp", arf));
        std::string spec = TestScratch::ReadAll(arf + "/Shapes.ini");
        spec.insert(spec.find("[ShapeFile]\n") + 12, "IndexCreationPrecision=1\n");
        spec += "[CreateGifIndex1]\nField=MB_CODE\n";
        WriteBytes(arf + "/Shapes.ini", spec);
        ASSERT_EQ("", Program(CORVANE_AMBREC_PATH, "--shapefiles-to-gif Shapes.ini", arf));
        // The first state's shapes (those that hold the points) left out.
        const size_t first = spec.find("Path1="), second = spec.find("Path2=");
        ASSERT_TRUE(first != std::string::npos && second != std::string::npos);
        spec.replace(second, 6, "Path1=");
        WriteBytes(arf + "/Shapes.ini", spec.erase(first, spec.find('\n', first) + 1 - first));
    });
}

// Fictitious points for the shapes of a generic set that hold none, then the
// set's geocode file of the shapes rebuilt, over the set without them.
TEST(KillSafety, FictitiousPoints) {
    // The points, the LatLong file and the version file go in one step, the
    // geocode file of the shapes in the next; the extract of the points'
    // coordinates that shapes-to-GIF runs keep is made again when missing.
    const Build build{"arf", {"--add-fictitious-points", "Shapes.ini"}, "", {"ExtractedLatLong6.bin"},
                      {{"GnafPoint.", "LatLong", "PAF.ver"}, {}}};
    KillAtEveryStep(build, [](const std::string& root) {
        const std::string arf = root + "/arf";
        ASSERT_EQ("", Program(CORVANE_RAWNZGEN_PATH, "-n 300 -s 3 .", arf));
        ASSERT_EQ("", Program(CORVANE_AMBREC_PATH, "-a Nz.ini", arf));
        ASSERT_EQ("", Program(CORVANE_RAWGIFGEN_PATH, "-s 5 --arf . ../latlong.txt", arf));
        ASSERT_EQ("", Program(CORVANE_AMBREC_PATH, "-g Spec.ini", arf));
        ASSERT_EQ("", Program(CORVANE_RAWSHAPEGEN_PATH, "-s 3 --arf . --shapes 40 ../shp", arf));
        std::string spec = TestScratch::ReadAll(arf + "/Shapes.ini");
        spec.insert(spec.find("[ShapeFile]\n") + 12, "IndexCreationPrecision=1\n");
        WriteBytes(arf + "/Shapes.ini", spec + "[CreateGifIndex1]\nField=MB_CODE\n");
        ASSERT_EQ("", Program(CORVANE_AMBREC_PATH, "--shapefiles-to-gif Shapes.ini", arf));
    });
}

// A G-NAF import (its all-in-one files, then the generic build) over a set
// imported from another release.
TEST(KillSafety, GnafImport) {
    const std::set<std::string> between = {"GnafAllInOne.txt",        "StreetGeocodeInOne.txt", "LocalityGeocodeInOne.txt",
                                           "LocalityAliasInOne.txt",  "BordersInOne.txt",       "CodesInOne.txt",
                                           "GnafAllInOne.ini",        "Errors.txt"};
    KillAtEveryStep({"arf", {"-d", "Gnaf.ini"}, "", between}, [](const std::string& root) {
        const std::string arf = root + "/arf";
        ASSERT_EQ("", Program(CORVANE_RAWGNAFGEN_PATH, "-n 60 -s 1 --states ACT .", arf));
        ASSERT_EQ("", Program(CORVANE_AMBREC_PATH, "-d Gnaf.ini", arf));
        ASSERT_EQ("", Program(CORVANE_RAWGNAFGEN_PATH, "-n 60 -s 2 --states ACT .", arf));
    });
}

// The grammar tables of the step-by-step menu (its grammar step, all
// tables) from another release, over those of the batch.
TEST(KillSafety, GrammarTables) {
    KillAtEveryStep({"arf", {"../raw2"}, "3\n2\n2010\n1\ny\n9\n*\n0\n0\n0\n0\n"}, [](const std::string& root) {
        ASSERT_EQ("", Program(CORVANE_RAWPAFGEN_PATH, "-n 40 -s 1 raw1", root));
        ASSERT_EQ("", Program(CORVANE_RAWPAFGEN_PATH, "-n 40 -s 2 raw2", root));
        WriteBytes(root + "/answers1.txt", kPafAnswers);
        ASSERT_EQ("", Program(CORVANE_AMBREC_PATH, "../raw1", root + "/arf", "../answers1.txt"));
    });
}

// SIGTERM or SIGINT stops a build with a message and a log line, and its
// staging goes with it: while the build works (the thread that works waits
// at the step where the signal comes, so that the stop is the signal's
// thread's alone) the set stays old; a signal during the commit waits for
// it, and the set is new.
TEST(KillSafety, StopSignalsRemoveTheStaging) {
    TestScratch scratch;
    const std::string paf = scratch.Path("paf"), gif = scratch.Path("gif");
    fs::create_directories(paf + "/arf/tmp");
    ASSERT_EQ("", Program(CORVANE_RAWPAFGEN_PATH, "-n 40 -s 1 raw1", paf));
    ASSERT_EQ("", Program(CORVANE_RAWPAFGEN_PATH, "-n 40 -s 2 raw2", paf));
    WriteBytes(paf + "/answers.txt", kPafAnswers);
    ASSERT_EQ("", Program(CORVANE_AMBREC_PATH, "../raw1", paf + "/arf", "../answers.txt"));
    CopyGeocodedSet(gif);
    ASSERT_EQ("", Program(CORVANE_RAWGIFGEN_PATH, "-s 6 --arf . ../latlong6.txt", gif + "/arf"));
    WriteBytes(gif + "/answers.txt", "");
    const Build pafBuild{"arf", {"../raw2"}, kPafAnswers}, gifBuild{"arf", {"-g", "Spec.ini"}, ""};

    const struct {
        const std::string* root;
        const Build* build;
        int signal;
        bool inCommit;  // at the commit record's writing, else halfway before it
    } cases[] = {{&paf, &pafBuild, SIGTERM, false}, {&gif, &gifBuild, SIGINT, false}, {&paf, &pafBuild, SIGTERM, true}};
    for (const auto& c : cases) {
        const std::string base = *c.root, set = base + "/arf";
        const Files old = SetFiles(set);
        const std::string whole = base + "whole";
        CopyTree(base, whole);
        const StepRun full = RunBuild(whole, *c.build, 0, true);
        ASSERT_TRUE(full.bExited && full.iStatus == 0);
        const Files built = SetFiles(whole + "/arf");
        long record = 0;
        for (size_t i = 0; i < full.vSteps.size() && !record; ++i)
            if (full.vSteps[i].rfind("openat " + whole + "/arf/Commit.journal.", 0) == 0) record = static_cast<long>(i) + 1;
        ASSERT_GT(record, 0);
        // Halfway to the commit, at a write while the build works on one
        // thread (the waiting thread then holds none of the locks that the
        // stop takes); or at the commit's first move, the thread going on.
        long k = c.inCommit ? record + 3 : 0;
        const std::string stopped = base + "stopped";
        CopyTree(base, stopped);
        std::vector<std::string> argv{CORVANE_AMBREC_PATH};
        argv.insert(argv.end(), c.build->args.begin(), c.build->args.end());
        const StepRun run = RunToStep(argv, stopped + "/arf", k, c.signal, stopped + "/answers.txt", {}, false,
                                      [&](long step, pid_t pid, pid_t tid) {
                                          if (k || step < record / 2 || Threads(pid) != 1) return false;
                                          if (stepkiller::Describe(tid).rfind("write ", 0) != 0) return false;
                                          k = step;
                                          return true;
                                      },
                                      !c.inCommit);
        const std::string at = c.build->args[0] + " at step " + std::to_string(k) + " (" +
                               (k > 0 && k <= static_cast<long>(full.vSteps.size()) ? full.vSteps[k - 1] : "") + ")";
        ASSERT_TRUE(run.bStopped) << at;
        const std::string name = c.signal == SIGINT ? "SIGINT" : "SIGTERM";
        const std::string message = "Stopped by " + name + ": the build's staging is removed";
        if (!c.inCommit || run.iStatus != 0) {
            EXPECT_EQ(128 + c.signal, run.iStatus) << at;
            EXPECT_NE(std::string::npos, TestScratch::ReadAll(stopped + "/arf/err.txt").find("\n" + message + "\n")) << at;
            EXPECT_NE(std::string::npos, TestScratch::ReadAll(stopped + "/arf/tmp/FormatArf.log").find(message)) << at;
        }
        EXPECT_EQ(std::vector<std::string>(), Leftovers(stopped + "/arf")) << at;
        const Files seen = SetFiles(stopped + "/arf");
        EXPECT_EQ("", Differences(seen, c.inCommit ? built : old)) << at;
    }
}

// A set whose folder holds the record of a killed build is refused, with
// the code and a text that says why, by a reader that may not change the
// folder (a root process gives up its capabilities); one that may completes
// the record and reads the new set.
TEST(KillSafety, UnfinishedSetIsRefusedWhereItCannotBeCompleted) {
    TestScratch scratch;
    const std::string root = scratch.Dir(), set = root + "/arf";
    fs::create_directories(set + "/tmp");
    ASSERT_EQ("", Program(CORVANE_RAWPAFGEN_PATH, "-n 40 -s 1 raw1", root));
    ASSERT_EQ("", Program(CORVANE_RAWPAFGEN_PATH, "-n 40 -s 2 raw2", root));
    WriteBytes(root + "/answers.txt", kPafAnswers);
    ASSERT_EQ("", Program(CORVANE_AMBREC_PATH, "../raw1", set, "../answers.txt"));
    // Killed at the step after its record is put in place.
    bool recorded = false;
    const StepRun run = RunBuild(root, {"arf", {"../raw2"}, kPafAnswers}, 0, false, [&](long, pid_t, pid_t tid) {
        if (recorded) return true;
        recorded = stepkiller::Describe(tid).rfind("renameat " + set + "/Commit.journal.", 0) == 0;
        return false;
    });
    ASSERT_TRUE(run.bStopped);
    ASSERT_TRUE(fs::exists(set + "/Commit.journal"));
    const Files killed = SetFiles(set);
    Wendle();

    chmod(set.c_str(), 0555);
    int reply[2];
    ASSERT_EQ(0, pipe(reply));
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0) {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct none[2] = {};
            if (syscall(SYS_capset, &header, none) != 0) _exit(2);
        }
        ArfSet arf;
        const int own = arf.Open(set.c_str());
        int id = 0;
        const int library = WendleLib().pafOpenArfId(&id, 1, ("AU." + set).c_str());
        char text[512] = "";
        WendleLib().pafGetErrorDescription(text, library, sizeof text);
        const std::string answer = std::to_string(own) + " " + std::to_string(library) + " " + text;
        (void)!write(reply[1], answer.data(), answer.size());
        _exit(0);
    }
    close(reply[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t n; (n = read(reply[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<size_t>(n));
    close(reply[0]);
    waitpid(child, nullptr, 0);
    chmod(set.c_str(), 0755);
    const std::string code = std::to_string(ERR_SETCOMMIT_UNFINISHED);
    EXPECT_EQ(0u, answer.find(code + " " + code + " ")) << answer;
    EXPECT_NE(std::string::npos, answer.find("Commit.journal")) << answer;
    EXPECT_TRUE(SetFiles(set) == killed);  // nothing of it changed

    ASSERT_EQ("", OpenSet(set));
    EXPECT_FALSE(fs::exists(set + "/Commit.journal"));
}
