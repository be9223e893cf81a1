#pragma once

// The standardiser instance: one CStan runs one loaded grammar over one input
// text at a time. A pass runs the PRE_PARSE statements, scans the input for
// every token definition, walks the first match of the grammar's final token
// into the output fields (running the token actions), runs the POST_PARSE
// statements and exports the output fields in the instance's output format.
//
// An instance belongs to one thread at a time; any number of instances may
// share one loaded grammar.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "standardiser/engine/StanFunctions.h"
#include "standardiser/grammar/Grammar.h"

class CharLookup;
struct CharTest;
struct DefLookups;
struct InputProfile;
struct ScanCache;

// Each instance on cache lines of its own: the instances of several threads
// are often made one after another, and each writes its fields at every pass.
class alignas(64) CStan {
 public:
  static constexpr int kMaxTokensFound = 1200;
  static constexpr int kTooManyTokensFound = 50;  // ERR_STAN_TOOMANY_TOKENS_FOUND
  static constexpr int kMaxSubTokens = 20;

  // Debug flags of an instance.
  static constexpr int kDebugValues = 0x1;        // every output value followed by a bar
  static constexpr int kDebugNamedValues = 0x2;   // the non-empty output values with their names
  static constexpr int kDebugInput = 0x4;         // the input
  static constexpr int kDebugTokens = 0x8;        // the listing of the tokens found
  static constexpr int kDebugStatements = 0x200;  // the trace of the statements run

  // One token found: a match of one definition, or a composed token with the
  // records chosen for its sub-tokens (null for an absent optional one).
  struct TokenFound {
    int iDefinition;
    int iStart;   // characters from 0
    int iLength;  // characters
    const WordAbbr* pEntry;  // table kinds: the entry that matched
    TokenFound* apSubTokens[kMaxSubTokens];
    bool bUsed;
  };

  // Builds an instance over a loaded grammar. When globals is given it is
  // the instance's writable set of global variables (the loader's
  // initialise and finalise runs); it stays the caller's.
  CStan(const FullGrammar& grammar, std::vector<std::wstring>* globals = nullptr);
  ~CStan();
  CStan(const CStan&) = delete;
  CStan& operator=(const CStan&) = delete;

  // ---- The pass --------------------------------------------------------

  // One pass over the input already stored; 0 or a code.
  int Standardise();
  // Windows-1252 input and output. The output goes into out (at most size
  // bytes with the NUL) or, when whole is given, into *whole whatever its size.
  int Standardise(char* out, const char* input, unsigned long size, std::string* whole);
  // The same with one code point per character.
  int Standardise(wchar_t* out, const wchar_t* input, unsigned long size, std::wstring* whole);

  int OutputTokensFound(TokenFound& token);
  // Records a token (ERR_STAN_TOOMANY_TOKENS_FOUND when the records are full);
  // inline, as every scanner calls it for each token it finds.
  int append(int definition, int start, int length) {
    if (iTokenCount >= kMaxTokensFound) return kTooManyTokensFound;
    TokenFound& t = aTokensFound[iTokenCount++];
    t.iDefinition = definition;
    t.iStart = start;
    t.iLength = length;
    t.bUsed = false;
    return 0;
  }
  // The same for a token of a table, with the entry that matched.
  int append(int definition, int start, int length, const WordAbbr* entry);
  void ReverseOrderOfTokensFound(int from, int to);
  int ReturnOutputTooLongError(size_t length, size_t size);

  // "LastOutputLength", "LastOutput", "FixedLengthOutputSize" (any case).
  // False, needed 0, for another name.
  bool GetProperty(const char* name, char* buffer, size_t size, size_t& needed) const;
  // Sets the first parameter whose name equals name without regard to case.
  bool SetParameter(const char* name, const std::wstring& value);
  bool SetParameter(const char* name, const char* value);

  // ---- The statement interpreter ----------------------------------------

  // Runs the commands from index first to their END. found is the token
  // whose action runs (null in the parse, initialise and finalise blocks);
  // arguments are those of a subroutine run (null for a block).
  int Execute(int first, const TokenFound* found, const std::vector<Operand>* arguments);
  // Cuts elements first to end - 1 of the output values or the string
  // variables to their declared sizes; 178 for another array.
  int TruncateArrayVariables(std::vector<std::wstring>& array, int first, int end);

  // ---- Token inputs and sub-grammars ------------------------------------

