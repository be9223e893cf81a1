// New Zealand statements of accuracy: settings, counts, the unique reference,
// the certificate, its ".log" twin and the log of statements.

#include "console/SoaIssuer.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/config/CorvaneConfig.h"
#include "common/files/WholeLine.h"
#include "console/SoapClient.h"
#include "console/Tormic.h"

const char* const SoaIssuer::sSoaLogHeaderLine =
    "SOA_ISSUER|SOFTWARE_NAME|SOFTWARE_VERSION|PAF_VERSION_USED|SOA_UNIQUE_ID|CUSTOMER_NAME|CUSTOMER_NZP_NO|"
    "ADDRESS_LINE_1|ADDRESS_LINE_2|ADDRESS_LINE_3|ADDRESS_LINE_4|ADDRESS_LINE_5|ADDRESS_LINE_6|CUSTOMER_DATABASE|"
    "DATE_SOA_ISSUED|DATE_SOA_EXPIRES|TOTAL_PROCESSED|VALID_UNIQUE|VALID_BASE|TOTAL_VALIDATED|"
    "ADDRESS_ACCURACY_PERCENTAGE";

namespace {

constexpr const char* kBase36 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kMaxSerials = 36 * 36;
constexpr const char* kDefaultIssuer = "Corvane";
constexpr const char* kIssuerSetting = "Mervish/IssuerName";
constexpr const char* kCompanySetting = "Mervish/CompanyName";

std::string TrimBlanks(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

bool ReadSetting(CorvaneConfig& config, const char* key, const char* name, std::string& value) {
    value.clear();
    return config.OpenKey(key) && config.ReadValue(std::string(name), value);
}

std::string WithSlash(const std::string& dir) {
    return !dir.empty() && dir.back() == '/' ? dir : dir + "/";
}

std::string FormatDate(time_t t) {
    struct tm tm {};
    if (!localtime_r(&t, &tm)) return "";
    char text[32];
    snprintf(text, sizeof text, "%.2d/%.2d/%.4d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
    return text;
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int Base36Value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return 0;
}

std::string NoBars(std::string s) {
    std::replace(s.begin(), s.end(), '|', ' ');
    return s;
}

// The text after the last backslash, slash or colon.
std::string FileNameOf(const std::string& path) {
    size_t p = path.find_last_of("\\/:");
    return p == std::string::npos ? path : path.substr(p + 1);
}

// Creates (or empties) a file readable and writable by its owner only.
FILE* CreateOwnerOnly(const std::string& path, bool append) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC) | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, append ? "a" : "w");
    if (!f) close(fd);
    return f;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An exclusive lock of "<log>.lock" for as long as the object lives.
class LogLock {
  public:
    explicit LogLock(const std::string& logPath) {
        fd_ = open((logPath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~LogLock() {
        if (fd_ >= 0) close(fd_);
    }
    LogLock(const LogLock&) = delete;
    LogLock& operator=(const LogLock&) = delete;
    bool Held() const { return fd_ >= 0; }

  private:
    int fd_;
};

}  // namespace

std::string FormatCount(int count) {
    const std::string digits = std::to_string(count);
    if (count < 1000) return digits;
    const size_t n = digits.size();
    std::string text;
    if (count > 999999) {
        text.append(digits, 0, n - 6).push_back(' ');
        text.append(digits, n - 6, 3);
    } else {
        text.append(digits, 0, n - 3);
    }
    text.push_back(' ');
    text.append(digits, n - 3, 3);
    return text;
}

std::string SoaCompanyCode(const std::string& companyName) {
    uint32_t h = 0;
    for (unsigned char b : companyName) {
        h += b;
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h >> 15;
    std::string code;
    for (int i = 0; i < 5; ++i) {
        code += kBase36[h % 36];
        h /= 36;
    }
    return code;
}

bool ReadSoaSerials(const std::string& logPath, const std::string& idPrefix, std::vector<int>& serials) {
    serials.clear();
    std::unique_ptr<FILE, int (*)(FILE*)> f(fopen(logPath.c_str(), "r"), fclose);
    if (!f) return false;
    std::string piece;
    // Whole lines: the rest of a long line is never taken for a line of its own.
    while (ReadWholeLine(f.get(), piece)) {
        // The fifth "|" field of the line (the reference column).
        size_t start = 0;
        bool found = true;
        for (int i = 0; i < 4; ++i) {
            size_t bar = piece.find('|', start);
            if (bar == std::string::npos) {
                found = false;
                break;
            }
            start = bar + 1;
        }
        if (!found) continue;
        size_t end = piece.find('|', start);
        std::string id = piece.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (id.size() > 13 && id.compare(0, idPrefix.size(), idPrefix) == 0)
            serials.push_back(Base36Value(id[12]) * 36 + Base36Value(id[13]));
    }
    return true;
}

int ChooseSoaSerial(std::vector<int> serials) {
    if (serials.empty()) return 0;
    std::sort(serials.begin(), serials.end());
    // A serial repeated in the log is one used serial.
    serials.erase(std::unique(serials.begin(), serials.end()), serials.end());
    int min = serials.front(), max = serials.back();
    if (max + 1 < kMaxSerials) return max + 1;
    if (min > 0) return min - 1;
    if (static_cast<int>(serials.size()) >= kMaxSerials) return -1;
    for (size_t i = 0; i < serials.size(); ++i)
        if (serials[i] > static_cast<int>(i)) return static_cast<int>(i);
    return static_cast<int>(serials.size());
}

std::string GetSoaProperty(const char* name, const SoapServerSettings* settings) {
    if (!settings || settings->url.empty()) {
        if (!gTormi_StanLib.IsLoaded() || !gTormi_StanLib.stanGet_Properties) return "";
        char value[256] = "";
        if (gTormi_StanLib.stanGet_Properties(name, value, 255) != 0) return "";
        value[255] = '\0';
        return value;
    }
    std::string property = name, value, error;
    return GetSoapServerProperty(*settings, property, value, error) ? value : "";
}

SoaIssuer::SoaIssuer(const SoapServerSettings* settings) : soapSettings(settings) {}

void SoaIssuer::ReadSettings() {
    CorvaneConfig config;
    if (!ReadSetting(config, "", "MervishDir", soaDirectory)) {
        std::string home;
        soaDirectory = ReadSetting(config, "", "HomeDir", home) ? WithSlash(home) + "Mervish" : "";
    }
    logPath = soaDirectory.empty() ? "" : WithSlash(soaDirectory) + "Log.txt";

    ReadSetting(config, "Mervish", "CustomerName", customerName);
    customerAddressLines.clear();
    std::string address;
    if (ReadSetting(config, "Mervish", "CustomerAddress", address)) {
        size_t start = 0;
        while (start <= address.size()) {
            size_t lf = address.find('\n', start);
            std::string line = address.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            line = TrimBlanks(line);
            if (!line.empty()) customerAddressLines.push_back(line);
            if (lf == std::string::npos) break;
            start = lf + 1;
        }
    }
    ReadSetting(config, "Mervish", "CustomerNZP", customerNzp);
    if (customerAddressLines.empty()) {
        for (int i = 1; i <= 6; ++i) {
            std::string line;
            if (!ReadSetting(config, "Mervish", ("CustomerAddress" + std::to_string(i)).c_str(), line)) break;
            if (!line.empty()) customerAddressLines.push_back(line);
        }
    }

    if (!ReadSetting(config, "Mervish", "IssuerName", issuerName)) issuerName = kDefaultIssuer;
    softwareName = "Ostrel";
    softwareVersion = GetSoaProperty("StanVersion", soapSettings);
    pafVersion = GetSoaProperty("PAF:ArfVersion:NzPaf", soapSettings);
    pafStatus = GetSoaProperty("PAF:ArfStatus:NzPaf", soapSettings);
    idPrefix = GetSoaProperty("MervishIdPrefix", soapSettings);
    if (strncasecmp(pafVersion.c_str(), "New Zealand", 11) == 0) pafVersion.erase(0, 11);
    else if (strncasecmp(pafVersion.c_str(), "NZ", 2) == 0) pafVersion.erase(0, 2);
    pafVersion = TrimBlanks(pafVersion);

    if (soapSettings && !soapSettings->url.empty()) companyName = customerNzp;
    else ReadSetting(config, "Mervish", "CompanyName", companyName);
}

void SoaIssuer::SetCustomer(const std::string& name, const std::vector<std::string>& lines,
                            const std::string& nzp) {
    customerName = name;
    customerAddressLines = lines;
    customerNzp = nzp;
    if (soapSettings && !soapSettings->url.empty()) companyName = nzp;
}

void SoaIssuer::SetCounts(int processed, int validUnique, int validBase, const std::string& database) {
    SetCounts(processed, validUnique, validBase, database, time(nullptr));
}

void SoaIssuer::SetCounts(int processed, int validUnique, int validBase, const std::string& database,
                          time_t now) {
    processedCount = processed;
    validUniqueCount = validUnique;
    validBaseCount = validBase;
    customerDatabase = database.substr(0, 60);
    totalValidated = validUnique + validBase;
    accuracyTenths = 0;
    if (processed > 0) {
        long long a = static_cast<long long>(static_cast<double>(totalValidated) / processed * 10000);
        accuracyTenths = static_cast<int>(a / 10 + (a % 10 > 4 ? 1 : 0));
    }
    accuracyText = std::to_string(accuracyTenths / 10) + "." + std::to_string(accuracyTenths % 10) + " %";

    issueTime = now;
    issueDate = FormatDate(issueTime);
    struct tm tm {};
    int year = 1970;
    if (localtime_r(&now, &tm)) year = tm.tm_year + 1900 + (tm.tm_yday > 58 ? 1 : 0);
    expiryTime = issueTime + (IsLeapYear(year) ? 31622400 : 31536000);
    expiryDate = FormatDate(expiryTime);
}

bool SoaIssuer::CanIssue(std::string& reason) const {
    if (soaDirectory.empty()) {
        reason = "NZ SOA directory not set.";
        return false;
    }
    if (!IsDirectory(soaDirectory)) {
        reason = "NZ SOA directory doesn't exist: " + soaDirectory;
        return false;
    }
    if (customerName.empty() || customerNzp.empty() || customerAddressLines.empty()) {
        reason = "Customer information missing";
        return false;
    }
    if (strcasecmp(pafStatus.c_str(), "Valid") != 0) {
        reason = "The current NZ PAF status is: " + pafStatus;
        return false;
    }
    if (softwareVersion.empty()) {
        reason = "Software version missing";
        return false;
    }
    if (pafVersion.empty()) {
        reason = "PAF version missing";
        return false;
    }
    if (issuerName.empty()) {
        reason = std::string("Issuer name missing (setting ") + kIssuerSetting + ")";
        return false;
    }
    if (companyName.empty()) {
        reason = soapSettings && !soapSettings->url.empty()
                     ? std::string("Company name missing (the customer NZP number)")
                     : std::string("Company name missing (setting ") + kCompanySetting + ")";
        return false;
    }
    if (idPrefix.size() == 6) return true;
    reason = idPrefix.empty() ? "No SOA ID prefix" : "SOA ID prefix not six characters in length";
    return false;
}

bool SoaIssuer::ReadyToIssue(std::string& reason) const {
    if (!CanIssue(reason)) return false;
    time_t now = time(nullptr);
    if ((now > issueTime ? now - issueTime : issueTime - now) >= 86401) {
        reason = "Internal Error. Not ready to issue certificate.";
        return false;
    }
    if (processedCount <= 0) {
        reason = "No records processed";
        return false;
    }
    if (customerDatabase.empty()) {
        reason = "Customer Database name missing";
        return false;
    }
    return true;
}

int SoaIssuer::MakeUniqueId(std::string& id) const {
    if (companyName.empty()) {
        fprintf(stderr, "Company name missing: cannot make the SOA unique reference (setting %s)\n",
                kCompanySetting);
        return -1;
    }
    id = idPrefix + SoaCompanyCode(companyName) + kBase36[((issueTime % 36) + 36) % 36];
    std::vector<int> serials;
    ReadSoaSerials(logPath, idPrefix, serials);
    int serial = ChooseSoaSerial(serials);
    if (serial < 0) {
        fprintf(stderr, "This application cannot issue more than %d certificates\n", kMaxSerials);
        return -1;
    }
    id += kBase36[(serial / 36) % 36];
    id += kBase36[serial % 36];
    return 0;
}

std::string SoaIssuer::CertificateText() const {
    std::string t = "Statement Of Accuracy\n\n";
    t += "SOA Issuer: " + issuerName + "\n";
    t += "Software Name: " + softwareName + "\n";
    t += "Software Version: " + softwareVersion + "\n";
    t += "PAF Version Used: " + pafVersion + "\n";
    t += "SOA Unique Reference: " + uniqueId + "\n\n";
    t += "Customer Name: " + customerName + "\n";
    t += "Customer NZP No: " + customerNzp + "\n";
    t += "Customer Address:\n";
    for (const std::string& line : customerAddressLines) t += "\t" + line + "\n";
    t += "Customer Database: " + customerDatabase + "\n\n";
    t += "Date SOA Issued: " + issueDate + "\n";
    t += "Date SOA Expires: " + expiryDate + "\n\n";
    t += "Number of address records -\n";
    t += "  Processed: " + FormatCount(processedCount) + "\n";
    t += "  Validated - Unique: " + FormatCount(validUniqueCount) + "\n";
    t += "  Validated - Base Address: " + FormatCount(validBaseCount) + "\n";
    t += "  Total Validated: " + FormatCount(totalValidated) + "\n";
    t += "= Address Accuracy " + accuracyText + "\n";
    return t;
}

int SoaIssuer::WriteCertificate(bool prompt) {
    struct tm tm {};
    time_t expiry = expiryTime;
    localtime_r(&expiry, &tm);
    char name[128];
    snprintf(name, sizeof name, "%.4d_%.4d%.2d%.2d_%s.txt", accuracyTenths, tm.tm_year + 1900, tm.tm_mon + 1,
             tm.tm_mday, uniqueId.c_str());
    certificatePath = WithSlash(soaDirectory) + name;
    std::string text = CertificateText();
    if (prompt) {
        fprintf(stderr,
                "\n-------------------- Certificate File\n%s\n-------------------- Certiticate:\n%s\n\nIssue "
                "Certificate (y/n)?",
                certificatePath.c_str(), text.c_str());
        char answer[128];
        if (!fgets(answer, sizeof answer, stdin) || (answer[0] != 'y' && answer[0] != 'Y')) {
            fprintf(stderr, "\n\nCANCELLED AT USER'S REQUEST\n\n");
            return -1;
        }
    }
    FILE* f = CreateOwnerOnly(certificatePath, false);
    if (!f) {
        fprintf(stderr, "%s: %s\n", certificatePath.c_str(), strerror(errno));
        return -1;
    }
    size_t written = fwrite(text.data(), 1, text.size(), f);
    bool ok = fclose(f) == 0 && written == text.size();
    if (ok) {
        fprintf(stderr, "NZ SOA issued: %s\n", certificatePath.c_str());
        return 0;
    }
    // A cut certificate is not left under its name.
    unlink(certificatePath.c_str());
    fprintf(stderr, "File write error: %s\n", certificatePath.c_str());
    return -6;
}

std::string SoaIssuer::LogLine() const {
    std::vector<std::string> lines = customerAddressLines;
    if (lines.size() < 6) lines.resize(6);
    std::string accuracy = accuracyText;
    for (size_t p; (p = accuracy.find(" %")) != std::string::npos;) accuracy.erase(p, 2);
    const std::string fields[] = {issuerName,
                                  softwareName,
                                  softwareVersion,
                                  pafVersion,
                                  uniqueId,
                                  NoBars(customerName),
                                  NoBars(customerNzp),
                                  NoBars(lines[0]),
                                  NoBars(lines[1]),
                                  NoBars(lines[2]),
                                  NoBars(lines[3]),
                                  NoBars(lines[4]),
                                  NoBars(lines[5]),
                                  NoBars(customerDatabase),
                                  issueDate,
                                  expiryDate,
                                  std::to_string(processedCount),
                                  std::to_string(validUniqueCount),
                                  std::to_string(validBaseCount),
                                  std::to_string(totalValidated),
                                  accuracy};
    std::string l;
    for (const std::string& field : fields) {
        if (&field != &fields[0]) l.push_back('|');
        l.append(field);
    }
    return l;
}

int SoaIssuer::AppendLog() {
    bool existed = access(logPath.c_str(), F_OK) == 0;
    FILE* f = CreateOwnerOnly(logPath, true);
    if (!f) {
        fprintf(stderr, "%s: %s\n", logPath.c_str(), strerror(errno));
        return -1;
    }
    std::string text;
    if (!existed) text = std::string(sSoaLogHeaderLine) + "\n";
    text += LogLine() + "\n";
    size_t written = fwrite(text.data(), 1, text.size(), f);
    bool ok = fclose(f) == 0 && written == text.size();
    if (ok) return 0;
    fprintf(stderr, "File write error: %s\n", logPath.c_str());
    return -6;
}

int SoaIssuer::WriteCertificateLog() {
    std::string path = certificatePath;
    size_t dot = path.rfind('.');
    if (dot != std::string::npos && path.find_first_of(":/\\", dot) == std::string::npos) path.erase(dot);
    path += ".log";
    FILE* f = CreateOwnerOnly(path, false);
    if (!f) {
        fprintf(stderr, "%s: %s\n", path.c_str(), strerror(errno));
        return -1;
    }
    std::string text = std::string(sSoaLogHeaderLine) + "\n" + LogLine() + "\n";
    size_t written = fwrite(text.data(), 1, text.size(), f);
    bool ok = fclose(f) == 0 && written == text.size();
    if (ok) return 0;
    fprintf(stderr, "File write error: %s\n", path.c_str());
    return -6;
}

int SoaIssuer::CountLogLines() const {
    std::unique_ptr<FILE, int (*)(FILE*)> f(fopen(logPath.c_str(), "r"), fclose);
    if (!f) return 0;
    int lines = 0;
    std::string piece;
    while (ReadWholeLine(f.get(), piece)) ++lines;
    return lines;
}

int SoaIssuer::Issue(bool prompt, const std::string& outputPath) {
    std::string reason;
    if (!ReadyToIssue(reason)) {
        fprintf(stderr, "Cannot Issue SOA Certificate\n%s\n", reason.c_str());
        return -1;
    }
    {
        // The serial is chosen and the log line appended under one lock, so
        // that two issuers at once never take the same reference.
        LogLock lock(logPath);
        if (!lock.Held()) {
            fprintf(stderr, "%s.lock: %s\n", logPath.c_str(), strerror(errno));
            return -1;
        }
        int code = MakeUniqueId(uniqueId);
        if (code != 0) return code;
        if (uniqueId.size() != 14) {
            fprintf(stderr, "Internal error. Unique ID not 14 characters: %s\n", uniqueId.c_str());
            return -1;
        }
        if ((code = WriteCertificate(prompt)) != 0) return code;
        if ((code = AppendLog()) != 0) return code;
    }
    WriteCertificateLog();

    if (outputPath.empty()) return 0;
    std::string target = outputPath;
    if (target.back() == '/' || IsDirectory(target)) target = WithSlash(target) + FileNameOf(certificatePath);
    std::unique_ptr<FILE, int (*)(FILE*)> in(fopen(certificatePath.c_str(), "rb"), fclose);
    if (!in) return 0;
    FILE* out = CreateOwnerOnly(target, false);
    if (!out) {
        fprintf(stderr, "%s: %s\n", target.c_str(), strerror(errno));
        return 0;
    }
    char block[4096];
    bool whole = true;
    size_t n;
    while ((n = fread(block, 1, sizeof block, in.get())) > 0) {
        if (fwrite(block, 1, n, out) != n) {
            whole = false;
            break;
        }
    }
    if (ferror(in.get())) whole = false;
    if (fclose(out) != 0) whole = false;
    if (whole) fprintf(stderr, "NZ SOA copied to: %s\n", target.c_str());
    return 0;
}

void SoaIssuer::ShowSettings() {
    ReadSettings();
    printf("\nNZ SOA directory  : %s\nCustomer Name     : %s\nCustomer NZP      : %s\n", soaDirectory.c_str(),
           customerName.c_str(), customerNzp.c_str());
    if (customerAddressLines.empty()) printf("Customer Address  :\n");
    for (size_t i = 0; i < customerAddressLines.size(); ++i)
        printf("Customer Address %d: %s\n", static_cast<int>(i + 1), customerAddressLines[i].c_str());
    printf("\nSOA certificates and log file will be created in the NZ SOA directory\n\n");
    printf(
        "To change the above information, edit the Corvane Configuration file\nThis file is the first of "
        "./.corvane, $CORVANE_CONFIG_FILE, ~/.corvane and /usr/etc/.corvane\nAdd or change the following lines in "
        "this file:\n\tMervishDir=\n\tMervish/CustomerName=\n\tMervish/CustomerNZP=\n\tMervish/CustomerAddress1=\n\t"
        "Mervish/CustomerAddress2=\n\tMervish/CustomerAddress3=\n\tMervish/CompanyName=\n");
    std::string reason;
    if (!CanIssue(reason)) printf("\nWARNING. Cannot issue certificates.\n%s\n", reason.c_str());
}

void ShowSoaOptions(const SoapServerSettings* settings) {
    SoaIssuer issuer(settings);
    issuer.ShowSettings();
    fflush(stdout);
}

bool CheckSoaReady(const SoapServerSettings* settings) {
    SoaIssuer issuer(settings);
    issuer.ReadSettings();
    std::string reason;
    return issuer.CanIssue(reason);
}

int IssueSoaCertificate(int processed, int validUnique, int validBase, const std::string& database, bool prompt,
                        const SoapServerSettings* settings, const std::string& customerName,
                        const std::vector<std::string>& customerAddressLines, const std::string& customerNzp,
                        const std::string& outputPath) {
    SoaIssuer issuer(settings);
    issuer.ReadSettings();
    if (!customerName.empty()) issuer.SetCustomer(customerName, customerAddressLines, customerNzp);
    issuer.SetCounts(processed, validUnique, validBase, database);
    return issuer.Issue(prompt, outputPath);
}
