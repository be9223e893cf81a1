#pragma once

// The builder program ambrec: banner, command line and main menu. The frame
// knows no formatter: the program registers the jobs of the formatters'
// menus and command-line options before AmbrecMain runs; an item or option
// without a job answers that it is not available in this version.

// A main-menu item's menu, with the raw-data directory of the command line:
// 0, or the code of a batch run from it that failed (the program then ends
// with a non-zero status, so that a script sees the failure).
using AmbrecMenuJob = int (*)(const char* rawDirectory);
// A command-line job: the arguments after its option; its code is the exit status.
using AmbrecCommandLineJob = int (*)(int count, char** arguments);

// Item: a number of the main menu (1, 2, 3, 4, 5, 7, 8, 9, 12, 14).
void RegisterMenuJob(int item, AmbrecMenuJob job);
// Option: "-a", "-d", "-e", "-g" or a long option such as "--poi"; the
// command line is checked against the option's usage before the job runs.
void RegisterCommandLineJob(const char* option, AmbrecCommandLineJob job);
// Forgets every registered job.
void ClearAmbrecJobs();

// The whole program: its exit status.
int AmbrecMain(int argc, char** argv);
// Prints the usage text (with the long options when asked); returns result
// (0 when the usage was asked for, -1 after a command line that was wrong).
int ShowUsage(bool longOptions, int result = 0);
// Runs the option of the command line, or the main menu; the exit status.
int ProcessCommandLine(int argc, char** argv);
// The main menu, with the raw-data directory given on the command line.
int MainMenu(const char* rawDirectory);
