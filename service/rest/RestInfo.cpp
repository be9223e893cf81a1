#include "service/rest/RestInfo.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "service/auth/Authenticate.h"
#include "service/core/RequestStrings.h"
#include "service/core/ServiceLibraries.h"
#include "service/core/ServiceVersion.h"
#include "service/http/ArfAccess.h"
#include "service/http/Connection.h"
#include "service/http/QueryStrings.h"
#include "service/json/JsonValue.h"
#include "service/rest/RestRequest.h"
#include "stdsoap2.h"

int RestInfo(struct soap* soap, const std::string& text) {
    std::string q = GetQueryParameter(text, "q");
    int format = GetQueryReplyFormat(text, kRestText);
    JsonValue reply;
    reply.SetObject();
    reply["query"] = q;
    std::string plain;
    if (strcasecmp(q.c_str(), "AuthenticationRequired") == 0) {
        bool required = IsAuthenticationRequired();
        reply["result"] = required;
        plain = required ? "True" : "False";
    } else if (strcasecmp(q.c_str(), "ClearAuthenticationWorkaround") == 0) {
        const char* user = soap->userid;
        if (!user || !*user || GetQueryParameter(text, "x") != user)
            return SendRestReply(soap, "Authorisation message", kRestText, 401);
    } else if (q.empty()) {
        std::vector<JsonValue> items;
        auto add = [&](const std::string& name, const JsonValue& value) {
            JsonValue item;
            item.SetObject();
            item["Name"] = name;
            item["Value"] = value;
            items.push_back(item);
        };
        add("AuthenticationRequired", JsonValue(IsAuthenticationRequired()));
        add("ServerVersion", JsonValue(GetVersionText()));
        for (const char* name :
             {"ArfLibVersion", "ArfLibVersionAu", "ArfLibVersionNz", "ArfLibVersionUs", "ArfLibVersionUk", "ARFs"}) {
            std::string value;
            if (gSoapsvr_PafLib.pafGetPropertiesId && GetArfProperty(0, name, value) == 0) add(name, JsonValue(value));
        }
        std::string varley;
        if (gSoapsvr_PafLib.pafGetPropertiesId && GetArfProperty(0, "GifProperty::VarleyVersion", varley) == 0)
            add("VarleyLibVersion", JsonValue(varley));
        char stan[256] = "";
        if (gSoapsvr_StanLib.stanGet_Properties && gSoapsvr_StanLib.stanGet_Properties("StanVersion", stan, 255) == 0)
            add("StanLibVersion", JsonValue(std::string(stan)));
        std::sort(items.begin(), items.end(),
                  [](const JsonValue& a, const JsonValue& b) { return a.ToString() < b.ToString(); });
        reply["result"] = JsonValue(items);
    }
    std::string body;
    if (format == kRestJson)
        body = reply.ToString();
    else if (format == kRestXml)
        body = "<InfoResult><query>" + XmlEscape(q) + "</query><result>" + XmlEscape(plain) + "</result></InfoResult>";
    else
        body = plain;
    RestTrace("RestInfo(%s)=%s\n", q.c_str(), plain.c_str());
    return SendRestReply(soap, body, format, 0);
}
