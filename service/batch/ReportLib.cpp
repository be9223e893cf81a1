// Loading and binding of the report library.

#include "service/batch/ReportLib.h"

#include "common/LibraryWrapper.h"

ReportLib gReportLib;

// A null name becomes an empty one, because building a std::string from null is undefined.
ReportLib::ReportLib(const char* name) : baseName(name ? name : "") {}

int ReportLib::Load(std::string& message) {
    message.clear();
    if (handle) return 0;
    std::string file = "lib" + baseName + ".so";
    // The loader gets the base name; the "lib...so" form serves the messages.
    void* h = QZDLL::FixNameAndLoad(baseName.c_str());
    if (!h) {
        char why[256] = "";
        QZDLL::GetError(why, sizeof why);
        message = "Cannot load the report library " + file + (why[0] ? std::string(": ") + why : std::string());
        return ERR_LIBWRAP_LOADLIBRARY;
    }
    auto loadSpec = reinterpret_cast<int (*)(const char*, char*)>(QZDLL::GetProc(h, "reportLoadSpec"));
    auto report = reinterpret_cast<int (*)(char*, int (*)(int))>(QZDLL::GetProc(h, "reportReport"));
    // Both pointers stay in locals until both are known, so a failed Load releases the library and
    // leaves the members null. If both are missing, reportLoadSpec is the one named.
    if (!loadSpec || !report) {
        QZDLL::Unload(h);
        message = "The report library " + file + " lacks " + (loadSpec ? "reportReport" : "reportLoadSpec");
        return ERR_LIBWRAP_LOADLIBRARY;
    }
    reportLoadSpec = loadSpec;
    reportReport = report;
    handle = h;
    return 0;
}

void ReportLib::Unload() {
    if (!handle) return;
    QZDLL::Unload(handle);
    handle = nullptr;
    reportLoadSpec = nullptr;
    reportReport = nullptr;
}
