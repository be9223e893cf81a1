// The preprocessor of the grammar reader: definitions and substitutions,
// imports from the configuration, conditional text and encrypted sections.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "standardiser/grammar/GrammarDeps.h"
#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarLex.h"
#include "standardiser/grammar/GrammarReader.h"
#include "standardiser/sealing/GrammarKey.h"

namespace {

enum Directive {
    kDefine,
    kDefine2,
    kUndef,
    kIf,
    kIfDef,
    kIfNDef,
    kElseIf,
    kElse,
    kEndIf,
    kEncrypted,
    kImport,
    kNoDirective,
};

struct DirectiveName {
    const char* sName;
    Directive iDirective;
};

constexpr DirectiveName kDirectives[] = {
    {"DEFINE", kDefine}, {"DEFINE2", kDefine2},     {"UNDEF", kUndef},   {"IF", kIf},
    {"IFDEF", kIfDef},   {"IFNDEF", kIfNDef},       {"ELSEIF", kElseIf}, {"ELSE", kElse},
    {"ENDIF", kEndIf},   {"ENCRYPTED", kEncrypted}, {"IMPORT", kImport},
};

Directive FindDirective(const char* word, size_t length) {
    for (const DirectiveName& d : kDirectives)
        if (strn1cmp(word, d.sName, length) == 0) return d.iDirective;
    return kNoDirective;
}

// A piece of a definition's value: plain text or the value of a reference.
struct Piece {
    std::string sText;
    bool bReference;
};

// The first and last non-blank characters of the piece are double quotes.
bool IsQuotedPiece(const std::string& text, size_t& first, size_t& last) {
    size_t f = text.find_first_not_of(" \t\n\v\f\r");
    if (f == std::string::npos) return false;
    size_t l = text.find_last_not_of(" \t\n\v\f\r");
    if (text[f] != '"' || text[l] != '"') return false;
    first = f;
    last = l;
    return true;
}

// An odd number of double quotes (not preceded by a backslash) stands before
// the position.
bool InsideQuotes(const char* line, size_t position) {
    unsigned count = 0;
    for (size_t i = 0; i < position; ++i)
        if (line[i] == '"' && !(i > 0 && line[i - 1] == '\\')) ++count;
    return count % 2 == 1;
}

void WipeAndDelete(char* text, size_t length) {
    if (!text) return;
    volatile char* v = text;
    for (size_t i = 0; i < length; ++i) v[i] = 0;
    delete[] text;
}

}  // namespace

bool GrammarReader::IsActive(const ConditionState& state) {
    return state.iState == kConditionTop || state.iState == kConditionIfTaken ||
           state.iState == kConditionElseTaken;
}

