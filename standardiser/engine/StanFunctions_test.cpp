// The built-in functions: text, phonetic, table, comparison, vector and
// delimited-list functions, with the examples of their descriptions.

#include <climits>

#include "common/text/CharSets.h"
#include "common/text/Phonetic.h"
#include "common/text/UnicodeTables.h"

#include "standardiser/engine/EngineTestSupport.h"
#include "standardiser/engine/StanFunctions.h"
#include "standardiser/grammar/GrammarErrors.h"

namespace {

using namespace stanfn;

TEST(StanFunctions, SubstringsAndPositions) {
  EXPECT_EQ(Mid(L"ABCDEF", 3, 2), L"CD");
  EXPECT_EQ(Mid(L"ABCDEF", 7, 2), L"");
  EXPECT_EQ(Mid(L"ABCDEF", 0, 2), L"");
  // The position plus INT_MAX does not fit an int, so the count has to be limited to what is left
  // after the position, here two characters, and not added first. INT_MIN below sets the same trap
  // for position - 1.
  EXPECT_EQ(Mid(L"ABCDEF", 5, INT_MAX), L"EF");
  EXPECT_EQ(Mid(L"ABCDEF", INT_MIN, 2), L"");
  EXPECT_EQ(Left(L"ABCDEF", 2), L"AB");
  EXPECT_EQ(Left(L"ABCDEF", -1), L"");
  EXPECT_EQ(Right(L"ABCDEF", 2), L"EF");
  EXPECT_EQ(Right(L"ABCDEF", 10), L"ABCDEF");
  EXPECT_EQ(Right(L"ABCDEF", 0), L"");
  EXPECT_EQ(Right(L"ABCDEF", -3), L"");

  // The search starts on the third character, so the B at 2 is passed over and the one at 4 is
  // found. An empty piece is found at the start position itself, whereas RevPosInString answers 0
  // for it.
  EXPECT_EQ(PosInString(L"ABAB", L"B", 3), 4);
  EXPECT_EQ(PosInString(L"ABAB", L"", 3), 3);
  EXPECT_EQ(PosInString(L"ABAB", L"B", 9), 0);
  EXPECT_EQ(PosInString(L"ABAB", L"C", 1), 0);
  // The limit applies to the end of the match: the B at 4 lies beyond 3, which leaves the one at
  // 2, and AB at 1 ends at 2, beyond a limit of 1. A limit of 0 means the whole text.
  EXPECT_EQ(RevPosInString(L"ABAB", L"B", 3), 2);
  EXPECT_EQ(RevPosInString(L"ABAB", L"B", 0), 4);
  EXPECT_EQ(RevPosInString(L"ABAB", L"", 3), 0);
  EXPECT_EQ(RevPosInString(L"ABAB", L"AB", 1), 0);
  // The ST inside FIRST, at 4, follows an R and so does not start a word; the search must go on to
  // the one at 7. Empty delimiters let the space part words, but with a comma given the space no
  // longer does, and the next line finds nothing.
  EXPECT_EQ(WordInstr(L"FIRST ST", L"ST", L""), 7);
  EXPECT_EQ(WordInstr(L"FIRST ST", L"ST", L","), 0);
  EXPECT_EQ(WordInstr(L"A,ST,B", L"ST", L","), 3);
  EXPECT_EQ(WordInstr(L"FIRST ST", L"", L""), 0);
}

// The scan finds what std::wstring::find finds: repeated first characters,
// a match cut off by the end, starts at and past the end, short texts and
// long ones.
TEST(StanFunctions, FindTextAsTheLibraryFinds) {
  // Near misses are what matter here. For AAB in AAAB the attempt at the first A fails on its
  // third character, and the match starts at the second A, so a scan that resumes after the
  // mismatch would miss it.
  const std::wstring line = L"UNIT 4 12 NO ABAB ROAD , A SUBURB NO 4 NO AAAB ATTN AAAAB ABE END OF NOTE ABC ABD";
  const std::wstring texts[] = {L"", L"A", L"AAAB", L"12 NO 4 NO", L" ABAB ", L"ABC ABD ABE", line, line + line};
  const wchar_t* pieces[] = {L"", L"A", L"AAB", L"B", L" NO ", L"NO", L"ABE", L"ABEX", L" ", L"AAAAB"};
  for (const std::wstring& text : texts)
    for (const wchar_t* piece : pieces)
      for (size_t from = 0; from <= text.size() + 2; ++from)
        EXPECT_EQ(FindText(text, piece, from), text.find(piece, from))
            << WideToUtf8(text) << " / " << WideToUtf8(piece) << " from " << from;
}

// The fallback is returned when no digit is read, when the value is not strictly inside the int
// range and when the base is not one wcstol takes. Text after the digits is ignored.
TEST(StanFunctions, StringToIntFollowsWcstol) {
  EXPECT_EQ(StringToInt(L"12abc", -1, 10), 12);
  EXPECT_EQ(StringToInt(L"abc", -1, 10), -1);
  // Where long has 32 bits, wcstol itself stops at 2147483647 for this text, so the result cannot
  // be told from that number written out. Refusing the ends of the range gives the same answer for
  // either width of long.
  EXPECT_EQ(StringToInt(L"99999999999", -1, 10), -1);
  EXPECT_EQ(StringToInt(L" 0x1F", -1, 16), 31);
  EXPECT_EQ(StringToInt(L"  -42", 0, 10), -42);
  // Base 0 lets the prefix choose the base: the leading 0 makes this octal, 1 * 8 + 0 = 8.
  EXPECT_EQ(StringToInt(L"010", 0, 0), 8);
  EXPECT_EQ(StringToInt(L"2147483647", -1, 10), -1);  // not strictly inside the range
  EXPECT_EQ(StringToInt(L"7", -1, 99), -1);
}

TEST(StanFunctions, UpperInPlaceAsEachCharacterUpperCased) {
  // Every character of the first planes' start, the table's edge and beyond.
  std::wstring text;
  for (int c = 1; c < 0x600; ++c) text.push_back(static_cast<wchar_t>(c));
  text.push_back(static_cast<wchar_t>(0x1F600));
  // Where wchar_t is signed this value is negative, and a plain comparison with 128 would let it
  // index before the start of the table.
  text.push_back(static_cast<wchar_t>(-1));
  std::wstring expected = text;
  for (wchar_t& c : expected) c = UnicodeToUpper(c);
  UpperInPlace(text);
  EXPECT_EQ(text, expected);
}

TEST(StanFunctions, TrimReplaceAndEdit) {
  // The five characters between A and B are one run, though they mix both members of the set, and
  // shrink to one. Runs at the ends shrink too but are not removed, as the next line shows.
  EXPECT_EQ(InnerTrim(L"A  -  B", L" -"), L"A B");
  EXPECT_EQ(InnerTrim(L"  A  ", L" "), L" A ");
  // The replacement holds the character being replaced; what has been put in is not examined
  // again, or this would not end.
  EXPECT_EQ(ReplaceSet(L"A-B", L"-", L"--"), L"A--B");
  EXPECT_EQ(ReplaceSet(L"A-B", L"-", L""), L"AB");
  EXPECT_EQ(ReplaceSet(L"-A.B-", L"-.", L"_"), L"_A_B_");
  EXPECT_EQ(ReplaceSet(L"", L"-", L"_"), L"");
  EXPECT_EQ(InnerTrim(L"   ", L" "), L" ");
  EXPECT_EQ(InnerTrim(L"", L" "), L"");
  EXPECT_EQ(Strip(L".,.", L".,"), L"");
  // Each A of the original text is replaced once, giving 3 * 2 = 6 letters. The search must go on
  // after the inserted text, because that text contains the piece searched for.
  EXPECT_EQ(ReplaceAll(L"AAA", L"A", L"AA"), L"AAAAAA");
  EXPECT_EQ(ReplaceAll(L"AAA", L"", L"X"), L"AAA");
  EXPECT_EQ(TrimLeft(L"..A..", L"."), L"A..");
  EXPECT_EQ(TrimRight(L"..A..", L"."), L"..A");
  EXPECT_EQ(TrimRight(L"....", L"."), L"");
  EXPECT_EQ(TrimLeft(L" A", L""), L" A");
  EXPECT_EQ(Strip(L"A.B,C", L".,"), L"ABC");
  EXPECT_EQ(RemoveOccurrences(L"ABABAB", L"AB", 2), L"AB");
  // Unlike a replacement, a removal is followed by a search that sees the joined text: taking AB
  // out of the middle of AABB leaves AB, which is removed in turn.
  EXPECT_EQ(RemoveOccurrences(L"AABB", L"AB", INT_MAX), L"");
  EXPECT_EQ(RemoveOccurrences(L"AB", L"", 3), L"AB");
  EXPECT_EQ(DeleteChars(L"ABCDEF", 2, 3), L"AEF");
  // A position below 1 counts as 1 and the count is kept whole, so A goes. Mid differs: it answers
  // position 0 with an empty text.
  EXPECT_EQ(DeleteChars(L"ABCDEF", 0, 1), L"BCDEF");
  EXPECT_EQ(DeleteChars(L"ABCDEF", 9, 1), L"ABCDEF");
  EXPECT_EQ(DeleteChars(L"ABCDEF", 5, INT_MAX), L"ABCD");
  EXPECT_EQ(InsertText(L"ABC", 2, L"x"), L"AxBC");
  // One past the last character is a valid place and appends; a position below 1 inserts at the
  // front.
  EXPECT_EQ(InsertText(L"ABC", 4, L"x"), L"ABCx");
  EXPECT_EQ(InsertText(L"ABC", INT_MIN, L"x"), L"xABC");
  EXPECT_EQ(ConcatWithSpace(L"A", L""), L"A");
  EXPECT_EQ(ConcatWithSpace(L"A", L"B"), L"A B");
  EXPECT_EQ(Chr(0x20AC), L"\u20AC");
  // The comparison takes in the length, so a text of one null character would fail here; the
  // result must hold no character at all.
  EXPECT_EQ(Chr(0), L"");
  EXPECT_EQ(Chr(-5), L"");
}

// Written into a target that held a longer text, the replacement is the
// one made apart, for every length of what replaces.
TEST(StanFunctions, ReplaceSetIntoAsReplaceSet) {
  const wchar_t* texts[] = {L"", L"ABC", L"12A-4", L"-.-", L"\u00C9-\u00C9", L"0123456789 ST"};
  const wchar_t* sets[] = {L"", L"-", L".-", L"0123456789", L"\u00C9"};
  const wchar_t* withs[] = {L"", L"_", L"--", L"0"};
  for (const wchar_t* text : texts)
    for (const wchar_t* set : sets)
      for (const wchar_t* with : withs) {
        // The longest result is 23 characters, ten digits doubled plus " ST", and this filler has
        // 36, so any tail left from the earlier content shows up in the comparison.
        std::wstring out = L"a text longer than every result here";
        ReplaceSetInto(out, text, set, with);
        EXPECT_EQ(out, ReplaceSet(text, set, with)) << WideToUtf8(text) << " / " << WideToUtf8(set);
      }
}

// Written into the target's storage, also where the target is the text or the
// set itself.
TEST(StanFunctions, StripIntoAsStrip) {
  const wchar_t* texts[] = {L"", L"ABC", L"12A-4", L"-.-", L"\u00C9-\u00C9", L"0123456789 ST"};
  const wchar_t* sets[] = {L"", L"-", L".-", L"0123456789", L"\u00C9", L"ABC"};
  for (const wchar_t* text : texts)
    for (const wchar_t* set : sets) {
      const std::wstring want = Strip(text, set);
      std::wstring out = L"a text longer than every result here";
      StripInto(out, text, set);
      EXPECT_EQ(out, want) << WideToUtf8(text) << " / " << WideToUtf8(set);
      std::wstring same = text;
      // Writing over the text while reading it works as long as the write place does not pass the
      // read place, which holds because stripping can only shorten.
      StripInto(same, same, set);
      EXPECT_EQ(same, want) << "into the text: " << WideToUtf8(text) << " / " << WideToUtf8(set);
      std::wstring ownSet = set;
      // Here the set is overwritten by the result. With text 12A-4 and set "-", storing the 1
      // before the set has been used up would lose the "-", and the hyphen would stay in the
      // result instead of giving 12A4.
      StripInto(ownSet, text, ownSet);
      EXPECT_EQ(ownSet, want) << "into the set: " << WideToUtf8(text) << " / " << WideToUtf8(set);
    }
}

TEST(StanFunctions, TitleCaseAndCaseSpacing) {
  // Only the digit option is on, so 4wd becomes 4WD while Mcdonald keeps its small d. After an
  // apostrophe the capital depends on what follows: O'Brien gets one, the ending of We'll does
  // not.
  EXPECT_EQ(TitleCase(L"o'brien 4wd mcdonald we'll", kTitleDigitWords), L"O'Brien 4WD Mcdonald We'll");
  // 3 is kTitleDigitWords + kTitleMc. The next line has the same options, but a single letter
  // after Mc is left small.
  EXPECT_EQ(TitleCase(L"mcdonald", 3), L"McDonald");
  EXPECT_EQ(TitleCase(L"mcd", 3), L"Mcd");
  EXPECT_EQ(TitleCase(L"louis xiv", 4), L"Louis XIV");
  // LIV is a well-formed numeral (54) and still is treated as a name, so the Roman option must not
  // accept every valid numeral.
  EXPECT_EQ(TitleCase(L"liv", 4), L"Liv");
  EXPECT_EQ(TitleCase(L"SMITH-JONES they're", 0), L"Smith-Jones They're");
  // Spaces go in where a letter meets a digit, a digit meets a letter or a small letter meets a
  // capital. In A-3 the hyphen stands between them, so nothing is added.
  EXPECT_EQ(PadTitleCase(L"Unit3B"), L"Unit 3 B");
  EXPECT_EQ(PadTitleCase(L"McDonald"), L"Mc Donald");
  EXPECT_EQ(PadTitleCase(L"A-3"), L"A-3");
}

TEST(StanFunctions, StringComparators) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int comparator, expected;
  };
  // FLAW becomes LAWN by dropping F and adding N, so comparator 2 gives 2, and comparator 3 turns
  // that into a percentage of the length: (4 - 2) / 4 = 50. For MARTHA and MARHTA the Jaro value
  // is (1 + 1 + 5/6) / 3 = 0.944, giving 94; the shared prefix of three raises it by 3 * 0.1 *
  // 0.056 to 0.961, giving 96. Two empty texts are 100 alike for comparator 3 but 0 for comparator
  // 1.
  const Case cases[] = {
      {L"FLAW", L"LAWN", 2, 2},     {L"FLAW", L"LAWN", 3, 50},     {L"", L"", 3, 100},
      {L"", L"ABC", 2, 3},          {L"", L"", 1, 0},              {L"MARTHA", L"MARHTA", 1, 96},
      {L"MARTHA", L"MARHTA", 0, 94},
  };
  for (const Case& c : cases) {
    int result = -1;
    EXPECT_TRUE(StringCompare(c.a, c.b, c.comparator, result));
    EXPECT_EQ(result, c.expected) << c.comparator;
  }
  // An unknown comparator must leave the caller's result as it was, besides returning false.
  int unchanged = 5;
  EXPECT_FALSE(StringCompare(L"A", L"B", 4, unchanged));
  EXPECT_EQ(unchanged, 5);
}

