// The token scan with its look-up tables and what a pass keeps about the input
// records exactly what the plain scan records (definition by definition,
// window by window), on random lines, for the sample grammar and a grammar that
// uses every token kind and qualifier, and on the sample addresses.

#include <fstream>
#include <random>
#include <vector>

#include "common/text/CharSets.h"
#include "standardiser/engine/EngineTestSupport.h"
#include "standardiser/engine/GrammarLoader.h"
#include "standardiser/engine/StanRecordsText.h"

namespace {

// Lines of words from the grammars' tables and their near misses, numbers,
// ordinals, patterns and mixed case, joined by delimiters of several kinds.
std::wstring RandomLine(std::mt19937& random) {
  static const wchar_t* const kWords[] = {
      L"ST", L"STREET", L"Street", L"STRET", L"RD", L"ROAD", L"MOUNT", L"MOUNTT", L"EDEN", L"NEW", L"SOUTH",
      L"WALES", L"SAINT", L"KILDA", L"HIGH", L"AVENUE", L"(REAR", L"REAR)", L"ÉCOLE", L"ecole", L"École", L"BOX",
      L"HILL", L"NORTH", L"YARRA", L"YARA", L"HAUPTSTRASSE", L"STRASSE", L"GASSE", L"RDST", L"NWRD", L"12", L"7",
      L"3RD", L"21ST", L"11TH", L"A1B", L"2/15", L"12-14", L"O'BRIEN", L"SMITH-JONES", L"Jones'", L"UNIT", L"LVL",
      L"PO", L"BOX", L"NSW", L"VIC", L"VICTORIA", L"QUEENSLND", L"3000", L"SURRY", L"HILLS", L"PARK", L"VIEW",
      L"ESPLANADE", L"THE", L"LOT", L"ɑβγ", L"x", L"Ǆ"};
  static const wchar_t* const kGaps[] = {L" ", L" ", L" ", L", ", L"-", L"/", L"  ", L"—", L"\t", L" (", L") ", L".", L" - ",
                                      L" /-", L"-/"};
  std::uniform_int_distribution<int> count(0, 11);
  std::uniform_int_distribution<size_t> word(0, std::size(kWords) - 1), gap(0, std::size(kGaps) - 1);
  std::uniform_int_distribution<int> coin(0, 5);
  std::wstring line;
  if (coin(random) == 0) line += kGaps[gap(random)];
  int n = count(random);
  for (int i = 0; i < n; ++i) {
    if (i) line += kGaps[gap(random)];
    line += kWords[word(random)];
  }
  if (coin(random) == 0) line += kGaps[gap(random)];
  return line;
}

struct Loaded {
  GrammarLoader loader;
  explicit Loaded(const std::string& path) {
    int rc = loader.ReadGrammar(path.c_str(), CGrammar::kFullRead, 0, true);
    char extra[256];
    loader.GetExtraErrorInfo(extra, 255);
    EXPECT_EQ(rc, 0) << path << ": " << extra;
  }
  ~Loaded() { loader.Close_(); }
};

TEST(StanScanReference, RandomLinesGiveTheRecordsAndOutputOfThePlainScan) {
  const std::string paths[] = {std::string(CORVANE_SOURCE_DIR) + "/grammars/au_address.grm",
                               std::string(CORVANE_SOURCE_DIR) + "/standardiser/engine/testdata/scan_features.grm"};
  std::mt19937 random(20);
  for (const std::string& path : paths) {
    Loaded grammar(path);
    ASSERT_EQ(grammar.loader.GetGrammar().iReadFlag, CGrammar::kFullRead);
    CStan fast(grammar.loader.GetFullGrammar());
    CStan plain(grammar.loader.GetFullGrammar());
    plain.bPlainScan = true;
    int withTokens = 0;
    // Lines where a token ends right before the last non-delimiter or starts
    // right after the first, which the anchored tokens must tell apart.
    static const wchar_t* const kEdges[] = {L"HIGH 12X", L"12X", L"HIGH 12 X", L"X12", L" X 12", L"HIGH ST 7",
                                            L"HIGH ST 7X", L"7 HIGH", L"X7 HIGH"};
    for (int i = 0; i < 1500 + static_cast<int>(std::size(kEdges)); ++i) {
      std::wstring line = i < static_cast<int>(std::size(kEdges)) ? kEdges[i] : RandomLine(random);
      std::wstring a, b;
      // The narrow entry for half the lines (Windows-1252 text), the wide for the others.
      if (i % 2) {
        std::string narrow = WideToAnsi(line, '?'), na, nb;
        ASSERT_EQ(fast.Standardise(nullptr, narrow.c_str(), 0, &na), plain.Standardise(nullptr, narrow.c_str(), 0, &nb));
        a = AnsiToWide(na);
        b = AnsiToWide(nb);
      } else {
        ASSERT_EQ(fast.Standardise(nullptr, line.c_str(), 0, &a), plain.Standardise(nullptr, line.c_str(), 0, &b));
      }
      ASSERT_EQ(a, b) << path << ": " << WideToUtf8(line);
      ASSERT_EQ(RecordsText(fast), RecordsText(plain)) << path << ": " << WideToUtf8(line);
      if (fast.iTokenCount > 20) ++withTokens;
    }
    EXPECT_GT(withTokens, 500) << path;  // the lines exercise the scanners
  }
}

// The sample addresses, through the sample grammar, give the records and
// output of the plain scan with the general evaluation of every statement.
TEST(StanScanReference, SampleAddressesGiveWhatThePlainWaysGive) {
  Loaded grammar(std::string(CORVANE_SOURCE_DIR) + "/grammars/au_address.grm");
  CStan fast(grammar.loader.GetFullGrammar());
  CStan plain(grammar.loader.GetFullGrammar());
  plain.bPlainScan = true;
  plain.bPlainStatements = true;
  std::ifstream in(std::string(CORVANE_SOURCE_DIR) + "/data/sample/au_addresses.txt");
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    std::string a, b;
    ASSERT_EQ(fast.Standardise(nullptr, line.c_str(), 0, &a), plain.Standardise(nullptr, line.c_str(), 0, &b));
    ASSERT_EQ(a, b) << line;
    ASSERT_EQ(RecordsText(fast), RecordsText(plain)) << line;
  }
  EXPECT_GE(lines, 200);
}

