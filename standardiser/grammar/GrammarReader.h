#pragma once

// The compiler state of one read of a grammar file into a CGrammar: the line
// loop and its preprocessor, the section dispatcher, the declaration readers
// and the lexical readers that all of them share.
//
// Calling order: constructor, BeginRead, ReadGrammarFile (or ReadGrammarText
// for a grammar held in memory), EndRead, GetExtraErrorInfo after a failure.
// Every function that returns an int returns 0 or a code of GrammarErrors.h
// (or of a library it calls, such as the configuration or the sealing).

#include <climits>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "standardiser/grammar/Declarations.h"
#include "standardiser/grammar/Grammar.h"
#include "standardiser/grammar/GrammarText.h"

struct CommandStack;

class GrammarReader {
  public:
    // Debug flags of a read; all output goes to standard output.
    static constexpr int kDebugConstants = 0x100;  // constants at the end, listing by the loader
    static constexpr int kDebugVerbose = 0x200;    // "Reading" lines, hints, warnings
    static constexpr int kDebugFileNames = 0x400;  // path of each file read

    static constexpr size_t kMaxLine = 1500;  // bytes of a logical line

    // Section state of the dispatcher.
    enum Section : int {
        kSectionNone = 0,
        kSectionOutputFields,
        kSectionTable,
        kSectionGrammar,
        kSectionGrammarAction,  // inside a token definition's action block
        kSectionVariables,
        kSectionGlobalVariables,
        kSectionNumericVariables,
        kSectionBooleanVariables,
        kSectionConstants,
        kSectionProperties,
        kSectionParameters,
        kSectionSubGrammars,
        kSectionDescription,
        kSectionDll,
        kSectionSkipRest,    // header-only read: lines of this section are ignored
        kSectionParseAwait,  // "PRE_PARSE"/"POST_PARSE" header read, "{" expected
        kSectionParseBlock,
        kSectionInitFinalAwait,  // "INITIALISE"/"FINALISE" header read, "{" expected
        kSectionInitFinalBlock,
        kSectionSubroutineAwait,  // "SUBROUTINE" header read, "{" expected
        kSectionSubroutineBlock,
    };

    // Conditional states of the preprocessor.
    enum Condition : int {
        kConditionTop = 0,
        kConditionIfTaken,
        kConditionIfNotTaken,
        kConditionElseTaken,
        kConditionElseNotTaken,
        kConditionNestedInactive,
        kConditionNestedElse,
        kConditionElseIfAfterTaken,
        kConditionEncrypted,  // inside an encrypted section
    };

    enum LoopType : int { kLoopIf = 0, kLoopWhile = 1, kLoopFor = 2 };

    // One open IF, WHILE, FOR or FOR_EACH of the statement compiler.
    struct LoopInfo {
        LoopType iType = kLoopIf;
        int iStart = 0;
        int iJump = -1;
        int iAndCount = 0;
        std::vector<int> vBreaks;
    };
    static constexpr int kMaxBlocks = 20;

    CGrammar& pGrammar;
    char sGrammarDir[PATH_MAX];
    char sDefaultDir[PATH_MAX];
    int iOpenBlocks;
    std::vector<ConstantDef> vConstants;
    std::vector<StringString> vDefines;
    std::vector<StringString> vSubstitutions;
    int iSection;
    int iOutputPos;
    int iCurrentTable;
    int iFixedLength;
    bool bCaseInsensitiveTables;
    int iDefaultDuplicates;
    bool bDuplicateTablesAllowed;
    int iDefaultTitleCase;
    LoopInfo aBlocks[kMaxBlocks];
    char sExtraInfo[256];
    const wchar_t* pDelimiters;
    int iDebugFlags;
    char sPendingToken[kGrammarNameSize];
    char sFileName[PATH_MAX];
    unsigned int iLine;
    bool bUtf8;
    bool bEncrypted;
    int iIncludeDepth;  // files being read inside the main file; bounds circular includes

    static constexpr int kMaxIncludeDepth = 50;

    explicit GrammarReader(CGrammar& grammar);
    GrammarReader(const GrammarReader&) = delete;
    GrammarReader& operator=(const GrammarReader&) = delete;

    // ---- Reading frame -------------------------------------------------------

    // Resets every member and clears the grammar.
    CGrammar& Clear();
    int BeginRead(int readFlag, int debugFlags);
    int ReadGrammarFile(const char* path, bool included);
    // Reads a grammar held in memory as the main grammar file: the name stands
    // for the file in error texts and gives the grammar's directory.
    int ReadGrammarText(const char* name, const char* text, size_t length);
    // The line loop over an open file or, without a file, a text in memory.
    int ReadGrammarLines(FILE* file, const char* text, size_t length);
    int EndRead();
    void GetExtraErrorInfo(char* buffer, int size) const;

