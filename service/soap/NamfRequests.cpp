// The NAMF requests that read a reference file: validateAddress (structured,
// unstructured, by address identifier, by position) and listAddress (the
// values one address element takes in a locality or state).

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "service/core/RequestStrings.h"
#include "service/auth/Authenticate.h"
#include "service/core/ServiceLibraries.h"
#include "service/http/ArfAccess.h"
#include "service/http/Connection.h"
#include "service/http/ErrorLog.h"
#include "service/soap/Namf.h"
#include "service/soap/SoapFrame.h"

namespace {

using namespace namf;

// Turns each SOAP request into lookups against a reference file through one shared library
// wrapper, and writes the outcome into the response passed in. The four validate entry points
// build a NamfValidateRequest, record any input error with Fail, run the lookup if none was
// recorded, and end with Finish, which logs, reports the error and closes the file. Records come
// back as delimited text that SplitRecord cuts into numbered fields, and the same field numbers
// are used to build search records. ReplyToListAddress works without that class: it authenticates
// and opens the file itself, collects values in a list and returns them as attributes of a single
// result.
PafLibWrapper& Paf() {
    return gSoapsvr_PafLib;
}

// Used twice, as the data set named to Authenticate and as the GeographicalCodes property, so what
// is authorised and what is requested stay the same.
const char kGeocodes[] = "LatLong.Latitude+Longitude+Reliability";

// Pairs of NAMF code first, reference file code second, searched in both directions. A code that
// appears in neither column is passed through unchanged, so only differing codes belong here, and
// a value repeated within a column would make the first pair win.
const std::pair<const char*, const char*> kStreetTypeCodes[] = {
    {"AV", "AVE"},     {"BR", "BRCE"},    {"BRDWLK", "BWK"},   {"CSWY", "CAUS"},     {"CR", "CRES"},
    {"DE", "DEVN"},    {"DVWY", "DRWY"},  {"GLDE", "GLD"},     {"MTWY", "MWY"},      {"PWAY", "PHWY"},
    {"PWY", "PKWY"},   {"SVWY", "SWY"},   {"ARTL", "ARTERIAL"}, {"BA", "BANAN"},     {"CSAC", "CUL-DE-SAC"},
    {"FLNE", "FIRELINE"}, {"HRBR", "HARBOUR"}, {"VWS", "VIEWS"},
};

// A present, non-empty element.
bool Given(const char* text) {
    return text && *text;
}

// Constructing a std::string from a null pointer is undefined, so optional elements go through
// here and an absent one becomes empty.
std::string S(const char* text) {
    return text ? text : "";
}

std::vector<std::string> SplitRecord(const std::string& record, char delimiter) {
    std::vector<std::string> fields;
    size_t at = 0;
    // Adjacent delimiters give an empty field, which keeps later fields at their fixed numbers. An
    // empty record still gives one empty field.
    for (;;) {
        size_t d = record.find(delimiter, at);
        fields.push_back(record.substr(at, d == std::string::npos ? std::string::npos : d - at));
        if (d == std::string::npos) break;
        at = d + 1;
    }
    // Callers index up to field 43 without checking, so a short record is padded with empty
    // strings: "VIC\t3121" becomes two filled fields and 43 empty ones. Fields past the 45th are
    // dropped.
    fields.resize(45);
    return fields;
}

// The address element of a result record; state takes the record's State when still empty.
void FillNamfAddress(struct soap* soap, ns4__address& address, const std::string& record, char delimiter,
                     bool omitAddress, bool geocode, std::string& state) {
    std::vector<std::string> f = SplitRecord(record, delimiter);
    // The first record with a state decides the value that Finish logs; later candidates do not
    // replace it.
    if (state.empty()) state = f[0];
    // Comes before the omitAddress return, so a caller can leave out the address and still receive
    // the coordinates.
    if (geocode) {
        address.geoNorthSouthCoordinate = Text(soap, f[42]);
        address.geoEastWestCoordinate = Text(soap, f[43]);
    }
    if (omitAddress) return;
    address.stateTerritory = Text(soap, f[0]);
    address.postcode = Text(soap, f[1]);
    address.localityName = Text(soap, f[2]);
    address.streetName = Text(soap, f[3]);
    // The field holds the reference file's code, so it is translated back: "AVE" is returned as
    // "AV".
    address.streetType = Text(soap, PafStreetTypeToNamf(f[4]));
    address.streetSuffix = Text(soap, f[5]);
    address.postalDeliveryTypeCode = Text(soap, f[6]);
    address.addressIdentifier = Text(soap, f[7]);
    // Two record fields are joined without a separator, so "12" and "A" give "12A"; if the second
    // is empty the number stands alone.
    address.streetNumber1 = Text(soap, f[8] + f[9]);
    address.streetNumber2 = Text(soap, f[10] + f[11]);
    address.complexUnitType = Text(soap, f[12]);
    address.complexUnitIdentifier = Text(soap, f[13]);
    address.complexLevelType = Text(soap, f[14]);
    address.complexLevelNumber = Text(soap, f[15]);
    address.siteName = Text(soap, f[16]);
    address.lotIdentifier = Text(soap, f[18]);
    // Field 20 goes before field 19 here, so the order of the three parts is not the order of the
    // record.
    address.postalDeliveryIdentifier = Text(soap, f[20] + f[19] + f[21]);
}

// One validation request of the batch.
class NamfValidateRequest {
  public:
    // Request and response are kept as references and the pointers are not copied, so all of them
    // must outlive this object. Nothing is looked up until Prepare runs.
    NamfValidateRequest(struct soap* soap, const ns4__authentication* authentication, const ns4__features* batch,
                        const ns4__request& request, ns4__response& response, const char* function)
        : function(function), soap(soap), authentication(authentication), batch(batch), request(request),
          response(response) {}

