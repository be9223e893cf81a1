#pragma once

// Geocoded address records as ArcGIS candidates: the record layout (the 42
// address fields, then Latitude, Longitude and Reliability), the attribute
// names, the address type and match status, the candidate of a search, the
// reverse-geocode answer and the score of a validated address.

#include <string>
#include <vector>

inline constexpr size_t kGeocodedFieldCount = 45;
inline constexpr size_t kFieldErrorFlag = 33;
inline constexpr size_t kFieldLatitude = 42;
inline constexpr size_t kFieldLongitude = 43;
inline constexpr size_t kFieldReliability = 44;

// The record split at every delimiter (empty fields kept), padded to 45. A
// latitude beyond ±90 or a longitude beyond ±180 (or one that is no finite
// number) is refused: both are read as empty, a record without a position.
std::vector<std::string> SplitGeocodedRecord(const std::string& record, char delimiter);
std::string JoinFields(const std::vector<std::string>& fields, char delimiter);
// A decimal number at the start of a text (leading blanks skipped); 0 when
// none, and 0 for a value that is not finite.
double ReadDecimal(const std::string& text);
// The leading decimal integer (optional sign, digits); 0 when none.
long LeadingInteger(const std::string& text);

// The text of a number by a printf format ("%f", "%.f", "%.3f", "%.4f"); a
// value too large for a bounded text is written in "%g" form, its exponent
// without a plus sign (as the service's JSON reader reads numbers).
std::string FormatNumber(const char* format, double value);
// "x":X,"y":Y as the texts stand; "" when the x text is empty.
std::string WriteXYJson(const std::string& x, const std::string& y);
std::string GetAddrType(const std::vector<std::string>& fields);
std::string GetMatchStatus(const std::vector<std::string>& fields);
// The address object and location that reverseGeocode answers.
std::string WriteReverseGeocodeResult(const std::string& record, char delimiter, int wkid);
// One candidate of findAddressCandidates.
std::string WriteCandidateJson(const std::string& record, char delimiter, int wkid, const std::string& countryCode);
// 0 to 100 for a validated address.
int GetValidationScore(const std::vector<std::string>& fields, double latitude);
