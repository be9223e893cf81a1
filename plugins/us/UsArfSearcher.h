#pragma once

// The searcher of the US plug-in: one per id that libwendle opens on a US set.
// It runs the structured search for LookupAddress, the address lists for
// GetAddress, validates a whole address through the US address grammar of
// libmarrel ("_UsAddress.grm"), formats delimited records, keeps the options
// as properties and gives the texts of the plug-in's codes. The type-ahead
// hint and free-text address-search slots walk the results of its UsHint.

#include "addressfile/ArfPlugin.h"
#include "bindings/stanlib/StanRtWrapper.h"
#include "plugins/us/UsArfDb.h"
#include "plugins/us/UsArfRec.h"
#include "plugins/us/UsArfSearch.h"
#include "plugins/us/UsList.h"
#include "plugins/us/hints/UsHint.h"
#include "plugins/us/shared/ArfErrors.h"

#include <string>
#include <vector>

class UsArfSearcher : public IArfSearcher {
  public:
    explicit UsArfSearcher(UsArfDb* database);
    ~UsArfSearcher() override;

    void Release() const override;
    IArfDb* GetArfDb() const override { return pDb; }
    int LookupAddress(const char* input, char* output, int size, int flags) override;
    int FixLastLine(const char*, char*, int) override { return ERR_ARF_NOT_YET_IMPLEMENTED; }
    int ValidatePartialAddress(const char*, char*, int) override { return ERR_ARF_NOT_YET_IMPLEMENTED; }
    int GetAddress(const char* request, char* output, int size) override;
    int GetNextAddress(char* output, int size) override;
    int GetPopupHint(const char*, const char*, int, char* output, int size) override;
    int GetNextPopupHint(char* output, int size) override;
    int GetAddressHint(const char* localityLine, const char* streetLine, char* output, int size) override;
    int GetNextAddressHint(char* output, int size) override;
    int GetFindStatus() const override { return 0; }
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
    int CopyProperties(const IArfSearcher*) override { return 0; }
    int GetErrorDescription(char* output, int code, int size) const override;
    int BeginGifConcordance(const char*, const char*, const char*, const char*, char*, int) override {
        return ERR_ARF_NOT_YET_IMPLEMENTED;
    }
    int GetNextGifConcordance(char*, int, char*, int, double*) override { return ERR_ARF_NOT_YET_IMPLEMENTED; }
    int BeginAddressSearch(const char* input) override;
    int GetNextAddressSearch(char* output, int size) override;

    const UsSearcherOptions& Options() const { return oOptions; }

  private:
    bool GetProperty(const char* name, std::string& value) const;

    UsArfDb* pDb;
    UsSearcherOptions oOptions;
    UsArfSearch oSearch;
    UsList oList;
    UsHint oHint;
    StanRtWrapper oStanClient;
    PendingResult oPendingEntry;
    PendingResult oPendingHint;
    // Gives the next hint result, or the one a too small buffer left.
    int NextHint(char* output, int size);
    // The cities of the state read whose names are one letter (the first
    // letter too) from the words typed as the city of a line whose city the
    // first reading found nowhere, or from those words with up to two words
    // before them; none for another line. Without a ZIP code and none so
    // near, the one city two letters from them (slips 2, typedCity the words
    // read as it), none where more are.
    std::vector<std::string> CandidateCities(const std::string& record, char delimiter, const std::string& typed,
                                             int& slips, std::string& typedCity);
    // The most of them read again.
    static constexpr size_t kMostNearCities = 3;
    // The fewest letters of a city typed with two slips.
    static constexpr size_t kLeastTwiceSlippedCity = 7;
    // The grammar's record of the line, with its prefixes, into output.
    int Standardise(const std::string& text, char* output, int size, char* errorText);
};
