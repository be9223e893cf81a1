#include "builder/generic/GenericWork.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <tuple>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/frame/VersionFile.h"
#include "common/ByteOrder.h"
#include "common/Portability.h"

std::string WorkPath(const std::string& name) { return "tmp/" + name; }

bool LocalityKey::operator<(const LocalityKey& o) const {
    return std::tie(Name, Lobby, Rd, Postcode, State) < std::tie(o.Name, o.Lobby, o.Rd, o.Postcode, o.State);
}

bool LocalityKey::operator==(const LocalityKey& o) const {
    return Name == o.Name && Postcode == o.Postcode && State == o.State && Lobby == o.Lobby && Rd == o.Rd;
}

void LocalityKey::Write(unsigned char* b) const {
    WriteLittleEndian32(b, Name);
    WriteLittleEndian16(b + 4, Postcode);
    WriteLittleEndian16(b + 6, State);
    WriteLittleEndian16(b + 8, Lobby);
    WriteLittleEndian16(b + 10, Rd);
}

void LocalityKey::Read(const unsigned char* b) {
    Name = ReadLittleEndian32(b);
    Postcode = ReadLittleEndian16(b + 4);
    State = ReadLittleEndian16(b + 6);
    Lobby = ReadLittleEndian16(b + 8);
    Rd = ReadLittleEndian16(b + 10);
}

bool GroupKey::operator<(const GroupKey& o) const {
    return std::tie(Locality, StreetName, StreetType, StreetSuffix, PostalType) <
           std::tie(o.Locality, o.StreetName, o.StreetType, o.StreetSuffix, o.PostalType);
}

bool GroupKey::operator==(const GroupKey& o) const {
    return Locality == o.Locality && StreetName == o.StreetName && StreetType == o.StreetType &&
           StreetSuffix == o.StreetSuffix && PostalType == o.PostalType;
}

void GroupKey::Write(unsigned char* b) const {
    WriteLittleEndian32(b, Locality);
    WriteLittleEndian32(b + 4, StreetName);
    WriteLittleEndian32(b + 8, StreetType);
    b[12] = StreetSuffix;
    b[13] = PostalType;
    b[14] = b[15] = 0;
}

void GroupKey::Read(const unsigned char* b) {
    Locality = ReadLittleEndian32(b);
    StreetName = ReadLittleEndian32(b + 4);
    StreetType = ReadLittleEndian32(b + 8);
    StreetSuffix = b[12];
    PostalType = b[13];
}

bool BorderLocality::operator<(const BorderLocality& o) const {
    return std::tie(Name, Postcode, State) < std::tie(o.Name, o.Postcode, o.State);
}

int LoadNameList(NameNumberMap& map, const char* listName, const TranslationMap* translation) {
    map.clear();
    std::string path = WorkPath(listName);
    if (FileExists_(path.c_str())) {
        FILE* in = nullptr;
        if (!OpenFile(in, path.c_str(), "rb")) return -1;
        LineReader lines(in);
        char* line;
        size_t length;
        uint32_t n = 0;
        while (lines.Next(line, length)) map.emplace(std::string(line, length), ++n);
        fclose(in);
    }
    if (translation)
        for (const auto& [raw, abbreviation] : *translation) {
            auto found = map.find(abbreviation);
            if (found != map.end()) map.emplace(raw, found->second);
        }
    return 0;
}

uint32_t NameNumber(const NameNumberMap& map, std::string_view text) {
    if (text.empty()) return 0;
    auto found = map.find(text);
    return found == map.end() ? 0 : found->second;
}

const std::string& NameAt(const std::vector<std::string>& names, uint32_t n) {
    static const std::string kEmpty;
    return n < names.size() ? names[n] : kEmpty;
}

void CopyCut(char* destination, size_t size, std::string_view text) {
    size_t n = std::min(text.size(), size - 1);
    memcpy(destination, text.data(), n);
    destination[n] = 0;
}

