// Whole international builds from generated sources, read back through the
// QZDB3 reader and the index readers and compared with the raw records.

#include "builder/intl/IntlBuild.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "builder/frame/BuilderTestSupport.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/gen/RawIntlGenerator.h"
#include "builder/intl/IntlBrowser.h"
#include "builder/intl/IntlMenus.h"
#include "builder/intl/PoBoxCheck.h"
#include "common/ByteOrder.h"
#include "common/files/MTFile.h"
#include "datafiles/Db3File.h"
#include "datafiles/HashIndex.h"
#include "datafiles/TstIndexFile.h"

namespace {

using Key = std::vector<std::string>;

// Runs a program in the working directory: its exit status; stderr kept in err.txt.
int Run(const std::string& program, const std::string& arguments) {
    // Standard input is /dev/null, so a program that asks a question meets end of file and cannot
    // wait for the terminal. Each run overwrites out.txt and err.txt: read them before the next
    // run.
    std::string command = program + " " + arguments + " </dev/null >out.txt 2>err.txt";
    int status = system(command.c_str());
    // Only the low 8 bits of an exit code reach the caller, so tests of larger error numbers
    // compare with the number & 0xFF. A program ended by a signal gives -1, which no exit status
    // equals.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Generate(const std::string& options) { return Run(CORVANE_RAWINTLGEN_PATH, options + " ."); }
int Ambrec(const std::string& arguments) { return Run(CORVANE_AMBREC_PATH, arguments); }

// The files of the set, by name, with their bytes.
std::map<std::string, std::string> SetFiles() {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        std::string name = e.path().filename().string();
        std::string ext = e.path().extension().string();
        // Names with ".stage-" are taken in as well, so a staged file left behind by a build makes
        // two snapshots differ just as a changed database does.
        if (ext == ".qzdb" || ext == ".hin" || ext == ".tin" || ext == ".idx" || ext == ".fci" || name == "PAF.ver" ||
            name.find(".stage-") != std::string::npos)
            files[name] = TestScratch::ReadAll(name);
    }
    return files;
}

struct Db {
    Db3File file;
    // A constructor cannot use the ASSERT macros, which return a value expression. A failed open
    // is therefore reported but the test runs on with the unopened file.
    explicit Db(const char* name) { EXPECT_EQ(0, file.Open(name, OpenPafType_Memory)) << name; }
    int Count() { return static_cast<int>(file.RecordCount()); }
    // The record as field name -> text.
    std::map<std::string, std::string> Read(int n) {
        Db3RecordHolder h;
        EXPECT_EQ(0, file.ReadRecord(n, h)) << n;
        std::map<std::string, std::string> r;
        // Fields are numbered from 1 here, while DataSourceReader::GetField counts from 0. All
        // values are kept as text, so record numbers need std::stoi, which throws on the empty
        // string that operator[] gives for a missing field.
        for (unsigned f = 1; f <= file.FieldCount(); ++f) r[file.FieldName(static_cast<int>(f))] = h[static_cast<int>(f)];
        return r;
    }
};

// The raw source as the build reads it.
struct Raw {
    std::vector<std::map<std::string, std::string>> records;
    std::vector<std::map<std::string, std::string>> synonyms;

