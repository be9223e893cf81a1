// The US searcher: its slots, properties, validation through the US address
// grammar and error texts.

#include "plugins/us/UsArfSearcher.h"

#include "plugins/us/UsErrors.h"
#include "plugins/us/UsTypedLine.h"
#include "plugins/us/shared/SearcherText.h"

#include "plugins/anz/plugin/PluginFrame.h"

#include "common/strings/StringTemplates.h"

#include <strings.h>

#include <cctype>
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
        strncasecmp(address.c_str(), "Near=", 5) == 0)
        return " " + address;
    return address;
}

// Whether two names differ by at most one letter changed, added or dropped
// (the first letter too), without regard to case.
bool OneLetterApart(const std::string& a, const std::string& b) {
    auto same = [](char x, char y) { return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y)); };
    const std::string& s = a.size() <= b.size() ? a : b;
    const std::string& l = a.size() <= b.size() ? b : a;
    if (l.size() - s.size() > 1) return false;
    size_t i = 0;
    while (i < s.size() && same(s[i], l[i])) ++i;
    if (i == s.size()) return true;
    size_t j = s.size() == l.size() ? i + 1 : i;
    for (size_t k = i + 1; k < l.size(); ++k, ++j)
        if (j >= s.size() || !same(l[k], s[j])) return false;
    return j == s.size();
}

}  // namespace

UsArfSearcher::UsArfSearcher(UsArfDb* database)
    : pDb(database),
      oSearch(database),
      oList(database, oOptions),
      oHint(database, oOptions),
      oCandidates(database, oCandidateOptions) {}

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

std::string UsArfSearcher::CandidateCity(const std::string& record, char delimiter, const std::string& typed) {
    const std::vector<std::string> f = SplitNoTrim(record, delimiter);
    if (f.size() < 42 || (f[38] != "A" && f[38] != "B") || f[0].empty() || f[2].empty() || f[3].empty())
        return "";
    // The words of the line, to find the city typed in.
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 0; i <= typed.size(); ++i) {
        const char c = i < typed.size() ? typed[i] : ' ';
        if (c == ' ' || c == '\t' || c == ',') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    auto typedIn = [&words](const std::string& city) {
        const size_t n = SplitNoTrimNoEmpties(city, ' ').size();
        for (size_t at = 0; n && at + n <= words.size(); ++at) {
            std::string run = words[at];
            for (size_t k = 1; k < n; ++k) run += " " + words[at + k];
            if (OneLetterApart(run, city)) return true;
        }
        return false;
    };
    // The street in the state (and ZIP code), without the words read as the
    // city; then without one or two more words of the name, where a city of
    // several words lent its first ones to it (BAN FRANCISCO).
    const std::vector<std::string> name = SplitNoTrimNoEmpties(f[3], ' ');
    const std::string place = f[1].empty() ? f[0] : f[0] + " " + f[1];
    std::string candidate;
    for (size_t drop = 0; drop <= 2 && drop < name.size(); ++drop) {
        std::string street = f[8];
        for (size_t i = 0; i + drop < name.size(); ++i) street += " " + name[i];
        if (drop == 0)
            for (size_t i : {4u, 5u})
                if (!f[i].empty()) street += " " + f[i];
        if (oCandidates.DoHint("", (street + ", " + place).c_str()) != 0) return "";
        std::string city;
        while (oCandidates.DoNextHint(candidate) == 0 && !candidate.empty()) {
            const std::vector<std::string> c = SplitNoTrim(candidate, '\t');
            if (city.empty() && c.size() > 2 && !c[2].empty() && typedIn(c[2])) city = c[2];
        }
        if (!city.empty()) return city;
    }
    return "";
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
    const std::string address = GuardedAddress(ReadableUsLine(input ? input : ""));
    if ((rc = Standardise(head + address, output, size, errorText)) != 0) return rc;

    char delimiter = 0;
    if (oStanClient.GetOutputDelimiter(&delimiter) != 0 || delimiter == 0) return 0;
    // The second reading, lenient only (strict validation never takes a city
    // that differs from the one typed): where the city typed names none of
    // the set, the free-text search may name it.
    if (flags & 2) {
        const std::string city = CandidateCity(output, delimiter, address);
        if (!city.empty()) {
            std::vector<char> second(static_cast<size_t>(size));
            if (Standardise(head + "Near=" + city + ";" + address, second.data(), size, errorText) == 0) {
                const std::vector<std::string> f = SplitNoTrim(std::string(second.data()), delimiter);
                if (f.size() >= 42 && (f[38] == "0" || f[38] == "4")) std::memcpy(output, second.data(), second.size());
            }
            if (errorText) errorText[0] = 0;
        }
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
