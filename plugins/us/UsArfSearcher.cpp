// The US searcher: its slots, properties, validation through the US address
// grammar and error texts.

#include "plugins/us/UsArfSearcher.h"

#include "plugins/us/UsErrors.h"
#include "plugins/us/UsTypedLine.h"
#include "plugins/us/shared/SearcherText.h"

#include "plugins/anz/plugin/PluginFrame.h"

#include "common/strings/StringTemplates.h"
#include "common/text/KeyboardMarks.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// The properties of the searcher, in the order "Properties" and "PropertyName<n>" give them.
const char* const kPropertyNames[] = {"OutputFields",     "PafEngineVersion", "PafLibVersion",
                                      "PafVersionInfo",   "PafDatabaseName",  "PafVersionStatus",
                                      "TitleCaseFields",  "Delimiter",        "ReturnFormattedAddressOptions",
                                      "ExpandStreetType"};

bool Is(const char* name, const char* property) {
    return strcasecmp(name, property) == 0;
}

// The position just after the n-th delimiter, or npos.
size_t AfterDelimiter(const std::string& text, char delimiter, int n) {
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        at = text.find(delimiter, at);
        if (at == std::string::npos) return at;
        ++at;
    }
    return at;
}

// A caller's address that itself begins with one of the grammar's prefixes
// goes to the grammar after a blank, so it can never point validation at
// another directory, make it lenient or name its city.
std::string GuardedAddress(const std::string& address) {
    if (strncasecmp(address.c_str(), "ARF=", 4) == 0 || strncasecmp(address.c_str(), "Lenient;", 8) == 0 ||
        strncasecmp(address.c_str(), "Near=", 5) == 0 || strncasecmp(address.c_str(), "Near2=", 6) == 0)
        return " " + address;
    return address;
}

}  // namespace

UsArfSearcher::UsArfSearcher(UsArfDb* database)
    : pDb(database),
      oSearch(database),
      oList(database, oOptions),
      oHint(database, oOptions) {}

UsArfSearcher::~UsArfSearcher() {
    oStanClient.Unload();
}

void UsArfSearcher::Release() const {
    delete this;
    DecrementSearcherObjectCount();
}

int UsArfSearcher::LookupAddress(const char* input, char* output, int size, int) {
    std::string line;
    if (int rc = oSearch.DoSearch(input, line)) return rc;
    return CopyResultString(line, output, size);
}

int UsArfSearcher::GetAddress(const char* request, char* output, int size) {
    oPendingEntry.Forget();
    if (int rc = oList.DoList(request)) return rc;
    std::string entry;
    if (int rc = oList.DoNextList(entry)) return rc;
    return oPendingEntry.Deliver(entry, output, size);
}

int UsArfSearcher::GetNextAddress(char* output, int size) {
    int rc = 0;
    if (oPendingEntry.DeliverKept(output, size, rc)) return rc;
    std::string entry;
    if ((rc = oList.DoNextList(entry)) != 0) return rc;
    return oPendingEntry.Deliver(entry, output, size);
}

int UsArfSearcher::GetPopupHint(const char*, const char*, int, char* output, int size) {
    return CopyResultString("", output, size);
}

int UsArfSearcher::GetNextPopupHint(char* output, int size) {
    return CopyResultString("", output, size);
}

int UsArfSearcher::NextHint(char* output, int size) {
    int rc = 0;
    if (oPendingHint.DeliverKept(output, size, rc)) return rc;
    std::string entry;
    if ((rc = oHint.DoNextHint(entry)) != 0) return rc;
    return oPendingHint.Deliver(entry, output, size);
}

int UsArfSearcher::GetAddressHint(const char* localityLine, const char* streetLine, char* output, int size) {
    oPendingHint.Forget();
    if (int rc = oHint.DoHint(localityLine ? localityLine : "", streetLine ? streetLine : "")) return rc;
    return NextHint(output, size);
}