    Raw() {
        Load(kIntlAddressFile, '|', '"', records);
        // The synonym file is optional: without it the vector stays empty. Its fields are read
        // with no quote character, those of the address file with a double quote.
        if (std::filesystem::exists(kIntlSynonymFile)) Load(kIntlSynonymFile, '|', 0, synonyms);
    }
    static void Load(const char* path, char delimiter, char quote, std::vector<std::map<std::string, std::string>>& out) {
        DataSourceSpec spec;
        snprintf(spec.Path, sizeof spec.Path, "%s", path);
        spec.Delimiter = delimiter;
        spec.QuoteChar = quote;
        spec.FieldNamesOnFirstLine = true;
        ASSERT_EQ(0, spec.ReadFieldNamesFromFile());
        DataSourceReader reader(spec);
        ASSERT_EQ(0, reader.Open());
        // AtEnd is asked after the read, so the read that meets the end adds no record. A read
        // error also just ends the loop, which is why the test checks the number of records
        // afterwards.
        while (reader.ReadRecord() == 0 && !reader.AtEnd()) {
            std::map<std::string, std::string> r;
            for (int f = 0; f < spec.FieldCount; ++f) r[spec.FieldNames[static_cast<size_t>(f)]] = reader.GetField(f);
            out.push_back(r);
        }
    }
};

// Vectors compare element by element, so a std::map with this key runs by country, then locality,
// then postcode: the order in which the locality records are expected.
Key LocalityKey(const std::map<std::string, std::string>& r) { return {r.at("Country"), r.at("Locality"), r.at("Postcode")}; }

// Collects the values stored under a key. The matches callback compares the database record with
// the key, and is asked only when the index cannot tell by itself whether a candidate belongs to
// it. The result is sorted, so callers need not know the index's own order.
std::vector<uint64_t> HinMatches(const std::string& path, const std::string& key,
                                 const std::function<bool(uint64_t)>& matches, int* version = nullptr) {
    MTFile file;
    EXPECT_EQ(0, file.Open(path.c_str(), OpenPafType_Disk));
    HashIndex index;
    EXPECT_EQ(0, index.BeginRead(file, 1));
    if (version) *version = index.GetUserVersion();
    HashIndexSearcher searcher;
    searcher.BeginSearch(&index, key.c_str());
    std::vector<uint64_t> found;
    // A value of 0 ends the search like an error does, which works because stored record numbers
    // start at 1.
    while (searcher.SearchNext() == 0 && searcher.ValueFound()) {
        // The verdict must be set before Matched is asked on the next line, or an unchecked
        // candidate would be judged without the record comparison.
        if (searcher.NeedToCheck()) searcher.SetMatched(matches(searcher.ValueFound()));
        if (searcher.Matched()) found.push_back(searcher.ValueFound());
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string Normalised(std::string text) {
    NormaliseIndexKey(text);
    return text;
}

}  // namespace

// The expected numbers come from the raw records alone: ordered maps are walked in step with the
// databases, counting localities and groups. The maps of numbers filled on the way then serve to
// check points, synonyms and indexes, so the order of the sections matters.
TEST(IntlBuild, BuildsLinkedDatabasesIndexesAndVersionFileFromTheRawSource) {
    BuilderScratch dir;
    ASSERT_EQ(0, Generate("-n 20000 -s 5 --synonyms"));
    ASSERT_EQ(0, Ambrec("--international Intl.ini")) << TestScratch::ReadAll("err.txt");
    Raw raw;
    ASSERT_EQ(20000u, raw.records.size());

    // Localities: one per distinct key, in key order, with their groups in
    // key order after them; points in their group's range.
    std::map<Key, std::string> regions;
    std::map<Key, std::set<Key>> streets;
    std::map<std::string, std::pair<Key, Key>> pointsById;
    for (const auto& r : raw.records) {
        Key l = LocalityKey(r);
        // emplace keeps the first value, so where source records of one locality differ in Region,
        // the region of the earliest is expected.
        regions.emplace(l, r.at("Region"));
        Key g = {r.at("StreetName"), r.at("PostalType")};
        streets[l].insert(g);
        pointsById[r.at("AddressId")] = {l, g};
    }
    Db locality("Locality"), group("Group"), point("Point"), synonym("Synonym");
    ASSERT_EQ(static_cast<int>(regions.size()), locality.Count());
    std::map<Key, int> localityNumber;
    std::map<std::pair<int, Key>, int> groupNumber;
    int l = 0, g = 0;
    for (const auto& [key, region] : regions) {
        auto rec = locality.Read(++l);
        EXPECT_EQ(key, (Key{rec["Country"], rec["Locality"], rec["Postcode"]}));
        EXPECT_EQ(region, rec["Region"]);
        // g still counts the groups of the localities before this one, so its first group is g +
        // 1. If locality 1 has 3 groups, locality 2 must hold 4.
        EXPECT_EQ(g + 1, std::stoi(rec["FirstGroupRecno"])) << l;
        localityNumber[key] = l;
        for (const Key& street : streets[key]) {
            auto grec = group.Read(++g);
            EXPECT_EQ(street, (Key{grec["StreetName"], grec["PostalType"]}));
            groupNumber[{l, street}] = g;
        }
    }
    ASSERT_EQ(g, group.Count());
    // Slots 1 to g are filled below; slot g + 1 keeps Count() + 1 as the end of the last group's
    // range. With 2 groups and 5 points there are 4 slots, and the points of group 2 must be below
    // firstPoint[3] = 6.
    std::vector<int> firstPoint(static_cast<size_t>(g) + 2, point.Count() + 1);
    for (int n = 1; n <= g; ++n) firstPoint[static_cast<size_t>(n)] = std::stoi(group.Read(n)["FirstPointRecno"]);
    ASSERT_EQ(20000, point.Count());
    std::map<std::string, int> pointNumber;
    for (int p = 1; p <= point.Count(); ++p) {
        auto prec = point.Read(p);
        // Read enters each field name even when its text is empty, so a count of 0 means that the
        // database has no such field.
        EXPECT_EQ(0u, prec.count("Source"));
        auto it = pointsById.find(prec["AddressId"]);
        ASSERT_NE(it, pointsById.end());
        // A pair that is not in the map gives owner 0. Slot 0 of firstPoint still holds Count() +
        // 1, so such a point fails the next check.
        int owner = groupNumber[{localityNumber[it->second.first], it->second.second}];
        EXPECT_GE(p, firstPoint[static_cast<size_t>(owner)]);
        EXPECT_LT(p, firstPoint[static_cast<size_t>(owner) + 1]);
        pointNumber[prec["AddressId"]] = p;
    }

    // Synonyms: each with its locality, the locality pointing at its first.
    std::map<int, std::vector<int>> synonymsOf;
    for (int s = 1; s <= synonym.Count(); ++s) {
        auto srec = synonym.Read(s);
        // s rises, so each list is ascending and its front is the locality's first synonym.
        synonymsOf[std::stoi(srec["LocalityRecno"])].push_back(s);
    }
    int matched = 0;
    // Synonyms whose locality is not in the address source are not expected in the database; they
    // are listed in SynonymLocalityErrors.txt instead.
    for (const auto& s : raw.synonyms) matched += localityNumber.count(LocalityKey(s)) ? 1 : 0;
    EXPECT_EQ(matched, synonym.Count());
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("SynonymLocalityErrors.txt").find("Atlantide,99999"));
    for (int n = 1; n <= locality.Count(); ++n) {
        auto rec = locality.Read(n);
        int first = std::stoi(rec["FirstSynonymRecno"]);
        EXPECT_EQ(synonymsOf.count(n) ? synonymsOf[n].front() : 0, first) << n;
    }

    // Indexes against scans of the databases.
    std::map<std::string, std::set<int>> byName, byPostcode, byCountry;
    std::map<std::string, int> firstOfCountry;
    for (int n = 1; n <= locality.Count(); ++n) {
        auto rec = locality.Read(n);
        // Locality.tin holds two kinds of record under one name: localities as positive numbers
        // and synonyms as negative ones. As numbers start at 1, the two cannot collide.
        byName[Normalised(rec["Locality"])].insert(n);
        byPostcode[rec["Postcode"]].insert(n);
        // The records are read in rising order and emplace keeps the first, so this is the lowest
        // locality number of the country.
        firstOfCountry.emplace(rec["Country"], n);
    }
    for (int s = 1; s <= synonym.Count(); ++s) byName[Normalised(synonym.Read(s)["SynonymName"])].insert(-s);
    TstIndexFile tin;
    char error[256];
    ASSERT_EQ(0, tin.Read("Locality.tin", error, sizeof error)) << error;
    for (const auto& [name, numbers] : byName) {
        int found[200];
        int n = tin.Search(name.c_str(), found, 200);
        EXPECT_EQ(numbers, std::set<int>(found, found + n)) << name;
    }
    for (const auto& [code, numbers] : byPostcode) {
        auto values = HinMatches("Postcode.hin", code, [&](uint64_t v) { return locality.Read(static_cast<int>(v))["Postcode"] == code; });
        EXPECT_EQ(std::set<int>(numbers.begin(), numbers.end()), std::set<int>(values.begin(), values.end())) << code;
    }
    std::string idx = TestScratch::ReadAll("Postcode.idx");
    // The file has 100000 slots of 3 bytes, one for each postcode value from 0 to 99999, then one
    // byte per locality. With 50 localities it is 300050 bytes long.
    ASSERT_EQ(100000u * 3 + static_cast<size_t>(locality.Count()), idx.size());
    const unsigned char* slots = reinterpret_cast<const unsigned char*>(idx.data());
    // Slots are big-endian: bytes 0, 1, 2 give 258. Slot s holds the end of the entries of value
    // s, which is also the start of those of s + 1; slot -1 stands for the start of the list, 0.
    auto slot = [&](long s) { return s < 0 ? 0u : (slots[3 * s] << 16 | slots[3 * s + 1] << 8 | slots[3 * s + 2]); };
    std::map<long, std::set<int>> byPostcodeValue;  // "08001" and "8001" are one key
    for (const auto& [code, numbers] : byPostcode) byPostcodeValue[atol(code.c_str())].insert(numbers.begin(), numbers.end());
    for (const auto& [key, numbers] : byPostcodeValue) {
        std::set<int> entries;
        // If slot(key - 1) is 4 and slot(key) is 6, the entries are bytes 300004 and 300005. An
        // entry is a single byte, so this comparison needs locality numbers of at most 255.
        for (unsigned e = slot(key - 1); e < slot(key); ++e) entries.insert(static_cast<unsigned char>(idx[300000 + e]));
        EXPECT_EQ(numbers, entries) << key;
    }
    for (const auto& [country, first] : firstOfCountry) {
        // The callback accepts any locality of the country, so an index that held more than the
        // first one would return several values and fail.
        auto values = HinMatches("Country.hin", country, [&](uint64_t v) { return locality.Read(static_cast<int>(v))["Country"] == country; });
        EXPECT_EQ(std::vector<uint64_t>{static_cast<uint64_t>(first)}, values) << country;
    }
    int sampled = 0;
    for (const auto& [id, p] : pointNumber) {
        // Takes every 97th point, about 206 of the 20000, as HinMatches opens the index file anew
        // for each lookup.
        if (++sampled % 97) continue;
        auto values = HinMatches("AddrId.hin", id, [&](uint64_t v) { return point.Read(static_cast<int>(v))["AddressId"] == id; });
        EXPECT_EQ(std::vector<uint64_t>{static_cast<uint64_t>(p)}, values) << id;
    }
    for (const auto& [key, number] : groupNumber) {
        if (key.second[0].empty() || number % 7) continue;
        std::string town = locality.Read(key.first)["Locality"];
        // A value packs both numbers as locality * (g + 1) + group. With g = 999, locality 5 and
        // group 42 give 5042; dividing by 1000 returns 5 and the remainder is 42. Group numbers
        // never exceed g, so the remainder is unambiguous.
        auto values = HinMatches("LocalityStreet.hin", town + "\t" + key.second[0], [&](uint64_t v) {
            return locality.Read(static_cast<int>(v / (g + 1)))["Locality"] == town &&
                   group.Read(static_cast<int>(v % (g + 1)))["StreetName"] == key.second[0];
        });
        // The value only has to be among those found: localities that differ in postcode can share
        // both town and street name, and then the key has several values.
        EXPECT_TRUE(std::find(values.begin(), values.end(), static_cast<uint64_t>(key.first) * (g + 1) + number) !=
                    values.end())
            << town << " " << key.second[0];
    }
    std::string fci = TestScratch::ReadAll("Street.fci");
    ASSERT_EQ(72u * (locality.Count() + 1), fci.size());
    for (int n = 1; n <= locality.Count(); ++n) {
        int first = std::stoi(locality.Read(n)["FirstGroupRecno"]);
        int end = n < locality.Count() ? std::stoi(locality.Read(n + 1)["FirstGroupRecno"]) : g + 1;
        // Records of 72 bytes are addressed by locality number, so there is one more at the front
        // for number 0. The last two bytes hold the number of groups: for locality 3 they start at
        // 72 * 3 + 70 = 286.
        EXPECT_EQ(end - first, ReadBigEndian16(reinterpret_cast<const unsigned char*>(fci.data()) + 72 * n + 70));
    }

    // The version file: counts, sizes and checksums of every file of the set.
    std::string ver = TestScratch::ReadAll("PAF.ver");
    EXPECT_EQ(0u, ver.find("INT Sample Version File\n\nLocalities=" + std::to_string(locality.Count()) +
                           "\nSynonyms=" + std::to_string(synonym.Count()) + "\nGroups=" + std::to_string(g) +
                           "\nPoints=20000\nArfId=7\nDatabaseName=INT Sample\n"));
    for (const char* name : {"Point.qzdb", "Group.qzdb", "Locality.qzdb", "Synonym.qzdb", "Locality.tin",
                             "Postcode.hin", "LocalityStreet.hin", "Postcode.idx", "Street.fci", "StreetWords.tin",
                             "Country.hin", "AddrId.hin", "LocalityName.hin"}) {
        std::string bytes = TestScratch::ReadAll(name);
        char line[128];
        // The checksum is lower-case hexadecimal without leading zeros.
        snprintf(line, sizeof line, "\nCRC-%s=%lx\n", name,
                 crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
        EXPECT_NE(std::string::npos, ver.find(line)) << name;
        // The newline in front makes the search match a whole line; without it "Point.qzdb=" would
        // also be found inside "CRC-Point.qzdb=".
        EXPECT_NE(std::string::npos, ver.find(std::string("\n") + name + "=" + std::to_string(bytes.size()) + "\n"));
    }
}

TEST(IntlBuild, ABadSourceFailsAndLeavesTheSetBuiltBefore) {
    BuilderScratch dir;
    ASSERT_EQ(0, Generate("-n 3000 -s 2"));
    ASSERT_EQ(0, Ambrec("--international Intl.ini")) << TestScratch::ReadAll("err.txt");
    std::map<std::string, std::string> before = SetFiles();
    // Guards the comparisons below: two empty snapshots would be equal too.
    ASSERT_GE(before.size(), 10u);
    ASSERT_EQ(0, Generate("-n 3000 -s 3 --bad"));
    EXPECT_NE(0, Ambrec("--international Intl.ini"));
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("err.txt").find("Line 1001 of file 'IntlAddresses.txt'"));
    EXPECT_EQ(before, SetFiles());

    // A line with a delimiter too many would shift its fields: refused too.
    ASSERT_EQ(0, Generate("-n 3000 -s 2"));
    std::string lines = TestScratch::ReadAll("IntlAddresses.txt");
    const size_t third = lines.find('\n', lines.find('\n', lines.find('\n') + 1) + 1) + 1;
    lines.insert(lines.find('|', third), "|");
    dir.Write("IntlAddresses.txt", lines);
    EXPECT_NE(0, Ambrec("--international Intl.ini"));
    const std::string err = TestScratch::ReadAll("err.txt");
    EXPECT_NE(std::string::npos, err.find("Line 4 of file 'IntlAddresses.txt' has ")) << err;
    EXPECT_NE(std::string::npos, err.find(" fields, not its ")) << err;
    EXPECT_EQ(before, SetFiles());
}

TEST(IntlBuild, TheSystemSortGivesTheSameSet) {
    BuilderScratch dir;
    ASSERT_EQ(0, Generate("-n 3000 -s 4 --synonyms"));
    ASSERT_EQ(0, Ambrec("--international Intl.ini"));
    std::map<std::string, std::string> inMemory = SetFiles();
    // With a threshold of 1 byte, any point sort file that is not empty goes to the system's sort
    // program.
    WriteBytes(".corvane", "Ambrec/SystemSortThreshold=1\n");
    ASSERT_EQ(0, Ambrec("--international Intl.ini"));
    // Shows that the second build really took the other path; otherwise two sorts in memory would
    // be compared. LC_ALL=C makes the program order by bytes, whatever the user's locale.
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("err.txt").find("LC_ALL=C /usr/bin/sort"));
    EXPECT_EQ(inMemory, SetFiles());
}

