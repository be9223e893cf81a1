/*
 * Serves address search and country information from reference data opened under "INT." plus the
 * country code. A search authenticates, opens the data, sets its properties, begins the search and
 * only then fetches records, which are split and paired by position with the output field names.
 * Library failures leave through LibraryError of the request object, which also holds the opened
 * data's id.
 */
#include "service/rest/RestWorld.h"

#include <strings.h>

#include <cstdlib>
#include <vector>

#include "service/auth/Authenticate.h"
#include "service/core/ServiceLibraries.h"
#include "service/http/ArfAccess.h"
#include "service/http/QueryStrings.h"
#include "service/json/JsonValue.h"
#include "service/rest/RestRequest.h"

namespace {

// The spelling here is the one the reply uses, whatever case the library's field name has.
const char* const kCandidateMembers[] = {"address", "latitude", "longitude", "qualityScore", "qualityDescription",
                                         "addressWithMarkup"};

}  // namespace

int RestWorldSearch(struct soap* soap, const std::string& text, bool fromBody) {
    RestRequest r(soap, kRestAddress, "SearchAddresses", "", "");
    r.fromBody = fromBody;
    r.ParseParameters(text);
    std::string country = r.parameters.Get("country");
    std::string address = r.parameters.Get("address");
    bool given = false;
    const std::string& maxText = r.parameters.Get("maxResults", &given);
    // Values over 500 become 500; zero, negative numbers and text without a number become 50, not
    // 1.
    long maximum = given ? strtol(maxText.c_str(), nullptr, 10) : 50;
    if (maximum > 500) maximum = 500;
    if (maximum < 1) maximum = 50;
    r.logInput = country + "," + address;
    RestTrace("RestWorldSearch(%s, \"%s\")\n", country.c_str(), address.c_str());
    if (!r.Authenticate(1, false)) return 0;
    // Passed by address to the open call, so the split below must use the value it holds after
    // that call.
    char delimiter = GetRequestDelimiter(r.properties);
    PafLibWrapper& paf = gSoapsvr_PafLib;
    if (int code = OpenArfWithDelimiter(("INT." + country).c_str(), &r.arfId, &delimiter))
        return r.LibraryError(code);
    paf.pafSetPropertiesId(r.arfId, "MaxAddressesReturned", std::to_string(maximum).c_str());
    paf.pafSetPropertiesId(r.arfId, "IntRecordFormat", "True");
    char fieldsText[1024] = "";
    if (int code = paf.pafGetPropertiesId(r.arfId, "OutputFields", fieldsText, 1024)) return r.LibraryError(code);
    // The order matters: field k names piece k of each record.
    std::vector<std::string> fields = SplitStripped(fieldsText, ';');
    // Both entries are tested before either is called, so a library lacking one gives error 26014,
    // not a call through a null pointer.
    if (!paf.pafBeginAddressSearch || !paf.pafGetNextAddressSearch) return r.LibraryError(26014);
    if (int code = paf.pafBeginAddressSearch(r.arfId, address.c_str())) return r.LibraryError(code);
    std::vector<std::string> records;
    std::vector<char> buffer(1024, '\0');
    // Ends at the maximum, at an empty record or at an error; an error drops the records gathered
    // so far.
    for (long i = 0; i < maximum; ++i) {
        std::vector<char> large;
        char* record = buffer.data();
        int code = paf.pafGetNextAddressSearch(r.arfId, buffer.data(), 1023);
        if (code) code = GetLastResult(code, r.arfId, large, record);
        if (code) return r.LibraryError(code);
        if (!record[0]) break;
        // Copied at once, since the buffer is reused and large ends with this pass.
        records.push_back(record);
    }
    JsonValue reply;
    reply.SetObject();
    // Set to an array before the loop, so a search without hits answers with an empty list.
    JsonValue& candidates = reply["candidates"];
    candidates.SetArray();
    for (const std::string& record : records) {
        std::vector<std::string> pieces = SplitStripped(record, delimiter);
        JsonValue candidate;
        candidate.SetObject();
        JsonValue components;
        components.SetObject();
        // Stops at the shorter of the two lists, so surplus fields or pieces are left out.
        for (size_t k = 0; k < fields.size() && k < pieces.size(); ++k) {
            // A field "QUALITYSCORE" lands in the candidate as "qualityScore"; one not in the
            // list, such as "Postcode", goes under components with its own name.
            const char* member = nullptr;
            for (const char* m : kCandidateMembers)
                if (strcasecmp(fields[k].c_str(), m) == 0) member = m;
            if (member)
                candidate[member] = pieces[k];
            else
                components.AddMember(fields[k], JsonValue(pieces[k]));
        }
        if (components.MemberCount() > 0) candidate["components"] = components;
        candidates.Append(candidate);
    }
    RestTrace("Response=<%zd results>\n", records.size());
    r.EndLog(static_cast<int>(records.size()), "", false);
    return SendRestReply(soap, reply.ToString(), kRestJson, 0);
}

// Without a country it makes no credential check, so a caller can first learn whether
// authentication is required.
int RestWorldInfo(struct soap* soap, const std::string& text, bool fromBody) {
    std::string country = GetQueryParameter(text, "country");
    JsonValue reply;
    reply.SetObject();
    if (country.empty()) {
        reply["AuthenticationRequired"] = IsAuthenticationRequired();
        std::string arfs;
        // If the list cannot be read, the reply just lacks "ARFs"; no error is sent.
        if (gSoapsvr_PafLib.pafGetPropertiesId && GetArfProperty(0, "ARFs", arfs) == 0) {
            JsonValue& list = reply["ARFs"];
            list.SetArray();
            // Keeps only international names and drops their prefix: "INT.ABC" is listed as "ABC",
            // the form the country parameter takes.
            for (const std::string& name : SplitStripped(arfs, ';'))
                if (name.size() >= 4 && strncasecmp(name.c_str(), "INT.", 4) == 0) list.Append(JsonValue(name.substr(4)));
        }
    } else {
        RestRequest r(soap, kRestAddress, "AddressInfo", "", "");
        r.fromBody = fromBody;
        r.ParseParameters(text);
        if (!r.Authenticate(0, false)) return 0;
        char delimiter = 0;
        if (int code = OpenArfWithDelimiter(("INT." + country).c_str(), &r.arfId, &delimiter))
            return r.LibraryError(code);
        std::string name;
        // Data without this property still gets a normal reply, an object without DisplayName.
        if (GetArfProperty(r.arfId, "PafVersionInfo", name) == 0) reply["DisplayName"] = name;
    }
    RestTrace("RestWorldInfo(%s)\n", country.c_str());
    return SendRestReply(soap, reply.ToString(), kRestJson, 0);
}