int UsArfSearcher::GetNextAddressHint(char* output, int size) {
    return NextHint(output, size);
}

int UsArfSearcher::GetParsedAddress(char* output, int size) const {
    return CopyResultString(oHint.DoGetParsedAddress(), output, size);
}

int UsArfSearcher::BeginAddressSearch(const char* input) {
    oPendingHint.Forget();
    return oHint.DoHint("", input ? input : "");
}

int UsArfSearcher::GetNextAddressSearch(char* output, int size) {
    return NextHint(output, size);
}

int UsArfSearcher::SetGeographicalCodes(const char*, char* error, int errorSize) {
    if (error && errorSize != 0) error[0] = 0;
    return 0;
}

int UsArfSearcher::GetErrorDescription(char* output, int code, int size) const {
    return GetErrorDesc(output, code, size);
}

int UsArfSearcher::FormatAddress(const char* input, char* output, int options, int size) {
    UsArfRec rec;
    rec.SetDelimited(input ? input : "", oOptions);
    return CopyResultString(rec.Formatted(options), output, size);
}

bool UsArfSearcher::GetProperty(const char* name, std::string& value) const {
    value.clear();
    const PafVersionFile* version = pDb ? pDb->GetPafVersion() : nullptr;
    if (Is(name, "OutputFields")) {
        value = UsArfRec::GetAddressFieldNames();
    } else if (Is(name, "PafEngineVersion")) {
        value = EngineVersionText(true);
    } else if (Is(name, "PafLibVersion")) {
        value = EngineVersionText(false);
    } else if (Is(name, "PafVersionInfo")) {
        value = version ? version->VersionInfoText() : "";
    } else if (Is(name, "PafDatabaseName")) {
        value = version ? version->DatabaseName : "";
    } else if (Is(name, "PafVersionStatus")) {
        value = version ? version->VersionStatusWord() : "";
    } else if (Is(name, "TitleCaseFields")) {
        value = BoolText(oOptions.bTitleCaseFields);
    } else if (Is(name, "Delimiter")) {
        value = std::string(1, oOptions.cDelimiter);
    } else if (Is(name, "ReturnFormattedAddressOptions")) {
        if (oOptions.iFlags & UsSearcherOptions::FormatFlagsSet)
            value = std::to_string(oOptions.iFlags & UsSearcherOptions::FormatFlagsMask);
    } else if (Is(name, "ExpandStreetType")) {
        value = oOptions.iFlags & UsSearcherOptions::ExpandUncommonSuffixes ? "Uncommon"
                : oOptions.iFlags & UsSearcherOptions::ExpandAllSuffixes  ? "True"
                                                                           : "False";
    } else if (Is(name, "Properties")) {
        for (const char* property : kPropertyNames) AppendWithSeparator(value, property, ";");
    } else {
        const int n = PropertyNameNumber(name);
        if (n < 0) return false;
        if (n >= 1 && n <= static_cast<int>(std::size(kPropertyNames))) value = kPropertyNames[n - 1];
    }
    return true;
}

int UsArfSearcher::GetProperties(const char* name, char* value, int size) {
    std::string text;
    GetProperty(name ? name : "", text);
    return CopyResultString(text, value, size);
}

