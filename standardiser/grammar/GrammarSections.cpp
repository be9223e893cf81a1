// The section dispatcher: header lines, global options, the character-set
// switch, statement block headers, library sections, sub-grammars and
// subroutine headers, and the check for junk at the end of a line.

#include <cstdio>
#include <cstring>
#include <string>

#include "standardiser/grammar/GrammarDeps.h"
#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarLex.h"
#include "standardiser/grammar/GrammarReader.h"

namespace {

// A token that runs to the next space or tab (or the end of the line).
const char* TokenEnd(const char* p) {
    while (*p && *p != ' ' && *p != '\t') ++p;
    return p;
}

}  // namespace

// Refuses whatever a reader left unread on the line: only white space or a "#" comment may follow
// pos. The caller must therefore have moved pos past all it consumed, or valid text ends as a
// syntax error.
int GrammarReader::JunkCheck(const char* pos) {
    const char* p = SkipWhiteSpace(pos);
    if (*p == 0 || *p == '#') return 0;
    // Text from an encrypted section is kept off standard output, even with the debug flags set.
    // Warn follows the same rule.
    if ((iDebugFlags & (kDebugConstants | kDebugVerbose)) && !bEncrypted) std::printf("JUNK: %s\n", p);
    return ERR_GRAMMAR_SYNTAX_ERROR;
}

// The format must hold exactly one %s, since text is the only argument passed on.
void GrammarReader::Warn(const char* format, const char* text) const {
    if ((iDebugFlags & kDebugVerbose) && !bEncrypted) std::printf(format, text);
}

// Takes one logical line through three stages: comments and includes first, then statement blocks
// and blocks still waiting for their "{", and last headers and ordinary section lines. The section
// state left by one line decides how the next is read, so lines must arrive in file order.
int GrammarReader::ReadGrammarLine(const char* line) {
    const char* p = SkipWhiteSpace(line);
    if (*p == '#') return 0;
    // Tested before the section switch, so an include also works inside a statement block or
    // between a block header and its "{". The word-character test keeps a longer keyword that
    // merely starts with INCLUDE from matching.
    if (p[0] == '\\' && std::strncmp(p + 1, "INCLUDE", 7) == 0 && !IsWordChar(p[8]))
        return ReadInclude(p + 8);

    switch (iSection) {
        case kSectionGrammarAction:
        case kSectionParseBlock:
        case kSectionInitFinalBlock:
        case kSectionSubroutineBlock:
            return ReadStatementLine(p);
        case kSectionParseAwait:
        case kSectionInitFinalAwait:
        case kSectionSubroutineAwait:
            // Comments and includes were dealt with above, so the next line that gets here after
            // such a header has to start with the brace.
            if (*p != '{') return ERR_GRAMMAR_NO_BEGIN_COMMANDS;
            iSection = iSection + 1;  // the block state follows its awaiting state
            return ReadStatementLine(p + 1);
        default:
            break;
    }

    // A handler clears this when it has checked the end of the line itself, or when the rest of
    // the line is free text or deliberately ignored.
    bool checkJunk = true;
    int rc;
    if (*p == '\\') {
        // No header may start while a token name is still held in sPendingToken; the definition it
        // belongs to has to be completed first.
        if (sPendingToken[0]) return ERR_GRAMMAR_NO_COLON;
        rc = HandleHeaderLine(p, checkJunk);
    } else {
        // Tested before the section check, so blank lines ahead of the first header are accepted
        // while any other text there is an error.
        if (*p == 0) return 0;
        if (iSection == kSectionNone) return ERR_GRAMMAR_MISSING_HEADER;
        rc = ReadSectionLine(p, checkJunk);
    }
    if (rc) return rc;
    return checkJunk ? JunkCheck(p) : 0;
}