TEST(IntlBuild, StepMenuRunsOneStepAtATime) {
    BuilderScratch dir;
    RawIntlGenOptions options;
    options.Records = 500;
    options.Directory = dir.Dir();
    std::string error;
    ASSERT_EQ(0, GenerateRawIntl(options, nullptr, &error));
    // The first answer names the spec file, the next ones are menu choices.
    ConsoleAnswers answers("Intl.ini\n3\n5\n6a\n60\nx\n0\n");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, InternationalArfStepMenu());
    testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    // Point1.txt without Point2.txt and without a database shows that the chosen steps did not run
    // on into the later ones.
    EXPECT_TRUE(std::filesystem::exists("tmp/Point1.txt"));
    EXPECT_FALSE(std::filesystem::exists("tmp/Point2.txt"));
    EXPECT_FALSE(std::filesystem::exists("Locality.qzdb"));
    EXPECT_EQ(std::string::npos, err.find("Error number"));
}

TEST(IntlBuild, FormatDb3BuildsTheDatabasesOfASpecWithoutIndexes) {
    BuilderScratch dir;
    WriteBytes("t.txt", "A\tB\n1\tx\n2\ty\n");
    // Delimiters are given as character codes: 9 is the tab, and 124 in the specs below is the
    // vertical bar.
    WriteBytes("db3.ini", "[ARF]\nFiles=T\n[T]\nPath=t.txt\nDelimiter=9\nFieldNamesOnFirstLine=True\nOutputFile=T\n"
                          "OutputFields=A,B\n");
    ASSERT_EQ(0, Ambrec("--format-db3 db3.ini")) << TestScratch::ReadAll("err.txt");
    EXPECT_TRUE(std::filesystem::exists("T.qzdb"));
    // The index asks for field C, which T does not have, so the build fails at the index although
    // the database itself can be built.
    WriteBytes("db3.ini", TestScratch::ReadAll("db3.ini") + "[Index1]\nIndexType=HIN\nKey=T.C\nOutputName=T\n");
    std::string before = TestScratch::ReadAll("T.qzdb");
    // With other data, a database put in place by the failed build would differ from the bytes
    // saved above.
    WriteBytes("t.txt", "A\tB\n3\tz\n");
    // The exit status keeps 8 bits of the error number: 6212 & 0xFF is 68, and 6202 & 0xFF below
    // is 58.
    EXPECT_EQ(6212 & 0xFF, Ambrec("--format-db3 db3.ini"));
    EXPECT_EQ(before, TestScratch::ReadAll("T.qzdb"));  // the failed index keeps the old database
    EXPECT_EQ(6202 & 0xFF, Ambrec("--format-db3 none.ini"));
}

