// The matching and single-line search operations: MatchRecord, BatchMatch,
// StandardiseAndWrite and SearchOne. Each match request works on a match id
// of its own, obtained from the matching library and freed on every way out;
// SearchOne opens a data set handle of its own and closes it.

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/text/CharSets.h"
#include "service/auth/Authenticate.h"
#include "service/core/SearchOneLib.h"
#include "service/core/ServiceLibraries.h"
#include "service/http/ArfAccess.h"
#include "service/http/MatchSearch.h"
#include "service/http/ServiceSettings.h"
#include "service/http/Startup.h"
#include "service/soap/SoapFrame.h"

namespace {

constexpr int kReloadCode = 1993;

// The match id of a request: freed last, and dropped without a call when the
// library it came from was reloaded.
struct MatchId {
    int value = 0;
    // Frees the id; its code becomes the result only when none was set.
    void Free(int& code, std::string& text) {
        if (!value) return;
        int freed = gSoapsvr_MatchLib.qzmFreeMatchId ? gSoapsvr_MatchLib.qzmFreeMatchId(value) : 0;
        value = 0;
        if (freed && !code) {
            code = freed;
            text = MatchErrorText(0, freed);
        }
    }
    void Reload() {
        if (ReloadMatchLibrary()) value = 0;
    }
};

int LibraryFailure(int id, int code, std::string& text) {
    text = MatchErrorText(id, code);
    return code;
}

// The start of every match operation after the credentials: the name of the
// specification, the library, the id and the specification read.
int BeginMatch(const char* spec, MatchId& id, std::string& text, bool batch, int recordCount) {
    if (!IsMatchSpecNameValid(spec)) {
        text = "Invalid MatchSpec parameter";
        return ERR_MATCH_INVALID_PARAMETER;
    }
    if (gsMatchSpecBaseDir.empty()) {
        text = "Server configuration error - MatchSpecBaseDir";
        return ERR_MATCH_CONFIGURATION;
    }
    std::string path = (gsMatchSpecBaseDir + spec).substr(0, 255);
    if (batch && giMatchInputLimit > 0 && static_cast<unsigned int>(recordCount) > giMatchInputLimit) {
        text = "Too many input records";
        return ERR_MATCH_TOO_MANY;
    }
    MatchWrapper& m = gSoapsvr_MatchLib;
    if (!m.IsLoaded() || !m.qzmGetMatchId) {
        text = "Match library not loaded";
        return ERR_MATCH_NOT_LOADED;
    }
    if (batch && !m.qzmMatchOneRecordW) {
        text = "Match library needs to be updated";
        return ERR_MATCH_UPDATE_NEEDED;
    }
    if (int code = m.qzmGetMatchId(&id.value)) {
        id.value = 0;
        return LibraryFailure(0, code, text);
    }
    if (int code = m.qzmReadMatchSpec(id.value, path.c_str())) {
        LibraryFailure(id.value, code, text);
        if (code == kReloadCode) id.Reload();
        return code;
    }
    return 0;
}

// ReturnSecondaryKey and File2/PrimaryKeySize, checked before matching.
int CheckKeyItems(int id, std::string& text) {
    bool failed = false;
    std::string secondary = GetMatchSpecItem(id, "ReturnSecondaryKey", failed);
    if (failed) {
        text = "GetMatchSpecItem error";
        return ERR_MATCH_ITEM;
    }
    if (strcasecmp(secondary.c_str(), "True") == 0) {
        text = "ReturnSecondaryKey not supported";
        return ERR_MATCH_SECONDARY_KEY;
    }
    std::string size = GetMatchSpecItem(id, "File2/PrimaryKeySize", failed);
    if (failed) {
        text = "GetMatchSpecItem error";
        return ERR_MATCH_ITEM;
    }
    if (strtol(size.c_str(), nullptr, 10) > 255) {
        text = "PrimaryKey too long";
        return ERR_MATCH_KEY_TOO_LONG;
    }
    return 0;
}

int ResultLimitOf(const PropertyList& properties) {
    std::string text = GetRequestProperty(properties, "ResultLimit", false);
    long n = strtol(text.c_str(), nullptr, 10);
    if (n < 1 || static_cast<unsigned long>(n) > giMatchResultLimit) return static_cast<int>(giMatchResultLimit);
    return static_cast<int>(n);
}

char DelimiterOf(const PropertyList& properties) {
    std::string text = GetRequestProperty(properties, "OutputDelimiter", false);
    return text.empty() ? '\t' : text[0];
}

// Matches one record and collects at most limit results, sorted.
int MatchOne(MatchId& id, const wchar_t* record, bool reloadOnError, int limit, std::vector<MatchResult>& results,
             std::string& text) {
    MatchWrapper& m = gSoapsvr_MatchLib;
    const wchar_t* input = record ? record : L"";
    int code = m.qzmMatchOneRecordW ? m.qzmMatchOneRecordW(id.value, input)
                                    : m.qzmMatchOneRecord(id.value, WideToUtf8(input).c_str());
    if (code) {
        LibraryFailure(id.value, code, text);
        if (code == kReloadCode && reloadOnError) id.Reload();
        return code;
    }
    results.clear();
    for (;;) {
        char key[256] = "";
        double score = 0;
        int type = 0, pass = 0;
        if ((code = m.qzmGetOneResult(id.value, key, &score, &type, &pass)) != 0)
            return LibraryFailure(id.value, code, text);
        key[255] = 0;
        if (!key[0]) break;
        if (static_cast<int>(results.size()) >= limit) continue;
        results.push_back({key, score, type, pass});
    }
    std::sort(results.begin(), results.end());
    return 0;
}

// The reply items of one record's results.
template <class Array>
int FillResults(struct soap* soap, int id, char delimiter, const std::vector<MatchResult>& results, Array& array,
                std::string& text) {
    Array filled{};
    if (!AllocSoapArray(soap, filled, static_cast<int>(results.size()))) {
        text = "Out of memory";
        return ERR_MATCH_OUT_OF_MEMORY;
    }
    std::vector<std::wstring> secondary;
    if (int code = LookupSecondaryRecords(id, delimiter, results, secondary, text)) return code;
    for (size_t i = 0; i < results.size(); ++i) {
        auto& item = SoapArrayItems(filled)[i];
        item.Record = SoapStrDup(soap, i < secondary.size() ? secondary[i] : std::wstring());
        item.Type = results[i].Type;
        item.Pass = results[i].Pass;
        item.Score = static_cast<float>(results[i].Score);
    }
    array = filled;
    return 0;
}

template <class Reply>
void SetMatchReplyError(struct soap* soap, Reply& reply, int code, const std::string& text) {
    reply.ErrorCode = code;
    reply.ErrorString = SoapStrDup(soap, text);
}

void TraceMatchFailure(int code, const std::string& text) {
    TraceLine("Response Error=%d: %s\n", code, text.c_str());
}

template <class Reply>
void MatchRecord(struct soap* soap, const char* specField, const wchar_t* record, const PropertyList& properties,
                 Reply& reply) {
    const char* spec = Str(specField);
    std::string input = record ? WideToUtf8(record) : "";
    TraceLine("Request=MatchRecord(\"%s\", \"%s\")\n", spec, input.c_str());
    UserInfo user;
    std::string text;
    int code;
    size_t count = 0;
    EmptySoapArray(reply.Results);
    {
        RequestTimer timer("MatchRecord");
        code = AuthenticateRequest(soap, properties, user, nullptr, "", "MatchRecord", spec, 1);
        if (code) text = user.Message;
        char delimiter = DelimiterOf(properties);
        int limit = ResultLimitOf(properties);
        MatchId id;
        if (!code) code = BeginMatch(spec, id, text, false, 0);
        if (!code) code = CheckMatchSpecItems(id.value, properties, text, 1);
        if (!code) code = CheckKeyItems(id.value, text);
        std::vector<MatchResult> results;
        if (!code) code = MatchOne(id, record, true, limit, results, text);
        if (!code) code = FillResults(soap, id.value, delimiter, results, reply.Results, text);
        if (!code) count = results.size();
        id.Free(code, text);
        if (code) EmptySoapArray(reply.Results);
    }
    SetMatchReplyError(soap, reply, code, text);
    if (code)
        TraceMatchFailure(code, text);
    else
        TraceLine("Response=<%d results>\n", static_cast<int>(count));
    RequestLog log(&user, "MatchRecord", "", "", false, "", input, spec, code == 0 ? 1 : 0, "", soap, code,
                   reply.ErrorString);
    EndRequestLog(log);
}

template <class Item>
auto& ResultsOf(Item& item) {
    if constexpr (std::is_pointer_v<decltype(item.Results)>)
        return *item.Results;
    else
        return item.Results;
}

template <class Records, class Reply>
void BatchMatch(struct soap* soap, const char* specField, Records* records, const PropertyList& properties,
                Reply& reply) {
    const char* spec = Str(specField);
    int n = records && SoapArrayItems(*records) ? SoapArrayCount(*records) : 0;
    if (n < 0) n = 0;
    TraceLine("Request=MatchRecord(\"%s\", %d records)\n", spec, n);
    UserInfo user;
    std::string text;
    int code;
    EmptySoapArray(reply.Results);
    {
        RequestTimer timer("BatchMatch");
        code = AuthenticateRequest(soap, properties, user, nullptr, "", "MatchRecord", spec,
                                   static_cast<unsigned int>(n));
        if (code) text = user.Message;
        char delimiter = DelimiterOf(properties);
        int limit = ResultLimitOf(properties);
        MatchId id;
        if (!code) code = BeginMatch(spec, id, text, true, n);
        if (!code) code = CheckMatchSpecItems(id.value, properties, text, 1);
        if (!code) code = CheckKeyItems(id.value, text);
        auto items = reply.Results;
        if (!code && !AllocSoapArray(soap, items, n, 1)) {
            code = ERR_MATCH_OUT_OF_MEMORY;
            text.clear();
        }
        std::vector<MatchResult> results;
        for (int i = 0; !code && i < n; ++i) {
            const wchar_t* record = SoapArrayItems(*records)[i];
            auto& item = SoapArrayItems(items)[i];
            code = MatchOne(id, record ? record : L"", false, limit, results, text);
            if (code) break;
            using Inner = std::remove_reference_t<decltype(ResultsOf(item))>;
            if constexpr (std::is_pointer_v<decltype(item.Results)>) {
                item.Results = static_cast<Inner*>(soap_malloc(soap, sizeof(Inner)));
                if (!item.Results) {
                    code = ERR_MATCH_OUT_OF_MEMORY;
                    text = "Out of memory";
                    break;
                }
                EmptySoapArray(*item.Results);
            }
            code = FillResults(soap, id.value, delimiter, results, ResultsOf(item), text);
            item.InputRecord = SoapStrDup(soap, record ? record : L"");
        }
        id.Free(code, text);
        if (!code) reply.Results = items;
    }
    SetMatchReplyError(soap, reply, code, text);
    if (code)
        TraceMatchFailure(code, text);
    else
        TraceLine("Response=<%d records>\n", n);
    RequestLog log(&user, "BatchMatch", "", "", false, "", "", spec, code == 0 ? n : 0, "", soap, code,
                   reply.ErrorString);
    EndRequestLog(log);
}

template <class Reply>
void StandardiseAndWrite(struct soap* soap, const char* specField, const wchar_t* record,
                         const PropertyList& properties, Reply& reply) {
    const char* spec = Str(specField);
    std::string input = record ? WideToUtf8(record) : "";
    TraceLine("Request=StandardiseAndWrite(\"%s\", \"%s\")\n", spec, input.c_str());
    UserInfo user;
    std::string text;
    int code;
    std::wstring output;
    {
        RequestTimer timer("StandardiseAndWrite");
        code = AuthenticateRequest(soap, properties, user, nullptr, "", "StandardiseAndWrite", spec, 1);
        if (code) text = user.Message;
        std::string password = GetRequestProperty(properties, "WritePassword", false);
        std::string delimiterText = GetRequestProperty(properties, "OutputDelimiter", false);
        MatchId id;
        if (!code) code = BeginMatch(spec, id, text, false, 0);
        if (!code) {
            bool failed = false;
            std::string wanted = GetMatchSpecItem(id.value, "File2/WritePassword", failed);
            if (failed) {
                code = ERR_MATCH_ITEM;
                text = "GetMatchSpecItem error";
            } else if (wanted != password) {
                code = ERR_MATCH_WRITE_PASSWORD;
                text = "WritePassword incorrect";
            }
        }
        if (!code) code = CheckMatchSpecItems(id.value, properties, text, 1);
        if (!code) {
            MatchWrapper& m = gSoapsvr_MatchLib;
            std::vector<wchar_t> buffer(1024, L'\0');
            if (!m.qzmStandardiseAndWriteW) {
                code = ERR_MATCH_FUNCTION_MISSING;
                text = "qzmStandardiseAndWriteW not found in library";
            } else {
                code = m.qzmStandardiseAndWriteW(id.value, record ? record : L"", buffer.data(), 1024);
                buffer[1023] = 0;
                output = buffer.data();
                if (code) LibraryFailure(id.value, code, text);
            }
        }
        id.Free(code, text);
        if (!delimiterText.empty() && delimiterText[0] != '\t')
            std::replace(output.begin(), output.end(), L'\t',
                         static_cast<wchar_t>(static_cast<unsigned char>(delimiterText[0])));
    }
    reply.StoredProcedureOutput = SoapStrDup(soap, output);
    SetMatchReplyError(soap, reply, code, text);
    if (code)
        TraceMatchFailure(code, text);
    else
        TraceLine("Response=Success\n");
    RequestLog log(&user, "StandardiseAndWrite", "", "", false, "", input, spec, code == 0 ? 1 : 0, "", soap, code,
                   reply.ErrorString);
    EndRequestLog(log);
}

std::string SearchOneErrorText(int code) {
    char text[256] = "";
    if (gSoapsvr_SearchOneLib.qzsoGetLastError) gSoapsvr_SearchOneLib.qzsoGetLastError(code, text, sizeof text);
    text[sizeof text - 1] = 0;
    return text;
}

// Runs the search on an open handle and fills the reply array.
template <class Array>
int CollectSearchOneResults(struct soap* soap, int handle, const wchar_t* search, const WPropertyList& properties,
                            Array& array) {
    SearchOneLib& so = gSoapsvr_SearchOneLib;
    ApplySearchOneProperties(handle, properties);
    if (int code = so.qzsoBeginSearchW(handle, search ? search : L"")) return code;
    std::vector<std::wstring> records;
    std::vector<int> scores;
    for (;;) {
        wchar_t record[256] = L"";
        int score = 0;
        if (int code = so.qzsoGetNextResultW(handle, record, 256, &score)) return code;
        record[255] = 0;
        if (!record[0]) break;
        records.push_back(record);
        scores.push_back(score);
    }
    Array filled{};
    if (!AllocSoapArray(soap, filled, static_cast<int>(records.size()))) return ERR_MATCH_OUT_OF_MEMORY;
    for (size_t i = 0; i < records.size(); ++i) {
        SoapArrayItems(filled)[i].Record = SoapStrDup(soap, records[i]);
        SoapArrayItems(filled)[i].Score = scores[i];
    }
    array = filled;
    return 0;
}

template <class Reply>
void SearchOne(struct soap* soap, const wchar_t* referenceData, const wchar_t* searchString,
               const WPropertyList& properties, Reply& reply) {
    std::string data = referenceData ? WideToUtf8(referenceData) : "";
    std::string search = searchString ? WideToUtf8(searchString) : "";
    TraceLine("Request=SearchOne(\"%s\", \"%s\")\n", data.c_str(), search.c_str());
    UserInfo user;
    std::string text;
    int code;
    int count = 0;
    EmptySoapArray(reply.Results);
    {
        RequestTimer timer("SearchOne");
        GetCredentials(properties, user, nullptr);
        code = Authenticate(GetClientIp(soap), user, "", "", "SearchOne", "", 1);
        if (code) text = user.Message.empty() ? "Authentication error" : user.Message;
        SearchOneLib& so = gSoapsvr_SearchOneLib;
        if (!code && !so.IsLoaded()) {
            code = ERR_SEARCHONE_NOT_LOADED;
            text = "SearchOne library not available";
        }
        if (!code && !data.empty() && !IsDataSetAllowed(data.c_str())) {
            code = ERR_SEARCHONE_DATASET;
            text = "Reference data set not available";
        }
        int handle = 0;
        if (!code) code = OpenSearchOneDataset(referenceData ? referenceData : L"", handle, text);
        if (!code) {
            code = CollectSearchOneResults(soap, handle, searchString, properties, reply.Results);
            if (code) text = SearchOneErrorText(code);
        }
        if (handle) so.qzsoClose(handle);
        if (!code) count = SoapArrayCount(reply.Results);
        if (code) EmptySoapArray(reply.Results);
    }
    reply.ErrorCode = code;
    reply.ErrorString = SoapStrDup(soap, text);
    if (code)
        TraceLine("Response=%s\n", text.c_str());
    else
        TraceLine("Response=<%d results>\n", count);
    RequestLog log(&user, "SearchOne", "", "", false, "", search, "", code == 0 ? count : 0, "", soap, code,
                   reply.ErrorString);
    EndRequestLog(log);
}

}  // namespace

