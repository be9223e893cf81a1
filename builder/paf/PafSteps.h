#pragma once

// The steps of the Australian PAF formatter. Each works in the current
// directory (the ARF being built) and its "tmp" folder, hands its results on
// through files, and returns 0 or the code of its first failure. Problems of
// single input records are logged and never stop a step.

#include <cstdint>
#include <vector>

#include "builder/paf/PafFormatSettings.h"

// Raw lines that the build leaves out, listed under "tmp": groups of an
// unknown locality, points of an unknown group, a locality id given again
// (the first line of an id is kept), a DPID given again (the first point kept).
inline constexpr const char* kGroupsNoLocalityFile = "tmp/GroupsNoLocality.txt";
inline constexpr const char* kPointsNoGroupFile = "tmp/PointsNoGroup.txt";
inline constexpr const char* kLocalitiesRepeatedFile = "tmp/LocalitiesRepeated.txt";
inline constexpr const char* kPointsRepeatedDpidFile = "tmp/PointsRepeatedDpid.txt";
// DPIDs are 8 digits.
inline constexpr unsigned long long kDpidLimit = 100000000;

// Step 2: localities and groups ordered (tmp/Locality.txt, tmp/Group.txt).
int SortLocalityFile(PafFormatSettings& settings);
int CreateLocalityOrderNumbers(PafFormatSettings& settings);
int SortGroupFile(PafFormatSettings& settings);
int ExportGroupFile(PafFormatSettings& settings);

// The size of a table indexed by raw id: the highest id known + 1, else
// (when the run is interactive) the answer to the question (a printf format
// given the default) + 1, else the default.
long IdTableSize(long highest, bool interactive, const char* question, long def);

// Shared by the ordering steps: a table from raw id to order number, loaded
// from a work file whose line n holds the id that idOf finds (order number n;
// kInvalidOrderLine for a line without one: -2; an id beyond the table: -3);
// and the order number of each raw line's id (columns 10-17), written as
// 32-bit numbers, least significant byte first (0 for an unknown id).
inline constexpr long kInvalidOrderLine = -1000000;
int LoadOrderTable(const char* path, std::vector<uint32_t>& table, long (*idOf)(const char* line),
                   const char* tooHigh, uint32_t& lines);
int WriteOrderNumbers(const char* rawPath, const std::vector<uint32_t>& table, const char* outPath,
                      const char* heading, const char* tooHigh, int& lines);

// One sub-step of a step: asked for with its question when the run is
// interactive (and run only on "y"), else announced by its heading (if any).
struct PafSubStep {
    const char* question;
    const char* heading;
    int (*run)(PafFormatSettings&);
};
// Runs the sub-steps in order: 0 or the first code.
int RunSubSteps(PafFormatSettings& settings, const PafSubStep* steps, size_t count);

// Step 3: points ordered and compressed (Point.cdb, tmp/GroupIdsTmp.p_).
int CreateGroupOrderNumbers(PafFormatSettings& settings);
int SortPointFile(PafFormatSettings& settings);
int ShrinkPointSortFile(bool ask);
int IndexBuildingFile(PafFormatSettings& settings);
int CompressPointFile(PafFormatSettings& settings);
int MergePointPasses(bool ask);
int WritePointCdb(bool ask, int points);

// Step 4: the Group and Altern databases.
int IndexStreetAlternates(PafFormatSettings& settings);
int CreateGroupAndAlternDatabases(PafFormatSettings& settings);

// Step 5: the Locality and Synonym databases and the synonym marks.
int IndexSynonyms(PafFormatSettings& settings);
int CreateLocalityAndSynonymDatabases(PafFormatSettings& settings);
int MarkSynonymAbbreviations(PafFormatSettings& settings);
// Whether two names are variants of each other: an abbreviation, the same
// letters and digits within one edit, or a direction word added or moved.
bool LocalityNamesMatch(const char* first, const char* second, bool& direction, bool& secondIsVariant);
// Removes every character that is not a letter or a digit.
void KeepAlphanumeric(char* text);

// Step 6: Border.cdb.
int CreateBorderFile(PafFormatSettings& settings);

// Loads Code.cpr of the current directory into gCodeRecs when no step of this
// run has loaded code tables yet: 0 or the code of the load.
int EnsureCodeRecs();
