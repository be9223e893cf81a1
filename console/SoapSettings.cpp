// The SOAP section of tormic's configuration and the unsealing of passwords.

#include "console/SoapSettings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "common/config/CorvaneConfig.h"
#include "common/sealing/Tea.h"

namespace {

const char kSection[] = "QZStandardiser";

// Clears value first, so a setting that is not there leaves an empty text and not what the caller
// had in it. The result tells whether it was read.
bool ReadSetting(CorvaneConfig& config, const char* name, std::string& value) {
    value.clear();
    return config.ReadValue(std::string(name), value);
}

// The three conditions run in order and stop at the first that fails: open the section, read the
// key, parse it. That way key is fully set before it is used to decipher.
std::string Unseal(const char* keyName, const std::string& sealed) {
    CorvaneConfig config;
    std::string text;
    unsigned int key[4];
    if (!config.OpenKey(kSection) || !ReadSetting(config, keyName, text) || !ParseSealKey(text, key)) {
        fprintf(stderr, "The sealing key %s/%s is not set: a sealed password was read as empty\n", kSection, keyName);
        return "";
    }
    std::string clear = TeaDecryptTextS(key, sealed.c_str());
    // Written through a volatile pointer because key is not read again, and the compiler could
    // otherwise drop the writes.
    volatile unsigned int* wipe = key;
    for (int i = 0; i < 4; ++i) wipe[i] = 0;
    return clear;
}

}  // namespace

// A std::string must not be built from a null pointer, hence the tests.
SoapServerSettings::SoapServerSettings(const char* u, const char* user, const char* pwd, bool ignoreErrors)
    : url(u ? u : ""), userId(user ? user : ""), password(pwd ? pwd : ""), ignoreCertificateErrors(ignoreErrors) {}

bool ParseSealKey(const std::string& text, unsigned int key[4]) {
    // Checked first, as the index w * 8 + i below runs up to 31.
    if (text.size() != 32) return false;
    for (int w = 0; w < 4; ++w) {
        unsigned int word = 0;
        for (int i = 0; i < 8; ++i) {
            char c = text[static_cast<size_t>(w * 8 + i)];
            unsigned int digit;
            if (c >= '0' && c <= '9') digit = static_cast<unsigned int>(c - '0');
            else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned int>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned int>(c - 'A' + 10);
            else return false;
            // Each digit pushes the earlier ones up by four bits: "01234567" becomes 0x01234567,
            // and eight digits fill the word exactly.
            word = word << 4 | digit;
        }
        key[w] = word;
    }
    return true;
}

bool ParseCUnsigned(const std::string& text, unsigned int& value) {
    value = 0;
    // strtoull would skip leading blanks and accept a sign, turning "-5" into a huge number, so
    // the text has to start with a digit.
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    errno = 0;
    char* end = nullptr;
    // Base 0 picks the notation from the prefix: "0x3C" gives 60 and "075" gives 61.
    unsigned long long v = strtoull(text.c_str(), &end, 0);
    // Three ways to fail: overflow, characters left over as in "60s", and a value beyond 32 bits.
    if (errno != 0 || *end != '\0' || v > 0xFFFFFFFFull) return false;
    value = static_cast<unsigned int>(v);
    return true;
}

std::string UnsealSoapText(const std::string& sealed) { return Unseal("SoapSealKey", sealed); }
std::string UnsealDatabaseText(const std::string& sealed) { return Unseal("DatabaseSealKey", sealed); }

void ReadDefaultSoapServer(ProjectSoapSettings& p) {
    // Emptied before anything is read, so the project's own credentials cannot stay behind and go
    // to the default server.
    p.SoapServerUrl.clear();
    p.SoapServerUserId.clear();
    p.SoapServerPassword.clear();
    CorvaneConfig config;
    if (!config.OpenKey(kSection)) return;
    if (!ReadSetting(config, "DefaultSoapServerUrl", p.SoapServerUrl)) return;
    ReadSetting(config, "DefaultSoapServerUserId", p.SoapServerUserId);
    std::string sealed;
    if (ReadSetting(config, "DefaultSoapServerPwd", sealed)) p.SoapServerPassword = UnsealSoapText(sealed);
}

void ReadSoapClientSettings(ProjectSoapSettings& p) {
    p.SoapProxyHost.clear();
    p.SoapProxyPort.clear();
    p.SoapProxyUser.clear();
    p.SoapProxyPwd.clear();
    p.IgnoreCertificateErrors = false;
    CorvaneConfig config;
    if (!config.OpenKey(kSection)) return;
    // Port, user and password are read only when a proxy host is set.
    if (ReadSetting(config, "SoapProxyHost", p.SoapProxyHost)) {
        ReadSetting(config, "SoapProxyPort", p.SoapProxyPort);
        ReadSetting(config, "SoapProxyUser", p.SoapProxyUser);
        std::string sealed;
        if (ReadSetting(config, "SoapProxyPwd", sealed)) p.SoapProxyPwd = UnsealSoapText(sealed);
    }
    std::string text;
    // A time-out given by the project wins. A configured one that is malformed or too large for an
    // int leaves 0.
    if (p.SoapTimeout == 0) {
        unsigned int seconds = 0;
        if (ReadSetting(config, "SoapTimeOut", text) && ParseCUnsigned(text, seconds) && seconds <= 0x7FFFFFFF)
            p.SoapTimeout = static_cast<int>(seconds);
    }
    // Just "True" in any case switches this on; "1" and "Yes" count as no.
    if (ReadSetting(config, "IgnoreCertificateErrors", text))
        p.IgnoreCertificateErrors = strcasecmp(text.c_str(), "True") == 0;
}

int GetSoapBatchSize() {
    CorvaneConfig config;
    std::string text;
    unsigned int size = 0;
    // The upper limit keeps the cast to int below from overflowing.
    if (!config.OpenKey(kSection) || !ReadSetting(config, "SoapBatchSize", text) || !ParseCUnsigned(text, size) ||
        size < 1 || size > 0x7FFFFFFF)
        return 500;
    return static_cast<int>(size);
}