// Compiles the statement at pos and then accepts an optional "}" that closes the block. It does
// its own junk check, so callers must not run a second one on their own, unmoved position.
int GrammarReader::ReadStatementLine(const char* pos) {
    const char* p = pos;
    Subroutine* subroutine = nullptr;
    // ReadSubroutineDef appends the subroutine before its block opens, so the last entry is the
    // one being compiled. In all other blocks the pointer stays null.
    if (iSection == kSectionSubroutineBlock && !pGrammar.vSubroutines.empty())
        subroutine = &pGrammar.vSubroutines.back();
    int rc = ReadCommand(p, subroutine);
    if (rc) return rc;
    const char* q = SkipWhiteSpace(p);
    if (*q == '}') {
        // The brace may not close the block while an IF or loop inside it is still open; its jumps
        // would have no end to go to.
        if (iOpenBlocks > 0) return ERR_GRAMMAR_NO_ENDIF;
        // Blocks are recorded only by the index of their first command, so this END marks where
        // the block stops in the shared command list.
        pGrammar.vCommands.emplace_back(END, 0);
        // An action block belongs to a token definition, so the grammar section goes on after it.
        // Any other block leaves no section open, and the next line with content must be a header
        // or an include.
        iSection = iSection == kSectionGrammarAction ? kSectionGrammar : kSectionNone;
        p = q + 1;
    }
    return JunkCheck(p);
}

// Accepts the brace on the header line or on a later one. awaitState must be one of the three
// Await states, because the block state is computed as awaitState + 1; keep each such pair
// adjacent in the Section enum.
int GrammarReader::OpenStatementBlock(const char*& pos, int awaitState, bool& checkJunk) {
    iOpenBlocks = 0;
    const char* q = SkipWhiteSpace(pos);
    if (*q == '{') {
        iSection = awaitState + 1;
        // pos still stands before the brace, so the caller's junk check would refuse the line;
        // ReadStatementLine has already checked what follows the statement.
        checkJunk = false;
        return ReadStatementLine(q + 1);
    }
    // The junk check stays on here, so any text other than a comment after the header is refused.
    iSection = awaitState;
    return 0;
}

