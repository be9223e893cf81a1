// The text helpers of the validator's finders.

#include "plugins/anz/validate/ValidationInput.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The blanked copies give what BlankPunctuation does in place; the buffer
// form cuts to its room.
TEST(ValidationInput, BlankedCopiesAsBlankPunctuation) {
    const char* const texts[] = {"", "ST KILDA", "O'CONNOR-SMITH", "  LEADING", "TRAILING..", "A--B  C", "#",
                                 "MT. ST.  JOHN'S", "12/3 ROAD"};
    for (const char* text : texts) {
        std::string inPlace = text;
        validation::BlankPunctuation(inPlace.data());
        inPlace.resize(std::char_traits<char>::length(inPlace.c_str()));
        EXPECT_EQ(inPlace, validation::BlankedCopy(text)) << text;
        char buffer[64];
        validation::BlankedCopyInto(text, buffer, sizeof(buffer));
        EXPECT_EQ(inPlace, buffer) << text;
        char small[5];
        validation::BlankedCopyInto(text, small, sizeof(small));
        EXPECT_EQ(inPlace.substr(0, 4), small) << text;
    }
    char none[1] = {'x'};
    validation::BlankedCopyInto("ABC", none, 1);
    EXPECT_EQ(0, none[0]);
}

// WholeWordOnce finds where ReplaceWholeWordOnce replaces, and nothing
// where it does not (only the first occurrence counts).
TEST(ValidationInput, WholeWordOnceAsReplaceWholeWordOnce) {
    struct Case {
        const char* text;
        const char* word;
        size_t at;
    };
    const Case cases[] = {
        {"MT ELIZA", "MT", 0},         {"PORT MT", "MT", 5},           {"A MT B", "MT", 2},
        {"MTELIZA", "MT", std::string::npos}, {"SMT MT", "MT", std::string::npos}, {"MT", "MT", 0},
        {"", "MT", std::string::npos}, {"MT ELIZA", "", std::string::npos}, {"NTH", "NTH", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.at, validation::WholeWordOnce(c.text, c.word)) << c.text << " / " << c.word;
        std::string replaced = c.text;
        EXPECT_EQ(c.at != std::string::npos, validation::ReplaceWholeWordOnce(replaced, c.word, "X"))
            << c.text << " / " << c.word;
        if (c.at != std::string::npos) {
            EXPECT_EQ(std::string(c.text).replace(c.at, std::string(c.word).size(), "X"), replaced);
        }
    }
}

}  // namespace
