// The small readers that every part of the grammar reader shares: white
// space and words, numbers, ranges, quoted texts with their escapes,
// constants and definitions used as texts, the library-section clauses and
// the grammar file search.

#include <climits>
#include <cstring>
#include <string>

#include "common/strings/PathText.h"
#include "standardiser/grammar/GrammarDeps.h"
#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarLex.h"
#include "standardiser/grammar/GrammarReader.h"

namespace {

// Returns -1 for a character that is no hex digit. The terminating zero gives -1 too, so a loop
// over hex digits stops at the end of the text.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

const char* GrammarReader::SkipWhiteSpace(const char* text) {
    while (IsGrammarSpace(*text)) ++text;
    return text;
}

// A word can't begin with a digit: for "9abc" the result is text itself, which callers read as an
// empty word. Digits after the first character belong to the word.
const char* GrammarReader::GotoWordEnd(const char* text) {
    if (IsDigit(*text)) return text;
    while (IsWordChar(*text)) ++text;
    return text;
}

// Reads a decimal or 0x number and moves pos behind it. The result 0 is ambiguous, so callers
// compare pos before and after: unmoved means that no number was there. "007" gives 7 and moves by
// 3, "abc" gives 0 and moves by 0.
int GrammarReader::AtoI(const char*& pos) {
    const char* p = pos;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        const char* q = p + 2;
        unsigned long long value = 0;
        bool any = false;
        for (int d; (d = HexValue(*q)) >= 0; ++q) {
            any = true;
            if (value <= static_cast<unsigned long long>(LONG_MAX))
                value = value * 16 + static_cast<unsigned>(d);
        }
        // "0x" without a hex digit counts as no number at all. It isn't read as 0 with the x left
        // over.
        if (!any) return 0;
        if (value > static_cast<unsigned long long>(LONG_MAX)) value = LONG_MAX;  // as strtol saturates
        pos = q;
        // Where long has 64 bits, the cast keeps the low 32 bits, so 0xFFFFFFFF comes out as -1.
        return static_cast<int>(static_cast<long>(value));
    }
    bool negative = false;
    // The sign needs a digit directly behind it, so "- 1" is no number. Hex takes no sign: "-0x10"
    // reads as 0 and leaves pos on the x.
    if (*p == '-' && IsDigit(p[1])) {
        negative = true;
        ++p;
    }
    if (!IsDigit(*p)) return 0;
    unsigned int value = 0;  // wraps like the int it stands for, without overflow checks
    while (IsDigit(*p)) value = value * 10u + static_cast<unsigned>(*p++ - '0');
    pos = p;
    return static_cast<int>(negative ? 0u - value : value);
}

// Like AtoI, but a word that names a definition stands for its number. The definition counts only
// if AtoI uses up its whole value: with MAX defined as "30" the word MAX gives 30, while a value
// of "30a" is passed over.
int GrammarReader::AtoI_Define(const char*& pos) const {
    const char* end = GotoWordEnd(pos);
    if (end != pos) {
        auto it = FindInStringStringVector(vDefines, pos, static_cast<size_t>(end - pos));
        if (it != vDefines.end()) {
            const char* value = it->sValue.c_str();
            const char* q = value;
            int n = AtoI(q);
            if (q != value && *q == 0) {
                pos = end;
                return n;
            }
        }
    }
    // Reached for plain numbers, unknown words and definitions that aren't numeric. For a word
    // AtoI leaves pos where it was, which tells the caller that nothing was read.
    return AtoI(pos);
}

// Reads a minimum and an optional maximum into iMin and iMax. The definition and pos change only
// on success, so after an error the caller still has the start of the range.
int GrammarReader::GetRange(TokenDef& definition, const char*& pos, bool positive) const {
    const char* p = SkipWhiteSpace(pos);
    const char* start = p;
    int minimum = AtoI_Define(p);
    if (p == start) return ERR_GRAMMAR_NO_RANGE;
    // Checking the minimum is enough, because a maximum below it is refused further down.
    if (positive && minimum <= 0) return ERR_GRAMMAR_NONPOSITIVE_RANGE;
    p = SkipWhiteSpace(p);
    start = p;
    int maximum = AtoI_Define(p);
    // A single number is a range of one value: "3" becomes 3 to 3. The same happens when an
    // unknown word follows, and pos then stands on that word.
    if (p == start) maximum = minimum;
    if (maximum < minimum) return ERR_GRAMMAR_MAX_LESSTHAN_MIN;
    definition.iMin = minimum;
    definition.iMax = maximum;
    pos = p;
    return 0;
}

