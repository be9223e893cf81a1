// tormic -b: reading, resolving and preparing a project for its run.

#include "console/RunStart.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "console/OutputLayout.h"
#include "console/SoapClient.h"
#include "console/Tormic.h"

namespace {

// Asks every server for the connections it suggests: 0 for one that does not
// answer, at least 1 for one that does. The total of all servers.
unsigned AskConnections(const SoapServerSettings& settings, const std::vector<std::string>& servers,
                        std::vector<int>& connections) {
    unsigned total = 0;
    connections.assign(servers.size(), 0);
    for (size_t i = 0; i < servers.size(); ++i) {
        SoapServerSettings server = settings;
        server.url = servers[i];
        std::string name = "PAF:SuggestedMaximumConnections", value, error;
        if (!GetSoapServerProperty(server, name, value, error)) continue;
        int n = ProjectDecimalInt(value, 0);
        if (n <= 0) n = 1;
        connections[i] = n;
        total += static_cast<unsigned>(n);
    }
    return total;
}

}  // namespace

int PrepareProjectRun(ProjectSettings& project, const ProjectRunOptions& options) {
    int code = ResolveOutputFiles(project);
    if (code) return code;
    // After the configuration was read, so that the option wins.
    if (options.ignoreCertificateErrors) project.IgnoreCertificateErrors = true;

    int threads = options.threads;
    std::vector<std::string> servers;
    std::vector<int> connections;
    if (!project.SoapServerUrl.empty()) {
        SoapServerSettings settings = ProjectSoapServer(project, "");
        // Only the project's setting or the command-line option turn the
        // certificate checks off (--nobuf does not).
        settings.ignoreCertificateErrorsOption = project.IgnoreCertificateErrors;
        SendServerGreeting(settings);
        if (options.distributed) {
            std::vector<std::string> grammars;
            for (const ProcessSpec& process : project.processes)
                if (!process.name.empty() &&
                    std::find(grammars.begin(), grammars.end(), process.name) == grammars.end())
                    grammars.push_back(process.name);
            std::string error;
            if (!GetSoapServerList(settings, grammars, servers, error)) {
                fprintf(stderr, "Error in getting list of distributed servers: %s\n", error.c_str());
                return TORMIC_FAILED;
            }
            unsigned total = AskConnections(settings, servers, connections);
            threads = static_cast<int>(threads == 0 ? total : std::min(static_cast<unsigned>(threads), total));
        }
    }
    if (project.SoapServerUrl.empty() && !options.libraryError.empty()) {
        fprintf(stderr, "%s\n", options.libraryError.c_str());
        return TORMIC_FAILED;
    }
    project.threadCount = threads;
    project.soaMode = options.mervishFlags;
    project.progressInterval = options.progressCount;
    project.serverUrls = servers;
    project.serverConnections = connections;
    return 0;
}

int RunProjectFile(const std::string& path, const ProjectRunOptions& options) {
    ProjectSettings project;
    int code = ReadProjectFile(project, path);
    if (code) return code;
    code = PrepareProjectRun(project, options);
    if (code) return code;
    return RunProject(project);
}
