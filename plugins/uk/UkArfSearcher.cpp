// The UK searcher: its slots, the properties it keeps and reads from the
// configuration, and its error texts.

#include "plugins/uk/UkArfSearcher.h"

#include "plugins/uk/UkErrors.h"
#include "plugins/us/shared/SearcherText.h"

#include "plugins/anz/plugin/PluginFrame.h"

#include "common/config/CorvaneConfig.h"
#include "common/threads/QZMutex.h"

#include <strings.h>

#include <iterator>
#include <vector>

namespace {

const char* const kPropertyNames[] = {"OutputFields",    "PafEngineVersion", "PafLibVersion",  "PafVersionInfo",
                                      "PafDatabaseName", "PafVersionStatus", "TitleCaseFields", "Delimiter",
                                      "AuRecordFormat",  "ReturnFormattedAddressOptions"};

bool Is(const char* name, const char* property) {
    return strcasecmp(name, property) == 0;
}

// The configured properties ("Name=Value"), read once a process, and their lock.
QZMutex& PropertyListMutex() {
    static QZMutex mutex;
    return mutex;
}

std::vector<std::string>& PropertyList() {
    static std::vector<std::string> list;
    return list;
}

}  // namespace

UkArfSearcher::UkArfSearcher(UkArfDb* database)
    : pDb(database), oHint(database, oOptions), oList(database, oOptions) {
    ReadPropertiesFromRegistry();
}

void UkArfSearcher::Release() const {
    delete this;
    DecrementSearcherObjectCount();
}

void UkArfSearcher::ForgetConfiguredProperties() {
    QZScopedLock lock(PropertyListMutex(), true);
    PropertyList().clear();
}

void UkArfSearcher::ReadPropertiesFromRegistry() {
    QZScopedLock lock(PropertyListMutex(), true);
    std::vector<std::string>& list = PropertyList();
    if (list.empty()) {
        CorvaneConfig config;
        if (config.OpenKey("TavroSvr\\Properties")) {
            std::vector<std::string> names, values;
            config.EnumerateValues(names, values);
            for (size_t i = 0; i < names.size() && i < values.size(); ++i) list.push_back(names[i] + "=" + values[i]);
        }
        // Read once a process, also when the section is missing or empty.
        if (list.empty()) list.emplace_back();
    }
    for (const std::string& entry : list) {
        const size_t equals = entry.find('=');
        if (equals != std::string::npos)
            PutProperties(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), nullptr, 0);
    }
}

int UkArfSearcher::GetAddress(const char* request, char* output, int size) {
    oPendingEntry.Forget();
    std::string entry;
    if (int rc = oList.DoList(request, entry)) return rc;
    return oPendingEntry.Deliver(entry, output, size);
}

int UkArfSearcher::GetNextAddress(char* output, int size) {
    int rc = 0;
    if (oPendingEntry.DeliverKept(output, size, rc)) return rc;
    std::string entry;
    if ((rc = oList.DoNextList(entry)) != 0) return rc;
    return oPendingEntry.Deliver(entry, output, size);
}

int UkArfSearcher::GetPopupHint(const char*, const char*, int, char* output, int size) {
    return CopyResultString("", output, size);
}

int UkArfSearcher::GetNextPopupHint(char* output, int size) {
    return CopyResultString("", output, size);
}

int UkArfSearcher::GetAddressHint(const char* localityLine, const char* addressLine, char* output, int size) {
    if (int rc = oHint.DoHint(localityLine, addressLine)) return rc;
    return GetNextAddressHint(output, size);
}

// A result that does not fit is used up all the same: the next call gives the one after it.
int UkArfSearcher::GetNextAddressHint(char* output, int size) {
    std::string result;
    oHint.DoNextHint(result);
    return CopyResultString(result, output, size);
}

int UkArfSearcher::BeginAddressSearch(const char* input) {
    return oHint.DoHint("", input);
}

int UkArfSearcher::GetNextAddressSearch(char* output, int size) {
    return GetNextAddressHint(output, size);
}

int UkArfSearcher::GetParsedAddress(char* output, int size) const {
    return CopyResultString(UkArfRec().GetDelimited(oOptions), output, size);
}

