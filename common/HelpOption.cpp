#include "common/HelpOption.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifndef CORVANE_VERSION
#define CORVANE_VERSION "unknown"
#endif

namespace {

bool HasArgument(int argc, char** argv, const char* a, const char* b = nullptr) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], a) == 0 || (b && std::strcmp(argv[i], b) == 0)) return true;
    return false;
}

}  // namespace

const char* CorvaneVersion() {
    return CORVANE_VERSION;
}

bool AsksForHelp(int argc, char** argv) {
    return HasArgument(argc, argv, "--help", "-h");
}

bool AsksForVersion(int argc, char** argv) {
    return HasArgument(argc, argv, "--version");
}

int PrintVersion(const char* version) {
    std::printf("%s\n", version ? version : CorvaneVersion());
    std::fflush(stdout);
    return 0;
}

bool LooksLikeOption(const char* argument) {
    if (!argument || argument[0] != '-' || argument[1] == '\0') return false;
    const char* digits = argument + 1;
    return !(*digits >= '0' && *digits <= '9') && !(*digits == '.' && digits[1] >= '0' && digits[1] <= '9');
}

void ReportUnknownOption(const char* argument0, const char* option) {
    const char* name = argument0 && *argument0 ? argument0 : "program";
    if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
    std::fprintf(stderr, "%s: unknown option '%s' (--help gives the usage)\n", name, option);
}

void AnswerStandardOptions(int argc, char** argv, const char* usage,
                           std::initializer_list<const char*> known) {
    if (AsksForHelp(argc, argv)) {
        std::printf(usage, argc > 0 ? argv[0] : "");
        std::exit(0);
    }
    if (AsksForVersion(argc, argv)) std::exit(PrintVersion());
    for (int i = 1; i < argc; ++i) {
        if (!LooksLikeOption(argv[i])) continue;
        bool isKnown = false;
        for (const char* option : known) isKnown = isKnown || std::strcmp(argv[i], option) == 0;
        if (isKnown) continue;
        ReportUnknownOption(argv[0], argv[i]);
        std::exit(2);
    }
}

long WholeNumberArgument(const char* argument0, const char* what, const char* text, long least, long most) {
    const char* given = text ? text : "";
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(given, &end, 10);
    if (*given && end && !*end && errno == 0 && value >= least && value <= most) return value;
    const char* name = argument0 && *argument0 ? argument0 : "program";
    if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
    if (most >= INT_MAX)  // a bound of the type only, not worth naming
        std::fprintf(stderr, "%s: %s must be a whole number from %ld, not '%s'\n", name, what, least, given);
    else
        std::fprintf(stderr, "%s: %s must be a whole number from %ld to %ld, not '%s'\n", name, what, least, most,
                     given);
    std::exit(2);
}

void MakeWorkFolderOrExit(const char* argument0, const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!ec && !std::filesystem::is_directory(folder, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
    if (!ec) return;
    const char* name = argument0 && *argument0 ? argument0 : "program";
    if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
    std::fprintf(stderr, "%s: cannot make the work folder '%s': %s\n", name, folder.c_str(), ec.message().c_str());
    std::exit(1);
}
