// The NAMF 2009 interface: execute, one batch of named requests under one set
// of credentials, answered with one response per request; getInformation and
// the shared look-ups of features, attributes, errors and notes. Every
// failure is reported inside the reply, never as a SOAP fault.

#include "service/soap/Namf.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "service/auth/Authenticate.h"
#include "service/http/Connection.h"

namespace namf {

char* Text(struct soap* soap, const std::string& text) {
    return text.empty() ? nullptr : SoapStrDup(soap, text);
}

std::string FindFeature(const ns4__features* features, const char* name) {
    if (!features) return "";
    for (int i = 0; i < features->__sizefeature; ++i) {
        const ns4__feature& f = features->feature[i];
        if (f.name && strcasecmp(f.name, name) == 0) return f.featureValue ? f.featureValue : "";
    }
    return "";
}

std::vector<std::string> FindFeatureValues(const ns4__features* features, const char* name) {
    std::vector<std::string> values;
    if (!features) return values;
    for (int i = 0; i < features->__sizefeature; ++i) {
        const ns4__feature& f = features->feature[i];
        if (f.name && strcasecmp(f.name, name) == 0 && f.featureValue) values.emplace_back(f.featureValue);
    }
    return values;
}

std::string FindAttribute(const ns4__attributes* attributes, const char* name) {
    if (!attributes) return "";
    for (int i = 0; i < attributes->__sizeattribute; ++i) {
        const ns4__attribute& a = attributes->attribute[i];
        if (a.name && strcasecmp(a.name, name) == 0) return a.attributeValue ? a.attributeValue : "";
    }
    return "";
}

std::string GetNamfFeature(const ns4__features* batch, const ns4__request& request, const char* name) {
    std::string value = FindFeature(request.features, name);
    return value.empty() ? FindFeature(batch, name) : value;
}

void SetResponsesError(struct soap* soap, ns4__responses& responses, int code, const char* text) {
    responses.error = NewItems<ns4__error>(soap, 1);
    responses.__sizeerror = responses.error ? 1 : 0;
    if (responses.error) {
        responses.error->code = soap_strdup(soap, std::to_string(code).c_str());
        responses.error->__item = soap_strdup(soap, text);
    }
    responses.__sizeresponse = 0;
    responses.response = nullptr;
    if (!responses.result) responses.result = NewItems<ns4__result>(soap, 1);
    if (responses.result) {
        responses.result->status = ns4__statusValue__ERROR;
        responses.result->completed = true;
        responses.result->hasErrorsInResponseElements = false;
    }
}

void SetResponseError(struct soap* soap, ns4__response& response, int code, const std::string& text) {
    response.error = NewItems<ns4__error>(soap, 1);
    response.__sizeerror = response.error ? 1 : 0;
    if (response.error) {
        response.error->code = soap_strdup(soap, std::to_string(code).c_str());
        response.error->__item = SoapStrDup(soap, text);
    }
    response.status = ns4__statusValue__ERROR;
}

bool AddNote(struct soap* soap, ns4__response& response, const char* name, enum ns4__priorityValue priority,
             const std::string& text) {
    if (!response.notes && !(response.notes = NewItems<ns4__notes>(soap, 1))) return false;
    ns4__notes& notes = *response.notes;
    ns4__note* grown = NewItems<ns4__note>(soap, notes.__sizenote + 1);
    if (!grown) return false;
    if (notes.__sizenote) memcpy(static_cast<void*>(grown), notes.note, sizeof(ns4__note) * notes.__sizenote);
    ns4__note& note = grown[notes.__sizenote];
    note.name = soap_strdup(soap, name);
    note.priority = NewItems<enum ns4__priorityValue>(soap, 1);
    if (note.priority) *note.priority = priority;
    note.__item = SoapStrDup(soap, text);
    notes.note = grown;
    ++notes.__sizenote;
    return true;
}

void AddNotFoundNotes(struct soap* soap, ns4__response& response, const std::string& text) {
    AddNote(soap, response, "addressFound", ns4__priorityValue__INFO, "false");
    AddNote(soap, response, "addressProblem", ns4__priorityValue__INFO, text);
}

UserInfo BatchUser(const ns4__authentication* authentication) {
    UserInfo user;
    if (authentication) {
        user.UserId = authentication->username ? authentication->username : "";
        user.Password = authentication->password ? authentication->password : "";
    }
    return user;
}

}  // namespace namf