int UkArfSearcher::ValidateFullAddress(const char*, char* output, int size, int, char* errorText) {
    if (errorText) errorText[0] = 0;
    if (output && size > 0) output[0] = 0;
    return 0;
}

int UkArfSearcher::FormatAddress(const char* input, char* output, int options, int size) {
    UkArfRec rec;
    rec.SetDelimited(input ? input : "", oOptions);
    return CopyResultString(rec.Formatted(options), output, size);
}

int UkArfSearcher::SetGeographicalCodes(const char*, char* error, int errorSize) {
    if (error && errorSize != 0) error[0] = 0;
    return 0;
}

int UkArfSearcher::CopyProperties(const IArfSearcher* other) {
    const UkArfSearcher* uk = dynamic_cast<const UkArfSearcher*>(other);
    if (uk && uk != this) oOptions = uk->oOptions;
    return 0;
}

int UkArfSearcher::GetErrorDescription(char* output, int code, int size) const {
    return GetErrorDesc(output, code, size);
}

void UkArfSearcher::GetProperty(const char* name, std::string& value) const {
    value.clear();
    const PafVersionFile* version = pDb ? pDb->GetPafVersion() : nullptr;
    if (Is(name, "OutputFields")) {
        value = UkArfRec::GetAddressFieldNames(oOptions);
    } else if (Is(name, "TitleCaseFields")) {
        value = BoolText(oOptions.bTitleCaseFields);
    } else if (Is(name, "Delimiter")) {
        value = std::string(1, oOptions.cDelimiter);
    } else if (Is(name, "AuRecordFormat")) {
        value = BoolText(oOptions.bAuRecordFormat);
    } else if (Is(name, "SuburbOverCity")) {
        value = BoolText(oOptions.bSuburbOverCity);
    } else if (Is(name, "ReturnFormattedAddressOptions")) {
        if (oOptions.iReturnFormattedAddressOptions & UkSearcherOptions::FormatFlagsSet)
            value = std::to_string(oOptions.iReturnFormattedAddressOptions & UkSearcherOptions::FormatFlagsMask);
    } else if (Is(name, "PafLibVersion")) {
        value = EngineVersionText(false);
    } else if (Is(name, "PafEngineVersion")) {
        value = EngineVersionText(true);
    } else if (Is(name, "PafVersionInfo")) {
        if (version) value = version->VersionInfoText();
    } else if (Is(name, "PafDatabaseName")) {
        if (version) value = version->DatabaseName;
    } else if (Is(name, "PafVersionStatus")) {
        if (version) value = version->VersionStatusWord();
    } else if (Is(name, "Properties")) {
        for (const char* property : kPropertyNames) AppendWithSeparator(value, property, ";");
    } else {
        const int n = PropertyNameNumber(name);
        if (n >= 1 && n <= static_cast<int>(std::size(kPropertyNames))) value = kPropertyNames[n - 1];
    }
}

int UkArfSearcher::GetProperties(const char* name, char* value, int size) {
    std::string text;
    GetProperty(name ? name : "", text);
    return CopyResultString(text, value, size);
}

int UkArfSearcher::PutProperties(const char* name, const char* value, char* error, int errorSize) {
    if (error && errorSize != 0) error[0] = 0;
    if (!name) return 0;
    const char* v = value ? value : "";
    if (Is(name, "TitleCaseFields")) {
        oOptions.bTitleCaseFields = IsTrueText(v);
    } else if (Is(name, "AuRecordFormat")) {
        oOptions.bAuRecordFormat = IsTrueText(v);
    } else if (Is(name, "SuburbOverCity")) {
        oOptions.bSuburbOverCity = IsTrueText(v);
    } else if (Is(name, "Delimiter")) {
        if (*v) oOptions.cDelimiter = *v;
    } else if (Is(name, "ReturnFormattedAddressOptions")) {
        long number = 0;
        int& flags = oOptions.iReturnFormattedAddressOptions;
        flags &= ~(UkSearcherOptions::FormatFlagsMask | UkSearcherOptions::FormatFlagsSet);
        if (ReadLeadingNumber(v, number))
            flags |= (static_cast<int>(number & UkSearcherOptions::FormatFlagsMask)) | UkSearcherOptions::FormatFlagsSet;
    }
    return 0;
}
