#include "service/rest/RestStan.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "service/auth/Authenticate.h"
#include "service/batch/StanGrammar.h"
#include "service/core/RequestStrings.h"
#include "service/core/ServiceLibraries.h"
#include "service/http/Connection.h"
#include "service/http/ErrorLog.h"
#include "service/http/KeptGrammars.h"
#include "service/http/ServiceSettings.h"
#include "service/json/JsonValue.h"
#include "service/rest/RestRequest.h"

namespace {

StanLibWrapper& Stan() {
    return gSoapsvr_StanLib;
}

bool EndsWithGrm(const std::string& name) {
    return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".grm") == 0;
}

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string CharText(char c) {
    return c ? std::string(1, c) : std::string();
}

// The grammar of an info or standardise request: the path's wins, ".grm" added.
void NormaliseGrammar(RestRequest& r, const std::string& pathGrammar) {
    if (!pathGrammar.empty()) r.grammar = pathGrammar;
    if (!r.grammar.empty() && (r.grammar.size() < 4 || !EndsWithGrm(r.grammar))) r.grammar += ".grm";
}

// Empty name, or one that is not a plain allowed name: the refusal sent, false.
bool GrammarUsable(RestRequest& r) {
    if (r.grammar.empty()) {
        r.Error(ERR_REST_MISSING_PARAMETER, "grammar parameter not provided", 0);
        return false;
    }
    // A name with a path part would open a file outside the grammar folder.
    if (!IsPlainGrammarName(r.grammar.c_str()) || !IsGrammarAllowed(r.grammar.c_str())) {
        r.Error(ERR_REST_GRAMMAR_NOT_AVAILABLE, "Grammar not available", 0);
        return false;
    }
    return true;
}

// Sets a fresh standardise handle to tab-delimited output (unless its
// grammar already gives delimited output) and records its delimiter (facts[0]),
// field count (facts[1]) and, in notes, each ended by a NUL, each field name's
// opening in a JSON reply ("NAME":") and then the names.
int PrepareStandardiseHandle(int handle, BorrowedHandle& kept) {
    short type = 0;
    int code = Stan().stanGet_OutputFormatType(handle, &type);
    if (code) return code;
    char delimiter = '\t';
    if (type != 1) {
        if ((code = Stan().stanPut_OutputFormatType(handle, 1)) ||
            (code = Stan().stanPut_OutputDelimiter(handle, '\t')) || (code = Stan().stanPut_OutputQualifier(handle, 0)))
            return code;
    } else if ((code = Stan().stanGet_OutputDelimiter(handle, &delimiter))) {
        return code;
    }
    int n = 0;
    if ((code = Stan().stanGet_OutputFieldCount(handle, &n))) return code;
    // A buffer of the library's size, written by it and never cleared first.
    char buffer[2048];
    std::string names, keys;
    for (int i = 1; i <= n; ++i) {
        buffer[0] = '\0';
        if ((code = Stan().stanGet_OutputFieldNames(handle, i, buffer))) return code;
        names.append(buffer).push_back('\0');
        keys += '"';
        JsonEscapeAppend(keys, buffer, strlen(buffer));
        keys.append("\":\"").push_back('\0');
    }
    kept.facts[0] = static_cast<unsigned char>(delimiter);
    kept.facts[1] = std::max(n, 0);
    kept.notes = std::move(keys.append(names));
    return 0;
}

}  // namespace

// --- endpoints ---------------------------------------------------------------------

int RESTListGrammars(struct soap* soap, const std::string& text, bool fromBody, bool resourceStyle) {
    RestRequest r(soap, kRestGrammar, "ListGrammars", "ListGrammarsResult", "");
    r.fromBody = fromBody;
    r.ParseParameters(text);
    RestTrace("REST%s\n", r.name.c_str());
    if (!r.Authenticate(0, resourceStyle)) return 0;
    std::vector<std::string> names;
    std::string list = ListAllowedGrammars(GetClientIp(soap), r.user);
    size_t at = 0;
    while (at <= list.size()) {
        size_t semi = list.find(';', at);
        if (semi == std::string::npos) semi = list.size();
        std::string item = Trim(list.substr(at, semi - at));
        if (item.size() > 4 && EndsWithGrm(item)) item.resize(item.size() - 4);
        if (!item.empty()) names.push_back(item);
        at = semi + 1;
    }
    std::string body;
    if (r.format == kRestXml) {
        body = "<ListGrammarsResult><Grammars>";
        for (const std::string& n : names) body += "<item>" + XmlEscape(n) + "</item>";
        body += "</Grammars></ListGrammarsResult>";
    } else {
        JsonValue reply;
        reply.SetObject();
        JsonValue& list = reply["Grammars"];
        list.SetArray();
        for (const std::string& n : names) list.Append(JsonValue(n));
        body = reply.ToString();
    }
    RestTrace("Response=<%zd results>\n", names.size());
    r.EndLog(0, "", false);
    return SendRestReply(soap, body, r.format, 0);
}

