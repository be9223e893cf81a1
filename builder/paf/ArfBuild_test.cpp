// Whole builds of the PAF formatter, read back through the ARF reader, the
// record files, the indexes and the decoders.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderTestSupport.h"
#include "builder/frame/FileHelpers.h"
#include "builder/gen/RawPafGenerator.h"
#include "builder/paf/ArfIndexes.h"
#include "builder/paf/FormatPafDriver.h"
#include "builder/paf/PafSubset.h"
#include "builder/paf/RawPafRecords.h"
#include "builder/frame/VersionFile.h"
#include "common/ByteOrder.h"
#include "datafiles/Huffman.h"
#include "datafiles/TstIndexFile.h"

namespace {

// ReplaceNonAlnumWithSpace edits the buffer in place, and going back through c_str() ends the
// result at the first zero byte in it, whatever length the string object still has.
std::string Cleaned(const char* name) {
    std::string text = name;
    ReplaceNonAlnumWithSpace(text.data());
    return text.c_str();
}

// A raw release as read back from its files, orphans and unreadable lines left out.
struct RawRelease {
    // Repeated ids are treated by kind: localities and points keep the first line, while groups
    // and buildings keep the last, since they are stored by assignment.
    std::map<int, RawLocalityRec> localities;
    std::map<int, RawGroupRec> groups;
    std::map<unsigned long long, RawPointRec> points;
    std::vector<RawSynonymRec> synonyms;
    std::vector<RawBorderRec> borders;
    std::map<long long, RawBuildingRec> buildings;
    // Orphan groups name an unknown locality, refused groups fail ReadRaw, and orphan points name
    // a group that is not in the groups map.
    int orphanGroups = 0, refusedGroups = 0, orphanPoints = 0;