void CopyJoined(char* destination, size_t size, std::string_view a, std::string_view b, std::string_view c) {
    size_t used = 0;
    for (std::string_view part : {a, b, c}) {
        size_t n = std::min(part.size(), size - 1 - used);
        memcpy(destination + used, part.data(), n);
        used += n;
    }
    destination[used] = 0;
}

bool ReadNameListArray(const char* listName, std::vector<std::string>& names) {
    names.assign(1, std::string());
    std::string path = WorkPath(listName);
    if (!FileExists_(path.c_str())) return true;
    FILE* in = nullptr;
    if (!OpenFile(in, path.c_str(), "rb")) return false;
    LineReader lines(in);
    char* line;
    size_t length;
    while (lines.Next(line, length)) names.emplace_back(line, length);
    bool ok = !ferror(in);
    fclose(in);
    return ok;
}

void LogCompressionError(const std::string& text) {
    if (FILE* f = fopen("tmp/CompressionErrors.txt", "a")) {
        fprintf(f, "%s\n", text.c_str());
        fclose(f);
    }
}

int GetMoreLocalitiesOption(GnafSpec& spec) {
    if (spec.MoreLocalities == 1) return 3;
    if (spec.MoreLocalities == 2) return 2;
    VersionFileInfo info;
    if (ReadArfVersionFile(info, nullptr).empty()) {
        WriteErrorLog("Deriving MoreLocalities option from PAF.ver");
        return info.ArfFormat & kArfFormatMoreLocalities ? 3 : 2;
    }
    WriteErrorLog("MoreLocalities option not set");
    return 2;
}

int ReadGenericSpec(GnafSpec& spec, const char* path) {
    if (!FileExists_(path)) {
        fprintf(stderr, "File doesn't exist: %s\n", path);
        return ERR_GENERIC_NO_SPEC;
    }
    if (int rc = spec.Read(path)) {
        fprintf(stderr, "Error %d in reading spec file\n", rc);
        return rc;
    }
    if (spec.AllInOne.Path[0] == 0) {
        fprintf(stderr, "No All-In-One file specified in the spec\n");
        return ERR_GENERIC_NO_ALL_IN_ONE;
    }
    for (;;) {
        if (FileExists_(spec.PathOf(spec.AllInOne).c_str())) return 0;
        if (!spec.RawDataDirectory.empty())
            fprintf(stderr, "%s not found on: %s\n", spec.AllInOne.Path, spec.RawDataDirectory.c_str());
        fprintf(stderr, "Enter the directory of the RAW files (nothing to browse):");
        char answer[PATH_MAX];
        if (!ReadAnswer(answer)) return ERR_GENERIC_NO_ANSWER;
        // No folder browser on this platform: an empty answer keeps the paths as given.
        if (!answer[0]) {
            spec.RawDataDirectory.clear();
            return 0;
        }
        spec.RawDataDirectory = answer;
        if (spec.RawDataDirectory.back() != '/') spec.RawDataDirectory += '/';
    }
}

unsigned long long NumberOrZero(const char* text, int nullValue) {
    long long n = strtoll(text, nullptr, 10);
    if (n == nullValue && nullValue != 0) return 0;
    return n < 0 ? static_cast<unsigned long long>(-n) : static_cast<unsigned long long>(n);
}

int NameMaps::Load(const GnafSpec& spec, bool groups) {
    struct List {
        NameNumberMap* map;
        const char* name;
        const TranslationMap* translation;
    } lists[] = {{&Localities, "LocalityNames.txt", nullptr},
                 {&States, "States.txt", nullptr},
                 {&Lobbies, "LobbyNames.txt", nullptr},
                 {&Rds, "RDNumbers.txt", nullptr},
                 {&Streets, "StreetNames.txt", nullptr},
                 {&StreetTypes, "StreetTypes.txt", &spec.StreetTypeTranslation},
                 {&StreetSuffixes, "StreetSuffixes.txt", &spec.StreetSuffixTranslation},
                 {&PostalTypes, "PostalTypes.txt", nullptr}};
    for (const List& l : lists) {
        if (!groups && l.map == &Streets) break;
        if (int rc = LoadNameList(*l.map, l.name, l.translation)) return rc;
    }
    return 0;
}

