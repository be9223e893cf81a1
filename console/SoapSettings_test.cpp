// The SOAP section of the configuration and sealed passwords.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "common/TestScratch.h"
#include "common/testlib/OwnConfigFile.h"
#include "common/sealing/Tea.h"
#include "console/SoapSettings.h"

namespace {

// Holds lower-case and upper-case digits, so both branches of the parser for letters are used.
const char kSoapKey[] = "0123456789abcdefFEDCBA9876543210";
// Differs from the SOAP key, so a value opened with the wrong one of the two is noticed.
const char kDatabaseKey[] = "00000001000000020000000300000004";

// Each test reads its own configuration file from an empty working folder.
class SoapSettingsTest : public testing::Test {
  protected:
    // What is written takes the place of the earlier text; tests that call this twice rely on
    // settings from the first call being gone.
    void Config(const std::string& section) { config.Write(section); }
    // The counterpart of the unsealing functions, going through the same key parser. It uses
    // EXPECT_TRUE because the ASSERT macros need a function that returns void.
    static std::string Sealed(const char* keyText, const char* password) {
        unsigned int key[4];
        EXPECT_TRUE(ParseSealKey(keyText, key));
        return TeaEncryptText(key, password);
    }
    static std::string Keys() {
        return std::string("QZStandardiser/SoapSealKey=") + kSoapKey + "\nQZStandardiser/DatabaseSealKey=" +
               kDatabaseKey + "\n";
    }
    // Has to come before config, which is initialised from it.
    TestScratch scratch;
    OwnConfigFile config{scratch};
};

TEST_F(SoapSettingsTest, ClientSettingsTable) {
    struct Case {
        const char* config;
        int projectTimeout;
        std::function<void(const ProjectSoapSettings&)> check;
    };
    // Each case has its configuration lines, the project's own time-out and a check. 0x3C is 3 *
    // 16 + 12 = 60 and octal 075 is 7 * 8 + 5 = 61, while "60s" and "-5" are refused and leave 0.
    // With 30 in the project the configured 99 is not used. Proxy port and user without a host
    // stay unread.
    const Case cases[] = {
        {"SoapTimeOut=0x3C\n", 0, [](const ProjectSoapSettings& p) { EXPECT_EQ(p.SoapTimeout, 60); }},
        {"SoapTimeOut=60s\n", 0, [](const ProjectSoapSettings& p) { EXPECT_EQ(p.SoapTimeout, 0); }},
        {"SoapTimeOut=075\n", 0, [](const ProjectSoapSettings& p) { EXPECT_EQ(p.SoapTimeout, 61); }},
        {"SoapTimeOut=-5\n", 0, [](const ProjectSoapSettings& p) { EXPECT_EQ(p.SoapTimeout, 0); }},
        {"SoapTimeOut=99\n", 30, [](const ProjectSoapSettings& p) { EXPECT_EQ(p.SoapTimeout, 30); }},
        {"IgnoreCertificateErrors=1\n", 0, [](const ProjectSoapSettings& p) { EXPECT_FALSE(p.IgnoreCertificateErrors); }},
        {"IgnoreCertificateErrors=Yes\n", 0, [](const ProjectSoapSettings& p) { EXPECT_FALSE(p.IgnoreCertificateErrors); }},
        {"IgnoreCertificateErrors=TRUE\n", 0, [](const ProjectSoapSettings& p) { EXPECT_TRUE(p.IgnoreCertificateErrors); }},
        {"", 0, [](const ProjectSoapSettings& p) { EXPECT_FALSE(p.IgnoreCertificateErrors); }},
        {"SoapProxyPort=8080\nSoapProxyUser=u\n", 0,
         [](const ProjectSoapSettings& p) { EXPECT_EQ(p.SoapProxyHost + p.SoapProxyPort + p.SoapProxyUser, ""); }},
        {"SoapProxyHost=proxy\nSoapProxyUser=u\n", 0, [](const ProjectSoapSettings& p) {
             EXPECT_EQ(p.SoapProxyHost, "proxy");
             EXPECT_EQ(p.SoapProxyPort, "");
             EXPECT_EQ(p.SoapProxyUser, "u");
         }},
    };
    for (const Case& c : cases) {
        std::string text;
        // Puts the section's name before each line, so "SoapTimeOut=99" is written as
        // "QZStandardiser/SoapTimeOut=99". Every line of a case must end in a line feed, since the
        // result of strchr is used as it is.
        for (const char* at = c.config; *at;) {
            const char* end = strchr(at, '\n');
            text += "QZStandardiser/" + std::string(at, end) + "\n";
            at = end + 1;
        }
        Config(text);
        ProjectSoapSettings p;
        p.SoapTimeout = c.projectTimeout;
        // Set to the opposite of the default, and the password below to a stale text, to show that
        // the read resets both even when the configuration does not mention them.
        p.IgnoreCertificateErrors = true;
        p.SoapProxyPwd = "stale";
        ReadSoapClientSettings(p);
        SCOPED_TRACE(c.config);
        c.check(p);
        // None of the cases configures a proxy password, so the stale one must be gone in all of
        // them.
        EXPECT_EQ(p.SoapProxyPwd, "");
    }
}

TEST_F(SoapSettingsTest, SealedPasswordsOpenWithTheirOwnKey) {
    // The byte E9 is outside ASCII and not valid UTF-8 on its own here, so the password has to
    // pass through as plain bytes.
    std::string soap = Sealed(kSoapKey, "s3cr\xE9t password");
    std::string database = Sealed(kDatabaseKey, "db");
    Config(Keys() + "QZStandardiser/SoapProxyHost=proxy\nQZStandardiser/SoapProxyPwd=" + soap + "\n");
    EXPECT_EQ(UnsealSoapText(soap), "s3cr\xE9t password");
    EXPECT_EQ(UnsealDatabaseText(database), "db");
    // The database key must not open a value sealed with the SOAP key.
    EXPECT_NE(UnsealDatabaseText(soap), "s3cr\xE9t password");
    // Fewer than five decoded bytes (one word) and text that is no Base64 open to "".
    for (const char* bad : {"QUJD", "", "%%%%", "QUJDRA"}) EXPECT_EQ(UnsealSoapText(bad), "") << bad;
    ProjectSoapSettings p;
    // The same sealed text, this time reached through the proxy settings, where it is read because
    // a host is configured.
    ReadSoapClientSettings(p);
    EXPECT_EQ(p.SoapProxyPwd, "s3cr\xE9t password");

    // Without its key a sealed value is an empty password.
    Config("QZStandardiser/SoapSealKey=0123\nQZStandardiser/DatabaseSealKey=" + std::string(kDatabaseKey) + "\n");
    // The SOAP key now has four digits instead of 32. The message must name that setting, and the
    // database key beside it must go on working.
    testing::internal::CaptureStderr();
    EXPECT_EQ(UnsealSoapText(soap), "");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("QZStandardiser/SoapSealKey"), std::string::npos) << err;
    EXPECT_EQ(UnsealDatabaseText(database), "db");
}

