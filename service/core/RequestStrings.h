#pragma once

// String, number and URL helpers that the request handlers of the service
// share. "Without regard to case" means ASCII letters compared as by strcasecmp.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Every wide character equal to from (its byte value, sign-extended) becomes to.
void Replace(std::wstring& text, char from, char to);
void ReplaceCharInPlace(std::string& text, char from, char to);
// Every occurrence of from, left to right, becomes to; the search resumes after
// the inserted text. Nothing when either text is empty.
void ReplaceText(std::string& text, const char* from, const char* to);
std::string ReplaceChar(const std::string& text, char from, char to);
std::string DoubleChar(const std::string& text, char c);
// The text in quotes with inner quotes doubled when it holds the delimiter or
// the quote; otherwise the text.
std::string QuoteIfNeeded(const std::string& text, char delimiter, char quote);

std::string IntToString(int value);
std::string SizeToString(size_t value);
std::string HexToString(int value);
// "%.*f" without trailing zeros and then without a trailing ".".
std::string FormatDecimal(int decimals, double value);
// Digits 0-9, a-z, A-Z, "+", "/"; "0" for 0; "" for a negative value or a base
// outside 2 to 64.
std::string ToBase(int64_t value, int base);
// "%d.%d.%d.%d", the first octet in the high byte.
std::string IpToString(uint32_t ip);

const char* StrStrNoCase(const char* text, const char* find);
// Every character an ASCII letter, a digit or "_" (true for "").
bool IsAlphaNumeric(const char* text);
// Field n (from 0) between delimiters; "" when the text has fewer than n delimiters.
std::string GetField(const char* text, int n, char delimiter);
bool EndsWithNoCase(const char* text, const char* end);
int FindStringNoCase(const std::vector<std::string>& list, const char* text);
// Copies a file in binary: 0, or -1 when either file cannot be opened.
int CopyFile(const char* source, const char* target);

// A library's error text as a reply may carry it: every absolute path in it
// ("/srv/grammars/au.grm") cut to its file name ("au.grm"), so that no
// folder of the server is told to a client.
std::string NameFilesOnly(const std::string& text);

// The text with "&", "<", ">", '"' and "'" written as XML entities: fit for
// element text and for attribute values in either quote.
std::string XmlEscape(const std::string& text);

// The URL without its path: cut before the first "/" after "://" (or, without
// "://", before the first "/"); a URL without such a "/" whole.
std::string UrlBase(const std::string& url);

// "+" becomes a blank and "%" with two hex digits the byte of that value; any
// other "%" stays. A decoded "%" is not decoded again.
std::string UrlDecode(std::string text);
// The same decoding of the bytes (which must not lie in out), appended to
// out: a "%" decodes only with two hex digits among these bytes.
void UrlDecodeAppend(std::string& out, const char* text, size_t length);