TEST(StanFunctions, PhoneticCodesThroughTheInterpreter) {
  TestGrammar t;
  int a = t.Var("a"), b = t.Var("b"), c = t.Var("c"), d = t.Var("d"), e = t.Var("e");
  // The accented o counts as a plain vowel and is dropped: R, then B = 1, R = 6, T = 3. TREBOR
  // read backwards is ROBERT, hence the same code from the reverse command.
  t.Cmd(SOUNDEX, Op(Operand::VARIABLE, a), t.Lit(L"R\u00F6bert"), Num(4));
  t.Cmd(REVERSE_SOUNDEX, Op(Operand::VARIABLE, b), t.Lit(L"TREBOR"), Num(4));
  t.Cmd(NYSIIS, Op(Operand::VARIABLE, c), t.Lit(L"MACINTOSH"), Num(8));
  t.Cmd(METAPHONE, Op(Operand::VARIABLE, d), t.Lit(L"THOMPSON"), Num(4));
  t.Cmd(SOUNDEX, Op(Operand::VARIABLE, e), t.Lit(L"ROBERT"), Num(-1));
  t.End();
  auto stan = t.Stan();
  ASSERT_EQ(stan->Execute(0, nullptr, nullptr), 0);
  EXPECT_EQ(stan->vVariables[a], L"R163");
  EXPECT_EQ(stan->vVariables[b], L"R163");
  char code[16];
  // The expected code comes from the library function itself, so this checks that the command
  // passes text and length through and brings the code back, not the phonetic rules.
  Nysiis(code, "MACINTOSH", 8);
  EXPECT_EQ(StringToAnsi(stan->vVariables[c], '?'), code);
  Metaphone(code, "THOMPSON", 4);
  EXPECT_EQ(StringToAnsi(stan->vVariables[d], '?'), code);
  EXPECT_EQ(stan->vVariables[e], L"");
}

