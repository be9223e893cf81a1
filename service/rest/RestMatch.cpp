#include "service/rest/RestMatch.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "common/text/CharSets.h"
#include "service/auth/Authenticate.h"
#include "service/core/SearchOneLib.h"
#include "service/core/ServiceLibraries.h"
#include "service/http/Connection.h"
#include "service/http/MatchSearch.h"
#include "service/http/ServiceSettings.h"
#include "service/json/JsonValue.h"
#include "service/rest/RestRequest.h"

namespace {

bool LooksLikeJson(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\v\n\r");
    return first != std::string::npos && text[first] == '{';
}

int ClampLimit(long limit) {
    if (limit < 1 || static_cast<unsigned long>(limit) > giMatchResultLimit) return static_cast<int>(giMatchResultLimit);
    return static_cast<int>(limit);
}

// A JSON body must be an object; its credentials go into the frame. False
// once the refusal was sent.
bool ReadJsonBody(RestRequest& r, const std::string& text, JsonDocument& doc) {
    if (!doc.Parse(text) || !doc.value.IsObject()) {
        r.Error(ERR_REST_BAD_INPUT, "Invalid input. Not a valid JSON object.", 400);
        return false;
    }
    r.AddJsonCredentials(doc.value);
    return true;
}

std::string ScalarText(const JsonValue& v) {
    return v.IsObject() || v.IsArray() || v.IsNull() ? std::string() : v.AsString();
}

JsonValue NumberG(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    JsonValue v;
    v.SetNumberText(text);
    return v;
}

}  // namespace

bool ParseBoolText(const std::string& text, bool defaultValue) {
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (upper == "1" || upper == "TRUE") return true;
    if (upper == "0" || upper == "FALSE") return false;
    return defaultValue;
}

const char* MatchTypeName(int type) {
    static const char* const kNames[] = {"Match",   "Possible",         "SecondsA", "PossibleSecondsA",
                                         "SecondsB", "PossibleSecondsB", "Master"};
    return type >= 1 && type <= 7 ? kNames[type - 1] : "";
}

