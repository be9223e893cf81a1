#pragma once

// The address endpoints of the REST face over the address-file library, and
// what they share: a request's properties passed to its reference file and
// the output field names of an opened file.

#include <string>
#include <vector>

#include "service/rest/RestParameters.h"

struct soap;

// Passes the properties (the server-only ones excepted) and the geocodes to
// the opened file. MaxAddressesReturned sets maximum to 1..500 (below 1: 50)
// and reaches the file, clamped, only above 50; an empty value leaves it.
void SetRequestProperties(int id, const std::string& geocodes, const ParameterList& properties, int& maximum);
// OutputFields split at ";" and the requested geocode fields at ","; 0 or the library's code.
int GetOutputFieldNames(int id, std::vector<std::string>& names);
// Options text of a validation: "lenient" 2, "partial" 4, both 6, else a C
// integer literal; what is no number keeps the default.
unsigned int ValidationOptions(const std::string& text, unsigned int defaultOptions);

int RESTAddressValidate(struct soap* soap, const std::string& text, bool fromBody, bool resourceStyle);

int RESTAddressInfo(struct soap* soap, const std::string& text, bool fromBody);

// Searches by free text, by locality and address line, by a geocode (or
// lat/long) or by address identifier, paged by startFrom.
int RESTAddressSearch(struct soap* soap, const std::string& text, bool fromBody);

int RESTAddresses(struct soap* soap, const std::string& text, bool fromBody, bool resourceStyle);
// path: what follows "addresses/"; its one segment becomes the parameter q.
int RESTAddressesPath(struct soap* soap, const std::string& path, const std::string& text, bool fromBody);
