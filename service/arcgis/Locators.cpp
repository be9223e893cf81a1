// The locator list of the ArcGIS face, built under one mutex on first use.

#include "service/arcgis/Locators.h"

#include <atomic>
#include <mutex>

#include "common/strings/StringTemplates.h"
#include "service/auth/Authenticate.h"
#include "service/core/RequestStrings.h"
#include "service/core/ServiceLibraries.h"
#include "service/http/ArfAccess.h"

namespace {

// Lists the reference files that can serve as locators. Building reads the library's file names
// through a LocatorSource, drops those not allowed, and keeps each one whose geocode fields
// contain the wanted text. The result is published through an atomic flag that readers check
// without taking the mutex, while building and resetting hold it.
std::mutex gArcGisMutex;
std::atomic<bool> gbArcGisLocatorsBuilt{false};
std::vector<std::string> gArcGisLocators;

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

int ReadLibraryArfs(std::string& arfs) {
    arfs.clear();
    // The binding's entry is a function pointer, so it is tested before use; the error code makes
    // the build fail and stay open to a retry.
    if (!gSoapsvr_PafLib.pafGetPropertiesId) return ERR_ARF_NOT_AVAILABLE;
    return GetArfProperty(0, "ARFs", arfs);
}

int ReadLibraryGifFields(const std::string& arf, std::string& fields) {
    fields.clear();
    int id = 0;
    char delimiter = 0;
    if (int code = OpenArfWithDelimiter(arf.c_str(), &id, &delimiter)) return code;
    int code = GetArfProperty(id, "GifFields", fields);
    // The id is closed whether or not the property read worked, so the read's code is kept until
    // after.
    gSoapsvr_PafLib.pafClosePafId(id);
    return code;
}

}  // namespace

LocatorSource AddressLibraryLocatorSource() {
    return LocatorSource{ReadLibraryArfs, ReadLibraryGifFields};
}

bool BuildLocatorList() {
    if (gbArcGisLocatorsBuilt.load(std::memory_order_acquire)) return true;
    return BuildLocatorList(AddressLibraryLocatorSource());
}

bool BuildLocatorList(const LocatorSource& source) {
    std::lock_guard<std::mutex> lock(gArcGisMutex);
    // A thread that waited for the mutex may find the list already built by the one before it.
    if (gbArcGisLocatorsBuilt.load(std::memory_order_relaxed)) return true;
    std::string arfs;
    if (source.readArfs(arfs) != 0) return false;  // not built: the next use tries again
    std::vector<std::string> locators;
    for (const std::string& name : SplitWithTrimNoEmpties(arfs, ';')) {
        if (!IsArfAllowedForArcGis(name.c_str())) continue;
        std::string fields;
        // An unreadable file is left out, but the rest of the list is still built.
        if (source.readGifFields(name, fields) != 0) continue;
        if (LowerAscii(fields).find("latitude+longitude+reliability") != std::string::npos)
            locators.push_back(name);
    }
    gArcGisLocators = std::move(locators);
    // Stored after the list is filled: a reader that sees true with its acquire load also sees the
    // complete list.
    gbArcGisLocatorsBuilt.store(true, std::memory_order_release);
    return true;
}

const std::vector<std::string>& ArcGisLocators() {
    static const std::vector<std::string> kNone;
    return gbArcGisLocatorsBuilt.load(std::memory_order_acquire) ? gArcGisLocators : kNone;
}

void ResetLocatorList() {
    std::lock_guard<std::mutex> lock(gArcGisMutex);
    gbArcGisLocatorsBuilt.store(false, std::memory_order_release);
    gArcGisLocators.clear();
}

bool ContainsString(const std::vector<std::string>& list, const std::string& text) {
    for (const std::string& entry : list)
        if (entry == text) return true;
    return false;
}

bool IsArfAllowedForArcGis(const char* name) {
    // A null name is looked up as an empty string.
    return gAllowedArfs.empty() || FindStringNoCase(gAllowedArfs, name ? name : "") >= 0;
}