int UsArfSearcher::PutProperties(const char* name, const char* value, char* error, int errorSize) {
    if (error && errorSize != 0) error[0] = 0;
    if (!name) return 0;
    const char* v = value ? value : "";
    if (Is(name, "TitleCaseFields")) {
        oOptions.bTitleCaseFields = IsTrueText(v);
    } else if (Is(name, "Delimiter")) {
        if (*v) oOptions.cDelimiter = *v;
    } else if (Is(name, "ReturnFormattedAddressOptions")) {
        long number = 0;
        oOptions.iFlags &= ~(UsSearcherOptions::FormatFlagsMask | UsSearcherOptions::FormatFlagsSet);
        if (ReadLeadingNumber(v, number))
            oOptions.iFlags |= (static_cast<uint32_t>(number) & UsSearcherOptions::FormatFlagsMask) |
                               UsSearcherOptions::FormatFlagsSet;
    } else if (Is(name, "ExpandStreetType")) {
        const uint32_t both = UsSearcherOptions::ExpandAllSuffixes | UsSearcherOptions::ExpandUncommonSuffixes;
        if (Is(v, "Uncommon"))
            oOptions.iFlags = (oOptions.iFlags & ~both) | UsSearcherOptions::ExpandUncommonSuffixes;
        else if (Is(v, "True"))
            oOptions.iFlags = (oOptions.iFlags & ~both) | UsSearcherOptions::ExpandAllSuffixes;
        else if (Is(v, "False"))
            oOptions.iFlags &= ~both;
    }
    return 0;
}

int UsArfSearcher::Standardise(const std::string& text, char* output, int size, char* errorText) {
    if (int rc = oStanClient.Stan(text.c_str(), output, size - 1, errorText)) return rc;
    output[size - 1] = 0;
    return 0;
}