// Expects pos on the character behind the backslash and leaves it behind the escape. On an error
// pos stays, and the extra info holds the escape for the message.
int GrammarReader::ReadEscapeChar(const char*& pos, unsigned int& codePoint) {
    char c = *pos;
    switch (c) {
        case '"':
            codePoint = 34;
            break;
        case '\'':
            codePoint = 39;
            break;
        case '?':
            codePoint = 63;
            break;
        case '\\':
            codePoint = 92;
            break;
        case '0':
            codePoint = 0;
            break;
        case 'a':
            codePoint = 7;
            break;
        case 'b':
            codePoint = 8;
            break;
        case 'f':
            codePoint = 12;
            break;
        case 'n':
            codePoint = 10;
            break;
        case 'r':
            codePoint = 13;
            break;
        case 't':
            codePoint = 9;
            break;
        case 'v':
            codePoint = 11;
            break;
        case 'x':
        case 'u':
        case 'U': {
            // The digit count is fixed by the letter, so "\x414" is the character 0x41 followed by
            // a plain 4. Eight digits just fill the 32 bits of value.
            int digits = c == 'x' ? 2 : (c == 'u' ? 4 : 8);
            const char* q = pos + 1;
            unsigned int value = 0;
            for (int i = 0; i < digits; ++i) {
                int d = HexValue(q[i]);
                if (d < 0) {
                    // The escape so far: for "x" up to the bad character, for "u" and
                    // "U" the letter's full width (never past the end of the line).
                    size_t shown = c == 'x' ? static_cast<size_t>(i) + 1 : static_cast<size_t>(digits);
                    size_t available = std::strlen(q);
                    if (shown > available) shown = available;
                    std::string escape = "\\";
                    escape += c;
                    escape.append(q, shown);
                    SetExtraInfo(escape.c_str());
                    return ERR_GRAMMAR_INVALID_HEX_IN_QUOTES;
                }
                value = value * 16 + static_cast<unsigned>(d);
            }
            codePoint = value;
            pos = q + digits;
            return 0;
        }
        default: {
            // When a backslash is the last character of the text, c is 0 and the message holds the
            // backslash alone.
            char escape[3] = {'\\', c, 0};
            SetExtraInfo(escape);
            return ERR_GRAMMAR_INVALID_ESCAPE_CHAR;
        }
    }
    ++pos;
    return 0;
}

// Reads a quoted text and leaves pos behind the closing quote. On an error pos stays at the
// opening quote, but text may already hold the part read so far.
int GrammarReader::ReadQuotes(std::wstring& text, const char*& pos) {
    text.clear();
    if (*pos != '"') return ERR_GRAMMAR_MISSING_CLOSING_QUOTES;
    const char* p = pos + 1;
    for (;;) {
        char c = *p;
        if (c == 0) return ERR_GRAMMAR_MISSING_CLOSING_QUOTES;
        if (c == '"') {
            // A doubled quote stands for one quote character and doesn't end the text: "a""b"
            // gives a"b. This must be tested before the quote is taken as the closing one.
            if (p[1] == '"') {
                text.push_back(L'"');
                p += 2;
                continue;
            }
            pos = p + 1;
            return 0;
        }
        if (c == '\\') {
            ++p;
            unsigned int cp = 0;
            int rc = ReadEscapeChar(p, cp);
            if (rc) return rc;
            // Catches \0 as well as \x00. The texts are handed on as zero-terminated strings, so a
            // zero inside would cut them short.
            if (cp == 0) return ERR_GRAMMAR_NULL_IN_QUOTES;
            std::wstring one;
            Utf32ToWide(one, cp);
            text += one;
            continue;
        }
        wchar_t wc;
        if (bUtf8) {
            // NextUtf8Char moves p itself, over as many bytes as the character has. The other
            // branch converts one byte and has to step by hand.
            if (!NextUtf8Char(wc, p)) return ERR_GRAMMAR_INVALID_CHARACTER;
        } else {
            AnsiToChar(wc, c);
            ++p;
        }
        text.push_back(wc);
    }
}

