#pragma once

// E-mail deliverability without sending mail: the domain's mail exchangers
// over DNS and, above check level 2, a TCP connection to one of them on the
// mail port. Results per domain are kept in the cache file named by the
// top-level setting EmailCacheFile.
//
// Status digits: "1" no "@"; "3" no usable mail exchanger (or an invalid
// domain); "4" mail exchangers found; "5" none accepts connections; "6" one
// accepts connections. "4", "6" and "8" are positive.

#include <string>

bool IsPositiveEmailStatus(char status);
// A host name: letters, digits, "-" and "."; labels of 1 to 63; at most 253.
bool IsValidMailDomain(const std::string& domain);

// For tests: the port the connection test dials instead of "25" (null goes
// back to 25), and the settings read again from the configuration file.
void SetMailPortForTests(const char* port);
void ReloadEmailSettingsForTests();
