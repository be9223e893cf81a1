#pragma once

// The searcher of the UK plug-in: one per id that libwendle opens on a UK set.
// It lists addresses (GetAddress), formats delimited records, keeps the
// options as properties (every new searcher starts from the defaults and the
// configuration's TavroSvr/Properties, read once a process) and gives the
// texts of the plug-in's codes. The hint and address-search slots answer
// "no results"; validation, look-ups, popup hints, polygon search and
// geocode concordance are not served.

#include "addressfile/ArfPlugin.h"
#include "plugins/uk/UkArfDb.h"
#include "plugins/uk/UkArfRec.h"
#include "plugins/uk/UkList.h"
#include "plugins/uk/hints/UkHint.h"
#include "plugins/us/shared/ArfErrors.h"

#include <string>

class UkArfSearcher : public IArfSearcher {
  public:
    explicit UkArfSearcher(UkArfDb* database);
    ~UkArfSearcher() override = default;

    void Release() const override;
    IArfDb* GetArfDb() const override { return pDb; }
    int LookupAddress(const char*, char*, int, int) override { return ERR_ARF_NOT_YET_IMPLEMENTED; }
    int FixLastLine(const char*, char*, int) override { return ERR_ARF_NOT_YET_IMPLEMENTED; }
    int ValidatePartialAddress(const char*, char*, int) override { return ERR_ARF_NOT_YET_IMPLEMENTED; }
    int GetAddress(const char* request, char* output, int size) override;
    int GetNextAddress(char* output, int size) override;
    int GetPopupHint(const char*, const char*, int, char* output, int size) override;
    int GetNextPopupHint(char* output, int size) override;
    int GetAddressHint(const char* localityLine, const char* addressLine, char* output, int size) override;
    int GetNextAddressHint(char* output, int size) override;
    int GetFindStatus() const override { return oHint.DoGetFindStatus(); }
    int GetParsedAddress(char* output, int size) const override;
    int GetProperties(const char* name, char* value, int size) override;
    int PutProperties(const char* name, const char* value, char* error, int errorSize) override;
    int ValidateFullAddress(const char* input, char* output, int size, int flags, char* errorText) override;
    int FormatAddress(const char* input, char* output, int options, int size) override;
    int SetGeographicalCodes(const char* codes, char* error, int errorSize) override;
    int BeginPolygonSearch(const char*, const char*) override { return ERR_ARF_NOT_YET_IMPLEMENTED; }
    int GetNextAddressInPolygon(char*, int) override { return ERR_ARF_NOT_YET_IMPLEMENTED; }
    int GetSearchStatistics(const char*, const char*, const char*, const char*, char*, int) override {
        return ERR_ARF_NOT_YET_IMPLEMENTED;
    }
    int CopyProperties(const IArfSearcher* other) override;
    int GetErrorDescription(char* output, int code, int size) const override;
    int BeginGifConcordance(const char*, const char*, const char*, const char*, char*, int) override {
        return ERR_ARF_NOT_YET_IMPLEMENTED;
    }
    int GetNextGifConcordance(char*, int, char*, int, double*) override { return ERR_ARF_NOT_YET_IMPLEMENTED; }
    int BeginAddressSearch(const char* input) override;
    int GetNextAddressSearch(char* output, int size) override;

    const UkSearcherOptions& Options() const { return oOptions; }

    // Tests: the next searcher reads TavroSvr/Properties from the configuration again.
    static void ForgetConfiguredProperties();

  private:
    void ReadPropertiesFromRegistry();
    void GetProperty(const char* name, std::string& value) const;

    UkArfDb* pDb;
    UkSearcherOptions oOptions;
    UkHint oHint;
    UkList oList;
    PendingResult oPendingEntry;
};
