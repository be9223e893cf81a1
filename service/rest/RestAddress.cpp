/*
 * Answers the REST calls for addresses: validating one, listing or searching many in pages, and
 * reading properties of an address file. Each handler builds a RestRequest, parses the parameters,
 * authenticates, gets a library id for the file, calls the library through Paf() and writes XML or
 * JSON, with EndLog before the reply. Validation borrows a kept id and reads cached facts with it;
 * the others open one for the request. The delimiter and the maximum start from the request and
 * may be changed by the open call, so both are used only after it.
 */
#include "service/rest/RestAddress.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "service/auth/Authenticate.h"
#include "service/core/RequestStrings.h"
#include "service/core/ServiceLibraries.h"
#include "service/http/ArfAccess.h"
#include "service/http/ErrorLog.h"
#include "service/http/QueryStrings.h"
#include "service/json/JsonValue.h"
#include "service/rest/RestRequest.h"

namespace {

PafLibWrapper& Paf() {
    return gSoapsvr_PafLib;
}

}  // namespace

// Passes the caller's properties on to an open id. maximum changes only when MaxAddressesReturned
// has a value; otherwise the caller's number stands.
void SetRequestProperties(int id, const std::string& geocodes, const ParameterList& properties, int& maximum) {
    if (!geocodes.empty()) Paf().pafSetPropertiesId(id, "GeographicalCodes", geocodes.c_str());
    for (const auto& [name, value] : properties.Pairs()) {
        if (strcasecmp(name.c_str(), "MaxAddressesReturned") == 0) {
            if (value.empty()) continue;
            long n = strtol(value.c_str(), nullptr, 10);
            // strtol would accept leading blanks and a sign; asking for a digit first sends " 70"
            // and "-5" to the default, like any other text that is no number.
            if (value[0] < '0' || value[0] > '9') n = 0;
            if (n > 500) n = 500;
            if (n < 1) n = 50;
            // "900" gives 500, "20" gives 20, "0" and "abc" give 50. The library is told only of
            // numbers above 50; for smaller ones the callers' own loops stop at maximum.
            maximum = static_cast<int>(n);
            // The file gets the clamped number, never more than the service allows.
            if (n > 50) Paf().pafSetPropertiesId(id, "MaxAddressesReturned", std::to_string(n).c_str());
            continue;
        }
        // The codes were set above from their own argument, so a property of the same name must
        // not overwrite them; server-only names are dropped without an error.
        if (strcasecmp(name.c_str(), "GeographicalCodes") == 0 || IsServerOnlyProperty(name.c_str())) continue;
        Paf().pafSetPropertiesId(id, name.c_str(), value.c_str());
    }
}

// Adds the names in the order the fields have in a record: output fields first, geocode fields
// last. RESTAddressSearch relies on this when it takes names off the end. names is not cleared
// first, and a failing second read leaves the first part in it.
int GetOutputFieldNames(int id, std::vector<std::string>& names) {
    std::string value;
    if (int code = GetArfProperty(id, "OutputFields", value)) return code;
    for (std::string& n : SplitStripped(value, ';')) names.push_back(std::move(n));
    if (int code = GetArfProperty(id, "GeographicalCodes3", value)) return code;
    if (!value.empty())
        for (std::string& n : SplitStripped(value, ',')) names.push_back(std::move(n));
    return 0;
}

// The words are matched exactly, with case and without blanks. Other text is read as a number in C
// notation: "0x10" is 16, "010" is 8. Since strtol also gives 0 for text that is no number, a
// leading '0' tells a real zero from a word such as "abc", which gets the default.
unsigned int ValidationOptions(const std::string& text, unsigned int defaultOptions) {
    if (text.empty()) return defaultOptions;
    if (text == "lenient") return 2;
    if (text == "partial") return 4;
    if (text == "lenient,partial" || text == "partial,lenient") return 6;
    long value = strtol(text.c_str(), nullptr, 0);
    if (value != 0) return static_cast<unsigned int>(value);
    return text[0] == '0' ? 0 : defaultOptions;
}

