#pragma once
// tormic -b: a project run from its start to the hand-over to the batch run.

#include <string>

#include "console/ProjectSettings.h"

// The run options of the command line that a project run takes.
struct ProjectRunOptions {
    int threads = 0;          // -m or the configured default; 0 none given
    int mervishFlags = 0;     // 1 --mervish, 2 --mervish-prompt, 4 --mervish-output
    int progressCount = 0;    // -c
    std::string libraryError;  // the standardiser library's load failure; "" when it loaded
    bool distributed = false;
    bool noBuffering = false;
    bool ignoreCertificateErrors = false;
};

// Reads the project, prepares it (PrepareProjectRun) and hands it to
// RunProject: 0, the code of the step that failed, or -1.
int RunProjectFile(const std::string& path, const ProjectRunOptions& options);

// The steps between reading and running: resolves the output files, applies
// the command line, greets the project's SOAP server and, for a distributed
// run, asks it for the servers that share the work and each server for its
// connections; then sets the project's run members. 0, or the failing code.
int PrepareProjectRun(ProjectSettings& project, const ProjectRunOptions& options);

// The batch run of a prepared project.
int RunProject(ProjectSettings& project);
