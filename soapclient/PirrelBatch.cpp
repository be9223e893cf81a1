// pirrel's load and bulk entries: several threads validating at once, a file
// standardised in one BatchStan or line by line, and a polygon search whose
// result may come as an MTOM attachment saved to a file.

#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/files/WholeLine.h"
#include "common/text/CharSets.h"
#include "service/interface/SoapClientContext.h"
#include "soapH.h"
#include "soapclient/Pirrel.h"

namespace pirrel {

// --- request properties --------------------------------------------------------------

struct RequestProperties::Impl {
    std::vector<std::unique_ptr<std::string>> texts;
    std::vector<ns1__NameValuePair> pairs;
    ArrayOfNameValuePair list;
};

RequestProperties::RequestProperties() : p(new Impl) {}
RequestProperties::~RequestProperties() { delete p; }

void RequestProperties::Add(const std::string& name, const std::string& value) {
    p->texts.push_back(std::make_unique<std::string>(name));
    char* n = p->texts.back()->data();
    p->texts.push_back(std::make_unique<std::string>(value));
    char* v = p->texts.back()->data();
    ns1__NameValuePair pair;
    pair.Name = n;
    pair.Value = v;
    p->pairs.push_back(pair);
}

void RequestProperties::AddCredentials(const std::string& userId, const std::string& password) {
    if (userId.empty()) return;
    Add("UserId", userId);
    Add("Password", password);
}

ArrayOfNameValuePair* RequestProperties::List() {
    p->list.__ptr = p->pairs.empty() ? nullptr : p->pairs.data();
    p->list.__size = static_cast<int>(p->pairs.size());
    return &p->list;
}

namespace {

// --- entry 9 ---------------------------------------------------------------------------

struct ThreadRequest {
    Session session;  // URL, reference file, time-out, TLS and credentials as the entry ran
    std::string address;
};

// The threads of entry 9: joined before the program ends, so that every
// answer is printed and each thread's TLS state is released.
std::mutex gThreadsMutex;
std::vector<std::thread> gThreads;

void SendRequestProc(std::unique_ptr<ThreadRequest> request) {
    Session& s = request->session;
    struct soap* soap = NewSessionContext(s);
    if (soap) {
        RequestProperties p;
        p.AddCredentials(s.userId, s.password);
        ns1__StringResult r;
        int code = soap_call_ns1__ValidateFullAddress(soap, s.url.c_str(), kSoapClientAction, C(s.database),
                                                      C(request->address), 0, p.List(), r);
        if (!ReportFault(soap, code) && !ReportError(r.ErrorCode, r.ErrorString)) {
            printf("%s\n", r.Result ? r.Result : "");
            fflush(stdout);
        }
        FreeSoapClientContext(soap);
    }
}

// --- entry 12 --------------------------------------------------------------------------

struct Attachment {
    std::string name;
    bool zip = false;
    bool acknowledge = false;
    FILE* file = nullptr;
    uLong crc = 0;
} gAttachment;

void* MimeWriteOpen(struct soap* soap, void* handle, const char* id, const char* type, const char* description,
                    enum soap_mime_encoding encoding) {
    printf("Received MIME attachment.\n id='%s'. type='%s'. encoding=%d.", id ? id : "null", type ? type : "null",
           static_cast<int>(encoding));
    gAttachment.name.clear();
    if (type) {
        const char* at = strstr(type, "name=\"");
        if (at) {
            at += 6;
            const char* end = strchr(at, '"');
            gAttachment.name.assign(at, end ? static_cast<size_t>(end - at) : strlen(at));
        }
    }
    const char* file = gAttachment.zip ? "attachment.txt.gz" : "attachment.txt";
    printf("\nSaving in file: %s\n", file);
    fflush(stdout);
    gAttachment.crc = crc32(0L, Z_NULL, 0);
    gAttachment.file = fopen(file, "wb");
    if (!gAttachment.file) {
        soap->error = SOAP_EOF;
        soap->errnum = errno;
        return nullptr;
    }
    return gAttachment.file;
}

int MimeWrite(struct soap* soap, void* handle, const char* buffer, size_t length) {
    FILE* f = static_cast<FILE*>(handle);
    gAttachment.crc = crc32(gAttachment.crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(length));
    while (length > 0) {
        size_t n = fwrite(buffer, 1, length, f);
        if (n == 0) {
            soap->errnum = errno;
            return SOAP_EOF;
        }
        buffer += n;
        length -= n;
    }
    return SOAP_OK;
}

void MimeWriteClose(struct soap* soap, void* handle) {
    FILE* f = static_cast<FILE*>(handle);
    if (f) fclose(f);
    gAttachment.file = nullptr;
    printf("File Check Sum: %lx\n", static_cast<unsigned long>(gAttachment.crc));
    fflush(stdout);
}

bool YesAnswer(const char* prompt, bool& yes) {
    Prompt(prompt);
    std::string answer;
    if (!ReadAnswer(answer)) return false;
    yes = !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
    return true;
}

}  // namespace

void MultiThreadValidate(Session& s) {
    std::string count, address;
    Prompt("Number of threads to create: ");
    if (!ReadAnswer(count)) return;
    Prompt("Enter Address to validate: ");
    if (!ReadAnswer(address)) return;
    int n = atoi(count.c_str());
    for (int i = 1; i <= n; ++i) {
        auto request = std::make_unique<ThreadRequest>();
        request->session = s;
        request->session.soap = nullptr;
        request->address = address;
        try {
            std::lock_guard<std::mutex> lock(gThreadsMutex);
            gThreads.emplace_back(SendRequestProc, std::move(request));
        } catch (const std::exception&) {
            fprintf(stderr, "Cannot create thread %d\n", i);
            break;
        }
        printf("Thread %d created\n", i);
        fflush(stdout);
    }
}

void WaitForValidateThreads() {
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(gThreadsMutex);
        threads.swap(gThreads);
    }
    for (std::thread& t : threads) t.join();
}

