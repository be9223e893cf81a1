// selvane_bench: requests per second through selvane beside the same calls
// made in process through the library bindings, and beside the transport's
// floor.
//
//   selvane_bench [--rest [--only standardise|validation] | --instances List] [-r REQUESTS]
//                 [-m MEMORY_REQUESTS] [-c Connections] [-d Seconds] [-n Rounds] [--haproxy Program]
//                 [Grammar] [Addresses] [WorkDir]
//
// It builds a reference set of 10,000 generated points (rawpafgen and ambrec
// of the same build) in WorkDir, installs the AU/NZ plug-in's grammars with
// the set's tables, and types lines of the set's street addresses that
// validate cleanly (the validations); the Standardise requests take the
// grammar over the sample addresses.
//
// By default it starts selvane on a free loopback port with MaxCPUs equal to
// the connections, and drives 1, 4, 8 and as many connections as processors:
// each a kept-alive client that sends SOAP Standardise and ValidateFullAddress
// requests in turn. The in-process baseline makes the same calls on as many
// threads. Each row gives both rates, their ratio and the 50th and 99th
// percentile latency through the service and the exchanges that brought no
// answer of the operation or one with an error code (each reply is checked,
// as each in-process call is), and the processor time of a request in the
// server and of a call in process; then the server's resident memory after
// warm-up and after MEMORY_REQUESTS requests. The in-process calls are those
// the service makes for a request: the same inputs, options and buffer sizes.
//
// --rest: selvane with its default MaxCPUs, on 8 and 1000 kept-alive
// connections (-c) driven by epoll clients as wrk drives them. REST
// standardise is measured beside a bare responder of this program (an epoll
// loop on as many threads as processors that answers every request head with
// selvane's own reply to the first request, byte for byte), REST validation
// beside the same validations in process on as many threads as selvane serves
// them on (its event loops with the default MaxCPUs: one fewer than the
// processors, at least 2, at most the processors; at most the connections);
// each pair in alternate runs of Seconds (3),
// medians of Rounds (3). Run it under taskset so that selvane, the responder
// and the clients share the same processors. --only runs one of the two.
//
// --instances 1,2,4: REST standardise through HAProxy in front of so many
// selvane instances (each in a folder of its own with the same TokenKey and
// ServerId, its own TempDir), on the same processors: the total of each
// beside that of one instance.
//
// --selvane PROGRAM measures another build of the service (alternate runs of
// two builds, before and after a change).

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
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bindings/paflib/PafLibWrapper.h"
#include "bindings/stanlib/StanLibWrapper.h"
#include "common/HelpOption.h"
#include "service/core/RequestStrings.h"
#include "service/selvane/bench/BenchServer.h"
#include "service/selvane/bench/EpollLoad.h"
#include "service/testlib/LoopbackPorts.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string gBin;  // the folder of this program and of selvane, rawpafgen, ambrec
std::string gSelvane;  // the program measured (selvane of this build unless --selvane names another)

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
    std::vector<std::string> lines;      // sample addresses, standardised
    std::vector<std::string> validated;  // typed lines of the set, as the service passes them to the validation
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
                size_t at = static_cast<size_t>(i / 2 + t);
                return i % 2 == 0 ? stan.stanStan(handle, work.lines[at % work.lines.size()].c_str(), out.data(),
                                                  work.rest ? 2047 : 2048)
                                  : paf.pafValidateFullAddressId(id, work.validated[at % work.validated.size()].c_str(),
                                                                 out.data(), 2047, 2, error);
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
    // maxCpus 0: the service's default.
    bool Start(const std::string& dir, int maxCpus, const std::string& extra = "") {
        WriteAll(dir + "/.corvane", ReadAll(dir + "/corvane.base") +
                                        (maxCpus > 0 ? "Selvane/MaxCPUs=" + std::to_string(maxCpus) + "\n" : "") + extra);
        return benchserver::Server::Start(gSelvane, dir);
    }
};

