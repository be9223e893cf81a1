#pragma once

// The AU/NZ searcher: one per id of the address-file library, over the shared
// database of a reference-file directory. It owns the search options of its
// id, four standardiser clients and the engines of the address search.

#include "plugins/anz/hints/FindPaf2Popup.h"
#include "plugins/anz/plugin/FindPafOptions.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/plugin/WordFunctions.h"

#include "addressfile/ArfPlugin.h"
#include "bindings/stanlib/StanRtWrapper.h"

#include <memory>
#include <string>

class AnzSearch;
class FindPaf2Concordance;
class FindPaf2Polygon;

class FindPaf2 : public IArfSearcher {
public:
    explicit FindPaf2(PafDb& database);
    ~FindPaf2() override;

    void Release() const override;
    IArfDb* GetArfDb() const override { return &db; }
    int LookupAddress(const char* input, char* output, int size, int amas) override;
    int FixLastLine(const char* input, char* output, int size) override;
    int ValidatePartialAddress(const char* input, char* output, int size) override;
    int GetAddress(const char* request, char* output, int size) override;
    int GetNextAddress(char* output, int size) override;
    int GetPopupHint(const char* localityLine, const char* streetLine, int flags, char* output, int size) override;
    int GetNextPopupHint(char* output, int size) override;
    int GetAddressHint(const char* localityLine, const char* streetLine, char* output, int size) override;
    int GetNextAddressHint(char* output, int size) override;
    int GetFindStatus() const override;
    int GetParsedAddress(char* output, int size) const override;
    int GetProperties(const char* name, char* value, int size) override;
    int PutProperties(const char* name, const char* value, char* error, int errorSize) override;
    int ValidateFullAddress(const char* input, char* output, int size, int flags, char* errorText) override;
    int FormatAddress(const char* input, char* output, int options, int size) override;
    int SetGeographicalCodes(const char* codes, char* error, int errorSize) override;
    int BeginPolygonSearch(const char* polygon, const char* point) override;
    int GetNextAddressInPolygon(char* output, int size) override;
    int GetSearchStatistics(const char* text1, const char* text2, const char* text3, const char* text4,
                            char* output, int size) override;
    int CopyProperties(const IArfSearcher* other) override;
    int GetErrorDescription(char* output, int code, int size) const override;
    int BeginGifConcordance(const char* text1, const char* text2, const char* text3, const char* text4,
                            char* output, int size) override;
    int GetNextGifConcordance(char* output1, int size1, char* output2, int size2, double* value) override;
    int BeginAddressSearch(const char* input) override;
    int GetNextAddressSearch(char* output, int size) override;

    void ReadPropertiesFromRegistry(bool again);
    // Forgets the defaults read from the configuration (read once for every
    // searcher of the loaded plug-in): the next searcher reads them again. An
    // unloaded plug-in forgets them with its other state; tests that link the
    // plug-in's objects call this to start afresh.
    static void ForgetConfiguredDefaults();
    // The find status of the type-ahead hints (the "FindStatus" property).
    void SetFindStatus(int status);
    int SetOldPostcodeGif(const char* value, char* error, int size);
    const FindPafOptions& Options() const { return options; }
    PafDb& Database() const { return db; }

    // The property value of a name; false when no property answers it.
    std::string GetPropertyInfo(int index);

    // How many second readings were searched for (each a free-text search).
    size_t SecondReadingSearches() const { return secondReadingSearches; }

private:
    // The second reading of a typed Australian address that the grammar's
    // reading left without a point (lenient validation): the free-text
    // search's first candidate, when the typed text bears it out and no
    // other candidate does or ranks with it, validated in its own words.
    // True when output then holds its answer. Lines of more than
    // kSecondReadingWords words are not searched.
    static constexpr size_t kSecondReadingWords = 16;
    static constexpr size_t kSecondReadingCombinations = 5000;
    bool SecondReading(const std::string& typed, char* output, int size, int flags, char* errorText);
    // New Zealand: a line that names no point read again mended
    // (NzMendedLine: its place after the street, a glued house split, a word
    // typed twice once); true when that names one.
    // New Zealand, lenient: a line that names no point answered as strict
    // mode answers it (a point read as typed, that the readings of slips
    // found doubtful beside others).
    bool NzStrictReading(const char* typed, char delimiter, char* output, int size, int flags, char* errorText);
    bool NzTypeApartReading(const std::string& readable, char delimiter, char* output, int size, int flags,
                            char* errorText);
    bool NzMendedReading(const std::string& readable, char delimiter, char* output, int size, int flags,
                             char* errorText);
    void ClearError(bool alsoResult);
    int CopyResult(char* output, int size);
    bool GetPropertyValue(const char* name, std::string& value);
    int PutPropertyValue(const char* name, const char* value, char* error, int errorSize);

    PafDb& db;
    StanRtWrapper hintClient;
    StanRtWrapper formatClient;
    // "_TavroFormat.grm" on a client of its own, so that formatting by both
    // grammars in turn does not close and compile each again on every call.
    StanRtWrapper tavroClient;
    StanRtWrapper validateClient;
    StanRtWrapper engineClient;
    FindPafOptions options;
    FindPaf2Popup popup;
    bool lastHintWasPopup = false;
    std::string lastResult;
    int lastError = 0;
    std::string lastErrorDetail;
    void* validateObject = nullptr;
    void* listObject = nullptr;
    void* hintObject = nullptr;
    std::unique_ptr<AnzSearch> search;  // the free-text search
    std::unique_ptr<AnzSearch> readingSearch;  // the same for second readings, made when first needed
    bool inSecondReading = false;
    size_t secondReadingSearches = 0;
    std::unique_ptr<FindPaf2Polygon> polygon;  // polygon and radius searches, their statistics
    std::unique_ptr<FindPaf2Concordance> concordance;  // geography concordances
};

// Parses a comma-separated list of geocode fields into requests; the first
// failure leaves the list empty and returns its code with its text.
int SetGeographicalCodes_(const PafDb& db, std::vector<GeocodeDef>& requests, const char* list, std::string& error);

// The built-in text of a code of the plug-in; null when it has none.
const char* AnzErrorText(int code);