TEST(IntlBuild, PoBoxCheckReportsOverlapsAndTextNumbers) {
    BuilderScratch dir;
    WriteBytes("raw.txt",
               "Town|Street|Type|Low|High\nA|PO|PO BOX|1|10\nA|PO|PO BOX|11|20\nA|PO|PO BOX|15|\n"
               "A|Main|STREET|5|9\nB|PO|PO BOX|A12|\nB|Box|GPO BOX|1|5\nB|Box|GPO BOX|2|3\nA|Main|STREET|5|9\n");
    WriteBytes("spec.ini",
               "[RawArfFile]\nPath=raw.txt\nDelimiter=124\nFieldNamesOnFirstLine=True\nLocalityFields=Town\n"
               "LocalityKeyFields=Town\nGroupFields=Street,PostalType\nGroupKeyFields=Street,PostalType\n"
               "PointFields=AddressPrimaryLowNumber,AddressPrimaryHighNumber\nFieldTypes=,,,int,int\n"
               "RemoveDuplicates=True\nDatabaseName=PO\n");
    std::string raw = TestScratch::ReadAll("raw.txt");
    // Only the first line changes: the columns get the field names that the spec asks for.
    raw.replace(0, raw.find('\n'), "Town|Street|PostalType|AddressPrimaryLowNumber|AddressPrimaryHighNumber");
    WriteBytes("raw.txt", raw);
    ASSERT_EQ(0, Ambrec("--international spec.ini")) << TestScratch::ReadAll("err.txt");
    // The row A, Main, 5 to 9 is in the source twice.
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("tmp/FormatArf.log").find("1 duplicate points removed"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, CheckPoBoxRanges());
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("No synonym file.\n"));
    // Points are numbered in group order: Main 1, the boxes of A 2 to 4, Box of B 5 and 6, A12 7.
    // The range 11 to 20 may follow 1 to 10, but 15 lies below the 20 before it. A12 is compared
    // as 0, hence its second line. The GPO BOX ranges 1 to 5 and 2 to 3 overlap without a report,
    // as only PO BOX is checked.
    EXPECT_EQ("PO BOX numbers overlap: 20 >= 15 (recno 4)\nNon numeric PO BOX number: A12 (recno 7)\n"
              "PO BOX numbers overlap: 0 >= 0 (recno 7)\n",
              TestScratch::ReadAll("Output.txt"));
}