    // The reading order matters: groups are checked against the localities already loaded, and
    // points and synonyms against what came before them. Reading POINT.DAT ahead of GROUP.DAT
    // would count every point as an orphan. A failed ASSERT in one of these callbacks records the
    // failure and leaves that callback, not the constructor.
    explicit RawRelease(const std::string& prefix) {
        ForEachFileLine(prefix + "LOCALITY.DAT", [&](const std::string& line) {
            RawLocalityRec r;
            ASSERT_EQ(0, r.ReadRaw(line.c_str()));
            localities.emplace(r.LocalityId, r);  // the first line of an id is kept
        });
        ForEachFileLine(prefix + "GROUP.DAT", [&](const std::string& line) {
            RawGroupRec r;
            if (r.ReadRaw(line.c_str())) {
                ++refusedGroups;
            } else if (!localities.count(r.LocalityId)) {
                ++orphanGroups;
            } else {
                groups[r.GroupId] = r;
            }
        });
        ForEachFileLine(prefix + "POINT.DAT", [&](const std::string& line) {
            RawPointRec r;
            ASSERT_EQ(0, r.ReadRaw(line.c_str()));
            // A group that was refused or had no locality was never stored, so its points land in
            // orphanPoints together with those of wholly unknown groups.
            if (groups.count(r.GroupId))
                points.emplace(r.Dpid, r);  // the first point of a DPID is kept
            else
                ++orphanPoints;
        });
        ForEachFileLine(prefix + "SYNONYM.DAT", [&](const std::string& line) {
            RawSynonymRec r;
            ASSERT_EQ(0, r.ReadRaw(line.c_str()));
            // Synonyms of unknown localities are dropped without a count, so that synonyms.size()
            // can be compared with the number in the version file.
            if (localities.count(r.LocalityId)) synonyms.push_back(r);
        });
        ForEachFileLine(prefix + "BORDERING_LOCALITY.DAT", [&](const std::string& line) {
            RawBorderRec r;
            ASSERT_EQ(0, r.ReadRaw(line.c_str()));
            // Pairs are kept here even when one side is unknown; VerifyArf skips those when it
            // looks them up in Border.cdb.
            borders.push_back(r);
        });
        ForEachFileLine(prefix + "BLDG_PROP_NAME.DAT", [&](const std::string& line) {
            RawBuildingRec r;
            ASSERT_EQ(0, r.ReadRaw((line + "\n").c_str()));
            buildings[r.Dpid] = r;
        });
    }
};

// Reads the ARF in the current directory back and checks it against the raw release.
void VerifyArf(const RawRelease& raw, bool withDpidIndex) {
    // Works on the current directory, so the caller must have changed to the built set first. With
    // withDpidIndex the DPID index must already exist, made by CreateDpidIndex. A failed ASSERT
    // returns from this function alone and the calling test goes on, so the callers make it their
    // last step.
    ArfSet arf;
    ASSERT_EQ(0, arf.Open("."));
    VersionFileInfo info;
    ASSERT_EQ("", ReadArfVersionFile(info, "."));
    EXPECT_EQ(static_cast<int>(raw.localities.size()), info.Localities);
    EXPECT_EQ(static_cast<int>(raw.synonyms.size()), info.Synonyms);
    EXPECT_EQ(static_cast<int>(raw.groups.size()), info.Groups);
    EXPECT_EQ(static_cast<int>(raw.points.size()), info.Points);
    EXPECT_EQ(1, info.ArfId);

    // Localities in ARF order, each the raw locality of the same name, postcode and DID.
    std::map<std::string, int> localityByKey;
    // Record numbers differ from raw ids, so the two sides are matched by content. Two localities
    // of one name stay apart through postcode and DID: "ABBOTSFORD|3067|28000011" and
    // "ABBOTSFORD|2046|28000012" are different keys.
    for (const auto& [id, l] : raw.localities)
        localityByKey[std::string(l.LocalityName) + "|" + std::to_string(l.Postcode) + "|" + l.LocalityDID] = id;
    std::map<int, long> localityNumber;  // raw id to record number
    // Records are numbered from 1, so an unused element 0 lets localities[n] hold record n.
    std::vector<LocalityRec> localities(1);
    for (long n = 1; n <= arf.LocalityCount(); ++n) {
        LocalityRec l;
        ASSERT_EQ(0, arf.ReadLocalityRec(n, l));
        auto it = localityByKey.find(std::string(l.LocalityName) + "|" + std::to_string(l.Postcode) + "|" +
                                     l.LocalityDID);
        ASSERT_NE(localityByKey.end(), it) << l.LocalityName;
        EXPECT_STREQ(raw.localities.at(it->second).State, l.State);
        localityNumber[it->second] = n;
        localities.push_back(l);
        // EndGroupRecno is exclusive: the first group of a locality must equal the end of the one
        // before, which rules out gaps and overlaps between neighbours. If record 1 covers groups
        // 1 to 3, its end is 4 and record 2 starts at 4.
        if (n > 1) {
            EXPECT_EQ(localities[n - 1].EndGroupRecno, l.FirstGroupRecno);
        }
    }
    // The loop showed that each record has a raw locality; equal sizes show the reverse, that each
    // raw locality was reached by some record.
    ASSERT_EQ(raw.localities.size(), localityNumber.size());

    // Every group lies in its locality's range, every point in its group's range.
    std::map<long, long> groupOfPoint;
    // Builds the point-to-group map from the ranges alone, independently of the lookups arf
    // offers, so that LocalityFromGroup and LocalityFromPoint can be checked against it below. A
    // point outside all ranges gets no entry and fails the count() test later.
    for (long i = 1; i <= arf.LocalityCount(); ++i) {
        for (long g = localities[i].FirstGroupRecno; g < static_cast<long>(localities[i].EndGroupRecno); ++g) {
            GroupRec group;
            ASSERT_EQ(0, arf.ReadGroupRec(g, group));
            for (long n = group.FirstPointRecno; n < static_cast<long>(group.EndPointRecno); ++n) groupOfPoint[n] = g;
        }
    }
    ASSERT_EQ(static_cast<size_t>(arf.PointCount()), raw.points.size());
    DbIndexDpid dpids;
    if (withDpidIndex) {
        ASSERT_EQ(0, dpids.OpenRead(nullptr, nullptr, 0, true, false));
    }
    for (long n = 1; n <= arf.PointCount(); ++n) {
        PointRec p;
        ASSERT_EQ(0, arf.ReadPointRec(n, p));
        // The DPID ties an ARF point to its raw line, because sorting gives points new record
        // numbers.
        auto it = raw.points.find(p.Dpid);
        ASSERT_NE(raw.points.end(), it) << n;
        const RawPointRec& r = it->second;
        EXPECT_EQ(r.StreetNumber1, p.StreetNumber1);
        EXPECT_EQ(r.StreetNumber2, p.StreetNumber2);
        EXPECT_EQ(r.PostalNumber, p.PostalNumber);
        EXPECT_STREQ(r.StreetNumberSuffix1, p.StreetNumberSuffix1);
        EXPECT_STREQ(r.FlatType, p.FlatType);
        EXPECT_STREQ(r.FlatNumber, p.FlatNumber);
        EXPECT_STREQ(r.Level, p.Level);
        EXPECT_STREQ(r.LevelNumber, p.LevelNumber);
        EXPECT_STREQ(r.LotNumber, p.LotNumber);
        EXPECT_STREQ(r.PostalNumberPrefix, p.PostalNumberPrefix);
        EXPECT_STREQ(r.PostalNumberSuffix, p.PostalNumberSuffix);
        EXPECT_EQ(r.PrimaryPointFlag, p.PrimaryPointFlag);
        // A point without a building line must read back with an empty building name, not with one
        // carried over from another record.
        auto b = raw.buildings.find(static_cast<long long>(r.Dpid));
        EXPECT_STREQ(b == raw.buildings.end() ? "" : b->second.BuildingName1, p.BuildingName1);

        ASSERT_TRUE(groupOfPoint.count(n)) << n;
        long g = groupOfPoint[n];
        GroupRec group;
        ASSERT_EQ(0, arf.ReadGroupRec(g, group));
        // rg comes from the group id on the raw point line and group from the ARF ranges; their
        // equality proves that the point was filed under the right group.
        const RawGroupRec& rg = raw.groups.at(r.GroupId);
        EXPECT_TRUE(group == rg) << rg.StreetName;
        EXPECT_STREQ(rg.GroupDID, group.GroupDID);
        int locality = 0;
        // The locality is reached by two routes, from the group and from the point, and both must
        // give the record number noted in the first loop.
        ASSERT_EQ(0, arf.LocalityFromGroup(g, locality));
        EXPECT_EQ(localityNumber.at(rg.LocalityId), locality);
        ASSERT_EQ(0, arf.LocalityFromPoint(n, locality));
        EXPECT_EQ(localityNumber.at(rg.LocalityId), locality);
        // DPIDs below 30000000 are not looked up, as the build lists them as out of range instead.
        // The key is the DPID as four big-endian bytes, 30000007 being 01 C9 C3 87, and the value
        // is the point's record number in three bytes.
        if (withDpidIndex && p.Dpid > 29999999) {
            unsigned char key[4], value[3];
            WriteBigEndian32(key, static_cast<unsigned>(p.Dpid));
            int64_t position = 0;
            ASSERT_EQ(0, dpids.Find(key, value, position, DbIndex::find_exact)) << p.Dpid;
            EXPECT_EQ(n, static_cast<long>(ReadBigEndian(value, 3)));
        }
    }

    // Names and postcodes find every locality, synonym and street.
    TstIndexFile localityNames, streetNames;
    char error[256];
    ASSERT_EQ(0, localityNames.Read("Locality.tin", error, sizeof error));
    ASSERT_EQ(0, streetNames.Read("Street.tin", error, sizeof error));
    int hits[400];
    // Tells whether the search for a name returns the given record among its hits. Synonyms are
    // passed as negative numbers, so Locality.tin serves both kinds without confusing locality 5
    // with synonym 5.
    auto found = [&](TstIndexFile& tin, const std::string& name, long record) {
        int n = tin.Search(name.c_str(), hits, 400);
        return std::find(hits, hits + n, static_cast<int>(record)) != hits + n;
    };
    // The expected answer of each postcode lookup, filled by the locality loop and then the
    // synonym loop. A multiset is used because one postcode may hold the same name twice, and
    // synonyms get a leading "=" so that they cannot stand in for a locality of the same name.
    std::map<int, std::multiset<std::string>> byPostcode;
    for (long n = 1; n <= arf.LocalityCount(); ++n) {
        EXPECT_TRUE(found(localityNames, Cleaned(localities[n].LocalityName), n)) << localities[n].LocalityName;
        byPostcode[localities[n].Postcode].insert(localities[n].LocalityName);
        // Locality DIDs live in the same index as the points' DPIDs. Here it is enough that the
        // key is found; the value is not compared. Localities without a DID have no key to look
        // for.
        if (withDpidIndex && localities[n].LocalityDID[0]) {
            unsigned char key[4], value[3];
            WriteBigEndian32(key, static_cast<unsigned>(atoi(localities[n].LocalityDID)));
            int64_t position = 0;
            ASSERT_EQ(0, dpids.Find(key, value, position, DbIndex::find_exact)) << localities[n].LocalityDID;
        }
    }
    for (long s = 1; s <= arf.SynonymCount(); ++s) {
        LocalityRec l;
        SynonymRec synonym;
        // A negative record number asks for synonym s, and the call fills in both the synonym and
        // its locality.
        ASSERT_EQ(0, arf.ReadLocalityRec(-s, l, synonym));
        EXPECT_TRUE(found(localityNames, Cleaned(synonym.Synonym), -s)) << synonym.Synonym;
        byPostcode[synonym.SynonymPostcode].insert(std::string("=") + synonym.Synonym);
    }
    for (const auto& [postcode, names] : byPostcode) {
        std::multiset<std::string> got;
        // The lookup keeps its place inside arf: Begin sets the postcode and each Next gives one
        // entry, until it returns non-zero or an empty locality name. Whatever comes back must
        // match the expected names exactly, so extra entries fail as well as lost ones.
        ASSERT_EQ(0, arf.BeginPostcodeLookup(postcode));
        PafRec rec;
        while (arf.NextPostcodeLocality(rec) == 0 && rec.Locality.LocalityName[0])
            got.insert(rec.Synonym.Synonym[0] ? std::string("=") + rec.Synonym.Synonym : rec.Locality.LocalityName);
        EXPECT_EQ(names, got) << postcode;
    }
    for (long g = 1; g <= arf.GroupCount(); ++g) {
        GroupRec group;
        ASSERT_EQ(0, arf.ReadGroupRec(g, group));
        // Groups with no street name, such as those holding just a postal delivery type, have
        // nothing to find in Street.tin.
        if (group.StreetName[0]) {
            EXPECT_TRUE(found(streetNames, group.StreetName, g)) << group.StreetName;
        }
    }

    // Border.cdb lists every pair of known localities.
    std::string border = TestScratch::ReadAll("Border.cdb");
    // Border.cdb starts with the locality count in w bytes, then one byte giving the width of a
    // position. The position table starts at byte 4 whatever w is, and holds count + 1 entries;
    // the list of w-byte locality numbers follows. With w = 2, 5 localities and 1-byte positions,
    // the list starts at 4 + 6 = 10.
    const int w = arf.LocalityWidth();
    ASSERT_GE(border.size(), 4u);
    const auto* b = reinterpret_cast<const unsigned char*>(border.data());
    const long count = static_cast<long>(ReadBigEndian(b, w));
    const int positionWidth = b[w];
    EXPECT_EQ(arf.LocalityCount(), count);
    // Positions count list entries, not bytes. Locality a owns the entries from position(a - 1) up
    // to but not including position(a), which is why the table needs one entry more than there are
    // localities.
    auto position = [&](long k) { return static_cast<long>(ReadBigEndian(b + 4 + k * positionWidth, positionWidth)); };
    const unsigned char* list = b + 4 + (count + 1) * positionWidth;
    for (const RawBorderRec& r : raw.borders) {
        // The build can list just the pairs whose two ids are both known, so a pair with an
        // unknown side is passed over.
        if (!localityNumber.count(r.LocalityId) || !localityNumber.count(r.BorderLocalityId)) continue;
        long a = localityNumber.at(r.LocalityId), c = localityNumber.at(r.BorderLocalityId);
        bool listed = false;
        for (long i = position(a - 1); i < position(a); ++i)
            listed = listed || static_cast<long>(ReadBigEndian(list + i * w, w)) == c;
        EXPECT_TRUE(listed) << r.LocalityId << " " << r.BorderLocalityId;
    }
}

// A generated raw release written into "raw" of the working directory: the generator's code.
int GenerateRelease(RawPafGenOptions options) {
    // The options are a copy, so the caller's Directory stays as it was. Tests that leave the
    // cycle and release at their defaults find the files under the prefix raw/PAF_V2010-1_.
    options.Directory = "raw";
    std::filesystem::create_directories(options.Directory);
    return GenerateRawPaf(options, nullptr, nullptr);
}

// The batch build of the release in rawDirectory into the working directory,
// its standard error dropped; the build log afterwards.
std::string RunBatch(const char* rawDirectory, const char* answers = "2010\n1\nn\ny\ny\n") {
    // The default answers begin with the year and release number of a default generated release.
    // The log is returned whether or not the build succeeded, so callers must look for "Format PAF
    // files Batch - finished." themselves.
    testing::internal::CaptureStderr();
    {
        ConsoleAnswers console(answers);
        FormatPafBatch(rawDirectory);
    }
    testing::internal::GetCapturedStderr();
    return TestScratch::ReadAll("tmp/FormatArf.log");
}

// What a batch build must leave behind. The DPID index is not among these files, because
// CreateDpidIndex makes it in a separate step.
const char* const kBatchFiles[] = {"Code.cpr",     "Point.cdb",    "Locality.db", "Locality.p",  "Synonym.db",
                                   "Synonym.p",    "Group.db",     "Group.p",     "Altern.db",   "Altern.p",
                                   "Border.cdb",   "Locality.in2", "Locality.in4", "Group.in1",  "Group.in2",
                                   "Street.in1",   "Point.in3",    "Point.in4",   "Point.in5",   "Point.in6",
                                   "Postcode.idx", "Locality.tin", "Street.tin",  "PAF.ver",     "tmp/ReadMe.txt"};

TEST(ArfBuildTest, AmbrecBuildsAGeneratedReleaseThatReadsBack) {
    BuilderScratch scratch(false);
    RawPafGenOptions options;
    options.Points = 10000;
    options.Seed = 17;
    options.Cycle = 2011;
    options.Release = 2;
    // The scratch path is used rather than GenerateRelease's plain "raw", because the test moves
    // into arf below and still has to reach this directory from there.
    options.Directory = scratch.Path("raw");
    std::filesystem::create_directories(options.Directory);
    ASSERT_EQ(0, GenerateRawPaf(options, nullptr, nullptr));
    std::filesystem::create_directories("arf");
    ASSERT_EQ(0, chdir("arf"));
    // The answers 2011, 2, n, y, y are the batch's own, in the same order as in RunBatch; the 3
    // and 1 ahead of them and the zeros behind go to ambrec's menus. The shell reports the status
    // of the last command in the pipe, so the check on system() sees ambrec's exit code and not
    // printf's.
    std::string command = std::string("printf '3\\n1\\n2011\\n2\\nn\\ny\\ny\\n0\\n0\\n' | ") + CORVANE_AMBREC_PATH + " " +
                          options.Directory + " >out.txt 2>err.txt";
    ASSERT_EQ(0, system(command.c_str())) << TestScratch::ReadAll("err.txt");
    for (const char* file : kBatchFiles) EXPECT_TRUE(std::filesystem::exists(file)) << file;
    std::string log = TestScratch::ReadAll("tmp/FormatArf.log");
    EXPECT_NE(std::string::npos, log.find("Format PAF files Batch - finished.")) << log;
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("PAF.ver").find("\nArfId=1\n"));
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("out.txt").find("Ambrec - Version 5.10.150.2\n"));

    HuffmanInitialiseCompress();
    testing::internal::CaptureStderr();
    // The build ran in another process, so the code table of this one is loaded from the finished
    // Code.cpr before the index is made and the records are decoded here.
    ASSERT_EQ(0, gCodeRecs.Load("Code.cpr", nullptr, 0));
    ASSERT_EQ(0, CreateDpidIndex(2, false));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::filesystem::exists("Dpid.in1"));
    VerifyArf(RawRelease(options.Directory + "/PAF_V2011-2_"), true);
}

