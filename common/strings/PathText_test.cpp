#include "common/strings/PathText.h"

#include <gtest/gtest.h>

#include <string>

TEST(PathText, LongPathsLoseTheirFolderBeforeTheirName) {
    const std::string folder = "/work/" + std::string(300, 'a') + "/grammars";
    const std::string text = "ERR_OPEN_GRAMMAR_FILE. " + folder + "/broken.grm. Grammar has no header";
    struct Case {
        std::string text;
        size_t most;
        std::string expected;
    };
    const Case cases[] = {
        {"short /a/b/c.grm", 255, "short /a/b/c.grm"},  // fits: unchanged
        {text, text.size(), text},
        // The folder's middle goes, its first characters, the name and the text after it stay.
        {text, 100,
         "ERR_OPEN_GRAMMAR_FILE. " + folder.substr(0, 100 - 23 - 3 - 34) + "..." + "/broken.grm. Grammar has no header"},
        // Too little room even for the name: the text is cut.
        {text, 30, "ERR_OPEN_GRAMMAR_FILE. /.../br"},
        // No path: cut.
        {std::string(300, 'x'), 10, std::string(10, 'x')},
        // A folder ending in "/" keeps its own name.
        {"in '" + folder + "/'", 40, "in '" + folder.substr(0, 40 - 5 - 3 - 10) + ".../grammars/'"},
    };
    for (const Case& c : cases) {
        const std::string got = FitPathsInText(c.text, c.most);
        EXPECT_LE(got.size(), c.most);
        EXPECT_EQ(got, c.expected) << c.most;
    }

    // Two paths: the longer one gives way first.
    const std::string two = "copy " + folder + "/a.txt -> /short/b.txt failed";
    const std::string fitted = FitPathsInText(two, 80);
    EXPECT_EQ(fitted.size(), 80u);
    EXPECT_NE(fitted.find("/a.txt -> /short/b.txt failed"), std::string::npos) << fitted;

    char buffer[64];
    CopyFittingPaths(buffer, sizeof buffer, text);
    EXPECT_EQ(std::string(buffer).size(), 63u);
    EXPECT_NE(std::string(buffer).find("/broken.grm. Grammar"), std::string::npos) << buffer;
}
