// ValidateAddressWithOptions: validates a locality line and an address line
// against a reference file and, in the same call, offers candidate addresses
// (by the type-ahead search or the free-text search), or lists the addresses
// of a drill-down record. A United Kingdom file is not validated: its options
// are searched and the best one is chosen.

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/text/CharSets.h"
#include "service/auth/Authenticate.h"
#include "service/core/RequestStrings.h"
#include "service/core/ServiceLibraries.h"
#include "service/http/ArfAccess.h"
#include "service/soap/ListReader.h"
#include "service/soap/SoapFrame.h"

namespace {

// The wrapper is shared by the whole service. The two free-text search functions may be missing
// from it and are tested before use.
PafLibWrapper& Paf() {
    return gSoapsvr_PafLib;
}

enum class SearchMode { IfNeeded, Always, Never };

// Case does not matter, so "always" works too. An empty or unknown text means IfNeeded, which
// leaves the decision to the validation result.
SearchMode ModeOf(const char* text) {
    if (strcasecmp(text, "Always") == 0) return SearchMode::Always;
    if (strcasecmp(text, "Never") == 0) return SearchMode::Never;
    return SearchMode::IfNeeded;
}

// Counts delimiters plus one, so an empty record has one field and "a|b|" has three.
size_t FieldCount(const std::string& record, char delimiter) {
    size_t n = 1;
    for (char c : record)
        if (c == delimiter) ++n;
    return n;
}

// The flag bits at the start of field 34; -1 when absent or not a number.
long ErrorFlagOf(const std::string& record, char delimiter) {
    if (FieldCount(record, delimiter) < 34) return -1;
    // GetField counts from 0, so index 33 is field 34.
    std::string field = GetField(record.c_str(), 33, delimiter);
    const char* start = field.c_str();
    char* end = nullptr;
    long flag = strtol(start, &end, 10);
    // When strtol reads no digits it leaves end at start. That tells a missing number, -1, from a
    // real 0, which means no flags.
    return end == start ? -1 : flag;
}

// The validated record, TAB-delimited from the library, in the file's delimiter.
void ToDelimiter(std::string& record, char delimiter) {
    // With TAB as the file's delimiter the record is already right, and the loop below would blank
    // out its separators.
    if (delimiter == '\t') return;
    // Delimiters inside the fields must go first, or they would look like separators afterwards.
    // With '|', "A|B", TAB, "C" becomes "A B|C". If the delimiter is a space, an underscore
    // replaces it: "12 Main", TAB, "X" becomes "12_Main X".
    for (char& c : record)
        if (c == delimiter) c = delimiter == ' ' ? '_' : ' ';
    for (char& c : record)
        if (c == '\t') c = delimiter;
}

// Serves both namespaces. The file is opened, the address validated (except for the UK), and then
// either the drill-down list or a search fills items, which become the reply's Addresses. An error
// skips the later steps but not the log.
template <class Reply, class View>
void ValidateAddressWithOptions(struct soap* soap, const char* databaseField, const wchar_t* localityField,
                                const wchar_t* addressField, int options, const char* generateField,
                                const char* drillDownField, int startFrom, const View& properties, Reply& reply) {
    const char* database = Str(databaseField);
    // The library gets UTF-8, matching the Charset property set below; a null line counts as
    // empty.
    std::string locality = WideToUtf8(localityField ? localityField : L"");
    std::string address = WideToUtf8(addressField ? addressField : L"");
    const char* generate = Str(generateField);
    const char* drillDown = Str(drillDownField);
    bool drilling = drillDown[0] != '\0';
    UserInfo user;
    std::string geocodes, state;
    // state and finalAddress serve only the log. textSet records that the reply already holds the
    // library's own error text.
    bool finalAddress = false, textSet = false;
    char delimiter = '\t';
    // Declared outside the block because the log reads the first item after the block has ended.
    std::vector<std::string> items;
    reply.Address = nullptr;
    reply.AddressQualityFlag = 0;
    reply.FindStatus = 0;
    EmptySoapArray(reply.Addresses);
    TraceLine("Request=ValidateAddressWithOptions(\"%s\", \"%s\", \"%s\", \"%s\", \"%s\", %d)\n", database,
              locality.c_str(), address.c_str(), generate, drillDown, startFrom);
    int code;
    ArfId id;
    {
        RequestTimer timer("ValidateAddressWithOptions");
        SearchMode mode = ModeOf(generate);
        bool freeText = Paf().pafBeginAddressSearch && Paf().pafGetNextAddressSearch;
        // Free-text search is used when three things hold: the locality is empty, the library has
        // both functions, and ValidateUseGetHint is not "True". With a locality of "Boston" the
        // type-ahead search runs whatever the property says.
        bool useHint = !(locality.empty() && freeText) ||
                       strcasecmp(GetRequestProperty(properties, "ValidateUseGetHint", true).c_str(), "True") == 0;
        code = AuthenticateRequest(soap, properties, user, &geocodes, database, "ValidateAddressWithOptions", "", 1);
        // A starting value; opening the file receives its address and can replace it.
        int maximum = 100;
        std::string country;
        if (code == 0)
            code = OpenArfWithProperties(database, properties, &id.value, &delimiter, &maximum, nullptr, &country);
        bool searchOptions = false, uk = country == "UK";
        long errorFlag = 0;
        if (code == 0) {
            Paf().pafSetPropertiesId(id.value, "Charset", "Utf8");
            char name[1024] = "";
            // If the name cannot be read or is empty, the record is taken to have the standard
            // layout. The other library puts its result status and match code in different places.
            bool world = Paf().pafGetPropertiesId(id.value, "PafLibName", name, 1023) == 0 && name[0] &&
                         strcasecmp(name, "Sorvel") == 0;
            if (uk) {
                // A provisional flag: it turns to 2 below if the search yields no clear choice.
                reply.AddressQualityFlag = 1;
                searchOptions = !drilling;
            } else {
                std::vector<char> result(2048, '\0');
                char detail[256] = "";
                std::string input = address + "\t" + locality;
                code = Paf().pafValidateFullAddressId(id.value, input.c_str(), result.data(), 2047, options, detail);
                // The library's detail text is preferred to the general one. Code and text are
                // both set here, because SetPafReplyError is then skipped.
                if (code && detail[0]) {
                    reply.ErrorCode = code;
                    reply.ErrorString = SoapStrDup(soap, NameFilesOnly(detail));
                    textSet = true;
                }
                if (code == 0) {
                    std::string record = result.data();
                    ToDelimiter(record, delimiter);
                    reply.Address = SoapStrDup(soap, Utf8ToWide(record));
                    if (world) {
                        reply.AddressQualityFlag = IntlResultStatus(record.c_str(), delimiter);
                        // Index 34 is field 35. Either of its first two characters can ask for
                        // candidates: "A5" does by its letter, "V2" by its digit, "V4" by neither.
                        std::string match = GetField(record.c_str(), 34, delimiter);
                        bool asks = match.size() >= 1 && strchr("UAR", match[0]);
                        asks = asks || (match.size() >= 2 && strchr("0123", match[1]));
                        searchOptions = !drilling && mode != SearchMode::Never && (mode == SearchMode::Always || asks);
                    } else {
                        size_t first = record.find(delimiter);
                        // The first field. If the record has no delimiter, state stays empty and
                        // is looked for elsewhere later.
                        if (first != std::string::npos) state = record.substr(0, first);
                        finalAddress = GetField(record.c_str(), 25, delimiter).rfind('F', 0) == 0;
                        errorFlag = ErrorFlagOf(record, delimiter);
                        // No flags give 0, some flags give 1, and a missing or unreadable field
                        // gives 2.
                        reply.AddressQualityFlag = errorFlag == 0 ? 0 : errorFlag > 0 ? 1 : 2;
                        if (drilling || mode == SearchMode::Never) {
                            searchOptions = false;
                        } else if (errorFlag < 0) {
                            searchOptions = true;
                            // The -1 must not reach the test for bits 48 below: it has every bit
                            // set and would put the locality in braces.
                            errorFlag = 0;
                        } else {
                            // 14 is 2 + 4 + 8, and these bits alone start no search. A flag of 6
                            // leaves 0 and finds nothing to do; 18 leaves 16 and searches.
                            searchOptions = mode == SearchMode::Always || (errorFlag & ~14L) != 0;
                        }
                    }
                }
            }
        }
        if (code == 0 && drilling) {
            // Validation gives no state for a UK file or the other library, so the text before the
            // drill-down record's first delimiter is used.
            if (state.empty()) {
                const char* first = strchr(drillDown, delimiter);
                if (first) state.assign(drillDown, static_cast<size_t>(first - drillDown));
            }
            ListReader reader(id.value);
            code = reader.Read([&](char* b, int s) { return Paf().pafGetAddressId(id.value, drillDown, b, s); });
            // A negative position counts off the records to skip. With startFrom 20 and a maximum
            // of 100, positions -20 to -1 are read and dropped, and 0 to 99 are kept.
            long position = startFrom > 0 ? -static_cast<long>(startFrom) : 0;
            while (code == 0 && !IsEndRecord(reader.record, delimiter)) {
                // Tested after the end-record check, so FindStatus becomes 1 only if a further
                // record exists; a list of exactly maximum records leaves it at 0.
                if (position >= maximum) {
                    reply.FindStatus = 1;
                    break;
                }
                if (position >= 0) items.emplace_back(reader.record);
                code = reader.Read([&](char* b, int s) { return Paf().pafGetNextAddressId(id.value, b, s); });
                ++position;
            }
        } else if (code == 0 && searchOptions) {
            ListReader reader(id.value);
            if (useHint) {
                // Bit 16 or 32 puts the locality in braces: "Boston" becomes "{Boston}". For a UK
                // file and the other library errorFlag is still 0, so the text goes in plain.
                std::string localityText = (errorFlag & 48) ? "{" + locality + "}" : locality;
                code = reader.Read([&](char* b, int s) {
                    return Paf().pafGetAddressHintId(id.value, localityText.c_str(), address.c_str(), b, s);
                });
                // The library's own status comes first; a list cut off at the maximum then
                // overrides it with 1.
                if (code == 0) reply.FindStatus = Paf().pafGetFindStatusId(id.value);
                bool more = false;
                code = ReadListUpTo(reader, code, delimiter, static_cast<size_t>(maximum), items, more,
                                    [&](char* b, int s) { return Paf().pafGetNextAddressHintId(id.value, b, s); });
                if (more) reply.FindStatus = 1;
            } else {
                // The address alone is searched, as this branch is reached only with an empty
                // locality.
                code = Paf().pafBeginAddressSearch(id.value, address.c_str());
                if (code == 0) {
                    reply.FindStatus = 0;
                    code = reader.Read([&](char* b, int s) { return Paf().pafGetNextAddressSearch(id.value, b, s); });
                }
                bool more = false;
                code = ReadListUpTo(reader, code, delimiter, static_cast<size_t>(maximum), items, more,
                                    [&](char* b, int s) { return Paf().pafGetNextAddressSearch(id.value, b, s); });
                if (more) reply.FindStatus = 1;
            }
            if (code == 0 && uk) {
                // The one option, or the first when its field-27 number is the greater.
                const std::string* chosen = nullptr;
                if (items.size() == 1) {
                    chosen = &items[0];
                } else if (items.size() >= 2) {
                    // Index 26 is field 27, and atoi turns a text without a number into 0. With 90
                    // and 70 the first option is chosen; with 80 and 80 there is no choice and the
                    // flag becomes 2. Options after the second are not compared.
                    int a = atoi(GetField(items[0].c_str(), 26, delimiter).c_str());
                    int b = atoi(GetField(items[1].c_str(), 26, delimiter).c_str());
                    if (a > b) chosen = &items[0];
                }
                if (chosen)
                    reply.Address = SoapStrDup(soap, AnsiToWide(*chosen));
                else
                    reply.AddressQualityFlag = 2;
            }
        }
        // A list broken off by an error is dropped whole, so neither the reply nor the log uses
        // part of it.
        if (code) items.clear();
        if (code == 0 && FillSoapStringArray(soap, reply.Addresses, items) != 0) EmptySoapArray(reply.Addresses);
    }
    if (!textSet) SetPafReplyError(soap, code, reply, user);
    // Clients get an empty address, not a null one, when there is no result.
    if (!reply.Address) reply.Address = SoapStrDup(soap, L"");
    if (reply.ErrorString && reply.ErrorString[0])
        TraceLine("Response=%s\n", reply.ErrorString);
    else
        TraceLine("Response=<%d results>\n", SoapArrayCount(reply.Addresses));
    // Fills gaps for the log from the first candidate. A state already found by validation or
    // drill-down is kept, and a final mark from either source is enough.
    if (code == 0 && !items.empty() && (state.empty() || !finalAddress)) {
        std::string itemState;
        bool itemFinal = false;
        ParseValidationFlags(items[0].c_str(), delimiter, itemState, itemFinal);
        if (state.empty()) state = itemState;
        finalAddress = finalAddress || itemFinal;
    }
    // Logs the drill-down record with '|' between its fields, or the input as "address|locality".
    std::string logInput = drilling ? TraceText(drillDown, delimiter, '|') : address + "|" + locality;
    RequestLog log(&user, "ValidateAddressWithOptions", database, state, finalAddress, geocodes, logInput, "",
                   code == 0 ? 1 : 0, "", soap, code, reply.ErrorString);
    EndRequestLog(log);
}

}  // namespace

// Returns SOAP_OK whatever the outcome, as errors travel inside result. PropertyList lets one
// template read both namespaces' property arrays.
int ns1__ValidateAddressWithOptions(struct soap* soap, char* Database, wchar_t* LocalityLine, wchar_t* AddressLine,
                                    int Options, char* GenerateAddress, char* DrillDown, int StartFrom,
                                    struct ArrayOfNameValuePair* Properties, struct ns1__ValAddrResult& result) {
    ValidateAddressWithOptions(soap, Database, LocalityLine, AddressLine, Options, GenerateAddress, DrillDown, StartFrom,
                               PropertyList(Properties), result);
    return SOAP_OK;
}

int ns2__ValidateAddressWithOptions(struct soap* soap, char* Database, wchar_t* LocalityLine, wchar_t* AddressLine,
                                    int Options, char* GenerateAddress, char* DrillDown, int StartFrom,
                                    struct ns2__NameValueArray* Properties, struct ns2__ValAddrResult& result) {
    ValidateAddressWithOptions(soap, Database, LocalityLine, AddressLine, Options, GenerateAddress, DrillDown, StartFrom,
                               PropertyList(Properties), result);
    return SOAP_OK;
}
