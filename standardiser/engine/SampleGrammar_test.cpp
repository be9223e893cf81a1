// The project's sample grammar for Australian address lines standardises the
// lines of its cases file to the expected fields.

#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "common/text/CharSets.h"
#include "grammars/testdata/SampleCases.h"
#include "standardiser/engine/EngineTestSupport.h"
#include "standardiser/engine/GrammarLoader.h"
#include "standardiser/grammar/GrammarErrors.h"

namespace {

using Case = SampleCase;

TEST(SampleGrammar, StandardisesAustralianAddressLines) {
  std::string path = std::string(CORVANE_SOURCE_DIR) + "/grammars/au_address.grm";
  GrammarLoader loader;
  int rc = loader.ReadGrammar(path.c_str(), CGrammar::kFullRead, 0, true);
  // Fetched before the assertion so that a failed read reports its detail.
  char extra[256];
  loader.GetExtraErrorInfo(extra, 255);
  ASSERT_EQ(rc, 0) << extra;

  std::vector<Case> cases = ReadSampleCases();
  // Keeps an empty or cut cases file from passing the test with little or nothing compared.
  ASSERT_GE(cases.size(), 100u);
  const CGrammar& g = loader.GetGrammar();
  CStan stan(loader.GetFullGrammar());
  int passed = 0;
  std::string failures;
  for (const Case& c : cases) {
    std::wstring out;
    rc = stan.Standardise(nullptr, Utf8ToWide(c.sInput).c_str(), 0, &out);
    if (rc) {
      // Failures are collected and the loop goes on, so one run reports every line that differs.
      failures += c.sInput + ": code " + std::to_string(rc) + "\n";
      continue;
    }
    std::string got = WideToUtf8(out);
    std::vector<std::string> values;
    std::stringstream split(got);
    std::string v;
    while (std::getline(split, v, '\t')) values.push_back(v);
    // getline yields no field after a final tab, and none for an empty text. Padding gives each
    // output field a value to compare.
    values.resize(g.vOutputFields.size());
    std::string diff;
    for (size_t i = 0; i < g.vOutputFields.size(); ++i) {
      auto found = c.mExpected.find(g.vOutputFields[i].sName);
      // A field that the case does not mention must come out empty.
      std::string expected = found == c.mExpected.end() ? "" : found->second;
      if (values[i] != expected)
        diff += std::string(" ") + g.vOutputFields[i].sName + "=[" + values[i] + "] want [" + expected + "]";
    }
    if (diff.empty())
      ++passed;
    else
      failures += c.sInput + ":" + diff + "\n";
  }
  EXPECT_EQ(passed, static_cast<int>(cases.size())) << failures;
  EXPECT_GE(passed, 50);
  EXPECT_EQ(loader.Close_(), 0);
}

}  // namespace

namespace {

// Instances of one loaded grammar standardise at the same time in several
// threads and give the same fields as one instance alone.
TEST(SampleGrammar, InstancesRunInParallel) {
  std::string path = std::string(CORVANE_SOURCE_DIR) + "/grammars/au_address.grm";
  GrammarLoader loader;
  ASSERT_EQ(loader.ReadGrammar(path.c_str(), CGrammar::kFullRead, 0, true), 0);
  std::vector<Case> cases = ReadSampleCases();
  std::vector<std::wstring> expected;
  {
    // A single instance produces the reference results and is gone before the threads start.
    CStan stan(loader.GetFullGrammar());
    for (const Case& c : cases) {
      std::wstring out;
      ASSERT_EQ(stan.Standardise(nullptr, Utf8ToWide(c.sInput).c_str(), 0, &out), 0);
      expected.push_back(out);
    }
  }
  std::vector<std::thread> threads;
  // Each thread writes only its own element, so no lock is needed.
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // An instance holds the state of its run, so each thread has its own; only the loaded
      // grammar is shared.
      CStan stan(loader.GetFullGrammar());
      for (size_t i = 0; i < cases.size(); ++i) {
        std::wstring out;
        stan.Standardise(nullptr, Utf8ToWide(cases[(i + t * 7) % cases.size()].sInput).c_str(), 0, &out);
        if (out != expected[(i + t * 7) % cases.size()]) ++mismatches[t];
      }
    });
  // Joined before the loader is closed, because the instances use its grammar.
  for (std::thread& th : threads) th.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
  EXPECT_EQ(loader.Close_(), 0);
}

}  // namespace
