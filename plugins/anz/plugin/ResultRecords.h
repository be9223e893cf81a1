#pragma once

// The one shape in which every AU/NZ engine answers: the 42-field delimited
// address record (the record writer's fields), a GifFlags character per
// requested geocode field appended to its last field, then the single fields
// of every requested geocode field; optionally with address lines formatted by
// the format grammar, optionally converted to XML.

#include <string>
#include <vector>

class FindPafOptions;
class GeocodeBuffer;
class PafDb;
class PafRec;
class StanRtWrapper;

// Writes one result. ready, when given and not empty, holds the geocode values
// to append as they are (no look-up, no GifFlags characters). beforeXml, when
// given, receives the delimited text before any XML conversion.
int ReturnResult(const PafRec& record, PafDb& db, StanRtWrapper& client, std::vector<GeocodeBuffer>& buffers,
                 const FindPafOptions& options, std::string& out, const std::vector<std::string>* ready = nullptr,
                 std::string* beforeXml = nullptr);

// The GifFlags characters of the buffers, then each buffer's single fields.
int AppendGeocodes(std::vector<GeocodeBuffer>& buffers, char delimiter, std::string& out, bool adjust);
// The single fields of the buffers (no GifFlags) from the start of buffer,
// NUL-terminated after each; 601 when they do not fit size.
int WriteGeocodes(std::vector<GeocodeBuffer>& buffers, char delimiter, char* buffer, int size, bool adjust);
// One entry per single field of every buffer.
std::vector<std::string> GeocodesToVector(const std::vector<GeocodeBuffer>& buffers, bool adjust);
// Raises a reliability digit to the least the GifFlags character allows.
void AdjustReliabilityDigit(char* digit, char gifFlag, int houseNumberGap);
// "latitude TAB longitude TAB reliability", the coordinates cut to fit; false
// when even four decimals do not fit (the buffer is then unchanged).
bool LatLongToBuffer(char* buffer, int size, const char* latitude, const char* longitude, const char* reliability);

// The address lines of "_FormatAddress.grm" for a record under the format
// option bits (0x1 joins them by ", ", 0x4000 by CR LF, else LF). On a failure
// of the grammar its text (naming the file that could not be opened) goes to
// error when one is given.
int CustomFormatAddress(PafRec record, PafDb& db, StanRtWrapper& client, unsigned flags, char* out, int size,
                        std::string* error = nullptr);
// Replaces every from by to in a NUL-terminated buffer of size bytes; false
// when a longer replacement would not fit (the text then holds those made).
bool FormatReplaceAll(char* buffer, const char* from, const char* to, int size);
// Two address lines from the format grammar.
int CustomFormatAddress2(PafRec record, PafDb& db, StanRtWrapper& client, unsigned flags, std::string& line1,
                         std::string& line2);
// AddressLine1 and AddressLine2 of a delimited result from the format grammar.
int CustomReformatAddress(const PafRec& record, PafDb& db, StanRtWrapper& client, const FindPafOptions& options,
                          std::string& text);

// A delimited 42-field record in a caller's buffer replaced by its XML: 0,
// 630 when it does not fit (the record stays), 539 out of memory.
int ConvertDelimitedToXml(char delimiter, char* buffer, int size);
// A result with its geocode fields (names comma-separated) replaced by its XML.
int ConvertDelimitedToXml(char delimiter, const std::string& geocodeNames, std::string& result);

// Sets the record's final-address flag: no further point of the same house follows.
int FlagIfFinalAddress(PafRec& record, PafDb& db, const FindPafOptions& options);
// Whether the record holds a point, point-of-interest, group or locality record number.
bool HasRecordNumbers(const PafRec& record);