TEST(ArfBuildTest, StepByStepMenuAsksAndBuilds) {
    BuilderScratch scratch;
    RawPafGenOptions options;
    options.Points = 2000;
    options.Seed = 29;
    ASSERT_EQ(0, GenerateRelease(options));
    // Every question of a step answered "y"; spare answers only show the menu again.
    std::string yes;
    for (int i = 0; i < 25; ++i) yes += "y\n";
    // Step 6 is chosen once too early, to provoke the error checked below, and then steps 1 to 6
    // run in order. Choice 7 opens the index menu, where "*" is answered and 0 leaves it again.
    // The order of these pieces must follow the menus, since each answer is consumed by whatever
    // question comes next.
    std::string answers = "2010\n1\ny\n" + std::string("6\n") + "1\n" + "2\n" + yes + "3\n" + yes + "4\n" + yes +
                          "5\n" + yes + "6\n" + yes + "7\n*\n" + yes + "0\n" + "8\ny\n1\n" + "10\n" + "12\n0\n";
    testing::internal::CaptureStderr();
    {
        ConsoleAnswers console(answers);
        FormatPafStepByStep("raw");
    }
    std::string out = testing::internal::GetCapturedStderr();
    // Step 6 before the steps that make its work files fails and the menu stays.
    EXPECT_NE(std::string::npos, out.find("\n\nError number "));
    EXPECT_NE(std::string::npos, out.find("Sort Locality file (y/n)?"));
    EXPECT_NE(std::string::npos, out.find("Delete temporary file 'tmp/Locality.in9' (y/n)?"));
    EXPECT_NE(std::string::npos, out.find("Use MoreLocalities option (y/n) [default=no] ?"));
    EXPECT_NE(std::string::npos, out.find("\nCreate Indexes menu:\n"));
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("PAF.ver").find("\nArfId=1\nArfFormat=2\n"));
    EXPECT_TRUE(std::filesystem::exists("tmp/ReadMe.txt"));
    VerifyArf(RawRelease("raw/PAF_V2010-1_"), false);
}

