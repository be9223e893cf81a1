/*
 * Resolves the ARF folder named in a spec's section and reads the spec's input file line by line.
 * A caller opens the input, then calls Next and Split for each line; Refuse reports the current
 * one on stderr. Split works on a copy, so the line is reported as it was read.
 */
#include "builder/columndb/SpecInput.h"

#include <unistd.h>

#include <climits>

#include "builder/frame/ArfPath.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/IniFile.h"

int ReadSpecArf(IniSection* section, std::string& arf, int getcwdCode) {
    IniEntry* e = section->FindEntry("ARF");
    // Without the key the caller's value stays; an empty value means the current folder.
    if (!e) return 0;
    char resolved[PATH_MAX] = {};
    if (!e->Value().empty()) {
        if (int code = GetArfPath(e->Value().c_str(), resolved, sizeof resolved)) return code;
    } else if (!getcwd(resolved, sizeof resolved)) {
        perror("getcwd");
        return getcwdCode;
    }
    arf = resolved;
    if (arf.empty() || arf.back() != '/') arf += '/';
    return 0;
}

bool SpecLines::Open() {
    pFile.reset(fopen(oSpec.Path, "r"));
    if (!pFile) return false;
    iLineNumber = 0;
    if (oSpec.FieldNamesOnFirstLine) {
        ReadWholeLine(pFile.get(), sLine);
        // The header counts as a line, so data starts at 2 and messages match the file.
        ++iLineNumber;
    }
    return true;
}

bool SpecLines::Next() {
    if (!ReadWholeLine(pFile.get(), sLine)) return false;
    ++iLineNumber;
    return true;
}

bool SpecLines::Split(bool normalise) {
    // Room for the field ends a fixed-width line needs.
    vCopy.assign(sLine.begin(), sLine.end());
    vCopy.resize(sLine.size() + static_cast<size_t>(oSpec.FieldCount) + 1, 0);
    int present = 0;
    const bool split = oSpec.SplitLine(vCopy.data(), vFields.data(), normalise, true, &present);
    // A stray delimiter would shift the fields after it.
    return split && !(oSpec.Delimiter && present > oSpec.FieldCount);
}

void SpecLines::Refuse(const char* why) const {
    fprintf(stderr, "\n%s:%ld: %s: %.200s\n", oSpec.Path, iLineNumber, why, sLine.c_str());
}
