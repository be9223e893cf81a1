// The reading frame of a grammar: opening files, physical and logical lines,
// the line loop, the decoration of errors and the end-of-read checks.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/strings/PathText.h"
#include "standardiser/grammar/GrammarDeps.h"
#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarLex.h"
#include "standardiser/grammar/GrammarReader.h"

namespace {

// One byte above the accepted length, so a line that is too long can be told from one that just
// fits: 1500 bytes pass, while a piece of 1501 fails the kMaxLine test in ReadGrammarLines.
constexpr size_t kPhysicalLine = GrammarReader::kMaxLine + 1;  // bytes of one physical line at most
constexpr size_t kLineBuffer = GrammarReader::kMaxLine + 2;    // the line buffer's capacity (1502)

// Physical lines of an open file or of a text in memory: up to the next LF
// (a CR before it removed), at most 1501 bytes; the rest of a longer line is
// the next line. A text in memory ends at its length or at a NUL.
class LineSource {
  public:
    // Borrows the file or the text and neither closes nor frees it; a non-null file takes
    // precedence over the text.
    LineSource(FILE* file, const char* text, size_t length) : mFile(file), mText(text), mLength(length) {}

    bool Next(std::string& line) {
        line.clear();
        return mFile ? NextFromFile(line) : NextFromText(line);
    }

  private:
    FILE* mFile;
    const char* mText;
    size_t mLength;
    size_t mPos = 0;

    bool NextFromFile(std::string& line) {
        int c = getc(mFile);
        // Running out before the first byte means there is no line. A last line without LF is
        // therefore still returned, and a final LF does not produce an extra empty line.
        if (c == EOF) return false;
        for (;;) {
            if (c == '\n') break;
            if (c == '\r') {
                int next = getc(mFile);
                // Only CR followed by LF ends the line. A lone CR stays in the text, and the byte
                // read to find that out is pushed back for the next turn.
                if (next == '\n') break;
                if (next != EOF) ungetc(next, mFile);
            }
            line.push_back(static_cast<char>(c));
            if (line.size() == kPhysicalLine) break;
            c = getc(mFile);
            if (c == EOF) break;
        }
        // A NUL inside a line ends its text, as for any C string.
        size_t nul = line.find('\0');
        // In a file the NUL cuts only this line and reading goes on with the next one, whereas in
        // a text in memory it ends the whole source.
        if (nul != std::string::npos) line.resize(nul);
        return true;
    }

    // The length is tested first, so the byte at mText[mLength] is never read and the text needs
    // no terminator.
    bool AtEnd() const { return mPos >= mLength || mText[mPos] == 0; }

    bool NextFromText(std::string& line) {
        if (AtEnd()) return false;
        while (!AtEnd()) {
            char c = mText[mPos];
            if (c == '\n') {
                ++mPos;
                break;
            }
            if (c == '\r' && mPos + 1 < mLength && mText[mPos + 1] == '\n') {
                mPos += 2;
                break;
            }
            line.push_back(c);
            ++mPos;
            if (line.size() == kPhysicalLine) break;
        }
        return true;
    }
};

}  // namespace

// The set of delimiters a read starts with, ended by 0; BeginRead puts it into the grammar's
// string list and keeps the pointer it gets back.
const wchar_t kDefaultDelimiters[] = {
    0x0060, 0x007E, 0x0021, 0x0040, 0x0023, 0x0024, 0x0025, 0x005E, 0x0026, 0x002A, 0x0028, 0x0029, 0x002D,
    0x005F, 0x003D, 0x002B, 0x005C, 0x007C, 0x005B, 0x005D, 0x007B, 0x007D, 0x003B, 0x003A, 0x0027, 0x0022,
    0x003C, 0x003E, 0x003F, 0x002C, 0x002E, 0x002F, 0x0020, 0x0009, 0x000D, 0x000B, 0x000A, 0x000C, 0x00A1,
    0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AB, 0x00AC, 0x00AE, 0x00AF, 0x00B0,
    0x00B1, 0x00B6, 0x00B7, 0x00B8, 0x00BB, 0x00BF, 0x00D7, 0x00F7, 0x00AD, 0x00A0, 0x20AC, 0x2018, 0x2019,
    0x201C, 0x201D, 0x201A, 0x201E, 0x2026, 0x2039, 0x203A, 0x2013, 0x2014, 0};

