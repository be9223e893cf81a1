// The token scan reads input lines: for any line, the scan with its look-up
// tables and what a pass keeps records exactly what the plain scan records,
// and both give the same output. A difference aborts.
//
// The first byte picks the grammar (the sample grammar, or the grammar of every
// token kind) and the entry (narrow Windows-1252, or wide from UTF-8); the rest
// is the line.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/text/CharSets.h"
#include "standardiser/engine/GrammarLoader.h"
#include "standardiser/engine/StanRecordsText.h"

namespace {

struct Pair {
  GrammarLoader loader;
  std::unique_ptr<CStan> fast, plain;
  explicit Pair(const std::string& path) {
    if (loader.ReadGrammar(path.c_str(), CGrammar::kFullRead, 0, true) != 0) {
      std::fprintf(stderr, "cannot load %s\n", path.c_str());
      std::abort();
    }
    fast = std::make_unique<CStan>(loader.GetFullGrammar());
    plain = std::make_unique<CStan>(loader.GetFullGrammar());
    plain->bPlainScan = true;
  }
};

Pair& Grammar(int which) {
  static Pair sample(std::string(CORVANE_SOURCE_DIR) + "/grammars/au_address.grm");
  static Pair features(std::string(CORVANE_SOURCE_DIR) + "/standardiser/engine/testdata/scan_features.grm");
  return which ? features : sample;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 2000) return 0;
  Pair& p = Grammar(data[0] & 1);
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  bytes = bytes.substr(0, bytes.find('\0'));  // the entries read text up to a NUL
  int a, b;
  std::string outFast, outPlain;
  if (data[0] & 2) {
    std::wstring line = Utf8ToWide(bytes), wideFast, widePlain;
    a = p.fast->Standardise(nullptr, line.c_str(), 0, &wideFast);
    b = p.plain->Standardise(nullptr, line.c_str(), 0, &widePlain);
    outFast = WideToUtf8(wideFast);
    outPlain = WideToUtf8(widePlain);
  } else {
    a = p.fast->Standardise(nullptr, bytes.c_str(), 0, &outFast);
    b = p.plain->Standardise(nullptr, bytes.c_str(), 0, &outPlain);
  }
  if (a != b || outFast != outPlain || RecordsText(*p.fast) != RecordsText(*p.plain)) {
    std::fprintf(stderr, "the scan differs from the plain scan on: %s\n", bytes.c_str());
    std::abort();
  }
  return 0;
}