// Expects pos on the backslash. Most keywords only switch iSection and leave the following lines
// to ReadSectionLine; the others read their arguments from the rest of the line.
int GrammarReader::HandleHeaderLine(const char*& pos, bool& checkJunk) {
    const char* word = pos + 1;
    const char* end = GotoWordEnd(word);
    auto is = [&](const char* keyword) { return IsKeyword(word, end, keyword); };

    // A header-only read handles just these three sections. Before any output field is known,
    // other sections are skipped line by line; once there is one, the next other header ends the
    // read through ERR_GRAMMAR_HEADER_READ_END, which serves as a stop signal.
    if (pGrammar.iReadFlag == CGrammar::kHeaderRead && !is("OUTPUT_FIELDS") && !is("DESCRIPTION") &&
        !is("SUGGESTED_DIVIDER")) {
        if (!pGrammar.vOutputFields.empty()) return ERR_GRAMMAR_HEADER_READ_END;
        iSection = kSectionSkipRest;
        checkJunk = false;
        return 0;
    }

    pos = end;
    if (is("OUTPUT_FIELDS")) {
        iSection = kSectionOutputFields;
        return ReadOutputFormat(pos);
    }
    if (is("DESCRIPTION")) {
        iSection = kSectionDescription;
        return 0;
    }
    if (is("SUGGESTED_DIVIDER")) return ReadSuggestedDivider(pos);
    if (is("TABLE")) {
        iSection = kSectionTable;
        return ReadTableDef(pos);
    }
    if (is("DLL")) {
        iSection = kSectionDll;
        return ReadDllHeader(pos);
    }
    if (is("SUB_GRAMMARS")) {
        iSection = kSectionSubGrammars;
        return 0;
    }
    if (is("GRAMMAR")) {
        iSection = kSectionGrammar;
        return 0;
    }
    if (is("PRE_PARSE") || is("POST_PARSE")) {
        // Taken before the block is opened, because a statement on the header line itself already
        // adds commands. With 12 commands compiled so far, the block starts at index 12. These
        // blocks may occur repeatedly, each adding its own start.
        unsigned int start = static_cast<unsigned int>(pGrammar.vCommands.size());
        (is("PRE_PARSE") ? pGrammar.vPreParse : pGrammar.vPostParse).push_back(start);
        return OpenStatementBlock(pos, kSectionParseAwait, checkJunk);
    }
    if (is("INITIALISE") || is("INITIALIZE")) {
        // A negative start means that no such block has been read. Unlike the parse blocks, this
        // one may occur only once, in either spelling; FINALISE works the same way.
        if (pGrammar.iInitialiseStart >= 0) return ERR_GRAMMAR_DUPLICATE_INITIALISE;
        pGrammar.iInitialiseStart = static_cast<int>(pGrammar.vCommands.size());
        return OpenStatementBlock(pos, kSectionInitFinalAwait, checkJunk);
    }
    if (is("FINALISE") || is("FINALIZE")) {
        if (pGrammar.iFinaliseStart >= 0) return ERR_GRAMMAR_DUPLICATE_FINALISE;
        pGrammar.iFinaliseStart = static_cast<int>(pGrammar.vCommands.size());
        return OpenStatementBlock(pos, kSectionInitFinalAwait, checkJunk);
    }
    if (is("VARIABLES")) {
        iSection = kSectionVariables;
        return 0;
    }
    if (is("GLOBAL_VARIABLES")) {
        iSection = kSectionGlobalVariables;
        return 0;
    }
    if (is("NUMERIC_VARIABLES")) {
        iSection = kSectionNumericVariables;
        return 0;
    }
    if (is("BOOLEAN_VARIABLES")) {
        iSection = kSectionBooleanVariables;
        return 0;
    }
    if (is("CONSTANTS")) {
        iSection = kSectionConstants;
        return 0;
    }
    if (is("PROPERTIES")) {
        iSection = kSectionProperties;
        return 0;
    }
    if (is("PARAMETERS")) {
        iSection = kSectionParameters;
        return 0;
    }
    if (is("DELIMITERS")) {
        // Inside the grammar section the delimiters can be changed between token definitions, so
        // that section stays open. Elsewhere this header ends the current section.
        if (iSection != kSectionGrammar) iSection = kSectionNone;
        return ReadString(pDelimiters, pos, nullptr);
    }
    if (is("CASE_INSENSITIVE")) {
        iSection = kSectionNone;
        bCaseInsensitiveTables = true;
        return 0;
    }
    if (is("GLOBAL_OPTION")) {
        // Except for DELIMITERS, ReadGlobalOption leaves pos before the option words, which a junk
        // check would refuse. iSection is untouched, so an option can stand in the middle of a
        // section.
        checkJunk = false;
        return ReadGlobalOption(pos);
    }
    if (is("SUBROUTINE")) {
        // The subroutine must be registered before its block opens, since "{" and a first
        // statement may follow on the same line and are compiled against the last entry.
        int rc = ReadSubroutineDef(pos);
        if (rc) return rc;
        return OpenStatementBlock(pos, kSectionSubroutineAwait, checkJunk);
    }
    if (is("CHARSET")) {
        // Only bUtf8 changes; the current section stays open, and its next lines are read under
        // the new setting.
        const char* c = SkipWhiteSpace(pos);
        const char* e = GotoWordEnd(c);
        if (IsKeyword(c, e, "UTF8"))
            bUtf8 = true;
        else if (IsKeyword(c, e, "WINDOWS_1252"))
            bUtf8 = false;
        else
            return ERR_GRAMMAR_UNKNOWN_CHARSET;
        pos = e;
        return 0;
    }
    // An unknown keyword is left unread: the junk check refuses it.
    pos = word;
    return 0;
}

