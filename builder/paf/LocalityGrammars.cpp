// The locality tables of a PAF build: every locality and synonym name with
// the look-alikes of street types and states marked, the street-type
// look-alikes on their own, and the locality names with a word abbreviated.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/paf/GrammarTables.h"
#include "builder/paf/RawPafRecords.h"
#include "common/text/Fuzzy.h"

namespace {

// Each of these becomes a blank in a name, so O'CONNOR is listed as "O CONNOR".
constexpr const char* kPunctuation = "-'./()";
constexpr size_t kMaxStreetTypes = 999;
constexpr size_t kMaxStates = 99;

// Some words share a short form (MOUNT and MOUNTAIN, POINT and PORT), so two names can end in the
// same abbreviation; CreateLocalityGrammars comments out the second.
const std::vector<std::pair<std::string, std::string>> kWordAbbreviations = {
    {"MOUNT", "MT"},     {"POINT", "PT"},   {"MOUNTAIN", "MT"}, {"WATERS", "WTRS"},  {"PARK", "PK"},
    {"PORT", "PT"},      {"BEACH", "BCH"},  {"GARDENS", "GDNS"}, {"DOWNS", "DNS"},    {"HEIGHTS", "HGHTS"},
    {"HARBOUR", "HBR"},  {"HARBOR", "HBR"}, {"PLAINS", "PLNS"}};

// The order counts: the directions must come first, as StripAuxiliaryWord tells them from the rest
// by position, and the first word that can be removed wins.
const std::vector<std::string> kAuxiliaryWords = {
    "NORTH",       "SOUTH", "EAST", "WEST", "NTH", "STH", "MILPO", "LPO", "BUSINESS CENTRE", "DELIVERY CENTRE",
    "MAIL CENTRE", "MAIL DELIVERY CENTRE", "MDC", "B C", "D C", "M D C", "BC", "DC", "MC"};
// The number of directions at the head of kAuxiliaryWords, NORTH to STH; it has to change with the
// list.
constexpr size_t kDirections = 6;
// Each starts with a blank, so that only a separate last word matches.
const std::vector<std::string> kEndings = {" BC", " DC", " LPO", " ST", " MC", " MDC", " PO", " PBC", " LPO"};

// The first occurrence of word in name that is a whole word (starts the name
// or follows a blank, and ends it or is followed by a blank): its position,
// or npos.
size_t FindWholeWord(const std::string& name, const std::string& word, bool firstOnly) {
    for (size_t at = name.find(word); at != std::string::npos; at = name.find(word, at + 1)) {
        size_t end = at + word.size();
        if ((at == 0 || name[at - 1] == ' ') && (end == name.size() || name[end] == ' ')) return at;
        // With firstOnly the search ends at the first occurrence, whole word or not: PARK in
        // "PARKES PARK" gives npos, while a full search gives 7.
        if (firstOnly) break;
    }
    return std::string::npos;
}

// The first entry of the sorted list nearly the same as the name (equal, or
// one edit apart with the same first character), or null.
const std::string* NearlyTheSame(const std::string& name, const std::vector<std::string>& list) {
    for (const std::string& entry : list) {
        // Names with another first character are passed over before the costlier comparison; empty
        // strings match nothing.
        if (entry.empty() || name.empty() || entry[0] != name[0]) continue;
        bool exact = false;
        if (StringsNearlyTheSame(name.c_str(), entry.c_str(), exact, true, true)) return &entry;
    }
    return nullptr;
}

// A binary search, so the list must be in byte order. The lists passed in this file are sorted, or
// filtered from a sorted one without changing the order.
bool Contains(const std::vector<std::string>& sorted, const std::string& name) {
    return std::binary_search(sorted.begin(), sorted.end(), name);
}

}  // namespace

