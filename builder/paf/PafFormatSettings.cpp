/*
 * Turns the operator's answers about a raw PAF release into file paths, and gives the formatter's
 * steps small text and comparison helpers. AskRawFiles settles RawDirectory, Cycle and Release and
 * then calls SetRawFileNames, which joins them through RawPafFileName. The paths are built from
 * the values held at that moment, so a later change to any of the three needs another
 * SetRawFileNames call. The comparison functions have C linkage and untyped pointers, the form
 * that qsort and bsearch expect.
 */
#include "builder/paf/PafFormatSettings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "common/Portability.h"
#include "common/files/QZFile.h"

std::string RawPafFileName(int cycle, int release, const char* name) {
    return StringPrintf("PAF_V%d-%d_%s", cycle, release, name);
}

void PafFormatSettings::SetRawFileNames() {
    // RawDirectory must already end in a delimiter, as none is added here: "data/", 2009 and 3
    // give "data/PAF_V2009-3_CODE.DAT".
    auto path = [&](const char* name) { return RawDirectory + RawPafFileName(Cycle, Release, name); };
    CodeFile = path("CODE.DAT");
    LocalityFile = path("LOCALITY.DAT");
    GroupFile = path("GROUP.DAT");
    PointFile = path("POINT.DAT");
    SynonymFile = path("SYNONYM.DAT");
    BuildingFile = path("BLDG_PROP_NAME.DAT");
    BorderFile = path("BORDERING_LOCALITY.DAT");
    AlternFile = path("STREET_ALTERNATE.DAT");
}

void PafFormatSettings::AskRawFiles() {
    MakeDirectory(kWorkDirectory);
    for (;;) {
        char answer[PATH_MAX];
        if (RawDirectory.empty()) {
            fprintf(stderr, "Enter the directory containing the raw PAF files:");
            if (ReadAnswer(answer)) Trim_(answer, ' ');
            if (answer[0]) {
                RawDirectory = answer;
            } else {
                RawDirectory = "./";
                fprintf(stderr, "\nUsing current directory.\n");
            }
        }
        RawDirectory = IncludeTrailingPathDelimiter(RawDirectory);

        do {
            fprintf(stderr, "Enter the version cycle (year):");
            // The end of input cancels the run as a yes/no question does.
            if (!ReadAnswer(answer)) CancelProgram();
            Trim_(answer, ' ');
        } while (!answer[0]);
        Cycle = atoi(answer);
        fprintf(stderr, "Enter the version release:");
        Release = ReadAnswer(answer) ? atoi(answer) : 0;

        SetRawFileNames();
        // The code file alone is tested; the other seven may still be missing when this returns.
        if (FileExists_(CodeFile.c_str())) return;
        fprintf(stderr, "Raw PAF file not found: '%s'\nDo you want to re-enter (y/n)?", CodeFile.c_str());
        // Refusing to re-enter keeps the paths although the code file was not found, so a later
        // open can still fail.
        if (!GetYesNo(false)) return;
        // An empty directory makes the next pass ask for it again.
        RawDirectory.clear();
    }
}

int PafFormatSettings::LocalityNumberWidth() const {
    if (MoreLocalities != 1 && MoreLocalities != 2) WriteErrorLog("MoreLocalities option not set");
    return MoreLocalities == 1 ? 3 : 2;
}

char* StripLeadingZeros(char* text) {
    size_t zeros = strspn(text, "0");
    // The extra byte moves the terminator too, so a text of zeros alone becomes empty.
    if (zeros) memmove(text, text + zeros, strlen(text + zeros) + 1);
    return text;
}

void ReplaceAll(char* buffer, const char* pattern, const char* replacement) {
    size_t patternLength = strlen(pattern);
    size_t replacementLength = strlen(replacement);
    if (patternLength == 0) return;
    char* p = buffer;
    while ((p = strstr(p, pattern)) != nullptr) {
        // The tail moves before the replacement is copied in, or a longer replacement would
        // overwrite text not yet moved. The replacement must not contain the pattern, because the
        // search resumes on it and would match again without end.
        memmove(p + replacementLength, p + patternLength, strlen(p + patternLength) + 1);
        memcpy(p, replacement, replacementLength);
        // Resume at the start of the inserted text, so that runs shrink.
    }
}

extern "C" {
int CompareInt(const void* a, const void* b) {
    int x, y;
    // Copying the bytes allows keys that are not aligned for an int, and comparing instead of
    // subtracting avoids overflow.
    memcpy(&x, a, sizeof x);
    memcpy(&y, b, sizeof y);
    return x < y ? -1 : (x > y ? 1 : 0);
}
int memcmp4_3(const void* a, const void* b) {
    // The first four bytes are skipped. Bytes compare as unsigned from the left, so a number
    // stored there sorts by value only with its most significant byte first.
    return memcmp(static_cast<const char*>(a) + 4, static_cast<const char*>(b) + 4, 3);
}
int memcmp4_2(const void* a, const void* b) {
    return memcmp(static_cast<const char*>(a) + 4, static_cast<const char*>(b) + 4, 2);
}
int memcmp4(const void* a, const void* b) { return memcmp(a, b, 4); }
int memcmp6(const void* a, const void* b) { return memcmp(a, b, 6); }
int StrcmpV(const void* a, const void* b) { return strcmp(static_cast<const char*>(a), static_cast<const char*>(b)); }
}
