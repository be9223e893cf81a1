// Statements of accuracy: counts and accuracy, expiry, references and their
// serials, the certificate, the logs, and issuers running at the same time.

#include "console/SoaIssuer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/TestScratch.h"
#include "common/testlib/OwnConfigFile.h"

namespace {

// Tests issuing against a real scratch directory: a test writes a configuration file, an issuer
// reads it and is given counts, and the return value of Issue, the files left behind and the log
// text are compared with what is expected. Ready sets versions, status and prefix by hand, so the
// results do not depend on an installed data set. The order matters: the configuration must exist
// before ReadSettings, and SetCounts must come before Issue. Number formatting, serial choice and
// the log reader are also tested directly, without an issuer.
class SoaIssuerTest : public testing::Test {
  protected:
    // The file stays in the statement directory, so every listing by SoaFiles includes ".keep".
    void SetUp() override { scratch.Write("soa/.keep", ""); }
    void Config(const std::string& text) { config.Write(text); }
    // A complete installation: directory, customer and company.
    void ReadyConfig(const std::string& extra = "") {
        // Extra settings come last. As the first line for a key wins, they can add keys here but
        // not replace those above; a test that must replace one builds its own text.
        Config("MervishDir=" + scratch.Path("soa") +
               "\nMervish/CustomerName=Kiwi Mail Ltd\nMervish/CustomerNZP=NZP123\n"
               "Mervish/CustomerAddress1=1 Queen Street\nMervish/CustomerAddress2=Auckland 1010\n"
               "Mervish/CompanyName=Corvane Test Installation\n" +
               extra);
    }
    // The issuer with its settings and the library's properties of a valid NZ set.
    static SoaIssuer Ready(const SoapServerSettings* soap) {
        // The hand-set properties are assigned after ReadSettings, so they hold whatever the
        // settings gave. The prefix must have exactly six characters, or CanIssue refuses it.
        SoaIssuer issuer(soap);
        issuer.ReadSettings();
        issuer.softwareVersion = "5.10.113";
        issuer.pafVersion = "2023.03";
        issuer.pafStatus = "Valid";
        issuer.idPrefix = "INT18_";
        return issuer;
    }
    std::vector<std::string> SoaFiles() { return FolderNames(scratch.Path("soa")); }

    TestScratch scratch;
    // Built from scratch, so it must stay declared after it: members are constructed in order of
    // declaration and destroyed in reverse.
    OwnConfigFile config{scratch};
    // Issuers receive the address of this object, so it is a fixture member that outlives the
    // issuers local to a test.
    SoapServerSettings noSoap;
};

TEST(SoaFormat, CountsAreGroupedOnceOrTwice) {
    // The pairs 999/1000 and 999999/1000000 lie on either side of the points where a space is
    // added. The last value shows that 1234 millions stay together.
    const std::pair<int, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1 000"}, {999999, "999 999"}, {1000000, "1 000 000"},
        {1234567, "1 234 567"}, {1234567890, "1234 567 890"}};
    for (const auto& [count, text] : cases) EXPECT_EQ(FormatCount(count), text) << count;
}

TEST(SoaSerial, ChoosesAboveBelowOrTheFirstGap) {
    // Holds 0 and 1295 but not 5, so there is no room above the highest or below the lowest and
    // only the gap is left.
    std::vector<int> allBut5;
    for (int i = 0; i < 1296; ++i)
        if (i != 5) allBut5.push_back(i);
    std::vector<int> all = allBut5;
    all.push_back(5);
    // 1301 entries but just two different serials: a chooser that counted entries instead of
    // distinct values would take this log for full.
    std::vector<int> repeated(1300, 1295);
    repeated.push_back(0);
    EXPECT_EQ(ChooseSoaSerial({}), 0);
    // One above the highest is preferred, even though 2 to 6 are free.
    EXPECT_EQ(ChooseSoaSerial({0, 1, 7}), 8);
    // Nothing fits above 1295, so the serial just below the lowest, 40, is taken.
    EXPECT_EQ(ChooseSoaSerial({1295, 40}), 39);
    EXPECT_EQ(ChooseSoaSerial(allBut5), 5);
    EXPECT_EQ(ChooseSoaSerial(all), -1);
    // Lines repeating one reference do not use up the serials in between.
    EXPECT_EQ(ChooseSoaSerial(repeated), 1);
}

