#pragma once

// The builder program ambrec: banner, command line and main menu.

// The whole program: its exit status.
int AmbrecMain(int argc, char** argv);
// Prints the usage text (with the long options when asked); 0.
int ShowUsage(bool longOptions);
// Runs the option of the command line, or the main menu; the exit status.
int ProcessCommandLine(int argc, char** argv);
// The main menu, with the raw-data directory given on the command line.
int MainMenu(const char* rawDirectory);