    // ---- Preprocessor --------------------------------------------------------

    int ReadDefine(const char*& pos, bool substitution);
    int ReadImport(const char*& pos);
    int ApplyPreprocessDefines(char* line, size_t capacity);
    int ProcessEncryptedSection(char* text, size_t length);

    // ---- Sections ------------------------------------------------------------

    int ReadGrammarLine(const char* line);
    int ReadSubroutineDef(const char*& pos);
    bool IsAlreadyDefined(const char* name, size_t length) const;

    // ---- Declarations --------------------------------------------------------

    int ReadOutputFieldDef(const char*& pos);
    int ReadSectionProperties(const char*& pos);
    int ReadSectionParameters(const char*& pos);
    int ReadVariableLine(const char*& pos, bool global);
    int ReadSimpleVariableLine(const char*& pos, std::vector<VariableDef>& list);
    int ReadConstantLine(const char*& pos);

    int FindVariable(const char* name, size_t length) const;
    int FindNumericVariable(const char* name, size_t length) const;
    int FindBooleanVariable(const char* name, size_t length) const;
    int FindVectorVariable(const char* name, size_t length) const;
    int FindGlobalVariable(const char* name, size_t length) const;
    int FindSubGrammar(const char* name, size_t length) const;
    int FindOutputField(const char* name, size_t length) const;
    int FindTable(const char* name, size_t length) const;
    const wchar_t* FindConstant(const char* name, size_t length) const;

    // Converts a byte text from the file's character set and stores it in the
    // string pool without search; the second form strips accents and
    // upper-cases as the table insensitivity flags ask.
    int AddToStringList_NoDupeCheck(const wchar_t*& out, const char* text);
    int AddToStringList_NoDupeCheck(const wchar_t*& out, const char* text, size_t length, int flags);

    // ---- Tolerance rules -----------------------------------------------------

    int ReadToleranceRule(const char*& pos, int& ruleIndex, bool allowDefine);

    // ---- Token definitions, tables and statements ----------------------------
    // (the readers of the grammar section, of tables and of statements)

    // Token definitions: one line of the grammar section, and the qualifiers
    // of the last definition read (with checks: "!" and "$" are checked
    // against the definition's other flags).
    int ReadSectionGrammar(const char*& pos);
    int ReadQualifiers(const char*& pos, bool checks);

    // Tables: the rest of a "TABLE" header line, one entry line, and the
    // finishing pass of the end of the read (sort, duplicates policy, tree).
    int ReadTableDef(const char*& pos);
    int ReadTableSection(const char*& pos);
    int FinishTables();
    // The first entry whose word equals the byte text (Windows-1252), or the end.
    static std::vector<WordAbbr>::const_iterator FindInWordAbbrVector(const std::vector<WordAbbr>& list,
                                                                      const char* text);

    // Statements: compiles the statement at the position into commands.
    int ReadCommand(const char*& pos, Subroutine* subroutine);
    int ReadIfCommand(const char*& pos, Subroutine* subroutine, LoopType type, bool first);
    int ReadIfClause(const char*& pos, Subroutine* subroutine, Command& command);
    int ReadForEach(const char*& pos, Subroutine* subroutine);
    int ReadSubroutineParameters(const char*& pos, int subroutineIndex, Subroutine* subroutine);
    int ReadSetParameterCommand(const char*& pos, Subroutine* subroutine, Command& command);
    int ReadAssignment(const char*& pos, Subroutine* subroutine);
    // Checks the target of an assignment against the command that computes
    // its value (and turns a string target into its array form where needed).
    int CheckAssignmentTarget(Command& command, const Operand& target);

    // Expressions: compiles an expression into commands that write their
    // results to temporaries; result is the operand that holds the value.
    int ReadExpression(const char*& pos, Subroutine* subroutine, Operand& result);
    static CommandType ReadOperator(const char*& pos, size_t wordLength);
    int ConvertCommandStackOperation(CommandStack& stack);
    int ConvertCommandStackFunction(CommandStack& stack);
    int OutputCommand(CommandType type, unsigned tempNumber, Operand& destination, const Operand& operand1,
                      const Operand& operand2, const Operand& operand3);
    int NewTempVariable(Operand& operand, unsigned tempNumber, int valueKind);
    int ValidateFunctionParameters(Command& command, int function, int argumentCount);
    bool IsTempVariable(const Operand& operand, Command*& command);

    // Writes what the grammar declares but never uses.
    void CheckForWarnings(FILE* file) const;