int GrammarReader::HandleDirective(const char* line, bool& isDirective, ConditionState& state) {
    const char* p = SkipWhiteSpace(line);
    if (*p != '\\') return 0;
    const char* word = p + 1;
    const char* rest = GotoWordEnd(word);
    Directive directive = FindDirective(word, static_cast<size_t>(rest - word));
    if (directive == kNoDirective) return 0;
    isDirective = true;
    bool active = IsActive(state);
    int rc = 0;

    switch (directive) {
        case kDefine:
        case kDefine2:
            if (!active) return 0;
            rc = ReadDefine(rest, directive == kDefine2);
            break;

        case kUndef: {
            if (!active) return 0;
            const char* n = SkipWhiteSpace(rest);
            const char* e = GotoWordEnd(n);
            if (e == n) return ERR_GRAMMAR_PRE_MISSING_NAME;
            std::string name(n, e);
            auto d = FindInStringStringVector(vDefines, name);
            if (d != vDefines.end()) vDefines.erase(d);
            auto s = FindInStringStringVector(vSubstitutions, name);
            if (s != vSubstitutions.end()) vSubstitutions.erase(s);
            rest = e;
            break;
        }

        case kIf:
        case kIfDef:
        case kIfNDef: {
            state.vStack.push_back(state.iState);
            if (!active) {
                state.iState = kConditionNestedInactive;
                return 0;
            }
            bool result = false;
            if (directive == kIf) {
                const char* w = SkipWhiteSpace(rest);
                const char* e = GotoWordEnd(w);
                rest = e;
                rc = EvaluateCondition(rest, w, static_cast<size_t>(e - w), result);
            } else {
                const char* keyword = directive == kIfDef ? "DEF" : "NDEF";
                rc = EvaluateCondition(rest, keyword, std::strlen(keyword), result);
            }
            if (rc) return rc;
            state.iState = result ? kConditionIfTaken : kConditionIfNotTaken;
            break;
        }

        case kElseIf:
            switch (state.iState) {
                case kConditionIfTaken:
                    state.iState = kConditionElseIfAfterTaken;
                    return 0;
                case kConditionIfNotTaken: {
                    const char* w = SkipWhiteSpace(rest);
                    const char* e = GotoWordEnd(w);
                    rest = e;
                    bool result = false;
                    rc = EvaluateCondition(rest, w, static_cast<size_t>(e - w), result);
                    if (rc) return rc;
                    state.iState = result ? kConditionIfTaken : kConditionIfNotTaken;
                    break;
                }
                case kConditionNestedInactive:
                case kConditionElseIfAfterTaken:
                    return 0;
                default:
                    return ERR_GRAMMAR_PRE_ELSE_WITHOUT_IF;
            }
            break;

        case kElse:
            switch (state.iState) {
                case kConditionIfTaken:
                case kConditionElseIfAfterTaken:
                    state.iState = kConditionElseNotTaken;
                    break;
                case kConditionIfNotTaken:
                    state.iState = kConditionElseTaken;
                    break;
                case kConditionNestedInactive:
                    state.iState = kConditionNestedElse;
                    return 0;
                default:
                    return ERR_GRAMMAR_PRE_ELSE_WITHOUT_IF;
            }
            break;

        case kEndIf:
            if (state.iState == kConditionTop) return ERR_GRAMMAR_PRE_ENDIF_WITHOUT_IF;
            if (state.vStack.empty()) return ERR_SYS_STACK_EMPTY;
            state.iState = state.vStack.back();
            state.vStack.pop_back();
            break;

        case kEncrypted:
            if (!active) return 0;
            state.vStack.push_back(state.iState);
            state.iState = kConditionEncrypted;
            state.sEncrypted.clear();
            state.sEncrypted.reserve(1024);
            break;

        case kImport:
            if (!active) return 0;
            rc = ReadImport(rest);
            break;

        case kNoDirective:
            return 0;
    }
    if (rc) return rc;
    return JunkCheck(rest);
}

