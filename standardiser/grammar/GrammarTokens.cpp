// Token definitions: the lines of the "GRAMMAR" section, with their kinds,
// qualifiers, table options, composed tokens and action blocks.

#include <cstring>
#include <string>

#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarLex.h"
#include "standardiser/grammar/GrammarReader.h"

namespace {

struct KindWord {
    const char* sWord;
    int iKind;
};

// The order of the rows does not matter, though some words begin with others: IsKeyword needs
// equal lengths, so WORD never matches WORDOF.
const KindWord kKindWords[] = {
    {"TABLE", TokenDef::kTable},
    {"TABLE_SINGLE_WORDS", TokenDef::kTableSingleWords},
    {"WORD", TokenDef::kWord},
    {"NUMBER", TokenDef::kNumber},
    {"NUMBER_SIZE_RANGE", TokenDef::kNumberSizeRange},
    {"NUMBER_RANGE", TokenDef::kNumberRange},
    {"WORD_SIZE_RANGE", TokenDef::kWordSizeRange},
    {"ALPHANUM", TokenDef::kAlphanum},
    {"ALPHANUM_SIZE_RANGE", TokenDef::kAlphanumSizeRange},
    {"WORDOF", TokenDef::kWordOf},
    {"WORDOF_SIZE_RANGE", TokenDef::kWordOfSizeRange},
    {"LETTER_WORDOF", TokenDef::kLetterWordOf},
    {"LETTER_WORDOF_SIZE_RANGE", TokenDef::kLetterWordOfSizeRange},
    {"WORD2", TokenDef::kWord2},
    {"ORDINAL", TokenDef::kOrdinal},
    {"WORDOF2", TokenDef::kWordOf2},
    {"WORDOF2_SIZE_RANGE", TokenDef::kWordOf2SizeRange},
    {"ORDINAL2", TokenDef::kOrdinal2},
    {"REGEX1", TokenDef::kRegex1},
    {"TABLE_CHARACTERS", TokenDef::kTableCharacters},
    {"TABLE_ENDS_IN", TokenDef::kTableEndsIn},
};

// On -1 the caller tries a quoted text or constant and then names of earlier definitions. A kind
// word therefore wins over a definition of the same name in that first place.
int FindKind(const char* word, const char* end) {
    for (const KindWord& k : kKindWords)
        if (IsKeyword(word, end, k.sWord)) return k.iKind;
    return -1;
}

// The case words of "WORD2", in the order of their values 1 to 4.
int FindCaseWord(const char* word, const char* end) {
    static const char* const kCases[] = {"UPPERCASE", "LOWERCASE", "MIXEDCASE", "TITLECASE"};
    for (int i = 0; i < 4; ++i)
        if (IsKeyword(word, end, kCases[i])) return i + 1;
    return 0;
}

// Gives the first of several definitions with one name. ReadSectionGrammar appends alternatives
// directly after each other and refuses a name used before, so this is also the start of an
// unbroken group.
int FindTokenDef(const std::vector<TokenDef>& list, const char* name, size_t length) {
    for (size_t i = 0; i < list.size(); ++i)
        if (strn1cmp(name, list[i].sName, length) == 0) return static_cast<int>(i);
    return -1;
}

}  // namespace

// Fills the last definition in the list, so the caller must have appended it first. The signs may
// come in any order and be repeated, but DELIMITERS has to follow them, as nothing is read after
// its string. If that string fails, pos stays where it was.
int GrammarReader::ReadQualifiers(const char*& pos, bool checks) {
    TokenDef& def = pGrammar.vTokenDefs.back();
    const char* p = pos;
    for (;;) {
        const char* q = SkipWhiteSpace(p);
        if (*q == '*')
            def.bRepeat = true;
        else if (*q == '<')
            def.bDelimBefore = true;
        else if (*q == '>')
            def.bDelimAfter = true;
        else if (*q == '!')
            def.bScanFromEnd = true;
        else if (*q == '$')
            def.bNothingAfter = true;
        else
            break;
        p = q + 1;
    }
    const char* w = SkipWhiteSpace(p);
    const char* e = GotoWordEnd(w);
    if (IsKeyword(w, e, "DELIMITERS")) {
        p = e;
        int rc = ReadString(def.sDelimiters, p, nullptr);
        if (rc) return rc;
    }
    pos = p;
    if (checks) {
        // "!" cannot go with a "$" written right after the colon, and a "$" among the qualifiers
        // needs "!". So "! $" passes while "$" alone is refused.
        if (def.bScanFromEnd && def.bNothingBefore) return ERR_GRAMMAR_MUTUALLY_EXCLUSIVE;
        if (def.bNothingAfter && !def.bScanFromEnd) return ERR_GRAMMAR_OPTION_NOT_AVAILABLE;
    }
    return 0;
}

