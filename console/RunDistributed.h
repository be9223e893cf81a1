#pragma once
// The threaded SOAP run of a project: reader, workers that send groups of
// records to SOAP servers in BatchStan requests, and the writer that keeps
// input order. In a distributed run each worker has a server of its own; a
// worker whose server stops answering hands its group to another server and
// uses its own again once it answers.

#include <string>
#include <vector>

#include "console/RunThreads.h"

// One entry of the shared server list.
struct SoapServer {
    std::string url;
    bool down = false;
};

// Gives each worker a server URL by the servers' connection counts (one
// connection of every server per pass), prints the " n threads calling
// server:" summary and fills the shared server list. Nothing without servers.
void AssignServers(const ProjectSettings& project, std::vector<std::string>& workerUrls);

// The shared list's operations; each holds the list's lock for its whole run.
bool MarkServerDown(const std::string& url, bool& markedDown);
bool MarkServerUp(const std::string& url);
bool IsServerUp(const std::string& url);
// The first server that is up, is not own and not in tried (moved to the
// end of the list), or "".
std::string FindUpServer(const std::vector<std::string>& tried, const std::string& own);
void SetSoapServers(const std::vector<SoapServer>& servers);
std::vector<SoapServer> SoapServers();

// How long a group is tried across servers before the run stops, in
// seconds: 300, or TORMIC_SOAP_GIVE_UP_SECONDS when set to a positive number.
int SoapGiveUpSeconds();

// The reader, the SOAP workers and the writer, joined by a ring of groups.
int RunSoapThreads(RunContext& run, RunOutcome& outcome);
