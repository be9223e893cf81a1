// What mervish gives the statement-of-accuracy module in place of tormic's:
// its own binding of the standardiser library, and no SOAP client (mervish
// never names a server, so the remote property call only says so).

#include "bindings/stanlib/StanLibWrapper.h"
#include "console/SoapClient.h"

StanLibWrapper gTormi_StanLib;

bool GetSoapServerProperty(const SoapServerSettings&, std::string&, std::string& value, std::string& error) {
    value.clear();
    error = "SOAP not supported";
    return false;
}
