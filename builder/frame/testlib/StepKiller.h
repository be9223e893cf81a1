#pragma once

// Runs a program and stops it at a chosen step: its k-th file-changing system
// call (a write to a file other than the standard streams, an open that may
// create or change a file, a rename, an unlink, a link, a folder made or
// removed, a file cut or grown). A seccomp filter hands only those calls to
// this process, which traces the program (its threads and children too) and,
// at the chosen call, sends the signal before the call is made: SIGKILL for
// a kill at that very point, SIGTERM or SIGINT for an operator's stop. With a
// step beyond the last, the run goes to its end and the steps are counted.

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

struct StepRun {
    bool bStopped = false;  // the signal was sent at the chosen step
    bool bExited = false;   // the program ended by itself (its status in iStatus)
    int iStatus = -1;       // exit status, or 128 + the signal that ended it
    long iSteps = 0;        // file-changing calls seen
    std::string sError;     // why the run could not be traced
    // With RunToStep's describe set: each step's call and the paths it names
    // ("renameat a b"), for choosing steps and for messages.
    std::vector<std::string> vSteps;
};

namespace stepkiller {

// The filter: file-changing calls go to the tracer, all others run.
inline bool InstallFilter() {
    constexpr unsigned kWriteFlags = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;
    auto load = [](unsigned offset) { return sock_filter BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset); };
    auto jump = [](unsigned value, unsigned char yes, unsigned char no) {
        return sock_filter BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, yes, no);
    };
    auto ret = [](unsigned value) { return sock_filter BPF_STMT(BPF_RET | BPF_K, value); };
    const unsigned nr = offsetof(seccomp_data, nr);
    const unsigned arg = offsetof(seccomp_data, args);
    std::vector<sock_filter> f;
    f.push_back(load(offsetof(seccomp_data, arch)));
    f.push_back(jump(AUDIT_ARCH_X86_64, 1, 0));
    f.push_back(ret(SECCOMP_RET_ALLOW));
    // Writes to a descriptor above the standard streams.
    for (unsigned call : {SYS_write, SYS_pwrite64, SYS_writev, SYS_pwritev, SYS_pwritev2}) {
        f.push_back(load(nr));
        f.push_back(jump(call, 0, 4));
        f.push_back(load(arg));
        f.push_back(sock_filter BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, 2, 0, 1));
        f.push_back(ret(SECCOMP_RET_TRACE));
        f.push_back(ret(SECCOMP_RET_ALLOW));
    }
    // Opens that may write, by their flags.
    for (auto [call, flags] : {std::pair<unsigned, unsigned>{SYS_open, 1}, {SYS_openat, 2}}) {
        f.push_back(load(nr));
        f.push_back(jump(call, 0, 4));
        f.push_back(load(arg + 8 * flags));
        f.push_back(sock_filter BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kWriteFlags, 0, 1));
        f.push_back(ret(SECCOMP_RET_TRACE));
        f.push_back(ret(SECCOMP_RET_ALLOW));
    }
    for (unsigned call : {SYS_creat, SYS_rename, SYS_renameat, SYS_renameat2, SYS_unlink, SYS_unlinkat, SYS_mkdir,
                          SYS_mkdirat, SYS_rmdir, SYS_link, SYS_linkat, SYS_symlink, SYS_symlinkat, SYS_truncate,
                          SYS_ftruncate, SYS_fallocate, SYS_copy_file_range, SYS_sendfile}) {
        f.push_back(load(nr));
        f.push_back(jump(call, 0, 1));
        f.push_back(ret(SECCOMP_RET_TRACE));
    }
    // Syncs only matter when the machine stops: they succeed at once.
    for (unsigned call : {SYS_fsync, SYS_fdatasync, SYS_sync_file_range, SYS_syncfs, SYS_sync}) {
        f.push_back(load(nr));
        f.push_back(jump(call, 0, 1));
        f.push_back(ret(SECCOMP_RET_ERRNO | 0));
    }
    f.push_back(ret(SECCOMP_RET_ALLOW));
    sock_fprog program{static_cast<unsigned short>(f.size()), f.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}

// A text of the string at the address in the traced thread.
inline std::string ReadText(pid_t tid, unsigned long long address) {
    std::string text;
    char buffer[256];
    for (int part = 0; part < 16; ++part) {
        iovec local{buffer, sizeof buffer};
        iovec remote{reinterpret_cast<void*>(address + text.size()), sizeof buffer};
        const ssize_t n = process_vm_readv(tid, &local, 1, &remote, 1, 0);
        if (n <= 0) break;
        const size_t end = std::string(buffer, static_cast<size_t>(n)).find('\0');
        text.append(buffer, end == std::string::npos ? static_cast<size_t>(n) : end);
        if (end != std::string::npos) break;
    }
    return text;
}

// The folder of a descriptor of the thread ("" for the working directory).
inline std::string FolderOf(pid_t tid, unsigned long long fd) {
    if (static_cast<int>(fd) == AT_FDCWD) return std::string();
    char link[4096];
    const std::string proc = "/proc/" + std::to_string(tid) + "/fd/" + std::to_string(static_cast<int>(fd));
    const ssize_t n = readlink(proc.c_str(), link, sizeof link - 1);
    return n > 0 ? std::string(link, static_cast<size_t>(n)) + "/" : std::string();
}

