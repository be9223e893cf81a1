// The AU/NZ searcher: construction, the interface slots, full validation,
// formatting, geocode requests and error descriptions.

#include "plugins/anz/plugin/FindPaf2.h"

#include "plugins/anz/hints/FindPaf2Hint.h"

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/FindPaf2List.h"
#include "plugins/anz/plugin/GeocodeAssignment.h"
#include "plugins/anz/plugin/PluginFrame.h"
#include "plugins/anz/plugin/ResultRecords.h"
#include "plugins/anz/polygon/FindPaf2Concordance.h"
#include "plugins/anz/polygon/FindPaf2Polygon.h"
#include "plugins/anz/search/AnzSearch.h"
#include "plugins/anz/validate/AnzValidate.h"
#include "plugins/anz/validate/NzWords.h"
#include "plugins/anz/validate/TypedAddress.h"

#include "common/Portability.h"
#include "common/config/CorvaneConfig.h"
#include "common/strings/StringTemplates.h"
#include "common/text/CharSets.h"
#include "common/text/KeyboardMarks.h"
#include "common/threads/QZMutex.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

namespace {

// The defaults read from the configuration, once for all searchers of the
// loaded plug-in: texts of a name, "=" and a value.
std::vector<std::string>& PropertySettings() {
    static std::vector<std::string> settings;
    return settings;
}

// The configured "MaxTokenCombinations" (0: not given), read with them.
unsigned& ConfiguredMaxTokenCombinations() {
    static unsigned most = 0;
    return most;
}

QZMutex& PropertySettingsMutex() {
    static QZMutex mutex;
    return mutex;
}

// Copies a text cut to size - 1 characters (nothing for size 0 or less).
void CopyCut(const std::string& text, char* output, int size) {
    if (output && size > 0)
        ConcatStrings(output, static_cast<size_t>(size), text.c_str());
}

// The position just after the n-th delimiter of a text; npos when it has fewer.
size_t AfterDelimiter(const std::string& text, char delimiter, int n) {
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        at = text.find(delimiter, at);
        if (at == std::string::npos)
            return at;
        ++at;
    }
    return at;
}

}  // namespace

FindPaf2::FindPaf2(PafDb& database) : db(database), popup(database, options) {
    validateObject = NewValidateObject(db, options);
    listObject = NewListObject(db, options, engineClient);
    hintObject = NewHintObject(db, options, listObject, engineClient);
    search = std::make_unique<AnzSearch>(db, options, listObject, engineClient, gbNz != 0);
    polygon = std::make_unique<FindPaf2Polygon>(db, options, engineClient);
    concordance = std::make_unique<FindPaf2Concordance>(db, options);
    ReadPropertiesFromRegistry(false);
    // The most readings one free-text search puts together.
    unsigned most;
    {
        QZScopedLock lock(PropertySettingsMutex(), true);
        most = ConfiguredMaxTokenCombinations();
    }
    if (most > 0)
        search->SetMaxTokenCombinations(most);
}

FindPaf2::~FindPaf2() {
    concordance.reset();
    polygon.reset();
    search.reset();
    DeleteHintObject(hintObject);
    DeleteListObject(listObject);
    DeleteValidateObject(validateObject);
    if (!bDllProcessDetach) {
        hintClient.Unload();
        formatClient.Unload();
        tavroClient.Unload();
        validateClient.Unload();
        engineClient.Unload();
    }
}

void FindPaf2::Release() const {
    delete this;
    DecrementSearcherObjectCount();
}

void FindPaf2::ClearError(bool alsoResult) {
    lastError = 0;
    lastErrorDetail.clear();
    if (alsoResult)
        lastResult.clear();
}

int FindPaf2::CopyResult(char* output, int size) {
    return CopyText(lastResult, output, size);
}

void FindPaf2::ForgetConfiguredDefaults() {
    QZScopedLock lock(PropertySettingsMutex(), true);
    PropertySettings().clear();
    ConfiguredMaxTokenCombinations() = 0;
}

void FindPaf2::ReadPropertiesFromRegistry(bool again) {
    QZScopedLock lock(PropertySettingsMutex(), true);
    std::vector<std::string>& settings = PropertySettings();
    if (again || settings.empty()) {
        settings.clear();
        ConfiguredMaxTokenCombinations() = 0;
        CorvaneConfig config;
        if (config.OpenKey("TavroSvr")) {
            std::string value;
            unsigned number = 0;
            if (config.ReadValueI("MaxTokenCombinations", number))
                ConfiguredMaxTokenCombinations() = number;
            if (config.ReadValueI("TimeLimit", number))
                settings.push_back("TimeLimit=" + std::to_string(number));
            if (config.ReadValue("Compliance Type", value))
                settings.push_back("ComplianceType=" + value);
            if (config.ReadValue("Output Type", value))
                settings.push_back("OutputType=" + value);
            if (config.ReadValueI("MaxAddressesReturned", number))
                settings.push_back("MaxAddressesReturned=" + std::to_string(number));
            if (config.ReadValue("AllowDiffLengths", value))
                settings.push_back("AllowDiffLengths=" + value);
        }
        CorvaneConfig properties;
        if (properties.OpenKey("TavroSvr/Properties")) {
            std::vector<std::string> names, values;
            properties.EnumerateValues(names, values);
            for (size_t i = 0; i < names.size(); ++i)
                settings.push_back(names[i] + "=" + values[i]);
        }
        if (settings.empty())
            settings.emplace_back();
    }
    std::string allowDiffLengths;
    for (const std::string& setting : settings) {
        const size_t equals = setting.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string name = setting.substr(0, equals), value = setting.substr(equals + 1);
        if (strcasecmp(name.c_str(), "AllowDiffLengths") == 0)
            allowDiffLengths = value;
        else
            PutProperties(name.c_str(), value.c_str(), nullptr, 0);
    }
    const char* text = allowDiffLengths.c_str();
    ReadAllowDiffLengths(text, options.aiAllowedDifferences, FindPafOptions::kAllowedDifferences);
}

