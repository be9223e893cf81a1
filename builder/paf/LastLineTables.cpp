// The last-line tables of a PAF build: postcodes that give state and
// locality, localities that give postcode and state (alone or with the
// state), the postcodes of the release and those whose state is in doubt.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "builder/paf/GrammarTables.h"
#include "builder/paf/RawPafRecords.h"

namespace {

constexpr int kNameKey = 46;          // the name, blank-padded
// 46 + 1 + 3, which is also the offset of the postcode in a name entry. The offsets hold as long
// as no name is longer than 46 characters.
constexpr int kNameStateKey = 50;     // the name, a blank and the state
constexpr int kStateWidth = 3;

// Used to check the state that a locality line states, and to supply one for synonyms, whose
// entries take their state from the postcode. The buffer starts empty, so a lookup that writes
// nothing yields an empty string.
std::string State(unsigned postcode) {
    char state[8] = "";
    AuPostcodeToState(state, postcode);
    return state;
}

// Runs of entries with equal keys (the first n characters): calls take with
// each run's first and end.
template <class Take>
void ForEachRun(const std::vector<std::string>& entries, size_t n, Take take) {
    // Compares neighbours only, so the entries must be sorted, or equal keys would fall into
    // separate runs. The end is one past the last entry of the run; an empty list makes no call.
    for (size_t first = 0; first < entries.size();) {
        size_t end = first + 1;
        while (end < entries.size() && entries[end].compare(0, n, entries[first], 0, n) == 0) ++end;
        take(first, end);
        first = end;
    }
}

std::string TrimRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

// Works in two passes over the localities: first sorted by postcode for three tables, then sorted
// by name, with the synonyms added, for two more. An entry reaches a conversion table only if its
// key occurs once, so a lookup there has a single answer.
int CreateLastLineConversionTables(const PafFormatSettings& settings) {
    fprintf(stderr, "Creating FixLastLine.grm grammar files...\n");
    const std::string dir = kGrammarDirectory;
    const std::string pcodePath = dir + "/PcodeToStateLocality.txt", ambiguousPath = dir + "/AmbiguousPcodes.txt",
                      postcodesPath = dir + "/Postcodes.txt", localityPath = dir + "/LocalityToPcodeState.txt",
                      localityStatePath = dir + "/LocalityStateToPcode.txt";
    std::vector<std::string> localityLines, synonymLines;
    if (int code = ReadRawLines(settings.LocalityFile, localityLines)) return code;
    if (int code = ReadRawLines(settings.SynonymFile, synonymLines)) return code;
    const int cycle = settings.Cycle, release = settings.Release;

    // Postcode entries: the postcode in four digits, the state in three
    // characters, the name; byte order groups them by postcode.
    GrammarTable pcodes, ambiguous, postcodes;
    if (!pcodes.Open(pcodePath) || !ambiguous.Open(ambiguousPath) || !postcodes.Open(postcodesPath)) return -1;
    fprintf(pcodes.f(), "# PAF Version %d.%d\n# This generated file contains\n#  postcodes that uniquely identify state "
                        "and locality\n\n", cycle, release);
    fprintf(ambiguous.f(), "# PAF Version %d.%d\n# This generated file contains a list of postcodes\n#  whose states "
                           "don't match the state lookup table:\n", cycle, release);
    fprintf(postcodes.f(), "# PAF Version %d.%d\n# This generated file contains a list of postcodes in the PAF\n", cycle,
            release);
    std::vector<std::string> entries;
    // The first pass needs room for the localities alone; the second, which refills the same
    // vector, needs both counts.
    entries.reserve(localityLines.size() + synonymLines.size());
    for (size_t n = 0; n < localityLines.size(); ++n) {
        RawLocalityRec r;
        if (int code = ParseRawLine(r, localityLines, n + 1, settings.LocalityFile)) return code;
        // Postcode 800, state NT and name DARWIN give "0800NT DARWIN": the state starts at 4 and
        // the name at 7. The padding of the state keeps the name at a fixed offset.
        entries.push_back(StringPrintf("%.4d%-3s%s", r.Postcode, r.State, SingleSpaced(r.LocalityName).c_str()));
        // The raw line as a comment: a grammar that takes the file as a table
        // reads the postcodes only.
        if (State(r.Postcode) != r.State) fprintf(ambiguous.f(), "#%s\n", localityLines[n].c_str());
    }
    std::sort(entries.begin(), entries.end());
    fprintf(ambiguous.f(), "# List of postcodes that span states:\n");
    int unique = 0;
    // A key of four characters is the whole postcode, because the entries were written with
    // leading zeros.
    ForEachRun(entries, 4, [&](size_t first, size_t end) {
        const std::string postcode = entries[first].substr(0, 4);
        fprintf(postcodes.f(), "%s\n", postcode.c_str());
        // A postcode that lost its leading zero is mapped back: "800=0800".
        if (postcode[0] == '0') fprintf(postcodes.f(), "%s=%s\n", postcode.c_str() + 1, postcode.c_str());
        // Entries are not made distinct first, so a postcode listed twice counts as ambiguous even
        // if both lines agree. A single entry becomes "0800=NT DARWIN".
        if (end - first == 1) {
            fprintf(pcodes.f(), "%s=%s%s\n", postcode.c_str(), entries[first].substr(4, kStateWidth).c_str(),
                    entries[first].c_str() + 4 + kStateWidth);
            ++unique;
        }
        // Comparing with the first entry is enough to find a second state, and the break keeps the
        // postcode to one line however many states it spans.
        for (size_t i = first + 1; i < end; ++i)
            if (entries[i].compare(4, kStateWidth, entries[first], 4, kStateWidth) != 0) {
                fprintf(ambiguous.f(), "%s\n", postcode.c_str());
                break;
            }
    });
    // Committed only now that all three are filled; a parse error above returns without any
    // Commit, and a failing Commit leaves the later tables uncommitted.
    for (GrammarTable* table : {&pcodes, &ambiguous, &postcodes})
        if (int code = table->Commit()) return code;
    WriteLog(StringPrintf("\"%s\" created. %d entries.", pcodePath.c_str(), unique));

    // Name entries: the name in 46 characters, a blank, the state in three,
    // the postcode in four.
    GrammarTable byName;
    if (!byName.Open(localityPath)) return -1;
    fprintf(byName.f(), "# PAF Version %d.%d\n# This generated file contains\n#  localities that can uniquely identify "
                        "pcode & state\n\n", cycle, release);
    entries.clear();
    for (size_t n = 0; n < localityLines.size(); ++n) {
        RawLocalityRec r;
        // The same lines went through ParseRawLine in the first pass, which returned on an error,
        // so they are read here without that check.
        r.ReadRaw(localityLines[n].c_str());
        entries.push_back(
            StringPrintf("%-*s %-3s%.4d", kNameKey, SingleSpaced(r.LocalityName).c_str(), r.State, r.Postcode));
    }
    for (size_t n = 0; n < synonymLines.size(); ++n) {
        RawSynonymRec r;
        if (int code = ParseRawLine(r, synonymLines, n + 1, settings.SynonymFile)) return code;
        entries.push_back(StringPrintf("%-*s %-3s%.4d", kNameKey, SingleSpaced(r.Synonym).c_str(),
                                       State(r.SynonymPostcode).c_str(), r.SynonymPostcode));
    }
    std::sort(entries.begin(), entries.end());
    // Names that occur more than once, kept for the second try with the state.
    std::vector<std::string> rest;
    int count = 0;
    auto postcodeOf = [](const std::string& e) { return e.substr(kNameKey + 1 + kStateWidth); };
    auto stateOf = [](const std::string& e) { return TrimRight(e.substr(kNameKey + 1, kStateWidth)); };
    ForEachRun(entries, kNameKey, [&](size_t first, size_t end) {
        // A name found once gives, for example, "DARWIN=0800NT".
        if (end - first == 1) {
            const std::string& e = entries[first];
            fprintf(byName.f(), "%s=%s%s\n", TrimRight(e.substr(0, kNameKey)).c_str(), postcodeOf(e).c_str(),
                    stateOf(e).c_str());
            ++count;
        } else {
            // Runs are appended in order, so rest stays sorted and can go through ForEachRun again
            // without another sort.
            rest.insert(rest.end(), entries.begin() + static_cast<long>(first), entries.begin() + static_cast<long>(end));
        }
    });
    if (int code = byName.Commit()) return code;
    WriteLog(StringPrintf("\"%s\" created. %d entries.", localityPath.c_str(), count));

    GrammarTable byNameAndState;
    if (!byNameAndState.Open(localityStatePath)) return -1;
    fprintf(byNameAndState.f(), "# PAF Version %d.%d\n# This generated file contains\n#  localities that can uniquely "
                                "identify pcode only with aid of state\n\n", cycle, release);
    count = 0;
    // If RICHMOND occurs once in NSW and once in VIC, each is alone under the longer key, and the
    // second gives "RICHMONDVIC=3121", with no blank between name and state.
    ForEachRun(rest, kNameStateKey, [&](size_t first, size_t end) {
        // A name with several entries in one state identifies no postcode and goes into neither
        // name table.
        if (end - first != 1) return;
        const std::string& e = rest[first];
        fprintf(byNameAndState.f(), "%s%s=%s\n", TrimRight(e.substr(0, kNameKey)).c_str(), stateOf(e).c_str(),
                postcodeOf(e).c_str());
        ++count;
    });
    if (int code = byNameAndState.Commit()) return code;
    WriteLog(StringPrintf("\"%s\" created. %d entries.", localityStatePath.c_str(), count));
    return 0;
}
