#include "builder/frame/VersionFile.h"

#include <climits>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "common/checksums/CRC.h"
#include "common/files/FileMapping.h"
#include "common/strings/StringTemplates.h"
#include "datafiles/VBase.h"
#include "plugins/anz/records/ArfFiles.h"

namespace {

// Opens a record database only to count it.
bool OpenCount(const char* name, int& count, int& error) {
    VBase db;
    error = db.Open(name, VBase::read);
    if (error) return false;
    count = static_cast<int>(db.RecCount());
    db.Close();
    return true;
}

std::string Heading(const VersionFileSettings& s) {
    if (s.PafBuild) return StringPrintf("PAF Version %d.%d", s.Cycle, s.Release);
    return s.DatabaseName + " Version File";
}

}  // namespace

void VersionFileSettings::Clear() {
    PafBuild = false;
    IncludeFileSizes = false;
    DatabaseName.clear();
    Cycle = Release = ArfId = ArfFormat = 0;
    VersionFilePath.clear();
}

void VersionFileSettings::SetFromInfo(const VersionFileInfo& info) {
    Clear();
    DatabaseName = info.DatabaseName;
    Cycle = info.PafCycle;
    Release = info.PafRelease;
    ArfId = info.ArfId;
    ArfFormat = info.ArfFormat;
}

void VersionFileSettings::SetArfFormat(int moreLocalities, bool nzLayout) {
    ArfFormat = ReadArfFormat(Path().c_str());
    if (moreLocalities == 1) {
        ArfFormat |= kArfFormatMoreLocalities;
    } else if (moreLocalities == 2) {
        if (ArfFormat & kArfFormatMoreLocalities) {
            ArfFormat &= ~kArfFormatMoreLocalities;
            WriteLog("WARNING. Previous version file had MoreLocalities option");
        }
    } else if (!(ArfFormat & kArfFormatMoreLocalities)) {
        if (CountDbRecords("Locality") > 32767 || CountDbRecords("Synonym") > 32767) {
            ArfFormat |= kArfFormatMoreLocalities;
            WriteLog("Assuming MoreLocalities option, in creating version file");
        } else {
            WriteLog("Assuming MoreLocalities option not on, in creating version file");
        }
    } else {
        WriteLog("Using MoreLocalities option from previous version file, in creating version file");
    }
    if (nzLayout)
        ArfFormat |= kArfFormatNzLayout;
    else
        ArfFormat &= ~kArfFormatNzLayout;
}

bool VersionFileSettings::Prompt() {
    char answer[PATH_MAX];
    if (!PafBuild && DatabaseName.empty()) {
        fprintf(stderr, "Enter the ARF name (database name):");
        if (!ReadAnswer(answer)) {
            fprintf(stderr, "Cancelled.");
            return false;
        }
        DatabaseName = answer;
    }
    fprintf(stderr, "Include file sizes in Version File (needed for CICS)? [default=y]");
    IncludeFileSizes = GetYesNo(true);
    if (PafBuild && Cycle == 0) {
        fprintf(stderr, "Enter the version cycle (the year):");
        Cycle = ReadAnswer(answer) ? atoi(answer) : 0;
        fprintf(stderr, "Enter the version release:");
        Release = ReadAnswer(answer) ? atoi(answer) : 0;
    }
    fprintf(stderr, "Enter ARF ID [default=%d]: ", ArfId);
    if (!ReadAnswer(answer)) {
        fprintf(stderr, "Cancelled.");
        return false;
    }
    Trim_(answer, ' ');
    if (answer[0]) ArfId = atoi(answer);
    return true;
}

int CountDbRecords(const char* name) {
    int count = 0, error = 0;
    return OpenCount(name, count, error) ? count : 0;
}

int CountArfRecords(int& localities, int& groups, int& points, int& synonyms) {
    struct {
        const char* name;
        int* count;
    } databases[] = {{"Locality", &localities}, {"Group", &groups}, {"Synonym", &synonyms}};
    for (auto& d : databases) {
        int error = 0;
        if (!OpenCount(d.name, *d.count, error)) {
            fprintf(stderr, "Error in opening database: %s\n", d.name);
            return error;
        }
    }
    int error = 0;
    if (OpenCount("GnafPoint", points, error) || OpenCount("Point", points, error)) return 0;
    FILE* file = fopen("Point.cdb", "rb");
    if (!file) return -1;
    unsigned char head[4] = {};
    size_t n = fread(head, 1, 4, file);
    fclose(file);
    points = n == 4 ? static_cast<int>(ReadLittleEndian32(head)) : 0;
    return 0;
}

