#pragma once
// The contract between libwendle and a country plug-in. A plug-in is a shared
// library that exports GetDb, GetSearcher, CanUnloadNow and (optionally)
// GetOtherProperties under these plain names, and implements IArfDb (one
// opened reference-file directory) and IArfSearcher (the searches of one id
// over such a database).
//
// Ownership: objects are made only by the plug-in's exports and destroyed only
// by their own Release, inside the plug-in, which counts its live objects.
// libwendle never deletes them. A searcher refers to the database it was made
// over and does not own it. The cell behind OpenCount belongs to libwendle.
//
// Results: every int result is 0 or an error code of the plug-in. Output goes
// into caller buffers given as a pointer and an int size that counts the
// terminating NUL; a plug-in writes text that fits or fails with a code.

class IArfDb {
  public:
    virtual ~IArfDb() {}
    virtual void Release() const = 0;
    // The directory given to the last successful Open, exactly as given.
    virtual const char* ArfPath() const = 0;
    // "AU", "NZ", "US", "UK" or another country code of the plug-in.
    virtual const char* CountryCode() const = 0;
    // The holders' count, kept by libwendle.
    virtual int& OpenCount() = 0;
    // The open type of the last Open (1 disk, 2 memory, 3 mapped, 4 caller's memory).
    virtual int GetOpenType() const = 0;
    // Opens the reference-file set of the directory; a reason in error on failure.
    virtual int Open(const char* directory, int openType, char* error, unsigned long errorSize) = 0;
    virtual void Close() = 0;
    // A free command channel; libwendle does not call it.
    virtual int DoOther(const char* command, char* output, int size) = 0;
};

class IArfSearcher {
  public:
    virtual ~IArfSearcher() {}
    virtual void Release() const = 0;
    virtual IArfDb* GetArfDb() const = 0;
    // amas non-zero: apply the AMAS rules.
    virtual int LookupAddress(const char* input, char* output, int size, int amas) = 0;
    virtual int FixLastLine(const char* input, char* output, int size) = 0;
    virtual int ValidatePartialAddress(const char* input, char* output, int size) = 0;
    virtual int GetAddress(const char* request, char* output, int size) = 0;
    virtual int GetNextAddress(char* output, int size) = 0;
    virtual int GetPopupHint(const char* localityLine, const char* streetLine, int flags, char* output,
                             int size) = 0;
    virtual int GetNextPopupHint(char* output, int size) = 0;
    virtual int GetAddressHint(const char* localityLine, const char* streetLine, char* output, int size) = 0;
    virtual int GetNextAddressHint(char* output, int size) = 0;
    // The status of the last find; not an error code.
    virtual int GetFindStatus() const = 0;
    virtual int GetParsedAddress(char* output, int size) const = 0;
    virtual int GetProperties(const char* name, char* value, int size) = 0;
    virtual int PutProperties(const char* name, const char* value, char* error, int errorSize) = 0;
    virtual int ValidateFullAddress(const char* input, char* output, int size, int flags, char* errorText) = 0;
    // The options come before the size.
    virtual int FormatAddress(const char* input, char* output, int options, int size) = 0;
    virtual int SetGeographicalCodes(const char* codes, char* error, int errorSize) = 0;
    virtual int BeginPolygonSearch(const char* polygon, const char* point) = 0;
    virtual int GetNextAddressInPolygon(char* output, int size) = 0;
    virtual int GetSearchStatistics(const char* text1, const char* text2, const char* text3, const char* text4,
                                    char* output, int size) = 0;
    // Takes over every option of another searcher of the same plug-in.
    virtual int CopyProperties(const IArfSearcher* other) = 0;
    virtual int GetErrorDescription(char* output, int code, int size) const = 0;
    virtual int BeginGifConcordance(const char* text1, const char* text2, const char* text3, const char* text4,
                                    char* output, int size) = 0;
    virtual int GetNextGifConcordance(char* output1, int size1, char* output2, int size2, double* value) = 0;
    virtual int BeginAddressSearch(const char* input) = 0;
    virtual int GetNextAddressSearch(char* output, int size) = 0;
};

extern "C" {
// The plug-in's exports.
using GetDbProc = IArfDb*();
using GetSearcherProc = IArfSearcher*(IArfDb* db);
using CanUnloadNowProc = int();
using GetOtherPropertiesProc = int(const char* name, char* value, int size);
}

// The entry points of one plug-in, all null until bound.
struct ArfPluginFunctions {
    GetDbProc* GetDb = nullptr;
    GetSearcherProc* GetSearcher = nullptr;
    CanUnloadNowProc* CanUnloadNow = nullptr;
    GetOtherPropertiesProc* GetOtherProperties = nullptr;
};
