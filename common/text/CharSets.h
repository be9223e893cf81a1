// Character-set coders between byte strings in UTF-8, byte strings in
// Windows-1252 and wide strings (one code point per 32-bit wchar_t).
//
// Every conversion goes through the coders and the fixed Windows-1252 table
// here, never through the process locale. All functions are reentrant and
// keep no state.
#pragma once

#include <cstddef>
#include <string>

// Output character set of CharsetConvert.
enum CharsetEnum : int {
  CHARSET_UTF8 = 0,
  CHARSET_WINDOWS1252 = 1,
  CHARSET_ISO8859_1 = 2,
};

// ---------------------------------------------------------------------------
// Byte classes of UTF-8.

// 0x00 to 0x7F.
bool Utf8IsSingle(unsigned char c);
// 0xC2 to 0xF4.
bool Utf8IsLead(unsigned char c);
// 0x80 to 0xBF.
bool Utf8IsContinue(unsigned char c);

// Number of bytes of a NUL-terminated text that are not continuation bytes
// (the number of characters of valid UTF-8).
size_t Utf8Strlen(const char* text);
// At the terminator: false, the position stays. Else moves one byte on and
// over any continuation bytes that follow: true.
bool Utf8Inc(const char*& pos);
bool Utf8Inc(const char* text, int& index);

// ---------------------------------------------------------------------------
// Decoding UTF-8. A position is moved on past what was read.

// Decodes one sequence. Overlong forms and encoded surrogates are accepted
// and give the value computed; lead bytes 0x80 to 0xBF and 0xF8 to 0xFF,
// missing continuation bytes (the terminator included) and values above
// U+10FFFF are invalid. On failure nothing is stored and pos stays.
bool Utf8Decode(unsigned int& cp, const char*& pos);

bool NextUtf8Char(wchar_t& out, const char*& pos);
bool NextUtf8Char(std::wstring& out, const char*& pos);
// The character's Windows-1252 byte: false when the sequence is invalid (pos
// stays) or when Windows-1252 lacks the character (pos has moved past it).
bool NextUtf8Char(char& out, const char*& pos);
// Tolerant: an invalid sequence gives the value of its first byte, and pos
// moves one byte on.
unsigned int NextUtf8Char(const char*& pos);

// Strict: clears the output; false at the first invalid sequence, with the
// characters before it in the output.
bool ReadUtf8String(std::wstring& out, const char* text);
// The same, stopping at a NUL or after n bytes; a sequence that would run
// past n bytes is invalid.
bool ReadUtf8String(std::wstring& out, const char* text, unsigned long n);
// Strict decoding into Windows-1252: every character must be valid UTF-8 and
// exist in Windows-1252.
bool ReadUtf8String(std::string& out, const char* text);
bool ReadUtf8String(std::string& out, const char* text, unsigned long n);

// Tolerant: each byte that starts no valid sequence becomes the code point
// of its own value.
void ReadUtf8StringTolerant(std::wstring& out, const char* text);
// Tolerant into Windows-1252: an invalid byte is copied unchanged; a valid
// character that Windows-1252 lacks becomes 0x7F.
void ReadUtf8StringTolerant(std::string& out, const char* text);

// Tolerant decoding of the whole string into a new wide string.
std::wstring Utf8ToWide(const std::string& text);

// Decodes into UTF-16 code units (a supplementary code point as a surrogate
// pair). An invalid byte gives false when not tolerant, else the unit of the
// byte's own value.
bool Utf8ToUtf16(std::wstring& out, const char* text, bool tolerant);

// ---------------------------------------------------------------------------
// Encoding UTF-8 and UTF-16.

// Writes the 1 to 4 bytes of one code point (surrogates in their three-byte
// form) without a terminator and returns their number; 0 and nothing written
// for a value above U+10FFFF.
int WideCharToUtf8(char* buf, wchar_t cp);

// UTF-8 form of a wide text. A high surrogate followed by a low surrogate is
// combined into one code point; a lone surrogate is written in its three-byte
// form; values above U+10FFFF are left out.
std::string WideToUtf8(const wchar_t* text);
std::string WideToUtf8(const std::wstring& text);

std::string StringToUtf8(const wchar_t* text);
std::string StringToUtf8(const std::wstring& text);
// A byte text is taken as Windows-1252.
std::string StringToUtf8(const char* text);
std::string StringToUtf8(const std::string& text);

// UTF-8 form of a wide text; a byte text is copied unchanged.
std::string ToUtf8IfWide(const wchar_t* text);
std::string ToUtf8IfWide(const std::wstring& text);
std::string ToUtf8IfWide(const char* text);
std::string ToUtf8IfWide(const std::string& text);

void ToUtf8IfDestNotWide(std::string& dst, const std::wstring& src);
void ToUtf8IfDestNotWide(std::wstring& dst, const std::wstring& src);