    // Features, authentication and the reference file; false when one failed.
    bool Prepare(bool reverse) {
        // Must run first: it sets arf and gifs, which AuthenticateNamfUser passes on, and geocode,
        // which OpenNamfArf tests.
        ReadNamfFeatures(reverse);
        // The && stops at the first failure, so the file is not opened for a user who failed
        // authentication.
        return AuthenticateNamfUser() && OpenNamfArf();
    }

    void ReadNamfFeatures(bool reverse) {
        // The file is chosen by a request attribute, with GNAF when that is missing or empty.
        arf = FindAttribute(request.attributes, "ARF");
        if (arf.empty()) arf = "GNAF";
        geocode = strcasecmp(GetNamfFeature(batch, request, "geocode").c_str(), "True") == 0;
        // A search by position needs the geocode data even when the caller did not ask for
        // coordinates back, so gifs is set for authentication while geocode stays false and the
        // reply omits them.
        if (geocode || reverse) gifs = kGeocodes;
        omitAddress = strcasecmp(GetNamfFeature(batch, request, "omitAddress").c_str(), "True") == 0;
        partial = strcasecmp(GetNamfFeature(batch, request, "minMatchingAccuracy").c_str(), "partial") == 0;
        // A missing or non-numeric value gives 0, which ValidateAddressLines takes as no limit
        // from the caller.
        maxResults = atoi(GetNamfFeature(batch, request, "maxResults").c_str());
    }

    bool AuthenticateNamfUser() {
        user = BatchUser(authentication);
        int code = Authenticate(GetClientIp(soap), user, arf.c_str(), gifs.c_str(), function.c_str(), "", 1);
        // The message left in user is preferred, and the general text is used only when it is
        // empty.
        if (code) Fail(code, user.Message.empty() ? "Authentication error" : user.Message);
        return code == 0;
    }

    bool OpenNamfArf() {
        // A default that OpenArfWithDelimiter can replace through the pointer. Search records use
        // this member, so they must be built after the file is open.
        delimiter = '\t';
        int code = OpenArfWithDelimiter(arf.c_str(), &id, &delimiter);
        if (code) {
            // Zero marks that no file is open, so Finish will not try to close one. The error text
            // is also requested with id 0 for that reason.
            id = 0;
            Fail(code, ErrorText(0, code));
            return false;
        }
        // Each property is set only if the previous step returned 0, so the code reported belongs
        // to the first failure. The id stays set then, and Finish still closes the file.
        if (geocode) code = Paf().pafSetPropertiesId(id, "GeographicalCodes", gifs.c_str());
        if (code == 0) code = Paf().pafSetPropertiesId(id, "ExpandAbbreviations", "True");
        // Street types are requested unexpanded because PafStreetTypeToNamf compares the field
        // with the codes in its table.
        if (code == 0) code = Paf().pafSetPropertiesId(id, "ExpandStreetType", "False");
        if (code) Fail(code, ErrorText(id, code));
        return code == 0;
    }

    // Only records the error; Finish writes it to the response. A second call replaces the first,
    // so callers test for an earlier error where the first must stand.
    void Fail(int code, const std::string& text) {
        errorCode = code;
        errorText = text;
    }

