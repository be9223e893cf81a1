#pragma once

// Token definitions of a grammar's "GRAMMAR" section.

#include <vector>

#include "standardiser/grammar/Command.h"
#include "standardiser/grammar/Declarations.h"

// One element of a composed token.
struct SubToken {
  int iFirst = 0;  // first and last of the consecutive definitions carrying the named token
  int iLast = 0;
  bool bOptional = false;  // "?"
  Operand aDestinations[3] = {Operand(Operand::NONE, 0), Operand(Operand::NONE, 0), Operand(Operand::NONE, 0)};
  char cOrder = 0;  // order digit under "~", 0 without one

  void Clear() { *this = SubToken(); }
};

struct TokenDef {
  enum Kind : int {
    kComposed = 0,
    kTable = 1,
    kTableSingleWords = 2,
    kWord = 3,
    kNumber = 4,
    kCharacter = 5,
    kNumberSizeRange = 6,
    kNumberRange = 7,
    kWordSizeRange = 8,
    kAlphanum = 9,
    kAlphanumSizeRange = 10,
    kWordOf = 11,
    kWordOfSizeRange = 12,
    kLetterWordOf = 13,
    kLetterWordOfSizeRange = 14,
    kWord2 = 15,
    kOrdinal = 16,
    kLiteral = 17,
    kWordOf2 = 18,
    kWordOf2SizeRange = 19,
    kOrdinal2 = 20,
    kRegex1 = 21,
    kTableCharacters = 22,
    kTableEndsIn = 23,
  };
  static constexpr int kMaxSubTokens = 20;

  char sName[kGrammarNameSize] = {};
  int iIndex = 0;
  int iKind = 0;
  bool bRepeat = false;  // "*"
  int iMin = 0;
  int iMax = 0;
  wchar_t cChar = 0;
  int iTable = 0;
  const wchar_t* sInnerDelimiters = nullptr;
  const wchar_t* sDelimiters = nullptr;
  const wchar_t* sText = nullptr;
  const wchar_t* sText2 = nullptr;
  bool bDelimBefore = false;   // "<"
  bool bDelimAfter = false;    // ">"
  bool bJunkAllowed = false;   // "@"
  bool bNothingBefore = false; // "$" directly after the colon
  bool bNothingAfter = false;  // "$" as a qualifier
  bool bAnyOrder = false;      // "~"
  bool bScanFromEnd = false;   // "!"
  int iAction = -1;            // first command of the action block
  int iTolerance = 0;          // tolerance rule; 0 is the empty rule
  int iCase = 0;               // case requirement of "WORD2"
  std::vector<SubToken> vSubTokens;

  bool IsTableType() const {
    return iKind == kTable || iKind == kTableSingleWords || iKind == kTableCharacters || iKind == kTableEndsIn;
  }
};