KeyFieldTexts ReadKeyFieldTexts(const AllInOneFileSpec& t, const DataSourceReader& reader) {
    KeyFieldTexts k;
    k.LocalityName = TableField(reader, t.LocalityNameField);
    k.Postcode = TableField(reader, t.PostcodeField);
    k.State = TableField(reader, t.StateField);
    if (t.LobbyField) k.Lobby = TableField(reader, t.LobbyField);
    if (t.RdNumberField) k.RdNumber = TableField(reader, t.RdNumberField);
    k.StreetName = TableField(reader, t.StreetNameField);
    k.StreetType = TableField(reader, t.StreetTypeField);
    k.StreetSuffix = TableField(reader, t.StreetSuffixField);
    k.PostalType = TableField(reader, t.PostalTypeField);
    return k;
}

LocalityKey MakeLocalityKey(const GnafSpec& spec, const NameMaps& names, const KeyFieldTexts& texts,
                            LocalityKeyParts* parts) {
    const AllInOneFileSpec& t = spec.AllInOne;
    LocalityKey key;
    key.Name = NameNumber(names.Localities, texts.LocalityName);
    key.Postcode = static_cast<uint16_t>(atoi(texts.Postcode));
    key.State = static_cast<uint16_t>(NameNumber(names.States, texts.State));
    bool stripped = false, letter = false;
    if (t.LobbyField)
        key.Lobby = static_cast<uint16_t>(NameNumber(names.Lobbies, StripPostCentre(texts.Lobby, &stripped)));
    if (t.RdNumberField)
        key.Rd = static_cast<uint16_t>(NameNumber(names.Rds, SplitRdNumber(texts.RdNumber, false, &letter)));
    LocalityKeyParts p;
    p.LobbyStripped = stripped;
    p.RdLetter = letter;
    if (key.Name) {
        p.NameAndLobby = key.Lobby != 0;
        p.NameAndRd = key.Rd != 0;
        key.Lobby = key.Rd = 0;
    } else if (key.Lobby && key.Rd) {
        p.LobbyAndRd = true;
        key.Rd = 0;
    }
    if (parts) *parts = p;
    return key;
}

LocalityKey MakeLocalityKey(const GnafSpec& spec, const NameMaps& names, const DataSourceReader& reader,
                            LocalityKeyParts* parts) {
    return MakeLocalityKey(spec, names, ReadKeyFieldTexts(spec.AllInOne, reader), parts);
}

GroupKey MakeGroupKey(const NameMaps& names, const KeyFieldTexts& texts, uint32_t locality) {
    GroupKey key;
    key.Locality = locality;
    key.StreetName = NameNumber(names.Streets, texts.StreetName);
    key.StreetType = NameNumber(names.StreetTypes, texts.StreetType);
    key.StreetSuffix = static_cast<uint8_t>(NameNumber(names.StreetSuffixes, texts.StreetSuffix));
    key.PostalType = static_cast<uint8_t>(NameNumber(names.PostalTypes, texts.PostalType));
    return key;
}

GroupKey MakeGroupKey(const GnafSpec& spec, const NameMaps& names, const DataSourceReader& reader,
                      uint32_t locality) {
    return MakeGroupKey(names, ReadKeyFieldTexts(spec.AllInOne, reader), locality);
}

void JoinKeyFieldTexts(const KeyFieldTexts& k, std::string& joined) {
    joined.clear();
    for (const char* text : {k.LocalityName, k.Postcode, k.State, k.Lobby, k.RdNumber, k.StreetName, k.StreetType,
                             k.StreetSuffix, k.PostalType}) {
        joined += text;
        joined += '\0';
    }
}