TEST(ArfBuildTest, BadReleaseWithCrLfGroupsBuildsWithoutItsOrphans) {
    BuilderScratch scratch;
    RawPafGenOptions options;
    options.Points = 1500;
    options.Seed = 5;
    options.Bad = true;
    ASSERT_EQ(0, GenerateRelease(options));
    // GROUP.DAT with carriage returns before its line feeds.
    std::string groups = TestScratch::ReadAll("raw/PAF_V2010-1_GROUP.DAT"), crlf;
    for (char c : groups) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    scratch.Write("raw/PAF_V2010-1_GROUP.DAT", crlf);

    std::string log = RunBatch("raw");
    ASSERT_NE(std::string::npos, log.find("Format PAF files Batch - finished.")) << log;
    // The expected release is read from the same rewritten file that the build saw, after the
    // carriage returns went in, so its counts and the build's own work files must agree: 1 group
    // without a locality and 4 points without a group.
    RawRelease raw("raw/PAF_V2010-1_");
    EXPECT_EQ(1, raw.orphanGroups);
    EXPECT_EQ(1, raw.refusedGroups);
    EXPECT_EQ(4, raw.orphanPoints);  // of the orphan group, of the cut line's group, of an unknown group
    long lines = 0;
    CountLines("tmp/GroupsNoLocality.txt", lines);
    EXPECT_EQ(1, lines);
    CountLines("tmp/PointsNoGroup.txt", lines);
    EXPECT_EQ(4, lines);
    EXPECT_NE(std::string::npos, log.find("group lines refused and left out"));
    EXPECT_NE(std::string::npos, log.find("4 points of unknown groups left out"));
    VerifyArf(raw, false);
}

