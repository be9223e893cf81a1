// Password prompt: the terminal's echo off for one line.

#include "common/PasswordPrompt.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "common/Portability.h"

char* ReadPasswordNoEcho(char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return nullptr;
    buffer[0] = '\0';
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return nullptr;
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) != 0) return nullptr;
    if (fgets_(buffer, size, stdin) == nullptr) buffer[0] = '\0';
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    return buffer;
}

std::string ReadPasswordLine(const char* prompt) {
    char buffer[1024];
    if (prompt) {
        fputs(prompt, stderr);
        fflush(stderr);
    }
    if (isatty(STDIN_FILENO) && ReadPasswordNoEcho(buffer, sizeof buffer) != nullptr) {
        std::string password(buffer);
        memset(buffer, 0, sizeof buffer);
        return password;
    }
    if (fgets_(buffer, sizeof buffer, stdin) == nullptr) return "";
    std::string password(buffer);
    memset(buffer, 0, sizeof buffer);
    return password;
}