// Handles one piece per call: an action block, a name alone, or a definition. sPendingToken
// carries a name from its own line to the line with the colon. A definition is appended before its
// operands are read, because ReadQualifiers works on the last one, so after an error the list can
// end in a half-filled definition.
int GrammarReader::ReadSectionGrammar(const char*& pos) {
    std::vector<TokenDef>& defs = pGrammar.vTokenDefs;
    const char* p = pos;

    // While a name still waits for its colon, a brace is not taken as a block; it falls through to
    // the colon test and gives ERR_GRAMMAR_NO_COLON.
    if (*p == '{' && !sPendingToken[0]) {
        // An action block for the last definition.
        if (defs.empty()) return ERR_GRAMMAR_COMMAND_WITHOUT_TOKEN;
        TokenDef& def = defs.back();
        // Index 0 is a valid action, so a negative value stands for none.
        if (def.iAction >= 0) return ERR_GRAMMAR_DUPLICATE_PROCESS;
        const char* w = SkipWhiteSpace(p + 1);
        const char* e = GotoWordEnd(w);
        if (IsKeyword(w, e, "AS_ABOVE")) {
            int action = -1;
            // Searches backwards from the definition before the last: with 4 definitions i takes
            // 2, 1 and 0. Testing before the decrement keeps the unsigned index from wrapping. The
            // action found is shared by index, and no commands are copied.
            for (size_t i = defs.size() - 1; i-- > 0;)
                if (defs[i].iAction >= 0) {
                    action = defs[i].iAction;
                    break;
                }
            if (action < 0) return ERR_GRAMMAR_ASABOVE_WITHOUT_ABOVE;
            const char* c = SkipWhiteSpace(e);
            if (*c != '}') return ERR_GRAMMAR_NO_END_COMMANDS;
            def.iAction = action;
            pos = c + 1;
            return 0;
        }
        // The action is the index that the next command will get, so it has to be taken before the
        // block's statements are read.
        def.iAction = static_cast<int>(pGrammar.vCommands.size());
        iOpenBlocks = 0;
        iSection = kSectionGrammarAction;
        int rc = ReadStatementLine(p + 1);
        // Whatever the statements gave, the rest of the line is used up and is not read again as a
        // definition.
        pos = p + std::strlen(p);
        return rc;
    }

    // A name alone, a definition with its name, or an alternative.
    if (!sPendingToken[0]) {
        const char* e = GotoWordEnd(p);
        size_t length = static_cast<size_t>(e - p);
        // A length of zero means that the line starts with no name, as in ": NUMBER", which adds
        // an alternative to the definition above.
        if (length > 0) {
            // The longest name has kGrammarNameSize - 1 characters, which leaves room for the
            // terminator.
            if (length >= static_cast<size_t>(kGrammarNameSize)) return ERR_GRAMMAR_NAME_TOO_LONG;
            if (FindTokenDef(defs, p, length) >= 0) {
                SetExtraInfo(p, length);
                return ERR_GRAMMAR_DUP_TOKENDEF;
            }
            std::memcpy(sPendingToken, p, length);
            sPendingToken[length] = 0;
            p = e;
        }
    }
    const char* q = SkipWhiteSpace(p);
    // Only a name just read or still pending may be followed by nothing or a comment; it is then
    // kept for the next call.
    if (sPendingToken[0] && (*q == 0 || *q == '#')) {
        pos = q;
        return 0;
    }
    if (*q != ':') return ERR_GRAMMAR_NO_COLON;
    p = q + 1;

    TokenDef def;
    // The delimiters in force at this point are the default, which a DELIMITERS option later
    // replaces.
    def.sDelimiters = pDelimiters;
    def.iIndex = static_cast<int>(defs.size());
    if (sPendingToken[0]) {
        // The whole array is copied, beyond the terminator too, so sPendingToken must be at least
        // as large as sName.
        std::memcpy(def.sName, sPendingToken, sizeof def.sName);
    } else {
        if (defs.empty()) return ERR_GRAMMAR_NO_TOKENDEF_NAME;
        std::memcpy(def.sName, defs.back().sName, sizeof def.sName);
    }
    // Cleared once the name is copied, so that a following line starting with a colon counts as an
    // alternative.
    sPendingToken[0] = 0;
    // No white space is skipped here, so this "$" must touch the colon.
    if (*p == '$') {
        def.bNothingBefore = true;
        ++p;
    }
    defs.push_back(def);
    // From here on changes must go through t, as def is only the copy's source. Appending another
    // definition while t is in use could leave the reference dangling.
    TokenDef& t = defs.back();

    const char* w = SkipWhiteSpace(p);
    const char* e = GotoWordEnd(w);
    int kind = FindKind(w, e);
    int rc = 0;
    // Only ERR_GRAMMAR_EXPECTING_CONSTANT means that the text is neither quoted nor a constant and
    // must be a list of names. Other errors end the read. The attempt moves r and not p, so the
    // names can be read again from w.
    if (kind < 0) {
        std::wstring text;
        const char* r = w;
        rc = ReadQuotesOrConstant(text, r, nullptr);
        if (rc == 0) {
            if (text.empty()) return ERR_GRAMMAR_EMPTY_QUOTES;
            // A single character is kept in the definition itself, and only longer text goes to
            // the string pool: "A" gives kCharacter and "AB" gives kLiteral.
            if (text.size() == 1) {
                t.iKind = TokenDef::kCharacter;
                t.cChar = text[0];
            } else {
                t.iKind = TokenDef::kLiteral;
                t.sText = pGrammar.AddToStringListU(text.c_str(), text.size());
                if (!t.sText) return ERR_GRAMMAR_STRING_POOL;
            }
            p = r;
            rc = ReadQualifiers(p, true);
            pos = p;
            return rc;
        }
        if (rc != ERR_GRAMMAR_EXPECTING_CONSTANT) return rc;
        t.iKind = TokenDef::kComposed;
        rc = 0;
        p = w;
    } else {
        t.iKind = kind;
        p = e;
    }

    switch (t.iKind) {
        case TokenDef::kComposed: {
            for (;;) {
                const char* n = SkipWhiteSpace(p);
                const char* ne = GotoWordEnd(n);
                size_t length = static_cast<size_t>(ne - n);
                if (length == 0 || IsKeyword(n, ne, "DELIMITERS")) break;
                if (length >= static_cast<size_t>(kGrammarNameSize)) return ERR_GRAMMAR_NAME_TOO_LONG;
                // The definition is already in the list, so the search below would find its own
                // name. As other names must be defined earlier, references only point backwards
                // and cannot form a cycle.
                if (strn1cmp(n, t.sName, length) == 0) return ERR_GRAMMAR_RECURSIVE_TOKENDEF;
                int first = FindTokenDef(defs, n, length);
                if (first < 0) {
                    SetExtraInfo(n, length);
                    return ERR_GRAMMAR_DONT_KNOW_TOKENDEF;
                }
                if (static_cast<int>(t.vSubTokens.size()) >= TokenDef::kMaxSubTokens)
                    return ERR_GRAMMAR_TOOMANY_SUBTOKENS;
                SubToken sub;
                sub.iFirst = first;
                sub.iLast = first;
                // Takes in the alternatives of the same name. If they are at 2, 3 and 4 and this
                // definition is at 5, iLast goes from 2 to 4 and stops before the definition
                // itself.
                while (sub.iLast + 1 < t.iIndex && std::strcmp(defs[static_cast<size_t>(sub.iLast) + 1].sName,
                                                               defs[static_cast<size_t>(first)].sName) == 0)
                    ++sub.iLast;
                p = ne;
                const char* r = SkipWhiteSpace(p);
                // The question mark has to come before the bracket with the destinations.
                if (*r == '?') {
                    sub.bOptional = true;
                    p = r + 1;
                    r = SkipWhiteSpace(p);
                }
                if (*r == '(') {
                    r = SkipWhiteSpace(r + 1);
                    // Reads one to three destinations, where the comma between them may be left
                    // out. "()" gives ERR_GRAMMAR_NO_OUTPUTFIELD, while "(A," gives
                    // ERR_GRAMMAR_MISSING_BRACKET.
                    for (int d = 0;; ++d) {
                        const char* dn = r;
                        const char* de = GotoWordEnd(dn);
                        size_t dl = static_cast<size_t>(de - dn);
                        if (dl == 0) return d == 0 ? ERR_GRAMMAR_NO_OUTPUTFIELD : ERR_GRAMMAR_MISSING_BRACKET;
                        if (dl >= static_cast<size_t>(kGrammarNameSize)) return ERR_GRAMMAR_NAME_TOO_LONG;
                        if (!ReadVariable(dn, de, sub.aDestinations[d])) {
                            SetExtraInfo(dn, dl);
                            return ERR_GRAMMAR_DONTKNOW_DESTINATION;
                        }
                        r = SkipWhiteSpace(de);
                        if (*r == ')') break;
                        // Stops before a fourth destination, so d never goes above 2 as an index
                        // into aDestinations.
                        if (d == 2) return ERR_GRAMMAR_MISSING_BRACKET;
                        if (*r == ',') r = SkipWhiteSpace(r + 1);
                    }
                    p = r + 1;
                }
                t.vSubTokens.push_back(sub);
            }
            if (t.vSubTokens.empty()) return ERR_GRAMMAR_NO_SUBTOKENDEFS;
            for (;;) {
                const char* r = SkipWhiteSpace(p);
                if (*r == '$') {
                    t.bNothingAfter = true;
                    p = r + 1;
                } else if (*r == '@') {
                    t.bJunkAllowed = true;
                    p = r + 1;
                } else if (*r == '~') {
                    t.bAnyOrder = true;
                    p = r + 1;
                    // Digits must touch the tilde, one for each subtoken. With three subtokens
                    // "~201" sets the orders 2, 0 and 1, "~20" lacks a digit and "~2011" has one
                    // too many. A tilde alone sets them all to 0.
                    if (IsDigit(*p)) {
                        for (SubToken& sub : t.vSubTokens) {
                            if (!IsDigit(*p)) return ERR_GRAMMAR_MISSING_ORDER_DIGIT;
                            sub.cOrder = static_cast<char>(*p - '0');
                            ++p;
                        }
                        if (IsDigit(*p)) return ERR_GRAMMAR_TOOMANY_ORDER_DIGITS;
                    } else {
                        for (SubToken& sub : t.vSubTokens) sub.cOrder = 0;
                    }
                } else {
                    break;
                }
            }
            const char* r = SkipWhiteSpace(p);
            const char* re = GotoWordEnd(r);
            if (IsKeyword(r, re, "DELIMITERS")) {
                p = re;
                rc = ReadString(t.sDelimiters, p, nullptr);
            }
            break;
        }

        case TokenDef::kTable:
        case TokenDef::kTableSingleWords:
        case TokenDef::kTableCharacters:
        case TokenDef::kTableEndsIn: {
            const char* n = SkipWhiteSpace(p);
            if (*n == '"') return ERR_GRAMMAR_NOT_SUPPORTED;
            const char* ne = GotoWordEnd(n);
            if (ne == n) return ERR_GRAMMAR_NO_TABLE_NAME;
            // The table must be known by now, because its index is stored and not its name.
            t.iTable = FindTable(n, static_cast<size_t>(ne - n));
            if (t.iTable < 0) {
                SetExtraInfo(n, static_cast<size_t>(ne - n));
                return ERR_GRAMMAR_DONT_KNOW_TABLE;
            }
            p = ne;
            // Tables do not use ReadQualifiers: here signs and option words may be mixed in any
            // order, and "*" is not among them.
            for (;;) {
                const char* o = SkipWhiteSpace(p);
                if (*o == '!' || *o == '$' || *o == '<' || *o == '>') {
                    (*o == '!'   ? t.bScanFromEnd
                     : *o == '$' ? t.bNothingAfter
                     : *o == '<' ? t.bDelimBefore
                                 : t.bDelimAfter) = true;
                    p = o + 1;
                    continue;
                }
                const char* oe = GotoWordEnd(o);
                if (IsKeyword(o, oe, "DELIMITERS")) {
                    p = oe;
                    rc = ReadString(t.sDelimiters, p, nullptr);
                } else if (IsKeyword(o, oe, "INNER_DELIMITERS")) {
                    p = oe;
                    rc = ReadString(t.sInnerDelimiters, p, nullptr);
                } else if (IsKeyword(o, oe, "CHAR_SET")) {
                    p = oe;
                    rc = ReadString(t.sText, p, nullptr);
                } else if (IsKeyword(o, oe, "TOLERANCE") || IsKeyword(o, oe, "TOLERANCE1") ||
                           IsKeyword(o, oe, "TOLERANCE2")) {
                    // The position stays on the keyword, so that ReadToleranceRule can see which
                    // of the three it is. For TOLERATE it is moved past the word and the last
                    // argument says so.
                    p = o;
                    rc = ReadToleranceRule(p, t.iTolerance, false);
                } else if (IsKeyword(o, oe, "TOLERATE")) {
                    p = oe;
                    rc = ReadToleranceRule(p, t.iTolerance, true);
                } else {
                    break;
                }
                if (rc) return rc;
            }
            // Checked after the loop because CHAR_SET may be written after the "<" or ">" that
            // needs it.
            if ((t.bDelimBefore || t.bDelimAfter) && !t.sText) return ERR_GRAMMAR_OPTION_NOT_AVAILABLE;
            // The same two rules as in ReadQualifiers, applied to plain TABLE only.
            if (t.iKind == TokenDef::kTable) {
                if (t.bScanFromEnd && t.bNothingBefore) return ERR_GRAMMAR_MUTUALLY_EXCLUSIVE;
                if (t.bNothingAfter && !t.bScanFromEnd) return ERR_GRAMMAR_OPTION_NOT_AVAILABLE;
            }
            if ((t.iKind == TokenDef::kTableCharacters || t.iKind == TokenDef::kTableEndsIn) &&
                t.iTolerance != 0)
                return ERR_GRAMMAR_OPTION_NOT_AVAILABLE;
            break;
        }

        case TokenDef::kWord:
        case TokenDef::kNumber:
        case TokenDef::kAlphanum:
            rc = ReadQualifiers(p, true);
            break;

        case TokenDef::kNumberSizeRange:
        case TokenDef::kWordSizeRange:
        case TokenDef::kAlphanumSizeRange:
        case TokenDef::kNumberRange:
            // The last argument is false for NUMBER_RANGE alone; the three size ranges pass true.
            rc = GetRange(t, p, t.iKind != TokenDef::kNumberRange);
            if (!rc) rc = ReadQualifiers(p, true);
            break;

        case TokenDef::kWordOf:
        case TokenDef::kLetterWordOf:
        case TokenDef::kRegex1:
            rc = ReadString(t.sText, p, nullptr);
            if (!rc) rc = ReadQualifiers(p, true);
            break;

        case TokenDef::kWordOfSizeRange:
        case TokenDef::kLetterWordOfSizeRange:
            rc = ReadString(t.sText, p, nullptr);
            if (!rc) rc = GetRange(t, p, true);
            if (!rc) rc = ReadQualifiers(p, true);
            break;

        case TokenDef::kWordOf2:
        case TokenDef::kWordOf2SizeRange:
            // The first string written goes to sText2 and must be read first, since it is passed
            // on to the reading of the second.
            rc = ReadString(t.sText2, p, nullptr);
            if (!rc) rc = ReadString(t.sText, p, t.sText2);
            if (!rc && t.iKind == TokenDef::kWordOf2SizeRange) rc = GetRange(t, p, true);
            if (!rc) rc = ReadQualifiers(p, true);
            break;

        case TokenDef::kOrdinal:
        case TokenDef::kOrdinal2:
            rc = GetRange(t, p, true);
            // The range is optional here. A missing one is stored as 1 to 0, a minimum above the
            // maximum, while other range errors are kept and skip the qualifiers.
            if (rc == ERR_GRAMMAR_NO_RANGE) {
                t.iMin = 1;
                t.iMax = 0;
                rc = 0;
            }
            if (!rc) rc = ReadQualifiers(p, true);
            break;

        case TokenDef::kWord2: {
            const char* c = SkipWhiteSpace(p);
            const char* ce = GotoWordEnd(c);
            if (IsKeyword(c, ce, "NOT")) {
                const char* n = SkipWhiteSpace(ce);
                const char* ne = GotoWordEnd(n);
                int which = FindCaseWord(n, ne);
                if (which == 0) return ERR_GRAMMAR_EXPECTING_CASE_QUAL;
                // The plain case words are 1 to 4 and NOT adds 4, so "NOT LOWERCASE" gives 2 + 4 =
                // 6. An unknown word after NOT is an error, but without NOT it is left for the
                // options below.
                t.iCase = which + 4;
                p = ne;
            } else if (int which = FindCaseWord(c, ce)) {
                t.iCase = which;
                p = ce;
            }
            const char* s = SkipWhiteSpace(p);
            const char* se = GotoWordEnd(s);
            if (IsKeyword(s, se, "SIZE")) {
                p = se;
                rc = GetRange(t, p, true);
                if (rc) return rc;
            }
            // The shared checks are off because WORD2 has its own rule: "!" is refused outright,
            // and "$" is therefore accepted without it.
            rc = ReadQualifiers(p, false);
            if (!rc && t.bScanFromEnd) rc = ERR_GRAMMAR_OPTION_NOT_AVAILABLE;
            break;
        }

        default:
            rc = ERR_SYS_INVALID_TOKENDEF_TYPE;
            break;
    }
    // The position moves even when rc holds an error, whereas the returns inside the switch leave
    // pos where the caller had it.
    pos = p;
    return rc;
}