void BatchStandardise(Session& s, bool oneByOne) {
    std::string inputPath, outputPath, grammar, delimiter;
    Prompt("Input File: ");
    if (!ReadAnswer(inputPath) || inputPath.empty()) return;
    std::unique_ptr<FILE, int (*)(FILE*)> in(fopen(inputPath.c_str(), "rb"), fclose);
    if (!in) {
        perror(inputPath.c_str());
        return;
    }
    Prompt("Output File: ");
    if (!ReadAnswer(outputPath) || outputPath.empty()) return;
    std::unique_ptr<FILE, int (*)(FILE*)> out(fopen(outputPath.c_str(), "wb"), fclose);
    if (!out) {
        perror(outputPath.c_str());
        return;
    }
    Prompt("Grammar: ");
    if (!ReadAnswer(grammar) || grammar.empty()) return;
    Prompt("Delimiter character (nothing for default): ");
    if (!ReadAnswer(delimiter)) return;
    if (delimiter.size() > 31) delimiter.resize(31);
    FILE* f = in.get();
    std::string line;
    auto readLine = [f, &line] { return ReadWholeLine(f, line); };
    const time_t start = time(nullptr);

    if (oneByOne) {
        char separator = delimiter.empty() ? '\t' : delimiter[0];
        Prompt("Processing ");
        int done = 0;
        while (readLine()) {
            RequestProperties p;
            p.AddCredentials(s.userId, s.password);
            ns1__StandardiseResult r;
            if (ReportFault(s.soap, soap_call_ns1__Standardise(s.soap, s.url.c_str(), kSoapClientAction, C(grammar),
                                                              C(line), p.List(), r)))
                break;
            if (ReportError(r.ErrorCode, r.ErrorString, "\n")) break;
            const ns1__NameValuePair* pairs = r.NameValuePairs.__ptr;
            int n = pairs ? r.NameValuePairs.__size : 0;
            if (done == 0) {
                for (int i = 0; i < n; ++i) {
                    if (i) fputc(separator, out.get());
                    fputs(pairs[i].Name ? pairs[i].Name : "", out.get());
                }
                fputc('\n', out.get());
            }
            for (int i = 0; i < n; ++i) {
                if (i) fputc(separator, out.get());
                fputs(pairs[i].Value ? pairs[i].Value : "", out.get());
            }
            fputc('\n', out.get());
            if (done % 10 == 0) Prompt(".");
            ++done;
            soap_destroy(s.soap);
            soap_end(s.soap);
        }
        fprintf(stderr, "\nProcessed %d records in %ld seconds\n", done, static_cast<long>(time(nullptr) - start));
        return;
    }

    Prompt("Counting lines in input file: ");
    int count = 0;
    while (readLine()) ++count;
    fprintf(stderr, "\n ...%d\n", count);
    rewind(f);
    Prompt("Reading input file");
    std::vector<std::wstring> lines;
    lines.reserve(static_cast<size_t>(count));
    while (readLine()) {
        std::wstring w;
        ReadUtf8StringTolerant(w, line.c_str());
        lines.push_back(std::move(w));
    }
    std::vector<wchar_t*> records(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) records[i] = lines[i].data();
    ArrayOfstring_ batch;
    batch.__ptr = records.empty() ? nullptr : records.data();
    batch.__size = static_cast<int>(records.size());
    Prompt("\nCalling SOAP server...");
    RequestProperties p;
    p.AddCredentials(s.userId, s.password);
    ns1__BatchStanResult r;
    if (ReportFault(s.soap, soap_call_ns1__BatchStan(s.soap, s.url.c_str(), kSoapClientAction, C(grammar), &batch,
                                                     p.List(), C(delimiter), r)))
        return;
    fprintf(stderr, "\n... replied in %ld seconds\n", static_cast<long>(time(nullptr) - start));
    if (ReportError(r.ErrorCode, r.ErrorString)) return;
    if (r.FieldNames) fprintf(out.get(), "%s\n", r.FieldNames);
    else Prompt("Warning, SOAP server didn't return field names\n");
    Prompt("Writing results to ouput file...");
    int written = 0;
    for (int i = 0; i < r.OutputRecords.__size && r.OutputRecords.__ptr; ++i) {
        std::string utf8 = WideToUtf8(r.OutputRecords.__ptr[i] ? r.OutputRecords.__ptr[i] : L"");
        fwrite(utf8.data(), 1, utf8.size(), out.get());
        fputc('\n', out.get());
        ++written;
    }
    fprintf(stderr, "\n... %d records written to output file\n", written);
    fprintf(stderr, "Total time taken: %ld seconds\n", static_cast<long>(time(nullptr) - start));
}