int RestMatcher(struct soap* soap, const std::string& text, bool fromBody) {
    RestRequest r(soap, kRestMatch, "MatchRecord", "", "MatchRecord");
    if (text.empty()) return r.Error(ERR_REST_BAD_INPUT, "No input data.", 400);
    std::vector<std::string> records;
    bool single = false;
    std::string delimiterText;
    long limit = 0;
    std::vector<std::pair<std::string, std::string>> overrides;
    JsonDocument doc;
    bool json = LooksLikeJson(text);
    if (json && !ReadJsonBody(r, text, doc)) return 0;
    if (json) {
        const JsonValue& body = doc.value;
        const JsonValue& one = body["inputRecord"];
        if (one.IsString()) {
            single = true;
            records.push_back(one.AsString());
        } else {
            const JsonValue& many = body["inputRecords"];
            for (int i = 0; many.IsArray() && i < many.ArraySize(); ++i) records.push_back(ScalarText(many[i]));
        }
        delimiterText = ScalarText(body["outputDelimiter"]);
        const JsonValue& limitValue = body["resultLimit"];
        limit = limitValue.IsNumber() ? limitValue.AsInt() : strtol(ScalarText(limitValue).c_str(), nullptr, 10);
        ParameterList items = ParameterListFromJson(body["overwriteMatchSpec"]);
        overrides = items.Pairs();
    } else {
        r.ParseParameters(text);
        const std::string& one = r.parameters.Get("inputRecord");
        if (!one.empty()) {
            single = true;
            records.push_back(one);
        } else {
            records = GetIndexedParameters(r.parameters, "inputRecords");
        }
        delimiterText = r.parameters.Get("outputDelimiter");
        limit = strtol(r.parameters.Get("resultLimit").c_str(), nullptr, 10);
        ParameterList items = GetBracketedParameters(r.parameters, "overwriteMatchSpec");
        overrides = items.Pairs();
    }
    if (records.empty())
        return r.Error(ERR_REST_MISSING_PARAMETER, "Neither inputRecords array nor inputRecord provided", 400);
    if (giMatchInputLimit > 0 && records.size() > giMatchInputLimit)
        return r.Error(ERR_MATCH_TOO_MANY, "Too many input records", 400);
    int resultLimit = ClampLimit(limit);
    if (r.matchSpec.empty()) return r.Error(ERR_REST_MISSING_PARAMETER, "matchSpec not provided", 400);
    if (r.format != kRestJson) return r.Error(ERR_MATCH_FUNCTION_MISSING, "only JSON output supported", 400);
    RestTrace("REST%s %s; Count=%zd\n", r.name.c_str(), r.matchSpec.c_str(), records.size());
    r.fromBody = fromBody;
    if (!r.Authenticate(static_cast<unsigned int>(records.size()), false)) return 0;
    if (!IsMatchSpecNameValid(r.matchSpec) || r.matchSpec[0] == ' ')
        return r.Error(ERR_MATCH_INVALID_PARAMETER, "Invalid MatchSpec parameter", 400);
    if (gsMatchSpecBaseDir.empty())
        return r.Error(ERR_MATCH_CONFIGURATION, "Server configuration error - MatchSpecBaseDir", 500);
    MatchWrapper& m = gSoapsvr_MatchLib;
    if (!m.IsLoaded() || !m.qzmGetMatchId) return r.Error(ERR_MATCH_NOT_LOADED, "Match library not loaded", 500);
    if (!m.qzmMatchOneRecordW) return r.Error(ERR_MATCH_UPDATE_NEEDED, "Match library needs to be updated", 500);
    if (int code = m.qzmGetMatchId(&r.matchId)) {
        r.matchId = 0;
        return r.LibraryError(code);
    }
    if (int code = m.qzmReadMatchSpec(r.matchId, (gsMatchSpecBaseDir + r.matchSpec).c_str()))
        return r.LibraryError(code);
    std::string message;
    if (int code = SetMatchSpecFromVector(r.matchId, overrides, message)) return r.Error(code, message, 0);
    bool failed = false;
    std::string secondary = GetMatchSpecItem(r.matchId, "ReturnSecondaryKey", failed);
    if (failed) return r.Error(ERR_MATCH_ITEM, "GetMatchSpecItem error", 500);
    if (strcasecmp(secondary.c_str(), "True") == 0)
        return r.Error(ERR_MATCH_SECONDARY_KEY, "ReturnSecondaryKey not supported", 400);
    std::string keySize = GetMatchSpecItem(r.matchId, "File2/PrimaryKeySize", failed);
    if (failed) return r.Error(ERR_MATCH_ITEM, "GetMatchSpecItem error", 500);
    if (atoi(keySize.c_str()) >= 256) return r.Error(ERR_MATCH_KEY_TOO_LONG, "PrimaryKey too long", 400);
    char delimiter = delimiterText.empty() ? '\t' : delimiterText[0];

    JsonValue reply;
    reply.SetObject();
    JsonValue& all = reply["results"];
    all.SetArray();
    size_t total = 0;
    for (const std::string& record : records) {
        if (int code = m.qzmMatchOneRecordW(r.matchId, Utf8ToWide(record).c_str())) return r.LibraryError(code);
        std::vector<MatchResult> results;
        while (static_cast<int>(results.size()) < resultLimit) {
            char key[256] = "";
            double score = 0;
            int type = 0, pass = 0;
            if (int code = m.qzmGetOneResult(r.matchId, key, &score, &type, &pass)) return r.LibraryError(code);
            key[255] = 0;
            if (!key[0]) break;
            results.push_back({key, score, type, pass});
        }
        std::sort(results.begin(), results.end());
        std::vector<std::wstring> found;
        if (int code = LookupSecondaryRecords(r.matchId, delimiter, results, found, message))
            return r.Error(code, message, 0);
        JsonValue list;
        list.SetArray();
        for (size_t i = 0; i < results.size(); ++i) {
            JsonValue item;
            item.SetObject();
            item["record"] = i < found.size() ? WideToUtf8(found[i]) : std::string();
            item["pass"] = results[i].Pass;
            item["score"] = NumberG(results[i].Score);
            item["type"] = MatchTypeName(results[i].Type);
            list.Append(item);
        }
        if (single) {
            all = list;
        } else {
            JsonValue entry;
            entry.SetObject();
            entry["inputRecord"] = record;
            entry["results"] = list;
            all.Append(entry);
        }
        total += found.size();
    }
    RestTrace("Response=<%zd total records>\n", total);
    r.EndLog(static_cast<int>(records.size()), "", false);
    return SendRestReply(soap, reply.ToString(), kRestJson, 0);
}

