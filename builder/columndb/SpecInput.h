#pragma once

// What the intersection and points-of-interest builders share of reading
// their spec and its input file: the ARF key, and the record lines of the
// input read whole, split one at a time and refused with file and line.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "builder/frame/DataSourceSpec.h"

class IniSection;

// The section's ARF key, when present, into arf: a name or path resolved by
// GetArfPath, empty for the current directory, with a trailing "/". 0, the
// resolver's code, or getcwdCode when the current directory cannot be had.
int ReadSpecArf(IniSection* section, std::string& arf, int getcwdCode);

class SpecLines {
  public:
    explicit SpecLines(const DataSourceSpec& spec) : oSpec(spec), vFields(static_cast<size_t>(spec.FieldCount) + 1) {}

    // Opens the input and skips its names line: false when it cannot be opened.
    bool Open();
    // The next line whole; false at the end of the input.
    bool Next();
    // Splits the line (trimmed; upper-cased when normalise): false when it does
    // not split or holds more fields than the spec names.
    bool Split(bool normalise);
    // Prints "<file>:<line>: <why>: <the line>" on standard error.
    void Refuse(const char* why) const;

    const std::string& Line() const { return sLine; }
    long LineNumber() const { return iLineNumber; }
    // Fields 1 to the field count of the split line.
    char* const* Fields() const { return vFields.data(); }
    const char* Field(int n) const { return vFields[static_cast<size_t>(n)]; }

  private:
    const DataSourceSpec& oSpec;
    std::unique_ptr<FILE, int (*)(FILE*)> pFile{nullptr, fclose};
    std::string sLine;
    long iLineNumber = 0;
    std::vector<char> vCopy;
    std::vector<char*> vFields;
};
