#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarTestSupport.h"
#include "standardiser/sealing/GrammarKey.h"
#include "standardiser/sealing/SealedContainer.h"
#include "standardiser/sealing/SealingErrors.h"

namespace {

// Seals a plain text as the builder does and gives its Base64 lines.
std::string Seal(const std::string& plain, const unsigned char* key = nullptr, size_t keyLength = 32) {
  unsigned char builtIn[kGrammarKeyLength];
  if (!key) {
    GetBuiltInGrammarKey(builtIn);
    key = builtIn;
  }
  static int counter = 0;
  std::string dir = ScratchDir("seal_" + std::to_string(getpid()) + "_" + std::to_string(++counter));
  WriteFile(dir + "/plain", plain);
  FILE* in = std::fopen((dir + "/plain").c_str(), "rb");
  FILE* out = std::fopen((dir + "/sealed").c_str(), "wb");
  EXPECT_TRUE(in && out);
  EXPECT_EQ(0, FileCompressAndEncrypt(in, out, const_cast<unsigned char*>(key), keyLength));
  std::fclose(in);
  std::fclose(out);
  std::ifstream sealed(dir + "/sealed", std::ios::binary);
  std::ostringstream s;
  s << sealed.rdbuf();
  return s.str();
}

const char kSecret[] = "\\OUTPUT_FIELDS\n5 Secret\n\\DEFINE INSIDE \"from inside\"\n";

TEST(EncryptedSections, ReadThroughTheLineLoop) {
  const std::string sealed = Seal(kSecret);
  struct Case {
    std::string text;
    int code;
    std::string extra;
    size_t fields;
  } cases[] = {
      // Closed by "\END_ENCRYPTED"; definitions made inside carry out.
      {"\\ENCRYPTED\n" + sealed + "\\END_ENCRYPTED\n\\PROPERTIES\nP=INSIDE\n", 0, "", 1},
      // Comment lines and leading blanks are allowed between the lines.
      {"  \\ENCRYPTED # sealed\n# note\n  " + sealed + "\\END_ENCRYPTED\n", 0, "", 1},
      // Ended by the next backslash line, which is then read as usual.
      {"\\ENCRYPTED\n" + sealed + "\\OUTPUT_FIELDS\n6 After\n", 0, "", 2},
      // Ended by the end of the file.
      {"\\ENCRYPTED\n" + sealed, 0, "", 1},
      // An empty section opens nothing.
      {"\\ENCRYPTED\n\\END_ENCRYPTED\n", 0, "", 0},
      // The line numbers of the file go on after the section.
      {"\\ENCRYPTED\n" + sealed + "\\END_ENCRYPTED\n\\VARIABLES\n0 x\n", ERR_GRAMMAR_INVALID_LENGTH,
       "t.grm(" + std::to_string(4 + std::count(sealed.begin(), sealed.end(), '\n')) + "):0 x", 1},
  };
  for (const Case& c : cases) {
    CGrammar g;
    GrammarResult r = ReadGrammarString(g, c.text);
    EXPECT_EQ(c.code, r.iCode) << c.text;
    EXPECT_EQ(c.extra, r.sExtra);
    EXPECT_EQ(c.fields, g.vOutputFields.size()) << c.text;
    if (c.code == 0 && c.fields) {
      EXPECT_TRUE(g.HasEncryptedSection());
      EXPECT_STREQ("Secret", g.vOutputFields[0].sName);
    }
  }
  CGrammar g;
  ASSERT_EQ(0, ReadGrammarString(g, cases[0].text).iCode);
  char value[32];
  g.GetProperty("P", value, sizeof value);
  EXPECT_STREQ("from inside", value);
}

TEST(EncryptedSections, Errors) {
  struct Case {
    std::string plain;
    int code;
    std::string extra;
  } cases[] = {
      {"\\VARIABLES\nok\n0 bad\n", ERR_GRAMMAR_INVALID_LENGTH, "encrypted(3)"},
      {"\\IF FOO\n", ERR_GRAMMAR_DONTKNOW_PRE_IF, "FOO. encrypted(1)"},
      {"\\GRAMMAR junk\n", ERR_GRAMMAR_SYNTAX_ERROR, "encrypted(1)"},
      {"\\ENDIF\n", ERR_GRAMMAR_PRE_ENDIF_WITHOUT_IF, "encrypted(1)"},
  };
  for (const Case& c : cases) {
    const std::string sealed = Seal(c.plain);
    CGrammar g;
    GrammarResult r = ReadGrammarString(g, "# head\n\\ENCRYPTED\n" + sealed + "\\END_ENCRYPTED\n");
    EXPECT_EQ(c.code, r.iCode) << c.plain;
    EXPECT_EQ(c.extra, r.sExtra) << c.plain;
    // At the end of the file the error of the section is decorated with the
    // file's last line.
    CGrammar g2;
    r = ReadGrammarString(g2, "\\ENCRYPTED\n" + sealed);
    EXPECT_EQ(c.code, r.iCode) << c.plain;
    EXPECT_EQ(0u, r.sExtra.find(c.extra + ". t.grm(")) << r.sExtra;
  }

  // Lines of encrypted text are never printed, not even junk or a failing line.
  CGrammar g;
  testing::internal::CaptureStdout();
  GrammarResult r = ReadGrammarString(g, "\\ENCRYPTED\n" + Seal("\\GRAMMAR junk\n") + "\\END_ENCRYPTED\n", 1,
                                      GrammarReader::kDebugVerbose | GrammarReader::kDebugConstants);
  EXPECT_EQ(ERR_GRAMMAR_SYNTAX_ERROR, r.iCode);
  EXPECT_EQ("Reading file: t.grm\n", testing::internal::GetCapturedStdout());

  CGrammar g2;
  testing::internal::CaptureStdout();
  r = ReadGrammarString(g2, "\\ENCRYPTED\n" + Seal("\\OUTPUT_FIELDS\n5 A\n") + "\\END_ENCRYPTED\n", 1,
                        GrammarReader::kDebugVerbose);
  EXPECT_EQ(0, r.iCode);
  EXPECT_EQ("Reading file: t.grm\nGrammar has an encrypted section\n", testing::internal::GetCapturedStdout());
}

TEST(EncryptedSections, DamagedOrForeignContainers) {
  const std::string sealed = Seal(kSecret);
  std::string damaged = sealed;
  damaged[60] = damaged[60] == 'A' ? 'B' : 'A';  // a byte of the enciphered body
  unsigned char otherKey[32];
  for (int i = 0; i < 32; ++i) otherKey[i] = static_cast<unsigned char>(i);
  const std::string foreign = Seal(kSecret, otherKey, 32);
  std::string header = sealed;
  header[1] = header[1] == 'A' ? 'B' : 'A';  // the magic and header bytes

  for (const std::string& section : {damaged, foreign, header}) {
    CGrammar g;
    GrammarResult r = ReadGrammarString(g, "\\ENCRYPTED\n" + section + "\\END_ENCRYPTED\n");
    EXPECT_GE(r.iCode, 11300) << r.iCode;
    EXPECT_LE(r.iCode, 11317) << r.iCode;
    EXPECT_EQ("", r.sExtra);  // the container's code comes without decoration
    EXPECT_TRUE(g.vOutputFields.empty());
  }
}

TEST(EncryptedSections, KeyFromTheConfiguration) {
  unsigned char key[32];
  for (int i = 0; i < 32; ++i) key[i] = static_cast<unsigned char>(0xA0 + i);
  std::string hex;
  char two[3];
  for (unsigned char b : key) {
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  const std::string withOwnKey = "\\ENCRYPTED\n" + Seal(kSecret, key, 32);
  const std::string withBuiltIn = "\\ENCRYPTED\n" + Seal(kSecret);
  {
    ScopedConfig config("grammarkey", ("StanRt/GrammarKey=" + hex + "\n").c_str());
    CGrammar a;
    EXPECT_EQ(0, ReadGrammarString(a, withOwnKey).iCode);
    CGrammar b;
    EXPECT_NE(0, ReadGrammarString(b, withBuiltIn).iCode);
  }
  {
    // A 16-byte key written in upper case.
    ScopedConfig config("grammarkey16", "StanRt/GrammarKey=00112233445566778899AABBCCDDEEFF\n");
    unsigned char out[kGrammarKeyLength];
    size_t length = 0;
    ASSERT_EQ(0, GetGrammarKey(out, length));
    EXPECT_EQ(16u, length);
    EXPECT_EQ(0xFF, out[15]);
  }
  {
    ScopedConfig config("grammarkeybad", "StanRt/GrammarKey=not a key\n");
    CGrammar c;
    EXPECT_EQ(ERR_CRYPT_INVALID_KEYSIZE, ReadGrammarString(c, withBuiltIn).iCode);
  }
  {
    // Without the setting the built-in key serves.
    ScopedConfig config("grammarkeynone", "StanRt/Other=1\n");
    CGrammar d;
    EXPECT_EQ(0, ReadGrammarString(d, withBuiltIn).iCode);
    unsigned char out[kGrammarKeyLength], builtIn[kGrammarKeyLength];
    size_t length = 0;
    ASSERT_EQ(0, GetGrammarKey(out, length));
    GetBuiltInGrammarKey(builtIn);
    EXPECT_EQ(32u, length);
    EXPECT_EQ(0, std::memcmp(out, builtIn, 32));
  }
}

TEST(GrammarKeys, ParseSetting) {
  unsigned char key[kGrammarKeyLength];
  size_t length = 0;
  EXPECT_TRUE(ParseGrammarKey(" 000102030405060708090a0b0c0d0e0f ", key, length));
  EXPECT_EQ(16u, length);
  EXPECT_EQ(0x0F, key[15]);
  EXPECT_TRUE(ParseGrammarKey(std::string(48, 'a').c_str(), key, length));
  EXPECT_EQ(24u, length);
  EXPECT_TRUE(ParseGrammarKey(std::string(64, 'F').c_str(), key, length));
  EXPECT_EQ(32u, length);
  EXPECT_FALSE(ParseGrammarKey(std::string(62, 'a').c_str(), key, length));
  EXPECT_FALSE(ParseGrammarKey(std::string(66, 'a').c_str(), key, length));
  EXPECT_FALSE(ParseGrammarKey((std::string(31, 'a') + "g").c_str(), key, length));
  EXPECT_FALSE(ParseGrammarKey("", key, length));
}

}  // namespace