int RESTGetGrammarInfo(struct soap* soap, const std::string& text, bool fromBody, const std::string& pathGrammar) {
    RestRequest r(soap, kRestGrammar, "GetGrammarInfo", "GrammarInfoResult", "");
    r.fromBody = fromBody;
    r.ParseParameters(text);
    NormaliseGrammar(r, pathGrammar);
    RestTrace("REST%s\n", r.name.c_str());
    if (!r.Authenticate(0, !pathGrammar.empty())) return 0;
    if (!GrammarUsable(r)) return 0;
    int code = Stan().stanOpen(r.grammar.c_str(), 1, &r.grammarHandle);
    if (code) return r.LibraryError(code);
    char buffer[1024] = "";
    if ((code = Stan().stanGet_Description(r.grammarHandle, buffer))) return r.LibraryError(code);
    std::string description = buffer;
    char delimiter = 0, qualifier = 0, divider = 0;
    if ((code = Stan().stanGet_OutputDelimiter(r.grammarHandle, &delimiter)) ||
        (code = Stan().stanGet_OutputQualifier(r.grammarHandle, &qualifier)) ||
        (code = Stan().stanGet_SuggestedDivider(r.grammarHandle, &divider)))
        return r.LibraryError(code);
    int n = 0;
    if ((code = Stan().stanGet_OutputFieldCount(r.grammarHandle, &n))) return r.LibraryError(code);
    struct Field {
        std::string name, description;
        int size;
    };
    std::vector<Field> fields;
    for (int i = 1; i <= n; ++i) {
        char name[1024] = "", text1[1024] = "";
        int size = 0;
        if ((code = Stan().stanGet_OutputFieldNames(r.grammarHandle, i, name))) return r.LibraryError(code);
        if (Stan().stanGetOutputFieldDescription &&
            (code = Stan().stanGetOutputFieldDescription(r.grammarHandle, i, text1, 1023)))
            return r.LibraryError(code);
        if ((code = Stan().stanGet_OutputFieldSizes(r.grammarHandle, i, &size))) return r.LibraryError(code);
        fields.push_back({name, text1, size});
    }
    std::string body;
    if (r.format == kRestXml) {
        body = "<GrammarInfoResult><Description>" + XmlEscape(description) + "</Description><OutputDelimiter>" +
               XmlEscape(CharText(delimiter)) + "</OutputDelimiter><OutputQualifier>" + XmlEscape(CharText(qualifier)) +
               "</OutputQualifier><SuggestedDivider>" + XmlEscape(CharText(divider)) + "</SuggestedDivider><OutputFields>";
        for (const Field& f : fields)
            body += "<item><Name>" + XmlEscape(f.name) + "</Name><Description>" + XmlEscape(f.description) +
                    "</Description><Size>" + std::to_string(f.size) + "</Size></item>";
        body += "</OutputFields></GrammarInfoResult>";
    } else {
        JsonValue reply;
        reply.SetObject();
        reply["Description"] = description;
        reply["OutputDelimiter"] = CharText(delimiter);
        reply["OutputQualifier"] = CharText(qualifier);
        reply["SuggestedDivider"] = CharText(divider);
        JsonValue& list = reply["OutputFields"];
        list.SetArray();
        for (const Field& f : fields) {
            JsonValue item;
            item.SetObject();
            item["Name"] = f.name;
            item["Description"] = f.description;
            item["Size"] = f.size;
            list.Append(item);
        }
        body = reply.ToString();
    }
    RestTrace("Response=<%zd fields>\n", fields.size());
    r.EndLog(0, "", false);
    return SendRestReply(soap, body, r.format, 0);
}