void AllInOneKeys::Add(const AllInOneFileSpec& t, const DataSourceReader& reader) {
    const KeyFieldTexts k = ReadKeyFieldTexts(t, reader);
    JoinKeyFieldTexts(k, sJoined);
    auto found = oIndex.find(sJoined);
    if (found == oIndex.end()) {
        found = oIndex.emplace(sJoined, static_cast<uint32_t>(vCombinations.size())).first;
        vCombinations.push_back(&found->first);
    }
    if ((*k.LocalityName != 0) + (*k.Lobby != 0) + (*k.RdNumber != 0) >= 2)
        vReported.push_back(ReportedLine{found->second, reader.RawLine()});
}

KeyFieldTexts AllInOneKeys::Texts(size_t n) const {
    const char* p = vCombinations[n]->c_str();
    KeyFieldTexts k;
    for (const char** text : {&k.LocalityName, &k.Postcode, &k.State, &k.Lobby, &k.RdNumber, &k.StreetName,
                              &k.StreetType, &k.StreetSuffix, &k.PostalType}) {
        *text = p;
        p += strlen(p) + 1;
    }
    return k;
}

int CollectAllInOneKeys(const GnafSpec& spec, const char* heading, AllInOneKeys& keys) {
    const AllInOneFileSpec& t = spec.AllInOne;
    return ForEachTableRecord(spec, t, heading, [&](const DataSourceReader& r, long) {
        if (TableField(r, t.PrimaryPointField)[0] != 'D') keys.Add(t, r);
        return 0;
    });
}

namespace {

// Calls take with each fixed-size record of a work file: 0, or -1 when the
// file cannot be opened.
int ForEachRecord(const char* fileName, size_t size, const std::function<void(const unsigned char*)>& take,
                  bool missingIsEmpty) {
    std::string path = WorkPath(fileName);
    if (missingIsEmpty && !FileExists_(path.c_str())) return 0;
    FILE* in = nullptr;
    if (!OpenFile(in, path.c_str(), "rb")) return -1;
    std::vector<unsigned char> record(size);
    while (fread(record.data(), 1, size, in) == size) take(record.data());
    fclose(in);
    return 0;
}

}  // namespace

int ReadLocalitiesBin(LocalityNumbers& map, const char* fileName) {
    map.clear();
    uint32_t n = 0;
    return ForEachRecord(
        fileName, 12,
        [&](const unsigned char* b) {
            LocalityKey k;
            k.Read(b);
            map.emplace(k, ++n);
        },
        false);
}

int ReadLocToPcodeBin(LocalityNumbers& map, const char* fileName) {
    map.clear();
    return ForEachRecord(
        fileName, 16,
        [&](const unsigned char* b) {
            LocalityKey k;
            k.Read(b);
            map.emplace(k, ReadLittleEndian32(b + 12));
        },
        true);
}

int ReadGroupsBin(GroupNumbers& map, const char* fileName) {
    map.clear();
    uint32_t n = 0;
    return ForEachRecord(
        fileName, 16,
        [&](const unsigned char* b) {
            GroupKey k;
            k.Read(b);
            map.emplace(k, ++n);
        },
        false);
}

int ForEachTableRecord(const GnafSpec& spec, const GnafTableSpec& table, const char* heading,
                       const std::function<int(const DataSourceReader&, long)>& take) {
    DataSourceReader reader(table, spec.RawDataDirectory);
    reader.Normalise(true);
    if (int rc = reader.Open()) {
        // A table the spec names and that cannot be read fails the build.
        WriteErrorLog(StringPrintf("Cannot read %s", reader.SourceName().c_str()));
        return rc == ERR_DATASOURCE_OPEN ? -1 : rc;
    }
    fprintf(stderr, "%s", heading);
    long n = 0;
    {
        // The lines are read and split a little ahead, beside the work on them.
        ProgressDisplay progress("Records:");
        int rc = ReadRecordsAhead(reader, [&](const DataSourceReader& r) {
            ++n;
            if (int code = take(r, n)) return code;
            progress.Show(n);
            return 0;
        });
        if (rc) return rc;
        progress.Final(n);
    }
    return reader.Close();
}