TEST(StanFunctions, TableFunctions) {
  TestGrammar t;
  int types = t.AddTable("types", {L"STREET=ST", L"ROAD=RD", L"ST", L"AVENUE=AVE", L"MOUNT EDEN=MT EDEN"});
  const Table& table = t.g.vTables[types];
  ToleranceRule exact;
  EXPECT_EQ(Lookup(table, L"street", exact), L"ST");
  EXPECT_EQ(Lookup(table, L"STRET", exact), L"");
  ToleranceRule diffs;
  diffs.iKind = ToleranceRule::kDiffs;
  diffs.iDiffs = 1;
  // STRET and XTREET are both one edit from STREET; this flag is what refuses the second, whose
  // first character differs.
  diffs.bSameFirst = true;
  EXPECT_EQ(Lookup(table, L"STRET", diffs), L"ST");
  EXPECT_EQ(Lookup(table, L"XTREET", diffs), L"");

  EXPECT_EQ(LookupIn(table, L"12 HIGH STREET"), L"ST");
  EXPECT_EQ(LookupIn(table, L"ROADSIDE"), L"");
  EXPECT_EQ(LookupIn(table, L"high street"), L"");  // the text is not normalised

  // With a count of 1 it is the last word that goes, and the space before it stays. The table
  // holds ROAD and STREET as well, so the removal works from the end of the text.
  EXPECT_EQ(TableRemove(table, L"ROAD STREET AVENUE", 1), L"ROAD STREET ");
  EXPECT_EQ(TableRemove(table, L"Ast", INT_MAX), L"A");  // occurrences need not be whole words
  // Only the first occurrence of each word is tried.
  EXPECT_EQ(WordTableRemove(table, L"STREET ROADS ROAD", L""), L" ROADS ROAD");
  // Both words go because the first occurrence of each stands alone. In the line above, the first
  // ROAD is the start of ROADS, fails as a word, and the later whole ROAD is left.
  EXPECT_EQ(WordTableRemove(table, L"STREET ROAD", L""), L" ");
  // With the comma as delimiter, the second ROAD belongs to the word "Y ROAD", since the space no
  // longer parts words.
  EXPECT_EQ(WordTableRemove(table, L"X,ROAD,Y ROAD", L","), L"X,,Y ROAD");

  std::vector<std::wstring> all = LookupAll(table, L"STREET", diffs);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[0], L"ST");
}