// Handles the sections made of plain lines. Statement blocks, Await states and lines before the
// first header are dealt with by ReadGrammarLine and do not get here, so the default branch means
// an inconsistent state.
int GrammarReader::ReadSectionLine(const char*& pos, bool& checkJunk) {
    switch (iSection) {
        case kSectionOutputFields:
            checkJunk = false;
            return ReadOutputFieldDef(pos);
        case kSectionTable:
            checkJunk = false;
            return ReadTableSection(pos);
        case kSectionGrammar:
            return ReadSectionGrammar(pos);
        case kSectionVariables:
            return ReadVariableLine(pos, false);
        case kSectionGlobalVariables:
            return ReadVariableLine(pos, true);
        case kSectionNumericVariables:
            return ReadSimpleVariableLine(pos, pGrammar.vNumericVariables);
        case kSectionBooleanVariables:
            return ReadSimpleVariableLine(pos, pGrammar.vBooleanVariables);
        case kSectionConstants:
            return ReadConstantLine(pos);
        case kSectionProperties:
            return ReadSectionProperties(pos);
        case kSectionParameters:
            return ReadSectionParameters(pos);
        case kSectionSubGrammars:
            return ReadSubGrammarLine(pos);
        case kSectionDll:
            return ReadDllLine(pos);
        case kSectionDescription: {
            // The rest of the line is free text, so a "#" within it is kept; only a line that
            // starts with "#" is dropped, earlier on.
            checkJunk = false;
            char* description = pGrammar.sDescription;
            size_t length = std::strlen(description);
            // At 253 characters a line break and one more character still make 255; at 254 they
            // would make 256, so the whole line is dropped without an error.
            if (length >= 254) return 0;
            if (length > 0) StrAppend255(description, "\n");
            StrAppend255(description, pos);
            return 0;
        }
        case kSectionSkipRest:
            checkJunk = false;
            return 0;
        default:
            return ERR_SYS_SWITCH;
    }
}

// One character given as a quoted text or constant of exactly one character,
// or as a number 1 to 255. found tells whether either was there.
int GrammarReader::ReadOneByteChar(const char*& pos, char& value, int notOneCode, int numberCode,
                                   bool& found) {
    found = false;
    std::wstring text;
    // Works on a copy, so pos moves only on success and the caller can read the same text in
    // another way when nothing was found.
    const char* q = pos;
    int rc = ReadQuotesOrConstant(text, q, nullptr);
    if (rc == 0) {
        // An empty text and one of two or more characters both end here, with the error code the
        // caller chose.
        if (text.size() != 1) return notOneCode;
        char c;
        if (!CharWideToAnsi(c, text[0])) return ERR_GRAMMAR_INVALID_CHARACTER;
        value = c;
        found = true;
        pos = q;
        return 0;
    }
    // This code means that neither a quoted text nor a constant was there, so a number is tried
    // next. Any other code is a real error in the text.
    if (rc != ERR_GRAMMAR_EXPECTING_CONSTANT) return rc;
    q = SkipWhiteSpace(pos);
    const char* r = q;
    int n = AtoI(r);
    // No number either: this is success with found false, and the caller decides whether the
    // character was required.
    if (r == q) return 0;
    // Zero is refused, which keeps it free to mean "no qualifier" in the output format. For
    // example, 9 is stored as a tab character.
    if (n < 1 || n > 255) return numberCode;
    value = static_cast<char>(n);
    found = true;
    pos = r;
    return 0;
}

// Sets iType to 1 for DELIMITED, 2 for XML and 0 otherwise. For DELIMITED "," 34 the delimiter
// becomes a comma and the qualifier a double quote. In the 0 case pos is not moved, so an unknown
// word is refused by the junk check.
int GrammarReader::ReadOutputFormat(const char*& pos) {
    OutputFormat& format = pGrammar.oOutputFormat;
    const char* w = SkipWhiteSpace(pos);
    const char* e = GotoWordEnd(w);
    if (IsKeyword(w, e, "DELIMITED")) {
        format.iType = 1;
        // Cleared first because the qualifier is optional and a value from an earlier header must
        // not survive.
        format.cQualifier = 0;
        pos = e;
        bool found = false;
        char delimiter = 0;
        int rc = ReadOneByteChar(pos, delimiter, ERR_GRAMMAR_EXPECTING_DELIMITER,
                                 ERR_GRAMMAR_EXPECTING_DELIMITER, found);
        if (rc) return rc;
        if (!found) return ERR_GRAMMAR_EXPECTING_DELIMITER;
        format.cDelimiter = delimiter;
        char qualifier = 0;
        rc = ReadOneByteChar(pos, qualifier, ERR_GRAMMAR_QUALIFIER_NOT_1_CHAR, ERR_GRAMMAR_SYNTAX_ERROR,
                             found);
        if (rc) return rc;
        if (found) {
            // With the same character in both roles, a quote could not be told from the end of a
            // field.
            if (qualifier == delimiter) return ERR_GRAMMAR_QUALIFIER_IS_DELIMITER;
            format.cQualifier = qualifier;
        }
        return 0;
    }
    if (IsKeyword(w, e, "XML")) {
        format.iType = 2;
        pos = e;
        return 0;
    }
    format.iType = 0;
    return 0;
}