int RESTStandardise(struct soap* soap, const std::string& text, bool fromBody, const std::string& pathGrammar) {
    RestRequest r(soap, kRestGrammar, "Standardise", "StandardiseResult", "");
    r.fromBody = fromBody;
    r.ParseParameters(text);
    const std::string& input = r.parameters.Get("input");
    NormaliseGrammar(r, pathGrammar);
    RestTrace("REST%s %s \"%s\"\n", r.name.c_str(), r.grammar.c_str(), input.c_str());
    if (!r.Authenticate(1, !pathGrammar.empty())) return 0;
    if (!GrammarUsable(r)) return 0;
    // Every standardise request leaves a handle in the same output format, so
    // the handles of one grammar serve each other's requests. A handle is set
    // to that format when it is opened; its delimiter and the names of its
    // fields are fixed from then on and kept with it.
    const std::string& grammar = r.grammar;
    BorrowedHandle& kept = r.keptGrammar;
    // The key is built in this thread's own text, not a new one each request.
    thread_local std::string keyText;
    keyText.assign("RESTStandardise\n").append(grammar);
    int code = kept.Borrow(keyText, [&grammar, &kept](int* handle) {
        int rc = Stan().stanOpen(grammar.c_str(), 0, handle);
        if (rc) return rc;
        rc = PrepareStandardiseHandle(*handle, kept);
        if (rc) Stan().stanClose(*handle);
        return rc;
    });
    if (code) return r.LibraryError(code);
    r.grammarHandle = kept.value;
    char delimiter = static_cast<char>(kept.facts[0]);
    const size_t fieldCount = static_cast<size_t>(kept.facts[1]);
    // The JSON openings in the order of the fields, then the names: read in
    // turn as the values are written (past the end of the notes, empty texts).
    const std::string& notes = kept.notes;
    const char* const notesEnd = notes.c_str() + notes.size();
    auto next = [notesEnd](const char* at, size_t length) { return at < notesEnd ? at + length + 1 : at; };
    const char* key = notes.c_str();
    const char* name = key;
    if (r.format == kRestXml)
        for (size_t i = 0; i < fieldCount; ++i) name = next(name, strlen(name));
    char buffer[2048];
    if ((code = KeepGrammarOpen(r.grammar))) return r.LibraryError(code);
    std::vector<char> longOutput;
    buffer[0] = '\0';
    const char* output = buffer;
    code = Stan().stanStan(r.grammarHandle, input.c_str(), buffer, 2047);
    if (code == 61 && Stan().stanGetProperty) {
        char length[2048] = "";
        int got = Stan().stanGetProperty(r.grammarHandle, "LastOutputLength", length, 2047);
        if (got) return r.Error(got, "Stan output too long", 0);
        long size = strtol(length, nullptr, 10);
        if (size < 0 || size > (1L << 30)) return r.Error(ERR_REST_OUT_OF_MEMORY, "Out of memory", 0);
        longOutput.assign(static_cast<size_t>(size) + 1, '\0');
        // The buffer's whole size: the library wants room for the terminator.
        got = Stan().stanGetProperty(r.grammarHandle, "LastOutput", longOutput.data(), static_cast<int>(size) + 1);
        if (got) return r.Error(got, "Stan output too long", 0);
        output = longOutput.data();
        code = 0;
    }
    if (code) return r.LibraryError(code);
    // The values between the delimiters, each paired with its field's name
    // while both last; written straight into the reply.
    std::string body;
    body.reserve(256 + strlen(output) * 2);
    body = r.format == kRestXml ? "<StandardiseResult><OutputFields>" : "{\"OutputFields\":{";
    size_t values = 0;
    for (const char* at = output;; ++values) {
        const char* d = delimiter ? strchr(at, delimiter) : nullptr;
        size_t length = d ? static_cast<size_t>(d - at) : strlen(at);
        if (values < fieldCount) {
            if (r.format == kRestXml) {
                size_t n = strlen(name);
                std::string tag = XmlEscape(std::string(name, n));
                name = next(name, n);
                body += "<" + tag + ">" + XmlEscape(std::string(at, length)) + "</" + tag + ">";
            } else {
                if (values) body += ',';
                size_t n = strlen(key);
                body.append(key, n);
                key = next(key, n);
                JsonEscapeAppend(body, at, length);
                body += '"';
            }
        }
        if (!d) {
            ++values;
            break;
        }
        at = d + 1;
    }
    body += r.format == kRestXml ? "</OutputFields></StandardiseResult>" : "}}";
    RestTrace("Response=<%zd fields>\n", values);
    // The input is logged with the request only; a refusal logs the grammar.
    if (AnyRequestLog()) r.logInput = input;
    r.EndLog(1, "", false);
    r.KeepHandles();
    return SendRestReply(soap, body, r.format, 0);
}
