// The threaded SOAP run of a project and the shared list of its servers.

#include "console/RunDistributed.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "console/RunDatabase.h"
#include "console/RunOutput.h"
#include "console/RunProcess.h"
#include "console/SoapClient.h"
#include "console/SoapSettings.h"
#include "common/text/CharSets.h"

namespace {

// Guards mvSoapServers, which every worker reads and changes while the run goes on. The list
// functions below take it themselves, so none of them may be called by code that already holds it:
// std::mutex is not recursive.
std::mutex gSoapServersMutex;
std::vector<SoapServer> mvSoapServers;
// The one ring between reader, workers and writer. RunSoapThreads gives it its size before the
// threads start and takes the slots away after they are joined, so two runs cannot overlap in one
// process.
ReaderWorkerWriterBuffer<RecordsForBuffer> gRecordsBuffer;

// With 4 workers the ring gets 40 slots, so the reader can run ahead of slow servers only by a
// bounded number of groups.
constexpr unsigned kSlotsPerWorker = 10;

// The caller must hold gSoapServersMutex, and must drop the iterator before releasing it:
// FindUpServer reorders the list and SetSoapServers replaces it.
std::vector<SoapServer>::iterator FindServer(const std::string& url) {
    return std::find_if(mvSoapServers.begin(), mvSoapServers.end(),
                        [&url](const SoapServer& s) { return s.url == url; });
}

struct ReaderArgs {
    RunContext* run;
    RunOutcome* outcome;
};

// Reads records into groups and puts them in the ring. firstRecordNumber is the count of input
// records consumed before the group: 1200 records in groups of 500 give 0, 500 and 1000. Records
// skipped after a read error move that count on too, though they are in no group.
long ReaderProc3v(ReaderArgs* args) {
    RunContext& run = *args->run;
    const ProjectSettings& project = *run.project;
    const size_t groupSize =
        static_cast<size_t>(project.SoapBatchSize > 0 ? project.SoapBatchSize : GetSoapBatchSize());
    RecordsForBuffer group;
    std::vector<std::wstring> record;
    int rc = 0, consumed = 0;
    bool end = false;
    while (!end) {
        group.records.clear();
        group.firstRecordNumber = consumed;
        // When the input ends in here, the partly filled group is still handed on below before the
        // outer loop stops, like the last 200 of 1200 records.
        while (group.records.size() < groupSize) {
            std::string error;
            gRunMonitor.Reading(true);
            rc = ReadInputRecord(project, run.input, record, end, error);
            gRunMonitor.Reading(false);
            if (rc) {
                // Counted before the error is reported, so RunReadError gets the one-based number
                // of the bad record. If it returns true, the record is dropped and the same group
                // goes on filling; otherwise the run counts as stopped, but records already
                // gathered are still handed on.
                ++consumed;
                if (RunReadError(project, rc, error, consumed)) continue;
                args->outcome->stopped = true;
                end = true;
                break;
            }
            if (end) break;
            ++consumed;
            group.records.push_back(record);
        }
        // Happens when the input ends exactly on a group boundary or has no records; end is set by
        // then, so this leaves the loop without putting an empty group in the ring.
        if (group.records.empty()) continue;
        args->outcome->read += static_cast<int>(group.records.size());
        if (!gRecordsBuffer.PutFromReader(group)) {
            args->outcome->stopped = true;
            break;
        }
    }
    // Reached on every way out of the loop, after an error or a refused group as well, so the
    // other threads always learn that no more groups will come.
    gRecordsBuffer.EndOfInput();
    return rc;
}

struct WorkerArgs {
    RunContext* run;
    std::string server;  // own server; "" uses the project's
};

// Only the success of the request counts; the property's value is thrown away.
bool TestServer(const ProjectSettings& project, const std::string& url) {
    std::string name = "PAF:Name", value, error;
    return GetSoapServerProperty(ProjectSoapServer(project, url), name, value, error);
}

// Sleeps one wait period in short steps; false when the writer finished or
// the run was aborted meanwhile.
bool WaitPeriod(std::chrono::milliseconds period) {
    const auto until = std::chrono::steady_clock::now() + period;
    while (std::chrono::steady_clock::now() < until) {
        // Looking every 50 ms keeps a worker from holding up the end of the run for a whole
        // period, which can be 5 s.
        if (gRecordsBuffer.WriterFinished() || gRecordsBuffer.Aborted()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return !(gRecordsBuffer.WriterFinished() || gRecordsBuffer.Aborted());
}

// ChooseServer leads to OtherServer, WaitForOwn or GiveUp. A failed OtherServer goes back to
// ChooseServer, and a successful one goes on to WaitForOwn. GiveUp is never run as a step: it ends
// the loop and is handled after it.
enum WorkerState { OwnServer, ChooseServer, OtherServer, WaitForOwn, GiveUp };

// Takes one group at a time and runs the state machine until the group is placed in the ring and
// the own server can be used, the run ends, or time runs out. Each group starts at the own server,
// and markedDown is carried over from group to group.
long ProcessingProc3v(WorkerArgs* args) {
    RunContext& run = *args->run;
    const ProjectSettings& project = *run.project;
    const std::string& own = args->server;
    // The default 300 s gives waits of 5 s, since a quarter would be 75 s; a limit of 2 s gives
    // waits of 500 ms.
    const auto limit = std::chrono::seconds(SoapGiveUpSeconds());
    // Four waits of at most 5 s before the own server is looked at again.
    const auto period = std::min<std::chrono::milliseconds>(std::chrono::seconds(5), limit / 4);
    RecordsForBuffer in, out;
    int slot = 0;
    // True while this worker is the one that turned its server from up to down. Only that worker
    // asks the server whether it is back; others sharing the server just read the flag in the
    // list.
    bool markedDown = false;
    std::vector<std::string> tried;
    std::string other;
    while (gRecordsBuffer.GetForWorker(in, slot)) {
        const size_t count = in.records.size();
        const int first = in.firstRecordNumber;
        out.records.resize(count);
        bool done = false, keepGoing = true;
        const auto started = std::chrono::steady_clock::now();
        int state = OwnServer;
        tried.clear();
        // Returns false only for a communication failure, when nothing was placed and the group
        // may go to another server. A group that a server refused is placed as well and counts as
        // done, so it is not sent again elsewhere.
        auto send = [&](const std::string& url, bool& commError) {
            std::string error;
            int rc = StandardiseGroupViaSoap(project, run.layouts, in.records, out.records, first, count, error, url,
                                             &commError);
            if (rc && commError) return false;
            if (rc) {
                // The server refused the group: its records are logged and
                // counted as failed, and written as the step left them.
                LogRunError("Standardising error " + std::to_string(rc) + ". " + error + ". Input records " +
                                std::to_string(first + 1) + " - " + std::to_string(first + static_cast<int>(count)),
                            false, project);
                for (size_t i = 0; i < count; ++i) RunAddError();
            }
            out.firstRecordNumber = first;
            // The slot must be the one GetForWorker gave for this group, as it ties the result to
            // the group's place in the input order.
            gRecordsBuffer.PutFromWorker(out, slot);
            done = true;
            return true;
        };
        while (keepGoing) {
            bool commError = false;
            switch (state) {
                case OwnServer:
                    if (!send(own, commError)) {
                        MarkServerDown(own, markedDown);
                        state = ChooseServer;
                        break;
                    }
                    keepGoing = false;
                    if (markedDown) {
                        MarkServerUp(own);
                        markedDown = false;
                    }
                    break;
                case ChooseServer:
                    // Measured from when the group was taken, and looked at only here, so a
                    // request or a round of waits in progress runs to its end first.
                    if (std::chrono::steady_clock::now() - started > limit) {
                        state = GiveUp;
                        keepGoing = false;
                        break;
                    }
                    other = FindUpServer(tried, own);
                    if (other.empty()) {
                        state = WaitForOwn;
                        // Forgetting the failed servers lets them all be tried again after the
                        // wait.
                        tried.clear();
                    } else {
                        state = OtherServer;
                    }
                    break;
                case OtherServer:
                    if (!send(other, commError)) {
                        tried.push_back(other);
                        state = ChooseServer;
                    } else {
                        // The group is done, but the worker takes no new one yet: it first waits
                        // for its own server to come back.
                        state = WaitForOwn;
                    }
                    break;
                case WaitForOwn: {
                    for (int i = 0; i < 4 && keepGoing; ++i) keepGoing = WaitPeriod(period);
                    if (!keepGoing) break;
                    bool up;
                    if (markedDown) {
                        up = TestServer(project, own);
                        if (up) {
                            MarkServerUp(own);
                            markedDown = false;
                        }
                    } else {
                        up = IsServerUp(own);
                    }
                    // Up and done takes the next group, up and not done sends this one to the own
                    // server, down and not done looks for another server, and down and done waits
                    // again.
                    if (up && done)
                        keepGoing = false;  // take the next group
                    else if (up)
                        state = OwnServer;
                    else if (!done)
                        state = ChooseServer;
                    break;
                }
                default:
                    keepGoing = false;
            }
        }
        if (state == GiveUp) {
            // The reason is stored before Abort, because the writer reads it once its loop ends
            // and could otherwise miss it. The first reason stored is kept.
            gErrorCountMutex.Lock();
            if (gStopReason.empty()) gStopReason = "SOAP Servers not responding";
            gErrorCountMutex.Unlock();
            if (gRecordsBuffer.Abort()) LogRunError("SOAP Servers not responding. Stopping!", false, project);
            break;
        }
    }
    return 0;
}

// Writes groups as the ring releases them. A record that cannot be written is logged and counted,
// and the loop goes on with the next one.
long WriterProc3v(RunContext* run) {
    const ProjectSettings& project = *run->project;
    RunProgressHeader();
    RecordsForBuffer group;
    int total = 0, shown = 0;
    while (gRecordsBuffer.GetForWriter(group)) {
        for (size_t i = 0; i < group.records.size(); ++i) {
            std::string error;
            gRunMonitor.Writing(true);
            int rc = WriteOutputRecord(project, run->output, run->outputNames, group.records[i], error);
            gRunMonitor.Writing(false);
            if (rc) {
                std::string joined;
                for (size_t k = 0; k < group.records[i].size(); ++k)
                    joined += (k ? "," : "") + WideToAnsi(group.records[i][k], '?');
                LogRunError("Writing error " + std::to_string(rc) + ". " + error + ". Output record: " + joined,
                            false, project);
                RunAddError();
            }
        }
        total += static_cast<int>(group.records.size());
        // With an interval of 1000 and groups of 300, progress shows at 1200 and then at 2400. An
        // interval of zero or less shows it after each group.
        if (project.progressInterval <= 0 || total - shown >= project.progressInterval) {
            RunProgress(total, false);
            shown = total;
        }
    }
    RunProgress(total, true);
    if (gRecordsBuffer.Aborted()) fprintf(stderr, "Processing stopped due to errors\n");
    gErrorCountMutex.Lock();
    const std::string reason = gStopReason;
    gErrorCountMutex.Unlock();
    if (!reason.empty()) LogRunError(reason, true, project);
    return 0;
}

}  // namespace

int SoapGiveUpSeconds() {
    const char* text = getenv("TORMIC_SOAP_GIVE_UP_SECONDS");
    int seconds = text ? atoi(text) : 0;
    return seconds > 0 ? seconds : 300;
}

void SetSoapServers(const std::vector<SoapServer>& servers) {
    std::lock_guard<std::mutex> lock(gSoapServersMutex);
    mvSoapServers = servers;
}

std::vector<SoapServer> SoapServers() {
    std::lock_guard<std::mutex> lock(gSoapServersMutex);
    return mvSoapServers;
}

// Tells whether the server is listed; markedDown tells whether this call changed it. If two
// workers lose the same server, the first gets true and the second false. For an unlisted URL
// markedDown is left as it was.
bool MarkServerDown(const std::string& url, bool& markedDown) {
    std::lock_guard<std::mutex> lock(gSoapServersMutex);
    auto it = FindServer(url);
    if (it == mvSoapServers.end()) return false;
    markedDown = !it->down;
    it->down = true;
    return true;
}

bool MarkServerUp(const std::string& url) {
    std::lock_guard<std::mutex> lock(gSoapServersMutex);
    auto it = FindServer(url);
    if (it == mvSoapServers.end()) return false;
    it->down = false;
    return true;
}

bool IsServerUp(const std::string& url) {
    std::lock_guard<std::mutex> lock(gSoapServersMutex);
    auto it = FindServer(url);
    return it != mvSoapServers.end() && !it->down;
}

// Moving the choice to the end spreads groups over the servers: from u1, u2, u3 with own u1 the
// first call gives u2 and leaves u1, u3, u2, so the next gives u3.
std::string FindUpServer(const std::vector<std::string>& tried, const std::string& own) {
    std::lock_guard<std::mutex> lock(gSoapServersMutex);
    for (auto it = mvSoapServers.begin(); it != mvSoapServers.end(); ++it) {
        if (it->down || it->url == own || std::find(tried.begin(), tried.end(), it->url) != tried.end()) continue;
        // Copied first, since erase destroys the entry and invalidates the iterator; returning at
        // once keeps the loop from using it again.
        SoapServer chosen = *it;
        mvSoapServers.erase(it);
        mvSoapServers.push_back(chosen);
        return chosen.url;
    }
    return "";
}

// r is the pass and s the server within it; a server takes a worker in pass r only if it has more
// than r connections. Counts 2 and 1 with three workers give first, second, first.
void AssignServers(const ProjectSettings& project, std::vector<std::string>& workerUrls) {
    const std::vector<std::string>& urls = project.serverUrls;
    const std::vector<int>& connections = project.serverConnections;
    if (connections.empty()) return;
    const size_t servers = std::min(urls.size(), connections.size());
    const int workers = static_cast<int>(workerUrls.size());
    size_t s = 0;
    int r = 0;
    for (std::string& url : workerUrls) {
        // The bound on r ends the search once all connections are used up. A worker left over
        // keeps "" and so calls the project's server.
        while (url.empty() && r <= workers && servers > 0) {
            if (r < connections[s]) url = urls[s];
            if (++s >= servers) {
                s = 0;
                ++r;
            }
        }
    }
    std::map<std::string, int> counts;
    for (const std::string& url : workerUrls)
        if (!url.empty()) ++counts[url];
    for (const auto& [url, n] : counts)
        fprintf(stderr, "%2d thread%c calling server: %s\n", n, n == 1 ? ' ' : 's', url.c_str());
    // A server with connections is listed even when no worker was assigned to it, so it can still
    // take over groups. One with 0 connections is left out.
    std::vector<SoapServer> list;
    for (size_t i = 0; i < servers; ++i)
        if (connections[i] != 0) list.push_back({urls[i], false});
    SetSoapServers(list);
}

int RunSoapThreads(RunContext& run, RunOutcome& outcome) {
    const unsigned workers = static_cast<unsigned>(run.project->threadCount);
    gErrorCount = 0;
    gStopReason.clear();
    // AssignServers returns early without connection counts and leaves the list alone, so entries
    // of an earlier run have to go first.
    SetSoapServers({});
    if (!gRecordsBuffer.SetSize(workers * kSlotsPerWorker)) {
        fprintf(stderr, "Out of memory\n");
        outcome.stopped = true;
        return ERR_RUN_OUT_OF_MEMORY;
    }
    std::vector<std::string> urls(workers);
    AssignServers(*run.project, urls);
    std::vector<WorkerArgs> workerArgs;
    for (unsigned k = 0; k < workers; ++k) workerArgs.push_back({&run, urls[k]});
    ReaderArgs readerArgs{&run, &outcome};
    std::vector<std::function<void()>> pool;
    // k is captured by value, as each thread needs its own index. workerArgs is captured by
    // reference and must be complete by now, because growing it would move the entries that the
    // threads point to.
    for (unsigned k = 0; k < workers; ++k) pool.push_back([&workerArgs, k] { ProcessingProc3v(&workerArgs[k]); });
    RunAndJoinThreads([&readerArgs] { ReaderProc3v(&readerArgs); }, pool, [&run] { WriterProc3v(&run); });
    // Workers can abort after the reader has finished normally, and then only this line records
    // the stop. The function still returns 0, so callers must look at outcome.stopped.
    if (gRecordsBuffer.Aborted()) outcome.stopped = true;
    gRecordsBuffer.SetSize(0);
    SetSoapServers({});
    return 0;
}