// Each character below 256 (and some above), beside and between digits and
// letters, falls in the classes of letters, digits and alphanumerics as the
// plain scan's own tests put it.
TEST(StanScanReference, EveryCharacterIsClassedAsThePlainScanClassesIt) {
  Loaded grammar(std::string(CORVANE_SOURCE_DIR) + "/standardiser/engine/testdata/scan_features.grm");
  CStan fast(grammar.loader.GetFullGrammar());
  CStan plain(grammar.loader.GetFullGrammar());
  plain.bPlainScan = true;
  std::vector<wchar_t> characters;
  for (wchar_t c = 1; c < 256; ++c) characters.push_back(c);
  for (wchar_t c : {L'\u0660', L'\u0969', L'\uFF10', L'\u0391', L'\u03B1', L'\u01C4'}) characters.push_back(c);
  for (wchar_t c : characters) {
    std::wstring line = L"12";
    line += c;
    line += L"AB ";
    line += c;
    line += L" 3X";
    line += c;
    std::wstring a, b;
    ASSERT_EQ(fast.Standardise(nullptr, line.c_str(), 0, &a), plain.Standardise(nullptr, line.c_str(), 0, &b));
    ASSERT_EQ(a, b) << static_cast<int>(c);
    ASSERT_EQ(RecordsText(fast), RecordsText(plain)) << static_cast<int>(c);
  }
}

// Scans called one by one outside a pass (as statements and tests may call
// them) see each new input, also one that holds a NUL, which ends a window's
// text as a table search sees it.
TEST(StanScanReference, ScansOutsideAPassSeeEachInput) {
  Loaded grammar(std::string(CORVANE_SOURCE_DIR) + "/standardiser/engine/testdata/scan_features.grm");
  const CGrammar& g = grammar.loader.GetGrammar();
  CStan fast(grammar.loader.GetFullGrammar());
  CStan plain(grammar.loader.GetFullGrammar());
  plain.bPlainScan = true;
  const std::wstring inputs[] = {std::wstring(L"MOUNT\0X EDEN ROAD", 17), L"12 HIGH STREET NORTH",
                                 std::wstring(L"ST\0 KILDA ROAD ST", 17), L"NEW SOUTH WALES 2000"};
  for (const std::wstring& input : inputs) {
    for (CStan* stan : {&fast, &plain}) {
      stan->sInput = input;
      stan->iTokenCount = 0;
      for (size_t d = 0; d < g.vTokenDefs.size(); ++d) {
        stan->vFirstFound[d] = stan->iTokenCount;
        ASSERT_EQ(stan->ScanForToken(g.vTokenDefs[d], false), 0);
        stan->vLastFound[d] = stan->iTokenCount - 1;
      }
    }
    EXPECT_EQ(RecordsText(fast), RecordsText(plain)) << WideToUtf8(input);
    EXPECT_GT(fast.iTokenCount, 10);
  }
}

}  // namespace