// Copies the regular files of a folder into another: false, with the reason
// printed, when it fails.
bool CopyFiles(const std::string& from, const std::string& to) {
    std::error_code error;
    fs::create_directories(to, error);
    for (const auto& entry : fs::directory_iterator(from, error)) {
        if (!entry.is_regular_file()) continue;
        fs::copy_file(entry.path(), to + "/" + entry.path().filename().string(), fs::copy_options::overwrite_existing,
                      error);
        if (error) {
            fprintf(stderr, "selvane_bench: cannot copy %s: %s\n", entry.path().c_str(), error.message().c_str());
            return false;
        }
    }
    if (error) fprintf(stderr, "selvane_bench: cannot read %s: %s\n", from.c_str(), error.message().c_str());
    return !error;
}

// The work folder: the reference set (built once), the plug-in's grammars
// with the set's own tables in grammars/anz (the grammar folder of the
// service, where the Standardise grammar's folder is copied too) and the base
// settings. False, with the reason printed, when any of it fails.
bool Prepare(const std::string& dir, const std::string& grammar) {
    std::error_code error;
    if (!fs::exists(dir + "/paf_arf/PAF.ver")) {
        fprintf(stderr, "Building the reference set of 10,000 points...\n");
        fs::remove_all(dir + "/paf_raw", error);
        fs::create_directories(dir + "/paf_arf", error);
        if (error) {
            fprintf(stderr, "selvane_bench: cannot make %s/paf_arf: %s\n", dir.c_str(), error.message().c_str());
            return false;
        }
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
    // The address grammars include "../au_address_tables.txt": the grammar's
    // folder goes beside anz/ as well as into it.
    std::string source = fs::absolute(grammar).parent_path().string();
    std::string grammars = dir + "/grammars/anz";
    if (!CopyFiles(source, dir + "/grammars") || !CopyFiles(std::string(CORVANE_SOURCE_DIR) + "/grammars/anz", grammars) ||
        !CopyFiles(source, grammars) || !CopyFiles(dir + "/paf_arf/Grammars", grammars))
        return false;
    // Every in-process thread validates on a grammar handle of its own (100 by default).
    WriteAll(dir + "/corvane.base", "StanRt/GrammarPath=" + grammars + "\nStanRt/LogFile=" + dir +
                                        "/marrel.log\nStanRt/MaxStans=4096\nPafDir=" + dir + "/paf_arf\n");
    return true;
}

// Typed lines of the set's street addresses (number, street, type, suffix;
// locality, state, postcode) that validate without an error flag, as the
// address and locality lines of a REST request: at most count of them, from
// the delivery points of the raw release in its order.
std::vector<std::pair<std::string, std::string>> TypedLines(PafLibWrapper& paf, const std::string& dir, size_t count) {
    std::vector<std::pair<std::string, std::string>> lines;
    std::ifstream points(dir + "/paf_raw/PAF_V2010-1_POINT.DAT");
    int id = 0;
    if (paf.pafOpenArfId(&id, 0, "")) return lines;
    std::vector<char> record(4096);
    char error[256];
    std::string raw;
    while (lines.size() < count && std::getline(points, raw)) {
        if (raw.size() < 9 || raw[0] != 'P') continue;
        long dpid = atol(raw.substr(1, 8).c_str());
        if (paf.pafDpidToAddressId(id, dpid, record.data(), static_cast<int>(record.size()) - 1)) continue;
        std::vector<std::string> f;
        for (const char* p = record.data();; ++p) {
            const char* tab = strchr(p, '\t');
            f.emplace_back(p, tab ? static_cast<size_t>(tab - p) : strlen(p));
            if (!tab) break;
            p = tab;
        }
        // State, Postcode, LocalityName, StreetName, StreetType, StreetSuffix,
        // PostalType, Dpid, StreetNumber1 ...; only plain street addresses.
        if (f.size() < 20 || f[3].empty() || f[8].empty() || !f[6].empty()) continue;
        bool plain = true;
        for (size_t i = 9; i < 20; ++i) plain = plain && f[i].empty();
        if (!plain) continue;
        std::string address = f[8] + " " + f[3] + (f[4].empty() ? "" : " " + f[4]) + (f[5].empty() ? "" : " " + f[5]);
        std::string locality = f[2] + " " + f[0] + " " + f[1];
        std::string input = address + "\t" + locality;
        if (paf.pafValidateFullAddressId(id, input.c_str(), record.data(), 2047, 2, error)) continue;
        // The error flag, field 33: 0 for a clean validation (the REST reply then lists no candidates).
        const char* p = record.data();
        for (int i = 0; i < 33 && p; ++i) {
            p = strchr(p, '\t');
            if (p) ++p;
        }
        if (p && p[0] == '0' && (p[1] == '\t' || p[1] == '\0')) lines.emplace_back(address, locality);
    }
    paf.pafClosePafId(id);
    return lines;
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


// --- REST beside the transport's floor and beside calls in process -----------

// A whole reply (head and body) to one request on a connection of its own;
// empty when none came.
std::string RawExchange(int port, const std::string& request) {
    int s = selvanetest::ConnectTcp(port);
    if (s < 0) return "";
    std::string bytes;
    if (send(s, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[16384];
        size_t headEnd = 0, length = 0;
        bool closing = false;
        while (!epollload::ReplyFrame(bytes, headEnd, length, closing) || bytes.size() < headEnd + length) {
            ssize_t n = recv(s, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            bytes.append(buffer, static_cast<size_t>(n));
        }
        if (epollload::ReplyFrame(bytes, headEnd, length, closing) && bytes.size() >= headEnd + length)
            bytes.resize(headEnd + length);
        else
            bytes.clear();
    }
    close(s);
    return bytes;
}

// The bare responder, a process of its own (this program with
// --bare-responder), answering every request with the reply.
class BareResponder {
  public:
    bool Start(const std::string& dir, const std::string& reply, int threads) {
        int listener = epollload::ListenLoopback(port);
        if (listener < 0) return false;
        std::string file = dir + "/bare.reply";
        WriteAll(file, reply);
        std::vector<std::string> args = {gBin + "/selvane_bench", "--bare-responder", file, std::to_string(threads)};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The listening socket is the child's descriptor 3.
        posix_spawn_file_actions_adddup2(&actions, listener, 3);
        int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(listener);
        if (rc) pid = 0;
        return rc == 0 && selvanetest::Accepts(port);
    }
    ~BareResponder() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    int port = 0;
    pid_t pid = 0;
};

int BareResponderMain(int argc, char** argv) {
    if (argc < 4) return 2;
    std::string reply = ReadAll(argv[2]);
    if (reply.empty()) return 1;
    epollload::RunBareResponder(3, atoi(argv[3]), reply);
}

// Calls per second in process on the threads over the seconds, each thread on
// handles of its own opened and warmed (50 calls) before the clock starts.
// cpuMicros: the processor time of one call.
double InProcessRate(StanLibWrapper& stan, PafLibWrapper& paf, const std::string& grammar, bool validate,
                     int threadsCount, double seconds, const Work& work, long& failures, double& cpuMicros) {
    std::vector<std::thread> threads;
    std::vector<long> calls(static_cast<size_t>(threadsCount), 0), failed(static_cast<size_t>(threadsCount), 0);
    std::vector<double> cpu(static_cast<size_t>(threadsCount), 0.0);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false}, stop{false};
    std::atomic<int> firstError{0};
    for (int t = 0; t < threadsCount; ++t) {
        threads.emplace_back([&, t] {
            int handle = 0, id = 0;
            if (validate) {
                // The properties selvane gives the handle of a REST validation.
                paf.pafOpenArfId(&id, 0, "");
                paf.pafSetPropertiesId(id, "ReturnFormattedAddress", "True");
                paf.pafSetPropertiesId(id, "Charset", "Utf8");
            } else
                stan.stanOpen(grammar.c_str(), 0, &handle);
            std::vector<char> out(2048);
            char error[256];
            auto call = [&](long i) {
                size_t at = static_cast<size_t>(i + t);
                return validate ? paf.pafValidateFullAddressId(id, work.validated[at % work.validated.size()].c_str(),
                                                               out.data(), 2047, 2, error)
                                : stan.stanStan(handle, work.lines[at % work.lines.size()].c_str(), out.data(), 2047);
            };
            for (long i = 0; i < 50; ++i) call(i);
            ready.fetch_add(1);
            while (!go.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            double before = ThreadCpuSeconds();
            long i = 0;
            for (; !stop.load(std::memory_order_relaxed); ++i)
                if (int rc = call(i)) {
                    if (!failed[static_cast<size_t>(t)]++ && !firstError.exchange(rc)) {
                        char text[1024] = "";
                        paf.pafGetErrorDescription(text, rc, sizeof text);
                        fprintf(stderr, "selvane_bench: in process: %d %s\n", rc, text);
                    }
                }
            cpu[static_cast<size_t>(t)] = ThreadCpuSeconds() - before;
            calls[static_cast<size_t>(t)] = i;
            if (validate)
                paf.pafClosePafId(id);
            else
                stan.stanClose(handle);
        });
    }
    while (ready.load() < threadsCount) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto start = Clock::now();
    go = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    for (std::thread& t : threads) t.join();
    long total = 0;
    double cpuTotal = 0;
    failures = 0;
    for (int t = 0; t < threadsCount; ++t) {
        total += calls[static_cast<size_t>(t)];
        failures += failed[static_cast<size_t>(t)];
        cpuTotal += cpu[static_cast<size_t>(t)];
    }
    cpuMicros = total ? cpuTotal / static_cast<double>(total) * 1e6 : 0;
    if (failures) fprintf(stderr, "selvane_bench: an in-process call on %d threads answered %d\n", threadsCount,
                          firstError.load());
    return static_cast<double>(total) / elapsed;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One measured load on a server process: its rate and latencies, and the
// processor time of a reply in that process (microseconds).
struct Measured {
    epollload::LoadResult load;
    double cpuMicros = 0;        // in the server
    double clientCpuMicros = 0;  // in this program's clients
};

Measured Measure(pid_t pid, int port, const std::vector<std::string>& requests, epollload::LoadClient::Check check,
                 int connections, double seconds) {
    epollload::LoadClient client(port, requests, std::move(check));
    Measured m;
    // The processes' times at the start, then their differences at the end.
    double used = 0, clients = 0;
    m.load = client.Run(connections, epollload::UsableProcessors(), seconds, [&] {
        used = CpuSeconds(pid) - used;
        clients = CpuSeconds(getpid()) - clients;
    });
    double replies = static_cast<double>(std::max(m.load.replies, 1L));
    m.cpuMicros = used / replies * 1e6;
    m.clientCpuMicros = clients / replies * 1e6;
    return m;
}

bool RestSucceeded(std::string_view body) {
    return Succeeded(body, true);
}

struct Options {
    std::vector<int> counts;
    double seconds = 3;
    int rounds = 3;
    bool standardise = true, validation = true;  // the tables of --rest (--only chooses one)
};

// The event loops selvane serves the plain port on with its default MaxCPUs
// (one fewer than the processors, at least 2), at most one a processor.
int DefaultEventLoops(int processors) {
    int maxCpus = processors - 1;
    if (maxCpus <= 1) maxCpus = 2;
    return std::min(maxCpus, processors);
}

// The REST figures: standardising beside the bare responder (the same reply
// from an epoll loop on as many threads as processors), and validation beside
// the same validations in process on as many threads as selvane's event loops. Each
// pair is measured in alternate runs, the medians and their ratio printed.
int RunRest(const std::string& dir, const Work& work, const std::string& grammarName, StanLibWrapper& stan,
            PafLibWrapper& paf, const Options& options) {
    std::vector<std::string> standardise, validate;
    for (size_t i = 0; i < work.requests.size(); ++i) (i % 2 == 0 ? standardise : validate).push_back(work.requests[i]);
    Server server;
    if (!server.Start(dir, 0)) {
        fprintf(stderr, "selvane_bench: selvane did not start (%s)\n", ReadAll(dir + "/selvane.err").c_str());
        return 1;
    }
    if (!RepliesSucceed(server.port, work)) return 1;
    int processors = epollload::UsableProcessors();
    BareResponder bare;
    std::string reply = RawExchange(server.port, standardise[0]);
    if (reply.empty() || !bare.Start(dir, reply, processors)) {
        fprintf(stderr, "selvane_bench: the bare responder did not start\n");
        return 1;
    }
    printf("processors: %d (selvane, the bare responder and the clients share them), idle before the run: %.1f\n",
           processors, IdleProcessors());
    printf("medians of %d alternate runs of %.0f s each; us: processor time of a request in the server and in\n"
           "the clients (of a call in process); by time: the ratio of those times, which the rates reach on\n"
           "processors that nothing else uses\n",
           options.rounds, options.seconds);
    if (options.standardise) {
        printf("\nREST standardise beside the bare responder\n");
        printf("%11s %10s %10s %6s %8s %8s %8s %8s %8s %8s %8s %7s %10s\n", "connections", "rest/s", "bare/s", "ratio",
               "p50 ms", "p99 ms", "failed", "rest us", "client", "bare us", "client", "by time", "in-proc/s");
    }
    struct Row {
        int connections;
        double ratio, byTime;
    };
    std::vector<Row> stanRows, validateRows;
    for (int n : options.standardise ? options.counts : std::vector<int>{}) {
        std::vector<double> rest, floor, restCpu, restClient, floorCpu, floorClient, p50, p99;
        long failures = 0;
        bool ready = true;
        for (int round = 0; round < options.rounds; ++round) {
            Measured s = Measure(server.pid, server.port, standardise, RestSucceeded, n, options.seconds);
            // The same client for both: each reply checked as selvane's are
            // (the responder's reply passes, being selvane's own).
            Measured b = Measure(bare.pid, bare.port, standardise, RestSucceeded, n, options.seconds);
            ready = ready && s.load.ready && b.load.ready;
            rest.push_back(s.load.perSecond);
            floor.push_back(b.load.perSecond);
            restCpu.push_back(s.cpuMicros);
            restClient.push_back(s.clientCpuMicros);
            floorCpu.push_back(b.cpuMicros);
            floorClient.push_back(b.clientCpuMicros);
            p50.push_back(epollload::Percentile(s.load.latencies, 0.5));
            p99.push_back(epollload::Percentile(s.load.latencies, 0.99));
            failures += s.load.failures;
        }
        if (!ready) {
            fprintf(stderr, "selvane_bench: not every one of %d connections was answered\n", n);
            return 1;
        }
        long localFailures = 0;
        double localCpu = 0;
        double local = InProcessRate(stan, paf, grammarName, false, std::min(n, processors), options.seconds, work,
                                     localFailures, localCpu);
        double ratio = Median(floor) > 0 ? Median(rest) / Median(floor) : 0;
        double restTime = Median(restCpu) + Median(restClient), floorTime = Median(floorCpu) + Median(floorClient);
        double byTime = restTime > 0 ? floorTime / restTime : 0;
        stanRows.push_back({n, ratio, byTime});
        printf("%11d %10.0f %10.0f %5.0f%% %8.3f %8.3f %8ld %8.1f %8.1f %8.1f %8.1f %6.0f%% %10.0f\n", n, Median(rest),
               Median(floor), ratio * 100, Median(p50), Median(p99), failures, Median(restCpu), Median(restClient),
               Median(floorCpu), Median(floorClient), byTime * 100, local);
        fflush(stdout);
    }
    if (options.validation) {
        printf("\nREST validation beside the same validations in process on as many threads as selvane's event "
               "loops (%d)\n",
               DefaultEventLoops(processors));
        printf("%11s %10s %10s %6s %8s %8s %8s %8s %8s %8s %7s\n", "connections", "rest/s", "in-proc/s", "ratio",
               "p50 ms", "p99 ms", "failed", "rest us", "client", "in-proc", "by time");
    }
    for (int n : options.validation ? options.counts : std::vector<int>{}) {
        std::vector<double> rest, local, restCpu, restClient, localCpu, p50, p99;
        long failures = 0;
        bool ready = true;
        for (int round = 0; round < options.rounds; ++round) {
            Measured s = Measure(server.pid, server.port, validate, RestSucceeded, n, options.seconds);
            ready = ready && s.load.ready;
            rest.push_back(s.load.perSecond);
            restCpu.push_back(s.cpuMicros);
            restClient.push_back(s.clientCpuMicros);
            p50.push_back(epollload::Percentile(s.load.latencies, 0.5));
            p99.push_back(epollload::Percentile(s.load.latencies, 0.99));
            failures += s.load.failures;
            long localFailures = 0;
            double cpu = 0;
            // As many threads as the loops that serve the requests: the same
            // calls on as many workers.
            local.push_back(InProcessRate(stan, paf, grammarName, true, std::min(n, DefaultEventLoops(processors)),
                                          options.seconds, work, localFailures, cpu));
            localCpu.push_back(cpu);
            if (localFailures) {
                fprintf(stderr, "selvane_bench: %ld in-process validations answered an error\n", localFailures);
                return 1;
            }
        }
        if (!ready) {
            fprintf(stderr, "selvane_bench: not every one of %d connections was answered\n", n);
            return 1;
        }
        double ratio = Median(local) > 0 ? Median(rest) / Median(local) : 0;
        double restTime = Median(restCpu) + Median(restClient);
        double byTime = restTime > 0 ? Median(localCpu) / restTime : 0;
        validateRows.push_back({n, ratio, byTime});
        printf("%11d %10.0f %10.0f %5.0f%% %8.3f %8.3f %8ld %8.1f %8.1f %8.1f %6.0f%%\n", n, Median(rest), Median(local),
               ratio * 100, Median(p50), Median(p99), failures, Median(restCpu), Median(restClient), Median(localCpu),
               byTime * 100);
        fflush(stdout);
    }
    printf("\n");
    for (const Row& r : stanRows)
        printf("REST standardise, %d connections: %.2f of the bare responder's rate, %.2f by time (goal: at least 0.5)\n",
               r.connections, r.ratio, r.byTime);
    for (const Row& r : validateRows)
        printf("REST validation, %d connections: %.2f of the in-process rate, %.2f by time (goal: at least 0.5)\n",
               r.connections, r.ratio, r.byTime);
    return 0;
}

// --- several instances behind HAProxy ----------------------------------------

// HAProxy in front of the instances' ports, in the foreground.
class Balancer {
  public:
    bool Start(const std::string& program, const std::string& dir, const std::vector<int>& ports) {
        port = selvanetest::FreePort();
        // Two descriptors a connection (client and server side), within this process's limit.
        long maxconn = std::min(10000L, (epollload::RaiseDescriptorLimit() - 200) / 2);
        std::string config = "global\n    maxconn " + std::to_string(maxconn) + "\n"
                             "defaults\n    mode http\n    timeout connect 5s\n    timeout client 60s\n"
                             "    timeout server 60s\n    option http-keep-alive\n    http-reuse always\n"
                             "frontend selvane\n    bind 127.0.0.1:" +
                             std::to_string(port) + "\n    default_backend selvanes\n"
                                                    "backend selvanes\n    balance roundrobin\n";
        for (size_t i = 0; i < ports.size(); ++i)
            config += "    server s" + std::to_string(i + 1) + " 127.0.0.1:" + std::to_string(ports[i]) + "\n";
        std::string file = dir + "/haproxy.cfg";
        WriteAll(file, config);
        std::vector<std::string> args = {program, "-db", "-f", file};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        std::string err = dir + "/haproxy.err";
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc) {
            pid = 0;
            return false;
        }
        for (int i = 0; i < 500; ++i) {
            if (selvanetest::Accepts(port)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    ~Balancer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    int port = 0;
    pid_t pid = 0;
};

// REST standardise through HAProxy in front of 1, 2, 4 ... instances on the
// same processors: the total of each beside that of one instance.
int RunInstances(const std::string& dir, const Work& work, const std::string& haproxy, const std::vector<int>& counts,
                 const Options& options) {
    std::vector<std::string> standardise;
    for (size_t i = 0; i < work.requests.size(); i += 2) standardise.push_back(work.requests[i]);
    printf("processors: %d, idle before the run: %.1f\n", epollload::UsableProcessors(), IdleProcessors());
    printf("REST standardise through HAProxy, medians of %d runs of %.0f s each\n", options.rounds, options.seconds);
    printf("%11s %11s %12s %12s %9s %9s %9s\n", "instances", "connections", "rest req/s", "of 1", "p50 ms", "p99 ms",
           "failures");
    std::map<int, double> single;
    for (int instances : counts) {
        std::vector<std::unique_ptr<Server>> servers;
        std::vector<int> ports;
        for (int i = 0; i < instances; ++i) {
            // Each instance in a folder of its own, with the group's token key and server id.
            std::string own = dir + "/instance" + std::to_string(i + 1);
            fs::create_directories(own + "/tmp");
            WriteAll(own + "/corvane.base", ReadAll(dir + "/corvane.base"));
            auto server = std::make_unique<Server>();
            if (!server->Start(own, 0,
                               "Selvane/TokenKey=00112233445566778899aabbccddeeff\nSelvane/ServerId=bench\n"
                               "Selvane/TempDir=" + own + "/tmp\n")) {
                fprintf(stderr, "selvane_bench: selvane did not start (%s)\n", ReadAll(own + "/selvane.err").c_str());
                return 1;
            }
            ports.push_back(server->port);
            servers.push_back(std::move(server));
        }
        Balancer balancer;
        if (!balancer.Start(haproxy, dir, ports)) {
            fprintf(stderr, "selvane_bench: %s did not start (%s)\n", haproxy.c_str(),
                    ReadAll(dir + "/haproxy.err").c_str());
            return 1;
        }
        for (int n : options.counts) {
            std::vector<double> rates, p50, p99;
            long failures = 0;
            for (int round = 0; round < options.rounds; ++round) {
                epollload::LoadClient client(balancer.port, standardise, RestSucceeded);
                epollload::LoadResult r = client.Run(n, epollload::UsableProcessors(), options.seconds);
                if (!r.ready) {
                    fprintf(stderr, "selvane_bench: not every one of %d connections was answered\n", n);
                    return 1;
                }
                rates.push_back(r.perSecond);
                p50.push_back(epollload::Percentile(r.latencies, 0.5));
                p99.push_back(epollload::Percentile(r.latencies, 0.99));
                failures += r.failures;
            }
            if (!single.count(n)) single[n] = Median(rates);
            printf("%11d %11d %12.0f %11.0f%% %9.3f %9.3f %9ld\n", instances, n, Median(rates),
                   single[n] > 0 ? Median(rates) / single[n] * 100 : 0, Median(p50), Median(p99), failures);
            fflush(stdout);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The bare responder this program starts as a process of its own.
    if (argc > 1 && strcmp(argv[1], "--bare-responder") == 0) return BareResponderMain(argc, argv);
    AnswerStandardOptions(
        argc, argv,
        "Usage: %s [--rest | --instances List] [-r Requests] [-m MemoryRequests] [-c Connections]\n"
        "       [-d Seconds] [-n Rounds] [--haproxy Program] [--selvane Program] [Grammar] [Addresses] [WorkDir]\n"
        "Requests per second through selvane beside the same calls made in process through the\n"
        "library bindings, on 1, 4, 8 and as many connections as processors.\n"
        "Requests: requests per connection (2000); MemoryRequests: requests of the memory check\n"
        "(1000000, 0 for none); Connections: the connection counts instead, such as 8 or 1,8;\n"
        "Grammar and Addresses: the grammar and sample addresses of the Standardise requests;\n"
        "WorkDir: where the reference set and the daemon's files go.\n"
        "--rest: REST standardise beside a bare responder (a fixed reply from an epoll loop) and\n"
        "REST validation beside the same validations in process, on 8 and 1000 connections (-c),\n"
        "each pair in alternate runs of Seconds (3), the medians of Rounds (3) printed.\n"
        "--instances 1,2,4: REST standardise through HAProxy (--haproxy, haproxy on the PATH by\n"
        "default) in front of so many instances, on 8 and 1000 connections (-c).\n"
        "--only standardise or --only validation: that table of --rest alone.\n"
        "--selvane: measures that program instead of this build's selvane.\n",
        {"--rest", "--instances", "--haproxy", "--selvane", "--only", "-r", "-m", "-c", "-d", "-n"});
    long requestsEach = 2000;
    long memoryRequests = 1000000;
    std::vector<int> counts, instances;
    std::vector<std::string> positional;
    std::string haproxy = "haproxy";
    Options options;
    Work work;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--rest") {
            work.rest = true;
        } else if ((a == "-c" || a == "--instances") && i + 1 < argc) {
            std::vector<int>& list = a == "-c" ? counts : instances;
            if ((list = ParseCounts(argv[++i])).empty()) {
                fprintf(stderr, "selvane_bench: bad counts \"%s\" of %s\n", argv[i], a.c_str());
                return 2;
            }
        } else if (a == "--only" && i + 1 < argc) {
            std::string table = argv[++i];
            if (table != "standardise" && table != "validation") {
                fprintf(stderr, "selvane_bench: --only takes standardise or validation, not \"%s\"\n", table.c_str());
                return 2;
            }
            options.standardise = table == "standardise";
            options.validation = table == "validation";
        } else if (a == "--haproxy" && i + 1 < argc) {
            haproxy = argv[++i];
        } else if (a == "--selvane" && i + 1 < argc) {
            gSelvane = fs::absolute(argv[++i]).string();
        } else if ((a == "-r" || a == "-m" || a == "-d" || a == "-n") && i + 1 < argc) {
            const char* value = argv[++i];
            char* end = nullptr;
            long n = strtol(value, &end, 10);
            if (end == value || *end || n < (a == "-m" ? 0 : 1)) {
                fprintf(stderr, "selvane_bench: bad value \"%s\" of %s\n", value, a.c_str());
                return 2;
            }
            if (a == "-r") requestsEach = n;
            if (a == "-m") memoryRequests = n;
            if (a == "-d") options.seconds = static_cast<double>(n);
            if (a == "-n") options.rounds = static_cast<int>(n);
        } else if (!a.empty() && a[0] == '-') {
            fprintf(stderr, "selvane_bench: unknown option %s (--help gives the usage)\n", a.c_str());
            return 2;
        } else {
            positional.push_back(a);
        }
    }
    if (!instances.empty()) work.rest = true;
    epollload::RaiseDescriptorLimit();
    gBin = fs::canonical("/proc/self/exe").parent_path().string();
    if (gSelvane.empty()) gSelvane = gBin + "/selvane";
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

    setenv("CORVANE_CONFIG_FILE", (dir + "/corvane.base").c_str(), 1);
    StanLibWrapper stan((gBin + "/../lib/libmarrel.so").c_str());
    PafLibWrapper paf((gBin + "/../lib/libwendle.so").c_str());
    char error[256] = "";
    if (stan.Load(error) || paf.Load(error)) {
        fprintf(stderr, "selvane_bench: %s\n", error);
        return 1;
    }
    // The validations: typed lines of the set, each found without an error flag.
    std::vector<std::pair<std::string, std::string>> typed = TypedLines(paf, dir, 1000);
    if (typed.empty()) {
        fprintf(stderr, "selvane_bench: no line of the set %s/paf_arf validates\n", dir.c_str());
        return 1;
    }
    for (const auto& [address, locality] : typed) {
        // The REST validation passes the address and locality lines, TAB-joined.
        work.validated.push_back(address + (work.rest ? "\t" : " ") + locality);
    }
    for (size_t i = 0; i < std::max(work.lines.size(), typed.size()); ++i) {
        const std::string& l = work.lines[i % work.lines.size()];
        const auto& [address, locality] = typed[i % typed.size()];
        if (work.rest) {
            work.requests.push_back(RestGet("/rest/stan/standardise", {{"grammar", grammarName}, {"input", l}}));
            work.requests.push_back(RestGet("/rest/address/validate",
                                            {{"addressLine", address}, {"localityLine", locality}, {"options", "lenient"}}));
            continue;
        }
        work.requests.push_back(SoapPost(Envelope("Standardise", "<ns2:Grammar>" + grammarName + "</ns2:Grammar><ns2:Input>" +
                                                            XmlEscape(l) + "</ns2:Input>")));
        work.requests.push_back(SoapPost(Envelope("ValidateFullAddress", "<ns2:Database></ns2:Database><ns2:Input>" +
                                                                             XmlEscape(work.validated[i % typed.size()]) +
                                                                             "</ns2:Input><ns2:Options>2</ns2:Options>")));
    }

    if (work.rest) {
        options.counts = counts.empty() ? std::vector<int>{8, 1000} : counts;
        if (!instances.empty()) {
            std::string program = haproxy;
            if (program.find('/') == std::string::npos) {
                program.clear();
                for (const char* d : {"/usr/sbin/", "/usr/bin/", "/usr/local/sbin/", "/usr/local/bin/"})
                    if (access((d + haproxy).c_str(), X_OK) == 0) {
                        program = d + haproxy;
                        break;
                    }
            }
            if (program.empty() || access(program.c_str(), X_OK) != 0) {
                fprintf(stderr, "selvane_bench: no %s to run (--haproxy names it)\n", haproxy.c_str());
                return 1;
            }
            return RunInstances(dir, work, program, instances, options);
        }
        return RunRest(dir, work, grammarName, stan, paf, options);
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
