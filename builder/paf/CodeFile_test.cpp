/*
 * Checks the bytes of Code.cpr against lists put together by hand, and the log lines that go with
 * them. CodeLine makes raw input in fixed columns and List makes the expected output, so a test
 * states only codes and texts. Further tests cover empty, short and missing input, and the
 * capitalising on its own.
 */
#include "builder/paf/CodeFile.h"

#include <gtest/gtest.h>

#include "builder/frame/BuilderTestSupport.h"
#include "builder/paf/RawPafRecords.h"

namespace {

// The columns add up to 1 + 3 + 40 + 25 + 1 = 70 characters before the newline, with the V
// indicator last, at index 69.
std::string CodeLine(const char* type, const char* full, const char* code, char v) {
    char line[128];
    snprintf(line, sizeof line, "C%-3s%-40s%-25s%c\n", type, full, code, v);
    return line;
}

// The bytes of one Code.cpr list.
std::string List(const std::vector<std::pair<std::string, std::string>>& entries) {
    // Entries must be given in byte order of their codes, because WriteCodeList writes them in map
    // order and nothing is sorted here.
    std::string out;
    out += static_cast<char>(entries.size() >> 8);
    out += static_cast<char>(entries.size() & 255);
    for (const auto& e : entries) out += e.first + '\0';
    for (const auto& e : entries) out += e.second + '\0';
    return out;
}

PafFormatSettings SettingsFor(const std::string& codeFile) {
    PafFormatSettings settings;
    settings.CodeFile = codeFile;
    return settings;
}

TEST(CodeFileTest, ListsTakeTheRightLinesAndTexts) {
    BuilderScratch scratch;
    // NSW is taken without a V, being a state, while RD is dropped for lacking one. VIC keeps its
    // longer first text, and XYZ is no known type, so it is logged and skipped.
    std::string dat = CodeLine("STA", "NSW", "NSW", ' ') + CodeLine("STA", "NEW SOUTH WALES", "NSW", ' ') +
                      CodeLine("STA", "VICTORIA", "VIC", 'V') + CodeLine("STA", "VIC", "VIC", 'V') +
                      CodeLine("STT", "STREET", "ST", 'V') + CodeLine("STT", "STRAAT", "ST", 'V') +
                      CodeLine("STT", "MOUNT VIEW-2ND", "MV", 'V') + CodeLine("STT", "ROAD", "RD", ' ') +
                      CodeLine("STT", "AVE", "AVE", 'V') + CodeLine("STT", "AVENUE", "AVE", 'V') +
                      CodeLine("STS", "O'BRIEN", "OB", 'V') + CodeLine("PDT", "POST OFFICE BOX", "PO BOX", 'V') +
                      CodeLine("FUT", "UNIT", "U", 'V') + CodeLine("FLT", "LEVEL", "L", 'V') +
                      CodeLine("XYZ", "NOTHING", "N", 'V');
    scratch.Write("CODE.DAT", dat);
    testing::internal::CaptureStderr();
    ASSERT_EQ(0, WriteCodeCpr(SettingsFor("CODE.DAT")));
    testing::internal::GetCapturedStderr();
    std::string expected = List({{"NSW", "NEW SOUTH WALES"}, {"VIC", "VICTORIA"}}) +
                           List({{"AVE", "Avenue"}, {"MV", "Mount View-2Nd"}, {"ST", "Street"}}) +
                           List({{"OB", "O'Brien"}}) + List({{"PO BOX", ""}}) + List({{"U", "Unit"}}) +
                           List({{"L", "Level"}});
    EXPECT_EQ(expected, TestScratch::ReadAll("Code.cpr"));
    std::string log = TestScratch::ReadAll("tmp/FormatArf.log");
    EXPECT_NE(std::string::npos, log.find("ERROR: Invalid line in code file: CXYZNOTHING"));
    EXPECT_NE(std::string::npos, log.find(" - 3 street types added to Code.cpr\n"));
    EXPECT_NE(std::string::npos, log.find(" - Abbreviation file Code.cpr created\n"));
}

TEST(CodeFileTest, EmptyShortAndMissingCodeFiles) {
    BuilderScratch scratch;
    testing::internal::CaptureStderr();
    scratch.Write("empty.dat", "");
    ASSERT_EQ(0, WriteCodeCpr(SettingsFor("empty.dat")));
    // Six empty lists leave just their counts, two zero bytes each.
    EXPECT_EQ(std::string(12, '\0'), TestScratch::ReadAll("Code.cpr"));
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("tmp/FormatArf.log").find(" - 0 states added to Code.cpr\n"));
    EXPECT_NE(std::string::npos, TestScratch::ReadAll("tmp/FormatArf.log").find(" - 0 level types added to Code.cpr\n"));

    // The run above left a Code.cpr; it has to go, or the later check that a refused input creates
    // none would mean nothing.
    remove("Code.cpr");
    std::string shortLine = CodeLine("STT", "STREET", "ST", 'V');
    // Cuts the V indicator and the newline, which is why a newline is added again below.
    shortLine.erase(69);  // 69 characters
    // The good first line shows that lines already accepted are not written once a later one is
    // refused.
    scratch.Write("short.dat", CodeLine("STA", "VICTORIA", "VIC", 'V') + shortLine + "\n");
    EXPECT_EQ(ERR_RAW_CODE_SHORT, WriteCodeCpr(SettingsFor("short.dat")));
    EXPECT_FALSE(std::filesystem::exists("Code.cpr"));
    EXPECT_EQ(-1, WriteCodeCpr(SettingsFor("missing.dat")));
    testing::internal::GetCapturedStderr();
}

TEST(CodeFileTest, Capitalising) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"MOUNT VIEW-2ND", "Mount View-2Nd"}, {"O'BRIEN", "O'Brien"}, {"mc donald", "Mc Donald"},
                 {"", ""},                            {"A1B", "A1b"}};
    for (const auto& c : cases) {
        std::string text = c.in;
        CapitaliseWords(text);
        EXPECT_EQ(c.out, text);
    }
}

}  // namespace