// ---- Hand-written raw lines ------------------------------------------------------------

std::string Pad(const std::string& text, size_t width) {
    // Cuts as well as fills, because the raw lines have fixed columns and a longer text would
    // shift every field after it. Pad("ST", 4) gives "ST" and two spaces.
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    return s;
}

std::string Id(long id) {
    // Ids take eight digits with leading zeros, so 100 becomes "00000100". A number of nine digits
    // would widen the field and shift the rest of the line.
    char b[16];
    snprintf(b, sizeof b, "%08ld", id);
    return b;
}

std::string LocalityLine(long id, const char* name, int postcode, const char* state, long did) {
    // The postcode keeps its leading zero: 800 is written as "0800" and then filled to 12 columns.
    // The name starts at offset 9, after the record letter and the eight-digit id.
    char pc[8];
    snprintf(pc, sizeof pc, "%04d", postcode);
    return "L" + Id(id) + Pad(name, 46) + Pad(pc, 12) + Pad(state, 3) + Id(did) + "\n";
}

std::string PointLine(long dpid, long group, long number, char suffix, const char* level, const char* levelNumber,
                      long postal = 0, const char* prefix = "") {
    // Zero means absent for number, postal and suffix, and leaves blank columns rather than a
    // written 0. The columns add up to 68 characters before the line feed, with the DPID at offset
    // 1 and the group id at offset 9.
    return "P" + Id(dpid) + Id(group) + Pad(number ? std::to_string(number) : "", 5) + std::string(1, suffix ? suffix : ' ') +
           Pad("", 5) + " " + Pad("", 7) + Pad("", 7) + Pad(level, 2) + Pad(levelNumber, 5) + Pad("", 6) +
           Pad(postal ? std::to_string(postal) : "", 5) + Pad(prefix, 3) + Pad("", 3) + " \n";
}

std::string CodeLine(const char* type, const char* full, const char* code) {
    return "C" + Pad(type, 3) + Pad(full, 40) + Pad(code, 25) + "V\n";
}