// Accepts a quoted text, a constant or a definition, looked up in that order, so a constant hides
// a definition of the same name. pos moves only on success. isNumber may be null; it becomes true
// only for an unquoted definition that is a number as a whole.
int GrammarReader::ReadQuotesOrConstant(std::wstring& text, const char*& pos, bool* isNumber) {
    if (isNumber) *isNumber = false;
    const char* p = SkipWhiteSpace(pos);
    if (*p == '"') {
        int rc = ReadQuotes(text, p);
        if (rc == 0) pos = p;
        return rc;
    }
    const char* end = GotoWordEnd(p);
    // A bare number such as 5 ends here too, since a word can't start with a digit.
    if (end == p) return ERR_GRAMMAR_EXPECTING_CONSTANT;
    size_t length = static_cast<size_t>(end - p);
    if (const wchar_t* value = FindConstant(p, length)) {
        text = value;
        pos = end;
        return 0;
    }
    auto it = FindInStringStringVector(vDefines, p, length);
    if (it == vDefines.end()) return ERR_GRAMMAR_EXPECTING_CONSTANT;
    const std::string& value = it->sValue;
    if (!value.empty() && value[0] == '"') {
        const char* q = value.c_str();
        int rc = ReadQuotes(text, q);
        if (rc) return rc;
        // A quoted definition must end at its closing quote. A value like "quoted" more is refused
        // and not cut.
        if (*q) return ERR_GRAMMAR_INVALID_DEFINE;
    } else {
        if (bUtf8) {
            if (!ReadUtf8String(text, value.c_str())) return ERR_GRAMMAR_INVALID_CHARACTER;
        } else {
            AnsiToString(text, value.c_str());
        }
        if (isNumber) {
            const char* q = value.c_str();
            // Only the movement of q matters here, so the number itself is dropped. An empty value
            // leaves q at its start and isn't a number.
            AtoI(q);
            *isNumber = q != value.c_str() && *q == 0;
        }
    }
    pos = end;
    return 0;
}

// The suffix is added before the text goes into the grammar's string list, so "ab" with suffix cd
// shares its entry with a plain "abcd". pooled is set only on success and points into that list.
int GrammarReader::ReadString(const wchar_t*& pooled, const char*& pos, const wchar_t* suffix) {
    std::wstring text;
    int rc = ReadQuotesOrConstant(text, pos, nullptr);
    if (rc) return rc;
    if (suffix) text += suffix;
    const wchar_t* p = pGrammar.AddToStringListU(text.c_str(), text.size());
    if (!p) return ERR_GRAMMAR_STRING_POOL;
    pooled = p;
    return 0;
}

// Compares length characters at word without copying them, as the word is usually part of a longer
// line. The search runs from the front, so the first of two equal names wins, and end() means not
// found.
std::vector<StringString>::const_iterator GrammarReader::FindInStringStringVector(
    const std::vector<StringString>& list, const char* word, size_t length) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (strn1cmp(word, it->sName.c_str(), length) == 0) return it;
    return list.end();
}

std::vector<StringString>::iterator GrammarReader::FindInStringStringVector(std::vector<StringString>& list,
                                                                            const char* word, size_t length) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (strn1cmp(word, it->sName.c_str(), length) == 0) return it;
    return list.end();
}

std::vector<StringString>::const_iterator GrammarReader::FindInStringStringVector(
    const std::vector<StringString>& list, const std::string& name) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->sName == name) return it;
    return list.end();
}

std::vector<StringString>::iterator GrammarReader::FindInStringStringVector(std::vector<StringString>& list,
                                                                            const std::string& name) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->sName == name) return it;
    return list.end();
}

// Without a match, fail keeps its value and pos is left on the first character after the white
// space. The whole word has to match, so FAILED is not taken for FAIL.
bool GrammarReader::ReadFailOrContinue(const char*& pos, bool& fail) {
    const char* p = SkipWhiteSpace(pos);
    const char* e = GotoWordEnd(p);
    size_t n = static_cast<size_t>(e - p);
    if (strn1cmp(p, "FAIL", n) == 0) {
        fail = true;
    } else if (strn1cmp(p, "CONTINUE", n) == 0) {
        fail = false;
    } else {
        pos = p;
        return false;
    }
    pos = e;
    return true;
}

bool GrammarReader::ReadDllErrorType(const char*& pos, DllErrorType& type) {
    const char* p = SkipWhiteSpace(pos);
    const char* e = GotoWordEnd(p);
    size_t n = static_cast<size_t>(e - p);
    if (strn1cmp(p, "ZERO_ERROR", n) == 0) {
        type = DLL_ZERO_ERROR;
    } else if (strn1cmp(p, "NONZERO_ERROR", n) == 0) {
        type = DLL_NONZERO_ERROR;
    } else if (strn1cmp(p, "NO_ERROR", n) == 0) {
        type = DLL_NO_ERROR;
    } else {
        pos = p;
        return false;
    }
    pos = e;
    return true;
}

