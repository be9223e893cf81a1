// The grammar tables of the generic builder ("Grammars" below the ARF):
// locality names cleaned for matching (with those like street types or states
// commented out), abbreviated locality names, street names with numbers, and
// for New Zealand the suburb and city lists. A name that holds characters
// the grammar reader would take for its own syntax is left out and logged.

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/OutputStage.h"
#include "builder/generic/GenericSteps.h"
#include "common/text/Fuzzy.h"

namespace {

const char* const kLocalitiesFile = "Grammars/GnafLocalities.txt";
const char* const kLikeStreetTypesFile = "Grammars/GnafLocsLikeStreetTypes.txt";
const char* const kLikeStreetTypesOldFile = "Grammars/GnafLocalitiesLikeStreetTypes.txt";
const char* const kAbbreviationsFile = "Grammars/GnafLocalityAbbr.txt";
const char* const kSuburbsFile = "Grammars/NzSuburbs.txt";
const char* const kCitiesFile = "Grammars/NzCities.txt";

// Two words may share an abbreviation (POINT and PORT, MOUNT and MOUNTAIN), so different names can
// end up with the same short form; WriteLocalityAbbreviations deals with such clashes. Matching is
// by whole word, so MOUNT does not touch MOUNTAIN.
const std::pair<const char*, const char*> kLocalityAbbreviations[] = {
    {"MOUNT", "MT"},   {"POINT", "PT"},      {"MOUNTAIN", "MT"}, {"WATERS", "WTRS"},  {"PARK", "PK"},
    {"PORT", "PT"},    {"BEACH", "BCH"},     {"GARDENS", "GDNS"}, {"DOWNS", "DNS"},   {"HEIGHTS", "HGHTS"},
    {"HARBOUR", "HBR"}, {"HARBOR", "HBR"},   {"PLAINS", "PLNS"}};
// The order counts, since AbbreviateSaintWord stops at the first pair that fits.
const std::pair<const char*, const char*> kCityAbbreviations[] = {
    {"SAINT", "ST"}, {"MOUNT", "MT"}, {"NORTH", "NTH"}, {"POINT", "PT"}};
// Suburb names equal to one of these are not written as plain entries in the suburb list, but
// commented out and, apart from CENTRAL, given under a changed key.
const char* const kSuburbWords[] = {"AVENUES", "BRAIGH", "CBD", "CENTRAL", "CITY", "LEVELS"};

// A code list of the ARF's code tables, from entry 1 on.
std::vector<std::string> CodeList(int section, bool expanded) {
    std::vector<std::string> list;
    // Needs gCodeRecs to be loaded. The first empty entry ends the list, even if the section's
    // count is higher.
    for (int i = 1; i <= gCodeRecs.Count(section); ++i) {
        const char* entry = expanded ? gCodeRecs.Expanded(section, static_cast<unsigned>(i))
                                     : gCodeRecs.Abbreviated(section, static_cast<unsigned>(i));
        if (!entry[0]) break;
        list.push_back(entry);
    }
    return list;
}

bool ListHasNearMatch(const std::vector<std::string>& list, const std::string& name, bool& exact) {
    for (const std::string& entry : list) {
        // Names with different first letters are never compared. This is also why doubling the
        // first letter, as done further down, does not hide a name from the test by itself.
        if (entry.empty() || name.empty() || entry[0] != name[0]) continue;
        bool same = false;
        if (StringsNearlyTheSame(entry.c_str(), name.c_str(), same, true, true)) {
            // exact describes the first entry that came near. Without a match it is left
            // untouched, so callers reset it before they use it again.
            exact = same;
            return true;
        }
    }
    return false;
}

bool ListHasEntry(const std::vector<std::string>& list, const std::string& name) {
    for (const std::string& entry : list)
        if (entry == name) return true;
    return false;
}

void CollapseDoubleSpaces(std::string& text) {
    std::string out;
    // A blank is dropped if the last character kept is a blank too: three in a row become one. A
    // single blank at the start or end survives, which is why Cleaned trims afterwards.
    for (char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    text = out;
}

// Punctuation "-'./()" as blanks, runs of blanks collapsed, ends trimmed.
std::string Cleaned(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (strchr("-'./()", c) && c) c = ' ';
    CollapseDoubleSpaces(out);
    size_t a = out.find_first_not_of(' ');
    // A name made up of punctuation alone has nothing left and gives an empty string.
    if (a == std::string::npos) return std::string();
    return out.substr(a, out.find_last_not_of(' ') - a + 1);
}

// A name the grammar reader takes as a plain entry: no comment or directive
// start, no pair separator, no control character.
bool SafeForGrammar(const std::string& name) {
    if (name.empty() || name[0] == '#' || name[0] == '\\') return false;
    // The bytes are taken as unsigned so that accented letters, from 128 up, are not seen as
    // negative and rejected as control characters.
    for (unsigned char c : name)
        if (c < 32 || c == '=' || c == 127) return false;
    return true;
}

// The database name as it may stand in a comment line.
std::string CommentText(const std::string& text) {
    std::string out;
    // A line break in the name would end the comment, and the rest would be read as a table entry.
    for (unsigned char c : text) out += c < 32 ? ' ' : static_cast<char>(c);
    return out;
}

// Replaces the first occurrence of word when it stands as a whole word.
bool ReplaceWholeWord(const std::string& name, const char* word, const char* replacement, std::string& out) {
    // Looks at one place only: for PARK, "HYDE PARK" gives "HYDE PK", but "PARKVILLE PARK" is
    // refused because its first PARK runs on into other letters. out is not changed when false is
    // returned.
    size_t at = name.find(word);
    if (at == std::string::npos) return false;
    size_t end = at + strlen(word);
    if ((at > 0 && name[at - 1] != ' ') || (end < name.size() && name[end] != ' ')) return false;
    out = name.substr(0, at) + replacement + name.substr(end);
    return true;
}

std::string AbbreviateSaintWord(const std::string& name) {
    std::string out;
    // At most one word is shortened: "MOUNT SAINT MARY" becomes "MOUNT ST MARY", as SAINT is tried
    // before MOUNT. An empty result means that no pair fitted.
    for (const auto& [word, abbreviation] : kCityAbbreviations)
        if (ReplaceWholeWord(name, word, abbreviation, out)) return out;
    return std::string();
}

bool IsNumberWithOptionalLetter(const std::string& name) {
    size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    if (digits == 0) return false;
    // Accepts "42" and "42A"; "42AB", "1ST" and "A1" are refused.
    return digits == name.size() || (digits + 1 == name.size() && name[digits] >= 'A' && name[digits] <= 'Z');
}

bool IsStateHighwayName(const std::string& name) {
    // What follows the prefix must be one or two digits with at most one capital letter, such as 1
    // or 16A. The letter is read only when exactly one character is left, so the index stays in
    // range.
    auto rest = [](const std::string& s) {
        size_t digits = 0;
        while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') ++digits;
        if (digits < 1 || digits > 2) return false;
        size_t letters = s.size() - digits;
        return letters == 0 || (letters == 1 && s[digits] >= 'A' && s[digits] <= 'Z');
    };
    if (name.rfind("SH ", 0) == 0) return rest(name.substr(3));
    if (name.rfind("STATE HIGHWAY ", 0) == 0) return rest(name.substr(14));
    // The third form has a fixed length: "HIGHWAY " (8), two digits and " STATE HIGHWAY" (14) make
    // 24, as in "HIGHWAY 01 STATE HIGHWAY".
    return name.size() == 24 && name.rfind("HIGHWAY ", 0) == 0 && name[8] >= '0' && name[8] <= '9' &&
           name[9] >= '0' && name[9] <= '9' && name.compare(10, 14, " STATE HIGHWAY") == 0;
}

int LoadNameSet(const char* listName, std::set<std::string>& names) {
    std::vector<std::string> list;
    if (!FileExists_(WorkPath(listName).c_str()) || !ReadNameListArray(listName, list)) return -1;
    // Names start at element 1 of the list that was read, so element 0 is passed over. The set
    // sorts them and drops duplicates, which gives the tables a fixed order.
    names.insert(list.begin() + 1, list.end());
    return 0;
}

void WriteLocalityAbbreviations(FILE* out, const std::set<std::string>& names, const std::string& database) {
    fprintf(out, "# %s\n\n# This generated file contains localities abbreviated:", CommentText(database).c_str());
    for (const auto& [word, abbreviation] : kLocalityAbbreviations) fprintf(out, "\n#  %s -> %s", word, abbreviation);
    fprintf(out, "\n\n");
    // Collected in a set first, because the duplicate check below relies on sorted lines. A short
    // form that is itself a listed locality is not added, as it would turn a real name into
    // another one.
    std::set<std::string> lines;
    for (const std::string& name : names)
        for (const auto& [word, abbreviation] : kLocalityAbbreviations) {
            std::string abbreviated;
            if (ReplaceWholeWord(name, word, abbreviation, abbreviated) && !names.count(abbreviated))
                lines.insert(abbreviated + "=" + name);
        }
    std::string previous;
    for (const std::string& line : lines) {
        std::string head = line.substr(0, line.find('=') + 1);
        // Lines with the same short form are neighbours after sorting; the first stays active and
        // the others are commented out. "PT X=POINT X" is kept and "#PT X=PORT X" follows, so each
        // key leads to one name.
        fprintf(out, head == previous ? "#%s\n" : "%s\n", line.c_str());
        previous = head;
    }
}

int CreateNzCitiesGrammar(const std::string& database) {
    std::vector<std::string> states;
    if (!FileExists_(WorkPath("States.txt").c_str()) || !ReadNameListArray("States.txt", states)) return -1;
    StagedOutput file(kCitiesFile);
    FILE* out = file.Open("w");
    if (!out) return -1;
    fprintf(out, "# %s\n# List of cities, with punctuation removed\n#  and some abbreviations\n\n",
            CommentText(database).c_str());
    // Uses the code tables that CreateLocalityGrammarFiles has loaded before it calls this
    // function.
    std::vector<std::string> types = CodeList(CodeRecs::StreetTypes, false);
    std::vector<std::string> fullTypes = CodeList(CodeRecs::StreetTypes, true);
    // Element 0 is skipped here and in the loop. The set serves to leave out an abbreviation that
    // is itself the name of a listed city.
    std::set<std::string> listed(states.begin() + 1, states.end());
    for (size_t i = 1; i < states.size(); ++i) {
        const std::string& name = states[i];
        std::string cleaned = Cleaned(name);
        // Both forms are tested because the original name is also written, to the right of the
        // equals sign, where a character of the grammar's own syntax would do the same harm.
        if (!SafeForGrammar(cleaned) || !SafeForGrammar(name)) {
            WriteErrorLog("City not written to grammar: " + name);
            continue;
        }
        // A city named like a street type is not entered under its own name. PARADE, say, would
        // give the comment "#: PARADE" and the entry "PPARADE=PARADE", whose doubled first letter
        // keeps the key apart from the street type.
        if (ListHasEntry(types, cleaned) || ListHasEntry(fullTypes, cleaned)) {
            fprintf(out, "#: %s\n%c%s=%s\n", cleaned.c_str(), cleaned[0], cleaned.c_str(), name.c_str());
        } else if (cleaned != name) {
            fprintf(out, "%s=%s\n", cleaned.c_str(), name.c_str());
        } else {
            fprintf(out, "%s\n", name.c_str());
            // Reached for names that cleaning left unchanged: "MOUNT X" is written as it is and
            // again as "MT X=MOUNT X".
            std::string abbreviated = AbbreviateSaintWord(name);
            if (!abbreviated.empty() && !listed.count(abbreviated))
                fprintf(out, "%s=%s\n", abbreviated.c_str(), name.c_str());
        }
    }
    if (int rc = file.Finish()) return rc;
    WriteLog(StringPrintf("%zd 'states' written to %s", states.size() - 1, kCitiesFile));
    return 0;
}

int CreateLocalityGrammarFiles(const std::string& database) {
    const bool nz = IsNewZealandName(database);
    const std::string title = CommentText(database);
    // Written under work names; a file left unfinished is removed.
    StagedOutput localitiesFile(kLocalitiesFile), likeFile(kLikeStreetTypesFile), likeOldFile(kLikeStreetTypesOldFile),
        abbreviationsFile(kAbbreviationsFile), suburbsFile(kSuburbsFile);
    // Each file is opened only if the one before it was, so testing the last pointer covers the
    // whole chain. The suburb file is opened for New Zealand alone and stays null otherwise.
    FILE* localities = localitiesFile.Open("w");
    FILE* like = localities ? likeFile.Open("w") : nullptr;
    FILE* likeOld = like ? likeOldFile.Open("w") : nullptr;
    FILE* abbreviations = likeOld ? abbreviationsFile.Open("w") : nullptr;
    FILE* suburbs = abbreviations && nz ? suburbsFile.Open("w") : nullptr;
    if (!abbreviations || (nz && !suburbs)) return -1;
    char error[256] = "";
    // Has to precede the CodeList calls below and the city table made at the end, which read the
    // same global tables.
    if (int rc = gCodeRecs.Load("Code.cpr", error, sizeof error)) {
        fprintf(stderr, "Error %d in opening Code.cpr: %s\n", rc, error);
        return rc;
    }
    const char* allNames =
        "# %s\n\n# This generated file contains all locality names\n"
        "# except those beginning with 'STH ' where a locality exists without the 'STH '\n\n";
    fprintf(localities, allNames, title.c_str());
    if (suburbs) fprintf(suburbs, allNames, title.c_str());
    fprintf(localities, "## Punctuation has been removed from localities: %s\n\n", "-'./()");
    fprintf(localities,
            "## Localities that are similar to street types have been commented out with #:\n"
            "## and placed in a file called '%s'\n\n",
            kLikeStreetTypesFile);
    fprintf(localities, "## Localities similar to states have been modified and commented out with # :\n\n");
    fprintf(like,
            "# %s\n# This generated file contains all localities that are similar to street types.\n"
            "# These localities have been commented out of the 'Localities.txt' file\n\n",
            title.c_str());
    fprintf(likeOld,
            "# %s\n# This generated file contains all localities that are similar to street types.\n"
            "# These localities have been commented out of the 'Localities.txt' file\n"
            "# This file has been renamed to %s\n\n",
            title.c_str(), kLikeStreetTypesFile);

    std::set<std::string> raw, names;
    if (LoadNameSet("LocalityNames.txt", raw)) return -1;
    for (const std::string& name : raw) {
        std::string cleaned = Cleaned(name);
        // Tested ahead of SafeForGrammar, which also refuses an empty name and would have it
        // logged as an error.
        if (cleaned.empty()) continue;  // nothing left to match
        if (!SafeForGrammar(cleaned)) {
            WriteErrorLog("Locality not written to grammar: " + name);
            continue;
        }
        // Names that differ only in punctuation, such as "A-B" and "A B", merge into one entry
        // here.
        names.insert(cleaned);
    }
    std::vector<std::string> stateAbbreviations = CodeList(CodeRecs::States, false);
    std::vector<std::string> stateNames = CodeList(CodeRecs::States, true);
    std::vector<std::string> typeAbbreviations = CodeList(CodeRecs::StreetTypes, false);
    std::vector<std::string> fullTypes = CodeList(CodeRecs::StreetTypes, true);
    int written = 0, likeStreetTypes = 0, suburbLines = 0;
    for (const std::string& listed : names) {
        // A copy, since the steps below may change it while names must keep the cleaned forms for
        // the lookups and the abbreviation table.
        std::string name = listed;
        bool exact = false;
        if (ListHasNearMatch(stateAbbreviations, name, exact) || ListHasNearMatch(stateNames, name, exact)) {
            fprintf(localities, "# :%s%s\n", name.c_str(), exact ? " !Warning Exact!" : "");
            // The doubled first letter goes with the name into the steps that follow: VICTORIA is
            // commented out and carried on as VVICTORIA, also when it is compared with the street
            // types.
            name = name.substr(0, 1) + name;
        }
        bool commented = false;
        // Reset because the state test may have set it, and a search without a match does not
        // clear it.
        exact = false;
        if (ListHasNearMatch(typeAbbreviations, name, exact) || ListHasNearMatch(fullTypes, name, exact)) {
            fprintf(localities, "#:%s%s\n", name.c_str(), exact ? " !Warning Exact!" : "");
            fprintf(like, "%s\n", name.c_str());
            fprintf(likeOld, "%s\n", name.c_str());
            ++likeStreetTypes;
            // Keeps the plain line out of the locality table. The name still goes on to the suburb
            // list.
            commented = true;
        }
        // "STH X" is dropped when X is a locality too. This stands after the street type test, so
        // a name dropped here may already be in the tables of similar names; it also skips the
        // suburb list.
        if (name.rfind("STH ", 0) == 0 && names.count(name.substr(4))) continue;
        if (!commented) {
            fprintf(localities, "%s\n", name.c_str());
            ++written;
        }
        if (suburbs) {
            bool word = false;
            for (const char* w : kSuburbWords) word = word || name == w;
            if (word) {
                fprintf(suburbs, "#: %s\n", name.c_str());
                // The changed key doubles the first letter, so CBD gives "CCBD=CBD". CENTRAL gets
                // its comment line and no entry.
                if (name != "CENTRAL") fprintf(suburbs, "%c%s=%s\n", name[0], name.c_str(), name.c_str());
            } else {
                fprintf(suburbs, "%s\n", name.c_str());
            }
            // Counts names rather than lines written, since a special word can take two lines.
            ++suburbLines;
        }
    }
    WriteLocalityAbbreviations(abbreviations, names, database);
    WriteLog(StringPrintf("%d localities written to %s", written, kLocalitiesFile));
    WriteLog(StringPrintf("%d localities written to %s", likeStreetTypes, kLikeStreetTypesFile));
    WriteLog(StringPrintf("%d localities written to %s for backwards compatability", likeStreetTypes,
                          kLikeStreetTypesOldFile));
    if (suburbs) WriteLog(StringPrintf("%d localities written to %s", suburbLines, kSuburbsFile));
    int failed = 0;
    // Files that were never opened, such as the suburb list outside New Zealand, are passed over.
    // The loop goes on after a failure so that each open file is finished, and the last error is
    // the one returned.
    for (StagedOutput* f : {&localitiesFile, &likeFile, &likeOldFile, &abbreviationsFile, &suburbsFile})
        if (f->f())
            if (int rc = f->Finish()) failed = rc;
    if (failed) return failed;
    // The city table comes last, after the other tables have been finished without an error.
    return nz ? CreateNzCitiesGrammar(database) : 0;
}

int CreateNumericStreetNamesGrammar(const std::string& database) {
    const bool nz = IsNewZealandName(database);
    const char* path = nz ? "Grammars/NzNumericStreetNames.txt" : "Grammars/GnafNumericStreetNames.txt";
    StagedOutput file(path);
    FILE* out = file.Open("w");
    if (!out) return -1;
    fprintf(out, "# %s\n# This generated file contains a list of street names contining numbers\n",
            CommentText(database).c_str());
    std::set<std::string> streets, table1, table2;
    if (LoadNameSet("StreetNames.txt", streets)) return -1;
    for (std::string name : streets) {
        // Street names without a digit do not belong in this table. Blanks are collapsed next,
        // ahead of the highway test, so that "SH  1" with two blanks is still recognised.
        if (name.find_first_of("0123456789") == std::string::npos) continue;
        CollapseDoubleSpaces(name);
        // For New Zealand, state highway names are left out without a log entry, unlike names
        // refused for their characters.
        if (nz && IsStateHighwayName(name)) continue;
        if (!SafeForGrammar(name)) {
            WriteErrorLog("Street not written to grammar: " + name);
            continue;
        }
        (IsNumberWithOptionalLetter(name) ? table2 : table1).insert(name);
    }
    // The second table takes names that are just a number with an optional letter, such as 42 or
    // 42A; others, such as 1ST AVENUE, go to the first. Its note here and its define and table
    // lines below appear only when it has entries.
    if (!table2.empty()) fprintf(out, "# NOTE: A second table within this file - NumericStreetNamesTable2\n");
    fprintf(out, "\n");
    for (const std::string& name : table1) fprintf(out, "%s\n", name.c_str());
    if (!table2.empty()) {
        fprintf(out, "\n\n\\DEFINE NUMERIC_STREET_NAMES_TABLE_2\n\n\\TABLE NumericStreetNamesTable2\n");
        for (const std::string& name : table2) fprintf(out, "%s\n", name.c_str());
    }
    if (int rc = file.Finish()) return rc;
    WriteLog(StringPrintf("%zd streets written to %s", table1.size() + table2.size(), path));
    return 0;
}

}  // namespace

bool IsNewZealandName(const std::string& name) {
    // Compares the start of the name without regard to case, so "nz.ini" counts as well as "New
    // Zealand 2". The batch uses the same test to decide whether to build the state index.
    return strncasecmp(name.c_str(), "NZ", 2) == 0 || strncasecmp(name.c_str(), "New Zealand", 11) == 0;
}

int CreateGrammarFiles(const std::string& databaseName) {
    // The directory must exist before the tables below it can be opened for writing.
    if (!MakeDirectory("Grammars")) {
        WriteErrorLog("Cannot create directory: 'Grammars'");
        return ERR_GENERIC_TMP;
    }
    fprintf(stderr, "Creating locality grammar files...\n");
    // The tables are put in place together, when all are whole.
    OutputStage::Hold hold;
    int rc = CreateLocalityGrammarFiles(databaseName);
    if (rc == 0) rc = CreateNumericStreetNamesGrammar(databaseName);
    // End is called on failure too and is told the result, so it can decide about the held files.
    // Its own error is returned only if the tables were written without one, so the first cause is
    // not hidden.
    if (const int committed = hold.End(rc); rc == 0) rc = committed;
    return rc;
}