// Validates one address and, when asked for or needed, adds a list of candidates. The record comes
// from the library with tabs and is rewritten to the request's delimiter; its error flag then
// decides whether the hint calls run.
int RESTAddressValidate(struct soap* soap, const std::string& text, bool fromBody, bool resourceStyle) {
    RestRequest r(soap, kRestAddress, "AddressValidation", "AddressValidationResult", "ValidateAddressWithOptions");
    r.fromBody = fromBody;
    r.ParseParameters(text);
    // The parameters live as long as the request: the values are read in place.
    const std::string& address = r.parameters.Get(resourceStyle ? "address" : "addressLine");
    const std::string& locality = r.parameters.Get(resourceStyle ? "locality" : "localityLine");
    const std::string& generate = r.parameters.Get("generate");
    // Absent or unknown text gives 0, which acts below just like IfNeeded; only 2 forces the list
    // and only 3 forbids it.
    int mode = strcasecmp(generate.c_str(), "IfNeeded") == 0 ? 1
               : strcasecmp(generate.c_str(), "Always") == 0 ? 2
               : strcasecmp(generate.c_str(), "Never") == 0  ? 3
                                                              : 0;
    // What only a log reads is worked out only when a log is set.
    const bool logged = AnyRequestLog();
    if (logged) r.logInput = address + "|" + locality;
    unsigned int options = ValidationOptions(r.parameters.Get("options"), giDefaultAddressValidationOptions);
    RestTrace("RESTAddressValidate(\"%s\", \"%s\", \"%s\")\n", r.arf.c_str(), locality.c_str(), address.c_str());
    // A false answer ends the call at once with 0, and no reply is written here. The other
    // handlers do the same.
    if (!r.Authenticate(1, resourceStyle)) return 0;
    char delimiter = GetRequestDelimiter(r.properties);
    int maximum = 100;
    // Ids opened with the same file, delimiter, codes and properties serve
    // each other's requests; the allowed list is asked every time.
    if (!IsArfAllowed(r.arf.c_str())) return r.LibraryError(ERR_ARF_NOT_AVAILABLE);
    // The key has to hold all that shapes an opened id. Anything left out would let a request
    // receive an id, field names or a maximum set up for a different one.
    std::string key;
    key.reserve(64 + r.arf.size() + r.geocodes.size());
    key += "RESTAddressValidate";
    // The length in front keeps neighbouring texts apart: "ab" and "c" give 2:ab1:c, "a" and "bc"
    // give 1:a2:bc. Without it both pairs would make the same key.
    auto sized = [&key](const std::string& text) {
        // Twenty digits hold the largest 64-bit size, so the conversion always fits.
        char digits[24];
        key.append(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, text.size()).ptr - digits));
        key += ':';
        key += text;
    };
    for (const std::string* part : {&r.arf, &r.geocodes}) {
        key += '\n';
        sized(*part);
    }
    // This is the delimiter as requested, taken before the open call, which can change it. The
    // number form keeps a line break or a control byte readable in the key.
    key += '\n';
    key += std::to_string(static_cast<int>(delimiter));
    // Properties go in by their given order, so the same set in another order makes another key:
    // that costs an extra open but never mixes two settings.
    for (const auto& [name, value] : r.properties.Pairs()) {
        key += '\n';
        sized(name);
        sized(value);
    }
    // The function opens and prepares an id for this key. What later requests need must be stored
    // in notes and facts, because the code after Borrow reads only those and not the variables
    // changed in here.
    int code = r.keptArf.Borrow(key, [&](int* id) {
        int rc = OpenArfWithDelimiter(r.arf.c_str(), id, &delimiter, &maximum);
        if (rc) return rc;
        Paf().pafSetPropertiesId(*id, "Charset", "Utf8");
        // Comes before the names are read, since the geocodes set here add fields of their own.
        SetRequestProperties(*id, r.geocodes, r.properties, maximum);
        // The fields an id answers are fixed by what it was opened with.
        std::vector<std::string> names;
        // The id has not been handed over yet, so a failure must close it here or it would stay
        // open.
        if ((rc = GetOutputFieldNames(*id, names))) {
            Paf().pafClosePafId(*id);
            return rc;
        }
        // Only appended to, so it counts on being empty at this point.
        std::string& notes = r.keptArf.notes;
        for (size_t i = 0; i < names.size(); ++i) {
            if (i) notes += delimiter;
            notes += names[i];
        }
        // Then, after a NUL, the names as a JSON reply writes them.
        std::string escaped = JsonEscape(notes);
        notes += '\0';
        notes += escaped;
        // Stored through unsigned char, so a delimiter of 0x80 or above stays a positive number
        // and returns to the same char when read back.
        r.keptArf.facts[0] = static_cast<unsigned char>(delimiter);
        r.keptArf.facts[1] = maximum;
        return 0;
    });
    if (code) return r.LibraryError(code);
    r.arfId = r.keptArf.value;
    // Replaces the values from before the borrow with those the id was really opened with.
    delimiter = static_cast<char>(r.keptArf.facts[0]);
    maximum = r.keptArf.facts[1];
    const std::string& notes = r.keptArf.notes;
    // With no NUL in notes, find gives npos and min turns that into the full length: all of notes
    // is then the plain names.
    const size_t split = std::min(notes.find('\0'), notes.size());
    // A view into notes, not a copy: notes must stay unchanged until the body has been built.
    const std::string_view joined(notes.data(), split);
    char buffer[2048];
    buffer[0] = '\0';
    char message[1024];
    message[0] = '\0';
    std::string input;
    input.reserve(address.size() + locality.size() + 1);
    // The library takes the address and the locality as one text with a tab between, whatever
    // delimiter the request uses.
    input.append(address).append(1, '\t').append(locality);
    code = Paf().pafValidateFullAddressId(r.arfId, input.c_str(), buffer, 2047, static_cast<int>(options), message);
    if (code) return r.LibraryError(code);
    std::string record(buffer);
    // With '|' the record "A|B", tab, "C" becomes "A B|C". Each character is looked at once, so a
    // tab just turned into the delimiter is not taken for one inside a field. With tab as the
    // delimiter nothing needs changing.
    if (delimiter != '\t') {
        // The request's delimiter inside a field becomes a blank (an underscore
        // when the delimiter is the blank), then the library's tabs become it.
        const char inField = delimiter == ' ' ? '_' : ' ';
        for (char& c : record) {
            if (c == delimiter)
                c = inField;
            else if (c == '\t')
                c = delimiter;
        }
    }
    std::string state = logged ? record.substr(0, record.find(delimiter)) : std::string();
    // Fields 25 (the final-address flag) and 33 (the error flag), found in one walk.
    std::string_view fields[2];
    bool present[2] = {false, false};
    {
        std::string_view rest(record);
        size_t from = 0;
        for (int i = 0; i <= 33; ++i) {
            size_t end = rest.find(delimiter, from);
            if (i == 25 || i == 33) {
                int k = i == 25 ? 0 : 1;
                present[k] = true;
                // The last field has no delimiter after it, so it runs to the end of the record.
                fields[k] = rest.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
            }
            if (end == std::string_view::npos) break;
            from = end + 1;
        }
    }
    bool finalAddress = present[0] && !fields[0].empty() && fields[0][0] == 'F';
    // Stays -1 when the field is missing or has no number in it; an end pointer still at the start
    // is how strtol shows the latter.
    int errorFlag = -1;
    if (present[1]) {
        // strtol's reading: leading blanks, a sign, then digits.
        std::string field(fields[1]);
        char* end = nullptr;
        long v = strtol(field.c_str(), &end, 10);
        if (end != field.c_str()) errorFlag = static_cast<int>(v);
    }
    // 0 for no error, 1 for a positive flag, 2 for a missing or negative one. It must be worked
    // out before the next step, which turns -1 into 0 and would make an unknown result look good.
    int quality = errorFlag == 0 ? 0 : errorFlag > 0 ? 1 : 2;
    bool list = false;
    if (mode != 3) {
        // Without a readable flag a list is made in any case; the 0 then keeps the bit tests below
        // from seeing all bits of -1 as set.
        if (errorFlag == -1) {
            errorFlag = 0;
            list = true;
        }
        // The bits 2, 4 and 8 alone don't call for a list: 6 & ~14 is 0, while 1 or 16 leaves a
        // bit standing and starts one.
        list = list || mode == 2 || (errorFlag & ~14) != 0;
    }
    std::vector<std::string> addresses;
    int findStatus = 0;
    if (list) {
        // With bit 16 or 32 set, the locality goes to the library in braces: a flag of 16 and
        // "Delft" give "{Delft}".
        std::string localityText = (errorFlag & 48) ? "{" + locality + "}" : locality;
        char hint[1024] = "";
        if ((code = Paf().pafGetAddressHintId(r.arfId, localityText.c_str(), address.c_str(), hint, 1023)))
            return r.LibraryError(code);
        // Read right after the first hint call, before the calls for further hints; the loop
        // overrides it when it has to cut the list.
        findStatus = Paf().pafGetFindStatusId(r.arfId);
        // The list ends at an empty hint or at one whose first field is empty.
        while (hint[0] && hint[0] != delimiter) {
            // Tested only when another hint is at hand, so the status becomes 1 just when
            // something is really left out: a maximum of 2 with exactly two hints does not set it.
            if (static_cast<int>(addresses.size()) >= maximum) {
                findStatus = 1;
                break;
            }
            // Stored as a string of its own, because the next call writes over the same buffer.
            addresses.push_back(hint);
            if ((code = Paf().pafGetNextAddressHintId(r.arfId, hint, 1023))) return r.LibraryError(code);
        }
    }
    RestTrace("Response=<%zd results>\n", addresses.size());
    std::string body;
    if (r.format == kRestXml) {
        body = "<AddressValidationResult><FieldNames>" + XmlEscape(std::string(joined)) + "</FieldNames><Delimiter>" +
               XmlEscape(std::string(1, delimiter)) + "</Delimiter><Address>" + XmlEscape(record) +
               "</Address><AddressQualityFlag>" + std::to_string(quality) + "</AddressQualityFlag><Addresses>";
        for (const std::string& a : addresses) body += "<item>" + XmlEscape(a) + "</item>";
        body += "</Addresses><FindStatus>" + std::to_string(findStatus) + "</FindStatus></AddressValidationResult>";
    } else {
        body.reserve(joined.size() + record.size() * 2 + 128);
        // Writes one text member. The literal passed in must bring the comma, the name and the
        // opening quote; only the value is escaped and the closing quote added.
        auto text = [&body](const char* member, const std::string& value) {
            body += member;
            JsonEscapeAppend(body, value.data(), value.size());
            body += '"';
        };
        body += "{\"FieldNames\":\"";
        // Uses the names already escaped when the id was opened; escaping here is only for notes
        // without that second part.
        if (split < notes.size())
            body.append(notes, split + 1, std::string::npos);
        else
            JsonEscapeAppend(body, joined.data(), joined.size());
        body += '"';
        text(",\"Delimiter\":\"", std::string(1, delimiter));
        text(",\"Address\":\"", record);
        body += ",\"AddressQualityFlag\":";
        body += std::to_string(quality);
        body += ",\"Addresses\":[";
        for (size_t i = 0; i < addresses.size(); ++i) text(i ? ",\"" : "\"", addresses[i]);
        body += "],\"FindStatus\":";
        body += std::to_string(findStatus);
        body += '}';
    }
    // For the log only: when the record itself gave no state or is not final, the first candidate
    // can supply them. A state found in the record is kept.
    if (logged && !addresses.empty() && (state.empty() || !finalAddress)) {
        std::string listState;
        bool listFinal = false;
        ParseValidationFlags(addresses[0].c_str(), delimiter, listState, listFinal);
        if (state.empty()) state = listState;
        finalAddress = finalAddress || listFinal;
    }
    r.EndLog(1, state, finalAddress);
    // Reached only when the library calls have succeeded; the error returns above leave without
    // it. The body is complete by now, so notes is no longer read.
    r.KeepHandles();
    return SendRestReply(soap, body, r.format, 0);
}