TEST(IntlBuild, BrowsersShowRecordsAndIndexMatches) {
    BuilderScratch dir;
    ASSERT_EQ(0, Generate("-n 800 -s 6 --synonyms"));
    ASSERT_EQ(0, Ambrec("--international Intl.ini")) << TestScratch::ReadAll("err.txt");
    Db locality("Locality"), synonym("Synonym");
    auto first = locality.Read(1);
    {
        // No index chosen: localities by number, N first, then P below 1.
        ConsoleAnswers answers("\nN\nn\nP\nP\n\n");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, TestReadArf());
        std::string out = testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, out.find("Localities: " + std::to_string(locality.Count()) + "; Groups: "));
        EXPECT_NE(std::string::npos, out.find("                      Locality: " + first["Locality"] + "\n"));
        // N and n go to records 1 and 2, the two P back to 1 and then to 0, which is refused.
        EXPECT_NE(std::string::npos, out.find("Invalid record number: 0.\n"));
    }
    // A synonym found through the Locality and Synonym index is marked B.
    auto s = synonym.Read(3);
    {
        ConsoleAnswers answers("LocalityName.hin\n" + s["SynonymName"] + "\n\n");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, SearchUsingHinIndex());
        std::string out = testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, out.find("B       3\n")) << out;
    }
    // With no answers at all, the question for the index meets the end of input, and the function
    // returns an error instead of asking again.
    ConsoleAnswers none("");
    testing::internal::CaptureStderr();
    EXPECT_EQ(6206, SearchUsingHinIndex());
    testing::internal::GetCapturedStderr();
}

