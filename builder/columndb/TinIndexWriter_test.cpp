/*
 * Writes small indexes with CreateTinIndex and checks them byte by byte, and in the first test
 * also by reading the index back through TstIndexFile. The fixture sets up the Huffman compressor
 * before each test because the writer compresses the names.
 */
#include "builder/columndb/TinIndexWriter.h"

#include <gtest/gtest.h>

#include "builder/frame/BuilderTestSupport.h"
#include "datafiles/Huffman.h"
#include "datafiles/TstIndexFile.h"

namespace {

class TinIndexWriterTest : public testing::Test {
  protected:
    void SetUp() override { HuffmanInitialiseCompress(); }
};

TEST_F(TinIndexWriterTest, SortsDropsDuplicatesAndWritesTheLayout) {
    BuilderScratch scratch;
    StringInt entries[] = {{"B", 1}, {"A", 2}, {"A", 2}, {"A", -3}};
    int n = 4;
    ASSERT_EQ(0, CreateTinIndex("x.tin", entries, n, 3, nullptr));
    EXPECT_EQ(3, n);
    std::string bytes = TestScratch::ReadAll("x.tin");
    ASSERT_GE(bytes.size(), 25u);
    EXPECT_EQ(std::string("QZTIN\0", 6), bytes.substr(0, 6));
    EXPECT_EQ(20, bytes[6]);
    EXPECT_EQ(1, bytes[7]);
    // Three distinct entries and two names; the node count in the next four bytes is not compared.
    EXPECT_EQ(std::string("\0\0\0\3\0\0\0\2", 8), bytes.substr(8, 8));
    // 0xFD is -3 in one byte. A's list is -3, 2 and a zero, B's is 1 and a zero.
    EXPECT_EQ(std::string("\xFD\x02\x00\x01\x00", 5), bytes.substr(20, 5));
    EXPECT_EQ(4, bytes[25]);  // B first, with slot 4

    TstIndexFile tin;
    char error[256];
    ASSERT_EQ(0, tin.Read("x.tin", error, sizeof error)) << error;
    int found[4] = {};
    ASSERT_EQ(2, tin.Search("A", found, 4));
    EXPECT_EQ(-3, found[0]);
    EXPECT_EQ(2, found[1]);
    ASSERT_EQ(1, tin.Search("B", found, 4));
    EXPECT_EQ(1, found[0]);
}

TEST_F(TinIndexWriterTest, WidthsHeadersAndAnEmptyIndex) {
    BuilderScratch scratch;
    struct {
        int largest;
        int slots;
        int width;
    } cases[] = {{127, 50, 1}, {128, 50, 2}, {5, 150, 2}, {8388608, 4, 4}};
    for (const auto& c : cases) {
        std::vector<StringInt> entries;
        for (int i = 0; i < c.slots; ++i) entries.push_back({"N" + std::to_string(i), i + 1});
        int n = static_cast<int>(entries.size());
        ASSERT_EQ(0, CreateTinIndex("w.tin", entries.data(), n, c.largest, nullptr));
        EXPECT_EQ(c.width, TestScratch::ReadAll("w.tin")[7]) << c.largest << " " << c.slots;
    }
    StringInt one[] = {{"X", 1}};
    int n = 1;
    ASSERT_EQ(0, CreateTinIndex("f.tin", one, n, 1, "Field"));
    // 20 fixed bytes, the length byte, 5 letters and 2 of padding make 28.
    EXPECT_EQ(28, TestScratch::ReadAll("f.tin")[6]);
    ASSERT_EQ(0, CreateTinIndex("g.tin", one, n, 1, "Abc"));
    EXPECT_EQ(24, TestScratch::ReadAll("g.tin")[6]);
    // 232 letters need 3 bytes of padding: 21 + 232 + 3 = 256, one more than the length byte
    // holds.
    EXPECT_EQ(-14, CreateTinIndex("h.tin", one, n, 1, std::string(232, 'f').c_str()));
    n = 0;
    ASSERT_EQ(0, CreateTinIndex("e.tin", one, n, 0, nullptr));
    // An empty index is the bare header: length 20 (0x14), width 1 and three zero counts.
    EXPECT_EQ(std::string("QZTIN\0\x14\x01", 8) + std::string(12, '\0'), TestScratch::ReadAll("e.tin"));
}

}  // namespace
