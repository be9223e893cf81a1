#pragma once

// The report library libtansy as the upload batch uses it: loaded at run time
// by its base name and bound to its report entry points. One instance of the
// service; its users serialise the calls themselves (the library holds one
// report specification for all callers).

#include <string>

class ReportLib {
  public:
    explicit ReportLib(const char* baseName = "tansy");
    ReportLib(const ReportLib&) = delete;
    ReportLib& operator=(const ReportLib&) = delete;

    // 0 when the library is held (loaded now or before); 990 with a message
    // naming the library when it cannot be loaded or lacks an entry point.
    int Load(std::string& message);
    bool IsLoaded() const { return handle != nullptr; }
    void Unload();

    // Reads a report specification file into the library's specification.
    int (*reportLoadSpec)(const char* path, char* errorText) = nullptr;
    // Runs the reports of that specification; the progress callback may be null.
    int (*reportReport)(char* errorText, int (*progress)(int)) = nullptr;

  private:
    std::string baseName;
    void* handle = nullptr;
};

extern ReportLib gReportLib;