namespace {

using namespace namf;

// A described feature or attribute of getInformation, before it takes its type.
struct Described {
    std::string name, description;
    std::vector<Described> nested;
};

Described Describe(const char* name, const char* description, const char* optional, const char* occurrence,
                   const char* byDefault, const char* lookup, const char* values) {
    Described d{name, description ? description : "", {}};
    for (auto [n, v] : {std::pair<const char*, const char*>{"optional", optional}, {"occurrence", occurrence},
                        {"default", byDefault}})
        if (v && *v) d.nested.push_back({n, v, {}});
    if ((lookup && *lookup) || (values && *values)) {
        Described list{"values", "", {}};
        if (lookup && *lookup) list.nested.push_back({"LOOKUP", lookup, {}});
        std::string all = values ? values : "";
        size_t at = 0;
        while (!all.empty() && at <= all.size()) {
            size_t comma = all.find(',', at);
            std::string item = all.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            size_t a = item.find_first_not_of(' '), b = item.find_last_not_of(' ');
            list.nested.push_back({"VALUE", a == std::string::npos ? "" : item.substr(a, b - a + 1), {}});
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
        d.nested.push_back(list);
    }
    return d;
}

bool ToFeature(struct soap* soap, const Described& d, ns4__feature& f) {
    f.name = soap_strdup(soap, d.name.c_str());
    f.featureValue = Text(soap, d.description);
    if (d.nested.empty()) return true;
    f.feature = NewItems<ns4__feature>(soap, static_cast<int>(d.nested.size()));
    if (!f.feature) return false;
    f.__sizefeature = static_cast<int>(d.nested.size());
    for (size_t i = 0; i < d.nested.size(); ++i)
        if (!ToFeature(soap, d.nested[i], f.feature[i])) return false;
    return true;
}

bool ToAttribute(struct soap* soap, const Described& d, ns4__attribute& a) {
    a.name = soap_strdup(soap, d.name.c_str());
    a.attributeValue = Text(soap, d.description);
    if (d.nested.empty()) return true;
    a.attribute = NewItems<ns4__attribute>(soap, static_cast<int>(d.nested.size()));
    if (!a.attribute) return false;
    a.__sizeattribute = static_cast<int>(d.nested.size());
    for (size_t i = 0; i < d.nested.size(); ++i)
        if (!ToAttribute(soap, d.nested[i], a.attribute[i])) return false;
    return true;
}

struct Call {
    const char* name;
    const char* description;
    std::vector<Described> features, attributes;
};

int ReplyToGetInformation(struct soap* soap, const ns4__authentication* authentication, const ns4__request& request,
                          ns4__response& response) {
    UserInfo user = BatchUser(authentication);
    if (int code = Authenticate(GetClientIp(soap), user, "", "", "getInformation", "", 0)) {
        SetResponseError(soap, response, code, user.Message.empty() ? "Authentication error" : user.Message);
        return 0;
    }
    std::vector<std::string> versions = FindFeatureValues(request.features, "version");
    bool defaulted = versions.empty(), supported = defaulted;
    for (const std::string& v : versions)
        if (strcasecmp(v.c_str(), "1.0") == 0 || strcasecmp(v.c_str(), "ALL") == 0 ||
            strcasecmp(v.c_str(), "LATEST") == 0)
            supported = true;
    if (!supported) {
        if (!AddNote(soap, response, "versionNotSupported", ns4__priorityValue__WARNING,
                     "The requested version is not supported."))
            return 26100;
        return 0;
    }
    const std::vector<Call> calls = {
        {"getInformation", "This is the Get Information Address Web Service.",
         {Describe("version", "The version(s) to get information about.", "TRUE", "MULTIPLE", "LATEST", "version",
                   "LATEST, ALL")},
         {}},
        {"getServerInformation", "This is to document features about the NAMF server that don't relate to any function.",
         {Describe("batchMode", "The batch mode of the server.", "TRUE", "SINGULAR", "SYNCHRONOUS", nullptr,
                   "SYNCHRONOUS")},
         {}},
        {"validateAddress", "This is the Validate Address Web Service.",
         {Describe("maxResults", nullptr, "TRUE", "SINGULAR", "Unlimited", "limit", nullptr),
          Describe("minMatchingAccuracy", nullptr, "TRUE", "SINGULAR", "Full", nullptr, "Full, Partial"),
          Describe("validationType", nullptr, "TRUE", "SINGULAR", "structuredAddress", nullptr,
                   "structuredAddress, unstructuredAddress, addressIdentifier, reverseGeocode"),
          Describe("geocode", nullptr, "TRUE", "SINGULAR", "False", nullptr, "True, False"),
          Describe("omitAddress", nullptr, "TRUE", "SINGULAR", "False", nullptr, "True, False")},
         {}},
        {"listAddress", "This is the List Address Web Service.",
         {Describe("maxResults", nullptr, "TRUE", "SINGULAR", "50", "limit", nullptr),
          Describe("minMatchingAccuracy", nullptr, "TRUE", "SINGULAR", "Full", nullptr, "Full")},
         {Describe("listField", nullptr, "FALSE", "SINGULAR", nullptr, nullptr,
                   "complexUnitType, complexLevelType, streetName, streetType, streetSuffix, localityName, "
                   "postalDeliveryTypeCode")}},
    };
    response.callVersions = NewItems<ns4__callVersions>(soap, static_cast<int>(calls.size()));
    if (!response.callVersions) return 26100;
    response.__sizecallVersions = static_cast<int>(calls.size());
    for (size_t c = 0; c < calls.size(); ++c) {
        ns4__callVersions& versionsOut = response.callVersions[c];
        versionsOut.name = soap_strdup(soap, calls[c].name);
        versionsOut.callVersion = NewItems<ns4__callVersion>(soap, 1);
        if (!versionsOut.callVersion) return 26100;
        versionsOut.__sizecallVersion = 1;
        ns4__callVersion& v = *versionsOut.callVersion;
        v.description = Text(soap, calls[c].description);
        v.version = soap_strdup(soap, "1.0");
        v.features = NewItems<ns4__features>(soap, 1);
        v.attributes = NewItems<ns4__attributes>(soap, 1);
        if (!v.description || !v.features || !v.attributes) return 26100;
        int nf = static_cast<int>(calls[c].features.size()), na = static_cast<int>(calls[c].attributes.size());
        if (nf) {
            if (!(v.features->feature = NewItems<ns4__feature>(soap, nf))) return 26100;
            v.features->__sizefeature = nf;
            for (int i = 0; i < nf; ++i)
                if (!ToFeature(soap, calls[c].features[static_cast<size_t>(i)], v.features->feature[i])) return 26100;
        }
        if (na) {
            if (!(v.attributes->attribute = NewItems<ns4__attribute>(soap, na))) return 26100;
            v.attributes->__sizeattribute = na;
            for (int i = 0; i < na; ++i)
                if (!ToAttribute(soap, calls[c].attributes[static_cast<size_t>(i)], v.attributes->attribute[i]))
                    return 26100;
        }
    }
    if (!AddNote(soap, response, "getInformationSuccess", ns4__priorityValue__INFO,
                 "The get information request completed successfully."))
        return 26100;
    if (defaulted && !AddNote(soap, response, "versionsDefault", ns4__priorityValue__INFO,
                              "The versions feature has defaulted to 'LATEST'."))
        return 26100;
    response.status = ns4__statusValue__OK;
    return 0;
}

bool Is(const char* a, const char* b) {
    return strcasecmp(a, b) == 0;
}

}  // namespace

int ns3__execute(struct soap* soap, struct ns4__requests* requests, struct ns3__executeResponse& result) {
    result.ns4__responses = nullptr;
    if (!requests) return SOAP_OK;
    ns4__responses* responses = NewItems<ns4__responses>(soap, 1);
    if (!responses) return SOAP_OK;
    result.ns4__responses = responses;
    responses->id = Text(soap, requests->id ? requests->id : "");
    int count = requests->__sizerequest > 0 ? requests->__sizerequest : 0;
    if (count > 1000) {
        SetResponsesError(soap, *responses, 26101, "Too many requests");
        return SOAP_OK;
    }
    std::string mode = FindFeature(requests->features, "batchMode");
    if (!mode.empty() && !Is(mode.c_str(), "synchronous") && !Is(mode.c_str(), "block")) {
        if (Is(mode.c_str(), "asynchronous") || Is(mode.c_str(), "fetch"))
            SetResponsesError(soap, *responses, 26102, "Asynchronous requests not yet supported");
        else
            SetResponsesError(soap, *responses, 26103, "Invalid value for batchMode feature");
        return SOAP_OK;
    }
    ns4__response* built = count ? NewItems<ns4__response>(soap, count) : nullptr;
    if (count && !built) {
        SetResponsesError(soap, *responses, 26100, "Out of memory");
        return SOAP_OK;
    }
    bool anyErrors = false;
    for (int i = 0; i < count; ++i) {
        const ns4__request& request = requests->request[i];
        ns4__response& response = built[i];
        response.id = Text(soap, request.id ? request.id : "");
        response.status = ns4__statusValue__OK;
        const char* name = request.name;
        if (!name || !*name) {
            SetResponseError(soap, response, 26104, "Request name not provided");
        } else if (Is(name, "getInformation")) {
            if (ReplyToGetInformation(soap, requests->authentication, request, response) == 26100) {
                SetResponsesError(soap, *responses, 26100, "");
                return SOAP_OK;
            }
        } else if (Is(name, "validateAddress")) {
            std::string type = GetNamfFeature(requests->features, request, "validationType");
            if (type.empty() || Is(type.c_str(), "structuredAddress"))
                ValidateStructured(soap, requests->authentication, requests->features, request, response);
            else if (Is(type.c_str(), "unstructuredAddress"))
                ValidateUnstructured(soap, requests->authentication, requests->features, request, response);
            else if (Is(type.c_str(), "addressIdentifier"))
                ValidateAddressIdentifier(soap, requests->authentication, requests->features, request, response);
            else if (Is(type.c_str(), "reverseGeocode"))
                ValidateReverseGeocode(soap, requests->authentication, requests->features, request, response);
            else if (Is(type.c_str(), "cadastralIdentifier"))
                SetResponseError(soap, response, 26102, "Cadastral indentifier validation not supported");
            else
                SetResponseError(soap, response, 26103, "Invalid value for validationType feature");
        } else if (Is(name, "listAddress")) {
            ReplyToListAddress(soap, requests->authentication, requests->features, request, response);
        } else if (Is(name, "getFieldNames") || Is(name, "getFieldValues") || Is(name, "notifyAddress") ||
                   Is(name, "getNotifications")) {
            SetResponseError(soap, response, 26102, std::string("Request not supported: ") + name);
        } else {
            SetResponseError(soap, response, 26104, "Unknown request name");
        }
        if (response.__sizeerror) anyErrors = true;
    }
    responses->response = built;
    responses->__sizeresponse = count;
    responses->result = NewItems<ns4__result>(soap, 1);
    if (!responses->result) {
        SetResponsesError(soap, *responses, 26100, "Out of memory");
        return SOAP_OK;
    }
    responses->result->status = ns4__statusValue__OK;
    responses->result->completed = true;
    responses->result->hasErrorsInResponseElements = anyErrors;
    return SOAP_OK;
}