    // One responseResult with the address of the record and the attributes given.
    void AddResult(const std::string& record, const std::vector<std::pair<const char*, std::string>>& attributes) {
        // The array grows by one per call: a new one is allocated and the old items are copied
        // over. The copy is shallow, so earlier results keep pointing to the same address and
        // attribute objects. If allocation fails the response is left as it was.
        ns4__responseResult* grown = NewItems<ns4__responseResult>(soap, response.__sizeresponseResult + 1);
        if (!grown) return;
        if (response.__sizeresponseResult)
            memcpy(static_cast<void*>(grown), response.responseResult,
                   sizeof(ns4__responseResult) * response.__sizeresponseResult);
        ns4__responseResult& r = grown[response.__sizeresponseResult];
        r.address = NewItems<ns4__address>(soap, 1);
        if (r.address) FillNamfAddress(soap, *r.address, record, delimiter, omitAddress, geocode, state);
        // The count is set only after both allocations succeed, so the serializer never sees a
        // count without an array behind it.
        if (!attributes.empty() && (r.attributes = NewItems<ns4__attributes>(soap, 1)) &&
            (r.attributes->attribute = NewItems<ns4__attribute>(soap, static_cast<int>(attributes.size())))) {
            r.attributes->__sizeattribute = static_cast<int>(attributes.size());
            for (size_t i = 0; i < attributes.size(); ++i) {
                // The strings are copied into memory owned by the soap context, as the response is
                // serialized after this vector is gone.
                r.attributes->attribute[i].name = soap_strdup(soap, attributes[i].first);
                r.attributes->attribute[i].attributeValue = Text(soap, attributes[i].second);
            }
        }
        // Pointer and count change together at the end, once the new item is filled.
        response.responseResult = grown;
        ++response.__sizeresponseResult;
    }

    void ValidateAddressLines(const std::string& addressLine, const std::string& localityLine) {
        // Callers may record an error and still call this, which then does nothing and leaves the
        // reporting to Finish.
        if ((addressLine.empty() && localityLine.empty()) || errorCode || !Prepare(false)) return;
        // The buffer is one byte larger than the length given to the library and starts zeroed,
        // leaving room for the terminator.
        std::vector<char> result(1024, '\0');
        char message[256] = "";
        std::string input = addressLine + "\t" + localityLine;
        int code = Paf().pafValidateFullAddressId(id, input.c_str(), result.data(), 1023, partial ? 2 : 1, message);
        if (code) {
            Fail(code, message[0] ? NameFilesOnly(message) : ErrorText(id, code));
            return;
        }
        std::string record = result.data();
        // Field 33 holds the match flags, 34 the letters of what was amended and 38 the message
        // text. They are copied out because the buffer is reused for candidates below.
        std::vector<std::string> f = SplitRecord(record, delimiter);
        const char* flagText = f[33].c_str();
        char* end = nullptr;
        long flag = strtol(flagText, &end, 10);
        // With no digits strtol returns 0, which would read as a full match, so that case is
        // turned into -1, meaning not validated.
        if (end == flagText) flag = -1;
        std::string amend = f[34], text = f[38];
        // Amendments marked 'f' and '2' do not count against a full match. With flag 4 and amend
        // "f2" both characters go, bit 4 is cleared and the flag becomes 0, a full match; with
        // "f2s" the "s" remains and so does the bit. The test for flag >= 0 is needed because -1
        // has every bit set.
        if (flag >= 0 && (flag & 4) && !amend.empty()) {
            size_t at = amend.find('f');
            if (at != std::string::npos) amend.erase(at, 1);
            at = amend.find('2');
            if (at != std::string::npos) amend.erase(at, 1);
            if (amend.empty()) flag &= ~4L;
        }
        // Bit 0x40 alone does not prevent a full match: a flag of 64 becomes 0. The -1 marker must
        // be left out, or it would turn into another negative number.
        if (flag >= 0) flag &= ~0x40L;
        if (flag == 0) {
            AddResult(record, {{"matchCertainty", "Full"}});
        } else if (flag > 0 && partial) {
            // Drops the 12-character lead-in, so the caller sees only the reason for the partial
            // match.
            if ((flag & 8) && text.rfind("on 2nd pass ", 0) == 0) text.erase(0, 12);
            AddResult(record, {{"matchCertainty", "Partial"}, {"matchCertaintyMessage", text}});
        } else if (!partial) {
            // Without partial matching any non-zero flag is a failure, and the text explains it.
            // The lead-ins "amended " (8 characters) and "didn't amend " (13) are cut to leave the
            // names of the elements concerned.
            if (flag > 0 && (flag & 4)) {
                if (text.rfind("amended ", 0) == 0) text.erase(0, 8);
                if (flag & 2) {
                    size_t at = text.find("didn't amend ");
                    if (at != std::string::npos) text.erase(at, 13);
                }
            } else if (flag > 0 && (flag & 2) && text.rfind("didn't amend ", 0) == 0) {
                text.erase(0, 13);
            }
            AddNotFoundNotes(soap, response, text);
        } else {
            // Partial matching of an address that cannot be validated: the candidates.
            std::vector<std::string> candidates;
            // Reached only with partial matching and a negative flag. The property is set before
            // the first hint call, since it governs how that search lists its results.
            code = Paf().pafSetPropertiesId(id, "ListDeeperIfOnly1Found", "False");
            if (code == 0)
                code = Paf().pafGetAddressHintId(id, localityLine.c_str(), addressLine.c_str(), result.data(), 1023);
            // Each record is copied before the next call overwrites the buffer. The loop ends at
            // the end record, on an error, or at the limit.
            while (code == 0 && !IsEndRecord(result.data(), delimiter)) {
                // At most 100 candidates are returned whatever the caller asks: a maxResults of 20
                // stops at 20, while 0 or 500 stops at 100.
                if ((maxResults != 0 && static_cast<long>(candidates.size()) >= maxResults) || candidates.size() >= 100)
                    break;
                candidates.emplace_back(result.data());
                code = Paf().pafGetNextAddressHintId(id, result.data(), 1023);
            }
            // Results are added only after the whole listing succeeded, so a failure halfway
            // returns an error and no candidates.
            if (code) {
                Fail(code, ErrorText(id, code));
                return;
            }
            if (candidates.empty()) AddNotFoundNotes(soap, response, text);
            for (const std::string& c : candidates)
                AddResult(c, {{"matchCertainty", "Partial"}, {"matchCertaintyMessage", text}});
        }
        // An address that was not found is still an OK reply with notes; only the error returns
        // above skip this.
        response.status = ns4__statusValue__OK;
    }