// A tolerant look-up through the pass's memo answers as the look-up itself:
// texts asked again, the same text of two tables and of two rules, more texts
// than the memo has slots, and a pass begun again.
TEST(StanFunctions, LookupMemoAnswersAsTheLookUp) {
  TestGrammar t;
  const int typesAt = t.AddTable("types", {L"STREET=ST", L"ROAD=RD", L"AVENUE=AVE", L"CLOSE=CL"});
  const int townsAt = t.AddTable("towns", {L"STRATFORD", L"ROADSIDE", L"AVENEL", L"CLOSEBURN"});
  const Table& types = t.g.vTables[typesAt];
  const Table& towns = t.g.vTables[townsAt];
  ToleranceRule one, two;
  one.iKind = two.iKind = ToleranceRule::kDiffs;
  one.iDiffs = 1;
  two.iDiffs = 2;
  const ToleranceRule exact;
  std::vector<std::wstring> texts = {L"STRET", L"street", L"RAOD", L"AVENEL", L"AVENUE", L"CLOSEBURN", L"STRATFORX"};
  // The remainder gives ROAD0 to ROAD96 and then 53 repeats. With the seven texts above that makes
  // 104 different ones for 64 slots, so slots are bound to be taken over by other texts and a
  // slot's key must be compared before its answer is used.
  for (int i = 0; i < 150; ++i) texts.push_back(L"ROAD" + std::to_wstring(i % 97));
  LookupMemo memo;
  std::wstring out, key;
  // The second round asks everything again within one pass, where answers may come from the memo.
  // Forget() runs after each pass and only moves the pass number on, so the second pass meets
  // slots still filled but marked with the old number.
  for (int pass = 0; pass < 2; ++pass, memo.Forget())
    for (int round = 0; round < 2; ++round)
      for (const std::wstring& text : texts)
        for (const Table* table : {&types, &towns})
          for (const ToleranceRule* rule : std::initializer_list<const ToleranceRule*>{&one, &two, &exact}) {
            LookupInto(out, *table, text, *rule, key, memo);
            EXPECT_EQ(out, Lookup(*table, text, *rule)) << WideToUtf8(text);
          }
}