TEST(IntlBuild, APointFileThatCannotBeWrittenFailsItsStep) {
    BuilderScratch dir;
    RawIntlGenOptions options;
    options.Records = 500;
    options.Directory = dir.Dir();
    std::string error;
    ASSERT_EQ(0, GenerateRawIntl(options, nullptr, &error));
    InternationalArfSpec spec;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(0, spec.Read("Intl.ini"));
    // ExportPoints reads the work files of the steps before it, so these must run first, in this
    // order and without the size limit.
    for (auto step : {ProfileFields, ExtractAndIndexLocalities, ExtractAndIndexGroups, SortPoints})
        ASSERT_EQ(0, step(spec));
    int rc;
    {
        // The limit of 4096 bytes lasts only for this block. rc is checked after it, when files
        // can grow again and the output is no longer captured, so that a failure message is seen.
        FileSizeLimit limit(4096);
        rc = ExportPoints(spec);
    }
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ERR_INTL_OPEN_WRITE, rc);
}

TEST(IntlBuild, SynonymsWithoutTheirLocalitiesLeaveAnEmptySynonymDatabase) {
    BuilderScratch dir;
    WriteBytes("raw.txt", "Town|Street|Number\nA|Main|1\nB|High|2\n");
    WriteBytes("syn.txt", "Town|Name\nC|Sea\nD|Hill\n");
    WriteBytes("spec.ini",
               "[RawArfFile]\nPath=raw.txt\nDelimiter=124\nFieldNamesOnFirstLine=True\nLocalityFields=Town\n"
               "LocalityKeyFields=Town\nGroupFields=Street\nGroupKeyFields=Street\nPointFields=Number\n"
               "DatabaseName=S\n[SynonymFile]\nPath=syn.txt\nDelimiter=124\nFieldNamesOnFirstLine=True\n"
               "LocalityFields=Town\nSynonymFields=Name\n");
    ASSERT_EQ(0, Ambrec("--international spec.ini")) << TestScratch::ReadAll("err.txt");
    Db synonym("Synonym");
    EXPECT_EQ(0, synonym.Count());
    // The numbers count the synonyms of the source from 1. Neither C nor D is a town of the
    // address file, so both are dropped, and the database must still exist and open with 0
    // records.
    EXPECT_EQ("Locality of Synonym 1 not found: C\nLocality of Synonym 2 not found: D\n",
              TestScratch::ReadAll("SynonymLocalityErrors.txt"));
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("PAF.ver").find("Synonyms=0\n"));
}

