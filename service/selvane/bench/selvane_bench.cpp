// selvane_bench: requests per second through selvane beside the same calls
// made in process through the library bindings.
//
//   selvane_bench [-r REQUESTS] [-m MEMORY_REQUESTS] [Grammar] [Addresses] [WorkDir]
//
// It builds a reference set of 10,000 generated points (rawpafgen and ambrec
// of the same build) in WorkDir, starts selvane on a free loopback port with
// MaxCPUs equal to the connections, and drives 1, 4, 8 and as many
// connections as processors: each a kept-alive client that sends SOAP
// Standardise (the grammar over the sample addresses) and ValidateFullAddress
// (the generated set) requests in turn. The in-process baseline makes the
// same calls on as many threads. Each row gives both rates, their ratio and
// the 50th and 99th percentile latency through the service and the exchanges
// that brought no answer of the operation or one with an error code (each
// reply is checked, as each in-process call is), and the processor time of a
// request in the server and of a call in process; then the server's resident
// memory after warm-up and after MEMORY_REQUESTS requests. The in-process
// calls are those the service makes for a request: the same inputs, options
// and buffer sizes.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bindings/paflib/PafLibWrapper.h"
#include "bindings/stanlib/StanLibWrapper.h"
#include "common/HelpOption.h"
#include "service/core/RequestStrings.h"
#include "service/selvane/bench/BenchServer.h"
#include "service/testlib/LoopbackPorts.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string gBin;  // the folder of this program and of selvane, rawpafgen, ambrec

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Runs a program to its end: its exit status.
int Run(const std::vector<std::string>& args, const std::string& cwd, const std::string& input = "") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string in = input.empty() ? "/dev/null" : input;
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<std::string> all = args;
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A kept-alive client: one request and its whole reply at a time, read into
// one buffer that every exchange reuses, so that the client takes as little
// of the processors the server needs as it can.
class Client {
  public:
    explicit Client(int port) : port(port), buffer(65536) { sock = selvanetest::ConnectTcp(port); }
    ~Client() {
        if (sock >= 0) close(sock);
    }
    // The reply body to the whole request (valid until the next exchange), or
    // an empty view when the exchange failed (the connection is then renewed).
    std::string_view Exchange(const std::string& request) {
        if (sock < 0) sock = selvanetest::ConnectTcp(port);
        if (sock < 0) return {};
        // What the previous reply left in the buffer is kept; none is usual.
        if (begin == end) begin = end = 0;
        if (send(sock, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            return Renew();
        size_t headerEnd;  // from begin
        size_t searched = 0;
        while ((headerEnd = Pending().find("\r\n\r\n", searched)) == std::string_view::npos) {
            searched = end - begin > 3 ? end - begin - 3 : 0;
            if (!Fill()) return Renew();
        }
        std::string_view head = Pending().substr(0, headerEnd);
        size_t at = head.find("Content-Length: ");
        if (at == std::string_view::npos) at = head.find("content-length: ");
        if (at == std::string_view::npos) return Renew();
        size_t length = 0;
        if (std::from_chars(head.data() + at + 16, head.data() + head.size(), length).ec != std::errc()) return Renew();
        bool closing = head.find("Connection: close") != std::string_view::npos;
        size_t bodyStart = headerEnd + 4;
        while (end - begin < bodyStart + length)
            if (!Fill()) return Renew();
        std::string_view reply(buffer.data() + begin + bodyStart, length);
        begin += bodyStart + length;
        if (closing) {
            // The view stays readable: the buffer is only written again by the next exchange.
            close(sock);
            sock = selvanetest::ConnectTcp(port);
            begin = end = 0;
        }
        return reply;
    }

  private:
    std::string_view Pending() const { return std::string_view(buffer.data() + begin, end - begin); }
    bool Fill() {
        if (end == buffer.size()) {
            if (begin > 0) {
                memmove(buffer.data(), buffer.data() + begin, end - begin);
                end -= begin;
                begin = 0;
            } else {
                buffer.resize(buffer.size() * 2);
            }
        }
        ssize_t n = recv(sock, buffer.data() + end, buffer.size() - end, 0);
        if (n <= 0) return false;
        end += static_cast<size_t>(n);
        return true;
    }
    std::string_view Renew() {
        if (sock >= 0) close(sock);
        sock = selvanetest::ConnectTcp(port);
        begin = end = 0;
        return {};
    }
    int port;
    int sock = -1;
    std::vector<char> buffer;
    size_t begin = 0, end = 0;  // the bytes read and not yet taken
};

// True for a reply of the operation that answers code 0.
bool Succeeded(std::string_view reply, bool rest) {
    if (rest) return reply.substr(0, 2) == "{\"" && reply.find("\"error\"") == std::string_view::npos;
    return reply.find("<ns2:ErrorCode>0</ns2:ErrorCode>") != std::string_view::npos;
}

std::string Envelope(const std::string& operation, const std::string& fields) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:ns2=\"http://corvane.example/soap2/\">"
           "<SOAP-ENV:Body><ns2:" +
           operation + ">" + fields + "</ns2:" + operation + "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// A SOAP request of the body.
std::string SoapPost(const std::string& body) {
    return "POST /soap HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A REST GET of the path, the parameter values percent-encoded.
std::string RestGet(const std::string& path, const std::vector<std::pair<std::string, std::string>>& parameters) {
    std::string query;
    for (const auto& [name, value] : parameters) {
        query += (query.empty() ? "?" : "&") + name + "=";
        for (unsigned char c : value) {
            if (isalnum(c) || c == '-' || c == '.' || c == '_') {
                query += static_cast<char>(c);
            } else {
                char hex[4];
                snprintf(hex, sizeof hex, "%%%02X", c);
                query += hex;
            }
        }
    }
    return "GET " + path + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

struct Work {
    bool rest = false;
    std::vector<std::string> lines;     // sample addresses
    std::vector<std::string> validated; // the validation input the service makes of each
    std::vector<std::string> requests;  // whole requests, Standardise and address validation in turn
};

struct Result {
    double perSecond = 0;
    std::vector<double> latencies;  // milliseconds
    long failures = 0;
};

Result DriveService(int port, int connections, long requestsEach, const Work& work) {
    std::vector<Result> each(static_cast<size_t>(connections));
    std::vector<std::thread> threads;
    auto start = Clock::now();
    for (int c = 0; c < connections; ++c) {
        threads.emplace_back([&, c] {
            Client client(port);
            Result& r = each[static_cast<size_t>(c)];
            r.latencies.reserve(static_cast<size_t>(requestsEach));
            for (long i = 0; i < requestsEach; ++i) {
                const std::string& body = work.requests[static_cast<size_t>(i + c) % work.requests.size()];
                auto t0 = Clock::now();
                std::string_view reply = client.Exchange(body);
                auto t1 = Clock::now();
                r.latencies.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                // Every reply is checked as the in-process calls are: code 0.
                if (!Succeeded(reply, work.rest)) ++r.failures;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    Result total;
    for (const Result& r : each) {
        total.latencies.insert(total.latencies.end(), r.latencies.begin(), r.latencies.end());
        total.failures += r.failures;
    }
    total.perSecond = static_cast<double>(total.latencies.size()) / seconds;
    return total;
}

// Thread processor seconds so far.
double ThreadCpuSeconds() {
    timespec used;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

// Calls per second; failures counts the calls that answered a code other than 0.
// cpuSeconds: the processor time the calling threads used. As the service's
// connections do, each thread has its handles open and warmed up (50 calls)
// before the clock starts.
double DriveInProcess(StanLibWrapper& stan, PafLibWrapper& paf, const std::string& grammar, int threadsCount,
                      long callsEach, const Work& work, std::atomic<long>& failures, double& cpuSeconds) {
    std::vector<std::thread> threads;
    std::vector<double> cpu(static_cast<size_t>(threadsCount), 0.0);
    std::vector<Clock::time_point> ends(static_cast<size_t>(threadsCount));
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    for (int t = 0; t < threadsCount; ++t) {
        threads.emplace_back([&, t] {
            int handle = 0, id = 0;
            stan.stanOpen(grammar.c_str(), 0, &handle);
            paf.pafOpenArfId(&id, 0, "");
            std::vector<char> out(4096);
            char error[256];
            auto call = [&](long i) {
                size_t at = static_cast<size_t>(i / 2 + t) % work.lines.size();
                return i % 2 == 0 ? stan.stanStan(handle, work.lines[at].c_str(), out.data(), work.rest ? 2047 : 2048)
                                  : paf.pafValidateFullAddressId(id, work.validated[at].c_str(), out.data(), 2047, 2,
                                                                 error);
            };
            for (long i = 0; i < 50; ++i) call(i);
            ready.fetch_add(1);
            while (!go.load()) std::this_thread::yield();
            double before = ThreadCpuSeconds();
            for (long i = 0; i < callsEach; ++i)
                if (call(i)) failures.fetch_add(1, std::memory_order_relaxed);
            cpu[static_cast<size_t>(t)] = ThreadCpuSeconds() - before;
            ends[static_cast<size_t>(t)] = Clock::now();
            stan.stanClose(handle);
            paf.pafClosePafId(id);
        });
    }
    while (ready.load() < threadsCount) std::this_thread::yield();
    auto start = Clock::now();
    go = true;
    for (std::thread& t : threads) t.join();
    double seconds = std::chrono::duration<double>(*std::max_element(ends.begin(), ends.end()) - start).count();
    cpuSeconds = 0;
    for (double c : cpu) cpuSeconds += c;
    return static_cast<double>(callsEach) * threadsCount / seconds;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t i = static_cast<size_t>(p * static_cast<double>(values.size() - 1));
    return values[i];
}

// Processors left idle by the other programs of the machine, measured over a
// second before the run (the figures are ratios of one run, but a busy machine
// starves the runs of the most threads first).
double IdleProcessors() {
    auto read = [](unsigned long long& idle, unsigned long long& total) {
        std::ifstream in("/proc/stat");
        std::string cpu;
        in >> cpu;
        idle = total = 0;
        for (int i = 0; i < 8; ++i) {
            unsigned long long v = 0;
            if (!(in >> v)) break;
            total += v;
            if (i == 3 || i == 4) idle += v;  // idle and iowait
        }
    };
    unsigned long long idle0, total0, idle1, total1;
    read(idle0, total0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    read(idle1, total1);
    if (total1 <= total0) return 0;
    return static_cast<double>(idle1 - idle0) / static_cast<double>(total1 - total0) *
           static_cast<double>(std::thread::hardware_concurrency());
}

// Processor seconds the process has used (user and system, all threads).
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::vector<std::string> fields;
    size_t at = close + 2;
    while (at < text.size() && fields.size() < 13) {
        size_t space = text.find(' ', at);
        if (space == std::string::npos) space = text.size();
        fields.push_back(text.substr(at, space - at));
        at = space + 1;
    }
    if (fields.size() < 13) return 0;
    // utime and stime, the 14th and 15th fields of the line.
    double ticks = atof(fields[11].c_str()) + atof(fields[12].c_str());
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long ResidentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return atol(line.c_str() + 6);
    return 0;
}

class Server : public benchserver::Server {
  public:
    bool Start(const std::string& dir, int maxCpus) {
        WriteAll(dir + "/.corvane", ReadAll(dir + "/corvane.base") + "Selvane/MaxCPUs=" + std::to_string(maxCpus) + "\n");
        return benchserver::Server::Start(gBin + "/selvane", dir);
    }
};

// An address grammar for the generated set: the 42 fields of an address
// record, the street name taken from the input.
std::string StandInAddressGrammar() {
    const char* names[] = {"State", "Postcode", "LocalityName", "StreetName", "StreetType", "StreetSuffix",
                           "PostalType", "Dpid", "StreetNumber1", "StreetNumberSuffix1", "StreetNumber2",
                           "StreetNumberSuffix2", "FlatType", "FlatNumber", "Level", "LevelNumber", "BuildingName1",
                           "BuildingName2", "LotNumber", "PostalNumber", "PostalNumberPrefix", "PostalNumberSuffix",
                           "PrimaryPointFlag", "SynonymFlag", "Synonym", "FinalAddressFlag", "BorderName",
                           "BorderPostcode", "AlternateStreetName", "AlternateStreetType", "AlternateStreetSuffix",
                           "LocalityDID", "GroupDID", "ErrorFlag", "AmendedFlag", "PreAddress", "PostAddress",
                           "Barcode37", "FlagString", "AddressLine1", "AddressLine2", "GifFlags"};
    std::string g = "\\OUTPUT_FIELDS DELIMITED \"\\t\"\n";
    for (const char* n : names) g += std::string("100 ") + n + "\n";
    g += "\\POST_PARSE {\n  StreetName = LEFT(INPUT, 60)\n  State = \"NSW\"\n  ErrorFlag = \"0\"\n}\n";
    return g;
}

// The work folder: the grammar's folder copied, the stand-in address
// grammars, the reference set (built once) and the base settings. False, with
// the reason printed, when any of it fails.
bool Prepare(const std::string& dir, const std::string& grammar) {
    std::error_code error;
    fs::create_directories(dir + "/grammars", error);
    if (error) {
        fprintf(stderr, "selvane_bench: cannot make %s/grammars: %s\n", dir.c_str(), error.message().c_str());
        return false;
    }
    std::string source = fs::absolute(grammar).parent_path().string();
    for (const auto& entry : fs::directory_iterator(source, error)) {
        if (!entry.is_regular_file()) continue;
        fs::copy_file(entry.path(), dir + "/grammars/" + entry.path().filename().string(),
                      fs::copy_options::overwrite_existing, error);
        if (error) {
            fprintf(stderr, "selvane_bench: cannot copy %s: %s\n", entry.path().c_str(), error.message().c_str());
            return false;
        }
    }
    if (error) {
        fprintf(stderr, "selvane_bench: cannot read %s: %s\n", source.c_str(), error.message().c_str());
        return false;
    }
    // The plug-in validates an address-file set through _ArfGeocode.grm (and a
    // G-NAF set through _ArfAddress.grm).
    WriteAll(dir + "/grammars/_ArfGeocode.grm", StandInAddressGrammar());
    WriteAll(dir + "/grammars/_ArfAddress.grm", StandInAddressGrammar());
    if (!fs::exists(dir + "/paf_arf/PAF.ver")) {
        fprintf(stderr, "Building the reference set of 10,000 points...\n");
        fs::remove_all(dir + "/paf_raw", error);
        fs::create_directories(dir + "/paf_arf", error);
        if (Run({gBin + "/rawpafgen", "-n", "10000", "-s", "1", dir + "/paf_raw"}, dir) != 0) {
            fprintf(stderr, "selvane_bench: %s/rawpafgen failed\n", gBin.c_str());
            return false;
        }
        WriteAll(dir + "/ambrec.in", "3\n1\n2010\n1\nn\ny\ny\n0\n0\n");
        if (Run({gBin + "/ambrec", dir + "/paf_raw"}, dir + "/paf_arf", dir + "/ambrec.in") != 0 ||
            !fs::exists(dir + "/paf_arf/PAF.ver")) {
            fprintf(stderr, "selvane_bench: %s/ambrec did not build the reference set\n", gBin.c_str());
            return false;
        }
    }
    WriteAll(dir + "/corvane.base", "StanRt/GrammarPath=" + dir + "/grammars\nStanRt/LogFile=" + dir +
                                        "/marrel.log\nPafDir=" + dir + "/paf_arf\n");
    return true;
}

// True when the first request of each operation is answered with code 0;
// otherwise the reply is printed.
bool RepliesSucceed(int port, const Work& work) {
    Client client(port);
    for (size_t i = 0; i < 2 && i < work.requests.size(); ++i) {
        std::string reply(client.Exchange(work.requests[i]));
        if (!Succeeded(reply, work.rest)) {
            fprintf(stderr, "selvane_bench: the %s request was not served:\n%s\n", i == 0 ? "standardise" : "validation",
                    reply.empty() ? "(no reply)" : reply.c_str());
            return false;
        }
    }
    return true;
}

// Connection counts from a list such as "1,4,8".
std::vector<int> ParseCounts(const char* text) {
    std::vector<int> counts;
    for (const char* p = text; *p;) {
        char* end = nullptr;
        long n = strtol(p, &end, 10);
        if (end == p || n < 1 || n > 1024) return {};
        counts.push_back(static_cast<int>(n));
        p = *end == ',' ? end + 1 : end;
        if (*end && *end != ',') return {};
    }
    return counts;
}

}  // namespace

int main(int argc, char** argv) {
    AnswerStandardOptions(
        argc, argv,
        "Usage: %s [--rest] [-r Requests] [-m MemoryRequests] [-c Connections] [Grammar] [Addresses] "
        "[WorkDir]\n"
        "Requests per second through selvane beside the same calls made in process through the\n"
        "library bindings, on 1, 4, 8 and as many connections as processors.\n"
        "Requests: requests per connection (2000); MemoryRequests: requests of the memory check\n"
        "(1000000, 0 for none); Connections: the connection counts instead, such as 8 or 1,8;\n"
        "Grammar and Addresses: the grammar and sample addresses of the Standardise requests;\n"
        "WorkDir: where the reference set and the daemon's files go. --rest: the requests go to\n"
        "/rest/stan/standardise and /rest/address/validate instead of SOAP.\n",
        {"--rest", "-r", "-m", "-c"});
    long requestsEach = 2000;
    long memoryRequests = 1000000;
    std::vector<int> counts;
    std::vector<std::string> positional;
    Work work;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--rest") {
            work.rest = true;
        } else if (a == "-c" && i + 1 < argc) {
            if ((counts = ParseCounts(argv[++i])).empty()) {
                fprintf(stderr, "selvane_bench: bad connection counts \"%s\"\n", argv[i]);
                return 2;
            }
        } else if ((a == "-r" || a == "-m") && i + 1 < argc) {
            const char* value = argv[++i];
            char* end = nullptr;
            long n = strtol(value, &end, 10);
            if (end == value || *end || n < (a == "-r" ? 1 : 0)) {
                fprintf(stderr, "selvane_bench: bad value \"%s\" of %s\n", value, a.c_str());
                return 2;
            }
            (a == "-r" ? requestsEach : memoryRequests) = n;
        } else if (!a.empty() && a[0] == '-') {
            fprintf(stderr, "selvane_bench: unknown option %s (--help gives the usage)\n", a.c_str());
            return 2;
        } else {
            positional.push_back(a);
        }
    }
    gBin = fs::canonical("/proc/self/exe").parent_path().string();
    std::string grammar = positional.size() > 0 ? positional[0] : std::string(CORVANE_SOURCE_DIR) + "/grammars/au_address.grm";
    std::string addresses =
        positional.size() > 1 ? positional[1] : std::string(CORVANE_SOURCE_DIR) + "/data/sample/au_addresses.txt";
    std::string dir = fs::absolute(positional.size() > 2 ? positional[2] : gBin + "/../selvane_bench").string();
    std::error_code noFile;
    if (!fs::is_regular_file(grammar, noFile)) {
        fprintf(stderr, "selvane_bench: no grammar file %s\n", grammar.c_str());
        return 1;
    }
    std::ifstream in(addresses);
    if (!in) {
        fprintf(stderr, "selvane_bench: cannot read the addresses %s\n", addresses.c_str());
        return 1;
    }
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) work.lines.push_back(line);
    if (work.lines.empty()) {
        fprintf(stderr, "selvane_bench: no addresses in %s\n", addresses.c_str());
        return 1;
    }
    if (!Prepare(dir, grammar)) {
        fprintf(stderr, "selvane_bench: cannot prepare %s\n", dir.c_str());
        return 1;
    }
    std::string grammarName = fs::path(grammar).filename().string();
    for (const std::string& l : work.lines) {
        // The REST validation passes the address and locality lines, TAB-joined.
        work.validated.push_back(work.rest ? l + "\t" : l);
        if (work.rest) {
            work.requests.push_back(RestGet("/rest/stan/standardise", {{"grammar", grammarName}, {"input", l}}));
            work.requests.push_back(RestGet("/rest/address/validate", {{"addressLine", l}, {"options", "lenient"}}));
            continue;
        }
        work.requests.push_back(SoapPost(Envelope("Standardise", "<ns2:Grammar>" + grammarName + "</ns2:Grammar><ns2:Input>" +
                                                            XmlEscape(l) + "</ns2:Input>")));
        work.requests.push_back(SoapPost(Envelope("ValidateFullAddress", "<ns2:Database></ns2:Database><ns2:Input>" +
                                                                             XmlEscape(l) +
                                                                             "</ns2:Input><ns2:Options>2</ns2:Options>")));
    }

    setenv("CORVANE_CONFIG_FILE", (dir + "/corvane.base").c_str(), 1);
    StanLibWrapper stan((gBin + "/../lib/libmarrel.so").c_str());
    PafLibWrapper paf((gBin + "/../lib/libwendle.so").c_str());
    char error[256] = "";
    if (stan.Load(error) || paf.Load(error)) {
        fprintf(stderr, "selvane_bench: %s\n", error);
        return 1;
    }

    int cores = static_cast<int>(std::thread::hardware_concurrency());
    if (counts.empty()) {
        counts = {1, 4, 8};
        if (cores > 0 && std::find(counts.begin(), counts.end(), cores) == counts.end()) counts.push_back(cores);
    }
    printf("processors: %d, idle before the run: %.1f\n", cores, IdleProcessors());
    // The processor time of a request in the server and in its clients (this
    // program, the system's work for its sockets included), and of a call in
    // process: the cost of the service itself, whatever else the machine runs.
    printf("%11s %12s %12s %7s %9s %9s %9s %11s %11s %11s\n", "connections", work.rest ? "rest req/s" : "soap req/s",
           "in-process", "ratio", "p50 ms", "p99 ms", "failures", "server us", "client us", "in-proc us");
    double ratioAt8 = -1;
    for (int n : counts) {
        Server server;
        if (!server.Start(dir, n)) {
            fprintf(stderr, "selvane_bench: selvane did not start (%s)\n", ReadAll(dir + "/selvane.err").c_str());
            return 1;
        }
        if (!RepliesSucceed(server.port, work)) return 1;
        DriveService(server.port, n, 50, work);  // warm-up
        double serverCpu = CpuSeconds(server.pid), clientCpu = CpuSeconds(getpid());
        Result service = DriveService(server.port, n, requestsEach, work);
        serverCpu = CpuSeconds(server.pid) - serverCpu;
        clientCpu = CpuSeconds(getpid()) - clientCpu;
        std::atomic<long> localFailures{0};
        double localCpu = 0;
        double local = DriveInProcess(stan, paf, grammarName, n, requestsEach, work, localFailures, localCpu);
        if (localFailures.load()) {
            fprintf(stderr, "selvane_bench: %ld in-process calls answered an error\n", localFailures.load());
            return 1;
        }
        double ratio = local > 0 ? service.perSecond / local : 0;
        if (n == 8) ratioAt8 = ratio;
        double calls = static_cast<double>(requestsEach) * n;
        printf("%11d %12.0f %12.0f %6.0f%% %9.3f %9.3f %9ld %11.1f %11.1f %11.1f\n", n, service.perSecond, local,
               ratio * 100, Percentile(service.latencies, 0.5), Percentile(service.latencies, 0.99), service.failures,
               serverCpu / calls * 1e6, clientCpu / calls * 1e6, localCpu / calls * 1e6);
        fflush(stdout);
    }

    // Memory of the server under a long run.
    if (memoryRequests > 0) {
        Server server;
        int n = cores > 0 ? cores : 4;
        if (!server.Start(dir, n)) {
            fprintf(stderr, "selvane_bench: selvane did not start (%s)\n", ReadAll(dir + "/selvane.err").c_str());
            return 1;
        }
        DriveService(server.port, n, 500, work);
        long before = ResidentKb(server.pid);
        long each = (memoryRequests + n - 1) / n;
        auto start = Clock::now();
        Result r = DriveService(server.port, n, each, work);
        long after = ResidentKb(server.pid);
        printf("resident memory of selvane: %ld kB after warm-up, %ld kB after %ld requests (%.0f s, %ld failures)\n",
               before, after, each * n, std::chrono::duration<double>(Clock::now() - start).count(), r.failures);
    }
    if (ratioAt8 >= 0)
        printf("8 connections through selvane: %.0f%% of in-process throughput (goal: at least 60%%)\n",
               ratioAt8 * 100);
    return 0;
}
