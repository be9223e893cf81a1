#pragma once

// The built-in functions of grammar statements that work on texts, numbers
// and tables. Positions are counted from 1; a position not found is 0.

#include <string>
#include <vector>

#include "standardiser/grammar/Grammar.h"

namespace stanfn {

// Title-case options.
constexpr int kTitleDigitWords = 1;  // words holding a digit are upper-cased
constexpr int kTitleMc = 2;          // the letter after a leading "Mc" is capitalised
constexpr int kTitleRoman = 4;       // Roman numerals are upper-cased

std::wstring Mid(const std::wstring& text, int position, int count);
std::wstring Left(const std::wstring& text, int count);
std::wstring Right(const std::wstring& text, int count);
// The same written into out, in its own storage; out may be text itself.
void MidInto(std::wstring& out, const std::wstring& text, int position, int count);
void LeftInto(std::wstring& out, const std::wstring& text, int count);
void RightInto(std::wstring& out, const std::wstring& text, int count);
std::wstring TitleCase(const std::wstring& text, int options);
std::wstring PadTitleCase(const std::wstring& text);
int StringToInt(const std::wstring& text, int fallback, int base);
std::wstring ConcatWithSpace(const std::wstring& a, const std::wstring& b);
std::wstring TrimLeft(const std::wstring& text, const std::wstring& set);
std::wstring TrimRight(const std::wstring& text, const std::wstring& set);
std::wstring InnerTrim(const std::wstring& text, const std::wstring& set);
// TrimLeft(TrimRight(text, set), set) into out, which may be the text (not the set).
void TrimInto(std::wstring& out, const std::wstring& text, const std::wstring& set);
// InnerTrim(text, set) into out, which may be the text (not the set).
void InnerTrimInto(std::wstring& out, const std::wstring& text, const std::wstring& set);
std::wstring Strip(const std::wstring& text, const std::wstring& set);
// The same into out's own storage (out may be text or set).
void StripInto(std::wstring& out, const std::wstring& text, const std::wstring& set);
// Each character upper-cased as UnicodeToUpper does, those below 128 from a
// table made once from it.
void UpperInPlace(std::wstring& text);
// Whether the text holds a character of the set.
bool HoldsAnyOf(const std::wstring& text, const std::wstring& set);
std::wstring ReplaceSet(const std::wstring& text, const std::wstring& set, const std::wstring& with);
// ReplaceSet written into out's own storage; out is none of the other three.
void ReplaceSetInto(std::wstring& out, const std::wstring& text, const std::wstring& set, const std::wstring& with);
std::wstring RemoveOccurrences(const std::wstring& text, const std::wstring& what, int count);
std::wstring DeleteChars(const std::wstring& text, int position, int count);
std::wstring InsertText(const std::wstring& text, int position, const std::wstring& what);
std::wstring ReplaceAll(const std::wstring& text, const std::wstring& what, const std::wstring& with);
int PosInString(const std::wstring& text, const std::wstring& what, int from);
// The first place of what in text at or after from (0-based), as
// std::wstring::find gives it.
size_t FindText(const std::wstring& text, const std::wstring& what, size_t from);
int RevPosInString(const std::wstring& text, const std::wstring& what, int upTo);
int WordInstr(const std::wstring& text, const std::wstring& what, const std::wstring& delimiters);
std::wstring Chr(int codePoint);

// Phonetic codes of at most (Soundex: exactly) n characters; false when the
// work buffer cannot be had.
bool SoundexCode(std::wstring& out, const std::wstring& text, int n, bool reverse);
bool NysiisCode(std::wstring& out, const std::wstring& text, int n);
bool MetaphoneCode(std::wstring& out, const std::wstring& text, int n);
std::wstring LatLongDistance(const std::wstring& a, const std::wstring& b, int decimals);

int Levenshtein(const std::wstring& a, const std::wstring& b);
// The comparison of a and b by comparator 0 to 3; false for another number.
bool StringCompare(const std::wstring& a, const std::wstring& b, int comparator, int& result);

std::wstring Lookup(const Table& table, const std::wstring& text, const ToleranceRule& rule);
// The same written into out (which may be text itself); key is the caller's
// scratch storage for the normalised text.
void LookupInto(std::wstring& out, const Table& table, const std::wstring& text, const ToleranceRule& rule,
                std::wstring& key);
// The tolerant look-ups of one pass with their answers: a walk of a table's
// index near a text costs far more than a word's comparison, and a pass often
// asks the same table for the same text again (each reading of the line's
// words). Forget() starts a pass with none.
struct LookupMemo {
  static constexpr size_t kSlots = 64;
  struct Slot {
    const Table* pTable = nullptr;
    const ToleranceRule* pRule = nullptr;
    const WordAbbr* pEntry = nullptr;
    unsigned iPass = 0;
    std::wstring sKey;
  };
  Slot aSlots[kSlots];
  unsigned iPass = 1;
  void Forget() {
    if (++iPass == 0) {
      for (Slot& slot : aSlots) slot.iPass = 0;
      iPass = 1;
    }
  }
};
// LookupInto, a tolerant rule's answer taken from the memo where it holds it.
void LookupInto(std::wstring& out, const Table& table, const std::wstring& text, const ToleranceRule& rule,
                std::wstring& key, LookupMemo& memo);
std::wstring LookupIn(const Table& table, const std::wstring& text);
std::vector<std::wstring> LookupAll(const Table& table, const std::wstring& text, const ToleranceRule& rule);
std::wstring TableRemove(const Table& table, const std::wstring& text, int count);
std::wstring WordTableRemove(const Table& table, const std::wstring& text, const std::wstring& delimiters);

// The pieces of text between occurrences of the whole separator, for count
// elements; missing pieces are empty. They are written over elements first
// to first + count - 1 of into, each in its own storage; text must not be one
// of them.
void ReadDelimited(const std::wstring& text, const std::wstring& separator, std::vector<std::wstring>& into,
                   size_t first, size_t count);

}  // namespace stanfn