// Tries the words in turn and returns the name without the first one that may go; an empty string
// means that nothing was removed. The first so many words, given by directions, may stand at
// either end of the name, the others only at its end.
std::string StripAuxiliaryWord(const std::string& name, const std::vector<std::string>& words, size_t directions,
                               const std::vector<std::string>& endings, const std::vector<std::string>& never) {
    for (size_t w = 0; w < words.size(); ++w) {
        const std::string& word = words[w];
        // A name that consists of the word alone would become empty.
        if (name == word) continue;
        size_t at = FindWholeWord(name, word, false);
        if (at == std::string::npos) continue;
        const size_t end = at + word.size();
        const bool first = at == 0, last = end == name.size();
        // "NORTH SYDNEY" and "SYDNEY NORTH" both qualify, but LPO counts only as the last word.
        if (w < directions ? !(first || last) : !last) continue;
        bool kept = false;
        // A word stays if one of the endings follows it. In "NORTH SYDNEY BC" the ending starts at
        // 12, after NORTH at 0, so NORTH is kept; BC itself stands at 13, behind the start of its
        // ending, and is removed, giving "NORTH SYDNEY".
        for (const std::string& ending : endings)
            if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0 &&
                name.size() - ending.size() > at)
                kept = true;
        if (kept) continue;
        // One blank goes with the word: the one after it at the start of a name, the one before it
        // elsewhere.
        std::string result = first ? name.substr(std::min(end + 1, name.size())) : name.substr(0, at - 1) + name.substr(end);
        // An unwanted result does not end the search; the next word gets its chance.
        if (std::find(never.begin(), never.end(), result) != never.end()) continue;
        return result;
    }
    return std::string();
}