int VersionFileSettings::Write() const {
    std::string path = Path();
    if (!PafBuild && DatabaseName.empty()) {
        WriteErrorLog("Cannot create a non-PAF version file without an ARF File Type");
        return -1;
    }
    int localities = 0, groups = 0, points = 0, synonyms = 0;
    int code = CountArfRecords(localities, groups, points, synonyms);
    if (code) return code;

    FILE* out = nullptr;
    if (!OpenFile(out, path.c_str(), "w")) return -1;
    std::string heading = Heading(*this);
    fprintf(out, "%s\n\n", heading.c_str());
    if (PafBuild) fprintf(out, "PafCycle=%d\nPafRelease=%d\n", Cycle, Release);
    fprintf(out, "Localities=%d\nSynonyms=%d\nGroups=%d\nPoints=%d\n", localities, synonyms, groups, points);
    if (ArfId) fprintf(out, "ArfId=%d\n", ArfId);
    if (ArfFormat) fprintf(out, "ArfFormat=%d\n", ArfFormat);
    if (!DatabaseName.empty()) fprintf(out, "DatabaseName=%s\n", DatabaseName.c_str());
    if (IncludeFileSizes) {
        fprintf(out, "\n# File sizes:\n");
        for (const char* name : ArfFileTable) {
            // Sizes are 64-bit: files of 2 GiB and more are written whole.
            int64_t size = GetFileSize(name);
            if (size) fprintf(out, "%s=%" PRId64 "\n", name, size);
        }
    }
    fprintf(out, "\n# CRC-32:\n");
    CRC crc(32, 0x04C11DB7, 1, 0xFFFFFFFF, 0xFFFFFFFF, 1, 1);
    for (const char* name : ArfCrcFileTable) {
        if (!FileExists_(name)) continue;
        fprintf(stderr, "CRC-%s", name);
        FileMapping mapping;
        char error[256] = "";
        int mapped = mapping.Open(name, nullptr, FILEMAPPING_READONLY, error);
        if (mapped == 0) {
            unsigned value = crc.crctablefast(static_cast<const unsigned char*>(mapping.GetMemoryPointer()),
                                              static_cast<unsigned long>(mapping.FileSize()));
            fprintf(stderr, "=%x\n", value);
            fprintf(out, "CRC-%s=%x\n", name, value);
        } else if (GetFileSize(name) != 0) {
            fprintf(stderr, " - ERROR %d: %s\n", mapped, error);
        } else {
            fprintf(stderr, " - Skipping Zero Length File\n");
        }
    }
    bool failed = ferror(out) != 0;
    if (fclose(out) != 0) failed = true;
    if (failed) {
        WriteErrorLog("file write failed");
        return 517;
    }
    WriteLog(StringPrintf("Version file '%s' created: %s", path.c_str(), heading.c_str()));
    return 0;
}

int ReadArfFormat(const char* path) {
    FILE* file = fopen(path, "r");
    if (!file) return 0;
    char line[256];
    int format = 0;
    while (fgets_(line, sizeof line, file)) {
        if (StartsWithNoCase(line, "ArfFormat=")) {
            format = atoi(line + 10);
            break;
        }
    }
    fclose(file);
    return format;
}

std::string ReadArfVersionFile(VersionFileInfo& info, const char* directory) {
    info.Clear();
    char path[PATH_MAX];
    if (!PrependDirectory(path, directory, "PAF.ver", sizeof path)) return "ARF version file name too long";
    FILE* file = nullptr;
    if (!OpenFile(file, path, "r")) return "Error in opening ARF version file";
    struct {
        const char* key;
        int* value;
    } numbers[] = {{"PafCycle", &info.PafCycle},   {"PafRelease", &info.PafRelease}, {"Localities", &info.Localities},
                   {"Synonyms", &info.Synonyms},   {"Groups", &info.Groups},         {"Points", &info.Points},
                   {"ArfId", &info.ArfId},         {"ArfFormat", &info.ArfFormat}};
    char line[256];
    while (fgets_(line, sizeof line, file)) {
        char* equals = strchr(line, '=');
        if (!equals) continue;
        std::string key(line, static_cast<size_t>(equals - line));
        if (key.size() > 63) key.resize(63);
        const char* value = equals + 1;
        bool done = false;
        for (auto& n : numbers) {
            if (strcasecmp(key.c_str(), n.key) == 0) {
                *n.value = atoi(value);
                done = true;
            }
        }
        if (done) continue;
        if (strcasecmp(key.c_str(), "DatabaseName") == 0)
            info.DatabaseName = value;
        else if (strcasecmp(key.c_str(), "CRC-Group.db") == 0)
            info.CrcGroupDb = value;
    }
    fclose(file);
    info.NewZealand = StartsWithNoCase(info.DatabaseName.c_str(), "NZ");
    return std::string();
}
