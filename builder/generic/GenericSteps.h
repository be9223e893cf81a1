#pragma once

// The steps of the generic builder, in batch order. Each works in the current
// directory (the ARF being built) and its "tmp" folder, hands its results on
// through files and returns 0 or the code of its first failure. A line of an
// input file that does not split, or holds fewer fields than its table names,
// fails the step with its file and line number; records dropped by rule (the
// D flag) and unusual values are only reported.

#include <set>
#include <string>
#include <string_view>

#include "builder/generic/GenericWork.h"

class CodeRecs;

// Postcodes added to the input files from the PostcodeARF (interactive: asked).
int AppendPostcodesToInputFiles(GnafSpec& spec);
// Pass 1: the ten name lists and Code.cpr; keys receives what passes 2 and 3
// need of the all-in-one file.
int ExtractNamesAndAbbreviations(GnafSpec& spec);
int ExtractNamesAndAbbreviations(GnafSpec& spec, AllInOneKeys& keys);
// Pass 2: "Localities.bin" (and "LocToPcode.bin"), "Localities.txt"; from
// the keys of pass 1, or by reading the all-in-one file again.
int ExtractAndSortLocalities(GnafSpec& spec);
int ExtractAndSortLocalities(GnafSpec& spec, const AllInOneKeys& keys);
// Pass 3: "Groups.bin", "Groups.txt"; as pass 2.
int ExtractAndSortGroups(GnafSpec& spec);
int ExtractAndSortGroups(GnafSpec& spec, const AllInOneKeys& keys);
// Pass 4: the record file "Points" and its sort file "Points.in9". A point
// whose address identifier was given before is listed in
// kPointsRepeatedIdFile and left out; the log tells how many.
inline constexpr const char* kPointsRepeatedIdFile = "tmp/PointsRepeatedId.txt";
int ExtractAndSortPoints(GnafSpec& spec);
// The points in key order into "GnafPoint"; "GroupToPoint.bin".
int ExportPoints();
// The Group and Altern databases; "LocalityToGroup.bin".
int ExportGroups(GnafSpec& spec);
// The Locality and Synonym databases; settles the MoreLocalities option.
int ExportLocalities(GnafSpec& spec);
// "Border.cdb" from the border table, by name numbers or by names.
int CreateBorderFile(GnafSpec& spec);
int CreateBorderFileByName(GnafSpec& spec);
// "PAF.ver".
int CreateGenericVersionFile(GnafSpec& spec);
// Postcodes of localities that have none, from a file the user describes.
int AddPostcodesFromFile();
// The grammar tables in "Grammars".
int CreateGrammarFiles(const std::string& databaseName);
bool IsNewZealandName(const std::string& name);

// Helpers of pass 1, shared with the tests.
bool HasUnusualCharacter(std::string_view text);
bool IsInvalidNumber(const std::string& text);
bool CheckListSize(const std::set<std::string>& names, size_t limit, const char* label);
void ApplyTranslation(const TranslationMap& translation, std::set<std::string>& names);
// The codes of one code table, abbreviation to description: the file is
// fileName when given, else the table's Path (nothing to read when both are
// empty), below directory; with a flag value only the lines whose FlagField
// equals it (ignoring case) count. A line whose abbreviation is empty, or
// whose abbreviation or description cannot be taken, is logged as an invalid
// line. 0, or -1 when the file cannot be opened.
int ReadCodeFile(const std::string& directory, const CodeFileSpec& table, std::map<std::string, std::string>& codes,
                 const std::string& fileName, const std::string& flagValue);

// The batch (-a), the step-by-step menu and the menu of the generic builder.
int FormatGenericBatch(const char* specPath);
void FormatGenericStepMenu();
int FormatGenericMenu();
