#pragma once
// tormic's SOAP settings: the connection settings of one server, the SOAP
// members of a project, the installation's SOAP section of the configuration
// ("QZStandardiser") and the sealed passwords stored there and in projects.
//
// Sealed values are the Base64 text of the password's bytes enciphered with
// block TEA under a 128-bit installation key. The two keys are settings of the
// installation, "QZStandardiser/SoapSealKey" (passwords of SOAP servers and
// proxies) and "QZStandardiser/DatabaseSealKey" (database passwords of
// projects), 32 hexadecimal digits each; nothing is built in. Sealing only
// hides a password from a casual reader.

#include <string>

// The connection settings of one SOAP server.
struct SoapServerSettings {
    std::string url;
    std::string userId;  // empty: no credentials are sent
    std::string password;
    std::string proxyHost;  // empty: no proxy
    std::string proxyPort;  // a text, read with atoi
    std::string proxyUser;
    std::string proxyPassword;
    int timeout = 0;  // receive time-out in seconds, 0 none
    bool ignoreCertificateErrors = false;
    bool ignoreCertificateErrorsOption = false;

    SoapServerSettings() = default;
    // From values; an absent text counts as empty; no proxy, no time-out.
    SoapServerSettings(const char* url, const char* userId, const char* password, bool ignoreCertificateErrors);
};

// The SOAP members of a project, as the configuration reads fill them.
struct ProjectSoapSettings {
    std::string SoapServerUrl;
    std::string SoapServerUserId;
    std::string SoapServerPassword;
    std::string SoapProxyHost;
    std::string SoapProxyPort;
    std::string SoapProxyUser;
    std::string SoapProxyPwd;
    int SoapTimeout = 0;
    bool IgnoreCertificateErrors = false;
    int SoapBatchSize = 0;
};

// Opens a sealed text with the SOAP key or the database key. A key that is not
// set (or not 32 hexadecimal digits) gives the empty text and one line on
// standard error naming the setting; a text that does not decode gives "".
std::string UnsealSoapText(const std::string& sealed);
std::string UnsealDatabaseText(const std::string& sealed);

// The 128-bit key of 32 hexadecimal digits, as four words (each the next
// eight digits read as one number). False when the text is anything else.
bool ParseSealKey(const std::string& text, unsigned int key[4]);

// An unsigned number in C notation (decimal, "0x" hexadecimal or leading-0
// octal), the whole text; false when it is anything else or out of range.
bool ParseCUnsigned(const std::string& text, unsigned int& value);

// Replaces the project's SOAP server, user id and password by the configured
// default server's (all empty when "DefaultSoapServerUrl" is missing).
void ReadDefaultSoapServer(ProjectSoapSettings& project);

// Reads the proxy, the time-out (only while the project's is 0) and whether
// certificate errors are ignored.
void ReadSoapClientSettings(ProjectSoapSettings& project);

// Records per BatchStan request: "QZStandardiser/SoapBatchSize", 500 when it is
// missing, malformed or below 1.
int GetSoapBatchSize();