  std::wstring SubInput(const TokenFound* found, int a, int b) const;
  std::wstring SubInputFound(const TokenFound* found, int a, int b) const;
  int OrderFound(const TokenFound* found, int n) const;
  int SubGrammarCall(std::vector<std::wstring>& array, int p, const std::wstring& text, int n, int g);
  int SubGrammarCallV(std::vector<std::wstring>& vector, const std::wstring& text, int g);

  // ---- Library calls ----------------------------------------------------

  // Calls library function f with the input text; the answer goes to
  // output (when given). Error details go to error (size bytes, when given).
  int CallDll(int f, const std::wstring& input, std::wstring* output, char* error, size_t size);

  // ---- Token scanning ---------------------------------------------------

  int ScanForToken(const TokenDef& def, bool stopAtFirst);
  int ScanForBaseToken(const TokenDef& def, bool (*isClass)(wchar_t), int max, int min,
                       bool (*check)(const wchar_t*, int, int, int));
  int ScanForBaseTokenCharSet(const TokenDef& def, int max, int min,
                              bool (*check)(const wchar_t*, int, int, int, const CharTest&));
  int ScanForSingleCharacter(const TokenDef& def);
  int ScanForLiteral(const TokenDef& def);
  int ScanForWord2(const TokenDef& def);
  int ScanForRegex1(const TokenDef& def);
  int ScanForTableToken(const TokenDef& def);
  int ScanForTableCharactersToken(const TokenDef& def);
  int ScanForComposedToken(const TokenDef& def, bool stopAtFirst);
  bool CheckPartialOrder(const TokenDef& def, const TokenFound& record, int k, int start) const;
  bool CheckOrder(const TokenDef& def) const;

  void GetNextWord(const TokenDef& def, bool backward, int& start, int& end) const;
  bool CheckQualifiers(const TokenDef& def, int start, int end) const;
  bool isdelim(wchar_t c, const TokenDef& def) const;
  bool isNonDelimFree(int from, int to, const TokenDef& def) const;
  bool isNonDelimFree1(int from, int to, const TokenDef& def, const std::wstring& text) const;
  int ClosingBracketExtension(const TokenDef& def, int start, int end) const;

  // Scans with the plain tests and searches, character by character and
  // window by window, without the look-up tables and what a pass keeps: the
  // reference that the usual scan must always agree with.
  bool bPlainScan = false;
  // Runs every statement by the general evaluation of its operands, without
  // the shortcuts of the commonest statements: the reference that the
  // shortcuts must always agree with.
  bool bPlainStatements = false;

  // ---- Storage (read and written by the interpreter and the tests) ------

  OutputFormat oOutputFormat;
  int iDebugFlags = 0;
  char sErrorText[256] = {};
  const CGrammar* pGrammar;
  const GlobalGrammarInfo* pGlobalInfo;
  const DynamicGrammarInfo* pDynamicInfo;
  std::vector<std::wstring>* pGlobalValues;
  std::unique_ptr<TokenFound[]> aTokensFound;
  int iTokenCount = 0;
  std::vector<std::wstring> vOutputValues;
  std::wstring sInput;
  std::vector<std::wstring> vVariables;
  std::vector<int> vNumericVariables;
  std::unique_ptr<bool[]> aBooleanVariables;
  std::vector<std::vector<std::wstring>> vVectorVariables;
  std::vector<int> vFirstFound;
  std::vector<int> vLastFound;
  std::vector<std::unique_ptr<CStan>> vSubGrammars;  // null for a sub-grammar that is not loaded
  std::string sLastOutput;
  // The output values in Windows-1252 of the narrow entry, kept from pass to
  // pass so that their storage serves the next one.
  std::vector<std::string> vNarrowValues;
  std::vector<std::wstring> vParameterValues;
  // The grammar's literals as strings, made once, so that a statement reads
  // a literal without copying it.
  std::vector<std::wstring> vLiteralTexts;
  // Scratch storage of the LOOKUP statement's normalised text.
  std::wstring sLookupKey;
  // The LOOKUP statement's tolerant look-ups of the pass.
  std::unique_ptr<stanfn::LookupMemo> pLookupMemo = std::make_unique<stanfn::LookupMemo>();

  // The commonest statements without parameters, decoded for this instance
  // the first time each one runs: their operands as the instance's own
  // storage, so that later runs go straight to it (StanExecute.cpp). One
  // entry per statement of the grammar, each on one cache line of its own.
  struct alignas(64) DecodedStatement {
    uint8_t iForm = 0;  // 0: not decoded yet; 1: not decoded (the usual way); others: the form
    int iType = 0;      // the statement's own type (comparisons)
    int iJump = 0;      // what a jump taken adds to the statement's index
    int iMaxLength = 0; // the declared size of a text target
    union {
      int* pNumber = nullptr;  // a number target
      std::wstring* pText;     // a text target
    };
    union {
      const std::wstring* aTexts[3] = {};         // text sources
      const std::vector<std::wstring>* pVector;  // the vector of a vector element
    };
    // Number sources: a variable's storage, or the number in the statement
    // itself (the grammar's statements stay in place while it is loaded).
    const int* aNumbers[2] = {};
  };
  static_assert(sizeof(DecodedStatement) == 64);
  std::vector<DecodedStatement> vDecoded;