namespace {

// What an info request without q reports. The same names are also accepted as q, one at a time.
const char* const kSummary[] = {"CountryCode", "SortPlanDate", "PafDatabaseName", "ArfVersionInfo", "PafCheckSum",
                                "GIFIndexes",  "GIFFields",    "GIFs",            "POIFiles",       "POIFields",
                                "POIIndexes",  "POIFieldMappings", "OutputFields"};
// Properties whose value is a list with ';' between the items: these answer as a JSON array, the
// others as a single string.
const char* const kListValued[] = {"ARFs",      "GIFIndexes", "GIFFields",        "GIFs",         "POIFiles",
                                   "POIFields", "POIIndexes", "POIFieldMappings", "OutputFields", "GIFAndPOIIndexes"};

bool InList(const std::string& name, const char* const* list, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (strcasecmp(name.c_str(), list[i]) == 0) return true;
    return false;
}

// Keeps empty items: "a;;b" gives three, and "" gives one empty item. The result therefore has a
// first item at all times, but callers must test for an empty text themselves if they want an
// empty list.
std::vector<std::string> SplitKeep(const std::string& text) {
    std::vector<std::string> items;
    size_t from = 0;
    for (;;) {
        size_t semi = text.find(';', from);
        items.push_back(text.substr(from, semi == std::string::npos ? std::string::npos : semi - from));
        if (semi == std::string::npos) return items;
        from = semi + 1;
    }
}

// Orders by each item's whole JSON text. Name is the member written first, so this sorts by name,
// byte by byte, with capitals before small letters.
JsonValue SortedByText(std::vector<JsonValue> items) {
    std::sort(items.begin(), items.end(),
              [](const JsonValue& a, const JsonValue& b) { return a.ToString() < b.ToString(); });
    JsonValue array;
    // Sets the type even when nothing follows, so that no items give [] and the member is not left
    // out of the reply.
    array.SetArray();
    for (const JsonValue& v : items) array.Append(v);
    return array;
}

}  // namespace