TEST(IntlBuild, BrowserDecodesAnIndexOfTwoFilesByOddAndEvenValues) {
    BuilderScratch dir;
    WriteBytes("raw.txt", "Town|Street|Number\nROMA|VIA ROMA|1\nNAPOLI|VIA TOLEDO|2\n");
    WriteBytes("syn.txt", "Town|Name\nROMA|ROME\nNAPOLI|NAPLES\n");
    WriteBytes("spec.ini",
               "[RawArfFile]\nPath=raw.txt\nDelimiter=124\nFieldNamesOnFirstLine=True\nLocalityFields=Town\n"
               "LocalityKeyFields=Town\nGroupFields=Street\nGroupKeyFields=Street\nPointFields=Number\n"
               "DatabaseName=S\n[SynonymFile]\nPath=syn.txt\nDelimiter=124\nFieldNamesOnFirstLine=True\n"
               "LocalityFields=Town\nSynonymFields=Name\n"
               "[Index1]\nIndexType=General\nKey=Locality.Town\nKey2=Synonym.Name\nOutputName=Names\n");
    ASSERT_EQ(0, Ambrec("--international spec.ini")) << TestScratch::ReadAll("err.txt");
    // The first answer picks the index, the next two are search keys; lower case finds the
    // upper-case names.
    ConsoleAnswers answers("1\nnaples\nroma\n\n");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, TestReadArf());
    std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    // Localities are numbered in key order, not source order, so NAPOLI is 1 and ROMA 2. A synonym
    // is shown with the locality it leads to, a locality by itself; a value decoded as the wrong
    // kind would print another record.
    EXPECT_NE(std::string::npos, out.find("1) NAPLES;1 -> NAPOLI;1;1\n")) << out;
    EXPECT_NE(std::string::npos, out.find("1) ROMA;2;2\n")) << out;
}