int GrammarReader::ReadSuggestedDivider(const char*& pos) {
    bool found = false;
    char divider = 0;
    int rc =
        ReadOneByteChar(pos, divider, ERR_GRAMMAR_EXPECTING_DIVIDER, ERR_GRAMMAR_EXPECTING_DIVIDER, found);
    if (rc) return rc;
    if (!found) return ERR_GRAMMAR_EXPECTING_DIVIDER;
    pGrammar.cSuggestedDivider = divider;
    return 0;
}

int GrammarReader::ReadGlobalOption(const char*& pos) {
    const char* w = SkipWhiteSpace(pos);
    const char* e = GotoWordEnd(w);
    if (IsKeyword(w, e, "TABLE")) {
        const char* o = SkipWhiteSpace(e);
        const char* oe = GotoWordEnd(o);
        // The position in this list is the value stored in iDefaultDuplicates, so
        // RANDOM_DUPLICATES gives 4. Reordering the names changes the policy a grammar gets.
        static const char* const kPolicies[] = {"NO_DUPLICATES",        "ALLOW_DUPLICATES",
                                                "OVERWRITE_DUPLICATES", "IGNORE_DUPLICATES",
                                                "RANDOM_DUPLICATES",    "REMOVE_DUPLICATES"};
        if (IsKeyword(o, oe, "CASE_SENSITIVE")) {
            bCaseInsensitiveTables = false;
            return 0;
        }
        if (IsKeyword(o, oe, "CASE_INSENSITIVE")) {
            bCaseInsensitiveTables = true;
            return 0;
        }
        for (int i = 0; i < 6; ++i)
            if (IsKeyword(o, oe, kPolicies[i])) {
                iDefaultDuplicates = i;
                return 0;
            }
        // An unknown option does not fail the read; it is reported only with the verbose flag. The
        // same holds for an unknown word right after GLOBAL_OPTION.
        Warn("WARNING: Unknown TABLE GLOBAL_OPTION: %s\n", o);
        return 0;
    }
    if (IsKeyword(w, e, "DELIMITERS")) {
        pos = e;
        return ReadString(pDelimiters, pos, nullptr);
    }
    if (IsKeyword(w, e, "ALLOW_DUPLICATE_TABLES")) {
        bDuplicateTablesAllowed = true;
        return 0;
    }
    if (IsKeyword(w, e, "NO_DUPLICATE_TABLES")) {
        bDuplicateTablesAllowed = false;
        return 0;
    }
    if (IsKeyword(w, e, "DEFAULT_TCASE")) {
        const char* n = SkipWhiteSpace(e);
        iDefaultTitleCase = AtoI_Define(n);
        return 0;
    }
    Warn("WARNING: Unknown GLOBAL_OPTION: %s\n", w);
    return 0;
}