// ---------------------------------------------------------------------------
// Engines

int FindPaf2::LookupAddress(const char* input, char* output, int size, int amas) {
    ClearError(true);
    // The AMAS flag holds for this call only: every option that switching it
    // changes is put back afterwards, whatever the validation answered.
    bool* const switched[] = {&options.bAmas,           &options.bSearchBorderLocalities,
                              &options.bResolveGroupAmbiguity, &options.bSearchStateOnly,
                              &options.bSearchHouseNumAsOther, &options.bSearchPostcodes,
                              &options.bLooseMatching};
    bool saved[std::size(switched)];
    for (size_t i = 0; i < std::size(switched); ++i)
        saved[i] = *switched[i];
    options.AmasCompliant(amas != 0);
    const int rc = DoAllocateDpid(validateObject, input, output, size > 0 ? static_cast<unsigned long>(size) : 0);
    for (size_t i = 0; i < std::size(switched); ++i)
        *switched[i] = saved[i];
    if (rc)
        lastError = rc;
    return rc;
}

namespace {

// The validator writes into a work buffer of 1024 bytes; the caller gets it
// cut to its size.
int IntoWorkBuffer(int (*call)(void*, const char*, char*, unsigned long), void* validator, const char* input,
                   char* output, int size) {
    char work[1024];
    const int rc = call(validator, input, work, sizeof(work));
    if (rc == 0 && output && size > 0)
        ConcatStrings(output, static_cast<size_t>(size), work);
    return rc;
}

}  // namespace

int FindPaf2::FixLastLine(const char* input, char* output, int size) {
    ClearError(true);
    const int rc = IntoWorkBuffer(DoFixLastLine, validateObject, input, output, size);
    if (rc)
        lastError = rc;
    return rc;
}

int FindPaf2::ValidatePartialAddress(const char* input, char* output, int size) {
    ClearError(true);
    const int rc = IntoWorkBuffer(DoValidatePartialAddress, validateObject, input, output, size);
    if (rc)
        lastError = rc;
    return rc;
}

int FindPaf2::GetAddress(const char* request, char* output, int size) {
    ClearError(false);
    const int rc = DoGetAddress(listObject, request, lastResult, lastErrorDetail);
    if (rc) {
        lastError = rc;
        return rc;
    }
    return CopyResult(output, size);
}

int FindPaf2::GetNextAddress(char* output, int size) {
    ClearError(false);
    const int rc = DoGetNextAddress(listObject, lastResult, lastErrorDetail);
    if (rc) {
        lastError = rc;
        return rc;
    }
    return CopyResult(output, size);
}

int FindPaf2::GetPopupHint(const char* localityLine, const char* streetLine, int flags, char* output, int size) {
    ClearError(true);
    lastHintWasPopup = true;
    const int rc = popup.GetPopupHint_(hintClient, localityLine, streetLine, flags, lastResult, lastErrorDetail);
    if (rc) {
        lastError = rc;
        return rc;
    }
    return CopyResult(output, size);
}

int FindPaf2::GetNextPopupHint(char* output, int size) {
    ClearError(true);
    const int rc = popup.GetNextPopupHint_(lastResult);
    if (rc) {
        lastError = rc;
        return rc;
    }
    return CopyResult(output, size);
}

int FindPaf2::GetAddressHint(const char* localityLine, const char* streetLine, char* output, int size) {
    ClearError(false);
    lastHintWasPopup = false;
    const int rc = DoGetAddressHint(hintObject, hintClient, localityLine, streetLine, lastResult, lastErrorDetail);
    if (rc) {
        lastError = rc;
        return rc;
    }
    return CopyResult(output, size);
}

int FindPaf2::GetNextAddressHint(char* output, int size) {
    ClearError(false);
    const int rc = DoGetNextAddressHint(hintObject, lastResult);
    if (rc) {
        lastError = rc;
        return rc;
    }
    return CopyResult(output, size);
}

int FindPaf2::GetFindStatus() const {
    return DoGetFindStatus(hintObject);
}

void FindPaf2::SetFindStatus(int status) {
    DoSetFindStatus(hintObject, status);
}

int FindPaf2::GetParsedAddress(char* output, int size) const {
    const PafRec& parsed = lastHintWasPopup ? popup.ParsedAddress() : DoGetHintParsedAddress(hintObject);
    std::string record;
    parsed.WriteDelimited(record, options.cDelimiter, true, db.Codes(), options.iFormatOptions, gbNz != 0);
    const int rc = CopyText(record, output, size);
    if (rc || !options.bXmlOutput)
        return rc;
    return ConvertDelimitedToXml(options.cDelimiter, output, size);
}

int FindPaf2::BeginPolygonSearch(const char* polygonText, const char* start) {
    ClearError(false);
    const int rc = polygon->BeginPolygonSearch_(polygonText, start);
    if (rc)
        lastError = rc;
    return rc;
}

// A line that does not fit the caller's area is refused with 601 and kept as
// the last result; the search has moved on past it.
int FindPaf2::GetNextAddressInPolygon(char* output, int size) {
    ClearError(true);
    const int rc = polygon->GetNextAddressInPolygon_(lastResult);
    if (rc) {
        lastError = rc;
        return rc;
    }
    return CopyResult(output, size);
}

