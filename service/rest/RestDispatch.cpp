#include "service/rest/RestDispatch.h"

#include <strings.h>

#include <cstring>

#include "service/http/HttpHandlers.h"
#include "service/http/QueryStrings.h"
#include "service/rest/RestAddress.h"
#include "service/rest/RestBatchStan.h"
#include "service/rest/RestInfo.h"
#include "service/rest/RestMatch.h"
#include "service/rest/RestRequest.h"
#include "service/rest/RestStan.h"
#include "service/rest/RestTokens.h"
#include "service/rest/RestWorld.h"

namespace {

bool Is(const std::string& segment, const char* name) {
    return strcasecmp(segment.c_str(), name) == 0;
}

// The paths named by their first segments; -1 when the second pass should try.
int FirstPass(struct soap* soap, std::string path, const std::string& text, bool fromBody) {
    std::string first = PopPathSegment(path, true);
    if (Is(first, "stan")) {
        std::string second = PopPathSegment(path, true);
        if (!path.empty()) return -1;
        if (Is(second, "info")) return RESTListGrammars(soap, text, fromBody, false);
        if (Is(second, "grammarInfo")) return RESTGetGrammarInfo(soap, text, fromBody, "");
        if (Is(second, "standardise")) return RESTStandardise(soap, text, fromBody, "");
        if (Is(second, "batch")) return ReplyToRestBatchStan(soap, text);
        return -1;
    }
    if (Is(first, "auth")) return Is(path, "token") ? RestAuthToken(soap, text, fromBody) : -1;
    if (Is(first, "address")) {
        std::string second = PopPathSegment(path, true);
        if (!path.empty()) return -1;
        if (Is(second, "validate")) return RESTAddressValidate(soap, text, fromBody, false);
        if (Is(second, "info")) return RESTAddressInfo(soap, text, fromBody);
        if (Is(second, "list")) return RESTAddresses(soap, text, fromBody, false);
        if (Is(second, "search")) return RESTAddressSearch(soap, text, fromBody);
        return -1;
    }
    if (Is(first, "info")) return RestInfo(soap, text);
    if (Is(first, "world")) {
        std::string second = PopPathSegment(path, true);
        if (!path.empty()) return -1;
        if (Is(second, "search")) return RestWorldSearch(soap, text, fromBody);
        if (Is(second, "info")) return RestWorldInfo(soap, text, fromBody);
        return -1;
    }
    if (Is(first, "matcher") && path.empty()) return RestMatcher(soap, text, fromBody);
    if (Is(first, "searchone") && path.empty()) return RestSearchOne(soap, text, fromBody);
    if (Is(first, "refresh") && path.empty()) return RestRefreshModules(soap, text, fromBody);
    return -1;
}

int SecondPass(struct soap* soap, std::string path, const std::string& text, bool fromBody) {
    std::string first = PopPathSegment(path, true);
    if (Is(first, "addressValidation"))
        return path.empty() ? RESTAddressValidate(soap, text, fromBody, true) : ReplyRestNotFound(soap);
    if (Is(first, "addresses")) return RESTAddressesPath(soap, path, text, fromBody);
    if (Is(first, "stan")) {
        if (!Is(PopPathSegment(path, true), "grammars")) return ReplyRestNotFound(soap);
        std::string grammar = PopPathSegment(path, true);
        if (grammar.empty()) return RESTListGrammars(soap, text, fromBody, true);
        std::string step = PopPathSegment(path, true);
        if (step.empty()) return RESTGetGrammarInfo(soap, text, fromBody, grammar);
        if (Is(step, "stan") && path.empty()) return RESTStandardise(soap, text, fromBody, grammar);
        return ReplyRestNotFound(soap);
    }
    if (Is(first, "generateToken") && path.empty()) return RestGenerateToken(soap, text);
    return ReplyRestNotFound(soap);
}

}  // namespace

int ReplyToRest(struct soap* soap, const char* rawPath, const std::string& body) {
    // The path up to the first '?' and the query after it, each copied once.
    const char* raw = rawPath ? rawPath : "";
    const char* question = strchr(raw, '?');
    const size_t pathLength = question ? static_cast<size_t>(question - raw) : strlen(raw);
    std::string query = question ? std::string(question + 1) : std::string();
    bool fromBody = !body.empty();
    const std::string& text = fromBody ? body : query;
    int result = FirstPass(soap, std::string(raw, pathLength), text, fromBody);
    if (result != -1) return result;
    return SecondPass(soap, std::string(raw, pathLength), text, fromBody);
}

void InstallRestHandlers() {
    gHttpHandlers.replyToRest = ReplyToRest;
    gHttpHandlers.startup.push_back(LoadDefaultAddressValidationOptions);
}
