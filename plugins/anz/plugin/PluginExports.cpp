// The plug-in's exports and the properties that need no searcher.

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/FindPaf2.h"
#include "plugins/anz/plugin/Geocodes.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/plugin/PluginFrame.h"
#include "plugins/anz/records/Barcode.h"

#include "common/Portability.h"
#include "common/config/CorvaneConfig.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

void GetPafEngineVersion(int& major, int& minor, int& build, int& revision) {
    major = 5;
    minor = 10;
    build = 303;
    revision = 4;
}

ANZ_PLUGIN_EXPORT IArfDb* GetDb() {
    IncrementDbObjectCount();
    PerformOnDelete guard(DecrementDbObjectCount);
    IArfDb* db = new PafDb;
    guard.Cancel();
    return db;
}

ANZ_PLUGIN_EXPORT IArfSearcher* GetSearcher(IArfDb* db) {
    PafDb* database = dynamic_cast<PafDb*>(db);
    if (!database)
        return nullptr;
    IncrementSearcherObjectCount();
    PerformOnDelete guard(DecrementSearcherObjectCount);
    IArfSearcher* searcher = new FindPaf2(*database);
    guard.Cancel();
    return searcher;
}

ANZ_PLUGIN_EXPORT int GetOtherProperties(const char* name, char* value, int size) {
    return GetNonPluginProperty(name, value, size);
}

int GetNonPluginProperty(const char* name, char* value, int size) {
    std::string text;
    if (GetCommonProperty(name ? name : "", text, nullptr))
        return CopyText(text, value, size);
    if (value && size > 0)
        value[0] = 0;
    return 0;
}

namespace {

std::string EngineVersion() {
    int major, minor, build, revision;
    GetPafEngineVersion(major, minor, build, revision);
    char text[64];
    std::snprintf(text, sizeof(text), "%d.%d.%d.%d", major, minor, build, revision);
    return text;
}

std::string Bars(const char* fcc, const char* dpid, const char* customer, bool numeric) {
    char bars[80];
    int length = 0;
    if (BuildBarcode(fcc, dpid, customer, numeric ? 1 : 0, bars, &length) != 0)
        return "";
    return std::string(bars, static_cast<size_t>(length));
}

// "Barcode2:" (lenient) and "Barcode3:" (strict): identifier (8), format
// control code (2), table letter, customer information.
std::string BarcodeRequest(const char* argument, bool strict) {
    const size_t length = std::strlen(argument);
    if (length <= 9)
        return "";
    const std::string dpid(argument, 8), fcc(argument + 8, 2);
    bool valid = length > 10;
    bool numeric = false;
    if (valid) {
        const char table = argument[10];
        if (table == 'N' || table == 'n')
            numeric = true;
        else if (table != 'C' && table != 'c')
            valid = false;
    }
    const char* customer = length > 11 ? argument + 11 : "";
    if (strict) {
        const size_t n = std::strlen(customer);
        if ((fcc == "59" && n >= (numeric ? 9u : 6u)) || (fcc == "62" && n >= (numeric ? 16u : 11u)))
            valid = false;
        if (!valid)
            return "";
    }
    return Bars(fcc.c_str(), dpid.c_str(), customer, numeric);
}

// The database name of a version file ("PAF" when none) and its cycle and release.
std::string VersionName(const PafVersionFile& version) {
    std::string text = version.DatabaseName[0] ? version.DatabaseName : "PAF";
    if (version.cycle || version.release)
        text += " V" + std::to_string(version.cycle) + "." + std::to_string(version.release);
    return text;
}

std::string PafDirectory() {
    CorvaneConfig config;
    std::string directory;
    if (config.OpenKey(""))
        config.ReadValue("PafDir", directory);
    return directory;
}

}  // namespace

