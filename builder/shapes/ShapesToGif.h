#pragma once

// Polygon shape files to a point-level geocode file: for every point of a
// reference-file set the attributes of the polygon that holds it (and of the
// correlation-file lines joined to that polygon), with optional counts of the
// points that share a value, built into a geocode file by the ordinary GIF
// build. Steps: 1 the points' coordinates, 2 dBASE correlation files to text,
// 3 the shape indexes, 4 the attribute extract, 5 the GIF, 6 the grammars.

#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "builder/shapes/ShapeFileToGifSpec.h"

class IniSection;
class ShapeFileSearcher;
struct CreateGridOnShapeOptions;

// Codes of the extraction and counting.
inline constexpr int ERR_SHAPEEXTRACT_BAD_LINE = -86;   // an extract line without the counted or count column
inline constexpr int ERR_SHAPEEXTRACT_NO_VALUE = -87;   // a counted value not found in the second pass
inline constexpr int ERR_SHAPEEXTRACT_DELIMITER = -97;  // a value holding "|" or a line end
inline constexpr int ERR_SHAPEEXTRACT_FIELD_INDEX = 28023;  // a field at different numbers in one section's files

// ---------------------------------------------------------------------------
// The run

// Step 0 runs steps 1 to 6 (and the listing of shapes without points when
// the spec asks for it); 1 to 6 run one step. 0 or a code.
int ShapeFilesToGif(const std::string& specPath, int step);
// Step 2 for one correlation file read from dBASE files: 0 or a code.
int ExtractDbfCorrelationFile(const CorrelationFileSpec& correlation);
// The accepted values of the join attribute that the section's correlation
// filters admit, into the grid-index options: 0 or -1.
int CollectCorrelationFilterValues(const ShapeFileToGifSpec& spec, int section, CreateGridOnShapeOptions& options);
// A filter's comparison, by characters without case; an empty value passes
// every operator but "=" and "<>".
bool CompareFilterValue(const std::string& value, const std::string& filterValue, int op);
// The temporary GIF spec that builds the extract: 0, or a code. End of input
// at the digits question gives ERR_SHAPEGIF_NO_DIGITS and writes nothing.
int WriteShapeGifSpec(const ShapeFileToGifSpec& spec, const std::string& specPath, const std::string& tempSpecPath,
                      const std::string& extractPath, int maximumCount);
inline constexpr int ERR_SHAPEGIF_NO_DIGITS = -32;
// The value of the key loses everything up to its first ",".
void RemoveFirstListItem(IniSection& section, const std::string& key);
// The value of the key gets the text appended, when the key exists.
void AppendToEntry(IniSection& section, const std::string& key, const std::string& text);
// Cuts the text at the first two delimiters (made NUL): second and third
// point behind them, or at the end of the text.
void SplitThreeFields(char* text, char delimiter, char*& second, char*& third);

// ---------------------------------------------------------------------------
// Step 4: the extract

// One correlation file's lines, by join value: the texts of its fields to use.
struct CorrelationIndex {
    std::map<std::string, std::vector<std::string>> Lines;
};

// Reads the correlation file whole: every line with the join field gives the
// values of its fields to use (a later line with the same join value
// replaces an earlier one). A value holding "|" is refused with the file and
// line. 0, -1 (cannot open) or ERR_SHAPEEXTRACT_DELIMITER.
int IndexCorrelationFile(const CorrelationFileSpec& correlation, CorrelationIndex& index);
// The same over an open stream; name is the file named in messages.
int IndexCorrelationFile(FILE* file, const char* name, const CorrelationFileSpec& correlation, CorrelationIndex& index);

// Step 1: the binary coordinate file of the group (Latitude, Longitude, ...)
// of every record of a geocode file, as the GIF tools' binary export writes
// it, read by a few threads: 0 or a code.
int ExtractPointCoordinates(const std::string& gifPath, const std::string& groupName, const std::string& outputPath);
// The threads that read coordinates and search points: half the processors, 1 to 4.
size_t SearchThreads();

// One pass over the coordinate file: the extract file, one line per point.
int ExtractShapeAttributes(const ShapeFileToGifSpec& spec, const std::string& latLongPath,
                           const std::string& extractPath);
// Chooses among the shapes holding a point by the greatest value of the
// overlap field (byte order; ties keep the earlier); without a field the
// search's choice stays and the overlap is counted. overlaps: the run's count.
int ResolveOverlap(ShapeFileSearcher& searcher, const std::string& overlapField, const std::vector<int>& matches,
                   int& shape, double lat, double lon, long& overlaps);
// Writes every point's count of its counted value into its line, in place.
int AddCountsToExtract(const ShapeFileToGifSpec& spec, const std::string& extractPath, int& maximumCount);
// Degrees of 6 stored bytes of a coordinate file; 360 for a missing coordinate.
double DecodeBinaryCoordinateDegrees(const unsigned char* bytes);
// "Time taken: h:mm:ss" of processor time since start.
void ShowTimeTaken(clock_t start);

// The command-line job "--shapefiles-to-gif".
int ShapeFilesToGifJob(int count, char** arguments);
void RegisterShapeJobs();