    int ReadOperand(const char*& pos, Operand& operand, Subroutine* subroutine);
    bool ReadVariable(const char* start, const char* end, Operand& operand) const;
    int AddLiteral(const std::wstring& text, int& index);
    int FindDllFunction(const char* name, size_t length) const;
    int FindSubroutine(const char* name, size_t length) const;
    bool UsesSubInput(int start) const;
    bool IsStringOp(Operand& operand) const;
    bool IsIntegerOp(Operand& operand) const;

    // ---- Lexical readers -----------------------------------------------------

    static const char* SkipWhiteSpace(const char* text);
    static const char* GotoWordEnd(const char* text);
    static int AtoI(const char*& pos);
    int AtoI_Define(const char*& pos) const;
    int GetRange(TokenDef& definition, const char*& pos, bool positive) const;
    int ReadEscapeChar(const char*& pos, unsigned int& codePoint);
    int ReadQuotes(std::wstring& text, const char*& pos);
    int ReadQuotesOrConstant(std::wstring& text, const char*& pos, bool* isNumber);
    int ReadString(const wchar_t*& pooled, const char*& pos, const wchar_t* suffix);

    static std::vector<StringString>::const_iterator FindInStringStringVector(
        const std::vector<StringString>& list, const char* word, size_t length);
    static std::vector<StringString>::iterator FindInStringStringVector(std::vector<StringString>& list,
                                                                        const char* word, size_t length);
    static std::vector<StringString>::const_iterator FindInStringStringVector(
        const std::vector<StringString>& list, const std::string& name);
    static std::vector<StringString>::iterator FindInStringStringVector(std::vector<StringString>& list,
                                                                        const std::string& name);

    static bool ReadFailOrContinue(const char*& pos, bool& fail);
    static bool ReadDllErrorType(const char*& pos, DllErrorType& type);
    int ReadDllErrorAction(const char*& pos, DllErrorAction& action, bool allowTo, bool optional);

    // The grammar file search of "\INCLUDE" and "FILE_EXISTS": the name (a
    // double-quoted name loses its quotes) in the grammar's directory, else in
    // the default grammar directory. The destination holds PATH_MAX bytes; when the
    // file is not found it holds the first candidate and the result is false.
    bool FindGrammarFile(char* destination, const char* name, size_t length);

    // Sets the extra error text (at most 255 characters).
    void SetExtraInfo(const char* text);
    void SetExtraInfo(const char* text, size_t length);

  private:
    // The preprocessor state of one line loop: the conditional state, the
    // stack of saved states, and the text of an open encrypted section.
    struct ConditionState {
        int iState = 0;
        std::vector<int> vStack;
        std::string sEncrypted;
    };
    static bool IsActive(const ConditionState& state);
    int HandleDirective(const char* line, bool& isDirective, ConditionState& state);
    int EvaluateCondition(const char*& pos, const char* word, size_t length, bool& result);
    int HandleHeaderLine(const char*& pos, bool& checkJunk);
    int ReadSectionLine(const char*& pos, bool& checkJunk);
    int ReadStatementLine(const char* pos);
    int ReadOutputFormat(const char*& pos);
    int ReadSuggestedDivider(const char*& pos);
    int ReadGlobalOption(const char*& pos);
    int ReadDllHeader(const char*& pos);
    int ReadDllLine(const char*& pos);
    int ReadSubGrammarLine(const char*& pos);
    int OpenStatementBlock(const char*& pos, int awaitState, bool& checkJunk);
    int JunkCheck(const char* pos);
    int ReadOneByteChar(const char*& pos, char& value, int notOneCode, int numberCode, bool& found);
    void Warn(const char* format, const char* text) const;
    void DecorateError(const char* line);
    void DefineOrReplace(std::vector<StringString>& target, const std::string& name,
                         const std::string& value);
    const std::string* LookUpDefine(const char* name, size_t length) const;
    int FetchDefaultDir();
    int ReadInclude(const char* pos);
};

// Upper-cases a wide text in place by the Unicode tables.
void UpperCaseMe(std::wstring& text);

// Index of the first record whose name equals the word, or -1.
template <typename Record>
int FindInVector(const std::vector<Record>& list, const char* word, size_t length) {
    for (size_t i = 0; i < list.size(); ++i)
        if (strn1cmp(word, list[i].sName, length) == 0) return static_cast<int>(i);
    return -1;
}

// The built-in default delimiter set of new token definitions.
extern const wchar_t kDefaultDelimiters[];

// The grammar directory of the configuration ("GrammarPath" of section
// StanRt): true when it is set and shorter than size; else the buffer is
// emptied and false returned.
bool GetGrammarDefaultDir(char* buffer, size_t size);

// The version numbers of the standardiser library (5, 10, 113, 1), with which
// the "\IF VERSION" condition compares.
void GetGrammarLibraryVersion(int& a, int& b, int& c, int& d);