// The reader fills the caller's grammar through a reference, so the grammar must outlive it.
// Construction resets only the reader; the grammar itself is emptied by Clear, which BeginRead
// calls.
GrammarReader::GrammarReader(CGrammar& grammar) : pGrammar(grammar) {
    sGrammarDir[0] = 0;
    sDefaultDir[0] = 0;
    sExtraInfo[0] = 0;
    sPendingToken[0] = 0;
    sFileName[0] = 0;
    iOpenBlocks = 0;
    iSection = kSectionNone;
    iOutputPos = 0;
    iCurrentTable = -1;
    iFixedLength = 0;
    bCaseInsensitiveTables = false;
    iDefaultDuplicates = Table::iDuplicatesAllow;
    bDuplicateTablesAllowed = true;
    iDefaultTitleCase = 0;
    pDelimiters = nullptr;
    iDebugFlags = 0;
    iLine = 0;
    bUtf8 = false;
    bEncrypted = false;
    iIncludeDepth = 0;
}

// Resets the reader and the grammar together, since the positions, sections and table index kept
// here describe the grammar's contents and would be wrong for an emptied one.
CGrammar& GrammarReader::Clear() {
    sGrammarDir[0] = 0;
    sDefaultDir[0] = 0;
    iOpenBlocks = 0;
    vConstants.clear();
    vDefines.clear();
    vSubstitutions.clear();
    iSection = kSectionNone;
    iOutputPos = 0;
    iCurrentTable = -1;
    iFixedLength = 0;
    bCaseInsensitiveTables = false;
    iDefaultDuplicates = Table::iDuplicatesAllow;
    bDuplicateTablesAllowed = true;
    iDefaultTitleCase = 0;
    for (LoopInfo& block : aBlocks) block = LoopInfo();
    sExtraInfo[0] = 0;
    pDelimiters = nullptr;
    iDebugFlags = 0;
    sPendingToken[0] = 0;
    sFileName[0] = 0;
    iLine = 0;
    bUtf8 = false;
    bEncrypted = false;
    iIncludeDepth = 0;
    return pGrammar.Clear();
}

// Must come before any reading. Clear has to run first because it sets pDelimiters to null and
// iDebugFlags to 0, which would undo the assignments below.
int GrammarReader::BeginRead(int readFlag, int debugFlags) {
    Clear();
    pDelimiters = pGrammar.AddToStringListU(kDefaultDelimiters);
    if (!pDelimiters) return ERR_GRAMMAR_STRING_POOL;
    // Rule 0 is an empty tolerance rule, so rules read from the grammar are numbered from 1.
    pGrammar.vToleranceRules.push_back(ToleranceRule());
    pGrammar.iReadFlag = readFlag;
    iDebugFlags = debugFlags;
    return 0;
}