    // Looks up one record by a search record; the not-found text when there is none.
    void LookUp(const std::string& search, const std::string& notFound, bool full) {
        std::vector<char> result(1024, '\0');
        int code = Paf().pafGetAddressId(id, search.c_str(), result.data(), 1023);
        if (code) {
            Fail(code, ErrorText(id, code));
            return;
        }
        // The library reports no match as an end record with code 0, so it has to be told apart
        // from an error before the record is used.
        if (IsEndRecord(result.data(), delimiter))
            AddNotFoundNotes(soap, response, notFound);
        else if (full)
            AddResult(result.data(), {{"matchCertainty", "Full"}});
        else
            AddResult(result.data(), {});
        response.status = ns4__statusValue__OK;
    }

    // The request log, then the error and the closing of the reference file.
    void Finish() {
        // Logged before the error is set and the file closed. The state comes from the first
        // record found, and is empty when there was none.
        RequestLog log(&user, function, arf, state, false, gifs, input, "", errorCode == 0 ? 1 : 0, "", soap,
                       errorCode, errorCode ? errorText.c_str() : nullptr);
        EndRequestLog(log);
        if (errorCode) SetResponseError(soap, response, errorCode, errorText);
        // Skipped when the file was never opened. Clearing the id afterwards keeps a second call
        // from closing it twice.
        if (id) Paf().pafClosePafId(id);
        id = 0;
    }