// Answers one of four forms: a summary for an empty q, the settings, a list property or a plain
// one. Only a fixed set of names gets through to the library.
int RESTAddressInfo(struct soap* soap, const std::string& text, bool fromBody) {
    RestRequest r(soap, kRestAddress, "AddressInfo", "AddressInfoResult", "GetProperties");
    r.fromBody = fromBody;
    r.ParseParameters(text);
    std::string q = r.parameters.Get("q");
    r.logInput = q;
    RestTrace("RESTAddressInfo(\"%s\", \"%s\")\n", r.arf.c_str(), q.c_str());
    if (!r.Authenticate(0, false)) return 0;
    if (r.format != kRestJson) return r.Error(26022, "Info currently only available in JSON", 0);
    JsonValue reply;
    reply.SetObject();
    reply["query"] = q;
    if (r.arfGiven) {
        reply["ARF"] = r.arf;
        char delimiter = '|';
        int maximum = 100;
        // Opened only when a file was named. The request for the list of files needs none and goes
        // on with arfId as RestRequest left it.
        if (int code = OpenArfWithDelimiter(r.arf.c_str(), &r.arfId, &delimiter, &maximum))
            return r.LibraryError(code);
    } else if (strcasecmp(q.c_str(), "ARFs") != 0) {
        return r.Error(ERR_REST_MISSING_PARAMETER, "arf parameter required", 0);
    }
    std::string value;
    if (q.empty()) {
        std::vector<JsonValue> items;
        for (const char* name : kSummary) {
            // A property the file does not have is skipped, so a summary can be shorter than the
            // table but does not fail.
            if (GetArfProperty(r.arfId, name, value) != 0) continue;
            JsonValue item;
            item.SetObject();
            item["Name"] = name;
            item["Value"] = value;
            items.push_back(item);
        }
        reply["result"] = SortedByText(items);
    } else if (strcasecmp(q.c_str(), "Settings") == 0) {
        std::vector<JsonValue> items;
        // The walk ends at an empty description, or after 1000 settings.
        for (int n = 1; n <= 1000; ++n) {
            if (GetArfProperty(r.arfId, ("PropertyInfo" + std::to_string(n)).c_str(), value) != 0) break;
            // A description reads name;type;value;value and so on, and the parts after the name
            // may be missing.
            std::vector<std::string> parts = SplitKeep(value);
            if (value.empty() || parts[0].empty()) break;
            JsonValue item;
            item.SetObject();
            item["Name"] = parts[0];
            if (parts.size() > 1) item["Type"] = parts[1];
            if (parts.size() > 2) {
                JsonValue& possible = item["PossibleValues"];
                possible.SetArray();
                for (size_t k = 2; k < parts.size(); ++k) possible.Append(JsonValue(parts[k]));
            }
            std::string current;
            // A setting whose current value can't be read is still listed, without a Value member.
            if (GetArfProperty(r.arfId, parts[0].c_str(), current) == 0) item["Value"] = current;
            items.push_back(item);
        }
        reply["result"] = SortedByText(items);
    } else {
        // Names that may be asked for although the summary does not show them. A q in neither
        // table is refused before any library call with it.
        static const char* const kOthers[] = {"ARFs", "PafCycle", "PafRelease", "GIFAndPOIIndexes"};
        if (!InList(q, kSummary, std::size(kSummary)) && !InList(q, kOthers, std::size(kOthers)))
            return r.Error(26022, "Info not available", 0);
        if (int code = GetArfProperty(r.arfId, q.c_str(), value)) return r.LibraryError(code);
        if (InList(q, kListValued, std::size(kListValued))) {
            JsonValue& list = reply["result"];
            list.SetArray();
            // SplitKeep would turn an empty value into one empty item; the test makes it an empty
            // array.
            if (!value.empty())
                for (const std::string& item : SplitKeep(value)) list.Append(JsonValue(item));
        } else {
            reply["result"] = value;
        }
    }
    r.EndLog(0, "", false);
    return SendRestReply(soap, reply.ToString(), kRestJson, 0);
}

