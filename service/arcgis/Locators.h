#pragma once

// The locators of the ArcGIS face: every reference file the address library
// knows whose geocode file carries latitude, longitude and reliability, in the
// order of the library's "ARFs" property, limited to the service's allowed
// reference files. The list is built once per process, on first use; a failed
// read of the "ARFs" property leaves it unbuilt, so the next use tries again.

#include <functional>
#include <string>
#include <vector>

// What the list reads of the address library (tests give their own).
struct LocatorSource {
    // The ";"-separated names of the library's reference files: 0 or the library's code.
    std::function<int(std::string& arfs)> readArfs;
    // The fields of a reference file's geocode file: 0, or non-zero when the
    // file cannot be opened or the property read.
    std::function<int(const std::string& arf, std::string& gifFields)> readGifFields;
};

// Through the service's binding of the address library.
LocatorSource AddressLibraryLocatorSource();

// Builds the list on the first call that can read the "ARFs" property; later
// calls return at once. True when the list is built.
bool BuildLocatorList();
bool BuildLocatorList(const LocatorSource& source);
// The built list (empty before); unchanged once built.
const std::vector<std::string>& ArcGisLocators();
// Forgets the list, so that tests start afresh.
void ResetLocatorList();

// One element equals the text, with case (locator names in paths).
bool ContainsString(const std::vector<std::string>& list, const std::string& text);
// The service's allowed reference files are empty or list the name (without case).
bool IsArfAllowedForArcGis(const char* name);
