#pragma once

// Settings of one Australian PAF formatting run and the helpers its steps
// share. The formatter works in the current directory (the ARF being built):
// final files under their fixed names, work files and the log under "tmp".

#include <string>

#include "common/text/TextUtil.h"

inline constexpr const char* kWorkDirectory = "tmp";

struct PafFormatSettings {
    unsigned char Interactive = 0;  // 1: step by step, every sub-step and deletion asked
    std::string RawDirectory;       // with a trailing "/" once the raw files are known
    std::string CodeFile, LocalityFile, SynonymFile, GroupFile, PointFile, BorderFile, AlternFile, BuildingFile;
    std::string BspRawFile, NspRawFile, BspGrammarFile, NspGrammarFile;
    int MoreLocalities = 0;  // 0 undecided, 1 record numbers of 3 bytes, 2 of 2 bytes
    int MaxLocalityId = 0;
    int MaxGroupId = 0;
    int Cycle = 0;
    int Release = 0;
    int SortPlanMonth = -1;
    int SortPlanYear = -1;
    unsigned char NzLayout = 0;

    // Asks for the raw-data directory (when empty), cycle and release, and
    // sets the eight raw file paths.
    void AskRawFiles();
    // Sets the eight paths from RawDirectory, Cycle and Release.
    void SetRawFileNames();
    // 3 when MoreLocalities is 1, else 2 (logging when it is undecided).
    int LocalityNumberWidth() const;

    // Steps 2, 3 and 5 of the formatter, each a run of sub-steps (asked one
    // by one when Interactive).
    int OrderLocalityAndGroupFiles();
    int OrderAndProcessPointFile();
    int ProcessLocalityAndSynonymFiles();
};

// The raw file name of a release: "PAF_V<cycle>-<release>_<name>".
std::string RawPafFileName(int cycle, int release, const char* name);

char* StripLeadingZeros(char* text);
// Replaces every occurrence in place; the buffer must hold the result.
void ReplaceAll(char* buffer, const char* pattern, const char* replacement);

extern "C" {
int CompareInt(const void* a, const void* b);
int memcmp4_3(const void* a, const void* b);
int memcmp4_2(const void* a, const void* b);
int memcmp4(const void* a, const void* b);
int memcmp6(const void* a, const void* b);
int StrcmpV(const void* a, const void* b);
}
