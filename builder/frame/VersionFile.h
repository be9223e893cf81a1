#pragma once

// The version file "PAF.ver" of an ARF: heading, release, record counts,
// ArfId, ArfFormat bits, database name, file sizes and CRC-32 values.

#include <string>

// ArfFormat bits.
inline constexpr int kArfFormatMoreLocalities = 2;  // locality and synonym numbers take 3 bytes
inline constexpr int kArfFormatNzLayout = 4;        // New Zealand locality layout

struct VersionFileInfo {
    int PafCycle = 0, PafRelease = 0;
    int Localities = 0, Synonyms = 0, Groups = 0, Points = 0;
    int ArfId = 0, ArfFormat = 0;
    std::string DatabaseName;
    std::string CrcGroupDb;  // value of "CRC-Group.db"
    bool NewZealand = false;

    void Clear() { *this = VersionFileInfo(); }
};

struct VersionFileSettings {
    bool PafBuild = false;
    bool IncludeFileSizes = true;
    std::string DatabaseName;
    int Cycle = 0, Release = 0;
    int ArfId = 2;
    int ArfFormat = 0;
    std::string VersionFilePath;  // empty: "PAF.ver"

    void Clear();
    void SetFromInfo(const VersionFileInfo& info);
    // option: 0 undecided, 1 MoreLocalities on, 2 off.
    void SetArfFormat(int moreLocalities, bool nzLayout);
    bool Prompt();
    // 0, -1, 517 or the error of a record database.
    int Write() const;
    std::string Path() const { return VersionFilePath.empty() ? std::string("PAF.ver") : VersionFilePath; }
};

// Empty on success, else the reason.
std::string ReadArfVersionFile(VersionFileInfo& info, const char* directory);
int ReadArfFormat(const char* path);
int CountDbRecords(const char* name);
int CountArfRecords(int& localities, int& groups, int& points, int& synonyms);