TEST(ArfBuildTest, OrdersMarksAndListsOfTheParts) {
    BuilderScratch scratch;
    std::string codes;
    for (const char* s : {"NSW", "VIC"}) codes += CodeLine("STA", s, s);
    codes += CodeLine("STT", "STREET", "ST") + CodeLine("PDT", "COMMUNITY MAIL BAG", "CMB") +
             CodeLine("FUT", "UNIT", "U");
    for (const char* l : {"B", "LG", "G", "UG", "M", "L", "FL"}) codes += CodeLine("FLT", l, l);
    scratch.Write("raw/PAF_V2009-3_CODE.DAT", codes);
    // Ids 10 to 12 are given in the reverse of the order expected from the build, so the order
    // check below cannot pass by mere copying of the input.
    scratch.Write("raw/PAF_V2009-3_LOCALITY.DAT",
                  LocalityLine(10, "ABBOTSFORD EAST", 3067, "VIC", 28000010) +
                      LocalityLine(11, "ABBOTSFORD", 3067, "VIC", 28000011) +
                      LocalityLine(12, "ABBOTSFORD", 2046, "NSW", 28000012) +
                      LocalityLine(13, "MOUNT WAVERLEY", 3149, "VIC", 28000013) +
                      LocalityLine(14, "KILDA", 3182, "VIC", 28000014));
    // One synonym shortens a word of its locality's name, MT for MOUNT, and the other adds a
    // direction, NORTH KILDA for KILDA. The two must come out with different marks: bit 6 for the
    // first and bit 5 for the second.
    scratch.Write("raw/PAF_V2009-3_SYNONYM.DAT", "SVIC" + Id(13) + Pad("MT WAVERLEY", 46) + Pad("3149", 12) + "V\n" +
                                                     "SVIC" + Id(14) + Pad("NORTH KILDA", 46) + Pad("3182", 12) + "V\n");
    // Group 100 is a street in the NSW Abbotsford; group 101 has no street, just the postal type
    // CMB, and belongs to Mount Waverley.
    scratch.Write("raw/PAF_V2009-3_GROUP.DAT",
                  "G" + Id(100) + Id(12) + Pad("SMITH", 30) + Pad("ST", 4) + Pad("", 2) + Pad("", 11) + "26000100\n" +
                      "G" + Id(101) + Id(13) + Pad("", 30) + Pad("", 4) + Pad("", 2) + Pad("CMB", 11) + "26000101\n");
    // The points are out of order too: 7 comes before 5A and 5A before 5. DPID 29999999 is one
    // below the range of the DPID index, so that it must turn up in the list of those left out.
    std::string points = PointLine(30000007, 100, 7, 0, "", "") + PointLine(30000005, 100, 5, 'A', "", "") +
                         PointLine(30000004, 100, 5, 0, "", "") + PointLine(29999999, 101, 0, 0, "", "", 12, "CMB") +
                         PointLine(30000020, 101, 0, 0, "", "", 13, "CMB");
    // Seven points share street number 9 and differ by level alone, given from the top floor down
    // to the basement. They take DPIDs 30000010 to 30000016, clear of the others used here.
    const char* levels[][2] = {{"FL", "2"}, {"L", "1"}, {"M", ""}, {"UG", ""}, {"G", ""}, {"LG", ""}, {"B", ""}};
    long dpid = 30000010;
    for (auto& l : levels) points += PointLine(dpid++, 100, 9, 0, l[0], l[1]);
    scratch.Write("raw/PAF_V2009-3_POINT.DAT", points);
    // These three files must exist but may be empty, unlike POINT.DAT, which fails the batch when
    // it holds no records.
    for (const char* empty : {"BORDERING_LOCALITY.DAT", "STREET_ALTERNATE.DAT", "BLDG_PROP_NAME.DAT"})
        scratch.Write(std::string("raw/PAF_V2009-3_") + empty, "");

    testing::internal::CaptureStderr();
    {
        ConsoleAnswers answers("2009\n3\nn\ny\ny\n");
        FormatPafBatch("raw");
    }
    // The result is kept and asserted after the capture has ended, so that a failure here does not
    // cut the test short while standard error is still redirected.
    int dpidCode = CreateDpidIndex(2, false);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(std::string::npos, TestScratch::ReadAll("tmp/FormatArf.log").find("Format PAF files Batch - finished."))
        << TestScratch::ReadAll("tmp/FormatArf.log");
    ASSERT_EQ(0, dpidCode);
    EXPECT_EQ(0u, TestScratch::ReadAll("PAF.ver").find("PAF Version 2009.3\n"));

    ArfSet arf;
    ASSERT_EQ(0, arf.Open("."));
    std::vector<std::string> order;
    // Names sort first and postcode separates equal names, so 2046 comes before 3067, and the
    // longer ABBOTSFORD EAST follows both.
    for (long n = 1; n <= 3; ++n) {
        LocalityRec l;
        ASSERT_EQ(0, arf.ReadLocalityRec(n, l));
        order.push_back(std::string(l.LocalityName) + " " + std::to_string(l.Postcode));
    }
    EXPECT_EQ((std::vector<std::string>{"ABBOTSFORD 2046", "ABBOTSFORD 3067", "ABBOTSFORD EAST 3067"}), order);

    std::vector<std::string> pointOrder;
    // The first ten points are those of group 100, three by number and seven by level, because its
    // locality is record 1. The two points of group 101 follow them and are not read here.
    for (long n = 1; n <= 10; ++n) {
        PointRec p;
        ASSERT_EQ(0, arf.ReadPointRec(n, p));
        pointOrder.push_back(std::to_string(p.StreetNumber1) + p.StreetNumberSuffix1 + p.Level);
    }
    // A number without a suffix goes before the same number with one, and levels rise from
    // basement through ground and mezzanine to the floors, which is not their alphabetical order.
    EXPECT_EQ((std::vector<std::string>{"5", "5A", "7", "9B", "9LG", "9G", "9UG", "9M", "9L", "9FL"}), pointOrder);

    // The order of the synonyms is not assumed; each record is recognised by its name and its
    // marks are checked to suit.
    for (long s = 1; s <= 2; ++s) {
        LocalityRec l;
        SynonymRec synonym;
        ASSERT_EQ(0, arf.ReadLocalityRec(-s, l, synonym));
        if (strcmp(synonym.Synonym, "MT WAVERLEY") == 0) {
            EXPECT_TRUE(synonym.SynonymBit6);
            EXPECT_FALSE(synonym.SynonymBit5);
        } else {
            EXPECT_STREQ("NORTH KILDA", synonym.Synonym);
            EXPECT_TRUE(synonym.SynonymBit5);
            EXPECT_FALSE(synonym.SynonymBit6);
        }
    }
    // Two points carry the prefix CMB, but the whole file must be a single line, so each prefix is
    // listed once.
    EXPECT_EQ("CMB\n", TestScratch::ReadAll("tmp/3CharPostalPrefixes.txt"));
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("tmp/DpidsNotInRange.txt").find("29999999"));
}

