// Pass 1 of the generic builder: every distinct name of ten kinds (states,
// locality names, street names, types and suffixes, postal types, unit and
// level types, lobby names, RD numbers) into the sorted name lists, records
// with unusual values reported, and the ARF's code file "Code.cpr".

#include <strings.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/frame/FileHelpers.h"
#include "builder/generic/GenericSteps.h"
#include "builder/paf/CodeFile.h"
#include "common/Portability.h"

namespace {

// Reads the all-in-one file and up to three optional files, and puts what it finds into one
// NameCollector per kind. Unit, level and RD values are taken record by record; the other kinds
// come from the distinct key texts after the read. The collectors then become sorted sets,
// translations replace raw values by abbreviations, and the sets are written out and checked for
// size. Last, six of the sets are matched with descriptions from the code table to make Code.cpr.
// The order matters: translation must come before writing, so that the lists and Code.cpr hold the
// same abbreviations.
constexpr const char* kUsualCharacters = "'- &(),./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_";

// The distinct names of a kind, gathered in a hash set (most values repeat)
// and sorted once at the end.
class NameCollector {
  public:
    // Drops empty names, so a kind that needs an empty entry has to add it to the sorted set
    // itself. The lookup takes the view as it is, and a string is built just for a name not seen
    // before.
    void Add(std::string_view name) {
        if (!name.empty() && oSeen.find(name) == oSeen.end()) oSeen.emplace(name);
    }
    std::set<std::string> Sorted() const { return std::set<std::string>(oSeen.begin(), oSeen.end()); }

  private:
    std::unordered_set<std::string, NameHash, std::equal_to<>> oSeen;
};

// An empty set writes nothing and counts as success; a file already there under that name is not
// touched. Otherwise each name takes one line, in the order of the set. Returns -1 when the file
// cannot be opened or closed properly.
int WriteNameList(const std::set<std::string>& names, const char* listName) {
    if (names.empty()) return 0;
    std::string path = WorkPath(listName);
    FILE* out = nullptr;
    if (!OpenFile(out, path.c_str(), "wb")) return -1;
    for (const std::string& n : names) {
        fwrite(n.data(), 1, n.size(), out);
        fputc('\n', out);
    }
    if (CloseOutput(out)) return -1;
    WriteLog(StringPrintf("%zd entries written to temp file %s.", names.size(), listName));
    return 0;
}

}  // namespace

// Lower-case letters and bytes above 127 count as unusual, since the table marks just the
// characters of kUsualCharacters. An empty text has nothing unusual.
bool HasUnusualCharacter(std::string_view text) {
    // Built once, on the first call, so each later test is one array lookup per character. The
    // casts to unsigned char keep bytes above 127 from becoming negative indexes.
    static const auto usual = [] {
        std::array<bool, 256> table{};
        for (const char* c = kUsualCharacters; *c; ++c) table[static_cast<unsigned char>(*c)] = true;
        return table;
    }();
    for (char c : text)
        if (!usual[static_cast<unsigned char>(c)]) return true;
    return false;
}

// Reads the leading integer and looks at the rest just when that gives 0. Empty, "0", "00" and
// "12A" pass; "-1", "ABC" and "0A" are invalid.
bool IsInvalidNumber(const std::string& text) {
    if (text.empty()) return false;
    long long value = strtoll(text.c_str(), nullptr, 10);
    if (value < 0) return true;
    if (value > 0) return false;
    return text.find_first_not_of("0 ") != std::string::npos;
}

// The limit is the first size that fails, hence the 1 taken off in the message: with 4095, a list
// of 4094 names passes and one of 4095 does not.
bool CheckListSize(const std::set<std::string>& names, size_t limit, const char* label) {
    if (names.size() < limit) return true;
    WriteErrorLog(StringPrintf("Too many %s: %zd. Maximum is %d.", label, names.size(), static_cast<int>(limit) - 1));
    return false;
}

// An abbreviation is added just when its raw value was in the set, so unused translations do not
// enlarge the list. With APARTMENT to APT, the set {APARTMENT, APT, UNIT} becomes {APT, UNIT}.
void ApplyTranslation(const TranslationMap& translation, std::set<std::string>& names) {
    for (const auto& [raw, abbreviation] : translation)
        if (names.erase(raw)) names.insert(abbreviation);
}