// LOOKUP_ALL gives its entries in the order found, never sorted: the equal
// entry first, then those one difference away in the order the word index's
// walk meets them (lower side, equal character, higher side).
TEST(StanFunctions, LookupAllKeepsTheOrderFound) {
  TestGrammar t;
  // CAT is equal and comes first; BAT lies on the lower side, CUT shares the C, HAT lies on the
  // higher side, giving 1, 4, 3, 2. That is neither the order of the table nor that of the values.
  // BUT differs in two letters and is left out.
  int words = t.AddTable("words", {L"BAT=4", L"CAT=1", L"CUT=3", L"HAT=2", L"BUT=5"});
  ToleranceRule diffs;
  diffs.iKind = ToleranceRule::kDiffs;
  diffs.iDiffs = 1;
  EXPECT_EQ(LookupAll(t.g.vTables[words], L"CAT", diffs), (std::vector<std::wstring>{L"1", L"4", L"3", L"2"}));
}

TEST(StanFunctions, LookupAllJaroStaysWithTheFirstCharacter) {
  TestGrammar t;
  int names = t.AddTable("names", {L"MARTHA", L"MARHTA", L"MARTIN", L"ARTHUR", L"NARTHA"});
  ToleranceRule jaro;
  jaro.iKind = ToleranceRule::kJaro;
  // NARTHA scores (5/6 + 5/6 + 1) / 3 = 0.889 against MARTHA, above this limit, and is still not
  // returned because its first character differs. MARHTA, at 94, is the second entry the test
  // relies on.
  jaro.iJaro = 85;
  std::vector<std::wstring> all = LookupAll(t.g.vTables[names], L"MARTHA", jaro);
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[0], L"MARTHA");
  for (const std::wstring& w : all) EXPECT_EQ(w[0], L'M') << std::string(w.begin(), w.end());
  std::vector<std::wstring> none = LookupAll(t.g.vTables[names], L"ZZZ", jaro);
  EXPECT_TRUE(none.empty());
}

