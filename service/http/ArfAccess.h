#pragma once

// Reference-file access of request handlers: the reference file a request
// names, checked against the allowed list, opened on a new address-library id
// with the service's default properties and the request's own, and the
// delimiter, geographical codes and country code its results will use. The
// caller closes the id (pafClosePafId). Also the readers of long property
// values and the texts of library codes.

#include <string>
#include <vector>

class PropertyList;

inline constexpr int ERR_ARF_NOT_AVAILABLE = 26010;
// The address library's answer for a value that does not fit the buffer.
inline constexpr int kPafResultTooLong = 601;

// Properties that never reach a reference file: the credentials, the address
// library's connection settings, the names of files, folders and reference
// files of the server, and those the operations read themselves.
bool IsServerOnlyProperty(const char* name);

int OpenArfWithProperties(const char* arf, const PropertyList& properties, int* id, char* delimiter = nullptr,
                          int* maxAddresses = nullptr, std::string* geocodes = nullptr,
                          std::string* countryCode = nullptr);
// delimiter: on entry the one wanted (0: the file's own), on return the one in force.
int OpenArfWithDelimiter(const char* arf, int* id, char* delimiter, int* maxAddresses = nullptr,
                         std::string* geocodes = nullptr);
// After 601, the whole result through LastResultLength and LastResult; result
// points into buffer then.
int GetLastResult(int code, int id, std::vector<char>& buffer, char*& result);
int GetArfProperty(int id, const char* name, std::string& value);
// A request property (names without regard to case), else with useDefaults
// the service's default of that name, else "".
std::string GetRequestProperty(const PropertyList& properties, const char* name, bool useDefaults);
// Field 33 of an international result: "A" 0, "B" or "C" 1, else 2.
int IntlResultStatus(const char* record, char delimiter);
// The text of an address-library code (authentication codes and 26010 by
// themselves; "" when the library has none).
std::string ErrorText(int id, int code);
// The standardiser's text of a code, or "Undefined Stan Error: <code>".
std::string StanErrorText(int code);
// The service's own properties: "Name" and "SuggestedMaximumConnections"; "" for others.
std::string GetServerProperty(const char* name);