int FindPaf2::GetSearchStatistics(const char* kind, const char* statistics, const char* polygonText,
                                  const char* start, char* output, int size) {
    ClearError(true);
    if (output && size > 0)
        output[0] = 0;
    const int rc = polygon->GetSearchStatistics_(kind, statistics, polygonText, start, lastResult);
    if (rc) {
        lastResult.clear();
        lastError = rc;
        return rc;
    }
    return CopyResult(output, size);
}

int FindPaf2::BeginGifConcordance(const char* inputField, const char* inputValues, const char* outputFields,
                                  const char* proportion, char* notFound, int size) {
    ClearError(false);
    const int rc = concordance->BeginGifConcordance_(inputField, inputValues, outputFields, proportion, notFound,
                                                     size, lastErrorDetail);
    if (rc)
        lastError = rc;
    return rc;
}

int FindPaf2::GetNextGifConcordance(char* field, int fieldSize, char* value, int valueSize, double* share) {
    ClearError(false);
    return concordance->GetNextGifConcordance_(field, fieldSize, value, valueSize, share);
}

int FindPaf2::BeginAddressSearch(const char* input) {
    ClearError(false);
    lastHintWasPopup = false;
    const int rc = search->BeginAddressSearch_(input, lastErrorDetail);
    if (rc)
        lastError = rc;
    return rc;
}

int FindPaf2::GetNextAddressSearch(char* output, int size) {
    ClearError(false);
    const int rc = search->GetNextAddressSearch_(lastResult, lastErrorDetail);
    if (rc) {
        lastError = rc;
        return rc;
    }
    return CopyResult(output, size);
}