TEST(StanFunctions, VectorsAndDelimitedLists) {
  TestGrammar t;
  int v = t.VecVar("v"), len = t.NumVar("len"), x = t.Var("x"), y = t.Var("y"), j = t.Var("j");
  // The four must be declared one after another: a VARIABLE_ARRAY operand names the first, and the
  // commands go on through the variables that follow. The 2 is the declared size of a0, to which
  // ABC is cut below.
  int a0 = t.Var("a0", 2), a1 = t.Var("a1"), a2 = t.Var("a2"), a3 = t.Var("a3");
  int start = t.Cmd(SET_VECTOR_ELEM, Op(Operand::VECTOR, v), Num(3), t.Lit(L"C"));
  // Element 0 and element 65537 are both ignored without an error: the run still returns 0 and the
  // length stays 3, which setting element 3 of the empty vector gave it.
  t.Cmd(SET_VECTOR_ELEM, Op(Operand::VECTOR, v), Num(0), t.Lit(L"Z"));
  t.Cmd(SET_VECTOR_ELEM, Op(Operand::VECTOR, v), Num(65537), t.Lit(L"Z"));
  t.Cmd(VECTOR_LENGTH, Op(Operand::NUMERICVAR, len), Op(Operand::VECTOR, v));
  t.Cmd(GET_VECTOR_ELEM, Op(Operand::VARIABLE, x), Op(Operand::VECTOR, v), Num(3));
  t.Cmd(GET_VECTOR_ELEM, Op(Operand::VARIABLE, y), Op(Operand::VECTOR, v), Num(4));
  t.Cmd(VECTOR_JOIN, Op(Operand::VARIABLE, j), Op(Operand::VECTOR, v), t.Lit(L"|"));
  t.End();
  // The marks are a set of single characters, so "," and ";" each split, and the two commas
  // together enclose an empty piece. READ_DELIMITED takes its separator as one whole text instead.
  int split = t.Cmd(VECTOR_SPLIT, Op(Operand::VECTOR, v), t.Lit(L"A;B,,C"), t.Lit(L",;"));
  t.End();
  int read = t.Cmd(READ_DELIMITED, Op(Operand::VARIABLE_ARRAY, a0), t.Lit(L"ABC;B"), Num(4), t.Lit(L";"));
  t.Cmd(MAKE_DELIMITED, Op(Operand::VARIABLE, j), Op(Operand::VARIABLE_ARRAY, a0), Num(3), t.Lit(L"+"));
  t.End();
  // Joins with no separator, and into elements of the array joined.
  int joins = t.Cmd(MAKE_DELIMITED, Op(Operand::VARIABLE, x), Op(Operand::VARIABLE_ARRAY, a0), Num(4), t.Lit(L""));
  // The target a1 is also the second element joined. The result must be built from the old values
  // AB, B and empty; clearing or filling a1 while joining would lose the B.
  t.Cmd(MAKE_DELIMITED, Op(Operand::VARIABLE, a1), Op(Operand::VARIABLE_ARRAY, a0), Num(3), t.Lit(L"-"));
  t.End();
  // Three pieces for two elements: the third is dropped, neither joined to a2 nor written to a3.
  int read2 = t.Cmd(READ_DELIMITED, Op(Operand::VARIABLE_ARRAY, a1), t.Lit(L"A;B;C"), Num(2), t.Lit(L";"));
  t.End();
  int read3 = t.Cmd(READ_DELIMITED, Op(Operand::VARIABLE_ARRAY, a0), t.Lit(L"A;B"), Num(2), t.Lit(L""));
  t.End();
  auto stan = t.Stan();
  // The runs below share one interpreter, whose variables keep their values from run to run. The
  // joins depend on the a0 to a3 that the read before them filled, so the order of the runs
  // matters.
  ASSERT_EQ(stan->Execute(start, nullptr, nullptr), 0);
  EXPECT_EQ(stan->vVectorVariables[v], (std::vector<std::wstring>{L"", L"", L"C"}));
  EXPECT_EQ(stan->vNumericVariables[len], 3);
  EXPECT_EQ(stan->vVariables[x], L"C");
  EXPECT_EQ(stan->vVariables[y], L"");
  EXPECT_EQ(stan->vVariables[j], L"||C");

  ASSERT_EQ(stan->Execute(split, nullptr, nullptr), 0);
  EXPECT_EQ(stan->vVectorVariables[v], (std::vector<std::wstring>{L"A", L"B", L"", L"C"}));

  ASSERT_EQ(stan->Execute(read, nullptr, nullptr), 0);
  EXPECT_EQ(stan->vVariables[a0], L"AB");  // cut to its declared size
  EXPECT_EQ(stan->vVariables[a1], L"B");
  EXPECT_EQ(stan->vVariables[a2], L"");
  EXPECT_EQ(stan->vVariables[a3], L"");
  EXPECT_EQ(stan->vVariables[j], L"AB+B+");

  ASSERT_EQ(stan->Execute(joins, nullptr, nullptr), 0);
  EXPECT_EQ(stan->vVariables[x], L"ABB");
  EXPECT_EQ(stan->vVariables[a1], L"AB-B-");

  ASSERT_EQ(stan->Execute(read2, nullptr, nullptr), 0);
  EXPECT_EQ(stan->vVariables[a1], L"A");
  EXPECT_EQ(stan->vVariables[a2], L"B");
  EXPECT_EQ(stan->vVariables[a3], L"");

  // With an empty separator both elements come out empty, although a0 and a1 held texts before;
  // the text is not handed over whole, as VECTOR_SPLIT does with empty marks.
  ASSERT_EQ(stan->Execute(read3, nullptr, nullptr), 0);
  EXPECT_EQ(stan->vVariables[a0], L"");
  EXPECT_EQ(stan->vVariables[a1], L"");
}

