#pragma once

// The grammar tables of a PAF build: text tables under "Grammars" that the
// standardiser's grammars import, made from the raw release and the ARF of
// the current directory. Each begins "# PAF Version <cycle>.<release>"; an
// entry is one line, "key=value" or a bare key, with every run of blanks in
// a name cut to one. Each file is written beside its target and renamed into
// place when whole: a step that fails leaves the previous table.

#include <cstdio>
#include <string>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/OutputStage.h"
#include "builder/paf/PafFormatSettings.h"

inline constexpr const char* kGrammarDirectory = "Grammars";

// The "Create Grammar Files menu" (step 9): in a batch build its item "*"
// runs once. 0, or the code of the table that failed.
int CreateGrammarFilesMenu(PafFormatSettings& settings);

// Item 1: "Grammars/Code.txt", the abbreviation tables of the raw code file
// and of the operator's "OwnAbbrs.txt" in the raw directory.
int CreateAbbreviationGrammar(const PafFormatSettings& settings);
// Item 2: "Grammars/Localities.txt", the street-type look-alikes and the
// abbreviated locality names.
int CreateLocalityGrammars(const PafFormatSettings& settings);
// Item 3: the tables that complete a last line from a postcode or a locality.
int CreateLastLineConversionTables(const PafFormatSettings& settings);
// Item 4: "Grammars/NumericStreetNames.txt", the street names of the ARF that
// hold digits.
int CreateNumericStreetNames(const PafFormatSettings& settings);

// The name without one auxiliary word (a direction as first or last word,
// another as last word), or empty when none applies; never one of `never`.
std::string StripAuxiliaryWord(const std::string& name, const std::vector<std::string>& words, size_t directions,
                               const std::vector<std::string>& endings, const std::vector<std::string>& never);

// A generated table: the lines go to a file beside the target, which takes
// its place at Commit.
class GrammarTable {
  public:
    // Makes "Grammars" when missing and opens the file: false (the system
    // error printed) when it cannot.
    bool Open(const std::string& path);
    FILE* f() const { return oFile.f(); }
    // 0; 517 with "file write failed" in the log when a write failed; -1
    // when the file could not take the target's place.
    int Commit();

  private:
    StagedFile oFile;
};

// Every run of blanks cut to one, trailing blanks removed.
std::string SingleSpaced(const std::string& text);
// Reads every line of a raw file whole (see RawLineReader): 0, -1 when it
// cannot be opened, or ERR_RAW_LINE_TOO_LONG.
int ReadRawLines(const std::string& path, std::vector<std::string>& lines);
// Line n (from 1) of a raw file into its record: 0, or the reader's code,
// logged with the file and the line number.
template <class Record>
int ParseRawLine(Record& record, const std::vector<std::string>& lines, size_t n, const std::string& path) {
    int code = record.ReadRaw(lines[n - 1].c_str());
    if (code) WriteErrorLog(StringPrintf("Line %zu of '%s' refused (%d): %s", n, path.c_str(), code, lines[n - 1].c_str()));
    return code;
}