TEST_F(SoapSettingsTest, DefaultServerReplacesTheProjectsServer) {
    // Starts with a complete server of its own, so whatever is not replaced or emptied shows up in
    // the joined text.
    ProjectSoapSettings p;
    p.SoapServerUrl = "http://own/";
    p.SoapServerUserId = "me";
    p.SoapServerPassword = "mine";
    Config(Keys() + "QZStandardiser/DefaultSoapServerUrl=http://default/\nQZStandardiser/DefaultSoapServerUserId=d\n");
    // No default password is configured, so the result ends in an empty field and not in "mine".
    ReadDefaultSoapServer(p);
    EXPECT_EQ(p.SoapServerUrl + "|" + p.SoapServerUserId + "|" + p.SoapServerPassword, "http://default/|d|");

    Config(Keys() + "QZStandardiser/DefaultSoapServerUrl=http://default/\nQZStandardiser/DefaultSoapServerPwd=" +
           Sealed(kSoapKey, "pw") + "\n");
    // p still holds the user id "d" from the read before, and the configuration no longer has one,
    // so the middle field must be empty.
    ReadDefaultSoapServer(p);
    EXPECT_EQ(p.SoapServerUrl + "|" + p.SoapServerUserId + "|" + p.SoapServerPassword, "http://default/||pw");

    // No default server: all three empty (the caller refuses the project).
    Config("QZStandardiser/DefaultSoapServerUserId=d\n");
    // A user id alone is ignored: without a URL the function returns before reading it.
    ReadDefaultSoapServer(p);
    EXPECT_EQ(p.SoapServerUrl + p.SoapServerUserId + p.SoapServerPassword, "");
}

TEST_F(SoapSettingsTest, BatchSizeAndNumbers) {
    // Missing, zero, negative and partly numeric values all fall back to 500; 7 is the one that is
    // accepted.
    const std::pair<const char*, int> sizes[] = {{"", 500}, {"QZStandardiser/SoapBatchSize=0\n", 500},
                                                 {"QZStandardiser/SoapBatchSize=-3\n", 500},
                                                 {"QZStandardiser/SoapBatchSize=7\n", 7},
                                                 {"QZStandardiser/SoapBatchSize=7x\n", 500}};
    for (const auto& [config, size] : sizes) {
        Config(config);
        EXPECT_EQ(GetSoapBatchSize(), size) << config;
    }
    unsigned int key[4];
    ASSERT_TRUE(ParseSealKey(kSoapKey, key));
    // The first eight digits make the first word and the last eight the fourth, with the leftmost
    // digit in the highest bits.
    EXPECT_EQ(key[0], 0x01234567u);
    EXPECT_EQ(key[3], 0x76543210u);
    // Too short twice, then 32 characters with a "g" at the end, then one digit too many. The
    // third passes the length test and is caught by its last character.
    for (const char* bad : {"", "0123456789abcdef", "0123456789abcdefFEDCBA987654321g", "0123456789abcdefFEDCBA98765432100"})
        EXPECT_FALSE(ParseSealKey(bad, key)) << bad;
}

}  // namespace