std::vector<std::string> UsArfSearcher::CandidateCities(const std::string& record, char delimiter,
                                                       const std::string& typed, int& slips,
                                                       std::string& typedCity) {
    slips = 1;
    typedCity.clear();
    // Only a line whose city names none (FlagString A or B): looked at
    // before the record is split.
    const size_t flag = AfterDelimiter(record, delimiter, 38);
    if (flag == std::string::npos || flag + 1 >= record.size() || (record[flag] != 'A' && record[flag] != 'B') ||
        record[flag + 1] != delimiter)
        return {};
    const std::vector<std::string> f = SplitNoTrim(record, delimiter);
    if (f.size() < 42 || f[0].empty() || f[2].empty() || f[3].empty()) return {};
    const std::vector<std::string> city = SplitNoTrimNoEmpties(f[2], ' ');
    // The typed words as the grammar reads them: upper case, letters and
    // digits ("'" dropped, any other mark between words).
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 0; i <= typed.size(); ++i) {
        const char c = i < typed.size() ? typed[i] : ' ';
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else if (c != '\'') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        }
    }
    // The city as read ends where its words stand last in the line.
    size_t end = 0;
    for (size_t at = words.size(); at >= city.size() && at > 0 && !end; --at)
        if (std::equal(city.begin(), city.end(), words.begin() + static_cast<long>(at - city.size()))) end = at;
    if (!end) return {};
    // The city one letter from those words, the first letter too, in the
    // state read; also with up to two words before them, which a city of
    // several words may have lent to the street (BAN FRANCISCO).
    std::vector<std::string> found;
    // Without a ZIP code and with no city one letter from the words, the
    // city two letters from them (its first letter kept) where it alone is.
    for (slips = 1; slips <= 2 && found.empty(); ++slips) {
        if (slips == 2 && !f[1].empty()) break;
        size_t from = end - city.size();
        for (int more = 0; more <= 2 && found.empty(); ++more) {
            if (more > 0) {
                if (from == 0 || std::any_of(words[from - 1].begin(), words[from - 1].end(),
                                             [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
                    break;
                --from;
            }
            std::string run;
            for (size_t i = from; i < end; ++i) run += (run.empty() ? "" : " ") + words[i];
            if (slips == 2 && run.size() < kLeastTwiceSlippedCity) continue;
            int records[32];
            const int count = pDb->CitySearchTolerant(run.c_str(), records, 32, slips == 2, slips);
            for (int i = 0; i < count; ++i) {
                int n = records[i];
                std::string name;
                if (n < 0) {
                    if (n == INT_MIN) continue;
                    UsArfRec alias;
                    if (pDb->ReadSynonymRec(-n, alias) != 0) continue;
                    n = alias.oSynonym.iLocality;
                    name = alias.oSynonym.AliasName;
                }
                const UsLocalityRec* locality = pDb->Locality(n);
                if (!locality || locality->State != f[0]) continue;
                if (name.empty()) name = locality->City;
                if (name != run && std::find(found.begin(), found.end(), name) == found.end()) found.push_back(name);
            }
            if (!found.empty()) typedCity = run;
            // More names than were read may hide another as near.
            if (slips == 2 && count >= 32) found.assign(2, "");
        }
    }
    --slips;
    if (slips == 2 && found.size() > 1) found.clear();
    return found;
}

int UsArfSearcher::ValidateFullAddress(const char* input, char* output, int size, int flags, char* errorText) {
    if (errorText) errorText[0] = 0;
    if (!output || size < 1) return ERR_ARF_BUFFER_TOO_SMALL;
    output[0] = 0;
    int rc = oStanClient.Load(errorText);
    if (rc == 0) rc = oStanClient.OpenGrammar("_UsAddress.grm", errorText, 0);
    if (rc) return rc;

    std::string head;
    if (pDb && pDb->ArfPath()[0]) head = std::string("ARF=") + pDb->ArfPath() + ";";
    if (flags & 2) head += "Lenient;";
    // Characters of other keyboards (no-break blanks, dashes, curly quotes,
    // accented letters) in their plain forms first.
    std::string plain(input ? input : "");
    FoldKeyboardMarks(plain, false);
    const std::string address = GuardedAddress(ReadableUsLine(plain));
    if ((rc = Standardise(head + address, output, size, errorText)) != 0) return rc;

    char delimiter = 0;
    if (oStanClient.GetOutputDelimiter(&delimiter) != 0 || delimiter == 0) return 0;
    // The second reading, lenient only (strict validation never takes a city
    // that differs from the one typed): where the city typed names none of
    // the set, the set's city names one letter from it (the first letter
    // too) may; the line is read again with each. An answer stands only
    // when the cities tried give no other address.
    if (flags & 2) {
        int slips = 1;
        std::string typedCity;
        const std::vector<std::string> cities = CandidateCities(output, delimiter, address, slips, typedCity);
        // Two slips: the grammar reads as the city only the words typed as it.
        const std::string near = slips == 2 ? "Near2=" + typedCity + "|" : "Near=";
        std::vector<char> second(cities.empty() ? 0 : static_cast<size_t>(size)), taken;
        std::string takenAddress;
        bool several = false;
        for (size_t i = 0; i < cities.size() && i < kMostNearCities && !several; ++i) {
            if (Standardise(head + near + cities[i] + ";" + address, second.data(), size, errorText) != 0) continue;
            const std::vector<std::string> f = SplitNoTrim(std::string(second.data()), delimiter);
            if (f.size() < 42 || (f[38] != "0" && f[38] != "4")) continue;
            const std::string found = f[0] + "|" + f[1] + "|" + f[2] + "|" + f[3] + "|" + f[4] + "|" + f[5] + "|" +
                                      f[8] + "|" + f[12] + "|" + f[13] + "|" + f[19];
            if (taken.empty()) {
                taken = second;
                takenAddress = found;
            } else if (found != takenAddress) {
                several = true;
            }
        }
        if (!taken.empty() && !several) std::memcpy(output, taken.data(), taken.size());
        if (errorText) errorText[0] = 0;
    }
    const std::string result = output;
    const size_t after39 = AfterDelimiter(result, delimiter, 39);
    const size_t after41 = AfterDelimiter(result, delimiter, 41);
    if (after39 == std::string::npos || after41 == std::string::npos) return 0;
    UsSearcherOptions options = oOptions;
    options.cDelimiter = delimiter;
    UsArfRec rec;
    rec.SetDelimited(result, options);
    const std::string rebuilt =
        result.substr(0, after39) + rec.FormatAddress2(options) + result.substr(after41 - 1);
    if (rebuilt.size() < static_cast<size_t>(size)) std::memcpy(output, rebuilt.c_str(), rebuilt.size() + 1);
    return 0;
}