// Reads, in fixed order, the library name, an optional ONLOADERROR choice, the final function, the
// init function and its error type. All parts after the name may be missing.
int GrammarReader::ReadDllHeader(const char*& pos) {
    const char* p = SkipWhiteSpace(pos);
    std::string name;
    if (*p == '"') {
        const char* close = std::strchr(p + 1, '"');
        // Without a closing quote the name runs to the end of the line.
        const char* end = close ? close : p + std::strlen(p);
        name.assign(p + 1, end);
        p = close ? close + 1 : end;
    } else {
        const char* end = p;
        while (*end && !IsGrammarSpace(*end)) ++end;
        name.assign(p, end);
        p = end;
    }
    if (name.empty()) return ERR_GRAMMAR_NO_DLL_PATH;
    // The longest name accepted has 255 characters, 256 bytes with the terminating null copied
    // below.
    if (name.size() >= 256) return ERR_GRAMMAR_DLL_TOO_LONG;

    DllDef library;
    std::memcpy(library.sLibraryName, name.c_str(), name.size() + 1);

    const char* w = SkipWhiteSpace(p);
    const char* e = GotoWordEnd(w);
    if (IsKeyword(w, e, "ONLOADERROR")) {
        bool fail = true;
        p = e;
        if (!ReadFailOrContinue(p, fail)) return ERR_GRAMMAR_EXPECTING_FAIL_OR_CONTINUE;
        library.bFailOnLoadError = fail;
    }
    w = SkipWhiteSpace(p);
    if (*w && *w != '#') {
        e = TokenEnd(w);
        // A single dot holds the place of the final function, so that an init function can be
        // given without one, as in "lib . Start".
        if (!(e - w == 1 && *w == '.')) {
            library.pFinalFunction = pGrammar.AddToStringList(w, static_cast<size_t>(e - w));
            if (!library.pFinalFunction) return ERR_GRAMMAR_STRING_POOL;
        }
        p = e;
        w = SkipWhiteSpace(p);
        if (*w && *w != '#') {
            e = TokenEnd(w);
            library.pInitFunction = pGrammar.AddToStringList(w, static_cast<size_t>(e - w));
            if (!library.pInitFunction) return ERR_GRAMMAR_STRING_POOL;
            p = e;
            DllErrorType type;
            if (ReadDllErrorType(p, type)) library.iInitErrorType = type;
        }
    }
    // Appended only when the whole header was read without error. The lines that follow belong to
    // this last entry.
    pGrammar.vLibrarySections.push_back(library);
    pos = p;
    return 0;
}

