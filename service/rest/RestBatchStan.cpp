#include "service/rest/RestBatchStan.h"

#include <strings.h>

#include "service/auth/Authenticate.h"
#include "service/batch/StanGrammar.h"
#include "service/http/ErrorLog.h"
#include "service/http/JsonReplies.h"
#include "service/json/JsonValue.h"
#include "service/rest/RestRequest.h"

int ReplyToRestBatchStan(struct soap* soap, const std::string& text) {
    if (text.empty()) return ReplyUiError(soap, ERR_REST_BAD_INPUT, "No input data.", 400);
    JsonDocument doc;
    // A body nested deeper than the parser allows is refused like any bad body.
    if (!doc.Parse(text) || !doc.value.IsObject())
        return ReplyUiError(soap, ERR_REST_BAD_INPUT, "Invalid input. Not a valid JSON object.", 400);
    const JsonValue& body = doc.value;
    std::string grammar = body["grammar"].AsString();
    if (grammar.empty()) return ReplyUiError(soap, ERR_REST_MISSING_PARAMETER, "Grammar parameter not provided", 400);
    const JsonValue& input = body["input"];
    if (!input.IsArray()) return ReplyUiError(soap, ERR_REST_MISSING_PARAMETER, "Input array not provided", 400);
    int count = input.ArraySize();
    std::string delimiterText = body["delimiter"].AsString();
    if (delimiterText.size() >= 2) return ReplyUiError(soap, ERR_REST_BAD_PARAMETER, "Delimiter too long", 400);
    std::string formatText = body["format"].AsString();
    int format = formatText.empty()                 ? 0
                 : formatText == "delimited"        ? 1
                 : formatText == "array"            ? 2
                 : formatText == "verbose"          ? 3
                                                    : -1;
    if (format < 0) return ReplyUiError(soap, ERR_REST_BAD_PARAMETER, "Unknown format parameter", 400);
    UserInfo user;
    user.Token = body["token"].AsString();
    user.UserId = body["userid"].AsString();
    user.Password = body["password"].AsString();
    if (grammar.size() < 4 || strcasecmp(grammar.c_str() + grammar.size() - 4, ".grm") != 0) grammar += ".grm";
    RestTrace("ReplyToRestBatchStan. Grammar=%s. Records=%d\n", grammar.c_str(), count);
    if (!AuthenticateVarnelUser(soap, user, "BatchStan", static_cast<unsigned int>(count), grammar)) return 0;
    if (!IsPlainGrammarName(grammar.c_str()) || !IsGrammarAllowed(grammar.c_str()))
        return ReplyUiError(soap, ERR_REST_GRAMMAR_NOT_AVAILABLE, "Grammar not available", 400);
    StanGrammar stan;
    if (int code = stan.Open(grammar.c_str())) return ReplyUiError(soap, code, StanErrorTextOf(code), 500);
    if (format == 1) {
        if (!delimiterText.empty()) {
            if (int code = stan.SetDelimiter(delimiterText[0]))
                return ReplyUiError(soap, code, StanErrorTextOf(code), 500);
        } else if (!stan.Delimiter()) {
            return ReplyUiError(soap, ERR_REST_MISSING_PARAMETER, "For delimited format, provide a delimiter parameter",
                                400);
        }
    }
    JsonValue reply;
    reply.SetObject();
    JsonValue& names = reply["fieldNames"];
    names.SetArray();
    for (const std::string& n : stan.FieldNames()) names.Append(JsonValue(n));
    if (format <= 1 && stan.Delimiter()) reply["delimiter"] = std::string(1, stan.Delimiter());
    JsonValue& output = reply["output"];
    output.SetArray();
    for (int i = 0; i < count; ++i) {
        std::wstring wide = input[i].AsWString();
        if (format <= 1) {
            std::wstring line;
            if (int code = stan.Standardise(wide.c_str(), line))
                return ReplyUiError(soap, code, StanErrorTextOf(code), 500);
            output.Append(JsonValue(line));
            continue;
        }
        std::vector<std::wstring> fields;
        if (int code = stan.Standardise(wide.c_str(), fields))
            return ReplyUiError(soap, code, StanErrorTextOf(code), 500);
        JsonValue item;
        if (format == 2) {
            item = JsonValue(fields);
        } else {
            item.SetObject();
            for (size_t k = 0; k < fields.size() && k < stan.FieldNames().size(); ++k)
                if (!fields[k].empty()) item.AddMember(stan.FieldNames()[k], JsonValue(fields[k]));
        }
        output.Append(item);
    }
    RestTrace("Response=<%d results>\n", count);
    RequestLog log(&user, "BatchStan", "", "", false, "", "", grammar, count, "", soap, 0, nullptr);
    EndRequestLog(log);
    return SendJsonReply(soap, reply.ToString(), 200);
}