// Checks and opens one file, then hands it to ReadGrammarLines. An included file leaves
// sGrammarDir and sGrammarFile alone, so both keep describing the main grammar.
int GrammarReader::ReadGrammarFile(const char* path, bool included) {
    if (pGrammar.iReadFlag != CGrammar::kHeaderRead) {
        if (iDebugFlags & kDebugVerbose)
            std::printf("Reading %sfile: %s\n", included ? "included " : "", path);
        else if (iDebugFlags & kDebugFileNames)
            std::printf("%s\n", path);
    }
    if (!included) {
        GetDirectoryPart(sGrammarDir, path);
        StrCopyN(pGrammar.sGrammarFile, path, sizeof pGrammar.sGrammarFile - 1);
    }
    // Both flags belong to a single file; ReadInclude puts the including file's values back
    // afterwards.
    bUtf8 = false;
    bEncrypted = false;
    SelfClosingFILE file;
    std::error_code error;
    // Opening a directory for reading can succeed on Linux, so it is ruled out before the open.
    // The error_code overload reports trouble without throwing and leaves the verdict to Open.
    if (std::filesystem::is_directory(path, error) || !file.Open(path, "rb", false)) {
        SetExtraInfo(path);
        return ERR_OPEN_GRAMMAR_FILE;
    }
    unsigned char head[3];
    size_t n = std::fread(head, 1, 3, file.f());
    if (n == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        // The mark stays consumed, so the first line starts right after it.
        bUtf8 = true;
    } else if (n < 3 || !((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF))) {
        // Gives back the bytes of the probe. For a file shorter than three bytes it also clears
        // the end-of-file state set by fread, without which the line loop could see no input.
        std::rewind(file.f());
    } else {
        SetExtraInfo(path);
        return ERR_GRAMMAR_UNICODE_FILE;
    }
    // Set only once the file is accepted. When an include cannot be opened, the name is still that
    // of the including file, and the error is decorated with the place of the \INCLUDE line.
    StrCopyN(sFileName, path, sizeof sFileName - 1);
    return ReadGrammarLines(file.f(), nullptr, 0);
}

// The counterpart of ReadGrammarFile for a text in memory. The name is not opened; it supplies the
// grammar's directory and the file name shown in errors.
int GrammarReader::ReadGrammarText(const char* name, const char* text, size_t length) {
    if (pGrammar.iReadFlag != CGrammar::kHeaderRead) {
        if (iDebugFlags & kDebugVerbose)
            std::printf("Reading file: %s\n", name);
        else if (iDebugFlags & kDebugFileNames)
            std::printf("%s\n", name);
    }
    GetDirectoryPart(sGrammarDir, name);
    StrCopyN(pGrammar.sGrammarFile, name, sizeof pGrammar.sGrammarFile - 1);
    bUtf8 = false;
    bEncrypted = false;
    const unsigned char* head = reinterpret_cast<const unsigned char*>(text);
    if (length >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        bUtf8 = true;
        text += 3;
        length -= 3;
    } else if (length >= 3 &&
               ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF))) {
        SetExtraInfo(name);
        return ERR_GRAMMAR_UNICODE_FILE;
    }
    StrCopyN(sFileName, name, sizeof sFileName - 1);
    return ReadGrammarLines(nullptr, text, length);
}

// Takes the operand up to an unquoted "#", so INCNAME # comment gives INCNAME, and replaces it
// when a define of that name exists. The path is then looked up and read as an included file.
int GrammarReader::ReadInclude(const char* pos) {
    const char* p = SkipWhiteSpace(pos);
    std::string name = TrimmedText(p, FindUnquotedHash(p, false));
    const std::string* defined = LookUpDefine(name.c_str(), name.size());
    if (defined) name = *defined;
    char path[PATH_MAX] = {};
    FindGrammarFile(path, name.c_str(), name.size());
    // Circles are caught by depth alone, not by comparing names: a file may be included
    // repeatedly, but a chain that is too deep fails even without a circle.
    if (iIncludeDepth >= kMaxIncludeDepth) {
        SetExtraInfo(path);
        return ERR_GRAMMAR_CIRCULAR_RECURSION;
    }

    // The nested read overwrites these four values. They are restored on failure too, because the
    // outer ReadGrammarLines then adds its own file and line to the error. Section, defines and
    // output position are deliberately shared and carry over.
    char savedFile[sizeof sFileName];
    std::memcpy(savedFile, sFileName, sizeof sFileName);
    unsigned int savedLine = iLine;
    bool savedUtf8 = bUtf8;
    bool savedEncrypted = bEncrypted;
    ++iIncludeDepth;
    int rc = ReadGrammarFile(path, true);
    --iIncludeDepth;
    std::memcpy(sFileName, savedFile, sizeof sFileName);
    iLine = savedLine;
    bUtf8 = savedUtf8;
    bEncrypted = savedEncrypted;
    return rc;
}

