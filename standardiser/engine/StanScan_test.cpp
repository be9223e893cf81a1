// Token scanning: the run, single-character, literal, case-word and pattern
// kinds, table tokens with their tolerance rules, and composed tokens.

#include "standardiser/engine/EngineTestSupport.h"
#include "standardiser/grammar/GrammarErrors.h"

namespace {

using Texts = std::vector<std::wstring>;

// Scans one definition (the last one of the grammar) over the input.
Texts Scan(TestGrammar& t, const std::wstring& input, bool plain = false) {
  // Definitions are scanned in grammar order because a composed token is built from the records of
  // definitions before it. A test must therefore declare the helper tokens first and the token
  // under test last, since only the tokens of definition n - 1 are returned.
  auto stan = t.Stan();
  stan->bPlainScan = plain;
  stan->sInput = input;
  stan->iTokenCount = 0;
  int n = static_cast<int>(t.g.vTokenDefs.size());
  for (int d = 0; d < n; ++d) {
    // The two indexes bracket the records of definition d. When nothing is found, the last index
    // is one below the first, so the range is empty: with 3 records already present, first is 3
    // and last is 2.
    stan->vFirstFound[d] = stan->iTokenCount;
    EXPECT_EQ(stan->ScanForToken(t.g.vTokenDefs[d], false), 0);
    stan->vLastFound[d] = stan->iTokenCount - 1;
  }
  return TokensOf(*stan, n - 1);
}

// One row sets up a single definition, and expected lists the texts in the order the scan records
// them. The meaning of min and max depends on the kind: for kNumberRange they bound the value (1
// to 99 takes 12, not 123), for kNumberSizeRange the digit count (4 to 4 takes 2010). For kOrdinal
// they bound the value, and a max of 0 sets no upper limit, as 103RD shows.
struct KindCase {
  int kind;
  int min, max;
  bool nothingBefore, scanFromEnd, nothingAfter;
  const wchar_t* input;
  Texts expected;
};

// Several rows pin down edges. A run of letters need not stand between delimiters, so 12A gives
// the one-letter word A. An ordinal's suffix must suit its number, so 11TH passes and 11ST does
// not. With nothingBefore, leading spaces are allowed, but in "  12 14" the 14 is refused because
// 12 stands before it.
TEST(StanScan, RunKinds) {
  const KindCase cases[] = {
      {TokenDef::kWord, 0, 0, false, false, false, L"12 MAIN ST", {L"MAIN", L"ST"}},
      {TokenDef::kAlphanum, 0, 0, false, false, false, L"12 MAIN ST", {L"12", L"MAIN", L"ST"}},
      {TokenDef::kNumberRange, 1, 99, false, false, false, L"12 123", {L"12"}},
      {TokenDef::kNumber, 0, 0, true, false, false, L"UNIT 12", {}},
      {TokenDef::kNumber, 0, 0, true, false, false, L"  12 14", {L"12"}},
      {TokenDef::kNumber, 0, 0, false, true, false, L"12 14", {L"14", L"12"}},
      {TokenDef::kNumber, 0, 0, false, true, true, L"12 14", {L"14"}},
      {TokenDef::kNumberSizeRange, 4, 4, false, false, false, L"123 2010 12345", {L"2010"}},
      {TokenDef::kWordSizeRange, 1, 1, false, false, false, L"12A B CD", {L"A", L"B"}},
      {TokenDef::kOrdinal, 1, 0, false, false, false, L"1ST 22ND 103RD 11TH 12th 11ST 12ND 21TH 1TH 1S",
       {L"1ST", L"22ND", L"103RD", L"11TH", L"12th"}},
      {TokenDef::kOrdinal, 1, 20, false, false, false, L"21ST 3RD", {L"3RD"}},
      {TokenDef::kNumber, 0, 0, false, false, false, L"", {}},
  };
  // Each row gets its own grammar, so no qualifier set for one row can carry over into the next.
  for (const KindCase& c : cases) {
    TestGrammar t;
    TokenDef& d = t.Token("T", c.kind);
    d.iMin = c.min;
    d.iMax = c.max;
    d.bNothingBefore = c.nothingBefore;
    d.bScanFromEnd = c.scanFromEnd;
    d.bNothingAfter = c.nothingAfter;
    EXPECT_EQ(Scan(t, c.input), c.expected) << c.kind << " " << std::string(c.input, c.input + wcslen(c.input));
  }
}

// For kWordOf2SizeRange it is not enough to consist of sText characters: PO, BOX and ABC fit that
// set and the length of 1 to 8, but hold no digit from sText2. Only 123A satisfies both sets.
TEST(StanScan, CharacterSetKinds) {
  TestGrammar t;
  TokenDef& d = t.Token("Postal", TokenDef::kWordOf2SizeRange);
  d.sText2 = t.Text(L"0123456789");
  d.sText = t.Text(L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  d.iMin = 1;
  d.iMax = 8;
  EXPECT_EQ(Scan(t, L"PO BOX 123A ABC"), (Texts{L"123A"}));

  TestGrammar l;
  // Belonging to the set is not enough for this kind either. All of 1AB is in ABC123, yet it is
  // refused because it begins with a digit, while A12 and CC begin with a letter.
  TokenDef& ld = l.Token("L", TokenDef::kLetterWordOf);
  ld.sText = l.Text(L"ABC123");
  EXPECT_EQ(Scan(l, L"A12 1AB CC"), (Texts{L"A12", L"CC"}));
}

TEST(StanScan, SingleCharacterAndLiterals) {
  TestGrammar t;
  TokenDef& d = t.Token("Hash", TokenDef::kCharacter);
  d.cChar = L'#';
  // The first # is followed by 1 and so fails this qualifier; the second is followed by a space
  // and is the one token expected.
  d.bDelimAfter = true;
  EXPECT_EQ(Scan(t, L"#12 # 3"), (Texts{L"#"}));

  TestGrammar l;
  TokenDef& ld = l.Token("St", TokenDef::kLiteral);
  ld.sText = l.Text(L"ST");
  // Without delimiter qualifiers a literal also matches inside a word, so the start of STANLEY
  // counts as the third match.
  EXPECT_EQ(Scan(l, L"ST STANLEY ST").size(), 3u);
  ld = l.g.vTokenDefs.back();
  // Requiring delimiters on both sides drops the match in STANLEY, which is followed by A. The two
  // that remain touch the start and the end of the input, so both ends count as delimiters.
  l.g.vTokenDefs.back().bDelimBefore = true;
  l.g.vTokenDefs.back().bDelimAfter = true;
  EXPECT_EQ(Scan(l, L"ST STANLEY ST").size(), 2u);

  TestGrammar r;
  TokenDef& rd = r.Token("St", TokenDef::kLiteral);
  rd.sText = r.Text(L"AA");
  // Matches may overlap: AA occurs in AAA at 1 and at 0. Both have the same text, so the test
  // compares start positions to see the order.
  rd.bScanFromEnd = true;
  auto stan = r.Stan();
  stan->sInput = L"AAA";
  ASSERT_EQ(stan->ScanForToken(r.g.vTokenDefs[0], false), 0);
  ASSERT_EQ(stan->iTokenCount, 2);
  EXPECT_EQ(stan->aTokensFound[0].iStart, 1);  // the last occurrence first
  EXPECT_EQ(stan->aTokensFound[1].iStart, 0);
}

// The places of a single character, in the order of the scan: forward or
// from the end, with the delimiter qualifiers, and anchored at the start (or,
// from the end, at the end) where the first non-delimiter ends the scan
// (the slash is a delimiter here, so that it does not).
TEST(StanScan, SingleCharacterPlacesInScanOrder) {
  struct Case {
    bool fromEnd, delimBefore, delimAfter, nothingBefore, nothingAfter;
    const wchar_t* input;
    std::vector<int> starts;
  };
  // Positions count from 0. In "/2 /15 A/" with delimBefore, the slash at 0 has the input's start
  // before it and the one at 3 a space, but the one at 8 follows A and is dropped. In " //2/" with
  // nothingBefore, the slashes at 1 and 2 are taken, then the 2 ends the scan before the last
  // slash. In "2/ /A" from the end, the A ends it at once.
  const Case cases[] = {
      {false, false, false, false, false, L"/2/15/", {0, 2, 5}},
      {true, false, false, false, false, L"/2/15/", {5, 2, 0}},
      {true, false, false, false, false, L"2/15", {1}},
      {false, true, false, false, false, L"/2 /15 A/", {0, 3}},
      {true, false, true, false, false, L"/2 / 15/ A", {7, 3}},
      {false, false, false, false, false, L"12 15", {}},
      {false, false, false, false, false, L"", {}},
      {false, false, false, true, false, L" //2/", {1, 2}},
      {true, false, false, false, true, L"2/ /", {3, 1}},
      {true, false, false, false, true, L"2/ /A", {}},
  };
  for (const Case& c : cases) {
    TestGrammar t;
    TokenDef& d = t.Token("Slash", TokenDef::kCharacter);
    d.cChar = L'/';
    d.sDelimiters = t.Text(L" /");
    d.bScanFromEnd = c.fromEnd;
    d.bDelimBefore = c.delimBefore;
    d.bDelimAfter = c.delimAfter;
    d.bNothingBefore = c.nothingBefore;
    d.bNothingAfter = c.nothingAfter;
    auto stan = t.Stan();
    stan->sInput = c.input;
    ASSERT_EQ(stan->ScanForToken(t.g.vTokenDefs[0], false), 0);
    // The text of every token here is a slash, so only the start positions can show which ones
    // were found and in what order.
    std::vector<int> starts;
    for (int i = 0; i < stan->iTokenCount; ++i) starts.push_back(stan->aTokensFound[i].iStart);
    EXPECT_EQ(starts, c.starts) << std::string(c.input, c.input + wcslen(c.input)) << " from end " << c.fromEnd;
  }
}

// A kWord2 token may hold apostrophes and hyphens, and its parts are recorded too, the longer one
// first from the same start: O'BRIEN-SMITH, then O'BRIEN, then SMITH. A trailing apostrophe gives
// both forms, JONES' and JONES. The case qualifier then filters these candidates.
TEST(StanScan, Word2WithCaseQualifier) {
  TestGrammar t;
  TokenDef& d = t.Token("W", TokenDef::kWord2);
  d.iCase = 1;  // UPPERCASE
  EXPECT_EQ(Scan(t, L"O'BRIEN-SMITH"), (Texts{L"O'BRIEN-SMITH", L"O'BRIEN", L"SMITH"}));
  EXPECT_EQ(Scan(t, L"JONES'"), (Texts{L"JONES'", L"JONES"}));
  EXPECT_EQ(Scan(t, L"Jones SMITH"), (Texts{L"SMITH"}));
  t.g.vTokenDefs[0].iCase = 4;  // TITLECASE
  EXPECT_EQ(Scan(t, L"Jones SMITH smith"), (Texts{L"Jones"}));
  // Jones is refused here although it passed as TITLECASE, so title case counts as mixed case for
  // this qualifier.
  t.g.vTokenDefs[0].iCase = 7;  // NOT MIXEDCASE
  EXPECT_EQ(Scan(t, L"Jones SMITH smith"), (Texts{L"SMITH", L"smith"}));
}

TEST(StanScan, Regex1) {
  TestGrammar t;
  TokenDef& d = t.Token("P", TokenDef::kRegex1);
  // In the pattern, A stands for an ASCII letter and 9 for a digit. X1Y fits letter, digit,
  // letter; 2Z3 has them the other way round.
  d.sText = t.Text(L"A9A");
  EXPECT_EQ(Scan(t, L"X1Y 2Z3"), (Texts{L"X1Y"}));
  EXPECT_EQ(Scan(t, L"\u00C91Y"), (Texts{}));  // an accented letter is no ASCII letter
  t.g.vTokenDefs[0].bScanFromEnd = true;
  EXPECT_EQ(Scan(t, L"A1B C2D"), (Texts{L"C2D", L"A1B"}));
  // From the end, C2D has nothing after it and is kept; A1B has C2D after it and is refused.
  t.g.vTokenDefs[0].bNothingAfter = true;
  EXPECT_EQ(Scan(t, L"A1B C2D"), (Texts{L"C2D"}));
}

TEST(StanScan, UnknownKindFails) {
  TestGrammar t;
  // No scan handles kind 24, so ScanForToken must report an error and not merely find no tokens.
  t.Token("X", 24);
  auto stan = t.Stan();
  stan->sInput = L"A";
  EXPECT_EQ(stan->ScanForToken(t.g.vTokenDefs[0], false), ERR_SYS_INVALID_TOKENDEF_TYPE);
}

// ---- Table tokens ----------------------------------------------------------

TEST(StanScan, MultiWordTableLongestFirst) {
  TestGrammar t;
  int table = t.AddTable("places", {L"MOUNT", L"MOUNT EDEN"});
  TokenDef& d = t.Token("Place", TokenDef::kTable);
  d.iTable = table;
  EXPECT_EQ(Scan(t, L"MOUNT EDEN ROAD"), (Texts{L"MOUNT EDEN", L"MOUNT"}));
  // Matching ignores case and accepts two spaces where the key has one, but the token keeps the
  // input text exactly as written.
  EXPECT_EQ(Scan(t, L"mount  eden"), (Texts{L"mount  eden", L"mount"}));
}

// Each row checks one input against the same five keys, so a row shows what its rule accepts or
// refuses and not which key matched.
TEST(StanScan, ToleranceRules) {
  struct Case {
    ToleranceRule rule;
    const wchar_t* input;
    bool found;
  };
  ToleranceRule diffs;
  diffs.iKind = ToleranceRule::kDiffs;
  diffs.iDiffs = 1;
  diffs.bSameFirst = true;
  ToleranceRule noSwap = diffs;
  // SRTEET is STREET with two neighbours swapped. The plain rule counts that as one difference and
  // accepts it; with bNoSwap set, the same input no longer fits within one.
  noSwap.bNoSwap = true;
  ToleranceRule byLength;
  byLength.iKind = ToleranceRule::kDiffsPerLength;
  byLength.bSameFirst = true;
  ExpandDiffsByLength("1 4 6 8 13", byLength.aDiffsByLength);
  ToleranceRule byWord;
  byWord.iKind = ToleranceRule::kDiffsPerWordLength;
  ExpandDiffsByLength("1 4 6 8 13", byWord.aDiffsByLength);
  ToleranceRule jaro;
  jaro.iKind = ToleranceRule::kJaro;
  // The limit is a percentage of the Jaro score: MIAN against MAIN scores about 0.917 and so
  // passes 90.
  jaro.iJaro = 90;
  ToleranceRule phonetic = diffs;
  // Two differences are allowed here so that sound decides: STREAT and STRQQT are both within two
  // of STREET, but only STREAT also sounds like it.
  phonetic.iDiffs = 2;
  phonetic.iPhonetic = 1;
  ToleranceRule phoneticOne = diffs;  // UNIT E and UNIT A sound alike, but differ by a lone letter
  phoneticOne.iPhonetic = 1;
  // FLAT A is one difference from FLAT B, which the diffs rule would allow, but the difference is
  // a lone letter and so another flat. For byLength, STREXX has two differences from STREET and is
  // accepted at six characters, while the four in SXXXXT are too many.
  const Case cases[] = {
      {diffs, L"STRET", true},       {diffs, L"XTREET", false},     {diffs, L"SRTEET", true},
      {noSwap, L"SRTEET", false},    {byLength, L"STRETT", true},   {byLength, L"STREXX", true},
      {byLength, L"SXXXXT", false},  {byWord, L"STREEX", true},     {jaro, L"MIAN", true},
      {jaro, L"STREETS", true},      {jaro, L"Q", false},           {diffs, L"FLAT A", false},
      {phonetic, L"STREAT", true},   {phonetic, L"STRQQT", false},  {phoneticOne, L"UNIT E", false},
  };
  for (const Case& c : cases) {
    TestGrammar t;
    int table = t.AddTable("t", {L"STREET", L"MAIN", L"FLAT B", L"P", L"UNIT A"});
    int rule = t.Rule(c.rule);
    TokenDef& d = t.Token("T", TokenDef::kTableSingleWords);
    d.iTable = table;
    d.iTolerance = rule;
    // FLAT A and UNIT E match only as windows of two words, so those rows switch to kTable;
    // otherwise they would test the single-word kind and not the rule.
    if (std::wstring(c.input).find(L' ') != std::wstring::npos) d.iKind = TokenDef::kTable;
    EXPECT_EQ(Scan(t, c.input).size(), c.found ? 1u : 0u)
        << c.rule.iKind << " " << std::string(c.input, c.input + wcslen(c.input));
  }
}

// Windows of a tolerant table grow while a key may still be long enough for
// a longer window: a longer window may match a key by leaving characters out,
// within the differences its own length allows.
TEST(StanScan, TolerantWindowsGrowWhileAKeyIsLongEnough) {
  ToleranceRule three;
  three.iKind = ToleranceRule::kDiffs;
  three.iDiffs = 3;
  three.bSameFirst = true;
  ToleranceRule one = three;
  one.iDiffs = 1;
  // No difference below 8 characters, 3 from 8 on: the allowance of a
  // longer window, not that of the window so far, bounds the keys.
  ToleranceRule byLength = three;
  byLength.iKind = ToleranceRule::kDiffsPerLength;
  // Every entry is filled, so each length has a defined allowance: a 7-character window gets 0 and
  // an 8-character one 3.
  for (int l = 0; l < ToleranceRule::kLengths; ++l) byLength.aDiffsByLength[l] = l < 8 ? 0 : 3;
  struct Case {
    ToleranceRule rule;
    std::vector<std::wstring> keys;
    const wchar_t* input;
    Texts expected;
  };
  // Trace of the first row: ABCDE FG reaches the key ABCDE by leaving out the space, F and G,
  // which is exactly three. In the third row ABCD alone is allowed no difference, but ABCD EFGH
  // has 9 characters and drops just the space. The ZZ keys match no input; they give the table a
  // key of several words.
  const Case cases[] = {
      {three, {L"ABCDE", L"ZZ ZZ"}, L"ABCDE FG", {L"ABCDE FG", L"ABCDE"}},
      {three, {L"ABCDEFG", L"ZZ ZZ"}, L"ABCD EF", {L"ABCD EF", L"ABCD"}},
      {byLength, {L"ABCDEFGH", L"ZZ ZZ"}, L"ABCD EFGH", {L"ABCD EFGH"}},
      {byLength, {L"ABCDEFGH", L"ZZ ZZ"}, L"ABCDEFG H", {L"ABCDEFG H"}},
      {byLength, {L"ABCDEFG", L"ZZ ZZ"}, L"ABCD EFG", {}},  // a key of 7 is allowed no difference
      {one, {L"ST", L"AVE", L"ZZ ZZ"}, L"ST JOHN ST", {L"ST", L"ST"}},
      {one, {L"ST", L"ST JOHNS", L"ZZ ZZ ZZ"}, L"ST JOHN ST", {L"ST JOHN", L"ST", L"ST"}},
  };
  for (const Case& c : cases) {
    TestGrammar t;
    int table = t.AddTable("t", c.keys);
    int rule = t.Rule(c.rule);
    TokenDef& d = t.Token("T", TokenDef::kTable);
    d.iTable = table;
    d.iTolerance = rule;
    const std::string input(c.input, c.input + wcslen(c.input));
    EXPECT_EQ(Scan(t, c.input), c.expected) << input;
    // The plain scan must give the same texts in the same order, so a window given up too early
    // shows as a difference between these two checks.
    EXPECT_EQ(Scan(t, c.input, true), c.expected) << input << " (plain)";
  }
}

TEST(StanScan, ExactTablesWithoutTreeFallBackToTheSortedList) {
  TestGrammar t;
  int table = t.AddTable("t", {L"STREET", L"ROAD"});
  // With the index emptied, SearchTable has to answer from the sorted list of keys.
  t.g.vTables[table].tIndex->Cleanup();
  ToleranceRule two;
  two.iKind = ToleranceRule::kDiffs;
  two.iDiffs = 2;
  two.bSameFirst = true;
  ToleranceRule one = two;
  one.iDiffs = 1;
  bool flag;
  EXPECT_NE(SearchTable(t.g.vTables[table], L"ROAD", two, flag, 0), nullptr);
  // STRET is one difference from STREET, yet with a rule of two differences the list does not find
  // it, while the exact ROAD above is found. With a rule of one difference, both STRET and the
  // swapped RAOD are found.
  EXPECT_EQ(SearchTable(t.g.vTables[table], L"STRET", two, flag, 0), nullptr);
  EXPECT_NE(SearchTable(t.g.vTables[table], L"STRET", one, flag, 0), nullptr);
  EXPECT_NE(SearchTable(t.g.vTables[table], L"RAOD", one, flag, 0), nullptr);
}

TEST(StanScan, JaroScoresAndLoneCharacters) {
  float partial = 0;
  EXPECT_NEAR(compareWords(L"MIAN", L"MAIN", partial, 0), (1.0 + 1.0 + 0.75) / 3, 1e-5);
  EXPECT_FLOAT_EQ(partial, 1.0f);
  // Two single characters score 0 even when they are equal, so a lone letter never passes a Jaro
  // limit on its own.
  EXPECT_EQ(CompareWordJaro(L"A", 1, L"A", 1), 0.0f);
  // Texts with different numbers of words score 0 as a whole; the partial score is what tells a
  // caller that the first words agree.
  EXPECT_EQ(compareWords(L"MAIN ST", L"MAIN", partial, 0), 0.0f);
  // Cleared first, so that the 1.0 checked below can come only from the next call.
  partial = 0;
  compareWords(L"MAIN", L"MAIN ST", partial, 1);
  EXPECT_FLOAT_EQ(partial, 1.0f);  // the score of the first word pair
  EXPECT_TRUE(DiffersByLoneCharacter(L"FLAT A", L"FLAT B"));
  EXPECT_FALSE(DiffersByLoneCharacter(L"FLAT A", L"FLAT A"));
  // AB is a word of two characters, so the difference is not one between lone characters.
  EXPECT_FALSE(DiffersByLoneCharacter(L"FLAT AB", L"FLAT B"));
}

TEST(StanScan, JaroWindowKeepsGrowing) {
  TestGrammar t;
  int table = t.AddTable("t", {L"MOUNT EDEN"});
  ToleranceRule jaro;
  jaro.iKind = ToleranceRule::kJaro;
  jaro.iJaro = 90;
  int rule = t.Rule(jaro);
  TokenDef& d = t.Token("T", TokenDef::kTable);
  d.iTable = table;
  d.iTolerance = rule;
  // MOUNT alone matches nothing, but its score against the entry's first word
  // keeps the window growing to MOUNT EDNE.
  EXPECT_EQ(Scan(t, L"MOUNT EDNE"), (Texts{L"MOUNT EDNE"}));
}

TEST(StanScan, EndsInCharactersAndBrackets) {
  TestGrammar t;
  int table = t.AddTable("t", {L"STRASSE"});
  TokenDef& d = t.Token("T", TokenDef::kTableEndsIn);
  d.iTable = table;
  // The token is the whole word, not just the ending. STRASSE on its own is not recorded, so
  // something must stand before the ending.
  EXPECT_EQ(Scan(t, L"HAUPTSTRASSE STRASSE"), (Texts{L"HAUPTSTRASSE"}));

  TestGrammar c;
  int ct = c.AddTable("t", {L"RD", L"ST"});
  // This kind finds entries inside a run of characters with no delimiter between them. STRD gives
  // RD at 2 before ST at 0: it works back from the end even though bScanFromEnd is not set.
  TokenDef& cd = c.Token("T", TokenDef::kTableCharacters);
  cd.iTable = ct;
  auto stan = c.Stan();
  stan->sInput = L"STRD";
  ASSERT_EQ(stan->ScanForToken(c.g.vTokenDefs[0], false), 0);
  ASSERT_EQ(stan->iTokenCount, 2);
  EXPECT_EQ(stan->aTokensFound[0].iStart, 2);
  EXPECT_EQ(stan->aTokensFound[1].iStart, 0);
  // RD still stands after ST, so now only RD at the very end remains.
  c.g.vTokenDefs[0].bNothingAfter = true;
  EXPECT_EQ(Scan(c, L"STRD"), (Texts{L"RD"}));

  TestGrammar b;
  int bt = b.AddTable("t", {L"(REAR"}, 0);
  TokenDef& bd = b.Token("T", TokenDef::kTable);
  bd.iTable = bt;
  // The opening bracket is made a word character and the closing one a delimiter, so the key (REAR
  // can match. The recorded token nevertheless takes in the closing bracket.
  bd.sText = b.Text(L"ABCDEFGHIJKLMNOPQRSTUVWXYZ(");
  bd.sDelimiters = b.Text(L" )");
  EXPECT_EQ(Scan(b, L"(REAR) UNIT"), (Texts{L"(REAR)"}));
}

// ---- Composed tokens -------------------------------------------------------

struct Composed {
  // Number and Word are declared before Both, so their records exist when Both is scanned, and
  // Both, being last, is the one Scan returns. The digits are characters such as '0' and '1', not
  // numbers; 0 leaves the order of that sub-token open.
  TestGrammar t;
  int number, word, composed;
  Composed(bool junk, bool anyOrder, char digitNumber = 0, char digitWord = 0) {
    number = static_cast<int>(t.g.vTokenDefs.size());
    t.Token("Number", TokenDef::kNumber);
    word = number + 1;
    t.Token("Word", TokenDef::kWord);
    SubToken a = t.Sub("Number"), b = t.Sub("Word");
    a.cOrder = digitNumber;
    b.cOrder = digitWord;
    composed = word + 1;
    TokenDef& c = t.Token("Both", TokenDef::kComposed);
    c.vSubTokens = {a, b};
    c.bJunkAllowed = junk;
    c.bAnyOrder = anyOrder;
  }
};

// In "12 HIGH ST" the word ST also follows 12, but HIGH lies between them, so the pair 12 and ST
// needs bJunkAllowed. The order digits still bind when bAnyOrder is set: with '0' on Number and
// '1' on Word, HIGH 12 is refused.
TEST(StanScan, ComposedTokens) {
  Composed plain(false, false);
  EXPECT_EQ(Scan(plain.t, L"12 HIGH ST"), (Texts{L"12 HIGH"}));
  Composed junk(true, false);
  EXPECT_EQ(Scan(junk.t, L"12 HIGH ST"), (Texts{L"12 HIGH", L"12 HIGH ST"}));
  Composed any(false, true);
  EXPECT_EQ(Scan(any.t, L"HIGH 12"), (Texts{L"HIGH 12"}));
  Composed ordered(false, true, '0', '1');
  EXPECT_EQ(Scan(ordered.t, L"HIGH 12"), (Texts{}));
  EXPECT_EQ(Scan(ordered.t, L"12 HIGH"), (Texts{L"12 HIGH"}));
}

TEST(StanScan, OptionalSubTokensAndAnchors) {
  TestGrammar t;
  t.Token("Number", TokenDef::kNumber);
  t.Token("Word", TokenDef::kWord);
  SubToken a = t.Sub("Number", Operand(Operand::NONE, 0), true), b = t.Sub("Word");
  TokenDef& c = t.Token("Addr", TokenDef::kComposed);
  c.vSubTokens = {a, b};
  c.bNothingBefore = true;
  // The number is absent; what stands before the word must be delimiters.
  EXPECT_EQ(Scan(t, L"  HIGH"), (Texts{L"HIGH"}));
  // A # is no delimiter, so unlike the leading spaces it counts as something before the word.
  EXPECT_EQ(Scan(t, L"#HIGH"), (Texts{}));
  // Present first, absent last.
  EXPECT_EQ(Scan(t, L"12 HIGH"), (Texts{L"12 HIGH"}));
  t.g.vTokenDefs.back().bNothingAfter = true;
  // The 5 after HIGH breaks the anchor at the end, and no shorter choice helps, since HIGH is the
  // last word.
  EXPECT_EQ(Scan(t, L"12 HIGH 5"), (Texts{}));

  // Every sub-token optional and none found: nothing, except in any order,
  // where the empty choice records an empty token at 0.
  TestGrammar e;
  e.Token("Number", TokenDef::kNumber);
  SubToken o = e.Sub("Number", Operand(Operand::NONE, 0), true);
  TokenDef& ed = e.Token("E", TokenDef::kComposed);
  ed.vSubTokens = {o};
  EXPECT_EQ(Scan(e, L"ABC"), (Texts{}));
  e.g.vTokenDefs.back().bAnyOrder = true;
  EXPECT_EQ(Scan(e, L"ABC"), (Texts{L""}));
  // The empty token lies at 0 with ABC after it, so this qualifier removes it.
  e.g.vTokenDefs.back().bNothingAfter = true;
  EXPECT_EQ(Scan(e, L"ABC"), (Texts{}));
}

// One instance across inputs and changed sub-tokens: what an earlier scan
// found missing must never turn a later token away.
TEST(StanScan, ComposedTokensOfOneInstanceAcrossInputs) {
  TestGrammar t;
  t.Token("Number", TokenDef::kNumber);
  t.Token("Word", TokenDef::kWord);
  TokenDef& c = t.Token("Addr", TokenDef::kComposed);
  c.vSubTokens = {t.Sub("Number"), t.Sub("Word"), t.Sub("Number")};
  auto stan = t.Stan();
  // Only the input and the token count are reset between calls. Whatever else the instance keeps
  // from earlier scans stays, which is what this test needs.
  auto scan = [&](const std::wstring& input) {
    stan->sInput = input;
    stan->iTokenCount = 0;
    for (int d = 0; d < 3; ++d) {
      stan->vFirstFound[d] = stan->iTokenCount;
      EXPECT_EQ(stan->ScanForToken(t.g.vTokenDefs[d], false), 0);
      stan->vLastFound[d] = stan->iTokenCount - 1;
    }
    return TokensOf(*stan, 2);
  };
  for (bool plain : {false, true}) {
    stan->bPlainScan = plain;
    // A reference into the grammar's own definition: the edits below change what the next scan
    // reads, and the instance is not told of them.
    std::vector<SubToken>& subs = t.g.vTokenDefs[2].vSubTokens;
    subs = {t.Sub("Number"), t.Sub("Word"), t.Sub("Number")};
    EXPECT_EQ(scan(L"HIGH"), (Texts{}));
    EXPECT_EQ(scan(L"12 14"), (Texts{}));
    // This must succeed directly after two inputs that lacked a word or a second number.
    EXPECT_EQ(scan(L"12 HIGH 3"), (Texts{L"12 HIGH 3"}));
    EXPECT_EQ(scan(L"12 14"), (Texts{}));
    // The word made optional in place, then the sub-tokens cut to one.
    subs[1].bOptional = true;
    EXPECT_EQ(scan(L"12 14"), (Texts{L"12 14"}));
    subs.resize(1);
    EXPECT_EQ(scan(L"12"), (Texts{L"12"}));
  }
}

TEST(StanScan, AnyOrderNeverChoosesOverlappingTokens) {
  TestGrammar t;
  t.Token("A", TokenDef::kAlphanum);
  t.Token("N", TokenDef::kNumber);
  TokenDef& c = t.Token("C", TokenDef::kComposed);
  c.vSubTokens = {t.Sub("A"), t.Sub("N")};
  c.bAnyOrder = true;
  // The number 12 is also the alphanumeric 12; the pair must use two places.
  EXPECT_EQ(Scan(t, L"12"), (Texts{}));
  // The alphanumeric token matches both AB and 12. Pairing its 12 with the number 12 would use one
  // place twice, so only AB with 12 remains.
  EXPECT_EQ(Scan(t, L"AB 12").size(), 1u);
}

TEST(StanScan, TooManyTokensEndTheScan) {
  TestGrammar t;
  t.Token("W", TokenDef::kWord);
  std::wstring input;
  // One word more than the 1200 records allowed: the scan fails, but the first 1200 stay recorded.
  for (int i = 0; i < 1201; ++i) input += L"A ";
  auto stan = t.Stan();
  stan->sInput = input;
  EXPECT_EQ(stan->ScanForToken(t.g.vTokenDefs[0], false), ERR_STAN_TOOMANY_TOKENS_FOUND);
  EXPECT_EQ(stan->iTokenCount, 1200);
  // A composed token that fills the last record ends the scan as well.
  TestGrammar c;
  c.Token("W", TokenDef::kWord);
  TokenDef& cd = c.Token("C", TokenDef::kComposed);
  cd.vSubTokens = {c.Sub("W")};
  std::wstring words;
  // The 600 words take 600 records, and one composed token for each brings the total to exactly
  // 1200. Filling the last record is already an error here.
  for (int i = 0; i < 600; ++i) words += L"A ";
  auto cs = c.Stan();
  cs->sInput = words;
  ASSERT_EQ(cs->ScanForToken(c.g.vTokenDefs[0], false), 0);
  // The range is set by hand because this test calls ScanForToken directly; the composed scan
  // looks up the words through it. The token count is left alone, so the composed tokens follow
  // the words.
  cs->vFirstFound[0] = 0;
  cs->vLastFound[0] = cs->iTokenCount - 1;
  EXPECT_EQ(cs->ScanForToken(c.g.vTokenDefs[1], false), ERR_STAN_TOOMANY_TOKENS_FOUND);
  EXPECT_EQ(cs->iTokenCount, 1200);
}

}  // namespace

namespace {

// A multi-word table token scanned from the end (without NothingAfter) gives
// its matches by their end, the last first; matches that end together keep
// the order they were found in (the longer window of a start word first).
TEST(StanScan, MultiWordTableFromTheEndOrderedByEnd) {
  TestGrammar t;
  int table = t.AddTable("places", {L"ST KILDA", L"ST", L"KILDA", L"ROAD"});
  TokenDef& d = t.Token("Place", TokenDef::kTable);
  d.iTable = table;
  d.bScanFromEnd = true;
  // The last KILDA ends furthest right, then ROAD. ST KILDA and the first KILDA end at the same
  // place, and ST KILDA comes first because its start word is reached earlier. ST ends before them
  // all.
  EXPECT_EQ(Scan(t, L"ST KILDA ROAD KILDA"), (Texts{L"KILDA", L"ROAD", L"ST KILDA", L"KILDA", L"ST"}));
  // Scanned forward, the same matches are ordered by their start word instead, the longer window
  // first.
  d.bScanFromEnd = false;
  EXPECT_EQ(Scan(t, L"ST KILDA ROAD KILDA"), (Texts{L"ST KILDA", L"ST", L"KILDA", L"ROAD", L"KILDA"}));
}

}  // namespace
