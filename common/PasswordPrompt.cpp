// Password prompt: the terminal's echo off for one line.

#include "common/PasswordPrompt.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "common/Portability.h"

char* ReadPasswordNoEcho(char* buffer, int size, const char* prompt) {
    if (buffer == nullptr || size <= 0) return nullptr;
    buffer[0] = '\0';
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return nullptr;
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &quiet) != 0) return nullptr;
    if (prompt) {
        fputs(prompt, stderr);
        fflush(stderr);
    }
    if (fgets_(buffer, size, stdin) == nullptr) buffer[0] = '\0';
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return buffer;
}

std::string ReadPasswordLine(const char* prompt) {
    char buffer[1024];
    if (isatty(STDIN_FILENO) && ReadPasswordNoEcho(buffer, sizeof buffer, prompt) != nullptr) {
        std::string password(buffer);
        memset(buffer, 0, sizeof buffer);
        return password;
    }
    if (prompt) {
        fputs(prompt, stderr);
        fflush(stderr);
    }
    if (fgets_(buffer, sizeof buffer, stdin) == nullptr) return "";
    std::string password(buffer);
    memset(buffer, 0, sizeof buffer);
    return password;
}