// Adds to codes, where a later line with the same abbreviation replaces the earlier description.
// With neither a file name nor a table path there is nothing to read, and that is success. A
// relative name is joined to directory without a separator. Malformed lines are logged and passed
// over.
int ReadCodeFile(const std::string& directory, const CodeFileSpec& table, std::map<std::string, std::string>& codes,
                 const std::string& fileName, const std::string& flagValue) {
    const std::string name = fileName.empty() ? std::string(table.Path) : fileName;
    if (name.empty()) return 0;
    const std::string path = name[0] == '/' ? name : directory + name;
    FILE* in = nullptr;
    if (!OpenFile(in, path.c_str(), "rb")) return -1;
    LineReader lines(in);
    char* line;
    size_t length;
    if (table.FieldNamesOnFirstLine) lines.Next(line, length);
    std::vector<char> abbreviation, description, flag;
    while (lines.Next(line, length)) {
        // Each field is at most as long as the line.
        for (std::vector<char>* v : {&abbreviation, &description, &flag}) v->resize(length + 1);
        const int room = static_cast<int>(length);
        // The flag, compared without regard to case, is tested before the other fields, so rows
        // that belong to another list are skipped silently instead of being logged as invalid.
        if (!flagValue.empty() &&
            (!table.GetField(line, table.FlagField, flag.data(), room) || strcasecmp(flag.data(), flagValue.c_str()) != 0))
            continue;
        // An empty abbreviation makes the line invalid, because it would be the key; an empty
        // description is accepted.
        if (table.GetField(line, table.AbbrField, abbreviation.data(), room) &&
            table.GetField(line, table.DescriptionField, description.data(), room) && abbreviation[0])
            codes[abbreviation.data()] = description.data();
        else
            WriteErrorLog(StringPrintf("Invalid line in %s: %s", name.c_str(), line));
    }
    fclose(in);
    return 0;
}

// For callers that have no use for the collected keys, which are thrown away on return.
int ExtractNamesAndAbbreviations(GnafSpec& spec) {
    AllInOneKeys keys;
    return ExtractNamesAndAbbreviations(spec, keys);
}

