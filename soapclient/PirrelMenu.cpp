// pirrel's start-up, menu, credentials and the single-request entries.

#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/HelpOption.h"
#include "common/PasswordPrompt.h"
#include "common/config/CorvaneConfig.h"
#include "common/files/WholeLine.h"
#include "service/interface/SoapClientContext.h"
#include "soapH.h"
#include "soapclient/Pirrel.h"

namespace pirrel {

namespace {

const char kUsage[] = "USAGE: pirrel URL [AddressReferenceFile [GeocodeFields]] [-tTIMEOUT]\n";
const char kDefaultGrammar[] = "DpidGeocode.grm";

void PrintAddresses(const ArrayOfstring& a, int first) {
    for (int i = 0; i < a.__size && a.__ptr; ++i) printf("%3d) %s\n", first + i, a.__ptr[i] ? a.__ptr[i] : "");
    fflush(stdout);
}

// Properties of the address entries: "MaxAddressesReturned", "Delimiter",
// "GeographicalCodes" and the credentials.
void AddressProperties(RequestProperties& p, const Session& s, const char* max, const char* delimiter) {
    p.Add("MaxAddressesReturned", max);
    p.Add("Delimiter", delimiter);
    p.Add("GeographicalCodes", s.geocodes);
    p.AddCredentials(s.userId, s.password);
}

void Standardise(Session& s) {
    std::string line;
    for (;;) {
        Prompt("Enter <Grammar> <tab> <input-to-standardise>:\n");
        if (!ReadAnswer(line) || line.empty()) return;
        size_t tab = line.find('\t');
        std::string grammar = tab == std::string::npos ? kDefaultGrammar : line.substr(0, tab);
        std::string input = tab == std::string::npos ? line : line.substr(tab + 1);
        RequestProperties p;
        p.AddCredentials(s.userId, s.password);
        ns1__StandardiseResult r;
        if (ReportFault(s.soap, soap_call_ns1__Standardise(s.soap, s.url.c_str(), kSoapClientAction, C(grammar),
                                                          C(input), p.List(), r)))
            return;
        if (ReportError(r.ErrorCode, r.ErrorString)) continue;
        for (int i = 0; i < r.NameValuePairs.__size && r.NameValuePairs.__ptr; ++i) {
            const ns1__NameValuePair& pair = r.NameValuePairs.__ptr[i];
            printf("%30s : %s\n", pair.Name ? pair.Name : "", pair.Value ? pair.Value : "");
        }
        fflush(stdout);
    }
}

void AddressSearch(Session& s) {
    std::string line;
    for (;;) {
        Prompt("Enter <AddressLine> <tab> <LocalityLine>:\n");
        if (!ReadAnswer(line) || line.empty()) return;
        size_t tab = line.find('\t');
        std::string address = line.substr(0, tab);
        std::string locality = tab == std::string::npos ? "" : line.substr(tab + 1);
        RequestProperties p;
        AddressProperties(p, s, "50", ";");
        ns1__AddressesResult r;
        if (ReportFault(s.soap, soap_call_ns1__GetAddressesHint(s.soap, s.url.c_str(), kSoapClientAction,
                                                               C(s.database), C(locality), C(address), p.List(), r)))
            return;
        if (ReportError(r.ErrorCode, r.ErrorString)) continue;
        PrintAddresses(r.Addresses, 1);
    }
}

void SearchById(Session& s) {
    std::string line;
    for (;;) {
        Prompt("Enter address ID:");
        if (!ReadAnswer(line) || line.empty() || line[0] == ',') return;
        std::string fields = ",,,,,,," + line;
        RequestProperties p;
        AddressProperties(p, s, "2", ",");
        ns1__AddressesResult r;
        if (ReportFault(s.soap, soap_call_ns1__GetAddresses(s.soap, s.url.c_str(), kSoapClientAction, C(s.database),
                                                           C(fields), 0, p.List(), r)))
            return;
        if (ReportError(r.ErrorCode, r.ErrorString)) return;
        int n = r.Addresses.__ptr ? r.Addresses.__size : 0;
        if (n == 0) puts("No address found with this ID");
        else if (n == 1) puts(r.Addresses.__ptr[0] ? r.Addresses.__ptr[0] : "");
        else puts("Error. More than one address found");
        fflush(stdout);
    }
}

void GetProperties(Session& s) {
    std::string line;
    for (;;) {
        Prompt("Enter Property Name: ");
        if (!ReadAnswer(line) || line.empty()) return;
        RequestProperties p;
        p.AddCredentials(s.userId, s.password);
        ns1__StringResult r;
        if (ReportFault(s.soap, soap_call_ns1__GetProperties(s.soap, s.url.c_str(), kSoapClientAction,
                                                            C(s.database), C(line), p.List(), r)))
            return;
        if (ReportError(r.ErrorCode, r.ErrorString)) continue;
        printf("Property Value '%s'\n", r.Result ? r.Result : "");
        fflush(stdout);
    }
}

void Validate(Session& s) {
    std::string line;
    for (;;) {
        Prompt("Enter Address to validate: ");
        if (!ReadAnswer(line) || line.empty()) return;
        RequestProperties p;
        p.AddCredentials(s.userId, s.password);
        ns1__StringResult r;
        if (ReportFault(s.soap, soap_call_ns1__ValidateFullAddress(s.soap, s.url.c_str(), kSoapClientAction,
                                                                  C(s.database), C(line), 0, p.List(), r)))
            return;
        if (ReportError(r.ErrorCode, r.ErrorString)) continue;
        printf("%s\n", r.Result ? r.Result : "");
        fflush(stdout);
    }
}

void BuildBarcode(Session& s) {
    std::string line;
    for (;;) {
        Prompt("Enter Dpid: ");
        if (!ReadAnswer(line) || line.empty()) return;
        RequestProperties p;
        p.AddCredentials(s.userId, s.password);
        ns1__StringResult r;
        if (ReportFault(s.soap, soap_call_ns1__BuildBarcode(s.soap, s.url.c_str(), kSoapClientAction, C("11"),
                                                           C(line), C(""), false, p.List(), r)))
            return;
        if (ReportError(r.ErrorCode, r.ErrorString)) continue;
        printf("%s\n", r.Result ? r.Result : "");
        fflush(stdout);
    }
}

// Entries 7 and 8: the answer after the given number of commas, page by page.
void ListAddresses(Session& s, const char* prompt, int commas) {
    std::string line;
    for (;;) {
        Prompt(prompt);
        if (!ReadAnswer(line) || line.empty()) return;
        std::string fields = std::string(static_cast<size_t>(commas), ',') + line;
        int received = 0;
        for (;;) {
            RequestProperties p;
            AddressProperties(p, s, "50", ",");
            ns1__AddressesResult r;
            if (ReportFault(s.soap, soap_call_ns1__GetAddresses(s.soap, s.url.c_str(), kSoapClientAction,
                                                               C(s.database), C(fields), received, p.List(), r)))
                break;
            if (ReportError(r.ErrorCode, r.ErrorString)) break;
            int n = r.Addresses.__ptr ? r.Addresses.__size : 0;
            PrintAddresses(r.Addresses, received + 1);
            received += n;
            if (n < 1 || r.FindStatus != 1) break;
        }
    }
}

void SetCredentials(Session& s) {
    Prompt("Enter user id:");
    std::string user;
    if (!ReadAnswer(user)) return;
    if (user.empty()) {
        s.userId.clear();
        Prompt("UserId cleared\n");
        return;
    }
    s.userId = user;
    char buffer[256];
    if (ReadPasswordNoEcho(buffer, sizeof buffer, "Enter password:") != nullptr) {
        if (buffer[0]) s.password = buffer;
        memset(buffer, 0, sizeof buffer);
        return;
    }
    // Not a terminal: the next line of the input.
    Prompt("Enter password:");
    std::string password;
    if (ReadAnswer(password) && !password.empty()) s.password = password;
}

void ShowMenu() {
    Prompt("SOAP client menu:\n"
           "\t 1. Standardise\n"
           "\t 2. Tavro Address Search\n"
           "\t 3. Search by Address ID\n"
           "\t 4. Get Properties\n"
           "\t 5. Validate address\n"
           "\t 6. Build Barcode\n"
           "\t 7. List Addresses\n"
           "\t 8. Search by Geographical codes\n"
           "\t 9. Multi-thread Validate Addresses test\n"
           "\t10. Batch Standardise\n"
           "\t11. Batch Standardise (one-by-one)\n"
           "\t12. Polygon Search\n"
           "\t13. Set UserId and Password for future calls\n"
           "\t 0. Quit\n"
           "Choice:");
}

// The TLS trust of the menu: the setting Pirrel/CAFile, else the CA folder
// beside the program's working folder when it is there, else the system's store.
void ChooseTrust(Session& s) {
    CorvaneConfig config;
    std::string file;
    if (config.OpenKey("Pirrel") && config.ReadValue(std::string("CAFile"), file) && !file.empty()) {
        s.caFile = file;
        return;
    }
    if (access("../CA/cacerts.pem", R_OK) == 0) {
        s.caFile = "../CA/cacerts.pem";
        s.caPath = "../CA/";
    }
}

}  // namespace

void Prompt(const char* text) {
    fputs(text, stderr);
    fflush(stderr);
}

bool ReportError(int code, const char* text, const char* before) {
    if (code == 0) return false;
    printf("%sError %d: %s\n", before, code, text ? text : "");
    fflush(stdout);
    return true;
}

bool ReadAnswer(std::string& answer) { return ReadWholeLine(stdin, answer); }

bool ReportFault(struct soap* soap, int code) {
    if (code == SOAP_OK) return false;
    soap_print_fault(soap, stderr);
    soap_print_fault_location(soap, stderr);
    return true;
}

struct soap* NewSessionContext(const Session& s) {
    struct soap* soap = NewSoapClientContext(s.timeout);
    if (soap && s.tls && SetUpSoapClientTls(soap, true, s.caFile, s.caPath) != SOAP_OK) {
        soap_print_fault(soap, stderr);
        FreeSoapClientContext(soap);
        return nullptr;
    }
    return soap;
}

int PirrelMain(int argc, char** argv) {
    Session s;
    std::vector<std::string> positional;
    bool timeoutGiven = false;
    if (AsksForHelp(argc, argv)) {
        fputs(kUsage, stdout);
        return 0;
    }
    if (AsksForVersion(argc, argv)) return PrintVersion();
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') {
            if (argv[i][1] != 't') {
                ReportUnknownOption(argv[0], argv[i]);
                fputs(kUsage, stderr);
                return -1;
            }
            // The time-out is a whole number of seconds: "-tx" is no time-out of 0.
            const char* value = argv[i] + 2;
            char* end = nullptr;
            long seconds = std::strtol(value, &end, 10);
            if (!*value || *end || seconds < 0 || seconds > INT_MAX) {
                fprintf(stderr, "pirrel: the time-out of '%s' is no whole number of seconds\n", argv[i]);
                fputs(kUsage, stderr);
                return -1;
            }
            s.timeout = static_cast<int>(seconds);
            timeoutGiven = true;
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.empty() || positional.size() > 3) {
        fputs(kUsage, stderr);
        return -1;
    }
    s.url = positional[0];
    // The service is reached over HTTP or HTTPS only: anything else is a
    // mistyped command line, refused before any question is asked.
    if (strncasecmp(s.url.c_str(), "http://", 7) != 0 && !IsHttpsUrl(s.url)) {
        fprintf(stderr, "pirrel: '%s' is no http:// or https:// URL\n", s.url.c_str());
        fputs(kUsage, stderr);
        return -1;
    }
    if (positional.size() > 1) {
        s.database = positional[1];
    } else {
        Prompt("Enter the name of the Address Reference File (nothing for default):");
        if (!ReadAnswer(s.database)) return 0;
    }
    if (positional.size() > 2) {
        s.geocodes = positional[2];
    } else {
        Prompt("Enter the list of additional Geocode fields (nothing for none):");
        if (!ReadAnswer(s.geocodes)) return 0;
    }
    if (!timeoutGiven) {
        Prompt("Enter the time out in seconds (optional):");
        std::string answer;
        if (!ReadAnswer(answer)) return 0;
        s.timeout = atoi(answer.c_str());
    }
    if (s.timeout < 0) s.timeout = 0;
    s.tls = IsHttpsUrl(s.url);
    if (s.tls) ChooseTrust(s);
    s.soap = NewSessionContext(s);
    if (!s.soap) return -1;

    std::string choice;
    for (;;) {
        ShowMenu();
        if (!ReadAnswer(choice) || (!choice.empty() && choice[0] == '0')) break;
        switch (atoi(choice.c_str())) {
            case 1: Standardise(s); break;
            case 2: AddressSearch(s); break;
            case 3: SearchById(s); break;
            case 4: GetProperties(s); break;
            case 5: Validate(s); break;
            case 6: BuildBarcode(s); break;
            case 7: ListAddresses(s, "Enter address elements separated by comma:\n", 0); break;
            case 8:
                if (s.geocodes.empty()) {
                    puts("No geographical codes set");
                    fflush(stdout);
                } else {
                    ListAddresses(s, "Enter geographical code(s) separated by comma:\n", 42);
                }
                break;
            case 9: MultiThreadValidate(s); break;
            case 10: BatchStandardise(s, false); break;
            case 11: BatchStandardise(s, true); break;
            case 12: PolygonSearch(s); break;
            case 13: SetCredentials(s); break;
            default: break;
        }
        soap_destroy(s.soap);
        soap_end(s.soap);
    }
    WaitForValidateThreads();
    FreeSoapClientContext(s.soap);
    return 0;
}

}  // namespace pirrel