int RestSearchOne(struct soap* soap, const std::string& text, bool fromBody) {
    RestRequest r(soap, kRestSearchOne, "SearchOne", "", "SearchOne");
    if (text.empty()) return r.Error(ERR_REST_BAD_INPUT, "No input data.", 400);
    std::string data, search, filter, keepLoadedFor;
    long limit = 0;
    bool allFields = true, phonetic = true;
    ParameterList properties;
    JsonDocument doc;
    bool json = LooksLikeJson(text);
    if (json && !ReadJsonBody(r, text, doc)) return 0;
    if (json) {
        const JsonValue& body = doc.value;
        data = ScalarText(body["referenceData"]);
        search = ScalarText(body["searchString"]);
        if (body["resultLimit"].IsNumber()) limit = body["resultLimit"].AsInt();
        filter = ScalarText(body["filter"]);
        if (body["returnAllFields"].IsBool()) allFields = body["returnAllFields"].AsBool();
        if (body["doPhoneticSearch"].IsBool()) phonetic = body["doPhoneticSearch"].AsBool();
        keepLoadedFor = ScalarText(body["keepLoadedFor"]);
        properties = ParameterListFromJson(body["properties"]);
    } else {
        r.ParseParameters(text);
        data = r.parameters.Get("referenceData");
        search = r.parameters.Get("searchString");
        if (search.empty()) search = r.parameters.Get("q");
        limit = strtol(r.parameters.Get("resultLimit").c_str(), nullptr, 10);
        filter = r.parameters.Get("filter");
        allFields = ParseBoolText(r.parameters.Get("returnAllFields"), true);
        phonetic = ParseBoolText(r.parameters.Get("doPhoneticSearch"), true);
        keepLoadedFor = r.parameters.Get("keepLoadedFor");
        properties = GetBracketedParameters(r.parameters, "properties");
    }
    r.logInput = data + "," + search;
    if (data.empty()) return r.Error(ERR_REST_MISSING_PARAMETER, "referenceData parameter not provided", 400);
    if (search.empty()) return r.Error(ERR_REST_MISSING_PARAMETER, "searchString parameter not provided", 400);
    int resultLimit = ClampLimit(limit);
    if (r.format != kRestJson) return r.Error(ERR_MATCH_FUNCTION_MISSING, "only JSON output supported", 400);
    RestTrace("REST%s %s\n", r.name.c_str(), r.logInput.c_str());
    r.fromBody = fromBody;
    if (!r.Authenticate(1, false)) return 0;
    SearchOneLib& so = gSoapsvr_SearchOneLib;
    if (!so.IsLoaded()) return r.Error(ERR_MATCH_NOT_LOADED, "SearchOne library not loaded", 500);
    if (!IsDataSetAllowed(data.c_str()))
        return r.Error(ERR_SEARCHONE_DATASET, "Reference data set not available", 400);
    std::string message;
    if (int code = OpenSearchOneDataset(Utf8ToWide(data), r.searchHandle, message))
        return r.Error(code, message, 500);
    for (const auto& [name, value] : properties.Pairs()) so.qzsoSetProperty(r.searchHandle, name.c_str(), value.c_str());
    if (!filter.empty()) so.qzsoSetProperty(r.searchHandle, "Filter", filter.c_str());
    if (!allFields) so.qzsoSetProperty(r.searchHandle, "ReturnAllFields", "false");
    if (!phonetic) so.qzsoSetProperty(r.searchHandle, "DoPhoneticSearch", "false");
    if (!keepLoadedFor.empty()) so.qzsoSetProperty(r.searchHandle, "KeepLoadedFor", keepLoadedFor.c_str());
    if (int code = so.qzsoBeginSearchW(r.searchHandle, Utf8ToWide(search).c_str())) return r.LibraryError(code);
    JsonValue reply;
    reply.SetObject();
    JsonValue& results = reply["results"];
    results.SetArray();
    int count = 0;
    while (count < resultLimit) {
        std::vector<wchar_t> buffer(1024, L'\0');
        int score = 0;
        if (int code = so.qzsoGetNextResultW(r.searchHandle, buffer.data(), 1024, &score))
            return r.LibraryError(code);
        buffer[1023] = 0;
        if (!buffer[0]) break;
        JsonValue item;
        item.SetObject();
        item["record"] = WideToUtf8(buffer.data());
        item["score"] = score;
        results.Append(item);
        ++count;
    }
    RestTrace("Response=<%d results>\n", count);
    r.EndLog(1, "", false);
    return SendRestReply(soap, reply.ToString(), kRestJson, 0);
}

int RestRefreshModules(struct soap* soap, const std::string& text, bool fromBody) {
    RestRequest r(soap, kRestRefresh, "RefreshModules", "", "RefreshModules");
    if (!fromBody) return r.Error(ERR_REST_BAD_INPUT, "No POSTED data.", 400);
    r.ParseParameters(text);
    std::string module = r.parameters.Get("module");
    r.logInput = module;
    RestTrace("REST%s %s\n", r.name.c_str(), module.c_str());
    if (module.empty()) return r.Error(ERR_REST_MISSING_PARAMETER, "module parameter not provided", 400);
    r.fromBody = fromBody;
    if (!r.Authenticate(0, false)) return 0;
    if (!IsRefreshAllowed(GetClientIp(soap), r.user))
        return r.Error(ERR_AUTHENTICATION, "Not allowed to refresh modules", 403);
    std::string message;
    if (int code = DoRefreshModules(module.c_str(), message)) return r.Error(code, message, 0);
    RestTrace("Done\n");
    r.EndLog(0, "", false);
    return SendRestReply(soap, "", r.format, 0);
}