TEST_F(SoaIssuerTest, LogReaderTakesMatchingReferencesOfDamagedLogs) {
    // The title line goes through the reader too and must yield no serial. The short reference has
    // 12 characters where 14 are needed, and the 3000-character field checks that a long line is
    // not split or cut before its fifth field.
    std::string log = std::string(SoaIssuer::sSoaLogHeaderLine) +
                      "\n"
                      "a|b|c|d|INT18_ABCDE30Z|x\n"  // serial 0Z = 35
                      "a|b|c|d|INT18_ABCDE3a1\n"    // lower case: a1 = 361
                      "short|line\n"
                      "a|b|c|d|INT18_ABCDE3\n"      // too short
                      "a|b|c|d|OTHER_ABCDE3ZZ|\n"   // another prefix
                      "a|b|c|d|INT18_ABCDE3#%|\n"   // no digits: 0
                      "\n" +
                      std::string(3000, 'x') + "|b|c|d|INT18_ABCDE301\n";  // one long line
    std::string path = scratch.Write("Log.txt", log);
    std::vector<int> serials;
    ASSERT_TRUE(ReadSoaSerials(path, "INT18_", serials));
    // Serials come in log order. Lower case counts like upper case: a1 is 10 * 36 + 1 = 361.
    // Unreadable digits give 0 instead of dropping the line.
    EXPECT_EQ(serials, (std::vector<int>{35, 361, 0, 1}));
    // The list still holds four serials from the call above, so the next check proves that a
    // failed open also clears it.
    EXPECT_FALSE(ReadSoaSerials(scratch.Path("none.txt"), "INT18_", serials));
    EXPECT_TRUE(serials.empty());
}

TEST_F(SoaIssuerTest, AccuracyIsRoundedToTenths) {
    ReadyConfig();
    // Accuracy is all validated records over processed ones, in rounded tenths of a percent: (987
    // + 1) of 1000 gives 988, and 2 of 3 gives 666.67, so 667. With nothing processed the result
    // is 0, not a division by zero.
    const struct {
        int processed, unique, base, tenths;
        const char* text;
    } cases[] = {{1000, 987, 1, 988, "98.8 %"}, {3, 2, 0, 667, "66.7 %"}, {3, 1, 0, 333, "33.3 %"},
                 {0, 0, 0, 0, "0.0 %"},        {7, 7, 0, 1000, "100.0 %"}};
    for (const auto& c : cases) {
        SoaIssuer issuer(&noSoap);
        issuer.SetCounts(c.processed, c.unique, c.base, "db");
        EXPECT_EQ(issuer.accuracyTenths, c.tenths) << c.processed;
        EXPECT_EQ(issuer.accuracyText, c.text) << c.processed;
        EXPECT_EQ(issuer.totalValidated, c.unique + c.base);
    }
}

TEST_F(SoaIssuerTest, ExpiryIsOneYearAcrossTheLeapDay) {
    // struct tm counts years from 1900 and months from 0. The -1 makes mktime work out whether
    // summer time applies, so the result is noon in whatever zone the test runs.
    auto localNoon = [](int year, int month, int day) {
        struct tm tm {};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = 12;
        tm.tm_isdst = -1;
        return mktime(&tm);
    };
    // The span has 366 days when it contains 29 February 2024: from 1 March 2023 it does, from 28
    // February 2023 it ends a day too early. From 28 February 2024 it does again, from 1 March
    // 2024 it no longer does.
    const struct {
        int year, month, day, days;
    } cases[] = {{2023, 3, 1, 366}, {2023, 2, 28, 365}, {2024, 2, 28, 366}, {2024, 3, 1, 365}};
    for (const auto& c : cases) {
        SoaIssuer issuer(&noSoap);
        issuer.SetCounts(10, 9, 0, "db", localNoon(c.year, c.month, c.day));
        EXPECT_EQ(issuer.expiryTime - issuer.issueTime, c.days * 86400LL) << c.month << "/" << c.day;
    }
    SoaIssuer issuer(&noSoap);
    issuer.SetCounts(10, 9, 0, "db", localNoon(2023, 3, 1));
    // Day before month: this is 1 March.
    EXPECT_EQ(issuer.issueDate, "01/03/2023");
    EXPECT_EQ(issuer.expiryDate, "01/03/2024");
}

