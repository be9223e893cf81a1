// The grammar tables and sort plans of a PAF build, recomputed here from the
// raw release by their rules and compared line for line.

#include "builder/paf/GrammarTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/BuilderTestSupport.h"
#include "builder/frame/FileHelpers.h"
#include "builder/gen/RawPafGenerator.h"
#include "builder/paf/FormatPafDriver.h"
#include "builder/paf/RawPafRecords.h"
#include "builder/paf/SortPlanTables.h"
#include "common/text/Fuzzy.h"
#include "standardiser/grammar/GrammarTestSupport.h"

namespace {

// Builds one synthetic postal release in a scratch folder, runs the batch on it, and checks the
// text tables and sort-plan databases that come out. Release reads the raw files back as amended
// by the suite set-up, Recompute turns them into the expected table bodies, and the first fixture
// test compares those with the built files. Fixture tests share the folder, the log and the built
// flag, and use relative paths, so each must run inside that folder. The unit tests at the end
// need no batch: they feed small hand-written files or names to single steps, including steps that
// must fail and leave earlier output alone.
const std::string kPrefix = "raw/PAF_V2010-1_";
const char kHeader[] = "# PAF Version 2010.1\n";

// The size test must come first: the subtraction is unsigned, so a text shorter than the tail
// would wrap to a huge position and compare would throw. An empty tail matches any text.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Punctuation of locality names made blanks, runs of blanks cut to one,
// trailing blanks removed.
std::string Clean(const std::string& name, const char* punctuation = "-'./()") {
    // With "" as punctuation only blanks are treated. A leading run is cut to one blank but not
    // removed. "ST. MARY'S" first becomes "ST  MARY S" and comes out as "ST MARY S".
    std::string out;
    for (char c : name) {
        if (strchr(punctuation, c)) c = ' ';
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Cuts as well as fills, so a field has exactly the given width and the columns after it cannot
// shift.
std::string Pad(const std::string& text, size_t width) {
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    return s;
}

// The trailing number keeps eight digits whatever the id: 990001 % 10000 is 1, which gives
// 28990001.
std::string LocalityLine(long id, const char* name, const char* postcode, const char* state) {
    return "L" + Pad(std::to_string(id), 8) + Pad(name, 46) + Pad(postcode, 12) + Pad(state, 3) +
           std::to_string(28990000 + id % 10000) + "\n";
}

// The state column goes before the locality id here, unlike in LocalityLine, where it follows the
// postcode.
std::string SynonymLine(const char* state, long locality, const char* name, const char* postcode) {
    return "S" + Pad(state, 3) + Pad(std::to_string(locality), 8) + Pad(name, 46) + Pad(postcode, 12) + "V\n";
}

// The release as the tables see it.
struct Release {
    std::vector<RawLocalityRec> localities;
    // Runs parallel to localities: entry i is the raw text of record i, which Recompute quotes
    // whole in the ambiguous-postcode table.
    std::vector<std::string> localityLines;
    std::vector<RawSynonymRec> synonyms;
    // Both lists are sorted after loading, because Near returns the first entry that matches and
    // its answer therefore depends on the order.
    std::vector<std::string> states, streetTypes;
    // A set, so a street name found in both the group and the alternate file is expected once, and
    // in byte order.
    std::set<std::string> numericStreets;

    // An ASSERT inside these lambdas leaves the lambda alone: a refused line is not stored and the
    // test is marked failed, but the constructor carries on.
    Release() {
        ForEachFileLine(kPrefix + "LOCALITY.DAT", [&](const std::string& line) {
            RawLocalityRec r;
            ASSERT_EQ(0, r.ReadRaw(line.c_str()));
            localities.push_back(r);
            localityLines.push_back(line);
        });
        ForEachFileLine(kPrefix + "SYNONYM.DAT", [&](const std::string& line) {
            RawSynonymRec r;
            ASSERT_EQ(0, r.ReadRaw(line.c_str()));
            synonyms.push_back(r);
        });
        ForEachFileLine(kPrefix + "CODE.DAT", [&](const std::string& line) {
            RawCodeRec r;
            ASSERT_EQ(0, r.ReadRaw(line.c_str()));
            // Compares the whole code type; records of other types add nothing here.
            if (strcmp(r.CodeType, "STA") == 0) states.push_back(r.FullText);
            if (strcmp(r.CodeType, "STT") == 0) streetTypes.push_back(r.FullText);
        });
        std::sort(states.begin(), states.end());
        std::sort(streetTypes.begin(), streetTypes.end());
        // Shared by the two street files below. The digit test looks at the raw name; what is
        // stored has its blanks cut but its punctuation kept.
        auto numeric = [&](const char* name) {
            if (strpbrk(name, "0123456789")) numericStreets.insert(Clean(name, ""));
        };
        ForEachFileLine(kPrefix + "GROUP.DAT", [&](const std::string& line) {
            RawGroupRec r;
            ASSERT_EQ(0, r.ReadRaw(line.c_str()));
            numeric(r.StreetName);
        });
        ForEachFileLine(kPrefix + "STREET_ALTERNATE.DAT", [&](const std::string& line) {
            RawAlternStreetRec r;
            ASSERT_EQ(0, r.ReadRaw(line.c_str()));
            numeric(r.AlternateStreetName);
        });
    }
};

// The first entry nearly the same as the name (same first letter, one edit).
std::string Near(const std::string& name, const std::vector<std::string>& list) {
    // The value of exact is ignored, so an identical entry counts as a match too. That is why the
    // locality VICTORIA is reported as confused with the state VICTORIA.
    for (const std::string& entry : list) {
        bool exact = false;
        if (entry[0] == name[0] && StringsNearlyTheSame(name.c_str(), entry.c_str(), exact, true, true)) return entry;
    }
    return "";
}

std::string State(unsigned postcode) {
    // Starts empty, so a postcode for which no state is written compares as "".
    char state[8] = "";
    AuPostcodeToState(state, postcode);
    return state;
}

std::string Postcode(int postcode) {
    char text[8];
    // Restores the leading zero lost when the postcode was read as a number: 800 gives "0800".
    snprintf(text, sizeof text, "%04d", postcode);
    return text;
}

// One body per table, without the header. The member like serves two files with the same content.
struct Expected {
    std::string localities, like, abbreviations, pcodes, ambiguous, postcodes, byName, byNameAndState, numeric;
};

// Works in three passes: over the cleaned names for the look-alikes and abbreviations, over the
// localities by postcode, and over localities and synonyms by name. The first pass turns
// punctuation into blanks; the other two keep it and cut only the blanks.
Expected Recompute(const Release& r) {
    Expected e;
    std::set<std::string> all;
    for (const auto& l : r.localities) all.insert(Clean(l.LocalityName));
    for (const auto& s : r.synonyms) all.insert(Clean(s.Synonym));
    // A name that cleans to nothing must go, since the lines below use its first letter and would
    // otherwise hold an empty key.
    all.erase("");
    std::set<std::string> names;
    // Drops a name with "S " or "STH " in front when the rest is a name itself: "S YARRA" goes
    // because "YARRA" is there. The lookup uses all, not names, so the outcome does not depend on
    // the order of the walk.
    for (const std::string& n : all)
        if (!(n.rfind("S ", 0) == 0 && all.count(n.substr(2))) && !(n.rfind("STH ", 0) == 0 && all.count(n.substr(4))))
            names.insert(n);
    for (const std::string& n : names) {
        // A state match wins over a street-type match: such a name gets the confusion entry and is
        // not added to like.
        std::string state = Near(n, r.states);
        bool like = !Near(n, r.streetTypes).empty();
        // BOWES is a fixed exception that applies only when neither list matched; BOXES is then
        // shown in place of a state.
        if (state.empty() && !like && n == "BOWES") state = "BOXES";
        if (!state.empty()) {
            // The active line doubles the first letter, as in "VVICTORIA"; the name as spelt
            // stands only in the comment above it.
            e.localities += "# " + n + " - gets confused with " + state + "\n" + n[0] + n + "\n";
        } else if (like) {
            // The name is commented out here and listed in like instead, so it is active in one of
            // the two tables and not in both.
            e.localities += "#:" + n + "\n";
            e.like += n + "\n";
        } else {
            e.localities += n + "\n";
        }
    }
    // Several words share a short form (MOUNT and MOUNTAIN, POINT and PORT), so two names can
    // arrive at the same key. The duplicate step below relies on sorting to catch that.
    static const std::pair<std::string, std::string> kWords[] = {
        {"MOUNT", "MT"},   {"POINT", "PT"},   {"MOUNTAIN", "MT"}, {"WATERS", "WTRS"},  {"PARK", "PK"},
        {"PORT", "PT"},    {"BEACH", "BCH"},  {"GARDENS", "GDNS"}, {"DOWNS", "DNS"},   {"HEIGHTS", "HGHTS"},
        {"HARBOUR", "HBR"}, {"HARBOR", "HBR"}, {"PLAINS", "PLNS"}};
    std::vector<std::string> abbreviations;
    for (const std::string& n : names)
        for (const auto& [word, shortWord] : kWords) {
            // Looks at the first occurrence only, and it must be a whole word: in "MOUNTAIN VIEW"
            // MOUNT is followed by A and is skipped, while MOUNTAIN matches.
            size_t at = n.find(word);
            if (at == std::string::npos || (at > 0 && n[at - 1] != ' ') ||
                (at + word.size() < n.size() && n[at + word.size()] != ' '))
                continue;
            // One word is replaced per line, never two together: "MOUNT MOUNTAIN VIEW" gives "MT
            // MOUNTAIN VIEW" and "MOUNT MT VIEW".
            std::string shortName = n.substr(0, at) + shortWord + n.substr(at + word.size());
            // A short form that is itself a name gets no line. "MT VIEW" is a synonym in this
            // release, so it is not made an abbreviation of "MOUNTAIN VIEW".
            if (!names.count(shortName)) abbreviations.push_back(shortName + "=" + n);
        }
    // Brings lines with the same key next to each other, which the comparison with the previous
    // key needs.
    std::sort(abbreviations.begin(), abbreviations.end());
    std::string previous;
    for (const std::string& line : abbreviations) {
        // The key includes its "=", so a key that merely begins like the previous one is not taken
        // for a duplicate.
        std::string key = line.substr(0, line.find('=') + 1);
        // The first line of a key stays active and later ones are commented out. Given both, "MT
        // VIEW=MOUNT VIEW" would stay and "MT VIEW=MOUNTAIN VIEW" would get the "#", as a blank
        // sorts before A.
        e.abbreviations += (key == previous ? "#" : "") + line + "\n";
        previous = key;
    }

    // A multiset keeps identical entries apart, so a postcode with the same locality twice still
    // counts as having two and gets no single answer.
    std::map<int, std::multiset<std::pair<std::string, std::string>>> byPostcode;
    for (size_t i = 0; i < r.localities.size(); ++i) {
        const RawLocalityRec& l = r.localities[i];
        // The state is padded to three places so that the name starts in a fixed column of the
        // value: "NT " and "DARWIN" give "NT DARWIN".
        byPostcode[l.Postcode].insert({Pad(l.State, 3), Clean(l.LocalityName, "")});
        // Quotes, as a comment and in release order, each locality whose stated state differs from
        // the one derived from its postcode. These lines come before the list heading.
        if (State(l.Postcode) != l.State) e.ambiguous += r.localityLines[i].empty() ? "" : "#" + r.localityLines[i] + "\n";
    }
    // The heading is expected even when no postcode spans states.
    e.ambiguous += "# List of postcodes that span states:\n";
    for (const auto& [postcode, entries] : byPostcode) {
        std::string p = Postcode(postcode);
        // A postcode with a leading zero also gets a key without it: 800 gives "0800" and then
        // "800=0800". Only the first zero is dropped.
        e.postcodes += p + "\n" + (p[0] == '0' ? p.substr(1) + "=" + p + "\n" : "");
        // Written only when the postcode has exactly one locality, as a second one would make the
        // answer ambiguous.
        if (entries.size() == 1) e.pcodes += p + "=" + entries.begin()->first + entries.begin()->second + "\n";
        std::set<std::string> states;
        for (const auto& entry : entries) states.insert(entry.first);
        // Here the number of different states counts, not of localities: ten localities in one
        // state do not make a postcode ambiguous.
        if (states.size() > 1) e.ambiguous += p + "\n";
    }

    // Pairs are ordered state first, then postcode, and equal pairs are kept. A name given twice
    // with the same state and postcode is therefore not unique.
    std::map<std::string, std::multiset<std::pair<std::string, int>>> byName;
    for (const auto& l : r.localities) byName[Clean(l.LocalityName, "")].insert({l.State, l.Postcode});
    // A synonym's state is derived from its own postcode, whereas a locality uses the state in its
    // record.
    for (const auto& s : r.synonyms) byName[Clean(s.Synonym, "")].insert({State(s.SynonymPostcode), s.SynonymPostcode});
    for (const auto& [name, entries] : byName) {
        if (entries.size() == 1) {
            // The value is postcode and state with nothing between them; a name whose one entry is
            // 800 in NT would read "=0800NT". The continue keeps such a name out of the by-state
            // table.
            e.byName += name + "=" + Postcode(entries.begin()->second) + entries.begin()->first + "\n";
            continue;
        }
        std::map<std::string, std::vector<int>> byState;
        for (const auto& [state, postcode] : entries) byState[state].push_back(postcode);
        // A name with several entries can still be settled by its state. RICHMOND has one postcode
        // in NSW and entries elsewhere, so "RICHMONDNSW=2753" is written, the key being name and
        // state run together.
        for (const auto& [state, postcodes] : byState)
            if (postcodes.size() == 1) e.byNameAndState += name + state + "=" + Postcode(postcodes[0]) + "\n";
    }
    for (const std::string& name : r.numericStreets) e.numeric += name + "\n";
    return e;
}

// A release of 10,000 points with sort plans and a few localities that show
// the rules, built once by the batch in a folder of this process; each test
// works in that folder.
class GrammarTablesTest : public testing::Test {
  protected:
    // The process id in the folder name keeps test processes running at the same time out of each
    // other's files.
    static void SetUpTestSuite() {
        sDir = FreshScratchDir("GrammarTables_" + std::to_string(getpid()));
        char here[4096];
        // Taken before the change of folder, as the working directory belongs to the whole process
        // and must be put back at the end.
        std::string home = getcwd(here, sizeof here) ? here : ".";
        ASSERT_EQ(0, chdir(sDir.c_str()));
        // The batch log is read from tmp/FormatArf.log below.
        std::filesystem::create_directories("tmp");
        RawPafGenOptions options;
        // The log check for "10000 Point IDs" depends on this number; the streets added below
        // bring no points.
        options.Points = 10000;
        options.Seed = 19;
        // The month and year appear in the names of the sort-plan files, which the console answers
        // below must repeat exactly.
        options.SortPlans = "AUG-2010";
        options.Directory = "raw";
        std::filesystem::create_directories(options.Directory);
        EXPECT_EQ(0, GenerateRawPaf(options, nullptr, nullptr));
        std::string localities = TestScratch::ReadAll(kPrefix + "LOCALITY.DAT");
        // Each added line aims at a rule: the STH and S names at the dropped prefixes, VICTORIA,
        // CRESENT and BOWES at the look-alikes, the MOUNTAIN names at the abbreviations, ST.
        // MARY'S at punctuation, RICHMOND at names settled by state, and DARWIN at the leading
        // zero.
        localities += LocalityLine(990001, "STH MELBOURNE", "3205", "VIC") +
                      LocalityLine(990002, "YARRA", "3141", "VIC") + LocalityLine(990003, "S YARRA", "3141", "VIC") +
                      LocalityLine(990004, "VICTORIA", "6000", "WA") + LocalityLine(990005, "CRESENT", "2000", "NSW") +
                      LocalityLine(990006, "BOWES", "4000", "QLD") +
                      LocalityLine(990007, "MOUNT MOUNTAIN VIEW", "3000", "VIC") +
                      LocalityLine(990008, "MOUNTAIN VIEW", "3000", "VIC") +
                      LocalityLine(990009, "ST. MARY'S", "2760", "NSW") + LocalityLine(990010, "RICHMOND", "2753", "NSW") +
                      LocalityLine(990012, "DARWIN", "0800", "NT") +
                      LocalityLine(990013, "WODEN", "2606", "NSW");
        WriteBytes(kPrefix + "LOCALITY.DAT", localities);
        std::string synonyms = TestScratch::ReadAll(kPrefix + "SYNONYM.DAT");
        // The two blanks in "MT  VIEW" are deliberate input: once cut to one, the name must
        // suppress the abbreviation of MOUNTAIN VIEW.
        synonyms += SynonymLine("VIC", 990008, "MT  VIEW", "3000") + SynonymLine("ACT", 990013, "WODEN VALLEY", "2606");
        WriteBytes(kPrefix + "SYNONYM.DAT", synonyms);
        // Streets whose names hold digits, one also as an alternate name.
        auto group = [](long id, const char* name) {
            // The second field, 990002, is the id given to YARRA above. The widths must match the
            // record layout, or later fields would be read from the wrong columns.
            return "G" + Pad(std::to_string(id), 8) + Pad("990002", 8) + Pad(name, 30) + Pad("ST", 4) + Pad("", 2) +
                   Pad("", 11) + std::to_string(26990000 + id % 1000) + "\n";
        };
        WriteBytes(kPrefix + "GROUP.DAT",
                   TestScratch::ReadAll(kPrefix + "GROUP.DAT") + group(999001, "1ST") + group(999002, "KING 2"));
        // "1ST" repeats a group name and must appear once in the table; "3RD" occurs only here,
        // which shows that alternate names are read as well.
        WriteBytes(kPrefix + "STREET_ALTERNATE.DAT", TestScratch::ReadAll(kPrefix + "STREET_ALTERNATE.DAT") + "A" +
                                                         Pad("999002", 8) + Pad("1ST", 30) + Pad("AVE", 4) + Pad("", 2) +
                                                         "\n" + "A" + Pad("999001", 8) + Pad("3RD", 30) + Pad("", 6) + "\n");
        testing::internal::CaptureStderr();
        {
            // The answers are consumed in order, so a new prompt in the batch shifts all that
            // follow. 2010 and 1 give the version in the table headers; each 3 is followed by the
            // raw sort-plan file to use, and n keeps the date taken from its name.
            ConsoleAnswers answers("2010\n1\ny\n3\nraw/BSP AUG 2010.txt\nn\n3\nraw/NSP AUG 2010.txt\nn\ny\ny\n");
            FormatPafBatch("raw");
        }
        testing::internal::GetCapturedStderr();
        sLog = TestScratch::ReadAll("tmp/FormatArf.log");
        // Success is judged by the closing line of the log, and SetUp checks this flag before each
        // fixture test.
        sBuilt = sLog.find("Format PAF files Batch - finished.") != std::string::npos;
        EXPECT_TRUE(sBuilt) << sLog;
        EXPECT_EQ(0, chdir(home.c_str()));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(sDir); }

    void SetUp() override {
        // A fatal failure here skips the test body, so a failed build is reported as such and not
        // as a string of missing tables.
        ASSERT_TRUE(sBuilt);
        char here[4096];
        sHome = getcwd(here, sizeof here) ? here : ".";
        ASSERT_EQ(0, chdir(sDir.c_str()));
    }
    void TearDown() override { EXPECT_EQ(0, chdir(sHome.c_str())); }

    // Static because each test gets a fixture object of its own, while the folder and the log of
    // the one batch run are shared.
    static std::string sDir, sLog;
    static bool sBuilt;
    std::string sHome;
};

std::string GrammarTablesTest::sDir, GrammarTablesTest::sLog;
// Stays false if the suite set-up stops early at its ASSERT, so the tests then fail in SetUp.
bool GrammarTablesTest::sBuilt = false;

TEST_F(GrammarTablesTest, BatchWritesEveryTableByItsRules) {
    const Release release;
    const Expected e = Recompute(release);
    const struct {
        const char* file;
        // Refers to the strings in e, which must outlive the array. The "" of the last row becomes
        // a temporary string that lives as long as the array, since it is bound by the braces.
        const std::string& body;
    } tables[] = {{"Localities.txt", e.localities},
                  {"LocsLikeStreetTypes.txt", e.like},
                  {"LocalitiesLikeStreetTypes.txt", e.like},
                  {"LocalityAbbr.txt", e.abbreviations},
                  {"PcodeToStateLocality.txt", e.pcodes},
                  {"AmbiguousPcodes.txt", e.ambiguous},
                  {"Postcodes.txt", e.postcodes},
                  {"LocalityToPcodeState.txt", e.byName},
                  {"LocalityStateToPcode.txt", e.byNameAndState},
                  {"NumericStreetNames.txt", e.numeric},
                  {"ConvertLoc.txt", ""}};
    for (const auto& t : tables) {
        std::string text = TestScratch::ReadAll(std::string("Grammars/") + t.file);
        EXPECT_EQ(0u, text.find(kHeader)) << t.file;
        // Only the ending is compared, so comment lines between header and body are not checked.
        // For ConvertLoc.txt, whose body is empty, the header check is all that counts.
        EXPECT_TRUE(EndsWith(text, t.body)) << t.file << "\n--- expected ending:\n" << t.body << "--- file:\n" << text;
    }
    // These look in the recomputed text, not in the files: they show that the added localities
    // really reach their rules and that the comparison above covered them.
    for (const char* shown : {"#:CRESENT\n", "# VICTORIA - gets confused with VICTORIA\nVVICTORIA\n",
                              "# BOWES - gets confused with BOXES\nBBOWES\n", "\nST MARY S\n", "\nYARRA\n"})
        EXPECT_NE(std::string::npos, e.localities.find(shown)) << shown;
    for (const char* left : {"\nS YARRA\n", "\nSTH MELBOURNE\n"}) EXPECT_EQ(std::string::npos, e.localities.find(left));
    for (const char* line : {"MT MOUNTAIN VIEW=MOUNT MOUNTAIN VIEW\n", "MOUNT MT VIEW=MOUNT MOUNTAIN VIEW\n"})
        EXPECT_NE(std::string::npos, e.abbreviations.find(line)) << line;
    EXPECT_NE(std::string::npos, e.byNameAndState.find("RICHMONDNSW=2753\n"));
    EXPECT_NE(std::string::npos, e.postcodes.find("0800\n800=0800\n"));
    // The whole list is given, so it also shows that no generated street name holds a digit.
    EXPECT_EQ("1ST\n3RD\nKING 2\n", e.numeric);
    for (const char* line : {"Grammars/Localities.txt\", \"Grammars/LocalityAbbr.txt\" & "
                             "\"Grammars/LocsLikeStreetTypes.txt\" created for use by DpidGrammar.",
                             "\"Grammars/PcodeToStateLocality.txt\" created.",
                             "\"Grammars/LocalityToPcodeState.txt\" created.",
                             "\"Grammars/LocalityStateToPcode.txt\" created.",
                             "\"Grammars/NumericStreetNames.txt\" grammar file created with",
                             "Grammar file \"Grammars/BspTable.txt\" created.",
                             "Grammar file \"Grammars/NpspTable.txt\" created.", "BSP table \"Bsp.db\" created.",
                             "NSP table \"Npsp.db\" created.", "Index on ID created. 10000 Point IDs."})
        EXPECT_NE(std::string::npos, sLog.find(line)) << line;
}

// The codes of a raw sort-plan file: the later line of a postcode holds; codes
// out of range are passed over.
std::map<int, int> RawSortPlan(const std::string& path, int highest) {
    std::map<int, int> codes;
    ForEachFileLine(path, [&](const std::string& line) {
        // atoi stops at the comma, and text reads as 0, so a heading line such as
        // "SortPlan,Postcode" gives postcode 0 and is passed over.
        int code = atoi(line.c_str()), postcode = atoi(line.c_str() + line.find(',') + 1);
        if (postcode > 0 && code >= 1 && code <= highest) codes[postcode] = code;
    });
    return codes;
}

// A plain database is 256 bytes of heading and one code byte per postcode, 10256 in all. The other
// kind puts 256 two-byte numbers between them, 10768 in all, and its postcode bytes are slots in
// that list.
void ExpectSortPlan(const std::string& database, const std::map<int, int>& codes, bool npsp) {
    std::string bytes = TestScratch::ReadAll(database);
    ASSERT_EQ(npsp ? 10768u : 10256u, bytes.size());
    // Unsigned, because a slot or half of a number can exceed 127 and would turn negative in a
    // signed char.
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
    for (int postcode = 1; postcode < 10000; ++postcode) {
        auto it = codes.find(postcode);
        int value = b[(npsp ? 768 : 256) + postcode];
        // Slot 0 means no code. Otherwise the number is stored high byte first: 0x7F and 0xFF in a
        // slot give 32767.
        if (npsp && value) value = (b[256 + 2 * value] << 8) | b[256 + 2 * value + 1];
        // Postcodes missing from the map are checked too and must hold 0, so a stray entry fails
        // as well.
        EXPECT_EQ(it == codes.end() ? 0 : it->second, value) << database << " " << postcode;
    }
}

TEST_F(GrammarTablesTest, SortPlansFromRawFilesAndFromTheirGrammarTables) {
    const auto bsp = RawSortPlan("raw/BSP AUG 2010.txt", 127), nsp = RawSortPlan("raw/NSP AUG 2010.txt", 32767);
    // Guards against an empty comparison, and makes the use of bsp.begin() below valid.
    ASSERT_GT(bsp.size(), 20u);
    ExpectSortPlan("Bsp.db", bsp, false);
    ExpectSortPlan("Npsp.db", nsp, true);
    EXPECT_EQ(0u, TestScratch::ReadAll("Bsp.db").find("Effective date: 08/2010\r\nBSP SortPlan codes taken from BSP "
                                                      "AUG 2010.txt.\r\n"));
    std::string table = TestScratch::ReadAll("Grammars/BspTable.txt");
    EXPECT_EQ(0u, table.find("# Postcode to BSP conversion table\n# Data from Australia Post's BSP AUG 2010.txt\n\n"));
    // Checks the lowest postcode as a sample; the code is written with three digits.
    EXPECT_NE(std::string::npos, table.find("\n" + Postcode(bsp.begin()->first) + "=" +
                                            StringPrintf("%03d", bsp.begin()->second) + "\n"));

    // The grammar tables as sources give the same codes; their comments head the database.
    std::filesystem::create_directories("again/tmp");
    // The same database names are written again, so this run needs a folder of its own to leave
    // the batch's files alone for other tests.
    ASSERT_EQ(0, chdir("again"));
    struct Back {
        // Returns on any way out of the test, and before TearDown runs.
        ~Back() { (void)!chdir(".."); }
    } back;
    PafFormatSettings settings;
    settings.BspGrammarFile = "../Grammars/BspTable.txt";
    settings.NspGrammarFile = "../Grammars/NpspTable.txt";
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, CreateSortPlanTable(settings, SortPlanKind::Bsp));
    EXPECT_EQ(0, CreateSortPlanTable(settings, SortPlanKind::Npsp));
    testing::internal::GetCapturedStderr();
    ExpectSortPlan("Bsp.db", bsp, false);
    ExpectSortPlan("Npsp.db", nsp, true);
    EXPECT_EQ(0u, TestScratch::ReadAll("Bsp.db").find("# Postcode to BSP conversion table\r\n# Data from Australia Post's BSP AUG "
                                                      "2010.txt\r\n\r\n"));
    // When a grammar table is the source, no new one is written.
    EXPECT_FALSE(std::filesystem::exists("Grammars"));
}

TEST_F(GrammarTablesTest, EveryTableCompilesInAGrammarWithoutDuplicates) {
    // The abbreviations of the code file and of the operator's own file.
    WriteBytes("raw/OwnAbbrs.txt", "[STATES]\nNEW SOUTH WALES=N S W\nNEW  ENGLAND=NE\n\n[other]\nX=Y\n");
    PafFormatSettings settings;
    // Makes the menu take its items from the console: 1 runs the abbreviation table and 0 leaves.
    settings.Interactive = 1;
    settings.RawDirectory = "raw/";
    settings.Cycle = 2010;
    settings.Release = 1;
    // Must follow the directory, cycle and release, which make up the raw file names, here
    // beginning raw/PAF_V2010-1_.
    settings.SetRawFileNames();
    testing::internal::CaptureStderr();
    {
        ConsoleAnswers answers("1\n0\n");
        EXPECT_EQ(0, CreateGrammarFilesMenu(settings));
    }
    testing::internal::GetCapturedStderr();
    std::string codes = TestScratch::ReadAll("Grammars/Code.txt");
    EXPECT_EQ(0u, codes.find(std::string(kHeader) + "# This generated file contains tables of abbreviations\n\n"
                                                    "\\TABLE states\n"));
    EXPECT_NE(std::string::npos, codes.find("NEW SOUTH WALES=NSW\n"));
    // An own entry whose key is already in the code file is commented out, so the raw release
    // wins; a new key is added with its two blanks intact.
    EXPECT_NE(std::string::npos, codes.find("# added abbreviations\n#NEW SOUTH WALES=N S W\nNEW  ENGLAND=NE\n\n"));

    std::string grammar;
    for (const auto& entry : std::filesystem::directory_iterator("Grammars")) {
        std::string name = entry.path().filename().string();
        // Code.txt carries its own \TABLE lines and cannot be wrapped in another table; a staged
        // file left beside its target is not a table either.
        if (name == "Code.txt" || name.find(".tmp") != std::string::npos) continue;
        // Each file goes into a table that refuses duplicates, so a key repeated without its "#"
        // would make the grammar fail to compile.
        grammar += "\\TABLE t_" + name.substr(0, name.find('.')) + " NO_DUPLICATES\n\\INCLUDE Grammars/" + name + "\n";
    }
    WriteBytes("check.grm", grammar);
    CGrammar tables;
    GrammarResult r = ReadGrammarPath(tables, sDir + "/check.grm");
    EXPECT_EQ(0, r.iCode) << r.sExtra;
    // Code.txt as it stands, with the own names of one blank apart.
    WriteBytes("raw/OwnAbbrs.txt", "[STATES]\nNEW SOUTH WALES=N S W\nNEW ENGLAND=NE\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, CreateAbbreviationGrammar(settings));
    testing::internal::GetCapturedStderr();
    WriteBytes("codes.grm", "\\INCLUDE Grammars/Code.txt\n");
    // A fresh grammar, so that nothing read from the first one can affect this result.
    CGrammar abbreviations;
    r = ReadGrammarPath(abbreviations, sDir + "/codes.grm");
    EXPECT_EQ(0, r.iCode) << r.sExtra;
}

TEST(GrammarTablesUnitTest, AuxiliaryWordsAreStrippedByTheirPlace) {
    // The order matters: the first six are the directions, the count passed below, and may be
    // stripped at either end. The rest are stripped only as the last words.
    const std::vector<std::string> words = {"NORTH", "SOUTH", "EAST", "WEST", "NTH", "STH", "MILPO", "LPO",
                                            "BUSINESS CENTRE", "DELIVERY CENTRE", "MAIL CENTRE",
                                            "MAIL DELIVERY CENTRE", "MDC", "B C", "D C", "M D C", "BC", "DC", "MC"};
    const std::vector<std::string> endings = {" BC", " DC", " LPO", " ST", " MC", " MDC", " PO", " PBC", " LPO"};
    const struct {
        const char* name;
        const char* stripped;
    } cases[] = {{"NORTH SYDNEY", "SYDNEY"},      {"SYDNEY MAIL CENTRE", "SYDNEY"}, {"KINGS NORTH PARK", ""},
                 {"NORTH", ""},                   {"NORTH SYDNEY DC", "NORTH SYDNEY"}, {"SYDNEY NORTH", "SYDNEY"},
                 {"NORTHBRIDGE", ""},             {"PERTH BC", "PERTH"},           {"EAST PERTH LPO", "EAST PERTH"},
                 {"MAIL CENTRE SYDNEY", ""}};
    // At most one word goes: "NORTH SYDNEY DC" loses DC and keeps NORTH. A word in the middle, a
    // part of a longer word, or a name that is nothing but the word gives an empty result.
    for (const auto& c : cases)
        EXPECT_EQ(c.stripped, StripAuxiliaryWord(c.name, words, 6, endings, {})) << c.name;
    // Stripping would give SYDNEY, which is on the never list, so nothing is returned.
    EXPECT_EQ("", StripAuxiliaryWord("NORTH SYDNEY", words, 6, endings, {"SYDNEY"}));
}

TEST(GrammarTablesUnitTest, AbbreviationTablesAndAFailedTableKeepsThePreviousOne) {
    BuilderScratch scratch;
    auto code = [](const char* type, const char* full, const char* abbreviation) {
        return "C" + Pad(type, 3) + Pad(full, 40) + Pad(abbreviation, 25) + "V\n";
    };
    // CUL-DE-SAC becomes several words and moves to the table for those; "ST." loses its dot,
    // equals its abbreviation and is written as a bare key. The second POST OFFICE BOX has a key
    // already used and must come out commented.
    scratch.Write("raw/PAF_V2009-3_CODE.DAT", code("STA", "VIC", "VIC") + code("STT", "CUL-DE-SAC", "CDS") +
                                                 code("STT", "ST.", "ST") + code("PDT", "POST OFFICE BOX", "PO BOX") +
                                                 code("PDT", "POST OFFICE BOX", "POB") + code("PDT", "CARE PO", "CARE PO") +
                                                 code("FLT", "FLOOR", "FL") + code("FLT", "LEVEL", "L"));
    PafFormatSettings settings;
    settings.RawDirectory = "raw/";
    settings.Cycle = 2009;
    settings.Release = 3;
    settings.SetRawFileNames();
    testing::internal::CaptureStderr();
    ASSERT_EQ(0, CreateAbbreviationGrammar(settings));
    testing::internal::GetCapturedStderr();
    const std::string codes = TestScratch::ReadAll("Grammars/Code.txt");
    for (const char* part : {"\\TABLE states\nVIC\n\n", "\\TABLE street_types\nST\n\n",
                             "\\TABLE street_types_multiple_words\nCUL DE SAC=CDS\n\n",
                             "\\TABLE building_level_type1\nFLOOR=FL\n\n", "\\TABLE building_level_type2\nLEVEL=L\n\n",
                             "\\TABLE building_level_type3\n\n",
                             "\\TABLE postal_delivery_type1\nPOST OFFICE BOX=PO BOX\n#POST OFFICE BOX=POB\n\n",
                             "\\TABLE postal_delivery_type2\nCARE PO\n\n"})
        EXPECT_NE(std::string::npos, codes.find(part)) << part << "\n" << codes;
    // Without OwnAbbrs.txt the step still succeeds: it logs a warning and leaves out the section
    // for added entries.
    EXPECT_EQ(std::string::npos, codes.find("# added abbreviations"));
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("tmp/FormatArf.log").find("WARNING! Cannot open 'raw/OwnAbbrs.txt'"));

    // A code line that does not parse fails the step with its code; the table stays as it was.
    scratch.Write("raw/PAF_V2009-3_CODE.DAT", code("STA", "VIC", "VIC") + "CSTT SHORT\n");
    testing::internal::CaptureStderr();
    // The bad line follows a good one, so the failure comes after reading has begun and the
    // reader's own code is passed on.
    EXPECT_EQ(ERR_RAW_CODE_SHORT, CreateAbbreviationGrammar(settings));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(codes, TestScratch::ReadAll("Grammars/Code.txt"));
    // Code.txt alone in the folder shows that the failed run left no staged file behind. The extra
    // brackets keep the macro from splitting the braces at commas.
    EXPECT_EQ((std::vector<std::string>{"Code.txt"}), FolderNames("Grammars"));
}

TEST(GrammarTablesUnitTest, SortPlanSourcesDatesAndBadCodes) {
    BuilderScratch scratch;
    int month = -1, year = -1;
    SortPlanDateFromName("x/BSP OCT 2009.txt", month, year);
    EXPECT_EQ(10, month);
    EXPECT_EQ(2009, year);
    SortPlanDateFromName("BSP AUG 2010.txt", month, year);  // the month's three letters, not one
    EXPECT_EQ(8, month);
    // A name without a month leaves month as the previous call set it, so it is still 8.
    SortPlanDateFromName("BSP 2010.txt", month, year);
    EXPECT_EQ(8, month);

    // Out-of-range codes 128 and 0 and postcode 10000 must each be reported and passed over,
    // leaving 2000 with 5 and 800 with 7.
    scratch.Write("BSP JUL 2009.txt", "SortPlan,Postcode\n128,2000\n5,2000\n7,0800\n0,3000\n9,10000\n");
    PafFormatSettings settings;
    testing::internal::CaptureStderr();
    {
        // The y asks for another date than the one in the file name, so 11 and 2011 replace JUL
        // 2009.
        ConsoleAnswers answers("3\nBSP JUL 2009.txt\ny\n11\n2011\n");
        ASSERT_TRUE(ChooseSortPlanSource(settings, SortPlanKind::Bsp));
    }
    EXPECT_EQ(11, settings.SortPlanMonth);
    EXPECT_EQ(2011, settings.SortPlanYear);
    EXPECT_EQ(0, CreateSortPlanTable(settings, SortPlanKind::Bsp));
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, out.find("\nInvalid SortCode 128\n"));
    EXPECT_NE(std::string::npos, out.find("\nInvalid SortCode 0\n"));
    EXPECT_NE(std::string::npos, out.find("\nInvalid PostCode 10000\n"));
    // The heading line is skipped without a complaint.
    EXPECT_EQ(std::string::npos, out.find("Postcode\n"));
    ExpectSortPlan("Bsp.db", {{2000, 5}, {800, 7}}, false);
    EXPECT_EQ(0u, TestScratch::ReadAll("Bsp.db").find("Effective date: 11/2011\r\n"));
    // Entries are in postcode order, not file order, with four-digit postcodes and three-digit
    // codes.
    EXPECT_EQ("# Postcode to BSP conversion table\n# Data from Australia Post's BSP JUL 2009.txt\n\n"
              "0800=007\n2000=005\n",
              TestScratch::ReadAll("Grammars/BspTable.txt"));

    // More than 255 presort numbers: the step fails and the previous table stays.
    std::string many = "SortPlan,Postcode\n";
    // Codes 1001 to 1256 are all different, which is one more than the 255 slots a postcode byte
    // can name besides 0.
    for (int i = 1; i <= 256; ++i) many += std::to_string(1000 + i) + "," + std::to_string(2000 + i) + "\n";
    // 40000 is above the limit of 32767 and is dropped, while 32767 itself is accepted.
    scratch.Write("NSP JUL 2009.txt", "40000,2000\n32767,2001\n");
    settings.NspRawFile = "NSP JUL 2009.txt";
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, CreateSortPlanTable(settings, SortPlanKind::Npsp));
    // Kept in memory to compare byte for byte after the failing run.
    const std::string previous = TestScratch::ReadAll("Npsp.db");
    scratch.Write("NSP JUL 2009.txt", many);
    EXPECT_EQ(-1, CreateSortPlanTable(settings, SortPlanKind::Npsp));
    out = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, out.find("Invalid SortCode 40000"));
    ExpectSortPlan("Npsp.db", {{2001, 32767}}, true);
    EXPECT_EQ(previous, TestScratch::ReadAll("Npsp.db"));
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("tmp/FormatArf.log").find("Too many NPSP numbers"));
    // The grammar table must also still be the one from the earlier run, so a failure leaves both
    // outputs matching each other.
    EXPECT_EQ("# Postcode to NSP conversion table\n# Data from Australia Post's NSP JUL 2009.txt\n\n"
              "2001=32767\n",
              TestScratch::ReadAll("Grammars/NpspTable.txt"));
}

}  // namespace