// Every byte 0x80 to 0xFF becomes the UTF-8 form of its Windows-1252 code
// point; other bytes stay.
std::string Windows1252ToUtf8(std::string text);
// The same inside a caller buffer of size bytes holding the text and its
// terminator: a byte whose UTF-8 form no longer fits stays unchanged. Never
// writes past size bytes. Always true.
bool Windows1252ToUtf8(char* text, unsigned long size);

// Clears, then appends each code point of the NUL-terminated array as one
// unit (below 0x10000) or a surrogate pair (0x10000 to 0x10FFFE); U+10FFFF
// and larger values are left out.
void Utf32ToUtf16(std::wstring& out, const unsigned int* cps);
void Utf32ToUtf16(std::wstring& out, unsigned int cp);
// The string becomes the one character cp.
void Utf32ToWide(std::wstring& out, unsigned int cp);

// ---------------------------------------------------------------------------
// Windows-1252.

// Code point of a byte.
wchar_t CharAnsiToWide(unsigned char c);
// Byte of a code point: false, and out unchanged, for a code point that
// Windows-1252 lacks (U+0080 to U+009F included).
bool CharWideToAnsi(char& out, wchar_t cp);
bool CanWideToAnsi(const wchar_t* text);

// Each character by CharWideToAnsi, repl where Windows-1252 lacks it.
std::string WideToAnsi(const wchar_t* text, char repl);
std::string WideToAnsi(const std::wstring& text, char repl);
// Converts up to and including the terminator into a buffer of at least
// wcslen(src) + 1 bytes; false at the first character that Windows-1252
// lacks (the bytes before it written, no terminator).
bool WideToAnsi(char* dst, const wchar_t* src);
// False at the first character that Windows-1252 lacks; dst then holds the
// bytes converted before it.
bool WideToAnsi(std::string& dst, const std::wstring& src);

// n bytes (a NUL among them converts too).
std::wstring AnsiToWide(const char* text, unsigned long n);
std::wstring AnsiToWide(const char* text);
std::wstring AnsiToWide(const std::string& text);
// Converts a NUL-terminated text into a caller array of at least
// strlen(src) + 1 wide characters and terminates it.
void AnsiToStringC(wchar_t* dst, const char* src);

// ---------------------------------------------------------------------------
// UCS-2: two bytes per character, no byte-order mark, no terminator. A wide
// text gives the low 16 bits of each code point; a byte text gives each
// byte's own value (ISO-8859-1).
std::string UnicodeToUCS2LE(const std::wstring& text);
std::string UnicodeToUCS2LE(const wchar_t* text);
std::string UnicodeToUCS2LE(const std::string& text);
std::string UnicodeToUCS2LE(const char* text);
std::string UnicodeToUCS2BE(const std::wstring& text);
std::string UnicodeToUCS2BE(const wchar_t* text);
std::string UnicodeToUCS2BE(const std::string& text);
std::string UnicodeToUCS2BE(const char* text);

// ---------------------------------------------------------------------------
// Guessing whether bytes are UTF-8: true for a leading byte-order mark,
// false without any valid multi-byte sequence, else true when the invalid
// sequences are fewer than (valid sequences / ratio). ratio is at least 1.
bool IsBufferUtf8(const char* buf, unsigned long len, int ratio);
bool IsStringUtf8(const char* text, int ratio);
bool IsStringUtf8(const std::string& text, int ratio);

// ---------------------------------------------------------------------------
// Output character sets: UTF-8; Windows-1252 with repl for what it lacks;
// ISO-8859-1 (code points below 256) with repl for the others. Any other
// value gives an empty string.
std::string CharsetConvert(const std::wstring& text, CharsetEnum charset, char repl);
// One output byte per character, repl wherever convert returns false.
std::string ConvertFromWide(const std::wstring& text, bool (*convert)(char&, wchar_t), char repl);

// ---------------------------------------------------------------------------
// String-type overloads for template code: one name with a narrow and a wide
// destination or source. Same-kind overloads copy without conversion.

void AnsiToString(std::string& dst, const char* text);
void AnsiToString(std::wstring& dst, const char* text);
void AnsiToString(std::string& dst, const char* text, unsigned long n);
void AnsiToString(std::wstring& dst, const char* text, unsigned long n);

void AnsiToChar(char& dst, char c);
void AnsiToChar(wchar_t& dst, char c);

bool CharToAnsi(char& dst, char src);
bool CharToAnsi(char& dst, wchar_t src);

bool StringToAnsi(char* dst, const char* src);
bool StringToAnsi(char* dst, const wchar_t* src);
bool StringToAnsi(std::string& dst, const std::string& src);
bool StringToAnsi(std::string& dst, const std::wstring& src);
std::string StringToAnsi(const char* src, char repl);
std::string StringToAnsi(const std::string& src, char repl);
std::string StringToAnsi(const wchar_t* src, char repl);
std::string StringToAnsi(const std::wstring& src, char repl);

std::wstring StringToWide(const std::string& src);
std::wstring StringToWide(const std::wstring& src);

void AnsiToStringC(char* dst, const char* src);
