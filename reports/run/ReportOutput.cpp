/*
 * Shared helpers for the report writers: they build file names, open and finish output files,
 * escape and pad text, format today's date and split paths. A writer calls Create, streams its
 * content without checking each write, and relies on Finish to report whether it all went through.
 */
#include <locale.h>
#include <time.h>

#include <cstring>
#include <string>

#include "reports/run/ReportWriters.h"
#include "reports/spec/RaziVarozuSpec.h"
#include "reports/spec/ReportStates.h"

namespace reportout {

std::string FileName(const char* directory, const char* base, const char* extension) {
    // Whole: a name too long for the system fails to open, with its error.
    return std::string(directory ? directory : "") + base + extension;
}

bool Create(std::ofstream& out, const std::string& name, char* detail) {
    // Binary mode keeps line ends exactly as the writers put them.
    out.open(name, std::ios::binary | std::ios::trunc);
    if (out) return true;
    if (detail) SetText(detail, 255, name.c_str());
    return false;
}

int Finish(std::ofstream& out, const std::string& name, char* detail) {
    // Closing flushes what is still buffered, and the fail state of an earlier write persists, so
    // this one check covers the whole file.
    out.close();
    if (!out.fail()) return 0;
    if (detail) SetText(detail, 255, name.c_str());
    return ERR_RAZIVAROZU_WRITE_FILE;
}

std::string Html(const char* text) {
    std::string s;
    for (const char* p = text; *p; ++p) switch (*p) {
            case '&': s += "&amp;"; break;
            case '<': s += "&lt;"; break;
            case '>': s += "&gt;"; break;
            case '"': s += "&quot;"; break;
            case '\'': s += "&#39;"; break;
            default: s += *p;
        }
    return s;
}

std::string Pad(const std::string& text, size_t width, bool leftAligned) {
    // Longer text is returned whole: a wide figure pushes its row out of line but loses no digits.
    if (text.size() >= width) return text;
    return leftAligned ? text + std::string(width - text.size(), ' ') : std::string(width - text.size(), ' ') + text;
}

}  // namespace reportout

std::string TodaysDate() {
    locale_t locale = (locale_t)0;
    // Takes the first Australian locale installed, since the names differ between systems; the C
    // locale is the fallback.
    for (const char* name : {"en_AU.UTF-8", "en_AU.utf8", "en_AU", "australian"})
        if ((locale = newlocale(LC_TIME_MASK, name, (locale_t)0)) != (locale_t)0) break;
    if (locale == (locale_t)0) locale = newlocale(LC_TIME_MASK, "C", (locale_t)0);
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char text[31] = "";
    if (locale != (locale_t)0) {
        if (strftime_l(text, sizeof text, "%x", &local, locale) == 0) text[0] = 0;
        freelocale(locale);
    }
    return text;
}

void SplitPath(const char* path, std::string& directory, std::string& fileName) {
    const char* cut = nullptr;
    // The last separator of any kind wins and stays with the directory: "C:\jobs\a.txt" gives
    // "C:\jobs\" and "a.txt".
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') cut = p;
    directory = cut ? std::string(path, (size_t)(cut - path + 1)) : std::string();
    fileName = cut ? std::string(cut + 1) : std::string(path);
}