    // input is what the request log shows, so entry points set it even when they are about to
    // fail. state is filled by AddResult.
    std::string arf, gifs, state, input, errorText;
    bool geocode = false, omitAddress = false, partial = false;
    UserInfo user;
    char delimiter = '\t';
    // An id of 0 means no open file and an errorCode of 0 means no error so far; both are tested
    // that way throughout.
    int id = 0, errorCode = 0;
    long maxResults = 0;
    std::string function;
    struct soap* soap;
    const ns4__authentication* authentication;
    const ns4__features* batch;
    const ns4__request& request;
    ns4__response& response;
};

// Null and all-blank text both give an empty string. Blanks inside the text are kept.
std::string TrimBlanksAndTabs(const char* text) {
    std::string t = S(text);
    size_t a = t.find_first_not_of(" \t"), b = t.find_last_not_of(" \t");
    return a == std::string::npos ? "" : t.substr(a, b - a + 1);
}

// Equal, or one character inserted, deleted or replaced, or two neighbours swapped.
bool IsNearMatch(const std::string& a, const std::string& b, bool firstEqual) {
    if (a == b) return true;
    // With firstEqual set, a differing first character rules out a match, and so does an empty
    // text on either side.
    if (firstEqual && (a.empty() || b.empty() || a[0] != b[0])) return false;
    if (a.size() == b.size()) {
        // Collecting stops at three differences, since more than two can never match. "SMIHT" and
        // "SMITH" differ at 3 and 4 with the characters crossed, which counts as a swap.
        std::vector<size_t> differ;
        for (size_t i = 0; i < a.size() && differ.size() < 3; ++i)
            if (a[i] != b[i]) differ.push_back(i);
        if (differ.size() == 1) return true;
        return differ.size() == 2 && differ[1] == differ[0] + 1 && a[differ[0]] == b[differ[1]] &&
               a[differ[1]] == b[differ[0]];
    }
    const std::string& longer = a.size() > b.size() ? a : b;
    const std::string& shorter = a.size() > b.size() ? b : a;
    if (longer.size() != shorter.size() + 1) return false;
    // Skips the common start, then drops one character from the longer text; the rest must be
    // equal. For "RICHMND" and "RICHMOND" i stops at 5, and "ND" equals "ND". An extra last
    // character works too, as both remainders are then empty.
    size_t i = 0;
    while (i < shorter.size() && shorter[i] == longer[i]) ++i;
    return shorter.compare(i, std::string::npos, longer, i + 1, std::string::npos) == 0;
}

std::string TitleCase(std::string text) {
    bool wordStart = true;
    for (char& c : text) {
        // The ctype functions take values of unsigned char; a negative char would be undefined
        // behaviour.
        unsigned char u = static_cast<unsigned char>(c);
        if (isalpha(u)) {
            c = static_cast<char>(wordStart ? toupper(u) : tolower(u));
            wordStart = false;
        } else {
            // A digit does not start a new word, so "1ST" becomes "1st", whereas a blank or
            // apostrophe does: "O'BRIEN" becomes "O'Brien".
            wordStart = !isdigit(u);
        }
    }
    return text;
}

// Asks the library for address hints and keeps the distinct street names. The wildcard and
// near-match rules are applied here to the returned records, and cut tells the caller that names
// were dropped.
void ListStreetNames(const ns4__address& address, int id, char delimiter, long maxResults, bool partial,
                     std::vector<std::string>& list, bool& cut) {
    std::string locality;
    if (Given(address.localityName))
        locality = partial ? address.localityName : "{" + std::string(address.localityName) + "}";
    else if (address.stateTerritory)
        locality = address.stateTerritory;
    std::string street = S(address.streetName);
    // A trailing '*' asks for names that begin with the text: "high*" becomes prefix mode with
    // "HIGH". A lone '*' leaves an empty prefix, which fits every name.
    bool prefix = !street.empty() && street.back() == '*';
    if (prefix) street.pop_back();
    for (char& c : street)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Braces enclose a complete name when partial matching is off. A prefix is sent bare, as it is
    // not the whole name.
    std::string sent = (!street.empty() && !prefix && !partial) ? "{" + street + "}" : street;
    char result[256] = "";
    int code = Paf().pafGetAddressHintId(id, locality.c_str(), sent.c_str(), result, 255);
    while (code == 0 && !IsEndRecord(result, delimiter)) {
        std::vector<std::string> f = SplitRecord(result, delimiter);
        const std::string &name = f[3], &place = f[2];
        // The hints can include other places, so a record is dropped unless its locality is at
        // most one edit or swap from the one requested. With only a state given there is no such
        // test.
        bool skip = name.empty() || (Given(address.localityName) && !IsNearMatch(address.localityName, place, false));
        // Three rules: a prefix must start the name, partial matching accepts a near match, and
        // otherwise the library's own selection is taken as it is.
        if (!skip && (prefix ? name.rfind(street, 0) == 0 : !partial || IsNearMatch(name, street, false)))
            list.push_back(name);
        code = Paf().pafGetNextAddressHintId(id, result, 255);
    }
    // One street can come back in many records. unique removes only neighbouring duplicates, so
    // the list must be sorted first.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    // The limit is applied after duplicates are gone, so it counts distinct names: A, B, B, C with
    // a limit of 2 gives A, B and sets cut.
    if (static_cast<long>(list.size()) > maxResults) {
        list.resize(static_cast<size_t>(maxResults));
        cut = true;
    }
}

}  // namespace

namespace namf {

std::string PafStreetTypeToNamf(const std::string& code) {
    // The comparison is exact and case-sensitive; "AVE" gives "AV", while "ST" is not in the table
    // and returns unchanged.
    for (const auto& [namf, paf] : kStreetTypeCodes)
        if (code == paf) return namf;
    return code;
}

std::string NamfStreetTypeToPaf(const std::string& code) {
    // The same table read the other way, so "AV" gives "AVE". ReplyToListAddress uses it for the
    // street type filter.
    for (const auto& [namf, paf] : kStreetTypeCodes)
        if (code == namf) return paf;
    return code;
}

}  // namespace namf