int GrammarReader::ReadDllLine(const char*& pos) {
    if (pGrammar.vLibrarySections.empty()) return ERR_SYS_SWITCH;
    DllDef& library = pGrammar.vLibrarySections.back();
    const char* w = SkipWhiteSpace(pos);
    const char* e = GotoWordEnd(w);

    if (IsKeyword(w, e, "FINALFUNC") || IsKeyword(w, e, "INITFUNC")) {
        bool final = w[0] == 'F';
        const char* n = SkipWhiteSpace(e);
        const char* ne = TokenEnd(n);
        if (ne == n) return ERR_GRAMMAR_EXPECTING_DLL_FUNCTION;
        // The functions may already have been named on the DLL header line, so this also refuses a
        // line that repeats what the header gave.
        if (final && library.pFinalFunction) return ERR_GRAMMAR_DUPLICATE_FINALFUNC;
        if (!final && library.pInitFunction) return ERR_GRAMMAR_DUPLICATE_INITFUNC;
        const char* function = pGrammar.AddToStringList(n, static_cast<size_t>(ne - n));
        if (!function) return ERR_GRAMMAR_STRING_POOL;
        (final ? library.pFinalFunction : library.pInitFunction) = function;
        const char* p = ne;
        const char* o = SkipWhiteSpace(p);
        const char* oe = GotoWordEnd(o);
        if (IsKeyword(o, oe, "ONLOADERROR")) {
            bool fail = true;
            p = oe;
            if (!ReadFailOrContinue(p, fail)) return ERR_GRAMMAR_EXPECTING_FAIL_OR_CONTINUE;
            (final ? library.bFinalRequired : library.bInitRequired) = fail;
        }
        // Only an init function takes an error type, and the fail or continue word after it may be
        // left out, unlike the one after ONLOADERROR.
        if (!final) {
            DllErrorType type;
            if (ReadDllErrorType(p, type)) {
                library.iInitErrorType = type;
                bool fail = true;
                if (ReadFailOrContinue(p, fail)) library.bFailOnInitError = fail;
            }
        }
        pos = p;
        return 0;
    }

    // This sets the character set of the current library only; the one of the grammar file, bUtf8,
    // is not affected.
    if (IsKeyword(w, e, "CHARSET")) {
        const char* c = SkipWhiteSpace(e);
        const char* ce = GotoWordEnd(c);
        if (IsKeyword(c, ce, "UTF8"))
            library.iCharset = 1;
        else if (IsKeyword(c, ce, "WINDOWS_1252"))
            library.iCharset = 0;
        else
            return ERR_GRAMMAR_UNKNOWN_CHARSET;
        pos = ce;
        return 0;
    }

    // A library function: its exported name, then its error actions and the
    // name under which statements call it, in any order.
    DllFunction function;
    function.iLibrary = static_cast<int>(pGrammar.vLibrarySections.size()) - 1;
    // The exported name runs to the next space or tab instead of the word end, so it may hold
    // characters that a grammar name cannot.
    const char* te = TokenEnd(w);
    std::string exported(w, te);
    function.pExportName = pGrammar.AddToStringList(exported.c_str());
    if (!function.pExportName) return ERR_GRAMMAR_STRING_POOL;
    std::string callName;
    bool haveCallName = false;
    const char* p = te;
    for (;;) {
        const char* r = SkipWhiteSpace(p);
        const char* re = GotoWordEnd(r);
        // An empty word is the end of the line, a comment or a character that starts no word. The
        // loop stops there and leaves the rest to the junk check.
        if (re == r) {
            p = r;
            break;
        }
        int rc = 0;
        DllErrorType type;
        // ReadDllErrorType gets a copy, so a word that is no error type can still be taken as the
        // call name.
        const char* t = r;
        if (IsKeyword(r, re, "ONLOADERROR")) {
            p = re;
            rc = ReadDllErrorAction(p, function.onLoadError, false, false);
        } else if (IsKeyword(r, re, "ONINITERROR")) {
            p = re;
            rc = ReadDllErrorAction(p, function.onInitError, true, false);
        } else if (IsKeyword(r, re, "ONERROR")) {
            p = re;
            DllErrorAction action;
            rc = ReadDllErrorAction(p, action, true, false);
            // Overwrites all three actions, so order matters: an ONLOADERROR before ONERROR is
            // lost, while one after it stays in force.
            function.onLoadError = function.onInitError = function.onError = action;
        } else if (ReadDllErrorType(t, type)) {
            function.iErrorType = type;
            p = t;
            rc = ReadDllErrorAction(p, function.onError, true, false);
        } else {
            if (!haveCallName) {
                // A name must be shorter than kGrammarNameSize to leave room for the terminating
                // null in sCallName.
                if (re - r >= kGrammarNameSize) return ERR_GRAMMAR_NAME_TOO_LONG;
                callName.assign(r, re);
                haveCallName = true;
            }
            p = re;
        }
        if (rc) return rc;
    }
    // Without a separate call name the exported name serves as both, and must then meet the length
    // and naming rules that statements need.
    if (!haveCallName) {
        if (exported.size() >= static_cast<size_t>(kGrammarNameSize)) return ERR_GRAMMAR_NAME_TOO_LONG;
        if (!IsValidName(exported)) return ERR_GRAMMAR_INVALID_NAME;
        callName = exported;
    }
    if (IsAlreadyDefined(callName.c_str(), callName.size())) return ERR_GRAMMAR_DUPLICATE_DLL_FUNCTION;
    std::memcpy(function.sCallName, callName.c_str(), callName.size() + 1);
    pGrammar.vLibraryFunctions.push_back(function);
    pos = p;
    return 0;
}

