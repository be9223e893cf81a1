#pragma once
// New Zealand statements of accuracy: a text certificate stating how many
// address records were processed and validated, under a 14-character unique
// reference, with a ".log" twin and a line in the "|"-delimited log of
// statements ("Log.txt" in the statement directory). Compiled into tormic
// (after a project run) and into mervish (for a file validated elsewhere).
//
// Settings (configuration file): "MervishDir" (else HomeDir + "/Mervish"),
// "Mervish/CustomerName", "Mervish/CustomerNZP", "Mervish/CustomerAddress"
// (lines split at LF) or "Mervish/CustomerAddress1".."6", and the
// installation's "Mervish/IssuerName" (default "Corvane") and
// "Mervish/CompanyName" (no default; it feeds the company code of the
// reference when no SOAP server is used).
//
// The serial of a reference is chosen, and the log line appended, under an
// exclusive lock of "Log.txt.lock" beside the log, so that issuers running at
// the same time never share a reference. Certificates and the log are created
// owner read/write only.

#include <ctime>
#include <string>
#include <vector>

#include "console/SoapSettings.h"

class SoaIssuer {
  public:
    explicit SoaIssuer(const SoapServerSettings* settings);

    void ReadSettings();
    void SetCustomer(const std::string& name, const std::vector<std::string>& lines, const std::string& nzp);
    void SetCounts(int processed, int validUnique, int validBase, const std::string& database);
    // The same with the clock given (tests of dates and expiry).
    void SetCounts(int processed, int validUnique, int validBase, const std::string& database, time_t now);
    // 0, -1 or -6; messages on standard error.
    int Issue(bool prompt, const std::string& outputPath);

    bool CanIssue(std::string& reason) const;
    bool ReadyToIssue(std::string& reason) const;
    void ShowSettings();
    int MakeUniqueId(std::string& id) const;
    int WriteCertificate(bool prompt);
    int AppendLog();
    std::string LogLine() const;
    int WriteCertificateLog();
    // Lines of the log of statements; 0 when it cannot be opened.
    int CountLogLines() const;
    // The certificate's text as written.
    std::string CertificateText() const;

    static const char* const sSoaLogHeaderLine;

    std::string issuerName;
    std::string softwareName;
    std::string softwareVersion;
    std::string pafVersion;
    std::string uniqueId;
    std::string customerName;
    std::string customerNzp;
    std::vector<std::string> customerAddressLines;
    std::string customerDatabase;
    time_t issueTime = 0;
    time_t expiryTime = 0;
    std::string issueDate;
    std::string expiryDate;
    int processedCount = 0;
    int validUniqueCount = 0;
    int validBaseCount = 0;
    int totalValidated = 0;
    int accuracyTenths = 0;
    std::string accuracyText;
    std::string idPrefix;
    std::string companyName;
    std::string pafStatus;
    std::string certificatePath;
    std::string soaDirectory;
    std::string logPath;
    const SoapServerSettings* soapSettings;
};

// A property of the standardiser library (settings' URL empty) or of the SOAP
// server; empty text on any failure.
std::string GetSoaProperty(const char* name, const SoapServerSettings* settings);
void ShowSoaOptions(const SoapServerSettings* settings);
bool CheckSoaReady(const SoapServerSettings* settings);
int IssueSoaCertificate(int processed, int validUnique, int validBase, const std::string& database, bool prompt,
                        const SoapServerSettings* settings, const std::string& customerName,
                        const std::vector<std::string>& customerAddressLines, const std::string& customerNzp,
                        const std::string& outputPath);
// 1234567 gives "1 234 567"; no grouping beyond millions.
std::string FormatCount(int count);

// The five base-36 digits of the company code of a name.
std::string SoaCompanyCode(const std::string& companyName);

// Serials used in a log of statements: the references (fifth "|" field) longer
// than 13 characters that begin with the prefix, characters 12 and 13 read in
// base 36. False when the log cannot be opened.
bool ReadSoaSerials(const std::string& logPath, const std::string& idPrefix, std::vector<int>& serials);
// The next serial for the used ones: 0..1295, or -1 when all 1296 are used.
int ChooseSoaSerial(std::vector<int> serials);