void PolygonSearch(Session& s) {
    if (s.geocodes.empty()) {
        puts("No geographical codes set");
        fflush(stdout);
        return;
    }
    std::string polygon, startAt;
    Prompt("Polygon (comma-delimited lat long pairs):\n ");
    if (!ReadAnswer(polygon) || polygon.empty()) return;
    if (polygon.size() > 1023) polygon.resize(1023);
    Prompt("Start coordinates (optional):");
    if (!ReadAnswer(startAt)) return;
    if (startAt.size() > 127) startAt.resize(127);
    bool attachment = false;
    gAttachment.zip = false;
    gAttachment.acknowledge = false;
    if (!YesAnswer("Results in MTOM attachment? (y/n):", attachment)) return;
    if (attachment) {
        if (!YesAnswer("Zip MTOM attachment? (y/n):", gAttachment.zip)) return;
        if (!YesAnswer("Send acknowledge to server when file received? (y/n):", gAttachment.acknowledge)) return;
        s.soap->fmimewriteopen = MimeWriteOpen;
        s.soap->fmimewrite = MimeWrite;
        s.soap->fmimewriteclose = MimeWriteClose;
    }
    RequestProperties p;
    p.Add("Delimiter", ";");
    p.Add("GeographicalCodes", s.geocodes);
    p.AddCredentials(s.userId, s.password);
    ns1__PolygonResult r;
    int code = soap_call_ns1__PolygonSearch(s.soap, s.url.c_str(), kSoapClientAction, C(s.database), C(polygon),
                                            C(startAt), C(""), C(""), attachment, gAttachment.zip, p.List(), r);
    if (!ReportFault(s.soap, code) && !ReportError(r.ErrorCode, r.ErrorString)) {
        for (int i = 0; i < r.Addresses.__size && r.Addresses.__ptr; ++i)
            printf("%3d) %s\n", i + 1, r.Addresses.__ptr[i] ? r.Addresses.__ptr[i] : "");
        if (r.AttachmentChecksum && *r.AttachmentChecksum) printf("Attachment check sum: %s\n", r.AttachmentChecksum);
        fflush(stdout);
    }
    if (gAttachment.file) {
        fclose(gAttachment.file);
        gAttachment.file = nullptr;
    }
    s.soap->fmimewriteopen = nullptr;
    s.soap->fmimewrite = nullptr;
    s.soap->fmimewriteclose = nullptr;
    if (!gAttachment.acknowledge) return;
    RequestProperties ack;
    ack.AddCredentials(s.userId, s.password);
    ns1__FileAcknowledgeResult a;
    if (ReportFault(s.soap, soap_call_ns1__FileAcknowledge(s.soap, s.url.c_str(), kSoapClientAction,
                                                           C(gAttachment.name), ack.List(), a)))
        return;
    if (ReportError(a.ErrorCode, a.ErrorString)) return;
    puts("Acknowledge sent");
    fflush(stdout);
}

}  // namespace pirrel
