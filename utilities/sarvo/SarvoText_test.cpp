// Result formatting and the open-type settings of the utilities library.

#include "utilities/sarvo/SarvoText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/TestScratch.h"

namespace {

TEST(SarvoText, BufferCopiesAndNumbers) {
    char buffer[8];
    memset(buffer, 'x', sizeof buffer);
    CopyToBuffer(buffer, 6, "12345");  // size - 1 characters fit whole
    EXPECT_STREQ(buffer, "12345");
    CopyToBuffer(buffer, 6, "1234567");  // longer: cut to size - 1
    EXPECT_STREQ(buffer, "12345");
    // With size 6 the copies may touch positions 0 to 5, the last for the terminator, so the x
    // from memset must survive at position 6.
    EXPECT_EQ(buffer[6], 'x');
    CopyToBuffer(buffer, 0, "abc");  // nothing at all
    EXPECT_EQ(buffer[0], '1');
    EXPECT_EQ(DoubleToString(2.0 / 3, 4), "0.6667");
    EXPECT_EQ(DoubleToString(1.5, -1), "1.5");
    // The first request has no terminator within its 4 characters and is cut there; the second
    // ends at its terminator, before the size is reached.
    EXPECT_EQ(RequestText("abcdef", 4), "abcd");
    EXPECT_EQ(RequestText("ab\0cd", 5), "ab");
}

TEST(SarvoText, OpenTypeSettings) {
    TestScratch scratch;
    // Mode 7 stands for untouched, since the reader sets only 0, 1 or 3. The cases cover words in
    // any case, Default where it is not allowed, an unknown word and a setting in another section.
    const struct {
        const char* setting;
        bool allowDefault;
        bool read;
        int mode;
    } cases[] = {
        {"Sarvo/FileMapArfs=Yes", true, true, 3},    {"Sarvo/FileMapArfs=no", true, true, 1},
        {"Sarvo/FileMapArfs=DEFAULT", true, true, 0}, {"Sarvo/FileMapArfs=Default", false, false, 7},
        {"Sarvo/FileMapArfs=Maybe", true, false, 7},  {"Other/FileMapArfs=Yes", true, false, 7},
    };
    for (const auto& c : cases) {
        std::string config = scratch.Write("corvane.cfg", std::string(c.setting) + "\n");
        setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
        int mode = 7;  // another word keeps the mode chosen before
        EXPECT_EQ(ReadSarvoOpenType("FileMapArfs", c.allowDefault, mode), c.read) << c.setting;
        EXPECT_EQ(mode, c.mode) << c.setting;
    }
    unsetenv("CORVANE_CONFIG_FILE");
}

}  // namespace