void ValidateStructured(struct soap* soap, const ns4__authentication* authentication, const ns4__features* batch,
                        const ns4__request& request, ns4__response& response) {
    NamfValidateRequest v(soap, authentication, batch, request, response, "validateAddress(structured)");
    std::string addressLine, localityLine;
    const ns4__address* a = request.address;
    if (!a) {
        v.Fail(26105, "Missing Address element in request");
    } else {
        // The street wins: the postal delivery elements are read only when no street name is
        // given.
        if (Given(a->streetName)) {
            // Unit and level each end in a tab that separates them from the street part. Unit
            // identifier "5", numbers "12" and "14", street "HIGH" and type "ST" give "Unit
            // 5\t12-14 HIGH ST", with "Unit" supplied because no unit type was given.
            if (Given(a->complexUnitIdentifier))
                addressLine += (Given(a->complexUnitType) ? std::string(a->complexUnitType) + " " : "Unit ") +
                               a->complexUnitIdentifier + "\t";
            if (Given(a->complexLevelType))
                addressLine += std::string(a->complexLevelType) +
                               (a->complexLevelNumber ? " " + std::string(a->complexLevelNumber) : "") + "\t";
            if (Given(a->lotIdentifier)) addressLine += "Lot " + std::string(a->lotIdentifier) + " ";
            if (Given(a->streetNumber1)) {
                addressLine += a->streetNumber1;
                if (Given(a->streetNumber2)) addressLine += "-" + std::string(a->streetNumber2);
            }
            addressLine += " " + std::string(a->streetName);
            if (Given(a->streetType)) addressLine += " " + std::string(a->streetType);
            if (Given(a->streetSuffix)) addressLine += " " + std::string(a->streetSuffix);
        } else if (Given(a->postalDeliveryTypeCode)) {
            addressLine = a->postalDeliveryTypeCode;
            if (a->postalDeliveryIdentifier) addressLine += " " + std::string(a->postalDeliveryIdentifier);
        }
        for (const char* part : {a->localityName, a->stateTerritory, a->postcode})
            if (part) localityLine += std::string(part) + " ";
    }
    v.input = addressLine + ", " + localityLine;
    // Tests a first, so the more specific error for a missing Address element is not overwritten
    // by this one.
    if (a && addressLine.empty() && localityLine.empty())
        v.Fail(26106, "Missing structured address in address validation request");
    v.ValidateAddressLines(addressLine, localityLine);
    v.Finish();
}

void ValidateUnstructured(struct soap* soap, const ns4__authentication* authentication, const ns4__features* batch,
                          const ns4__request& request, ns4__response& response) {
    NamfValidateRequest v(soap, authentication, batch, request, response, "validateAddress(unstructured)");
    const ns4__address* a = request.address;
    std::string lineA, lineB;
    if (a) {
        lineA = TrimBlanksAndTabs(a->unstructuredAddressLine1);
        lineB = TrimBlanksAndTabs(a->unstructuredAddressLine2);
        // The last line given is taken as the locality line. Each further line pushes the previous
        // one into the address part: "Unit 5", "12 High St", "Richmond VIC" ends as "Unit 5, 12
        // High St" and "Richmond VIC".
        for (const char* more : {a->unstructuredAddressLine3, a->unstructuredAddressLine4})
            if (Given(more)) {
                lineA += ", " + lineB;
                lineB = TrimBlanksAndTabs(more);
            }
    }
    v.input = lineA + ", " + lineB;
    if (lineA.empty() && lineB.empty()) v.Fail(26106, "Missing unstructured address in address validation request");
    v.ValidateAddressLines(lineA, lineB);
    v.Finish();
}

void ValidateAddressIdentifier(struct soap* soap, const ns4__authentication* authentication,
                               const ns4__features* batch, const ns4__request& request, ns4__response& response) {
    NamfValidateRequest v(soap, authentication, batch, request, response, "validateAddress(AddressId)");
    if (!request.address) {
        v.Fail(26105, "Missing Address element in request");
    } else {
        v.input = S(request.address->addressIdentifier);
        if (v.input.empty()) v.Fail(26106, "No address identifier provided in request");
    }
    if (!v.errorCode && v.Prepare(false)) {
        // Seven delimiters put the identifier in field 7, where FillNamfAddress also reads it.
        // This has to follow Prepare, which settles the delimiter.
        std::string search(7, v.delimiter);
        v.LookUp(search + v.input, "Address Identifier '" + v.input + "' not found", true);
    }
    v.Finish();
}

