/*
 * Supplies the grammar key: the configured hexadecimal setting if there is one, otherwise the
 * built-in key put together from two tables. GetGrammarKey reads the setting and hands its text to
 * ParseGrammarKey, which checks the length and decodes the digits in pairs through HexDigit. The
 * caller owns the key buffer, which needs kGrammarKeyLength bytes.
 */
#include "standardiser/sealing/GrammarKey.h"

#include <cstring>
#include <string>

#include "common/config/CorvaneConfig.h"
#include "standardiser/sealing/SealingErrors.h"

namespace {

// The built-in key is not stored as it is: it is the exclusive or of these
// two tables, put together when it is needed.
constexpr unsigned char kKeyPartA[kGrammarKeyLength] = {
    0xF6, 0x69, 0xDE, 0xDD, 0x5A, 0x9F, 0xE2, 0x49, 0xEB, 0x8B, 0xDC, 0x44, 0x3A, 0x49, 0x1D, 0x6C,
    0x23, 0x7E, 0xA2, 0x18, 0x69, 0x7D, 0xFE, 0xB1, 0x46, 0x24, 0x18, 0x6E, 0xCB, 0x48, 0xD1, 0x59};
constexpr unsigned char kKeyPartB[kGrammarKeyLength] = {
    0x8F, 0x1C, 0x7C, 0x1F, 0xBB, 0xD4, 0x10, 0x67, 0xDB, 0x5C, 0xB4, 0x73, 0xCA, 0xD5, 0x2C, 0xA3,
    0x57, 0xEA, 0x32, 0x12, 0x21, 0x11, 0xC1, 0xDF, 0x7F, 0x35, 0xCD, 0x69, 0xD5, 0xFC, 0x01, 0x23};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void GetBuiltInGrammarKey(unsigned char* key) {
  for (size_t i = 0; i < kGrammarKeyLength; ++i) key[i] = kKeyPartA[i] ^ kKeyPartB[i];
}

// On a bad digit the bytes before it are already in key, while length keeps its old value.
bool ParseGrammarKey(const char* text, unsigned char* key, size_t& length) {
  while (*text == ' ' || *text == '\t') ++text;
  size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
  if (n != 32 && n != 48 && n != 64) return false;
  for (size_t i = 0; i < n; i += 2) {
    int high = HexDigit(text[i]);
    int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    key[i / 2] = static_cast<unsigned char>(high * 16 + low);
  }
  length = n / 2;
  return true;
}

int GetGrammarKey(unsigned char* key, size_t& length) {
  CorvaneConfig config;
  std::string value;
  // A setting that is present but malformed is an error; it does not fall back on the built-in
  // key.
  if (config.OpenKey("StanRt", 0) && config.ReadValue("GrammarKey", value)) {
    bool ok = ParseGrammarKey(value.c_str(), key, length);
    // Writing through volatile keeps the compiler from dropping the wipe as a dead store.
    volatile char* wipe = value.data();
    for (size_t i = 0; i < value.size(); ++i) wipe[i] = 0;
    return ok ? 0 : ERR_CRYPT_INVALID_KEYSIZE;
  }
  GetBuiltInGrammarKey(key);
  length = kGrammarKeyLength;
  return 0;
}