  // Sets the error detail (at most 255 characters).
  void SetErrorText(const char* text);

 private:
  CStan(const FullGrammar& grammar, std::vector<std::wstring>* globals, int depth);
  void Build(const FullGrammar& grammar, int depth);
  void PrintTokenListing() const;
  std::wstring InputText(int start, int length) const;
  // The same into a string of the caller's (which is never the input).
  void AssignInputText(std::wstring& target, int start, int length) const;
  int iSubroutineDepth = 0;

  // What the scan keeps: look-up tables of the definitions' character sets,
  // and the words, delimiters, normalised text and candidate indexes of the
  // input of the pass (StanScanCache.cpp).
  std::unique_ptr<ScanCache> pScanCache;
  void BuildScanLookups();
  void NextScanGeneration();
  void BeginScanPass();
  void EndScanPass();
  // Null with the plain scan.
  const DefLookups* Lookups(const TokenDef& def) const;
  // The tests of a definition's delimiters and of its character set.
  CharTest DelimiterTest(const TokenDef& def) const;
  CharTest SetTest(const TokenDef& def) const;
  const InputProfile& Profile(const CharLookup* set, bool wordsOfSet) const;
  const InputProfile& MakeProfile(const CharLookup* set, bool wordsOfSet) const;
  const std::wstring& NormalisedInput(const Table& table) const;
  // Whether the input of the pass holds a NUL character.
  bool InputHoldsNul() const;
  // Whether the records of a definition run by start position.
  bool RecordsInStartOrder(int definition) const;
  // The runs of the input of one character class of the run scanners
  // (letter, digit, letter or digit), found when first asked for in a pass.
  static constexpr int kClassLetter = 1, kClassDigit = 2, kClassAlnum = 4;
  void CharacterClasses(int which) const;
  int ScanForTableTokenPlain(const TokenDef& def, const Table& table, const ToleranceRule& rule, int index);

  friend class StanRun;
};

// Compares two order records for qsort: found sub-tokens by ascending
// position, those not found (position below 0) last.
extern "C" int CompareOrder(const void* a, const void* b);

// ---- Table search, shared by the token scan and the table functions ------

// The entry of the table that the (normalised) text matches under the rule,
// exactly or as the best tolerant match; null when none. keepExtending tells
// a multi-word scan whether a longer text could still match; wordCount is the
// number of words of the text for the Jaro prefix score. plain searches the
// tree alone, without the table's hashed word index (the reference the index
// must always agree with).
const WordAbbr* SearchTable(const Table& table, const wchar_t* text, const ToleranceRule& rule,
                            bool& keepExtending, int wordCount, bool plain = false);
const WordAbbr* SearchSortedTable(const Table& table, const wchar_t* text, const ToleranceRule& rule,
                                  bool& keepExtending, int wordCount);
float compareWords(const wchar_t* text, const wchar_t* candidate, float& partial, int wordCount);
float CompareWordJaro(const wchar_t* a, int la, const wchar_t* b, int lb);
bool DiffersByLoneCharacter(const wchar_t* x, const wchar_t* y);
bool DiffersByOneEdit(const wchar_t* text, const wchar_t* word, const ToleranceRule& rule);
const WordAbbr* FindSuffixEntry(const Table& table, const wchar_t* word);
void RemoveAccents(wchar_t* text);
void RemoveAccents(std::wstring& text);
// The text as a table compares it: accents removed and upper-cased as the
// table's insensitivity bits ask, one character for one.
void NormaliseForTable(const Table& table, std::wstring& text);

// The Windows-1252 form of a text into out, a character without one becoming
// repl (as WideToAnsi), with the ASCII characters copied as they stand.
void WideToAnsiInto(const std::wstring& text, std::string& out, char repl);

// ---- Library services ---------------------------------------------------

// The version numbers of the standardiser library: 5, 10, 113 and 1.
void GetStanVersion(int& a, int& b, int& c, int& d);
// The path of the library's log file ("/tmp/marrel.log"); the buffer holds 256 bytes.
void GetStanLogFileName(char* buffer);
