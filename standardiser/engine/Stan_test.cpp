// The pass of a standardiser instance and the four output forms.

#include "common/text/CharSets.h"
#include "standardiser/engine/EngineTestSupport.h"
#include "standardiser/engine/StanOutput.h"
#include "standardiser/grammar/GrammarErrors.h"

namespace {

// ---- Output forms ----------------------------------------------------------

struct OutputGrammar {
  TestGrammar t;
  // A negative w3, the default, leaves the third field out, so the same helper serves grammars of
  // two and three fields.
  OutputGrammar(int w1, int w2, int w3 = -1) {
    t.Field("A", w1);
    t.Field("B", w2);
    if (w3 >= 0) t.Field("C", w3);
  }
};

TEST(StanOutput, DelimitedWithAndWithoutQualifier) {
  std::vector<std::wstring> values{L"A", L"", L"B"};
  EXPECT_EQ(ExportResultDelimited(values, '\t', 0), L"A\t\tB");
  // An empty value gets no qualifiers even when one is given, so the middle field is still two
  // bare tabs.
  EXPECT_EQ(ExportResultDelimited(values, '\t', '"'), L"\"A\"\t\t\"B\"");
  // A qualifier inside a value is doubled, so hi with one quote on each side comes out with two on
  // each side.
  EXPECT_EQ(ExportResultDelimited(std::vector<std::wstring>{L"say \"hi\""}, '\t', '"'), L"\"say \"\"hi\"\"\"");
  // Without a qualifier a delimiter inside a value would split the field, so it is replaced: a
  // blank becomes an underscore, and on the next line a comma becomes a blank, which gives two
  // blanks after SMITH.
  EXPECT_EQ(ExportResultDelimited(std::vector<std::wstring>{L"1 MAIN ST"}, ' ', 0), L"1_MAIN_ST");
  EXPECT_EQ(ExportResultDelimited(std::vector<std::string>{"SMITH, JOHN", "X"}, ',', 0), "SMITH  JOHN,X");
  // A Windows-1252 delimiter byte becomes its code point in the wide form.
  EXPECT_EQ(ExportResultDelimited(std::vector<std::wstring>{L"A", L"B"}, '\x80', 0), L"A\u20ACB");
  // The text's extremes: no values, only delimiters, a value of qualifiers only.
  EXPECT_EQ(ExportResultDelimited(std::vector<std::string>{}, '\t', '"'), "");
  // Three empty values still take two delimiters, so a reader can count the fields.
  EXPECT_EQ(ExportResultDelimited(std::vector<std::string>{"", "", ""}, '\t', '"'), "\t\t");
  // The three quotes double to six and the enclosing pair makes eight; the empty second value adds
  // just the comma.
  EXPECT_EQ(ExportResultDelimited(std::vector<std::string>{"\"\"\"", ""}, ',', '"'), "\"\"\"\"\"\"\"\",");
}

TEST(StanOutput, NarrowFormOfValues) {
  struct Case {
    std::wstring text;
    std::string narrow;
  };
  const Case cases[] = {
      {L"", ""},
      {L"12 MAIN ST", "12 MAIN ST"},
      {L"\u00C9\u00FF", "\xC9\xFF"},            // Latin-1 letters keep their bytes
      {L"\u20AC\u2014", "\x80\x97"},            // the Windows-1252 letters above 0x7F
      {L"A\u0085B\u03B1", "A?B?"},              // a C1 control and a Greek letter have none
      {std::wstring(1, static_cast<wchar_t>(-1)), "?"},
  };
  // The string starts out longer than the expected results and is reused for each case, so a
  // conversion that appended or left an old tail behind would fail here.
  std::string out = "kept storage of a longer earlier value";
  for (const Case& c : cases) {
    WideToAnsiInto(c.text, out, '?');
    EXPECT_EQ(out, c.narrow);
    EXPECT_EQ(out, WideToAnsi(c.text, '?'));
  }
}

TEST(StanOutput, FixedAndNulDelimitedRecords) {
  OutputGrammar o(3, 5);
  std::vector<std::string> values{"AB", "LONGVALUE"};
  // Type 0 needs the plain sum of the widths, 3 + 5 = 8. Type 3 adds one NUL for each field, which
  // makes 10.
  EXPECT_EQ(GetFixedOutputSize(o.t.g, 0), 8u);
  EXPECT_EQ(GetFixedOutputSize(o.t.g, 3), 10u);
  char fixed[16];
  ExportResultFixed(fixed, o.t.g, values);
  // AB is padded with a blank to width 3 and LONGVALUE is cut to 5. The ninth byte is a
  // terminating NUL, which GetFixedOutputSize does not count, so a buffer needs one byte more than
  // that size.
  EXPECT_EQ(std::string(fixed, 9), std::string("AB LONGV\0", 9));
  char nul[16];
  // The fill with x proves that the export itself writes the NULs: AB takes one for padding and
  // one as its delimiter, and LONGV takes one as its delimiter.
  std::memset(nul, 'x', sizeof nul);
  ExportResultNullDelimFixed(nul, o.t.g, values);
  EXPECT_EQ(std::string(nul, 10), std::string("AB\0\0LONGV\0", 10));

  std::string last;
  OutputFormat f;
  // Nine bytes are the least that type 0 accepts here: 8 for the record and 1 for its terminator.
  char buffer[9];
  EXPECT_EQ(ExportResults(buffer, sizeof buffer, static_cast<std::string*>(nullptr), values, f, o.t.g, last), 0);
  EXPECT_STREQ(buffer, "AB LONGV");
  // One byte less is refused, but the complete record is still left in last, so the caller can
  // fetch it afterwards.
  EXPECT_EQ(ExportResults(buffer, 8, static_cast<std::string*>(nullptr), values, f, o.t.g, last),
            ERR_STAN_OUTPUT_TOO_LONG);
  EXPECT_EQ(last, "AB LONGV");
  f.iType = 3;
  // Type 3 needs no terminator beyond the NULs of its fields, so the 10 bytes of
  // GetFixedOutputSize are enough.
  char exact[10];
  EXPECT_EQ(ExportResults(exact, sizeof exact, static_cast<std::string*>(nullptr), values, f, o.t.g, last), 0);
  EXPECT_EQ(std::string(exact, 10), std::string("AB\0\0LONGV\0", 10));
  // A type without an output form is reported as an error, even though the buffer would be large
  // enough.
  f.iType = 7;
  EXPECT_EQ(ExportResults(exact, sizeof exact, static_cast<std::string*>(nullptr), values, f, o.t.g, last),
            ERR_SYS_SWITCH);
}

TEST(StanOutput, XmlEscapes) {
  OutputGrammar o(10, 10, 10);
  // The external name replaces the field's own name as the tag. A and C have none set here and
  // keep theirs.
  std::strcpy(o.t.g.vOutputFields[1].sExternalName, "Street");
  std::vector<std::wstring> values{L"12  HIGH ST", L"A & B", L"O'Neil"};
  // The first of two neighbouring blanks stays a blank and the second becomes a no-break space
  // reference, so the run keeps its width in readers that collapse blanks.
  EXPECT_EQ(ExportResultXml(o.t.g, values),
            L"<STANRT_OUTPUT>\n<A>12 &#160;HIGH ST</A>\n<Street>A &amp; B</Street>\n<C>O&apos;Neil</C>\n"
            L"</STANRT_OUTPUT>");
  // A field with an empty value gets no element at all, so only the root element remains.
  EXPECT_EQ(ExportResultXml(o.t.g, std::vector<std::wstring>{L"", L"", L""}), L"<STANRT_OUTPUT>\n</STANRT_OUTPUT>");
  EXPECT_EQ(ExportResultXml(o.t.g, std::vector<std::string>{"<a>", "\"", ""}),
            "<STANRT_OUTPUT>\n<A>&lt;a&gt;</A>\n<Street>&quot;</Street>\n</STANRT_OUTPUT>");
}

// ---- The pass --------------------------------------------------------------

// A grammar with two output fields, a WORD token whose text goes to the
// first field through a composed final token, and pre- and post-parse
// blocks that copy texts.
struct PassGrammar {
  TestGrammar t;
  int fieldWord, fieldPost, var;
  PassGrammar() {
    // The width of 4 is what cuts HIGHLAND to HIGH in the tests below. Tests that want the whole
    // word set the size to 0.
    fieldWord = t.Field("WORD", 4);
    fieldPost = t.Field("POST", 10);
    var = t.Var("v");
    // The parameter Mode fills the variable v, and the post-parse copy brings it into POST. A
    // value given to SetParameter therefore shows up as the second output field.
    t.Param("Mode", var);
    // Type 1 is the delimited form, so the expected texts of these tests are the two fields joined
    // by a bar.
    t.g.oOutputFormat.iType = 1;
    t.g.oOutputFormat.cDelimiter = '|';
    t.Token("W", TokenDef::kWord);
    TokenDef& f = t.Token("Final", TokenDef::kComposed);
    f.vSubTokens = {t.Sub("W", Op(Operand::OUTPUTFIELD, 0))};
    // POST_PARSE: POST = v
    t.g.vPostParse.push_back(t.Cmd(COPY, Op(Operand::OUTPUTFIELD, 1), Op(Operand::VARIABLE, 0)));
    t.End();
  }
};

TEST(StanPass, StandardisesAndCutsToWidth) {
  PassGrammar p;
  auto stan = p.t.Stan();
  // Parameter names match without regard to case, and an unknown name gives false.
  EXPECT_TRUE(stan->SetParameter("mode", L"X"));
  EXPECT_FALSE(stan->SetParameter("nothing", L"X"));
  char out[64];
  ASSERT_EQ(stan->Standardise(out, "12 HIGHLAND", sizeof out, nullptr), 0);
  // 12 is not a word, so W matches HIGHLAND, which is cut to HIGH for its field; X comes from the
  // parameter through v.
  EXPECT_STREQ(out, "HIGH|X");
  EXPECT_TRUE(stan->aTokensFound[0].bUsed);
  size_t needed = 1;
  char length[16];
  EXPECT_TRUE(stan->GetProperty("LastOutputLength", length, sizeof length, needed));
  // The length reads 0 although six characters were just delivered: the output fitted the buffer,
  // so none was kept for a later fetch.
  EXPECT_STREQ(length, "0");
  EXPECT_FALSE(stan->GetProperty("Other", length, sizeof length, needed));
  EXPECT_EQ(needed, 0u);

  // No match of the final token: the empty values (only the delimiters).
  ASSERT_EQ(stan->Standardise(out, "12 34", sizeof out, nullptr), 0);
  // The post-parse block runs even when no final token is found, so POST still gets its X.
  EXPECT_STREQ(out, "|X");
}

TEST(StanPass, OutputTooLongKeepsTheWholeOutput) {
  PassGrammar p;
  auto stan = p.t.Stan();
  char out[4];
  EXPECT_EQ(stan->Standardise(out, "HIGHLAND", sizeof out, nullptr), ERR_STAN_OUTPUT_TOO_LONG);
  // The error text gives the output's length against the buffer's size, then the grammar's name.
  // With v unset the output is HIGH and a bar, 5 characters, for a buffer of 4.
  EXPECT_STREQ(stan->sErrorText, "5>4. test.grm");
  EXPECT_EQ(stan->sLastOutput, "HIGH|");
  char value[16];
  size_t needed = 0;
  EXPECT_TRUE(stan->GetProperty("LastOutput", value, sizeof value, needed));
  EXPECT_STREQ(value, "HIGH|");
  EXPECT_TRUE(stan->GetProperty("lastoutput", value, 3, needed));
  // A buffer too small for the property still returns true, and needed tells the size to come back
  // with: 5 characters and the terminator.
  EXPECT_EQ(needed, 6u);
  std::string whole;
  // The same small buffer is no error when a string is passed as well, since the string takes the
  // whole output.
  ASSERT_EQ(stan->Standardise(out, "HIGHLAND", sizeof out, &whole), 0);
  EXPECT_EQ(whole, "HIGH|");
}

TEST(StanPass, NarrowAndWideCharacters) {
  PassGrammar p;
  p.t.g.vOutputFields[0].iSize = 0;
  auto stan = p.t.Stan();
  std::string whole;
  // The escape ends before the u, which is no hex digit, so the input is the byte 0x80 followed by
  // three letters. No buffer is needed when a string takes the output.
  ASSERT_EQ(stan->Standardise(nullptr, "\x80uro", 0, &whole), 0);
  EXPECT_EQ(stan->sInput[0], L'\u20AC');
  // The euro sign is not a letter: the word is "uro".
  EXPECT_EQ(whole, "uro|");
  std::wstring wide;
  ASSERT_EQ(stan->Standardise(nullptr, L"\u03B1\u03B2", 0, &wide), 0);
  // The wide form has no code page to pass through, so Greek letters count as a word and come out
  // unchanged.
  EXPECT_EQ(wide, L"\u03B1\u03B2|");
  ASSERT_EQ(stan->Standardise(nullptr, "x", 0, &whole), 0);
  stan->vOutputValues[0] = L"\u03B1";
  // A value without a Windows-1252 form comes out as a blank in the narrow road.
  PassGrammar q;
  q.t.g.vOutputFields[0].iSize = 0;
  // Post-parse commands run after the final token has filled the fields, so this literal replaces
  // the x that the word token put there.
  q.t.g.vPostParse.insert(q.t.g.vPostParse.begin(), q.t.Cmd(COPY, Op(Operand::OUTPUTFIELD, 0), q.t.Lit(L"\u03B1")));
  q.t.End();
  auto qs = q.t.Stan();
  ASSERT_EQ(qs->Standardise(nullptr, "x", 0, &whole), 0);
  EXPECT_EQ(whole, " |");
}

TEST(StanPass, HeaderOnlyGrammarIsNotOpenForStandardising) {
  PassGrammar p;
  // The flag is set before the instance is made; a grammar read only as far as its header is
  // refused before it yields any output.
  p.t.g.iReadFlag = CGrammar::kHeaderRead;
  auto stan = p.t.Stan();
  std::string whole;
  EXPECT_EQ(stan->Standardise(nullptr, "x", 0, &whole), ERR_GRAMMAR_NOT_OPEN);
}

TEST(StanPass, AbsentOptionalSubTokenEmptiesItsTargets) {
  TestGrammar t;
  int f = t.Field("F", 10);
  // The pre-parse value makes the difference visible between a target that was emptied and one
  // that was never touched.
  t.g.vPreParse.push_back(t.Cmd(COPY, Op(Operand::OUTPUTFIELD, f), t.Lit(L"PRE")));
  t.End();
  t.Token("N", TokenDef::kNumber);
  t.Token("W", TokenDef::kWord);
  TokenDef& c = t.Token("Final", TokenDef::kComposed);
  // The number is optional and the word is required, so HIGH alone completes the final token while
  // 12 alone does not.
  c.vSubTokens = {t.Sub("N", Op(Operand::OUTPUTFIELD, f), true), t.Sub("W")};
  auto stan = t.Stan();
  std::wstring out;
  ASSERT_EQ(stan->Standardise(nullptr, L"HIGH", 0, &out), 0);
  // The final token matched without its number, so that sub-token's target is emptied and PRE is
  // lost.
  EXPECT_EQ(stan->vOutputValues[f], L"");
  // Without tokens of the final group, the pre-parse value stays.
  ASSERT_EQ(stan->Standardise(nullptr, L"12", 0, &out), 0);
  EXPECT_EQ(stan->vOutputValues[f], L"PRE");
}

TEST(StanPass, TableOrdinalAndActionsDuringOutput) {
  TestGrammar t;
  int type = t.Field("TYPE", 4), word = t.Field("WORD", 10), text = t.Field("TEXT", 10), num = t.Field("NUM", 4),
      act = t.Field("ACT", 10);
  int table = t.AddTable("types", {L"STREET=ST"});
  TokenDef& tt = t.Token("Type", TokenDef::kTableSingleWords);
  tt.iTable = table;
  t.Token("Ord", TokenDef::kOrdinal).iMin = 1;
  t.Token("Ord2", TokenDef::kOrdinal2).iMin = 1;
  TokenDef& c = t.Token("Final", TokenDef::kComposed);
  SubToken s1 = t.Sub("Ord", Op(Operand::OUTPUTFIELD, num));
  SubToken s2 = t.Sub("Ord2", Op(Operand::OUTPUTFIELD, act));
  SubToken s3 = t.Sub("Type", Op(Operand::OUTPUTFIELD, type));
  // The first destination of a table token takes the replacement ST, the second the text as it
  // stood in the input, and the third the table's own word. The lower-case street in the input
  // tells the last two apart.
  s3.aDestinations[1] = Op(Operand::OUTPUTFIELD, text);
  s3.aDestinations[2] = Op(Operand::OUTPUTFIELD, word);
  c.vSubTokens = {s1, s2, s3};
  // The final token's action runs after its sub-tokens: ACT = ACT + "!"
  int action = t.Cmd(CONCAT, Op(Operand::OUTPUTFIELD, act), Op(Operand::OUTPUTFIELD, act), t.Lit(L"!"));
  t.End();
  // The final token is the last definition added, so back() reaches it.
  t.g.vTokenDefs.back().iAction = action;
  auto stan = t.Stan();
  std::wstring out;
  ASSERT_EQ(stan->Standardise(nullptr, L"21ST 22ND street", 0, &out), 0);
  // The two ordinal kinds differ in what they deliver: kOrdinal gives the bare number and
  // kOrdinal2 the number with its suffix.
  EXPECT_EQ(stan->vOutputValues[num], L"21");
  // The exclamation mark follows 22ND, which shows that the sub-token's text was already in the
  // field when the action read it.
  EXPECT_EQ(stan->vOutputValues[act], L"22ND!");
  EXPECT_EQ(stan->vOutputValues[type], L"ST");
  EXPECT_EQ(stan->vOutputValues[text], L"street");
  EXPECT_EQ(stan->vOutputValues[word], L"STREET");
}

TEST(StanPass, ScanStopsAtTheFirstFinalDefinitionThatMatches) {
  TestGrammar t;
  int f = t.Field("F", 10);
  t.Token("N", TokenDef::kNumber);
  t.Token("W", TokenDef::kWord);
  TokenDef& a = t.Token("Final", TokenDef::kComposed);
  a.vSubTokens = {t.Sub("W", Op(Operand::OUTPUTFIELD, f))};
  TokenDef& b = t.Token("Final", TokenDef::kComposed);
  b.vSubTokens = {t.Sub("N", Op(Operand::OUTPUTFIELD, f))};
  auto stan = t.Stan();
  std::wstring out;
  ASSERT_EQ(stan->Standardise(nullptr, L"12 AB CD", 0, &out), 0);
  EXPECT_EQ(stan->vOutputValues[f], L"AB");  // the first complete choice only
  // Definitions count from 0 in the order they were added: N, W, then the two finals as 2 and 3.
  // The number 12 would satisfy definition 3, so its absence shows that the scan ended with
  // definition 2.
  for (int i = 0; i < stan->iTokenCount; ++i) EXPECT_NE(stan->aTokensFound[i].iDefinition, 3);
  // With no word in the input the first final definition cannot match, so the scan goes on to the
  // second.
  ASSERT_EQ(stan->Standardise(nullptr, L"12", 0, &out), 0);
  EXPECT_EQ(stan->vOutputValues[f], L"12");
}

TEST(StanPass, DebugPrintsAndTokenListing) {
  PassGrammar p;
  auto stan = p.t.Stan();
  stan->iDebugFlags = CStan::kDebugValues | CStan::kDebugNamedValues | CStan::kDebugInput | CStan::kDebugTokens;
  std::wstring out;
  // The capture has to start before the pass, because the debug text goes to standard output while
  // the pass runs.
  testing::internal::CaptureStdout();
  ASSERT_EQ(stan->Standardise(nullptr, L"ABCDEF", 0, &out), 0);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("*0: W (0-6) ABCDEF\n"), std::string::npos) << printed;
  // The number in brackets refers back to token 0, the word from which the final token is
  // composed.
  EXPECT_NE(printed.find("*1: Final (0-6) ABCDEF[0]\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("ABCDEF\nWORD: ABCD\n"), std::string::npos) << printed;
  // In this listing a bar follows each value, including the empty POST, so there is one bar more
  // than in the delimited output.
  EXPECT_NE(printed.find("ABCD||\n"), std::string::npos) << printed;
}

}  // namespace