TEST(ArfBuildTest, ManyLocalitiesSwitchToThreeByteNumbers) {
    BuilderScratch scratch;
    RawPafGenOptions options;
    options.Points = 600;
    // 32768 is one more than 32767, the largest value of a signed 16-bit number, and so the
    // smallest count that needs locality numbers of three bytes.
    options.Localities = 32768;
    options.Seed = 9;
    ASSERT_EQ(0, GenerateRelease(options));
    // The first 2000 bordering pairs are enough here, and quicker.
    std::string borders = TestScratch::ReadAll("raw/PAF_V2010-1_BORDERING_LOCALITY.DAT");
    // Each line takes 76 bytes with its line feed, so the cut at 152,000 bytes falls on a line end
    // and leaves no broken last record.
    scratch.Write("raw/PAF_V2010-1_BORDERING_LOCALITY.DAT", borders.substr(0, 2000 * 76));
    ASSERT_NE(std::string::npos, RunBatch("raw").find("Format PAF files Batch - finished."));
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("PAF.ver").find("\nArfFormat=2\n"));
    ArfSet arf;
    ASSERT_EQ(0, arf.Open("."));
    EXPECT_EQ(3, arf.LocalityWidth());
    EXPECT_EQ(32768, arf.LocalityCount());
    VerifyArf(RawRelease("raw/PAF_V2010-1_"), false);
}

TEST(ArfBuildTest, OneStateSubsetBuildsAndIsNotWrittenTwice) {
    BuilderScratch scratch;
    RawPafGenOptions options;
    options.Points = 3000;
    options.Localities = 170;  // every state
    options.Seed = 21;
    ASSERT_EQ(0, GenerateRelease(options));
    std::filesystem::create_directories("nt");
    ASSERT_EQ(0, chdir("nt"));
    testing::internal::CaptureStderr();
    {
        ConsoleAnswers answers("2010\n1\nNT\ny\n\n");
        EXPECT_EQ(0, CreatePafSubset("../raw"));
    }
    {
        // The second run gets just the year and release: it must stop at the existing file before
        // asking for a state, and return -1.
        ConsoleAnswers answers("2010\n1\n");
        EXPECT_EQ(-1, CreatePafSubset("../raw"));
    }
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, out.find("PAF_V2010-1_LOCALITY.DAT already exists in this directory\n")) << out;
    RawRelease subset("PAF_V2010-1_");
    ASSERT_FALSE(subset.localities.empty());
    for (const auto& [id, l] : subset.localities) EXPECT_STREQ("NT", l.State);
    // No orphans means the subset took groups by the chosen localities and points by the chosen
    // groups, so it can be built as a release of its own.
    EXPECT_EQ(0, subset.orphanGroups + subset.orphanPoints);
    EXPECT_FALSE(subset.points.empty());

    std::filesystem::create_directories("../arf");
    ASSERT_EQ(0, chdir("../arf"));
    // RunBatch reads its log from tmp under the current directory, and arf is a new directory that
    // has none yet.
    std::filesystem::create_directories("tmp");
    ASSERT_NE(std::string::npos, RunBatch("../nt").find("Format PAF files Batch - finished."));
    VerifyArf(RawRelease("../nt/PAF_V2010-1_"), false);
}

// ---- Damaged releases and repeated lines ------------------------------------------------

// The lines of a file, each with its line feed.
std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::string text = TestScratch::ReadAll(path);
    // A last line without a line feed is kept as it stands, so Joined gives back the file byte for
    // byte: "a\nb" splits into "a\n" and "b". The tests rely on this to change one line and leave
    // the rest alone.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line;
    return text;
}

// The files of the set in the working directory, name to bytes.
std::map<std::string, std::string> SetFiles() {
    // Just the regular files directly in the directory are taken, so raw and tmp, which change
    // with every run, do not disturb a comparison of two snapshots.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = TestScratch::ReadAll(entry.path().string());
    return files;
}