std::string PafVersionText(PafDb* db, bool fromPafDirWithDot) {
    PafVersionFile own;
    const PafVersionFile* version = db ? &db->GetPafVersion() : nullptr;
    bool fromPafDir = false;
    if (fromPafDirWithDot && (!version || version->status == ERR_PAF_NOT_OPEN)) {
        own.ReadVersionFile(PafDirectory().c_str(), false);
        version = &own;
        fromPafDir = true;
    }
    std::string text;
    const int status = version ? version->status : ERR_PAF_NOT_OPEN;
    if (status == 0) {
        text = VersionName(*version);
    } else if (status == ERR_PAF_OUT_OF_MEMORY || status == ERR_PAF_PATH_TOO_LONG || status == ERR_PAF_VERSION_OPEN ||
               status == ERR_PAF_NOT_OPEN || status == ERR_PAF_VERSION_READ) {
        text = "No PAF Version";
    } else {
        text = "Invalid PAF Version File";
    }
    if (fromPafDir)
        text += ".";
    return text;
}

bool GetCommonProperty(const char* name, std::string& value, PafDb* db) {
    value.clear();
    auto is = [&](const char* property) { return strcasecmp(name, property) == 0; };
    if (is("PafLibVersion")) {
        value = EngineVersion();
        return true;
    }
    if (is("PafEngineVersion")) {
        char host[256];
        GetComputerName_(host, sizeof(host));
        value = EngineVersion() + (host[0] ? std::string(" on ") + host : "");
        return true;
    }
    if (is("OutputFields")) {
        value = sAddressFieldNames;
        return true;
    }
    if (StartsWithNoCase(name, "Barcode:")) {
        const char* dpid = name + 8;
        bool digits = std::strlen(dpid) == 8;
        for (const char* c = dpid; digits && *c; ++c)
            digits = *c >= '0' && *c <= '9';
        if (digits) {
            value = Bars("11", dpid, "", false);
            return true;
        }
    }
    if (StartsWithNoCase(name, "Barcode2:")) {
        value = BarcodeRequest(name + 9, false);
        return true;
    }
    if (StartsWithNoCase(name, "Barcode3:")) {
        value = BarcodeRequest(name + 9, true);
        return true;
    }
    if (StartsWithNoCase(name, "ArfVersion:")) {
        PafVersionFile version;
        version.ReadVersionFile(name + 11, false);
        if (version.OkToOpen())
            value = VersionName(version);
        return true;
    }
    // The status of a directory's set: "Valid" when its version file reads as
    // that of a set that may be opened, else "Invalid" with the code why.
    if (StartsWithNoCase(name, "ArfStatus:")) {
        PafVersionFile version;
        version.ReadVersionFile(name + 10, false);
        value = version.OkToOpen() ? "Valid" : "Invalid (" + std::to_string(version.status) + ")";
        return true;
    }
    if (is("PafVersionInfo")) {
        value = PafVersionText(db, true);
        return true;
    }
    if (is("SortPlanDate")) {
        const std::string directory = PafDirectory();
        int month = 0, year = 0;
        if (db)
            db->GetSortPlanDates(directory.c_str(), month, year);
        else
            ReadSortPlanDates(directory.c_str(), month, year, nullptr);
        if (month && year) {
            char text[32];
            std::snprintf(text, sizeof(text), "%.2d/%d", month, year);
            value = text;
        }
        return true;
    }
    if (StartsWithNoCase(name, "GIFProperty:")) {
        const char* argument = name + 12;
        const char* colon = std::strchr(argument, ':');
        if (VarleyLoad(nullptr, 0) != 0 || !colon)
            return true;
        const std::string gif(argument, std::min<size_t>(static_cast<size_t>(colon - argument), 255));
        char path[256];
        if (!IsPlainFileName(gif.c_str()) || !PrependDirectory(path, db ? db->Database() : "", gif.c_str(), sizeof(path)) ||
            std::strlen(path) >= 253)
            return true;
        char text[256] = {};
        if (VarleyGetGeocodeFileProperties(path, colon + 1, text, sizeof(text)) == 0)
            value = text;
        return true;
    }
    return false;
}
