#pragma once

// Run-time binding of the outside single-line search library libloftus: 14
// required qzso* exports and two optional refresh exports, looked up by name.
// Loaded once at start-up and unloaded at shutdown, never reloaded.

#include "bindings/searchone/SearchOneFunctions.h"
#include "common/LibraryWrapper.h"

class SearchOneLib : public LibraryWrapper {
  public:
    SearchOneLib();
    explicit SearchOneLib(const char* fileName);

    // 0 when loaded (or already loaded), 990 or 991.
    int Load(char* error, int size);
    // The optional exports stay null when missing.
    bool LoadFunctions(char* errorText) override;

    QzsoOpenTextFileProc* qzsoOpenTextFile = nullptr;
    QzsoOpenTextFileWProc* qzsoOpenTextFileW = nullptr;
    QzsoOpenDatabaseProc* qzsoOpenDatabase = nullptr;
    QzsoOpenDatabaseWProc* qzsoOpenDatabaseW = nullptr;
    QzsoOpenNamedDataProc* qzsoOpenNamedData = nullptr;
    QzsoOpenNamedDataWProc* qzsoOpenNamedDataW = nullptr;
    QzsoBeginSearchProc* qzsoBeginSearch = nullptr;
    QzsoBeginSearchWProc* qzsoBeginSearchW = nullptr;
    QzsoGetNextResultProc* qzsoGetNextResult = nullptr;
    QzsoGetNextResultWProc* qzsoGetNextResultW = nullptr;
    QzsoCloseProc* qzsoClose = nullptr;
    QzsoGetLastErrorProc* qzsoGetLastError = nullptr;
    QzsoGetPropertyProc* qzsoGetProperty = nullptr;
    QzsoSetPropertyProc* qzsoSetProperty = nullptr;
    QzsoRefreshNamedDataProc* qzsoRefreshNamedData = nullptr;
    QzsoRefreshNamedDataWProc* qzsoRefreshNamedDataW = nullptr;

  private:
    void ClearFunctions() override;
};

extern SearchOneLib gSoapsvr_SearchOneLib;