// ambrec's batch over a raw folder, answers as a script gives them: the exit status.
int AmbrecBatch(const std::string& rawDirectory) {
    // Both outputs go into tmp, out of sight of SetFiles, and that directory must exist before the
    // shell opens them.
    std::string command = "printf '3\\n1\\n2010\\n1\\nn\\ny\\ny\\n0\\n0\\n' | " +
                          std::string(CORVANE_AMBREC_PATH) + " " + rawDirectory + " >tmp/out.txt 2>tmp/err.txt";
    int raw = system(command.c_str());
    // system() returns a wait status, not the exit code itself. A shell that ended by a signal
    // gives -1, which still counts as a failure for the callers.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(ArfBuildTest, DamagedReleaseFailsTheBatchAndLeavesThePreviousSet) {
    BuilderScratch scratch;
    RawPafGenOptions options;
    options.Points = 300;
    options.Seed = 41;
    ASSERT_EQ(0, GenerateRelease(options));
    ASSERT_EQ(0, AmbrecBatch("raw")) << TestScratch::ReadAll("tmp/err.txt");
    // Every failed batch below must leave exactly these names and bytes in place.
    const std::map<std::string, std::string> previous = SetFiles();
    ASSERT_TRUE(previous.count("Point.cdb") && previous.count("PAF.ver"));

    const std::string prefix = "raw/PAF_V2010-1_";
    struct Case {
        const char* what;
        std::function<void()> damage;
        const char* logged;
    } cases[] = {
        {"a group line 1,100 bytes too long",
         [&] {
             auto lines = Lines(prefix + "GROUP.DAT");
             lines[4].insert(10, std::string(1100, 'X'));
             scratch.Write(prefix + "GROUP.DAT", Joined(lines));
         },
         "Line 5 of '"},
        {"a cut point file",
         [&] {
             std::string points = TestScratch::ReadAll(prefix + "POINT.DAT");
             scratch.Write(prefix + "POINT.DAT", points.substr(0, points.size() / 2 + 7));
         },
         "refused (531)"},
        {"an empty point file", [&] { scratch.Write(prefix + "POINT.DAT", ""); }, "POINT.DAT' holds no records."},
        {"a missing group file", [&] { std::filesystem::remove(prefix + "GROUP.DAT"); },
         "Cannot access file 'raw/PAF_V2010-1_GROUP.DAT'."},
    };
    for (const Case& c : cases) {
        // The log is removed so that the messages looked for must come from this run, and the
        // release is generated afresh so that the damage of one case does not reach the next.
        std::filesystem::remove("tmp/FormatArf.log");
        ASSERT_EQ(0, GenerateRelease(options));
        c.damage();
        EXPECT_NE(0, AmbrecBatch("raw")) << c.what;
        std::string log = TestScratch::ReadAll("tmp/FormatArf.log");
        EXPECT_NE(std::string::npos, log.find(c.logged)) << c.what << "\n" << log;
        EXPECT_NE(std::string::npos, log.find("Batch format PAF failed.")) << c.what;
        EXPECT_TRUE(previous == SetFiles()) << c.what;
        // A failed batch must also clear away any directory it worked in under tmp; plain files
        // such as the log may stay.
        for (const auto& entry : std::filesystem::directory_iterator("tmp"))
            EXPECT_FALSE(entry.is_directory()) << c.what << ": " << entry.path();
    }
    // After four failures an undamaged release must still build over the kept set, which shows
    // that nothing left behind blocks the next run.
    ASSERT_EQ(0, GenerateRelease(options));
    EXPECT_EQ(0, AmbrecBatch("raw"));
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("tmp/FormatArf.log").find("Format PAF files Batch - finished."));
}

TEST(ArfBuildTest, RepeatedDpidsAndLocalityIdsAreListedAndTheFirstKept) {
    BuilderScratch scratch;
    RawPafGenOptions options;
    options.Points = 400;
    options.Seed = 43;
    ASSERT_EQ(0, GenerateRelease(options));
    const std::string prefix = "raw/PAF_V2010-1_";
    auto points = Lines(prefix + "POINT.DAT");
    points[20].replace(1, 8, points[10].substr(1, 8));  // the DPID of line 11 again
    scratch.Write(prefix + "POINT.DAT", Joined(points));
    auto localities = Lines(prefix + "LOCALITY.DAT");
    std::string renamed = localities[2];
    renamed.replace(9, 6, "ZZZZZZ");  // the id of line 3 with another name
    localities.push_back(localities[1]);
    localities.push_back(renamed);
    scratch.Write(prefix + "LOCALITY.DAT", Joined(localities));

    std::string log = RunBatch("raw");
    ASSERT_NE(std::string::npos, log.find("Format PAF files Batch - finished.")) << log;
    EXPECT_NE(std::string::npos, log.find("1 points of a DPID already given left out: see \"tmp/PointsRepeatedDpid.txt\"."));
    EXPECT_NE(std::string::npos,
              log.find("2 locality lines of a locality id already given left out: see \"tmp/LocalitiesRepeated.txt\"."));
    // The lists must hold the left-out lines unchanged and in file order, and not the first lines
    // that were kept.
    EXPECT_EQ(points[20], TestScratch::ReadAll("tmp/PointsRepeatedDpid.txt"));
    EXPECT_EQ(localities[1] + renamed, TestScratch::ReadAll("tmp/LocalitiesRepeated.txt"));
    testing::internal::CaptureStderr();
    ASSERT_EQ(0, CreateDpidIndex(2, false));
    testing::internal::GetCapturedStderr();
    // RawRelease also keeps the first line of a repeated id, so the full check proves that the
    // build made the same choice and that the index leads to the kept point.
    VerifyArf(RawRelease(prefix), true);
}

}  // namespace