// "call path [path]" of the call the thread stopped at; a path relative to a
// folder's descriptor is given with the folder.
inline std::string Describe(pid_t tid) {
    user_regs_struct regs{};
    if (ptrace(PTRACE_GETREGS, tid, nullptr, &regs) != 0) return "?";
    const unsigned long long a[] = {regs.rdi, regs.rsi, regs.rdx, regs.r10, regs.r8};
    auto text = [&](int i) {
        const std::string path = ReadText(tid, a[i]);
        const bool at = regs.orig_rax == SYS_openat || regs.orig_rax == SYS_renameat || regs.orig_rax == SYS_renameat2 ||
                        regs.orig_rax == SYS_unlinkat || regs.orig_rax == SYS_mkdirat || regs.orig_rax == SYS_linkat;
        return " " + (at && !path.empty() && path[0] != '/' ? FolderOf(tid, a[i - 1]) : std::string()) + path;
    };
    switch (regs.orig_rax) {
        case SYS_write: return "write " + std::to_string(a[0]);
        case SYS_pwrite64: return "pwrite64 " + std::to_string(a[0]);
        case SYS_writev: return "writev " + std::to_string(a[0]);
        case SYS_open: return "open" + text(0);
        case SYS_openat: return "openat" + text(1);
        case SYS_creat: return "creat" + text(0);
        case SYS_rename: return "rename" + text(0) + text(1);
        case SYS_renameat: return "renameat" + text(1) + text(3);
        case SYS_renameat2: return "renameat2" + text(1) + text(3);
        case SYS_unlink: return "unlink" + text(0);
        case SYS_unlinkat: return "unlinkat" + text(1);
        case SYS_mkdir: return "mkdir" + text(0);
        case SYS_mkdirat: return "mkdirat" + text(1);
        case SYS_rmdir: return "rmdir" + text(0);
        case SYS_link: return "link" + text(0) + text(1);
        case SYS_linkat: return "linkat" + text(1) + text(3);
        case SYS_ftruncate: return "ftruncate " + std::to_string(a[0]);
        default: return "call " + std::to_string(regs.orig_rax);
    }
}

}  // namespace stepkiller

// Runs argv[0] (a path) with its arguments in the folder dir, input from the
// file input (or /dev/null), output to out.txt and err.txt in dir, and sends
// the signal at step stopAt (counted from 1; 0 or beyond the last: none).
// environment: extra "NAME=value" settings of the program; atStep, when
// given, is called at each step with its number, the program's process id and
// the thread that makes the call, while that thread waits (before the call is
// made): true sends the signal there too. With hold, the thread that makes
// the call where the signal is sent waits there until the program ends (a
// signal that another thread handles ends the program at that point).
inline StepRun RunToStep(const std::vector<std::string>& argv, const std::string& dir, long stopAt, int signal,
                         const std::string& input = "/dev/null",
                         const std::vector<std::string>& environment = {}, bool describe = false,
                         const std::function<bool(long, pid_t, pid_t)>& atStep = nullptr, bool hold = false) {
    StepRun run;
    const pid_t child = fork();
    if (child < 0) {
        run.sError = "fork failed";
        return run;
    }
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int in = open(input.c_str(), O_RDONLY);
        const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // A traced program cannot have its leaks checked (the checker traces it too).
        const char* asan = getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", ((asan && *asan ? std::string(asan) + ":" : std::string()) + "detect_leaks=0").c_str(), 1);
        for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
        raise(SIGSTOP);
        if (!stepkiller::InstallFilter()) _exit(124);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        run.sError = "the program did not stop for its tracer";
        return run;
    }
    const long options = PTRACE_O_TRACESECCOMP | PTRACE_O_EXITKILL | PTRACE_O_TRACECLONE | PTRACE_O_TRACEFORK |
                         PTRACE_O_TRACEVFORK | PTRACE_O_TRACEEXEC;
    ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(options));
    ptrace(PTRACE_CONT, child, nullptr, nullptr);
    std::set<pid_t> processes{child};  // the program and the programs it started
    for (;;) {
        const pid_t tid = waitpid(-1, &status, __WALL);
        if (tid < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            if (tid == child) {
                run.bExited = WIFEXITED(status);
                run.iStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                // What it started goes with it.
                for (pid_t p : processes)
                    if (p != child) kill(p, SIGKILL);
                processes.erase(child);
                if (processes.empty()) break;
                continue;
            }
            processes.erase(tid);
            if (processes.empty() && run.iStatus >= 0) break;
            continue;
        }
        if (!WIFSTOPPED(status)) continue;
        const int event = status >> 16;
        const int sig = WSTOPSIG(status);
        if (event == PTRACE_EVENT_SECCOMP) {
            if (describe) run.vSteps.push_back(stepkiller::Describe(tid));
            const bool chosen = atStep && !run.bStopped && atStep(run.iSteps + 1, child, tid);
            if (++run.iSteps == stopAt || chosen) {
                run.bStopped = true;
                kill(child, signal);
                if (hold) continue;
            }
            ptrace(PTRACE_CONT, tid, nullptr, nullptr);
            continue;
        }
        if (event == PTRACE_EVENT_FORK || event == PTRACE_EVENT_VFORK) {
            unsigned long started = 0;
            ptrace(PTRACE_GETEVENTMSG, tid, nullptr, &started);
            processes.insert(static_cast<pid_t>(started));
        }
        if (event != 0 || sig == SIGTRAP || (sig == SIGSTOP && tid != child)) {
            // Events, and the first stop of a new thread or process.
            ptrace(PTRACE_CONT, tid, nullptr, nullptr);
            continue;
        }
        ptrace(PTRACE_CONT, tid, nullptr, reinterpret_cast<void*>(static_cast<long>(sig)));
    }
    return run;
}