// One vector split again and again, longer and shorter, by one mark and by
// several: each time it holds the pieces of that text only.
TEST(StanFunctions, VectorSplitOverAnEarlierSplit) {
  struct Case {
    const wchar_t* text;
    const wchar_t* marks;
    std::vector<std::wstring> pieces;
  };
  // The piece counts run 7, 3, 1, 4, 3, 1, so the vector both shrinks and grows between splits. An
  // empty text gives one empty piece, not an empty vector.
  const Case cases[] = {
      {L"12 LONG WORDED STREET NAME , SUBURB", L" ", {L"12", L"LONG", L"WORDED", L"STREET", L"NAME", L",", L"SUBURB"}},
      {L"A  B", L" ", {L"A", L"", L"B"}},
      {L"", L" ", {L""}},
      {L"A;B,,C", L",;", {L"A", L"B", L"", L"C"}},
      {L" X ", L" ", {L"", L"X", L""}},
      {L"NO MARK", L"", {L"NO MARK"}},
  };
  TestGrammar t;
  int v = t.VecVar("v");
  std::vector<int> starts;
  for (const Case& c : cases) {
    // Each split is ended on its own and its start remembered, so that one interpreter can run
    // them in turn over the same vector.
    starts.push_back(t.Cmd(VECTOR_SPLIT, Op(Operand::VECTOR, v), t.Lit(c.text), t.Lit(c.marks)));
    t.End();
  }
  auto stan = t.Stan();
  for (size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_EQ(stan->Execute(starts[i], nullptr, nullptr), 0);
    EXPECT_EQ(stan->vVectorVariables[v], cases[i].pieces) << WideToUtf8(cases[i].text);
  }
}

