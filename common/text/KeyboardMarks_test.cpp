#include "common/text/KeyboardMarks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FoldCase {
  const char* typed;
  bool utf8;
  const char* plain;
};

// UTF-8 (said or not), Windows-1252, and text that must stay.
const FoldCase kFolds[] = {
    {"12\xC2\xA0SMITH\xC2\xA0ST", false, "12 SMITH ST"},
    {"35\xE2\x80\x92" "37 TELEGRAPH AVE", false, "35-37 TELEGRAPH AVE"},
    {"U 3\xE2\x80\x94" "54 ALBERT ST", true, "U 3, 54 ALBERT ST"},
    {"U 3 \xE2\x80\x94 54 ALBERT ST", true, "U 3 ,  54 ALBERT ST"},
    {"\xE2\x80\x9E" "8 RIDGE GLEN\xE2\x80\x9C", false, "\"8 RIDGE GLEN\""},
    {"198 O\xE2\x80\x99" "CONNELL GR", false, "198 O'CONNELL GR"},
    {"155 T\xC5\x8Dtara St, P\xC4\x81p\xC4\x81moa", false, "155 Totara St, Papamoa"},
    {"WHANG\xC4\x80REI", true, "WHANGAREI"},
    {"12 SMITH ST\xEF\xBC\x8C PARRAMATTA", false, "12 SMITH ST, PARRAMATTA"},
    {"\xEF\xBB\xBF" "12 SM\xC2\xADITH\xE2\x80\x8B ST", false, "12 SMITH ST"},
    {"12 SMITH ST\xE3\x80\x80" "PARRAMATTA", false, "12 SMITH ST PARRAMATTA"},
    // Windows-1252: no-break blank, en dash, curly apostrophe, accented letter.
    {"12\xA0" "14\x96" "16 O\x92" "CONNELL \xC9" "TOILE ST\x97" "NSW", false, "12 14-16 O'CONNELL ETOILE ST, NSW"},
    // Said to be UTF-8 but not: the bad byte stays, the rest is folded.
    {"12\xFF SMITH\xC2\xA0ST", true, "12\xFF SMITH ST"},
    // No plain form: kept as typed.
    {"12 \xE4\xB8\xAD ST", false, "12 \xE4\xB8\xAD ST"},
    {"12 SMITH ST, PARRAMATTA NSW 2150", false, "12 SMITH ST, PARRAMATTA NSW 2150"},
    {"", false, ""},
};

TEST(KeyboardMarks, FoldsToPlainForms) {
  for (const FoldCase& c : kFolds) {
    std::string text = c.typed;
    const bool changed = FoldKeyboardMarks(text, c.utf8);
    EXPECT_EQ(text, c.plain) << c.typed;
    EXPECT_EQ(changed, std::string(c.typed) != c.plain) << c.typed;
  }
}

}  // namespace
