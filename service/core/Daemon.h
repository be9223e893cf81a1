#pragma once

// Daemon control shared by the servers: turning the process into a single
// background instance that holds a lock file with its process id, stopping
// that instance from the command line, and ending it on SIGHUP.
//
// Lock files are looked for in the temporary directories "/tmp/", "/var/tmp/"
// and "/usr/tmp/" (an absolute path is tried first as it is). They are opened
// without following a symbolic link, created owner-only, and taken only when
// they are regular files of the running user: a file that another user placed
// under the name is passed over.

#include <sys/types.h>

#include <string>

// Called with "shutdown" on SIGHUP and "error - shutdown" on SIGABRT and SIGSEGV.
using DaemonShutdownCallback = void (*)(const char* reason);
// The program's error log: a message and a system error number (0 for none).
using DaemonErrorLog = void (*)(const char* message, int error);

// Where Daemonize logs its failures; without one they go to the system log.
void SetDaemonErrorLog(DaemonErrorLog log);

// Opens the path (flags and mode as for open(2); O_NOFOLLOW is always added)
// itself when absolute, else (or when that fails) its base name in each
// temporary directory in turn. The path opened goes into opened (PATH_MAX
// bytes, emptied first; may be null). The descriptor, or -1; a path of
// PATH_MAX characters or more is never opened.
int OpenInTempDirs(const char* path, int flags, mode_t mode, char* opened);

// Pins the configuration file found now (PinConfigFile), forks (the parent
// exits with 0), sets the file mode mask to 027, starts a new session, changes
// to the first usable temporary directory, locks the lock file and writes the
// process id into it (a second instance prints "<program>: daemon already
// running" and exits with 1), routes SIGHUP to SignalHandler and points
// standard input, output and error at /dev/null. With verbose each step is
// announced on standard error first.
//
// With SetDaemonWaitsUntilReady the parent stays until the daemon calls
// DaemonReady and then exits with 0; a daemon that ends before that makes the
// parent exit with its exit status (1 when that is 0, or when a signal ended
// it). Until then the daemon keeps the standard streams of the process that
// started it, so that what it prints about a failed start reaches there.
void Daemonize(const char* programName, const char* lockFile, bool verbose, DaemonShutdownCallback callback);

// Set before Daemonize: whether its parent waits for DaemonReady (off by default).
void SetDaemonWaitsUntilReady(bool wait);

// Called by a waiting daemon once it serves: its standard streams are pointed
// at /dev/null, and then the parent is told and exits with 0. Nothing
// otherwise, and nothing the second time.
void DaemonReady();

// True while the process's standard error is still that of the process that
// started it: before Daemonize, and in a waiting daemon until DaemonReady. A
// daemon's error log then shows its errors there as well. False while
// Daemonize logs a failure it has written on standard error itself.
bool DaemonStillAttached();

// A path relative to the working directory made absolute, so that it names
// the same file after Daemonize has changed directory; an empty or absolute
// path is kept as it is.
void MakePathAbsolute(std::string& path);

// Sends SIGHUP to the running instance: 0 when sent; -2 no lock file, -3 not
// locked, -4 the lock test failed, -5 the file cannot be read, -6 no process id
// in it (or not that of the process holding the lock), -7 the signal was not
// sent (or the holder is not this program).
int StopDaemon(const char* programName, const char* lockFile);

// The daemon's handler of SIGHUP (and, with a callback, SIGABRT and SIGSEGV; with
// a stop request, SIGALRM).
void SignalHandler(int signalNumber);

// Asks the program to stop in its own orderly way. It runs inside the signal
// handler, so it may only do what is safe there: set a flag, shut sockets down.
using DaemonStopRequest = void (*)();

// Set before Daemonize: SIGHUP then calls request instead of ending the
// process at once, and the program calls EndDaemon when its orderly shutdown
// is done. When that has not happened within graceSeconds, or when a second
// SIGHUP comes, the process ends as it does without a request. Null restores
// the immediate end.
void SetDaemonStopRequest(DaemonStopRequest request, unsigned graceSeconds);

// True once SIGHUP has asked a daemon with a stop request to stop.
bool DaemonStopRequested();

// Removes the lock file that Daemonize locked in this process, when its name
// still leads to that file (never a file of another instance put under the
// name meanwhile); nothing otherwise. Safe inside a signal handler.
void RemoveDaemonLockFile();

// Ends the daemon as SIGHUP does without a stop request: logs "daemon
// shutdown", calls the shutdown callback with "shutdown", removes the lock
// file and ends the process with status 0.
[[noreturn]] void EndDaemon();
