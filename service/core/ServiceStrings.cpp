// Byte and wide string copies and the locale conversions of the service.

#include "service/core/ServiceStrings.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

char* strncpyz(char* destination, const char* source, size_t n) {
    strncpy(destination, source, n);
    destination[n] = '\0';
    return destination;
}

wchar_t* wcsncpyz(wchar_t* destination, const wchar_t* source, size_t n) {
    wcsncpy(destination, source, n);
    destination[n] = L'\0';
    return destination;
}

char* wcstombsz(char* destination, const wchar_t* source, size_t n) {
    if (n == 0) return destination;
    size_t written = wcstombs(destination, source, n);
    if (written == static_cast<size_t>(-1))
        destination[0] = '\0';
    else
        destination[written] = '\0';
    return destination;
}

wchar_t* mbstowcsz(wchar_t* destination, const char* source, size_t n) {
    if (n == 0) return destination;
    size_t written = mbstowcs(destination, source, n);
    if (written == static_cast<size_t>(-1))
        destination[0] = L'\0';
    else
        destination[written] = L'\0';
    return destination;
}

wchar_t LocaleCharToWide(char c) {
    wchar_t w;
    if (mbtowc(&w, &c, 1) < 0) return 127;
    return w;
}

char LocaleWideToChar(wchar_t c) {
    char buffer[MB_LEN_MAX];
    if (wctomb(buffer, c) < 0) return 127;
    return buffer[0];
}

namespace {

template <class C>
void Release(C*& p) {
    delete[] p;
    p = nullptr;
}

}  // namespace

bool NewStringCopy(char*& destination, const std::string& source) {
    Release(destination);
    if (source.empty()) return true;
    destination = new char[source.size() + 1];
    memcpy(destination, source.c_str(), source.size() + 1);
    return true;
}

bool NewStringCopy(wchar_t*& destination, const std::wstring& source) {
    Release(destination);
    if (source.empty()) return true;
    destination = new wchar_t[source.size() + 1];
    wmemcpy(destination, source.c_str(), source.size() + 1);
    return true;
}

bool NewStringCopy(wchar_t*& destination, const std::string& source) {
    Release(destination);
    if (source.empty()) return true;
    destination = new wchar_t[source.size() + 1];
    // The destination holds one more element than the count, for the terminator.
    mbstowcsz(destination, source.c_str(), source.size());
    return true;
}

bool NewStringCopy(char*& destination, const std::wstring& source) {
    Release(destination);
    if (source.empty()) return true;
    destination = new char[source.size() + 1];
    wcstombsz(destination, source.c_str(), source.size());
    return true;
}

void AssignString(std::string& target, const char* source) {
    target = source ? source : "";
}

void AssignString(std::wstring& target, const wchar_t* source) {
    target = source ? source : L"";
}

namespace {

std::string Narrowed(const wchar_t* source) {
    if (!source || !*source) return std::string();
    size_t n = wcslen(source) * MB_CUR_MAX;
    std::vector<char> buffer(n + 1);
    wcstombsz(buffer.data(), source, n);
    return buffer.data();
}

std::wstring Widened(const char* source) {
    if (!source || !*source) return std::wstring();
    size_t n = strlen(source);
    std::vector<wchar_t> buffer(n + 1);
    mbstowcsz(buffer.data(), source, n);
    return buffer.data();
}

}  // namespace

void AssignString(std::string& target, const wchar_t* source) {
    target = Narrowed(source);
}

void AssignString(std::wstring& target, const char* source) {
    target = Widened(source);
}

void AppendString(std::string& target, const char* source) {
    if (source) target += source;
}

void AppendString(std::wstring& target, const wchar_t* source) {
    if (source) target += source;
}

void AppendString(std::string& target, const wchar_t* source) {
    target += Narrowed(source);
}

void AppendString(std::wstring& target, const char* source) {
    target += Widened(source);
}

void CatString(wchar_t* buffer, const std::wstring& source) {
    wcscat(buffer, source.c_str());
}

void CatString(wchar_t* buffer, const std::string& source) {
    if (source.empty()) return;
    wchar_t* copy = nullptr;
    NewStringCopy(copy, source);
    if (copy) wcscat(buffer, copy);
    delete[] copy;
}

void CatStringN(wchar_t* buffer, const std::wstring& source, size_t size) {
    size_t length = wcslen(buffer);
    if (source.empty() || length >= size) return;
    wcsncat(buffer, source.c_str(), size - length);
}

void CatStringN(wchar_t* buffer, const std::string& source, size_t size) {
    if (source.empty()) return;
    CatStringN(buffer, Widened(source.c_str()), size);
}

void CatStringN(char* buffer, const std::wstring& source, size_t size) {
    size_t length = strlen(buffer);
    if (source.empty() || length >= size) return;
    std::string narrow = Narrowed(source.c_str());
    strncat(buffer, narrow.c_str(), size - length);
}

std::wstring WidenString(const std::string& text) {
    std::wstring out(text.size(), L'\0');
    for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<unsigned char>(text[i]);
    return out;
}

std::wstring WidenString(const char* text) {
    return WidenString(std::string(text ? text : ""));
}

void WidenStrings(const std::vector<std::string>& texts, std::vector<std::wstring>& out) {
    out.clear();
    for (const std::string& t : texts) out.push_back(WidenString(t));
}

std::string NarrowString(const std::wstring& text) {
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(text[i] & 0xFF);
    return out;
}

int RTrimW_(wchar_t* text) {
    size_t n = wcslen(text);
    while (n > 0 && text[n - 1] == L' ') --n;
    text[n] = L'\0';
    return 0;
}