void ValidateReverseGeocode(struct soap* soap, const ns4__authentication* authentication, const ns4__features* batch,
                            const ns4__request& request, ns4__response& response) {
    NamfValidateRequest v(soap, authentication, batch, request, response, "validateAddress(reverseGeocode)");
    const ns4__address* a = request.address;
    if (!a) {
        v.Fail(26105, "Missing Address element in request");
    } else if (!Given(a->geoNorthSouthCoordinate) || !Given(a->geoEastWestCoordinate)) {
        v.Fail(26106, "Missing geocodes in reverse geocode validation request");
    } else {
        v.input = std::string(a->geoNorthSouthCoordinate) + "," + a->geoEastWestCoordinate;
    }
    if (!v.errorCode && v.Prepare(true)) {
        // 42 empty fields place the two coordinates in fields 42 and 43, the same positions they
        // have in a result record.
        std::string search(42, v.delimiter);
        search += std::string(a->geoNorthSouthCoordinate) + v.delimiter + a->geoEastWestCoordinate;
        // Passing false leaves out matchCertainty, since the nearest address to a point is not a
        // match of a given address.
        v.LookUp(search, "No address found near " + v.input, false);
    }
    v.Finish();
}

void ReplyToListAddress(struct soap* soap, const ns4__authentication* authentication, const ns4__features* batch,
                        const ns4__request& request, ns4__response& response) {
    const ns4__address* a = request.address;
    if (!a) {
        SetResponseError(soap, response, 26105, "Missing Address element in request");
        return;
    }
    if (!Given(a->localityName) && !Given(a->stateTerritory)) {
        SetResponseError(soap, response, 26106, "listAddress requires Locality Name or State/Teritory");
        return;
    }
    std::string arf = FindAttribute(request.attributes, "ARF");
    if (arf.empty()) arf = "GNAF";
    std::string listField = FindAttribute(request.attributes, "listField");
    long maxResults = strtol(GetNamfFeature(batch, request, "maxResults").c_str(), nullptr, 10);
    bool adjusted = false;
    // A missing, zero or negative limit becomes 50 and anything above 1000 becomes 1000, so 5000
    // is handled as 1000. adjusted remembers that the caller's number was not used.
    if (maxResults <= 0) {
        maxResults = 50;
        adjusted = true;
    } else if (maxResults > 1000) {
        maxResults = 1000;
        adjusted = true;
    }
    bool partial = strcasecmp(GetNamfFeature(batch, request, "minMatchingAccuracy").c_str(), "partial") == 0;
    UserInfo user = BatchUser(authentication);
    if (int code = Authenticate(GetClientIp(soap), user, arf.c_str(), "", "listAddress", "", 1)) {
        SetResponseError(soap, response, code, user.Message.empty() ? "Authentication error" : user.Message);
        return;
    }
    int id = 0;
    char delimiter = '\t';
    if (int code = OpenArfWithDelimiter(arf.c_str(), &id, &delimiter)) {
        SetResponseError(soap, response, code, ErrorText(0, code));
        return;
    }
    ArfId holder;
    // Given to the holder at once, before any of the later returns. The normal path calls Close
    // when the lookups are done.
    holder.value = id;
    if (int code = Paf().pafSetPropertiesId(id, "SearchStateOnly", "True")) {
        SetResponseError(soap, response, code, ErrorText(id, code));
        return;
    }
    std::string locality = S(a->localityName);
    // Joins the parts that are present with single blanks, without a leading one when the locality
    // is absent: "VIC 3121".
    for (const char* part : {a->stateTerritory, a->postcode})
        if (part) locality += (locality.empty() ? "" : " ") + std::string(part);
    struct Kind {
        const char* name;
        int type;
        bool titleCase;
    };
    // The type is the selector passed to the popup lookup. streetName has 0 because it goes
    // through ListStreetNames and never uses it.
    static const Kind kinds[] = {
        {"complexUnitType", 0x8800, true},         {"complexLevelType", 0x8400, true},
        {"streetType", 0x8100, false},             {"streetSuffix", 0x8200, false},
        {"postalDeliveryTypeCode", 0x9000, false}, {"localityName", 0x4000, false},
        {"streetName", 0, false},
    };
    const Kind* kind = nullptr;
    for (const Kind& k : kinds)
        if (strcasecmp(listField.c_str(), k.name) == 0) kind = &k;
    if (!kind) {
        SetResponseError(soap, response, 26103, "Invalid value for listField feature");
        return;
    }
    // The table's spelling is used from here on, because listField was matched without regard to
    // case and the comparisons below are exact.
    std::string name = kind->name;
    // A list is narrowed by the matching address element, except that localities are narrowed by
    // street name, as the locality itself is already the place searched. For streetName it is null
    // because ListStreetNames reads that element itself.
    const char* filterElement = name == "complexUnitType"          ? a->complexUnitType
                                : name == "complexLevelType"       ? a->complexLevelType
                                : name == "streetType"             ? a->streetType
                                : name == "streetSuffix"           ? a->streetSuffix
                                : name == "postalDeliveryTypeCode" ? a->postalDeliveryTypeCode
                                : name == "localityName"           ? a->streetName
                                                                   : nullptr;
    std::string filter = S(filterElement);
    if (name == "streetType") filter = NamfStreetTypeToPaf(filter);
    // This list takes locality and state separated by a tab instead of blanks, and leaves out the
    // postcode.
    if (name == "localityName" && a->localityName) {
        locality = a->localityName;
        if (a->stateTerritory) locality += "\t" + std::string(a->stateTerritory);
    }
    // A filter starting with two capitals, such as "UN*", keeps the values in capitals; "Un*" or
    // no filter gives title case. The second character is read only after the first proved to be a
    // letter, so an empty filter is not read past its end.
    bool titleCase = kind->titleCase && !(filterElement && isupper(static_cast<unsigned char>(filterElement[0])) &&
                                          isupper(static_cast<unsigned char>(filterElement[1])));
    std::vector<std::string> list;
    bool cut = false;
    if (name == "complexLevelType" && !filter.empty() && filter.back() == '*') {
        std::string head = filter.substr(0, filter.size() - 1);
        // Adds the basement entry when the wildcard could lead to "Lower ...": "lo*" and a lone
        // "*" do, "Level*" does not.
        if (head.size() <= 6 && strncasecmp(head.c_str(), "Lower ", head.size()) == 0)
            list.push_back(std::string("BASEMENT") + delimiter + "B");
    }
    std::string filterText = TrimBlanksAndTabs(filter.c_str());
    if (name == "streetName") {
        ListStreetNames(*a, id, delimiter, maxResults, partial, list, cut);
    } else {
        char result[256] = "";
        int code = Paf().pafGetPopupHintId(id, locality.c_str(), filterText.c_str(), kind->type, result, 255);
        long taken = 0;
        // This listing ends with an empty result, not with an end record as the address hints do.
        while (code == 0 && result[0]) {
            // Tested with a further value in hand, so cut is set only if something is really left
            // out; exactly maxResults values do not set it.
            if (taken >= maxResults) {
                cut = true;
                break;
            }
            list.push_back(TrimBlanksAndTabs(result));
            ++taken;
            code = Paf().pafGetNextPopupHintId(id, result, 255);
        }
        if (code) {
            SetResponseError(soap, response, code, ErrorText(id, code));
            return;
        }
    }
    holder.Close();
    if (cut) {
        AddNote(soap, response, "totalMatchesFound", ns4__priorityValue__INFO, std::to_string(list.size()));
        // The limit is reported only when it shortened the list and differs from what the caller
        // asked for.
        if (adjusted) AddNote(soap, response, "maxResults", ns4__priorityValue__INFO, std::to_string(maxResults));
    }
    // All values go into one result as attributes. An empty list still gives this result and
    // status OK, with no attribute entries.
    response.responseResult = NewItems<ns4__responseResult>(soap, 1);
    if (response.responseResult) {
        response.__sizeresponseResult = 1;
        ns4__attributes* attributes = NewItems<ns4__attributes>(soap, 1);
        response.responseResult->attributes = attributes;
        if (attributes && !list.empty() &&
            (attributes->attribute = NewItems<ns4__attribute>(soap, static_cast<int>(list.size())))) {
            attributes->__sizeattribute = static_cast<int>(list.size());
            for (size_t i = 0; i < list.size(); ++i) {
                // An entry may hold a name and a code: "BASEMENT\tB" gives name "Basement" and
                // value "B". Without a delimiter the whole entry is the name and no value is set.
                size_t d = list[i].find(delimiter);
                std::string entryName = list[i].substr(0, d);
                if (titleCase) entryName = TitleCase(entryName);
                attributes->attribute[i].name = SoapStrDup(soap, entryName);
                if (d != std::string::npos) attributes->attribute[i].attributeValue = SoapStrDup(soap, list[i].c_str() + d + 1);
            }
        }
    }
    response.status = ns4__statusValue__OK;
    RequestLog log(&user, "listAddress(" + listField + ")", arf, "", false, "", filterText + "," + locality, "", 1, "",
                   soap, 0, nullptr);
    EndRequestLog(log);
}