int FindPaf2::CopyProperties(const IArfSearcher* other) {
    const FindPaf2* source = dynamic_cast<const FindPaf2*>(other);
    if (!source || source == this)
        return 0;
    options = source->options;
    // The geocode requests read the files of this searcher's own directory
    // (after a reload the other searcher's directory is the old one).
    for (GeocodeDef& request : options.vGeographicalCodes) {
        GeocodeDef resolved;
        std::string error;
        const std::string gif = request.acGif, field = request.sField;
        if (resolved.InitGeocodeDef(gif.c_str(), field.c_str(), db, error) == 0) {
            resolved.vPoiSets = request.vPoiSets;
            resolved.vPoiFieldNumbers = request.vPoiFieldNumbers;
            request = resolved;
        }
    }
    if (options.oOldPostcodeGif.acGif[0] || !options.oOldPostcodeGif.sField.empty()) {
        GeocodeDef resolved;
        std::string error;
        const std::string gif = options.oOldPostcodeGif.acGif, field = options.oOldPostcodeGif.sField;
        if (resolved.InitGeocodeDef(gif.c_str(), field.c_str(), db, error) == 0)
            options.oOldPostcodeGif = resolved;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Validation of a whole address by the address grammar

namespace {

// A grammar's line that a library call ended with "Error:" and a text (an
// id that cannot be opened, a failing geocode request or look-up): the
// caller gets that call's own code with the text, not the standardiser's
// 1508.
int GrammarFailure(const StanRtWrapper& client, int rc, const char* errorText) {
    const int code = client.LastStanCode();
    if (rc == ERR_STANRTWRAPPER_STAN && code < 0 && code != INT_MIN && errorText &&
        std::strncmp(errorText, "Error:", 6) == 0)
        return -code;
    return rc;
}

}  // namespace

int FindPaf2::ValidateFullAddress(const char* input, char* output, int size, int flags, char* errorText) {
    ClearError(true);
    if (!output || size <= 0)
        return ERR_PAF_BUFFER_TOO_SMALL;
    if (options.FilterPoiOnly()) {
        // A point-of-interest name with its location: no grammar.
        const int poi = DoValidatePOI(validateObject, input, output, static_cast<unsigned long>(size));
        if (poi)
            lastError = poi;
        return poi;
    }
    int rc = validateClient.Load(errorText);
    if (rc)
        return rc;
    // A grammar that cannot be opened keeps its code and the standardiser's
    // text naming the file, for the caller and for the description of the code.
    char openError[256] = "";
    if (db.GetPafVersion().databaseKind == DatabaseGnaf) {
        rc = validateClient.OpenGrammar("_GnafAddress.grm", openError);
        if (rc && validateClient.OpenGrammar("_ArfAddress.grm", nullptr) == 0)
            rc = 0;
    } else {
        rc = validateClient.OpenGrammar(gbNz ? "_NzAddress.grm" : "_ArfGeocode.grm", openError);
    }
    if (rc) {
        openError[255] = 0;
        if (errorText)
            std::memcpy(errorText, openError, std::strlen(openError) + 1);
        lastError = rc;
        lastErrorDetail = openError;
        return rc;
    }
    db.HoldGrammar(validateClient.CurrentGrammar());

    struct Parameter {
        const char* name;
        std::string value;
        bool set;
    };
    const char* filter = options.FilterStreetsOnly() ? "Streets" : options.FilterPostalOnly() ? "Postal" : "";
    const Parameter parameters[] = {
        {"PARAMETERS", options.sValidateAddressOptions, !options.sValidateAddressOptions.empty()},
        {"PARAMETER:paramRecordFormatOptions", std::to_string(options.iFormatOptions), options.iFormatOptions != 0},
        {"PARAMETER:paramAddressFilter", filter, true},
        {"PARAMETER:paramValidateLocality", "True", (flags & 4) != 0},
        {"PARAMETER:paramGifFilter", options.sGeographicalCodesFilter, !options.sGeographicalCodesFilter.empty()},
    };
    for (const Parameter& p : parameters)
        if (p.set && (rc = validateClient.PutProperty(p.name, p.value.c_str())) != 0)
            return rc;

    std::string head = std::string(db.Database()) + ";";
    if (flags & 2)
        head += "Lenient;";
    const std::string gifs = options.GetGeographicalCodes();
    if (!gifs.empty())
        head += "GIF=" + gifs + ";";
    if (!options.vPointsOfInterest.empty())
        head += "POI=" + Join(options.vPointsOfInterest, ',') + ";";
    // An empty item ends the options: an address that begins with
    // "Lenient;", "GIF=" or "POI=" is never read as one.
    head += ";";
    // The Australian reading takes the typed text as one line of words per
    // part, contact details and stray marks gone, glued forms split.
    std::string normalised;
    // Characters of other keyboards (no-break blanks, dashes, curly quotes,
    // accented letters) in their plain forms first.
    std::string plain(input ? input : "");
    FoldKeyboardMarks(plain, (options.iFormatOptions & FormatOptions::Utf8) != 0);
    const char* address = plain.c_str();
    if (!gbNz) {
        normalised = NormaliseTypedAddress(address, db.Codes());
        address = normalised.c_str();
    } else {
        // The New Zealand reading splits its own glued flats and keeps what
        // a long text holds past the address.
        normalised = NzReadableLine(address);
        address = normalised.c_str();
    }

    if (options.iFormatOptions & FormatOptions::Utf8) {
        std::wstring wide = AnsiToWide(head) + Utf8ToWide(address);
        std::unique_ptr<wchar_t[]> out(new (std::nothrow) wchar_t[static_cast<size_t>(size)]);
        if (!out)
            return ERR_PAF_OUT_OF_MEMORY;
        out[0] = 0;
        if ((rc = validateClient.StanW(wide.c_str(), out.get(), size - 1, errorText)) != 0)
            return GrammarFailure(validateClient, rc, errorText);
        out[size - 1] = 0;
        if ((rc = CopyText(WideToUtf8(out.get()), output, size)) != 0)
            return rc;
    } else {
        output[0] = 0;
        if ((rc = validateClient.Stan((head + address).c_str(), output, size - 1, errorText)) != 0)
            return GrammarFailure(validateClient, rc, errorText);
        output[size - 1] = 0;
    }

    // The address lines (fields 40 and 41) are this plug-in's own formatting
    // of the validated record.
    char delimiter = 0;
    if (validateClient.GetOutputDelimiter(&delimiter) != 0 || !delimiter)
        return 0;
    // No point found (nothing, a locality or a street, or the reading
    // refused): a second reading in lenient Australian validation. An
    // ambiguous line (ErrorFlag S), a DPID withheld or filtered and strict
    // mode's refusals stand.
    if (!gbNz && (flags & 2) && !inSecondReading && db.GetPafVersion().databaseKind != DatabaseGnaf) {
        const std::string first(output);
        const size_t dpidAt = AfterDelimiter(first, delimiter, 7), flagAt = AfterDelimiter(first, delimiter, 33);
        if (dpidAt != std::string::npos && flagAt != std::string::npos && first[dpidAt] == delimiter &&
            flagAt < first.size() && std::strchr("ABFGILMNOPU0123456789", first[flagAt]) &&
            SecondReading(normalised, output, size, flags, errorText))
            return 0;
    }
    if (gbNz && !inSecondReading && NzMendedReading(normalised, delimiter, output, size, flags, errorText))
        return 0;
    if (gbNz && !inSecondReading && !(flags & 2) && NzTypeApartReading(normalised, delimiter, output, size, flags, errorText))
        return 0;
    if (gbNz && !inSecondReading && (flags & 2) && NzStrictReading(input ? input : "", delimiter, output, size, flags, errorText))
        return 0;
    const std::string grammarOutput(output);
    const size_t after39 = AfterDelimiter(grammarOutput, delimiter, 39);
    const size_t after41 = AfterDelimiter(grammarOutput, delimiter, 41);
    if (after41 == std::string::npos)
        return 0;
    PafRec rec;
    rec.ReadDelimited(grammarOutput.c_str(), delimiter, options.iFormatOptions, db.Codes());
    std::string rebuilt = grammarOutput.substr(0, after39);
    if (options.iFormatOptions & 0x800) {
        // The lines of the format grammar.
        std::string line1, line2;
        if ((rc = CustomFormatAddress2(rec, db, formatClient, options.iFormatOptions, line1, line2)) != 0)
            return rc;
        std::replace(line1.begin(), line1.end(), delimiter, ' ');
        std::replace(line2.begin(), line2.end(), delimiter, ' ');
        rebuilt += line1 + delimiter + line2 + delimiter + grammarOutput.substr(after41);
        if (rebuilt.size() < static_cast<size_t>(size))
            std::memcpy(output, rebuilt.c_str(), rebuilt.size() + 1);
        return 0;
    }
    unsigned lineFlags = options.iFormatOptions | FormatOptions::ReturnFormattedAddress;
    if (!(options.iFormatOptions & FormatOptions::AbbreviateStreet))
        lineFlags |= FormatOptions::ExpandStreetType | FormatOptions::ExpandStreetSuffix;
    if (!(options.iFormatOptions & FormatOptions::AbbreviateLevel))
        lineFlags |= FormatOptions::ExpandUnitType | FormatOptions::ExpandLevelType;
    rebuilt += rec.FormatAddress2(delimiter, db.Codes(), lineFlags, db.IsNz());
    rebuilt += grammarOutput.substr(after41);
    if (rebuilt.size() < static_cast<size_t>(size))
        std::memcpy(output, rebuilt.c_str(), rebuilt.size() + 1);
    return 0;
}

bool FindPaf2::NzStrictReading(const char* typed, char delimiter, char* output, int size, int flags,
                               char* errorText) {
    const std::string first(output);
    const size_t dpidAt = AfterDelimiter(first, delimiter, 7);
    if (dpidAt == std::string::npos || first[dpidAt] != delimiter)
        return false;
    std::vector<char> second(static_cast<size_t>(size), 0);
    inSecondReading = true;
    const int rc = ValidateFullAddress(typed, second.data(), size, flags & ~2, errorText);
    inSecondReading = false;
    const std::string answer(second.data());
    const size_t at = AfterDelimiter(answer, delimiter, 7);
    if (rc || at == std::string::npos || at >= answer.size() || answer[at] == delimiter)
        return false;
    std::memcpy(output, answer.c_str(), answer.size() + 1);
    return true;
}

bool FindPaf2::NzTypeApartReading(const std::string& readable, char delimiter, char* output, int size, int flags,
                                  char* errorText) {
    // Only where the line as typed names no point, in strict validation:
    // the answer is taken only when its street is the name and the type as
    // split, so that no slip of the name is matched to another street.
    const std::string first(output);
    const size_t dpidAt = AfterDelimiter(first, delimiter, 7);
    if (dpidAt == std::string::npos || first[dpidAt] != delimiter)
        return false;
    const NzTypeApart apart = NzShortTypeApart(readable);
    if (apart.line.empty())
        return false;
    std::vector<char> second(static_cast<size_t>(size), 0);
    inSecondReading = true;
    const int rc = ValidateFullAddress(apart.line.c_str(), second.data(), size, flags, errorText);
    inSecondReading = false;
    const std::string answer(second.data());
    const size_t at = AfterDelimiter(answer, delimiter, 7);
    if (rc || at == std::string::npos || at >= answer.size() || answer[at] == delimiter)
        return false;
    const std::vector<std::string> fields = SplitNoTrim(answer, delimiter);
    if (fields.size() < 5 || fields[4] != apart.type)
        return false;
    const std::string& name = fields[3];
    if (name.size() < apart.word.size() || name.compare(name.size() - apart.word.size(), apart.word.size(), apart.word) != 0 ||
        (name.size() > apart.word.size() && name[name.size() - apart.word.size() - 1] != ' '))
        return false;
    std::memcpy(output, answer.c_str(), answer.size() + 1);
    return true;
}

bool FindPaf2::NzMendedReading(const std::string& readable, char delimiter, char* output, int size, int flags,
                                   char* errorText) {
    // Only where the line as typed names no point.
    const std::string first(output);
    const size_t dpidAt = AfterDelimiter(first, delimiter, 7);
    if (dpidAt == std::string::npos || first[dpidAt] != delimiter)
        return false;
    std::string postcode;
    const std::string moved = NzMendedLine(readable, &postcode);
    if (moved == readable)
        return false;
    std::vector<char> second(static_cast<size_t>(size), 0);
    inSecondReading = true;
    const int rc = ValidateFullAddress(moved.c_str(), second.data(), size, flags, errorText);
    inSecondReading = false;
    const std::string answer(second.data());
    const size_t at = AfterDelimiter(answer, delimiter, 7);
    if (rc || at == std::string::npos || at >= answer.size() || answer[at] == delimiter)
        return false;
    // A postcode moved to the end is the answer's, not lost in a note.
    const size_t postcodeAt = AfterDelimiter(answer, delimiter, 1);
    if (!postcode.empty() && answer.compare(postcodeAt, postcode.size() + 1, postcode + delimiter) != 0)
        return false;
    std::memcpy(output, answer.c_str(), answer.size() + 1);
    return true;
}

bool FindPaf2::SecondReading(const std::string& typed, char* output, int size, int flags, char* errorText) {
    // The search's work grows with the words of the line and how often each
    // is met: a line of more words than an address with a few words around
    // it has is not searched (notes, lists), so that no call costs much.
    size_t words = 0;
    for (size_t i = 0; i < typed.size(); ++i)
        if (typed[i] != ' ' && typed[i] != '\t' && (i == 0 || typed[i - 1] == ' ' || typed[i - 1] == '\t'))
            ++words;
    if (words > kSecondReadingWords)
        return false;
    if (!readingSearch) {
        readingSearch = std::make_unique<AnzSearch>(db, options, listObject, engineClient, false);
        // A line that has more readings than this is left as it is.
        readingSearch->SetMaxTokenCombinations(kSecondReadingCombinations);
    }
    std::string line = typed;
    std::replace(line.begin(), line.end(), '\t', ' ');
    std::string error;
    ++secondReadingSearches;
    if (readingSearch->BeginAddressSearch_(line.c_str(), error) != 0)
        return false;
    const std::vector<SearchResult>& results = readingSearch->Results();
    if (results.empty() || !results[0].rec.Point.Dpid)
        return false;
    const PafRec& candidate = results[0].rec;
    if (results.size() > 1 && results[1].penalty == results[0].penalty &&
        results[1].rec.Point.Dpid != candidate.Point.Dpid)
        return false;
    if (!CandidateFitsTyped(candidate, typed))
        return false;
    // Another point among the next candidates that the text bears out as
    // well (EEST: EAST and WEST): no single answer.
    for (size_t i = 1; i < results.size() && i < 10; ++i)
        if (results[i].rec.Point.Dpid != candidate.Point.Dpid && CandidateFitsTyped(results[i].rec, typed))
            return false;
    std::string candidateLine = CandidateLine(candidate);
    if (options.iFormatOptions & FormatOptions::Utf8)
        candidateLine = WideToUtf8(AnsiToWide(candidateLine));
    std::vector<char> second(static_cast<size_t>(size), 0);
    inSecondReading = true;
    const int rc = ValidateFullAddress(candidateLine.c_str(), second.data(), size, flags, errorText);
    inSecondReading = false;
    if (rc)
        return false;
    // Its point, marked amended (validity 4) as the typed text was.
    std::vector<std::string> fields = SplitNoTrim(std::string(second.data()), '\t');
    if (fields.size() < 34 || fields[7] != std::to_string(candidate.Point.Dpid))
        return false;
    char* end = nullptr;
    const long validity = std::strtol(fields[33].c_str(), &end, 10);
    if (!fields[33].empty() && end && !*end)
        fields[33] = std::to_string(validity | 4);
    const std::string answer = Join(fields, '\t');
    if (answer.size() >= static_cast<size_t>(size))
        return false;
    std::memcpy(output, answer.c_str(), answer.size() + 1);
    return true;
}

int FindPaf2::FormatAddress(const char* input, char* output, int flags, int size) {
    ClearError(true);
    PafRec rec;
    rec.ReadDelimited(input ? input : "", options.cDelimiter, options.iFormatOptions, db.Codes());
    if (flags & 0x800) {
        const int rc =
            CustomFormatAddress(rec, db, formatClient, static_cast<unsigned>(flags), output, size, &lastErrorDetail);
        if (rc)
            lastError = rc;
        return rc;
    }
    if (flags & 0x8000) {
        rec.ApplyFormattingOptions(db.Codes(), static_cast<unsigned>(flags));
        std::string work;
        rec.WriteDelimited(work, options.cDelimiter, true, db.Codes(), 0, false);
        // A grammar that cannot be opened (a missing included file among
        // them) keeps its code and the standardiser's text naming the file.
        char error[256] = "";
        int rc = tavroClient.Load(error);
        if (rc == 0)
            rc = tavroClient.OpenGrammar("_TavroFormat.grm", error);
        if (rc) {
            lastError = rc;
            lastErrorDetail = error;
            return rc;
        }
        if (!output || size <= 0)
            return ERR_PAF_BUFFER_TOO_SMALL;
        output[0] = 0;
        rc = tavroClient.Stan(work.c_str(), output, size - 1, nullptr);
        output[size - 1] = 0;
        return rc;
    }
    const unsigned carried = FormatOptions::SwitchAlternateStreetPosition |
                             FormatOptions::SwitchSynonymLocalityPosition | FormatOptions::AbbreviateStreet |
                             FormatOptions::AbbreviateLevel;
    std::string lines;
    rec.WriteFormatted(lines, db.Codes(), static_cast<unsigned>(flags) | (options.iFormatOptions & carried), gbNz != 0);
    return CopyText(lines, output, size);
}

// ---------------------------------------------------------------------------
// Geocode requests

int SetGeographicalCodes_(const PafDb& database, std::vector<GeocodeDef>& requests, const char* list,
                          std::string& error) {
    requests.clear();
    if (!list || !list[0])
        return 0;
    std::string gif;
    for (const std::string& item : SplitNoTrim(std::string(list), ',')) {
        std::string field;
        const size_t dot = item.find('.', 1);
        if (!item.empty() && dot != std::string::npos) {
            gif = item.substr(0, std::min<size_t>(dot, 255));
            field = item.substr(dot + 1);
        } else {
            field = !item.empty() && item[0] == '.' ? item.substr(1) : item;
        }
        GeocodeDef request;
        const int rc = request.InitGeocodeDef(gif.c_str(), field.c_str(), database, error);
        if (rc) {
            requests.clear();
            return rc;
        }
        requests.push_back(request);
    }
    return 0;
}

int FindPaf2::SetGeographicalCodes(const char* codes, char* error, int errorSize) {
    ClearError(false);
    std::string text;
    const int rc = SetGeographicalCodes_(db, options.vGeographicalCodes, codes, text);
    if (rc) {
        CopyCut(text, error, errorSize);
        return rc;
    }
    CheckForCorrespondingPoiFields(db, options.vGeographicalCodes, options.vPointsOfInterest);
    return 0;
}

int FindPaf2::SetOldPostcodeGif(const char* value, char* error, int size) {
    options.oOldPostcodeGif.Clear();
    if (!value || !value[0])
        return 0;
    const char* dot = std::strchr(value, '.');
    const std::string gif = dot ? std::string(value, std::min<size_t>(static_cast<size_t>(dot - value), 255)) : "";
    const std::string field = dot ? dot + 1 : value;
    std::string text;
    const int rc = options.oOldPostcodeGif.InitGeocodeDef(gif.c_str(), field.c_str(), db, text);
    if (rc)
        CopyCut(text, error, size);
    return rc;
}

// ---------------------------------------------------------------------------
// Error descriptions

namespace {

struct ErrorText {
    int code;
    const char* text;
};

const ErrorText kErrorTexts[] = {
    {530, "ERR_INVALID_DELIMITED_REC"}, {531, "ERR_PAF_POINT_TOO_SHORT"}, {539, "ERR_PAF_OUT_OF_MEMORY"},
    {540, "Corrupt Code.cpr"}, {541, "Cannot open Code.cpr"}, {542, "Error in reading Code.cpr"},
    {543, "Code.cpr buffer too small"}, {601, "Buffer too small to hold result"},
    {607, "No Geocode specified with Latitude/Longitude"}, {608, "Search timed out"}, {609, "Exception occurred"},
    {619, "Cannot set property. It is read only"}, {620, "Cannot set property. It doesn't exist"},
    {621, "Cannot set property. Invalid value"}, {622, "ERR_READPOINT_INVALID_RECNO"}, {624, "Path name too long"},
    {626, "Invalid Version File"}, {627, "Version File Invalid"}, {628, "Cannot open PAF.ver"},
    {630, "XML output too long"}, {633, "PAF files not open"}, {637, "Cannot find PAF"},
    {638, "Border.cdb file corrupt or incompatible"}, {639, "Zero file size in Version File"},
    {649, "Cannot open registry or configuration file"}, {651, "Cannot open registry or configuration file"},
    {652, "ARF not installed"}, {653, "PAF directory too long"}, {654, "Too many Address Reference Files open"},
    {660, "ERR_PAF_INVALID_MEMORY_SIZE"}, {661, "ERR_PAF_MISSING_MEMORY_HEADER"},
    {662, "ERR_PAF_MISSING_MEMORY_TRAILER"}, {663, "ERR_PAF_NO_ALTERN_FILE"}, {664, "ERR_PAF_NO_BORDER_FILE"},
    {665, "ERR_PAF_NO_SYNONYM_FILE"}, {666, "ERR_PAF_MISSING_FILE"}, {667, "ERR_PAF_OPEN_SIZEOUT"},
    {668, "Cannot read PAF.ver"}, {669, "ERR_PAF_OPEN_FILE"}, {670, "ERR_PAF_OUT_OF_SHARED_MEMORY"},
    {671, "ERR_PAF_INVALID_MEMORY"}, {672, "ERR_PAF_NO_ADRESSID_INDEX"}, {673, "Too many Localities or Synonyms"},
    {674, "ERR_PAF_FIELD_NOT_IN_FILE"}, {683, "Index file missing"}, {684, "Invalid GIF parameter"},
    {685, "GIF file not found"}, {688, "ERR_FINDPAF_INVALID_PARAMETER"}, {689, "GIF ARF mismatch"},
    {690, "Invalid ResultPriority"}, {691, "GIF field not found"},
    {802, "Error in opening PAF index file"}, {803, "ERR_DBINDEX_IO_READ"},
    {804, "ERR_DBINDEX_OPENCREATE_BUFSIZE_TOO_SMALL"}, {805, "DBINDEX_NOT_FOUND"}, {806, "DBINDEX_FIND_EOF"},
    {807, "Out of Memory"}, {808, "ERR_DBINDEX_IO_WRITE"}, {809, "ERR_DBINDEX_SYSTEM"}, {810, "Open PAF"},
    {811, "ERR_VBASE_INVALID_RECNO"}, {812, "ERR_VBASE_SYS_OPENMODE"}, {813, "ERR_VBASE_HEADER_NOTFIRST"},
    {814, "ERR_VBASE_OUTOFMEMORY"}, {815, "ERR_VBASE_FILE_READ"}, {816, "ERR_VBASE_MUTEX_INIT"},
    {817, "ERR_VBASE_MUTEX_LOCK"}, {818, "ERR_VBASE_MUTEX_UNLOCK"}, {820, "ERR_DBINDEX_MUTEX_INIT"},
    {821, "ERR_DBINDEX_MUTEX_LOCK"}, {822, "ERR_DBINDEX_MUTEX_UNLOCK"}, {825, "ERR_DBINDEX_SEEK"},
    {826, "ERR_DBINDEX_READ"}, {850, "ERR_DBINDEX_WRONG_DATA_SIZE"}, {851, "ERR_DBINDEX_FILE_RENAME"},
    {852, "ERR_DBINDEX_OPENCREATE_ZERO_LENGTH_KEY"}, {990, "ERR_LIBWRAP_LOADLIBRARY"},
    {991, "ERR_LIBWRAP_LOADFUNCTIONS"}, {992, "ERR_LIBWRAP_LIBRARYNOTLOADED"},
    {1501, "Error in initialising COM"}, {1502, "Error in creating the StanRt object"},
    {1503, "Error in loading the libmarrel Library"}, {1504, "Function missing in libmarrel"},
    {1505, "No StanRt object. Caused by a previous error."}, {1506, "Out of memory"},
    {1507, "Error in opening grammar file"}, {1508, "Error in parsing the address line by StanRt"},
    {1509, "Error in closing StanRt"}, {1510, "Grammar file not open. Caused by a previous error"},
    {1511, "String conversion error."}, {1512, "Error in setting StanRt.Properties."},
    {1513, "ERR_STANRTWRAPPER_GETDESCRIPTION"}, {1514, "ERR_STANRTWRAPPER_GETGRAMMARNAME"},
    {1515, "ERR_STANRTWRAPPER_GETOUTPUTDELIMITER"}, {1516, "ERR_STANRTWRAPPER_PUTOUTPUTDELIMITER"},
    {1517, "ERR_STANRTWRAPPER_GETOUTPUTQUALIFIER"}, {1518, "ERR_STANRTWRAPPER_PUTOUTPUTQUALIFIER"},
    {1519, "ERR_STANRTWRAPPER_GETOUTPUTFIELDCOUNT"}, {1520, "ERR_STANRTWRAPPER_GETOUTPUTFIELDDESCS"},
    {1521, "ERR_STANRTWRAPPER_GETOUTPUTFIELDNAMES"}, {1522, "ERR_STANRTWRAPPER_GETOUTPUTFIELDSIZES"},
    {1523, "ERR_STANRTWRAPPER_GETOUTPUTFORMATTYPE"}, {1524, "ERR_STANRTWRAPPER_PUTOUTPUTFORMATTYPE"},
    {1525, "ERR_STANRTWRAPPER_GETSUGGESTEDDIVIDER"}, {1526, "ERR_STANRTWRAPPER_DONTKEEPLOADED"},
    {1527, "ERR_STANRTWRAPPER_COMNOTINITIALISED"}, {1528, "ERR_STANRTWRAPPER_GETDEFAULTDIRECTORY"},
    {1529, "ERR_STANRTWRAPPER_GETDEFAULTPROCESSES"}, {1531, "ERR_STANRTWRAPPER_BUFFER_TOO_SMALL"},
    {1532, "ERR_STANRTWRAPPER_GETPROPERTIES"}, {1533, "ERR_STANRTWRAPPER_KEEPLOADED"},
    {1534, "ERR_STANRTWRAPPER_PUTDEFAULTDIRECTORY"}, {1535, "ERR_STANRTWRAPPER_UPDATE"},
    {4002, "ERR_FILEMAPPING_OPENFILEMAPPING"}, {4003, "ERR_FILEMAPPING_CREATEFILE"},
    {4004, "ERR_FILEMAPPING_CREATEFILEMAPPING"}, {4005, "ERR_FILEMAPPING_MAPVIEWOFFILE"},
    {4006, "ERR_FILEMAPPING_NOTSUPPORTED"}, {4007, "ERR_FILEMAPPING_STAT"}, {4008, "ERR_FILEMAPPING_DACL"},
    {4009, "ERR_FILEMAPPING_INIT_SD"}, {4010, "ERR_FILEMAPPING_SET_SD_DACL"}, {4020, "ERR_FILEREADING_SEEK"},
    {4021, "ERR_FILEREADING_READ"}, {4022, "ERR_FILEREADING_INVALID_POSITION"},
    {4023, "ERR_FILEREADING_FILENOTOPEN"}, {4024, "ERR_FILEREADING_SYS"}, {4025, "Open file error"},
    {4026, "ERR_FILEREADING_INVALID_OPTION"}, {4027, "ERR_FILEREADING_READ_EOF"},
    {4470, "Error in loading varley library"}, {4471, "Entry points not found in varley"},
    {4600, "ERR_TST_OUTOFMEMORY"}, {4603, "ERR_TST_OPEN_FILE_READ"}, {4604, "ERR_TST_FILE_READ"},
    {4611, "ERR_TST_FILE_INVALID1"}, {4612, "ERR_TST_FILE_INVALID2"}, {4613, "ERR_TST_FILE_INVALID3"},
    {4614, "ERR_TST_FILE_INVALID4"}, {4800, "ERR_HASH_OUTOFMEMORY"}, {4801, "ERR_HASH_MAX_TOOBIG"},
    {4802, "ERR_HASH_FILE_OPEN_WRITE"}, {4803, "ERR_HASH_FILE_WRITE"}, {4804, "ERR_HASH_VALUE_TOOBIG"},
    {4805, "ERR_HASH_TOOMANY_VALUES"}, {4806, "ERR_HASH_FILE_NEWER_VERSION"},
    {4807, "ERR_HASH_FILE_UNKNOWN_HASHFUNC"}, {4808, "ERR_HASH_TOOMANY_BITS"}, {4809, "ERR_HASH_FILE_OPEN_READ"},
    {4810, "ERR_HASH_NOT_USING_LIST"}, {4811, "ERR_HASH_FILE_INVALID1"}, {4812, "ERR_HASH_FILE_INVALID2"},
    {4813, "ERR_HASH_FILE_INVALID3"}, {4814, "ERR_HASH_FILE_INVALID4"}, {4815, "ERR_HASH_FILE_INVALID5"},
    {4816, "ERR_HASH_FILE_INVALID6"}, {4817, "ERR_HASH_FILE_INVALID7"}, {4818, "ERR_HASH_FILE_INVALID8"},
    {4820, "ERR_HASH_NOT_IMPLEMENTED"}, {4821, "ERR_HASH_INVALID_TABLE_POS"}, {4822, "ERR_HASH_INVALID_LIST_INDEX"},
    {4823, "ERR_HASH_DIDNT_DO_MATCH_CHECK"}, {4824, "ERR_HASH_INVALID_RANGE"}, {4825, "ERR_HASH_RANGE_TOOBIG"},
    {4826, "ERR_HASH_FILE_NEWER_VERSION_2"}, {4900, "ERR_EXPRESSION_OUT_OF_MEMORY"},
    {4901, "ERR_EXPRESSION_MISSING_CLOSING_PARENTHESIS"}, {4902, "ERR_EXPRESSION_UNKNOWN_OPERATOR"},
    {4903, "ERR_EXPRESSION_UNKNOWN_OPERAND"}, {4904, "ERR_EXPRESSION_INCOMPATIBLE_OPERAND"},
    {4905, "ERR_EXPRESSION_UNKNOWN_FIELD_NAME"}, {4906, "ERR_EXPRESSION_AMBIGUOUS_FIELD_NAME"},
    {4907, "ERR_EXPRESSION_SYNTAX_ERROR"}, {7001, "ERR_ANZSEARCH_INDEX_MISSING"},
};

}  // namespace

const char* AnzErrorText(int code) {
    for (const ErrorText& e : kErrorTexts)
        if (e.code == code)
            return e.text;
    return nullptr;
}

int FindPaf2::GetErrorDescription(char* text, int code, int size) const {
    if (!text || size <= 1)
        return 0;
    if (code == lastError && !lastErrorDetail.empty()) {
        CopyCut(lastErrorDetail, text, size);
        return 0;
    }
    if (const char* known = AnzErrorText(code)) {
        CopyCut(known, text, size);
        return 0;
    }
    text[0] = 0;
    VarleyGetLastError(code, text, size - 1);
    return 0;
}