// The loop shared by files and texts: join physical lines, collect encrypted text, handle
// directives, substitute defines, then parse. The condition state is local, so an \IF ends with
// its file and an included file cannot close one opened outside.
int GrammarReader::ReadGrammarLines(FILE* file, const char* text, size_t length) {
    LineSource source(file, text, length);
    ConditionState state;
    std::string physical;
    char line[kLineBuffer + 1];
    iLine = 0;

    // The end of a header read is a stop signal and not an error, so it passes up with sExtraInfo
    // untouched. The buffer is captured by reference, so the line is reported as it stands at the
    // failure.
    auto fail = [&](int rc) {
        if (rc != ERR_GRAMMAR_HEADER_READ_END) DecorateError(line);
        return rc;
    };

    while (source.Next(physical)) {
        ++iLine;
        std::string logical = physical;
        // The joined text is tested again, so a continuation can itself continue: "1 a\", "\" and
        // "b c" become "1 ab c". If the input ends after a backslash, the text so far is used.
        while (!logical.empty() && logical.back() == '\\') {
            logical.pop_back();
            if (!source.Next(physical)) break;
            ++iLine;
            logical += physical;
            // Bounds what is copied into the buffer below while staying above kMaxLine: 1000 and
            // 501 bytes join to 1501 and are refused.
            if (logical.size() > kPhysicalLine) logical.resize(kPhysicalLine);
        }
        // Copied before the length test so that the error can show the line; at most 1501 bytes
        // and the terminator go into 1503.
        std::memcpy(line, logical.c_str(), logical.size() + 1);
        if (logical.size() > kMaxLine) return fail(ERR_GRAMMAR_LINE_TOO_LONG);

        const char* p = SkipWhiteSpace(line);
        if (state.iState == kConditionEncrypted) {
            if (*p != '\\') {
                if (*p == '#') continue;
                // Leading white space was skipped, but a blank or a "#" after the data is refused,
                // as neither is a Base64 character.
                for (const char* q = p; *q; ++q)
                    if (!IsBase64Char(*q)) return fail(ERR_GRAMMAR_INVALID_ENCRYPTED_CHAR);
                state.sEncrypted.append(p);
                continue;
            }
            // A backslash line ends the section; it is read as usual afterwards
            // unless it only closes the section.
            int rc = ProcessEncryptedSection(state.sEncrypted.data(), state.sEncrypted.size());
            state.sEncrypted.clear();
            if (rc) return rc;
            // The stack must hold the state that was in force before the encrypted section, as
            // back() and pop_back() need an element.
            state.iState = state.vStack.back();
            state.vStack.pop_back();
            const char* w = p + 1;
            if (strn1cmp(w, "END_ENCRYPTED", static_cast<size_t>(GotoWordEnd(w) - w)) == 0) continue;
        }

        bool isDirective = false;
        int rc = HandleDirective(line, isDirective, state);
        if (rc) return fail(rc);
        // Activity is tested after HandleDirective because the directives that end an inactive
        // branch stand inside it and must still be seen.
        if (isDirective || !IsActive(state)) continue;

        // Replaces defines in the buffer itself, so a later error shows the substituted line.
        rc = ApplyPreprocessDefines(line, kLineBuffer);
        if (!rc) rc = ReadGrammarLine(line);
        if (rc) return fail(rc);
    }

    // The end of the input also closes an encrypted section, and the text collected so far is
    // processed here. Other open conditions are dropped without an error.
    if (state.iState == kConditionEncrypted) {
        int rc = ProcessEncryptedSection(state.sEncrypted.data(), state.sEncrypted.size());
        if (rc) return fail(rc);
    }
    return 0;
}

