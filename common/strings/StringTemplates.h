#pragma once

// Templates over standard strings and vectors: trimming, splitting, joining,
// upper-casing and replacing characters, and vector housekeeping.
//
// A trim or split argument is a single character (char or, for wide strings,
// wchar_t), a NUL-terminated character array (a set of characters), or a
// string of the same kind (also a set of characters).

#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

namespace qz_strings_detail {

template <class C, class D>
bool Matches(C c, D d) requires(std::is_integral_v<D>) {
    using U = std::make_unsigned_t<D>;
    if constexpr (sizeof(D) == 1)
        return c == static_cast<C>(static_cast<U>(d));
    else
        return c == static_cast<C>(d);
}

template <class C, class X>
bool Matches(C c, const X* set) requires(std::is_integral_v<X>) {
    for (; *set; ++set)
        if (Matches(c, *set)) return true;
    return false;
}

template <class C, class X, class T, class A>
bool Matches(C c, const std::basic_string<X, T, A>& set) {
    for (X x : set)
        if (Matches(c, x)) return true;
    return false;
}

template <class S, class D>
void LTrimMe(S& s, const D& d) {
    size_t i = 0;
    while (i < s.size() && Matches(s[i], d)) ++i;
    s.erase(0, i);
}

template <class S, class D>
void RTrimMe(S& s, const D& d) {
    size_t n = s.size();
    while (n > 0 && Matches(s[n - 1], d)) --n;
    s.erase(n);
}

}  // namespace qz_strings_detail

// Trimming: the Me forms change the string in place; the others return a copy.

template <class S>
void TrimMe(S& s) {
    qz_strings_detail::RTrimMe(s, ' ');
    qz_strings_detail::LTrimMe(s, ' ');
}

template <class S, class D>
void TrimMe(S& s, const D& d) {
    qz_strings_detail::RTrimMe(s, d);
    qz_strings_detail::LTrimMe(s, d);
}

template <class S>
void LTrimMe(S& s) {
    qz_strings_detail::LTrimMe(s, ' ');
}

template <class S, class D>
void LTrimMe(S& s, const D& d) {
    qz_strings_detail::LTrimMe(s, d);
}

template <class S>
void RTrimMe(S& s) {
    qz_strings_detail::RTrimMe(s, ' ');
}

template <class S, class D>
void RTrimMe(S& s, const D& d) {
    qz_strings_detail::RTrimMe(s, d);
}

template <class S>
S Trim(const S& s) {
    S r(s);
    TrimMe(r);
    return r;
}

template <class S, class D>
S Trim(const S& s, const D& d) {
    S r(s);
    TrimMe(r, d);
    return r;
}

template <class S>
S LTrim(const S& s) {
    S r(s);
    LTrimMe(r);
    return r;
}

template <class S, class D>
S LTrim(const S& s, const D& d) {
    S r(s);
    LTrimMe(r, d);
    return r;
}

template <class S>
S RTrim(const S& s) {
    S r(s);
    RTrimMe(r);
    return r;
}

template <class S, class D>
S RTrim(const S& s, const D& d) {
    S r(s);
    RTrimMe(r, d);
    return r;
}

// Splitting. n delimiters give n + 1 pieces before empty ones are dropped.

template <class S, class D>
std::vector<S> Split(const S& text, const D& delimiters, bool trim, bool keepEmpties) {
    std::vector<S> out;
    size_t start = 0;
    for (size_t i = 0;; ++i) {
        if (i == text.size() || qz_strings_detail::Matches(text[i], delimiters)) {
            S piece = text.substr(start, i - start);
            if (trim) TrimMe(piece);
            if (keepEmpties || !piece.empty()) out.push_back(std::move(piece));
            if (i == text.size()) break;
            start = i + 1;
        }
    }
    return out;
}

template <class S, class D>
std::vector<S> SplitNoTrim(const S& text, const D& delimiters) {
    return Split(text, delimiters, false, true);
}

template <class S, class D>
std::vector<S> SplitWithTrimNoEmpties(const S& text, const D& delimiters) {
    return Split(text, delimiters, true, false);
}

template <class S, class D>
std::vector<S> SplitNoTrimNoEmpties(const S& text, const D& delimiters) {
    return Split(text, delimiters, false, false);
}

// Joining and changing characters.

template <class S, class Sep>
S Join(const std::vector<S>& items, const Sep& separator) {
    S out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += separator;
        out += items[i];
    }
    return out;
}

// Upper-cases the ASCII letters only; every other character is left alone.
template <class S>
void StrUpperMe(S& s) {
    for (auto& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<typename S::value_type>(c - 'a' + 'A');
}

template <class S>
S StrUpper(S s) {
    StrUpperMe(s);
    return s;
}

template <class S>
void ReplaceCharMe(S& s, char from, char to) {
    for (auto& c : s)
        if (qz_strings_detail::Matches(c, from))
            c = static_cast<typename S::value_type>(static_cast<unsigned char>(to));
}

template <class S>
S ReplaceChar(S s, char from, char to) {
    ReplaceCharMe(s, from, to);
    return s;
}

template <class S>
S ReplaceAnyChar(S s, const char* set, char to) {
    for (auto& c : s)
        if (qz_strings_detail::Matches(c, set))
            c = static_cast<typename S::value_type>(static_cast<unsigned char>(to));
    return s;
}

// Every run of two or more blanks becomes one blank.
template <class S>
S RemoveMultipleSpaces(S s) {
    S out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == ' ' && i > 0 && s[i - 1] == ' ')) out += s[i];
    return out;
}

// Vectors.

template <class T>
std::vector<T>& operator+=(std::vector<T>& a, const std::vector<T>& b) {
    a.reserve(a.size() + b.size());
    for (size_t i = 0, n = b.size(); i < n; ++i) a.push_back(b[i]);
    return a;
}

// Sorts ascending and keeps each value once.
template <class T>
void RemoveDuplicates(std::vector<T>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// True when the first n elements are equal pairwise; false when either holds fewer.
template <class T>
bool SameVector(const std::vector<T>& a, const std::vector<T>& b, unsigned int n) {
    if (a.size() < n || b.size() < n) return false;
    for (unsigned int i = 0; i < n; ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

// Whether text begins with prefix, ASCII letters compared without case.
inline bool StartsWithNoCase(const char* text, const char* prefix) {
    return strncasecmp(text, prefix, std::char_traits<char>::length(prefix)) == 0;
}
inline bool StartsWithNoCase(const std::string& text, const char* prefix) {
    return StartsWithNoCase(text.c_str(), prefix);
}
inline bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return StartsWithNoCase(text.c_str(), prefix.c_str());
}
