/*
 * Holds a path as one byte string, to which wide text is converted on the way in, and cuts it at
 * "/" and ".". The Extract and Remove methods return new paths, while the assigning and appending
 * operators and AddTrailingPathDivider change the object and return it.
 */
#include "common/files/QZPath.h"

#include "common/text/CharSets.h"

std::string QZ_Path::ConvertFromOtherType(const std::wstring& text) {
    return WideToUtf8(text);
}

std::wstring QZ_Path::ConvertToOtherType(const std::string& text) {
    std::wstring out;
    // A path with a NUL inside cannot be strict UTF-8 text as a whole.
    if (text.find('\0') == std::string::npos && ReadUtf8String(out, text.c_str())) return out;
    return AnsiToWide(text);
}

QZ_Path& QZ_Path::operator=(const std::string& text) {
    sPath = text;
    return *this;
}

QZ_Path& QZ_Path::operator=(const std::wstring& text) {
    sPath = ConvertFromOtherType(text);
    return *this;
}

QZ_Path& QZ_Path::operator=(const char* text) {
    // Null gives an empty path here. The appending operators make no such check and need a real
    // string.
    sPath = text ? text : "";
    return *this;
}

QZ_Path& QZ_Path::operator=(const wchar_t* text) {
    sPath = text ? ConvertFromOtherType(text) : std::string();
    return *this;
}

QZ_Path& QZ_Path::operator+=(const QZ_Path& other) {
    sPath += other.sPath;
    return *this;
}

QZ_Path& QZ_Path::operator+=(const std::string& text) {
    sPath += text;
    return *this;
}

QZ_Path& QZ_Path::operator+=(const std::wstring& text) {
    sPath += ConvertFromOtherType(text);
    return *this;
}

QZ_Path& QZ_Path::operator+=(const char* text) {
    sPath += text;
    return *this;
}

QZ_Path& QZ_Path::operator+=(const wchar_t* text) {
    sPath += ConvertFromOtherType(text);
    return *this;
}

QZ_Path& QZ_Path::AddTrailingPathDivider() {
    // An empty path stays empty, since "/" alone would name the root.
    if (!sPath.empty() && sPath.back() != '/') sPath += '/';
    return *this;
}

QZ_Path QZ_Path::ExtractFilePath() const {
    size_t slash = sPath.rfind('/');
    if (slash == std::string::npos) return QZ_Path();
    // The slash stays with the directory: "a/b.txt" splits into "a/" and "b.txt", which join to
    // the same path again.
    return QZ_Path(sPath.substr(0, slash + 1));
}

QZ_Path QZ_Path::ExtractFileName() const {
    size_t slash = sPath.rfind('/');
    if (slash == std::string::npos) return *this;
    return QZ_Path(sPath.substr(slash + 1));
}

// The last "." starts an extension only when no "/" follows it.
static size_t ExtensionStart(const std::string& text) {
    size_t dot = text.rfind('.');
    // In "a.d/b" the dot belongs to a directory, so there is no extension.
    if (dot == std::string::npos || text.find('/', dot) != std::string::npos) return std::string::npos;
    return dot;
}

QZ_Path QZ_Path::ExtractExtension() const {
    size_t dot = ExtensionStart(sPath);
    if (dot == std::string::npos) return QZ_Path();
    // The dot is kept: "x.tar.gz" gives ".gz", and RemoveExtension leaves "x.tar". For ".x" the
    // whole name is the extension.
    return QZ_Path(sPath.substr(dot));
}

QZ_Path QZ_Path::RemoveExtension() const {
    size_t dot = ExtensionStart(sPath);
    if (dot == std::string::npos) return *this;
    return QZ_Path(sPath.substr(0, dot));
}

QZ_Path operator+(const QZ_Path& a, const QZ_Path& b) {
    QZ_Path r(a);
    r += b;
    return r;
}