namespace {

// The end of a list: no characters, or a first six (or fewer) all the delimiter.
bool IsEmptyDelimitedRecord(const char* record, char delimiter) {
    // At most six characters are looked at: "||||||x" ends a list, while "|||x" is a record.
    // Without this a record of empty fields would be returned as an address.
    if (!record[0]) return true;
    for (int i = 0; i < 6 && record[i]; ++i)
        if (record[i] != delimiter) return false;
    return true;
}

// The reply of a paged address list: the field names, the delimiter, the
// records and, when more follow, where to go on from.
std::string PagedAddressesBody(int format, const std::string& root, const std::vector<std::string>& names,
                               char delimiter, const std::vector<std::string>& addresses, bool more, int nextFrom) {
    // Joined with the delimiter of the records, so a client can split names and records the same
    // way and match them by position.
    std::string joined;
    for (size_t i = 0; i < names.size(); ++i) joined += (i ? std::string(1, delimiter) : "") + names[i];
    if (format == kRestXml) {
        std::string body = "<" + root + "><FieldNames>" + XmlEscape(joined) + "</FieldNames><Delimiter>" +
                           XmlEscape(std::string(1, delimiter)) + "</Delimiter><Addresses>";
        for (const std::string& a : addresses) body += "<item>" + XmlEscape(a) + "</item>";
        body += "</Addresses>";
        // Present only when records remain, so its absence tells the client that this is the last
        // page.
        if (more) body += "<NextFrom>" + std::to_string(nextFrom) + "</NextFrom>";
        return body + "</" + root + ">";
    }
    JsonValue reply;
    reply.SetObject();
    reply["FieldNames"] = joined;
    reply["Delimiter"] = std::string(1, delimiter);
    JsonValue& items = reply["Addresses"];
    items.SetArray();
    for (const std::string& a : addresses) items.Append(JsonValue(a));
    if (more) reply["NextFrom"] = nextFrom;
    return reply.ToString();
}

}  // namespace