TEST(StanFunctions, TextCommandsThroughTheInterpreter) {
  TestGrammar t;
  int r = t.Var("r"), n = t.NumVar("n");
  struct Case {
    CommandType type;
    std::wstring a, b, c;
    int n2, n3;
    std::wstring expected;
  };
  // The sharp s stays as it is because case is changed character by character, with no growth to
  // SS. The empty middle part of the spaced join adds no second space, and TITLECASE2 upper-cases
  // digit words without being given an option.
  const Case cases[] = {
      {UPPERCASE, L"stra\u00DFe", L"", L"", 0, 0, L"STRA\u00DFE"},
      {LOWERCASE, L"\u00C9COLE", L"", L"", 0, 0, L"\u00E9cole"},
      {REMOVE_ACCENTS, L"\u00C9cole", L"", L"", 0, 0, L"Ecole"},
      {CONCAT3, L"A", L"B", L"C", 0, 0, L"ABC"},
      {CONCAT_WITH_SPACE3, L"A", L"", L"C", 0, 0, L"A C"},
      {TRIM, L"  A  ", L" ", L"", 0, 0, L"A"},
      {TITLECASE2, L"4wd", L"", L"", 0, 0, L"4WD"},
  };
  for (const Case& c : cases) {
    TestGrammar g;
    int v = g.Var("v");
    g.Cmd(c.type, Op(Operand::VARIABLE, v), g.Lit(c.a), g.Lit(c.b), g.Lit(c.c));
    g.End();
    auto stan = g.Stan();
    ASSERT_EQ(stan->Execute(0, nullptr, nullptr), 0);
    EXPECT_EQ(stan->vVariables[v], c.expected) << CommandTypeName(c.type);
  }
  t.Cmd(STRING_LENGTH, Op(Operand::NUMERICVAR, n), t.Lit(L"ABC"));
  t.Cmd(INT_TO_STRING, Op(Operand::VARIABLE, r), Num(-12));
  t.End();
  auto stan = t.Stan();
  ASSERT_EQ(stan->Execute(0, nullptr, nullptr), 0);
  EXPECT_EQ(stan->vNumericVariables[n], 3);
  EXPECT_EQ(stan->vVariables[r], L"-12");
  // The ends of the int range, one digit and none but zero.
  for (int number : {INT_MIN, INT_MIN + 1, -10, -1, 0, 7, 10, 4000, INT_MAX}) {
    TestGrammar u;
    int text = u.Var("text");
    // INT_MIN has no positive counterpart in an int, so a conversion that negates the number
    // before taking its digits would overflow there.
    u.Cmd(INT_TO_STRING, Op(Operand::VARIABLE, text), Num(number));
    u.End();
    auto run = u.Stan();
    // A longer old value shows whether the variable is cut to the new number's length.
    run->vVariables[text] = L"a longer text before";
    ASSERT_EQ(run->Execute(0, nullptr, nullptr), 0);
    EXPECT_EQ(run->vVariables[text], std::to_wstring(number));
  }
}

// Text commands written into one of their own operands: the text (v = F(v, ...))
// or the set (v = F(w, v)), as grammars write INPUT = TRIM(INPUT).
TEST(StanFunctions, TextCommandsIntoTheirOwnOperands) {
  struct Case {
    CommandType type;
    bool intoSet;  // the target is the second operand, not the first
    std::wstring text, set, with;
    std::wstring expected;
  };
  // TrimInto and InnerTrimInto allow their target to be the text but not the set, and
  // ReplaceSetInto allows neither. The commands therefore have to notice when the target is such
  // an operand and work from a copy or a separate result. In the TRIM case into the set, v starts
  // as the single space and must still serve as the set until "  A  " has been cut to A.
  const Case cases[] = {
      {UPPERCASE, false, L"a,b \u00E9", L"", L"", L"A,B \u00C9"},
      {TRIM, false, L" ,A B, ", L" ,", L"", L"A B"},
      {TRIM, false, L"   ", L" ", L"", L""},
      {TRIM, false, L"  A  ", L"", L"", L"  A  "},
      {TRIM, true, L"  A  ", L" ", L"", L"A"},
      {INNERTRIM, false, L"  A   B  C", L" ", L"", L" A B C"},
      {INNERTRIM, false, L"A\u3000\u3000B", L"\u3000", L"", L"A\u3000B"},
      {INNERTRIM, true, L"A  B", L" ", L"", L"A B"},
      {REPLACE, false, L"A,B,", L",", L", ", L"A, B, "},
      {REPLACE, false, L"A.B.", L".", L"", L"AB"},
      {REPLACE, true, L"A-B", L"-", L"+", L"A+B"},
  };
  for (const Case& c : cases) {
    TestGrammar g;
    int v = g.Var("v"), w = g.Var("w");
    const Operand text = c.intoSet ? Op(Operand::VARIABLE, w) : Op(Operand::VARIABLE, v);
    const Operand set = c.intoSet ? Op(Operand::VARIABLE, v) : g.Lit(c.set);
    g.Cmd(c.type, Op(Operand::VARIABLE, v), text, set, g.Lit(c.with));
    g.End();
    auto stan = g.Stan();
    // The target starts out holding whichever operand it stands for. When it is the set, the text
    // is read from w.
    stan->vVariables[v] = c.intoSet ? c.set : c.text;
    stan->vVariables[w] = c.text;
    ASSERT_EQ(stan->Execute(0, nullptr, nullptr), 0);
    EXPECT_EQ(stan->vVariables[v], c.expected) << CommandTypeName(c.type) << (c.intoSet ? " into the set" : "");
  }
}

}  // namespace