int GrammarReader::EvaluateCondition(const char*& pos, const char* word, size_t length, bool& result) {
    if (strn1cmp(word, "DEF", length) == 0 || strn1cmp(word, "NDEF", length) == 0) {
        const char* n = SkipWhiteSpace(pos);
        const char* e = GotoWordEnd(n);
        if (e == n) return ERR_GRAMMAR_PRE_MISSING_NAME;
        size_t nameLength = static_cast<size_t>(e - n);
        bool defined = FindInStringStringVector(vDefines, n, nameLength) != vDefines.end() ||
                       FindInStringStringVector(vSubstitutions, n, nameLength) != vSubstitutions.end();
        result = word[0] == 'D' ? defined : !defined;
        pos = e;
        return 0;
    }

    if (strn1cmp(word, "VERSION", length) == 0) {
        const char* op = SkipWhiteSpace(pos);
        const char* q = op;
        while (*q == '<' || *q == '>' || *q == '=') ++q;
        std::string oper(op, q);
        if (oper.empty()) return ERR_GRAMMAR_MISSING_OPERATOR;
        if (oper != ">" && oper != "<" && oper != ">=" && oper != "<=" && oper != "=" && oper != "<>") {
            SetExtraInfo(oper.c_str());
            return ERR_GRAMMAR_INVALID_OPERATOR;
        }
        long given[4] = {};
        int count = 0;
        while (count < 4) {
            char* end = nullptr;
            long v = std::strtol(q, &end, 10);
            if (end == q) break;
            given[count++] = v;
            q = end;
            if (*q == '.') ++q;
        }
        int version[4];
        GetGrammarLibraryVersion(version[0], version[1], version[2], version[3]);
        int cmp = 0;
        for (int i = 0; i < count && cmp == 0; ++i)
            if (version[i] != given[i]) cmp = version[i] < given[i] ? -1 : 1;
        if (oper == ">")
            result = cmp > 0;
        else if (oper == "<")
            result = cmp < 0;
        else if (oper == ">=")
            result = cmp >= 0;
        else if (oper == "<=")
            result = cmp <= 0;
        else if (oper == "=")
            result = cmp == 0;
        else
            result = cmp != 0;
        pos = q;
        return 0;
    }

    if (strn1cmp(word, "FILE_EXISTS", length) == 0) {
        const char* t = SkipWhiteSpace(pos);
        const char* end = FindUnquotedHash(t, false);
        std::string text = TrimmedText(t, end);
        auto s = FindInStringStringVector(vSubstitutions, text);
        if (s != vSubstitutions.end()) {
            text = s->sValue;
        } else {
            auto d = FindInStringStringVector(vDefines, text);
            if (d != vDefines.end()) text = d->sValue;
        }
        char path[PATH_MAX];
        result = FindGrammarFile(path, text.c_str(), text.size());
        pos = end;
        return 0;
    }

    SetExtraInfo(word, length);
    return ERR_GRAMMAR_DONTKNOW_PRE_IF;
}

int GrammarReader::ReadDefine(const char*& pos, bool substitution) {
    const char* n = SkipWhiteSpace(pos);
    const char* e = GotoWordEnd(n);
    if (e == n) return ERR_GRAMMAR_PRE_MISSING_NAME;
    std::string name(n, e);
    const char* v = SkipWhiteSpace(e);
    const char* end = FindUnquotedHash(v, true);
    std::string value = TrimmedText(v, end);

    // References "[name]" outside double quotes.
    std::vector<Piece> pieces;
    bool quoted = false;
    size_t segment = 0;
    for (size_t i = 0; i < value.size();) {
        char c = value[i];
        if (quoted) {
            if (c == '\\') {
                i += 2;
                continue;
            }
            if (c == '"') quoted = false;
            ++i;
            continue;
        }
        if (c == '"') {
            quoted = true;
            ++i;
            continue;
        }
        size_t close;
        if (c == '[' && (close = value.find(']', i + 1)) != std::string::npos) {
            std::string ref = value.substr(i + 1, close - i - 1);
            const std::string* refValue = nullptr;
            auto d = FindInStringStringVector(vDefines, ref);
            if (d != vDefines.end()) {
                refValue = &d->sValue;
            } else {
                auto s = FindInStringStringVector(vSubstitutions, ref);
                if (s != vSubstitutions.end()) refValue = &s->sValue;
            }
            if (!refValue) {
                SetExtraInfo(ref.c_str());
                return ERR_GRAMMAR_DONTKNOW_DEFINE;
            }
            if (i > segment) pieces.push_back({value.substr(segment, i - segment), false});
            pieces.push_back({*refValue, true});
            i = close + 1;
            segment = i;
            continue;
        }
        ++i;
    }

    bool anyReference = false;
    for (const Piece& piece : pieces) anyReference |= piece.bReference;
    if (anyReference) {
        if (segment < value.size()) pieces.push_back({value.substr(segment), false});
        if (pieces.size() == 1) {
            value = pieces[0].sText;
        } else {
            bool anyQuoted = false;
            size_t f, l;
            for (const Piece& piece : pieces) anyQuoted |= IsQuotedPiece(piece.sText, f, l);
            std::string joined;
            for (const Piece& piece : pieces) {
                if (!anyQuoted) {
                    joined += piece.sText;
                } else if (IsQuotedPiece(piece.sText, f, l)) {
                    if (l > f) joined += piece.sText.substr(f + 1, l - f - 1);
                } else {
                    for (char c : piece.sText) {
                        if (c == '\\' || c == '"') joined += '\\';
                        joined += c;
                    }
                }
            }
            value = anyQuoted ? "\"" + joined + "\"" : joined;
        }
    }

    DefineOrReplace(substitution ? vSubstitutions : vDefines, name, value);
    pos = end;
    return 0;
}