// Lists the addresses that match q, a record with the request's delimiter between its fields. Each
// page searches from the start again and skips startFrom records, so nothing is kept between
// requests.
int RESTAddresses(struct soap* soap, const std::string& text, bool fromBody, bool resourceStyle) {
    RestRequest r(soap, kRestAddress, "GetAddresses", "AddressesResult", "");
    r.fromBody = fromBody;
    r.ParseParameters(text);
    std::string q = r.parameters.Get("q");
    r.logInput = q;
    // Text that is no number gives 0, and a negative start is raised to 0, so counter below never
    // begins above 0.
    int startFrom = atoi(r.parameters.Get("startFrom").c_str());
    if (startFrom < 0) startFrom = 0;
    RestTrace("RESTAddresses(\"%s\", \"%s\", %d)\n", r.arf.c_str(), q.c_str(), startFrom);
    if (!r.Authenticate(1, resourceStyle)) return 0;
    char delimiter = GetRequestDelimiter(r.properties);
    int maximum = 100;
    if (int code = OpenArfWithDelimiter(r.arf.c_str(), &r.arfId, &delimiter, &maximum)) return r.LibraryError(code);
    SetRequestProperties(r.arfId, r.geocodes, r.properties, maximum);
    // q split at the delimiter with empty fields kept, since a field's position says what it is.
    std::vector<std::string> fields;
    {
        size_t from = 0;
        for (;;) {
            size_t next = q.find(delimiter, from);
            fields.push_back(q.substr(from, next == std::string::npos ? std::string::npos : next - from));
            if (next == std::string::npos) break;
            from = next + 1;
        }
    }
    // Short queries are normal: a field past the end reads as empty.
    auto field = [&](size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    // True when a field from 42 on is filled while fields 2, 3 and 7 are empty and field 1 is no
    // number or 0. Such a search is charged for each address, any other for one.
    bool geocodeOnly = false;
    for (size_t i = 42; i < fields.size(); ++i)
        if (!fields[i].empty()) geocodeOnly = true;
    if (!field(7).empty() || !field(2).empty() || !field(3).empty() || atoi(field(1).c_str()) != 0) geocodeOnly = false;
    // Since each address found by geocode alone counts as a query, the page is also held to what
    // the user has left. A negative QueriesLeft becomes a very large number here and does not
    // lower the limit.
    unsigned int limit = static_cast<unsigned int>(maximum);
    if (geocodeOnly && static_cast<unsigned int>(r.user.QueriesLeft) < limit)
        limit = static_cast<unsigned int>(r.user.QueriesLeft);
    char record[1024] = "";
    if (int code = Paf().pafGetAddressId(r.arfId, q.c_str(), record, 1023)) return r.LibraryError(code);
    std::vector<std::string> addresses;
    bool more = false;
    // Starts below zero to skip earlier pages. With startFrom 2 and a limit of 3, the records at
    // -2 and -1 are passed over, those at 0, 1 and 2 are kept, and one found at 3 sets more;
    // nextFrom is then 5.
    for (long counter = -static_cast<long>(startFrom);; ++counter) {
        // Comes before the limit test, so a list that ends exactly at the limit is not reported as
        // having more.
        if (IsEmptyDelimitedRecord(record, delimiter)) break;
        if (counter >= static_cast<long>(limit)) {
            more = true;
            break;
        }
        if (counter >= 0) addresses.push_back(record);
        if (int code = Paf().pafGetNextAddressId(r.arfId, record, 1023)) return r.LibraryError(code);
    }
    std::vector<std::string> names;
    if (int code = GetOutputFieldNames(r.arfId, names)) return r.LibraryError(code);
    int nextFrom = startFrom + static_cast<int>(addresses.size());
    std::string body = PagedAddressesBody(r.format, "AddressesResult", names, delimiter, addresses, more, nextFrom);
    RestTrace("Response=<%zd results>\n", addresses.size());
    std::string state;
    bool finalAddress = false;
    // With no address found, the log takes its state from the query itself.
    ParseValidationFlags(addresses.empty() ? q.c_str() : addresses[0].c_str(), delimiter, state, finalAddress);
    int count = geocodeOnly ? static_cast<int>(addresses.size()) : addresses.empty() ? 0 : 1;
    r.EndLog(count, state, finalAddress);
    return SendRestReply(soap, body, r.format, 0);
}

namespace {

bool ContainsStringNoCase(const std::vector<std::string>& list, const std::string& text) {
    for (const std::string& item : list)
        if (strcasecmp(item.c_str(), text.c_str()) == 0) return true;
    return false;
}

// The component fields of a geocode name: its '+'-joined parts.
int ComponentCount(const std::string& name) {
    // One more than the plus signs: "LatLong.Latitude+Longitude+Reliability" has three, and a name
    // without a plus has one.
    return 1 + static_cast<int>(std::count(name.begin(), name.end(), '+'));
}

void TrimBlanksMe(std::string& text) {
    size_t first = text.find_first_not_of(' ');
    size_t last = text.find_last_not_of(' ');
    // Text of blanks alone becomes empty; without this case the npos from the search would go into
    // substr. Tabs are not removed.
    text = first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

}  // namespace

// Searches in one of four ways, by free text, locality hint, geocode or address id, and returns a
// page as RESTAddresses does. The parameters are sorted out and refused first, before
// authentication and before a file is opened.
int RESTAddressSearch(struct soap* soap, const std::string& text, bool fromBody) {
    RestRequest r(soap, kRestAddress, "SearchAddresses", "AddressSearchResult", "SearchAddresses");
    r.fromBody = fromBody;
    r.ParseParameters(text);
    bool hasAddress = false, hasLocality = false;
    std::string addressLine = r.parameters.Get("addressLine", &hasAddress);
    std::string localityLine = r.parameters.Get("localityLine", &hasLocality);
    std::string lat = r.parameters.Get("lat");
    std::string lon = r.parameters.Get("long");
    std::string addressId = r.parameters.Get("addressId");
    ParameterList pairs = GetBracketedParameters(r.parameters, "geocode");
    int startFrom = atoi(r.parameters.Get("startFrom").c_str());

    // kinds counts the groups of parameters present and mode keeps the last one seen; that is
    // enough, because more than one group is refused below.
    enum Mode { kFreeText, kHint, kGeocode, kAddressId } mode = kFreeText;
    int kinds = 0;
    bool incomplete = false;
    std::string geocode, first, second;
    if (hasAddress || hasLocality) {
        ++kinds;
        // A locality, with or without an address line, makes it a hint search; only an address
        // line alone is free text.
        mode = hasLocality ? kHint : kFreeText;
    }
    if (pairs.Size() > 0) {
        ++kinds;
        mode = kGeocode;
        if (pairs.Size() > 1) return r.Error(ERR_REST_BAD_PARAMETER, "Searching on multiple geocodes", 400);
        // Exactly one pair is left at this point. An empty name or value is only marked, so that
        // the check for exclusive groups can answer first.
        geocode = pairs.Pairs()[0].first;
        first = pairs.Pairs()[0].second;
        if (geocode.empty() || first.empty()) incomplete = true;
        if (geocode.find('+') != std::string::npos) {
            // Split at the first comma: "52.1,4.9" gives 52.1 and 4.9. A further comma would stay
            // in the second value.
            size_t comma = first.find(',');
            if (comma == std::string::npos)
                return r.Error(ERR_REST_BAD_PARAMETER, "Multiple geocode requires comma delimited search value", 400);
            second = first.substr(comma + 1);
            first.erase(comma);
            if (first.empty() || second.empty()) incomplete = true;
        }
    }
    if (!lat.empty() || !lon.empty()) {
        ++kinds;
        mode = kGeocode;
        if (lat.empty() || lon.empty()) incomplete = true;
        geocode = "LatLong.Latitude+Longitude+Reliability";
        first = lat;
        second = lon;
    }
    if (!addressId.empty()) {
        ++kinds;
        mode = kAddressId;
    }
    // The order decides which message a request with several mistakes gets: a latitude without
    // longitude next to an address id is reported as exclusive, not as incomplete.
    if (kinds > 1) return r.Error(ERR_REST_BAD_PARAMETER, "Mutually exclusive parameters provided", 400);
    if (kinds == 0) return r.Error(ERR_REST_MISSING_PARAMETER, "No request parameters", 400);
    if (incomplete) return r.Error(ERR_REST_MISSING_PARAMETER, "Request parameters incomplete", 400);

    // The geocode searched by must be among the file's fields: added at the
    // end when the caller did not ask for it, and cut from what is returned.
    std::vector<std::string> requested;
    for (size_t from = 0; from <= r.geocodes.size();) {
        size_t comma = r.geocodes.find(',', from);
        if (comma == std::string::npos) comma = r.geocodes.size();
        if (comma > from) requested.push_back(r.geocodes.substr(from, comma - from));
        from = comma + 1;
    }
    // added is the count of fields to cut from the end of each record; position is how many
    // geocode fields stand before the one searched by.
    int added = 0, position = 0;
    if (mode == kGeocode) {
        // The two-part name is widened to the three-part one unless the caller asked for the short
        // form, in which case the search uses that one's own fields.
        if (strcasecmp(geocode.c_str(), "LatLong.Latitude+Longitude") == 0 && !ContainsStringNoCase(requested, geocode))
            geocode = "LatLong.Latitude+Longitude+Reliability";
        // With "X.A+B" requested and the three-part LatLong searched by, added is 3 and position
        // is 2. Had LatLong been requested first, both would be 0. This must happen before
        // SetRequestProperties, which hands r.geocodes to the library.
        if (!ContainsStringNoCase(requested, geocode)) {
            r.geocodes += (r.geocodes.empty() ? "" : ",") + geocode;
            added = ComponentCount(geocode);
        }
        // When the geocode is not in the list the loop runs through, which gives the place right
        // after the requested ones, where it was just appended.
        for (const std::string& g : requested) {
            if (strcasecmp(g.c_str(), geocode.c_str()) == 0) break;
            position += ComponentCount(g);
        }
    }

    r.logInput = addressLine;
    if (hasLocality) r.logInput += "," + localityLine;
    if (!lat.empty()) r.logInput += " LatLong=" + lat + "," + lon;
    if (!addressId.empty()) r.logInput += " AddressId=" + addressId;
    for (const auto& [name, value] : pairs.Pairs()) r.logInput += " " + name + "=" + value;
    // The parts above start with a blank, which would otherwise lead the text when there is no
    // address line.
    TrimBlanksMe(r.logInput);
    if (startFrom < 0) startFrom = 0;
    RestTrace("RESTAddressSearch(\"%s\", \"%s\", %d)\n", r.arf.c_str(), r.logInput.c_str(), startFrom);
    if (!r.Authenticate(1, false)) return 0;
    char delimiter = GetRequestDelimiter(r.properties);
    int maximum = 100;
    if (int code = OpenArfWithDelimiter(r.arf.c_str(), &r.arfId, &delimiter, &maximum)) return r.LibraryError(code);
    // These values are put into a delimited request below, where a delimiter inside one would
    // shift the rest into other fields. The address and locality lines go as separate arguments
    // and are not tested. The test has to wait for the open call, which can change the delimiter.
    if (addressId.find(delimiter) != std::string::npos || first.find(delimiter) != std::string::npos ||
        second.find(delimiter) != std::string::npos)
        return r.Error(ERR_REST_BAD_PARAMETER, "Query value contains the delimiter character", 400);
    SetRequestProperties(r.arfId, r.geocodes, r.properties, maximum);
    // The same cap as in RESTAddresses: a geocode search is charged for each address it returns.
    unsigned int limit = static_cast<unsigned int>(maximum);
    if (mode == kGeocode && static_cast<unsigned int>(r.user.QueriesLeft) < limit)
        limit = static_cast<unsigned int>(r.user.QueriesLeft);

    std::vector<char> buffer(1024, '\0');
    int code = 0;
    switch (mode) {
        case kFreeText:
            // These two entry points can be missing from the loaded library, so both are tested
            // before the first is called; the walk below needs the second as well.
            if (!Paf().pafBeginAddressSearch || !Paf().pafGetNextAddressSearch) return r.LibraryError(26014);
            code = Paf().pafBeginAddressSearch(r.arfId, addressLine.c_str());
            if (!code) code = Paf().pafGetNextAddressSearch(r.arfId, buffer.data(), 1023);
            break;
        case kHint:
            code = Paf().pafGetAddressHintId(r.arfId, localityLine.c_str(), addressLine.c_str(), buffer.data(), 1023);
            break;
        case kGeocode: {
            // Geocode fields begin at 42. With position 2, forty-four delimiters put the first
            // value in field 44 and the second in field 45; for a geocode without a plus the
            // second is empty.
            std::string request = std::string(42 + position, delimiter) + first + delimiter + second;
            code = Paf().pafGetAddressId(r.arfId, request.c_str(), buffer.data(), 1023);
            break;
        }
        case kAddressId: {
            // Seven delimiters put the id in field 7 and leave those before it empty.
            std::string request = std::string(7, delimiter) + addressId;
            code = Paf().pafGetAddressId(r.arfId, request.c_str(), buffer.data(), 1023);
            break;
        }
    }
    std::vector<std::string> addresses;
    bool more = false;
    // Counts as in RESTAddresses: negative while skipping, kept from 0 on, stopped at the limit.
    for (long counter = -static_cast<long>(startFrom);; ++counter) {
        std::vector<char> large;
        // Set back to the buffer on each turn, because GetLastResult may point it into large,
        // which lives only for this turn.
        char* record = buffer.data();
        // A failed call gets a second chance here: GetLastResult may supply the record and clear
        // the code. Only a code still left after it ends the request.
        if (code) code = GetLastResult(code, r.arfId, large, record);
        if (code) return r.LibraryError(code);
        if (IsEmptyDelimitedRecord(record, delimiter)) break;
        if (counter >= static_cast<long>(limit)) {
            more = true;
            break;
        }
        if (counter >= 0) {
            // Copied before anything is cut, and before buffer and large change or go away.
            std::string kept = record;
            // Cuts the fields of the geocode that was added only for searching. With added at 3,
            // "a|b|c|d" becomes "a".
            for (int k = 0; k < added; ++k) {
                size_t last = kept.rfind(delimiter);
                if (last == std::string::npos) break;
                kept.erase(last);
            }
            addresses.push_back(std::move(kept));
        }
        // Cleared so that a call which writes nothing leaves an empty record, which ends the loop,
        // and not the last one again.
        buffer.assign(1024, '\0');
        // The next record must come from the call that belongs to the one that began the search.
        // Its code is looked at on the next turn.
        code = mode == kHint       ? Paf().pafGetNextAddressHintId(r.arfId, buffer.data(), 1023)
               : mode == kFreeText ? Paf().pafGetNextAddressSearch(r.arfId, buffer.data(), 1023)
                                   : Paf().pafGetNextAddressId(r.arfId, buffer.data(), 1023);
    }
    std::vector<std::string> names;
    if ((code = GetOutputFieldNames(r.arfId, names))) return r.LibraryError(code);
    // Takes off as many names as fields were cut from the records, so the two still match.
    for (int k = 0; k < added && !names.empty(); ++k) names.pop_back();
    RestTrace("Response=<%zd results>\n", addresses.size());
    int nextFrom = startFrom + static_cast<int>(addresses.size());
    std::string body = PagedAddressesBody(r.format, "AddressSearchResult", names, delimiter, addresses, more, nextFrom);
    std::string state;
    bool finalAddress = false;
    int count = 0;
    if (!addresses.empty()) {
        ParseValidationFlags(addresses[0].c_str(), delimiter, state, finalAddress);
        // Charged for each address in a geocode search, once in the others, and not at all when
        // nothing was found.
        count = mode == kGeocode ? static_cast<int>(addresses.size()) : 1;
    }
    r.EndLog(count, state, finalAddress);
    return SendRestReply(soap, body, r.format, 0);
}

// The resource form of RESTAddresses: the path's single segment is the query. Further segments are
// answered as not found before any parameter is read.
int RESTAddressesPath(struct soap* soap, const std::string& path, const std::string& text, bool fromBody) {
    std::string rest = path;
    std::string segment = PopPathSegment(rest, true);
    if (!rest.empty()) return ReplyRestNotFound(soap);
    // The segment becomes the last parameter: "a=1" and "X" give "a=1&q=X", and with no other text
    // just "q=X".
    std::string withQ = text + (text.empty() ? "" : "&") + "q=" + segment;
    return RESTAddresses(soap, withQ, fromBody, true);
}