// clang-format off
int ns1__MatchRecord(struct soap* soap, char* MatchSpec, wchar_t* Record, struct ArrayOfNameValuePair* Properties, struct ns1__MatchRecordResult& result) { MatchRecord(soap, MatchSpec, Record, PropertyList(Properties), result); return SOAP_OK; }
int ns2__MatchRecord(struct soap* soap, char* MatchSpec, wchar_t* Record, struct ns2__NameValueArray* Properties, struct ns2__MatchRecordResult& result) { MatchRecord(soap, MatchSpec, Record, PropertyList(Properties), result); return SOAP_OK; }
int ns1__BatchMatch(struct soap* soap, char* MatchSpec, struct ArrayOfstring_* InputRecords, struct ArrayOfNameValuePair* Properties, struct ns1__BatchMatchResult& result) { BatchMatch(soap, MatchSpec, InputRecords, PropertyList(Properties), result); return SOAP_OK; }
int ns2__BatchMatch(struct soap* soap, char* MatchSpec, struct ns2__StringArray_* InputRecords, struct ns2__NameValueArray* Properties, struct ns2__BatchMatchResult& result) { BatchMatch(soap, MatchSpec, InputRecords, PropertyList(Properties), result); return SOAP_OK; }
int ns1__StandardiseAndWrite(struct soap* soap, char* MatchSpec, wchar_t* Record, struct ArrayOfNameValuePair* Properties, struct ns1__StandardiseAndWriteResult& result) { StandardiseAndWrite(soap, MatchSpec, Record, PropertyList(Properties), result); return SOAP_OK; }
int ns2__StandardiseAndWrite(struct soap* soap, char* MatchSpec, wchar_t* Record, struct ns2__NameValueArray* Properties, struct ns2__StandardiseAndWriteResult& result) { StandardiseAndWrite(soap, MatchSpec, Record, PropertyList(Properties), result); return SOAP_OK; }
int ns1__SearchOne(struct soap* soap, wchar_t* ReferenceData, wchar_t* SearchString, struct ArrayOfNameValuePair_* Properties, struct ns1__SearchOneResult& result) { SearchOne(soap, ReferenceData, SearchString, WPropertyList(Properties), result); return SOAP_OK; }
int ns2__SearchOne(struct soap* soap, wchar_t* ReferenceData, wchar_t* SearchString, struct ns2__NameValueArray_* Properties, struct ns2__SearchOneResult& result) { SearchOne(soap, ReferenceData, SearchString, WPropertyList(Properties), result); return SOAP_OK; }
// clang-format on
