// The operations that answer lists read from a reference file: GetAddresses
// (paged by StartFrom), GetAddressesHint, SearchAddresses (free text) and
// GetGifConcordance. A failing library call in the middle of a list answers
// its code and no items.

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "service/auth/Authenticate.h"
#include "service/core/RequestStrings.h"
#include "service/core/ServiceLibraries.h"
#include "service/http/ArfAccess.h"
#include "service/soap/ListReader.h"
#include "service/soap/SoapFrame.h"

namespace {

PafLibWrapper& Paf() {
    return gSoapsvr_PafLib;
}

template <class Reply>
void FinishList(struct soap* soap, Reply& reply, int code, const UserInfo& user, const std::vector<std::string>& items) {
    if (code == 0 && FillSoapStringArray(soap, reply.Addresses, items) != 0) EmptySoapArray(reply.Addresses);
    if (code != 0) EmptySoapArray(reply.Addresses);
    SetPafReplyError(soap, code, reply, user);
    if (reply.ErrorString[0])
        TraceLine("Response=%s\n", reply.ErrorString);
    else
        TraceLine("Response=<%d results>\n", SoapArrayCount(reply.Addresses));
}

// The leading decimal integer of a text as atoi reads it.
bool ReadsAsNonZero(const std::string& text) {
    return atoi(text.c_str()) != 0;
}

// Criteria only in the geocode fields after the forty-second.
bool IsGeocodeOnly(const char* input, char delimiter) {
    std::vector<std::string> fields;
    std::string field;
    for (const char* p = input;; ++p) {
        if (*p == delimiter || !*p) {
            fields.push_back(field);
            field.clear();
            if (!*p) break;
        } else {
            field += *p;
        }
    }
    auto at = [&](size_t n) { return n < fields.size() ? fields[n] : std::string(); };
    bool geocodes = false;
    for (size_t i = 42; i < fields.size(); ++i)
        if (!fields[i].empty()) geocodes = true;
    return geocodes && at(7).empty() && at(2).empty() && at(3).empty() && !ReadsAsNonZero(at(1));
}

template <class Reply, class View>
void GetAddresses(struct soap* soap, const char* databaseField, const char* inputField, int startFrom,
                  const View& properties, Reply& reply) {
    const char* database = Str(databaseField);
    const char* input = Str(inputField);
    UserInfo user;
    std::string geocodes, state;
    bool finalAddress = false, geocodeOnly = false;
    char delimiter = '\t';
    std::vector<std::string> items;
    reply.FindStatus = 0;
    TraceLine("Request=GetAddresses(\"%s\", \"%s\", %d)\n", database, input, startFrom);
    int code;
    ArfId id;
    {
        RequestTimer timer("GetAddresses");
        code = AuthenticateRequest(soap, properties, user, &geocodes, database, "GetAddresses", "", 1);
        int maximum = 100;
        if (code == 0) code = OpenArfWithProperties(database, properties, &id.value, &delimiter, &maximum);
        if (code == 0) {
            geocodeOnly = IsGeocodeOnly(input, delimiter);
            unsigned limit = static_cast<unsigned>(maximum);
            if (geocodeOnly && static_cast<unsigned>(user.QueriesLeft) < limit)
                limit = static_cast<unsigned>(user.QueriesLeft);
            ListReader reader(id.value);
            code = reader.Read([&](char* b, int s) { return Paf().pafGetAddressId(id.value, input, b, s); });
            // A negative StartFrom counts as 0.
            long position = startFrom > 0 ? -static_cast<long>(startFrom) : 0;
            while (code == 0 && !IsEndRecord(reader.record, delimiter)) {
                if (position >= 0 && static_cast<unsigned long>(position) >= limit) {
                    reply.FindStatus = 1;
                    break;
                }
                if (position >= 0) items.emplace_back(reader.record);
                code = reader.Read([&](char* b, int s) { return Paf().pafGetNextAddressId(id.value, b, s); });
                ++position;
            }
            if (code) items.clear();
        }
    }
    FinishList(soap, reply, code, user, items);
    if (code == 0) ParseValidationFlags(items.empty() ? input : items[0].c_str(), delimiter, state, finalAddress);
    int count = code != 0 ? 0 : geocodeOnly ? static_cast<int>(items.size()) : !items.empty();
    RequestLog log(&user, "GetAddresses", database, state, finalAddress, geocodes, TraceText(input, delimiter, '|'), "",
                   count, "", soap, code, reply.ErrorString);
    EndRequestLog(log);
}

template <class Reply, class View>
void GetAddressesHint(struct soap* soap, const char* databaseField, const char* localityField,
                      const char* addressField, const View& properties, Reply& reply) {
    const char* database = Str(databaseField);
    const char* locality = Str(localityField);
    const char* address = Str(addressField);
    UserInfo user;
    std::string geocodes, state;
    bool finalAddress = false;
    char delimiter = '\t';
    std::vector<std::string> items;
    reply.FindStatus = 0;
    TraceLine("Request=GetAddressesHint(\"%s\", \"%s\", \"%s\")\n", database, locality, address);
    int code;
    ArfId id;
    {
        RequestTimer timer("GetAddressHint");
        code = AuthenticateRequest(soap, properties, user, &geocodes, database, "GetAddressesHint", "", 1);
        int maximum = 100;
        if (code == 0) code = OpenArfWithProperties(database, properties, &id.value, &delimiter, &maximum);
        if (code == 0) {
            ListReader reader(id.value);
            code = reader.Read(
                [&](char* b, int s) { return Paf().pafGetAddressHintId(id.value, locality, address, b, s); });
            reply.FindStatus = Paf().pafGetFindStatusId(id.value);
            bool more = false;
            code = ReadListUpTo(reader, code, delimiter, static_cast<size_t>(maximum), items, more,
                                [&](char* b, int s) { return Paf().pafGetNextAddressHintId(id.value, b, s); });
            if (more) reply.FindStatus = 1;
            if (code) items.clear();
        }
    }
    FinishList(soap, reply, code, user, items);
    if (code == 0 && !items.empty()) ParseValidationFlags(items[0].c_str(), delimiter, state, finalAddress);
    RequestLog log(&user, "GetAddressesHint", database, state, finalAddress, geocodes,
                   std::string(address) + "|" + locality, "", code == 0 && !items.empty(), "", soap, code,
                   reply.ErrorString);
    EndRequestLog(log);
}

template <class Reply, class View>
void SearchAddresses(struct soap* soap, const char* databaseField, const char* lineField, const View& properties,
                     Reply& reply) {
    const char* database = Str(databaseField);
    const char* line = Str(lineField);
    UserInfo user;
    std::string geocodes, state;
    bool finalAddress = false;
    char delimiter = '\t';
    std::vector<std::string> items;
    TraceLine("Request=SearchAddresses(\"%s\", \"%s\")\n", database, line);
    int code;
    ArfId id;
    {
        RequestTimer timer("SearchAddresses");
        if (!Paf().pafBeginAddressSearch || !Paf().pafGetNextAddressSearch) {
            code = ERR_FUNCTION_MISSING;
        } else {
            code = AuthenticateRequest(soap, properties, user, &geocodes, database, "SearchAddresses", "", 1);
            int maximum = 100;
            if (code == 0) code = OpenArfWithProperties(database, properties, &id.value, &delimiter, &maximum);
            if (code == 0) code = Paf().pafBeginAddressSearch(id.value, line);
            if (code == 0) {
                ListReader reader(id.value);
                code = reader.Read([&](char* b, int s) { return Paf().pafGetNextAddressSearch(id.value, b, s); });
                // A list cut at the maximum gives no sign of the cut.
                bool more = false;
                code = ReadListUpTo(reader, code, delimiter, static_cast<size_t>(maximum), items, more,
                                    [&](char* b, int s) { return Paf().pafGetNextAddressSearch(id.value, b, s); });
                if (code) items.clear();
            }
        }
    }
    FinishList(soap, reply, code, user, items);
    if (code == 0 && !items.empty()) ParseValidationFlags(items[0].c_str(), delimiter, state, finalAddress);
    RequestLog log(&user, "SearchAddresses", database, state, finalAddress, geocodes, line, "",
                   code == 0 && !items.empty() && !state.empty(), "", soap, code, reply.ErrorString);
    EndRequestLog(log);
}

template <class Reply, class Values, class View>
void GetGifConcordance(struct soap* soap, const char* databaseField, const char* inputNameField, Values* inputValues,
                       const char* outputNamesField, const char* proportionByField, const View& properties,
                       Reply& reply) {
    const char* database = Str(databaseField);
    const char* inputName = Str(inputNameField);
    const char* outputNames = Str(outputNamesField);
    const char* proportionBy = Str(proportionByField);
    int valueCount = inputValues ? SoapArrayCount(*inputValues) : 0;
    if (valueCount < 0) valueCount = 0;
    UserInfo user;
    std::string gifs, joined, invalid;
    struct Row {
        std::string field, value, proportion;
    };
    std::vector<Row> rows;
    EmptySoapArray(reply.Results);
    EmptySoapArray(reply.InvalidInputValues);
    TraceLine("Request=GetGifConcordance(\"%s\", \"%s\", \"%s\", \"%s\", %d values)\n", database, inputName,
              outputNames, proportionBy, valueCount);
    int code;
    ArfId id;
    {
        RequestTimer timer("GetGifConcordance");
        if (!Paf().pafBeginGifConcordance || !Paf().pafGetNextGifConcordance) {
            code = ERR_FUNCTION_MISSING;
        } else {
            gifs = std::string(inputName) + "," + outputNames;
            GetCredentials(properties, user);
            code = Authenticate(GetClientIp(soap), user, database, gifs.c_str(), "GetGifConcordance", "",
                                static_cast<unsigned>(valueCount));
            if (code == 0) code = OpenArfWithProperties(database, properties, &id.value);
            if (code == 0) {
                // A missing value joins as "".
                for (int i = 0; i < valueCount; ++i) {
                    if (i) joined += '\t';
                    joined += Str(SoapArrayItems(*inputValues)[i]);
                }
                std::vector<char> rejected(joined.size() + 1, '\0');
                code = Paf().pafBeginGifConcordance(id.value, inputName, joined.c_str(), outputNames, proportionBy,
                                                    rejected.data(), static_cast<int>(rejected.size()));
                invalid = rejected.data();
                while (code == 0) {
                    char field[256] = "", value[256] = "";
                    double proportion = 0;
                    code = Paf().pafGetNextGifConcordance(id.value, field, 256, value, 256, &proportion);
                    if (code || (!field[0] && !value[0])) break;
                    rows.push_back({field, value, proportionBy[0] ? FormatDecimal(5, proportion) : ""});
                }
                if (code) rows.clear();
            }
        }
        if (code == 0) {
            int n = static_cast<int>(rows.size());
            if (!AllocSoapArray(soap, reply.Results, n)) {
                code = ERR_SOAP_OUT_OF_MEMORY;
            } else {
                for (int i = 0; i < n; ++i) {
                    auto& item = SoapArrayItems(reply.Results)[i];
                    item.FieldName = SoapStrDup(soap, rows[static_cast<size_t>(i)].field);
                    item.Value = SoapStrDup(soap, rows[static_cast<size_t>(i)].value);
                    item.Proportion = soap_strdup(soap, rows[static_cast<size_t>(i)].proportion.c_str());
                }
            }
        }
    }
    if (code) EmptySoapArray(reply.Results);
    SetPafReplyError(soap, code, reply, user);
    id.Close();
    // Rejected values are answered also when the concordance failed.
    if (!invalid.empty()) {
        std::vector<std::string> pieces;
        size_t at = 0;
        for (;;) {
            size_t tab = invalid.find('\t', at);
            pieces.push_back(invalid.substr(at, tab == std::string::npos ? tab : tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        FillSoapStringArray(soap, reply.InvalidInputValues, pieces);
    }
    if (reply.ErrorString[0])
        TraceLine("Response=%s\n", reply.ErrorString);
    else
        TraceLine("Response=<%d results>\n", SoapArrayCount(reply.Results));
    RequestLog log(&user, "GetGifConcordance", database, "", false, gifs, joined, "",
                   code == 0 ? SoapArrayCount(reply.Results) : 0, "", soap, code, reply.ErrorString);
    EndRequestLog(log);
}

}  // namespace

int ns1__GetAddresses(struct soap* soap, char* Database, char* InputFields, int StartFrom,
                      struct ArrayOfNameValuePair* Properties, struct ns1__AddressesResult& result) {
    GetAddresses(soap, Database, InputFields, StartFrom, PropertyList(Properties), result);
    return SOAP_OK;
}

int ns2__GetAddresses(struct soap* soap, char* Database, char* InputFields, int StartFrom,
                      struct ns2__NameValueArray* Properties, struct ns2__GetAddressesResult& result) {
    GetAddresses(soap, Database, InputFields, StartFrom, PropertyList(Properties), result);
    return SOAP_OK;
}

int ns1__GetAddressesHint(struct soap* soap, char* Database, char* LocalityLine, char* AddressLine,
                          struct ArrayOfNameValuePair* Properties, struct ns1__AddressesResult& result) {
    GetAddressesHint(soap, Database, LocalityLine, AddressLine, PropertyList(Properties), result);
    return SOAP_OK;
}

int ns2__GetAddressesHint(struct soap* soap, char* Database, char* LocalityLine, char* AddressLine,
                          struct ns2__NameValueArray* Properties, struct ns2__GetHintAddressesResult& result) {
    GetAddressesHint(soap, Database, LocalityLine, AddressLine, PropertyList(Properties), result);
    return SOAP_OK;
}

int ns1__SearchAddresses(struct soap* soap, char* Database, char* SingleLine, struct ArrayOfNameValuePair* Properties,
                         struct ns1__SearchAddressesResult& result) {
    SearchAddresses(soap, Database, SingleLine, PropertyList(Properties), result);
    return SOAP_OK;
}

int ns2__SearchAddresses(struct soap* soap, char* Database, char* SingleLine, struct ns2__NameValueArray* Properties,
                         struct ns2__SearchAddressesResult& result) {
    SearchAddresses(soap, Database, SingleLine, PropertyList(Properties), result);
    return SOAP_OK;
}

int ns1__GetGifConcordance(struct soap* soap, char* Database, char* InputFieldName, struct ArrayOfstring* InputValues,
                           char* OutputFieldNames, char* ProportionBy, struct ArrayOfNameValuePair* Properties,
                           struct ns1__GifConcordanceResult& result) {
    GetGifConcordance(soap, Database, InputFieldName, InputValues, OutputFieldNames, ProportionBy,
                      PropertyList(Properties), result);
    return SOAP_OK;
}

int ns2__GetGifConcordance(struct soap* soap, char* Database, char* InputFieldName, struct ns2__StringArray* InputValues,
                           char* OutputFieldNames, char* ProportionBy, struct ns2__NameValueArray* Properties,
                           struct ns2__GifConcordanceResult& result) {
    GetGifConcordance(soap, Database, InputFieldName, InputValues, OutputFieldNames, ProportionBy,
                      PropertyList(Properties), result);
    return SOAP_OK;
}