// Leaves the distinct locality and group key texts in keys for the caller. Returns the first error
// of a read, -1 when a file cannot be written, or ERR_GENERIC_TOO_MANY when a list is too long.
int ExtractNamesAndAbbreviations(GnafSpec& spec, AllInOneKeys& keys) {
    NameCollector stateNames, localityNames, streetNames, typeNames, suffixNames, postalNames, unitNames, levelNames,
        lobbyNames, rdNames;
    FILE* unusual = nullptr;
    if (!OpenFile(unusual, "tmp/UnusualRecords.txt", "w")) return -1;
    const AllInOneFileSpec& t = spec.AllInOne;
    auto add = [](NameCollector& names, const char* value) { names.Add(value); };
    // Remembers that an RD value was reduced to nothing, since NameCollector would lose the empty
    // text.
    bool emptyRd = false;
    int rc = ForEachTableRecord(spec, t, "\nFirst pass through records:\n", [&](const DataSourceReader& r, long) {
        auto f = [&](int n) { return TableField(r, n); };
        // Records marked 'D' leave before any name is taken or any check made, so their values
        // cannot add entries to the lists.
        if (f(t.PrimaryPointField)[0] == 'D') return 0;
        // The names of the locality and group keys are taken from their
        // distinct texts after the read.
        keys.Add(t, r);
        const char* unit = f(t.FlatTypeField);
        // When unknown unit types are ignored, a type counts as known only if it has a
        // translation; pass 4 blanks the others by the same rule.
        if (!spec.IgnoreUnknownUnitTypes || spec.UnitTypeTranslation.count(std::string_view(unit)))
            add(unitNames, unit);
        add(levelNames, f(t.LevelTypeField));
        if (t.RdNumberField) {
            // The reduced value is kept even when it has become empty.
            std::string rd = SplitRdNumber(f(t.RdNumberField), true);
            if (rd.empty()) emptyRd = true;
            rdNames.Add(rd);
        }
        const char* line = r.RawLine().c_str();
        long long postcode = atoll(f(t.PostcodeField));
        // The checks only report: the names have been taken already, and the record stays in the
        // build. A record that fails several checks is printed once for each.
        struct Check {
            bool found;
            const char* message;
        } checks[] = {
            {HasUnusualCharacter(f(t.LocalityNameField)), "Unusual character in locality name of record: %s\n"},
            {IsInvalidNumber(f(t.PostcodeField)) || postcode > 9999, "Invalid postcode in record: %s\n"},
            {HasUnusualCharacter(f(t.StreetNameField)), "Unusual character in street name of record: %s\n"},
            {HasUnusualCharacter(f(t.IdField)), "Unusual character in ID of record: %s\n"},
            {HasUnusualCharacter(f(t.Building1Field)) || HasUnusualCharacter(f(t.Building2Field)),
             "Unusual character in building of record: %s\n"},
            {IsInvalidNumber(f(t.HouseNum1Field)) || IsInvalidNumber(f(t.HouseNum2Field)),
             "Invalid house number in record: %s\n"},
            {IsInvalidNumber(f(t.PostalNumField)), "Invalid postal number in record: %s\n"},
            {HasUnusualCharacter(f(t.LobbyField)), "Unusual character in lobby name of record: %s\n"},
            {HasUnusualCharacter(f(t.RdNumberField)), "Unusual character in RD number of record: %s\n"},
        };
        for (const Check& c : checks)
            if (c.found) fprintf(unusual, c.message, line);
        return 0;
    });
    // Going through the distinct key texts instead of the records saves adding the same state or
    // street again for each address on it.
    for (size_t n = 0; rc == 0 && n < keys.Count(); ++n) {
        const KeyFieldTexts k = keys.Texts(n);
        add(stateNames, k.State);
        add(localityNames, k.LocalityName);
        add(streetNames, k.StreetName);
        add(typeNames, k.StreetType);
        add(suffixNames, k.StreetSuffix);
        add(postalNames, k.PostalType);
        if (*k.Lobby) lobbyNames.Add(StripPostCentre(k.Lobby));
    }
    // Skips a table without a path, and any table once rc is set, so the first error is the one
    // returned.
    auto optional = [&](const GnafTableSpec& table, const char* heading,
                        const std::function<int(const DataSourceReader&, long)>& take) {
        if (rc || table.Path[0] == 0) return;
        rc = ForEachTableRecord(spec, table, heading, take);
    };
    const LocalityAliasInOneFileSpec& a = spec.LocalityAliasInOne;
    optional(a, "First pass through Locality Alias records:\n", [&](const DataSourceReader& r, long) {
        add(stateNames, TableField(r, a.AliasStateField));
        const char* name = TableField(r, a.AliasNameField);
        add(localityNames, name);
        if (HasUnusualCharacter(name))
            fprintf(unusual, "Unusual character in locality name of record: %s\n", r.RawLine().c_str());
        return 0;
    });
    const AlternStreetInOneFileSpec& s = spec.AlternStreetInOne;
    optional(s, "First pass through Alternate Street file:\n", [&](const DataSourceReader& r, long) {
        struct Part {
            int field;
            NameCollector* names;
            const char* message;
        } parts[] = {{s.AlternStreetNameField, &streetNames, "Unusual character in alternate street name of record: %s\n"},
                     {s.AlternStreetTypeField, &typeNames, "Unusual character in alternate street type of record: %s\n"},
                     {s.AlternStreetSuffixField, &suffixNames,
                      "Unusual character in alternate street suffix of record: %s\n"}};
        for (const Part& p : parts) {
            const char* value = TableField(r, p.field);
            add(*p.names, value);
            if (HasUnusualCharacter(value)) fprintf(unusual, p.message, r.RawLine().c_str());
        }
        return 0;
    });
    const SynonymStateFileSpec& y = spec.SynonymState;
    // Both columns hold state names, so a synonym gets its own entry beside the state it stands
    // for.
    optional(y, "First pass through Synonym State file:\n", [&](const DataSourceReader& r, long) {
        add(stateNames, TableField(r, y.SynonymField));
        add(stateNames, TableField(r, y.StateField));
        return 0;
    });
    // Closed before rc is looked at, so the file is not left open after a failed read; the earlier
    // error takes precedence over a failure to close.
    if (CloseOutput(unusual) && rc == 0) rc = -1;
    if (rc) return rc;
    std::set<std::string> states = stateNames.Sorted(), localities = localityNames.Sorted(),
                          streets = streetNames.Sorted(), types = typeNames.Sorted(), suffixes = suffixNames.Sorted(),
                          postals = postalNames.Sorted(), units = unitNames.Sorted(), levels = levelNames.Sorted(),
                          lobbies = lobbyNames.Sorted(), rds = rdNames.Sorted();
    // Must follow Sorted(), as the collector refuses empty names. The empty entry sorts first and
    // appears as a blank first line in RDNumbers.txt.
    if (emptyRd) rds.insert(std::string());
    ApplyTranslation(spec.StreetTypeTranslation, types);
    ApplyTranslation(spec.StreetSuffixTranslation, suffixes);
    ApplyTranslation(spec.UnitTypeTranslation, units);
    ApplyTranslation(spec.LevelTypeTranslation, levels);

    // A null label means that the list has no size limit, as for the street names.
    struct List {
        const std::set<std::string>* names;
        const char* file;
        const char* label;
        size_t limit;
    } lists[] = {{&states, "States.txt", "states", 4095},
                 {&localities, "LocalityNames.txt", "locality names", 0x7FFFFF},
                 {&streets, "StreetNames.txt", nullptr, 0},
                 {&types, "StreetTypes.txt", "street types", 0xFFFF},
                 {&suffixes, "StreetSuffixes.txt", "street suffixes", 255},
                 {&postals, "PostalTypes.txt", "postal types", 63},
                 {&units, "UnitTypes.txt", "unit types", 255},
                 {&levels, "LevelTypes.txt", "level types", 255},
                 {&lobbies, "LobbyNames.txt", "lobby names", 0xFFFF},
                 {&rds, "RDNumbers.txt", "RD numbers", 0xFFFF}};
    for (const List& l : lists)
        if (WriteNameList(*l.names, l.file)) return -1;
    // Checked after the whole set of lists has been written, so an oversized list can be looked at
    // on disk when the build stops here.
    for (const List& l : lists)
        if (l.label && !CheckListSize(*l.names, l.limit, l.label)) return ERR_GENERIC_TOO_MANY;

    // Code.cpr: the codes in use, with the descriptions of the code table.
    const std::set<std::string>* used[] = {&states, &types, &suffixes, &postals, &units, &levels};
    const int codeLists[] = {CodeFileSpec::States,      CodeFileSpec::StreetTypes, CodeFileSpec::StreetSuffixes,
                             CodeFileSpec::PostalTypes, CodeFileSpec::UnitTypes,   CodeFileSpec::LevelTypes};
    const char* labels[] = {"states", "street types", "street suffixes", "postal types", "unit types", "level types"};
    CodeList sections[6];
    for (int i = 0; i < 6; ++i) {
        std::map<std::string, std::string> descriptions;
        const int list = codeLists[i];
        // A list with its own file is read in full. Without one, the shared code table is read and
        // its rows are picked by the flag value of this list.
        const std::string& own = spec.Code.Files[list];
        if (int code = ReadCodeFile(spec.RawDataDirectory, spec.Code, descriptions, own,
                                    own.empty() ? spec.Code.FlagValues[list] : std::string()))
            return code;
        // Starts from the names in use, so unused codes of the table stay out, and a name the
        // table does not know is still written, with an empty description.
        for (const std::string& name : *used[i]) {
            auto d = descriptions.find(name);
            sections[i][name] = d == descriptions.end() ? std::string() : d->second;
        }
    }
    FILE* out = nullptr;
    if (!OpenFile(out, "Code.cpr", "wb")) return -1;
    for (int i = 0; i < 6; ++i)
        if (int code = WriteCodeList(out, sections[i], labels[i])) {
            fclose(out);
            return code;
        }
    if (CloseOutput(out)) return -1;
    WriteLog("Abbreviation file Code.cpr created");
    return 0;
}