// Reads CONTINUE, FAIL, TO with a numeric variable, RETURN with a literal, or TO and RETURN
// together in this order. With optional set, finding none of them is no error and leaves action
// and pos as they were.
int GrammarReader::ReadDllErrorAction(const char*& pos, DllErrorAction& action, bool allowTo, bool optional) {
    const char* p = SkipWhiteSpace(pos);
    const char* e = GotoWordEnd(p);
    size_t n = static_cast<size_t>(e - p);
    if (strn1cmp(p, "CONTINUE", n) == 0 || strn1cmp(p, "FAIL", n) == 0) {
        // The word is known to be one of the two, so its first letter decides.
        action.iMode = p[0] == 'C' ? DllErrorAction::kContinue : DllErrorAction::kFail;
        pos = e;
        return 0;
    }
    bool readSomething = false;
    if (allowTo && strn1cmp(p, "TO", n) == 0) {
        action.iMode = DllErrorAction::kTo;
        const char* q = e;
        Operand operand;
        int rc = ReadOperand(q, operand, nullptr);
        if (rc) return rc;
        if (operand.iType != Operand::NUMERICVAR) return ERR_GRAMMAR_EXPECTING_NUMVAR;
        action.iNumericVariable = operand.iValue;
        pos = q;
        readSomething = true;
        // Looks at the next word after TO, because a RETURN may follow. If none does, pos already
        // stands behind the variable.
        p = SkipWhiteSpace(q);
        e = GotoWordEnd(p);
        n = static_cast<size_t>(e - p);
    }
    if (strn1cmp(p, "RETURN", n) == 0) {
        // The mode set by TO above decides whether RETURN stands alone or is joined to it.
        action.iMode =
            action.iMode == DllErrorAction::kTo ? DllErrorAction::kToAndReturn : DllErrorAction::kReturn;
        const char* q = e;
        Operand operand;
        int rc = ReadOperand(q, operand, nullptr);
        if (rc) return rc;
        if (operand.iType != Operand::LITERAL) return ERR_GRAMMAR_EXPECTING_LITERAL;
        action.iLiteral = operand.iValue;
        pos = q;
        readSomething = true;
    }
    return readSomething || optional ? 0 : ERR_GRAMMAR_EXPECTING_ERR_ACTION;
}

// Looks in the grammar directory first, then in the default directory. The copies are PATH_MAX
// bytes long whatever the length of the path, so destination needs that much room.
bool GrammarReader::FindGrammarFile(char* destination, const char* name, size_t length) {
    std::string file(name, length);
    if (file.size() > 2 && file.front() == '"' && file.back() == '"') file = file.substr(1, file.size() - 2);
    char first[PATH_MAX] = {};
    bool firstFits = prependDirectory(first, sGrammarDir, file.c_str(), sizeof first - 1);
    if (firstFits && FileExists_(first)) {
        std::memcpy(destination, first, sizeof first);
        return true;
    }
    // A failed search leaves the first path tried in destination, or an empty text if that path
    // didn't fit.
    std::memcpy(destination, first, sizeof first);
    // The default directory is fetched only while it is still empty, so later searches reuse it.
    if (!sDefaultDir[0] && !FetchDefaultDir()) return false;
    char second[PATH_MAX] = {};
    if (prependDirectory(second, sDefaultDir, file.c_str(), sizeof second - 1) && FileExists_(second)) {
        std::memcpy(destination, second, sizeof second);
        return true;
    }
    return false;
}

int GrammarReader::FetchDefaultDir() {
    return GetGrammarDefaultDir(sDefaultDir, sizeof sDefaultDir) ? 1 : 0;
}

void GrammarReader::SetExtraInfo(const char* text) {
    // A path too long for the text keeps its file's name.
    CopyFittingPaths(sExtraInfo, sizeof sExtraInfo, text);
}

// Takes at most 255 characters and needs one more place for the terminating zero.
void GrammarReader::SetExtraInfo(const char* text, size_t length) {
    StrCopyN(sExtraInfo, text, length < 255 ? length : 255);
}

// Every failure after the size check leaves buffer as an empty text. A value that doesn't fit with
// its terminating zero is refused, since a shortened path would name another directory.
bool GetGrammarDefaultDir(char* buffer, size_t size) {
    if (size == 0) return false;
    buffer[0] = 0;
    CorvaneConfig config;
    if (!config.OpenKey("StanRt", 0)) return false;
    std::string value;
    if (!config.ReadValue("GrammarPath", value)) return false;
    if (value.size() >= size) return false;
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    return true;
}

void GetGrammarLibraryVersion(int& a, int& b, int& c, int& d) {
    a = 5;
    b = 10;
    c = 113;
    d = 1;
}