void GrammarReader::DecorateError(const char* line) {
    if ((iDebugFlags & (kDebugConstants | kDebugVerbose)) && !bEncrypted) std::printf("%s\n", line);
    // Composed whole, then fitted: a long folder gives way before the file's
    // name, its line number and the line.
    std::string text = sExtraInfo;
    if (!text.empty()) text += ". ";
    text += bEncrypted ? "encrypted" : sFileName;
    char number[24];
    std::snprintf(number, sizeof number, "(%d)", static_cast<int>(iLine));
    text += number;
    if (!bEncrypted && line[0]) {
        text += ":";
        text += line;
    }
    CopyFittingPaths(sExtraInfo, sizeof sExtraInfo, text);
}

// Runs once after all lines are read: it refuses an unfinished action section, completes the
// tables, checks the use of sub-input and drops the lists needed only while reading. An early
// error return leaves those lists filled until the next Clear.
int GrammarReader::EndRead() {
    switch (iSection) {
        case kSectionGrammarAction:
        case kSectionParseAwait:
        case kSectionParseBlock:
        case kSectionInitFinalAwait:
        case kSectionInitFinalBlock:
        case kSectionSubroutineAwait:
        case kSectionSubroutineBlock:
            return ERR_GRAMMAR_NO_END_COMMANDS;
        default:
            break;
    }

    int rc = FinishTables();
    if (rc) return rc;

    for (const TokenDef& t : pGrammar.vTokenDefs)
        if (t.iKind != TokenDef::kComposed && UsesSubInput(t.iAction))
            return ERR_GRAMMAR_INVALID_SUBINPUT_USE;
    if (UsesSubInput(pGrammar.iInitialiseStart) || UsesSubInput(pGrammar.iFinaliseStart))
        return ERR_GRAMMAR_INVALID_SUBINPUT_USE;
    for (unsigned int start : pGrammar.vPreParse)
        if (UsesSubInput(static_cast<int>(start))) return ERR_GRAMMAR_INVALID_SUBINPUT_USE;
    for (unsigned int start : pGrammar.vPostParse)
        if (UsesSubInput(static_cast<int>(start))) return ERR_GRAMMAR_INVALID_SUBINPUT_USE;

    // Has to come before vConstants is cleared. A grammar with an encrypted section does not have
    // its constants printed.
    if ((iDebugFlags & kDebugConstants) && pGrammar.iReadFlag != CGrammar::kHeaderRead &&
        !pGrammar.HasEncryptedSection()) {
        std::printf("\nCONSTANTS:\n");
        for (size_t i = 0; i < vConstants.size(); ++i) {
            std::printf("[%u] %s=\"", static_cast<unsigned>(i), vConstants[i].sName);
            CGrammar::DisplayString(stdout, vConstants[i].pValue);
            std::printf("\"\n");
        }
    }

    vConstants.clear();
    // A library without an initialising function has no such call that could fail, so its error
    // type is set to none.
    for (DllDef& d : pGrammar.vLibrarySections)
        if (!d.pInitFunction) d.iInitErrorType = DLL_NO_ERROR;
    vDefines.clear();
    vSubstitutions.clear();

    if ((iDebugFlags & kDebugVerbose) && pGrammar.iReadFlag != CGrammar::kHeaderRead) {
        if (pGrammar.HasEncryptedSection())
            std::printf("Grammar has an encrypted section\n");
        else
            CheckForWarnings(stdout);
    }
    return 0;
}

// Leaves the buffer untouched when it is null or the size is not positive; one byte of the size is
// kept for the terminator.
void GrammarReader::GetExtraErrorInfo(char* buffer, int size) const {
    if (!buffer || size <= 0) return;
    StrCopyN(buffer, sExtraInfo, static_cast<size_t>(size) - 1);
}
