#pragma once
// tormic's client of the service's SOAP interface: a client context per call
// with the connection settings of one server, the four operations the console
// uses, and the --soap mode that standardises a text file through a server.

#include <string>
#include <vector>

#include "console/SoapSettings.h"

struct soap;

// The client context of one call (or of a whole --soap run).
class SoapClient {
  public:
    // Verifies the server's certificate and host name on https URLs unless one
    // of the flags is set.
    SoapClient(int timeout, bool ignoreCertificateErrors, bool ignoreCertificateErrorsOption);
    ~SoapClient();
    SoapClient(const SoapClient&) = delete;
    SoapClient& operator=(const SoapClient&) = delete;

    // The proxy of the settings (none when its host is empty), and TLS for an
    // https URL. False with the fault text when TLS cannot be set up.
    bool ApplySettings(const SoapServerSettings& settings, std::string& error);

    struct soap* Soap() const { return pSoap; }

  private:
    struct soap* pSoap;
    bool bIgnoreCertificateErrors;
    std::string sProxyHost, sProxyUser, sProxyPassword;
};

// BatchStan: one output record for each input record. An empty input sends
// nothing. commError is set when the call itself failed.
bool SoapBatchStan(const SoapServerSettings& settings, const std::string& grammar,
                   const std::vector<std::wstring>& input, std::vector<std::wstring>& output, std::string& error,
                   bool& commError);

bool SoapGetGrammarInfo(const SoapServerSettings& settings, const std::string& grammar,
                        std::vector<std::string>& fieldNames, std::vector<int>& fieldSizes,
                        std::string& outputDelimiter, std::string& error);

// A property of the server: "PAF:" (any case) in front asks the address-file
// library for the rest of the name, any other name the standardiser
// ("Stan:" in front). The name is left rewritten.
bool GetSoapServerProperty(const SoapServerSettings& settings, std::string& name, std::string& value,
                           std::string& error);

// The servers that hold the grammars (second namespace); empty items dropped.
bool GetSoapServerList(const SoapServerSettings& settings, const std::vector<std::string>& grammars,
                       std::vector<std::string>& servers, std::string& error);

// Starts a new run's "credentials in the clear" warning (said once a run).
void ResetCredentialWarning();

// Greets the server with the console's version ("PAF:Hello:Tormic v...").
bool SendServerGreeting(const SoapServerSettings& settings);

// tormic --soap: standardises the lines of input (empty: standard input) into
// output (empty: standard output) through the server, in BatchStan groups.
// The output file takes its name only when the run succeeded. 0 or -1.
int RunSoapFile(const SoapServerSettings& settings, const std::string& grammar, const std::string& input,
                const std::string& output, int progressCount);