void GrammarReader::DefineOrReplace(std::vector<StringString>& target, const std::string& name,
                                    const std::string& value) {
    auto d = FindInStringStringVector(vDefines, name);
    if (d != vDefines.end()) vDefines.erase(d);
    auto s = FindInStringStringVector(vSubstitutions, name);
    if (s != vSubstitutions.end()) vSubstitutions.erase(s);
    target.push_back({name, value});
}

const std::string* GrammarReader::LookUpDefine(const char* name, size_t length) const {
    auto d = FindInStringStringVector(vDefines, name, length);
    return d == vDefines.end() ? nullptr : &d->sValue;
}

int GrammarReader::ReadImport(const char*& pos) {
    const char* k = SkipWhiteSpace(pos);
    const char* e = GotoWordEnd(k);
    if (strn1cmp(k, "CORVANE_PATH", static_cast<size_t>(e - k)) != 0) return ERR_GRAMMAR_UNKNOWN_IMPORT;
    const char* n = SkipWhiteSpace(e);
    e = GotoWordEnd(n);
    if (e == n) return ERR_GRAMMAR_PRE_MISSING_NAME;
    std::string name(n, e);
    const char* s = SkipWhiteSpace(e);
    const char* end = FindUnquotedHash(s, false);
    std::string setting = TrimmedText(s, end);
    if (setting.empty()) setting = name;

    std::string value;
    CorvaneConfig config;
    if (!config.OpenKey("Paths", 0)) {
        int error = config.LastError();
        if (error != ERR_REGISTRY_KEY_NOT_FOUND) return error;
    } else if (!config.ReadValue(setting, value)) {
        value.clear();
    }
    DefineOrReplace(vDefines, name, value);
    pos = end;
    return 0;
}

int GrammarReader::ApplyPreprocessDefines(char* line, size_t capacity) {
    for (const StringString& pair : vSubstitutions) {
        const std::string& name = pair.sName;
        const std::string& value = pair.sValue;
        if (name.empty()) continue;
        size_t from = 0;
        for (;;) {
            char* found = std::strstr(line + from, name.c_str());
            if (!found) break;
            size_t at = static_cast<size_t>(found - line);
            size_t after = at + name.size();
            if ((at > 0 && IsWordChar(line[at - 1])) || IsWordChar(line[after]) || InsideQuotes(line, at)) {
                from = at + 1;
                continue;
            }
            size_t length = std::strlen(line);
            if (length - name.size() + value.size() > capacity - 1) return ERR_GRAMMAR_LINE_TOO_LONG;
            std::memmove(line + at + value.size(), line + after, length - after + 1);
            std::memcpy(line + at, value.data(), value.size());
            from = at + value.size();
        }
    }
    return 0;
}

int GrammarReader::ProcessEncryptedSection(char* text, size_t length) {
    unsigned char key[kGrammarKeyLength];
    size_t keyLength = 0;
    int rc = GetGrammarKey(key, keyLength);
    if (rc) return rc;
    char* plain = nullptr;
    size_t plainLength = 0;
    rc = DecryptAndDecompress(text, length, plain, plainLength, key, keyLength);
    volatile unsigned char* wipe = key;
    for (size_t i = 0; i < sizeof key; ++i) wipe[i] = 0;
    if (rc || !plain) {
        WipeAndDelete(plain, plainLength);
        return rc;
    }
    unsigned int savedLine = iLine;
    bool savedEncrypted = bEncrypted;
    bEncrypted = true;
    pGrammar.bHasEncryptedSection = true;
    rc = ReadGrammarLines(nullptr, plain, plainLength);
    iLine = savedLine;
    bEncrypted = savedEncrypted;
    WipeAndDelete(plain, plainLength);
    return rc;
}