// Gathers the names of localities and synonyms, reduces them to a sorted list without the forms
// that a plainer name covers, and writes that list with look-alikes marked. The abbreviations are
// then derived from the same list. Nothing is committed until all five tables are complete.
int CreateLocalityGrammars(const PafFormatSettings& settings) {
    fprintf(stderr, "Creating locality grammar files...\n");
    const std::string dir = kGrammarDirectory;
    const std::string localitiesPath = dir + "/Localities.txt", convertPath = dir + "/ConvertLoc.txt",
                      abbreviationsPath = dir + "/LocalityAbbr.txt", likePath = dir + "/LocsLikeStreetTypes.txt",
                      formerLikePath = dir + "/LocalitiesLikeStreetTypes.txt";
    std::vector<std::string> localityLines, synonymLines, codeLines;
    if (int code = ReadRawLines(settings.LocalityFile, localityLines)) return code;
    if (int code = ReadRawLines(settings.SynonymFile, synonymLines)) return code;
    GrammarTable localities, convert, abbreviations, like, formerLike;
    if (!localities.Open(localitiesPath) || !convert.Open(convertPath) || !abbreviations.Open(abbreviationsPath))
        return -1;
    if (int code = ReadRawLines(settings.CodeFile, codeLines)) return code;
    if (!like.Open(likePath) || !formerLike.Open(formerLikePath)) return -1;

    // Stays false in an unattended run, where nobody can be asked.
    bool strip = false;
    if (settings.Interactive) {
        fprintf(stderr, "Strip directions from localities? [default=No]:");
        strip = GetYesNo(false);
    }
    const int cycle = settings.Cycle, release = settings.Release;
    fprintf(localities.f(), "# PAF Version %d.%d\n", cycle, release);
    if (strip) {
        fprintf(localities.f(), "# This generated file contains all locality names,\n#  except those containing an "
                                "auxiliary word\n#  where the locality name exists without the auxiliary word.\n#  "
                                "The auxiliary words are: ");
        for (const std::string& word : kAuxiliaryWords) fprintf(localities.f(), "%s, ", word.c_str());
    } else {
        fprintf(localities.f(), "# This generated file contains all locality names\n# except those beginning with "
                                "'STH ' where a locality exists without the 'STH '\n# except those beginning with 'S ' "
                                "where a locality exists without the 'S '\n");
    }
    fprintf(localities.f(), "\n\n## Punctuation has been removed from localities: %s\n\n", kPunctuation);
    fprintf(localities.f(), "## Localities that are similar to street types have been commented out with #:\n"
                            "## and placed in a file called '%s'\n\n", likePath.c_str());
    fprintf(abbreviations.f(), "# PAF Version %d.%d\n# This generated file contains localities abbreviated:", cycle,
            release);
    for (const auto& [word, abbreviation] : kWordAbbreviations)
        fprintf(abbreviations.f(), "\n#  %s -> %s", word.c_str(), abbreviation.c_str());
    fprintf(abbreviations.f(), "\n\n");
    fprintf(convert.f(), "# PAF Version %d.%d\n# Some suburbs have the auxiliary word (direction) before the suburb\n"
                         "# Since the standardiser always puts the direction after the suburb,\n#\tthe direction needs "
                         "to be moved to after the suburb.\n# (No longer used)\n# Here's a table that does this\n\n",
            cycle, release);
    // One heading for both look-alike files, which also receive the same names under their two
    // file names.
    const char* likeHeader = "# PAF Version %d.%d\n# This generated file contains all localities that are similar to "
                             "street types.\n# These localities have been commented out of the 'Localities.txt' file\n";
    fprintf(like.f(), likeHeader, cycle, release);
    fprintf(like.f(), "\n");
    fprintf(formerLike.f(), likeHeader, cycle, release);
    fprintf(formerLike.f(), "# This file has been renamed to %s\n\n", likePath.c_str());

    // Every locality and synonym name, punctuation made blanks.
    std::vector<std::string> names;
    names.reserve(localityLines.size() + synonymLines.size());
    // The replacement comes before SingleSpaced because it can leave two blanks in a row, as the
    // point in "ST. KILDA" does.
    auto take = [&](const char* raw) {
        std::string name = raw;
        for (char& c : name)
            if (strchr(kPunctuation, c)) c = ' ';
        name = SingleSpaced(name);
        // Punctuation outside kPunctuation is reported once per name on the console, and the name
        // is taken all the same.
        for (char c : name)
            if (ispunct(static_cast<unsigned char>(c))) {
                fprintf(stderr, "\nPunctuation in locality name: %s\n", name.c_str());
                break;
            }
        names.push_back(name);
    };
    for (size_t n = 0; n < localityLines.size(); ++n) {
        RawLocalityRec r;
        if (int code = ParseRawLine(r, localityLines, n + 1, settings.LocalityFile)) return code;
        take(r.LocalityName);
    }
    for (size_t n = 0; n < synonymLines.size(); ++n) {
        RawSynonymRec r;
        if (int code = ParseRawLine(r, synonymLines, n + 1, settings.SynonymFile)) return code;
        take(r.Synonym);
    }
    fprintf(stderr, "Scanned %zu locality names\n", names.size());

    std::vector<std::string> streetTypes, states;
    for (size_t n = 0; n < codeLines.size(); ++n) {
        RawCodeRec r;
        if (int code = ParseRawLine(r, codeLines, n + 1, settings.CodeFile)) return code;
        if (strcmp(r.CodeType, "STT") == 0) {
            // The same as size() >= kMaxStreetTypes: 999 street types are accepted and the next
            // one ends the run with 509. The states follow the same pattern with 99.
            if (streetTypes.size() + 1 >= kMaxStreetTypes + 1) {
                fprintf(stderr, "Array size (%zu) too small\n", kMaxStreetTypes + 1);
                return 509;
            }
            streetTypes.push_back(r.FullText);
        } else if (strcmp(r.CodeType, "STA") == 0) {
            if (states.size() + 1 >= kMaxStates + 1) {
                fprintf(stderr, "Array size (%zu) too small\n", kMaxStates + 1);
                return 516;
            }
            states.push_back(r.FullText);
        }
    }
    // NearlyTheSame returns the first match, so the order decides which state is quoted in the
    // comment beside a name.
    std::sort(streetTypes.begin(), streetTypes.end());
    std::sort(states.begin(), states.end());
    fprintf(stderr, "Read %zu street types\nRead %zu states\n", streetTypes.size(), states.size());

    // The distinct names in byte order, then those left out: "S X" and "STH X"
    // where X is a name, and with stripping a name whose stripped form is one.
    std::sort(names.begin(), names.end());
    // unique removes only neighbouring duplicates, hence the sort before it.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<std::string> kept;
    for (const std::string& name : names) {
        if (name.empty()) continue;
        // Looked up in the full list, so the outcome does not depend on names already left out:
        // "STH YARRA" is dropped if YARRA is a name.
        if ((name.compare(0, 2, "S ") == 0 && Contains(names, name.substr(2))) ||
            (name.compare(0, 4, "STH ") == 0 && Contains(names, name.substr(4))))
            continue;
        kept.push_back(name);
    }
    if (strip) {
        std::vector<std::string> unstripped;
        // The complete list moves to unstripped and kept is refilled from it. Searching kept
        // instead would miss names not yet reached.
        unstripped.swap(kept);
        for (const std::string& name : unstripped) {
            std::string stripped = StripAuxiliaryWord(name, kAuxiliaryWords, kDirections, kEndings, {});
            // A name is left out only if its stripped form is itself a name; otherwise the full
            // name stays, not the stripped one.
            if (!stripped.empty() && Contains(unstripped, stripped)) continue;
            kept.push_back(name);
        }
    }

    int similar = 0;
    static const std::string kBoxes = "BOXES";
    for (const std::string& name : kept) {
        const std::string* state = NearlyTheSame(name, states);
        const bool likeStreet = NearlyTheSame(name, streetTypes) != nullptr;
        // A fixed exception, used only if neither list matched: BOWES is treated like a state
        // look-alike of BOXES and comes out as "BBOWES".
        if (!state && !likeStreet && name == "BOWES") state = &kBoxes;
        // The state test goes first, so a name that resembles both a state and a street type is
        // written with the doubled letter and is missing from the look-alike files.
        if (state) {
            // Written with its first letter doubled, so that the grammar never
            // takes the state for the locality.
            fprintf(localities.f(), "# %s - gets confused with %s\n%c%s\n", name.c_str(), state->c_str(), name[0],
                    name.c_str());
        } else if (likeStreet) {
            // The "#:" is the mark announced in the heading, and it sets these lines apart from
            // ordinary comments.
            fprintf(localities.f(), "#:%s\n", name.c_str());
            fprintf(like.f(), "%s\n", name.c_str());
            fprintf(formerLike.f(), "%s\n", name.c_str());
            ++similar;
        } else {
            fprintf(localities.f(), "%s\n", name.c_str());
        }
    }
    fprintf(stderr, "%zu unique stripped localities\n with %d localities similar to street types\n", kept.size(),
            similar);
    // A constant 0, as the conversion table receives its heading and no entries.
    fprintf(stderr, "%d locality conversions\n", 0);

    // A word of the table abbreviated, where the short form is no name itself.
    std::vector<std::string> lines;
    // Runs over all of kept, including the names just commented out as look-alikes. A name with
    // two words of the table gives two lines, each with one word shortened.
    for (const std::string& name : kept)
        for (const auto& [word, abbreviation] : kWordAbbreviations) {
            size_t at = FindWholeWord(name, word, true);
            if (at == std::string::npos) continue;
            // "MOUNT ISA" gives the line "MT ISA=MOUNT ISA"; if "MT ISA" were a name in kept, the
            // line would be left out.
            std::string shortName = name.substr(0, at) + abbreviation + name.substr(at + word.size());
            if (!Contains(kept, shortName)) lines.push_back(shortName + "=" + name);
        }
    // Brings lines with the same short form together, which the comparison with the previous key
    // relies on.
    std::sort(lines.begin(), lines.end());
    int written = 0, duplicates = 0;
    std::string previousKey;
    for (const std::string& line : lines) {
        // The key includes the "=", so a short form that merely begins another one is not taken
        // for a duplicate.
        std::string key = line.substr(0, line.find('=') + 1);
        if (key == previousKey) {
            // The first line in byte order wins: of "PT X=POINT X" and "PT X=PORT X" the second is
            // written as a comment, so each short form has one active meaning.
            fprintf(abbreviations.f(), "#%s\n", line.c_str());
            ++duplicates;
        } else {
            fprintf(abbreviations.f(), "%s\n", line.c_str());
            ++written;
        }
        previousKey = key;
    }
    fprintf(stderr, "%d abbreviation added (%d duplicates ignored)\n", written, duplicates);

    // Commits one after the other and returns at the first failure, so the tables after it stay
    // uncommitted.
    for (GrammarTable* table : {&localities, &convert, &abbreviations, &like, &formerLike})
        if (int code = table->Commit()) return code;
    fprintf(stderr, "Done.\n");
    WriteLog(StringPrintf("\"%s\", \"%s\" & \"%s\" created for use by DpidGrammar.", localitiesPath.c_str(),
                          abbreviationsPath.c_str(), likePath.c_str()));
    return 0;
}