// Reads a name and an optional file; without a file, the name itself is used as the file.
int GrammarReader::ReadSubGrammarLine(const char*& pos) {
    const char* n = SkipWhiteSpace(pos);
    const char* ne = GotoWordEnd(n);
    size_t length = static_cast<size_t>(ne - n);
    if (length == 0) return ERR_GRAMMAR_EXPECTING_SUBGRAMMAR;
    if (length >= static_cast<size_t>(kGrammarNameSize)) return ERR_GRAMMAR_NAME_TOO_LONG;
    if (IsAlreadyDefined(n, length)) return ERR_GRAMMAR_DUPLICATE_SUBGRAMMAR;
    const char* f = SkipWhiteSpace(ne);
    const char* end = FindUnquotedHash(f, false);
    std::string file = TrimmedText(f, end);
    if (!file.empty()) {
        // The whole file text is looked up as a define before quotes are removed, so the define's
        // value may itself be quoted. An empty define leaves the text as written.
        const std::string* defined = LookUpDefine(file.c_str(), file.size());
        if (defined && !defined->empty()) file = *defined;
    }
    // Checked while quotes are still present, so they count towards the limit of 255 characters.
    if (file.size() >= 256) return ERR_GRAMMAR_SUBGRAMMAR_TOO_LONG;
    if (file.size() > 2 && file.front() == '"' && file.back() == '"') file = file.substr(1, file.size() - 2);
    if (file.empty()) file.assign(n, ne);

    CGrammar::SubGrammar sub;
    std::memcpy(sub.sName, n, length);
    sub.sName[length] = 0;
    std::memcpy(sub.sFile, file.c_str(), file.size() + 1);
    pGrammar.vSubGrammars.push_back(sub);
    // Stands at the comment or the end of the line, so the caller's junk check passes.
    pos = end;
    return 0;
}

// Reads the name and the optional parameter list and leaves pos at the block's "{", if it is on
// this line. The body is compiled later, line by line.
int GrammarReader::ReadSubroutineDef(const char*& pos) {
    const char* n = SkipWhiteSpace(pos);
    const char* ne = GotoWordEnd(n);
    size_t length = static_cast<size_t>(ne - n);
    if (length == 0) return ERR_GRAMMAR_NO_SUBROUTINE_NAME;
    if (length >= static_cast<size_t>(kGrammarNameSize)) return ERR_GRAMMAR_NAME_TOO_LONG;
    if (IsAlreadyDefined(n, length)) {
        SetExtraInfo(n, length);
        return ERR_GRAMMAR_DUPLICATE_SUBROUTINE;
    }
    Subroutine subroutine;
    std::memcpy(subroutine.sName, n, length);
    subroutine.sName[length] = 0;
    // The body's first command gets this index, because nothing is compiled between here and the
    // opening of the block.
    subroutine.iStart = static_cast<int>(pGrammar.vCommands.size());

    const char* p = SkipWhiteSpace(ne);
    if (*p == '(') {
        ++p;
        for (;;) {
            p = SkipWhiteSpace(p);
            // Tested before a name is read, so "()" declares no parameters instead of failing for
            // a missing name.
            if (*p == ')') {
                ++p;
                break;
            }
            const char* pe = GotoWordEnd(p);
            size_t pl = static_cast<size_t>(pe - p);
            if (pl == 0) return ERR_GRAMMAR_NO_PARAMETER_NAME;
            if (pl >= static_cast<size_t>(kGrammarNameSize)) return ERR_GRAMMAR_NAME_TOO_LONG;
            SubroutineParameter parameter;
            std::memcpy(parameter.sName, p, pl);
            parameter.sName[pl] = 0;
            const char* t = SkipWhiteSpace(pe);
            const char* te = GotoWordEnd(t);
            // The type word is optional. In "(a NUMERIC, b)" a becomes kConstNumeric, while b
            // keeps the type a new SubroutineParameter starts with. Any other word in this place
            // ends in the missing parenthesis error.
            if (IsKeyword(t, te, "NUMERIC")) {
                parameter.iType = SubroutineParameter::kConstNumeric;
                t = te;
            } else if (IsKeyword(t, te, "TABLE")) {
                parameter.iType = SubroutineParameter::kTable;
                t = te;
            } else if (IsKeyword(t, te, "ARRAY")) {
                parameter.iType = SubroutineParameter::kArray;
                t = te;
            }
            subroutine.vParameters.push_back(parameter);
            t = SkipWhiteSpace(t);
            if (*t == ',') {
                p = t + 1;
                continue;
            }
            if (*t == ')') {
                p = t + 1;
                break;
            }
            return ERR_GRAMMAR_MISSING_PARENTHESIS;
        }
    } else {
        p = ne;
    }
    // Appended only after the complete list was read, so an error in the header leaves no partial
    // subroutine behind.
    pGrammar.vSubroutines.push_back(subroutine);
    pos = p;
    return 0;
}