TEST_F(SoaIssuerTest, IssuesCertificateTwinAndLog) {
    ReadyConfig();
    SoaIssuer issuer = Ready(&noSoap);
    // The "|" is the delimiter of the log, so the log line below must show a space in its place;
    // otherwise every later field would shift.
    issuer.SetCounts(1000, 987, 1, "customers|2023.csv");
    scratch.Write("copy/.keep", "");
    // The trailing slash names a folder, in which the copy gets the certificate's own file name.
    ASSERT_EQ(issuer.Issue(false, scratch.Path("copy/")), 0);

    std::string id = issuer.uniqueId;
    ASSERT_EQ(id.size(), 14u);
    // Six characters of prefix and five of company code make the first 11; the last two are the
    // serial.
    EXPECT_EQ(id.substr(0, 11), "INT18_" + SoaCompanyCode("Corvane Test Installation"));
    EXPECT_EQ(id.substr(12), "00");  // no log yet
    std::string name = std::filesystem::path(issuer.certificatePath).filename().string();
    // The name starts with the accuracy in tenths, padded to four digits (988 gives 0988), then
    // the date and the reference.
    EXPECT_TRUE(std::regex_match(name, std::regex("0988_20[0-9]{6}_" + id + "\\.txt"))) << name;

    std::string text = TestScratch::ReadAll(issuer.certificatePath);
    // rfind with position 0 can match only at the start, so this checks how the text begins.
    EXPECT_EQ(text.rfind("Statement Of Accuracy\n\nSOA Issuer: Corvane\nSoftware Name: Ostrel\n", 0), 0u) << text;
    for (const char* line : {"SOA Unique Reference: ", "Customer Address:\n\t1 Queen Street\n\tAuckland 1010\n",
                             "  Processed: 1 000\n", "  Validated - Unique: 987\n", "  Total Validated: 988\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_TRUE(text.ends_with("= Address Accuracy 98.8 %\n")) << text;

    // The log has six address fields, so two lines leave four empty ones. Counts are written
    // without grouping and the accuracy without its percent sign, unlike in the certificate.
    std::string line = "Corvane|Ostrel|5.10.113|2023.03|" + id +
                       "|Kiwi Mail Ltd|NZP123|1 Queen Street|Auckland 1010|||||customers 2023.csv|" +
                       issuer.issueDate + "|" + issuer.expiryDate + "|1000|987|1|988|98.8\n";
    std::string header = std::string(SoaIssuer::sSoaLogHeaderLine) + "\n";
    EXPECT_EQ(TestScratch::ReadAll(scratch.Path("soa/Log.txt")), header + line);
    // Cuts the four characters of ".txt" to get the twin's name.
    std::string twin = issuer.certificatePath.substr(0, issuer.certificatePath.size() - 4) + ".log";
    EXPECT_EQ(TestScratch::ReadAll(twin), header + line);
    EXPECT_EQ(TestScratch::ReadAll(scratch.Path("copy/" + name)), text);
    for (const std::string& path : {issuer.certificatePath, twin, scratch.Path("soa/Log.txt")}) {
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // The mask drops the file type bits and leaves the permissions.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
    }

    // The next statement takes the next serial.
    SoaIssuer next = Ready(&noSoap);
    next.SetCounts(3, 2, 0, "other");
    ASSERT_EQ(next.Issue(false, ""), 0);
    EXPECT_EQ(next.uniqueId.substr(12), "01");
    // The title line and two statements: the title is written just once, when the log is new.
    EXPECT_EQ(next.CountLogLines(), 3);
    EXPECT_EQ(std::filesystem::path(next.certificatePath).filename().string().substr(0, 5), "0667_");
}

TEST_F(SoaIssuerTest, ConcurrentIssuersGetTheirOwnReferences) {
    ReadyConfig();
    constexpr int kIssuers = 6;
    std::vector<std::string> ids(kIssuers);
    // 99 is not a result of Issue, so an element that no thread has set would show. Both vectors
    // have their full size before the threads start, and each thread writes its own elements, so
    // no lock is needed here.
    std::vector<int> results(kIssuers, 99);
    std::vector<std::thread> threads;
    for (int i = 0; i < kIssuers; ++i)
        threads.emplace_back([&, i] {
            // Each thread has its own issuer; what they compete for is the log in the shared
            // directory.
            SoaIssuer issuer = Ready(&noSoap);
            issuer.SetCounts(100 + i, 90, 0, "db" + std::to_string(i));
            results[i] = issuer.Issue(false, "");
            ids[i] = issuer.uniqueId;
        });
    for (auto& t : threads) t.join();
    std::set<std::string> serials;
    for (int i = 0; i < kIssuers; ++i) {
        EXPECT_EQ(results[i], 0);
        // Prefix and company are the same for all, so the two serial digits are what must tell the
        // references apart.
        serials.insert(ids[i].substr(12));
    }
    EXPECT_EQ(serials.size(), static_cast<size_t>(kIssuers));
    SoaIssuer reader = Ready(&noSoap);
    EXPECT_EQ(reader.CountLogLines(), kIssuers + 1);
}

TEST_F(SoaIssuerTest, FullLogRefusesAndWritesNothing) {
    ReadyConfig();
    std::string log = std::string(SoaIssuer::sSoaLogHeaderLine) + "\n";
    const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Writes every serial once, from 00 to ZZ (1295 = 35 * 36 + 35). The reader matches the prefix
    // alone, so the company code in these rows does not matter.
    for (int i = 0; i < 1296; ++i)
        log += std::string("i|s|v|p|INT18_ABCDE0") + digits[i / 36] + digits[i % 36] + "|n\n";
    scratch.Write("soa/Log.txt", log);
    SoaIssuer issuer = Ready(&noSoap);
    issuer.SetCounts(10, 9, 0, "db");
    testing::internal::CaptureStderr();
    EXPECT_EQ(issuer.Issue(false, ""), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "This application cannot issue more than 1296 certificates\n"),
              std::string::npos);
    // Just the lock file is new: the refusal comes before a certificate or twin is created.
    EXPECT_EQ(SoaFiles(), (std::vector<std::string>{".keep", "Log.txt", "Log.txt.lock"}));
}

TEST_F(SoaIssuerTest, ReadinessNamesWhatIsMissing) {
    // Each row spoils one thing in a complete issuer; an empty reason means that it must still be
    // able to issue. The row with "VALID" shows that the status is compared without regard to
    // case, and the empty issuer name that an empty setting is not replaced by the default.
    const struct {
        std::string extra;
        std::function<void(SoaIssuer&)> change;
        const char* reason;
    } cases[] = {
        {"", [](SoaIssuer&) {}, ""},
        {"", [](SoaIssuer& s) { s.soaDirectory.clear(); }, "NZ SOA directory not set."},
        {"", [](SoaIssuer& s) { s.soaDirectory += "/none"; }, "NZ SOA directory doesn't exist: "},
        {"", [](SoaIssuer& s) { s.customerAddressLines.clear(); }, "Customer information missing"},
        {"", [](SoaIssuer& s) { s.pafStatus = "Expired"; }, "The current NZ PAF status is: Expired"},
        {"", [](SoaIssuer& s) { s.pafStatus = "VALID"; }, ""},
        {"", [](SoaIssuer& s) { s.softwareVersion.clear(); }, "Software version missing"},
        {"", [](SoaIssuer& s) { s.pafVersion.clear(); }, "PAF version missing"},
        {"Mervish/IssuerName=\n", [](SoaIssuer&) {}, "Mervish/IssuerName"},
        {"", [](SoaIssuer& s) { s.companyName.clear(); }, "Mervish/CompanyName"},
        {"", [](SoaIssuer& s) { s.idPrefix.clear(); }, "No SOA ID prefix"},
        {"", [](SoaIssuer& s) { s.idPrefix = "INT18"; }, "SOA ID prefix not six characters in length"},
    };
    for (const auto& c : cases) {
        // The first matching line wins: settings given first replace the standard ones.
        Config(c.extra + "MervishDir=" + scratch.Path("soa") +
               "\nMervish/CustomerName=C\nMervish/CustomerNZP=N\nMervish/CustomerAddress1=A\n"
               "Mervish/CompanyName=Co\n");
        SoaIssuer issuer = Ready(&noSoap);
        c.change(issuer);
        std::string reason;
        EXPECT_EQ(issuer.CanIssue(reason), *c.reason == '\0') << c.reason;
        // Looks for a part of the message. An empty part is always found, so for the passing rows
        // the check above is the one that counts.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason << " / " << c.reason;
    }
    // Ready also needs fresh counts, records and a database name.
    SoaIssuer issuer = Ready(&noSoap);
    std::string reason;
    issuer.SetCounts(0, 0, 0, "db");
    EXPECT_FALSE(issuer.ReadyToIssue(reason));
    EXPECT_EQ(reason, "No records processed");
    issuer.SetCounts(5, 0, 0, "");
    EXPECT_FALSE(issuer.ReadyToIssue(reason));
    EXPECT_EQ(reason, "Customer Database name missing");
    // These counts are complete except that they are two days old, so their age alone must cause
    // the refusal.
    issuer.SetCounts(5, 0, 0, "db", time(nullptr) - 2 * 86400);
    EXPECT_FALSE(issuer.ReadyToIssue(reason));
    EXPECT_EQ(reason, "Internal Error. Not ready to issue certificate.");
}

TEST_F(SoaIssuerTest, SettingsOfDirectoryAddressAndSoapCompany) {
    // The slash at the end of HomeDir must not be doubled in the path. Address 4 is absent, so
    // "Five" is never reached, while the empty address 2 is passed over.
    Config("HomeDir=/srv/corvane/\nMervish/CustomerAddress1=  One  \nMervish/CustomerAddress2=\n"
           "Mervish/CustomerAddress3=Three\nMervish/CustomerAddress5=Five\nMervish/CustomerNZP=N9\n"
           "Mervish/CompanyName=Installation\n");
    SoaIssuer issuer(&noSoap);
    issuer.ReadSettings();
    EXPECT_EQ(issuer.soaDirectory, "/srv/corvane/Mervish");
    EXPECT_EQ(issuer.logPath, "/srv/corvane/Mervish/Log.txt");
    // An empty value adds no line; an absent one ends the list. Lines are kept as given.
    EXPECT_EQ(issuer.customerAddressLines, (std::vector<std::string>{"  One  ", "Three"}));
    EXPECT_EQ(issuer.issuerName, "Corvane");
    EXPECT_EQ(issuer.companyName, "Installation");

    // The single setting takes the place of the numbered ones. Its lines are trimmed, and a comma
    // does not split them.
    Config("Mervish/CustomerAddress= Level 2, 5 Willis Street \nMervish/CustomerAddress1=Not read\n");
    SoaIssuer one(&noSoap);
    one.ReadSettings();
    EXPECT_EQ(one.customerAddressLines, (std::vector<std::string>{"Level 2, 5 Willis Street"}));
    EXPECT_EQ(one.soaDirectory, "");
    EXPECT_EQ(one.logPath, "");

    // With a SOAP server the customer's NZP number is the company.
    SoapServerSettings remote;
    remote.url = "http://127.0.0.1:1/";
    SoaIssuer soap(&remote);
    soap.SetCustomer("Name", {"Line"}, "NZP77");
    EXPECT_EQ(soap.companyName, "NZP77");
}

TEST_F(SoaIssuerTest, PromptIssuesOnlyOnYes) {
    ReadyConfig();
    // A plain Enter, a no and the end of input must all cancel.
    for (const char* answer : {"Y\n", "\n", "n\n", ""}) {
        std::string in = scratch.Write("answer.txt", answer);
        FILE* saved = stdin;
        FILE* f = fopen(in.c_str(), "r");
        ASSERT_NE(f, nullptr);
        // The prompt reads its answer from stdin, so the stream itself is swapped. It is put back
        // before the file is closed, so that nothing is left pointing at a closed stream.
        stdin = f;
        SoaIssuer issuer = Ready(&noSoap);
        issuer.SetCounts(10, 9, 0, "db");
        testing::internal::CaptureStderr();
        int result = issuer.Issue(true, "");
        std::string err = testing::internal::GetCapturedStderr();
        stdin = saved;
        fclose(f);
        bool yes = answer[0] == 'Y';
        EXPECT_EQ(result, yes ? 0 : -1) << answer;
        EXPECT_NE(err.find("\nIssue Certificate (y/n)?"), std::string::npos);
        // The cancel message must appear exactly when the answer is not yes.
        EXPECT_EQ(err.find("CANCELLED AT USER'S REQUEST") == std::string::npos, yes) << answer;
    }
    EXPECT_EQ(SoaFiles().size(), 5u);  // .keep, the lock, the log, one certificate and its twin
}

}  // namespace
