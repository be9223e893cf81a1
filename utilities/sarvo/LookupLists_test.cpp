// Lookup lists: reading list files, sharing lists by name, numbering values
// from several threads, and writing changed lists back.

#include "utilities/sarvo/LookupLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <latch>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/TestScratch.h"
#include "utilities/sarvo/SarvoExports.h"
#include "utilities/sarvo/SarvoTestSupport.h"

namespace {

SarvoAnswer Open(const std::string& request) {
    return CallSarvo(qzuOpenList, request, 256);
}
SarvoAnswer Search(const std::string& request) {
    return CallSarvo(qzuSearchList, request, 256);
}
SarvoAnswer Close(const std::string& request) {
    return CallSarvo(qzuCloseList, request, 256);
}

// The values of a list file as ReadListFile takes them; highest gets the
// largest number.
std::map<std::string, int> ReadBack(const std::string& path, int* highest = nullptr) {
    std::map<std::string, int> values;
    int top = 0;
    FILE* f = fopen(path.c_str(), "r");
    EXPECT_NE(f, nullptr) << path;
    if (f) {
        ReadListFile(f, values, top);
        fclose(f);
    }
    if (highest) *highest = top;
    return values;
}

TEST(ListFile, TakesNumberedLinesOnly) {
    TestScratch scratch;
    std::string text = "3\tB\n1\tA\n0\tZero\n5 Blank\nabc\n2\tA\n-4\tNeg\n6\tD\r\n99999999999\tHuge\n7\t\n" +
                       std::string("8\t") + std::string(1100, 'L') + "\n9\tAfterLong\n 10\tLead\n11\tLast";
    std::string path = scratch.Write("list.txt", text);
    int highest = 0;
    std::map<std::string, int> values = ReadBack(path, &highest);
    std::map<std::string, int> want = {{"B", 3},  {"A", 1},         {"Neg", -4}, {"D", 6},
                                       {"", 7},   {"AfterLong", 9}, {"Lead", 10}, {"Last", 11}};
    EXPECT_EQ(values, want);
    EXPECT_EQ(highest, 11);
}

TEST(LookupLists, OpenSearchInsertAndClose) {
    TestScratch scratch;
    std::string path = scratch.Write("list.txt", "3\tB\n1\tA\n");
    SarvoAnswer h = Open("File=" + path);
    ASSERT_EQ(h.code, 0) << h.text;
    const std::string handle = h.text;
    const struct {
        std::string request;
        int code;
        std::string answer;
    } cases[] = {
        {handle + "\tA", 0, "1\tA\t"},
        {handle + "\t A \t", 0, "1\tA\t"},  // values are trimmed
        {handle + "\tC", 0, "0\t\t"},
        {handle + "\tC\tinsertonnotfound", 0, "4\tC\tNew"},
        {handle + "\tC\tInsertOnNotFound", 0, "4\tC\t"},
        {handle, ERR_LIST_INVALID_HANDLE, "Missing list handle parameter"},
        {"0\tA", ERR_LIST_INVALID_HANDLE, "Missing list handle parameter"},
        {"x\tA", ERR_LIST_INVALID_HANDLE, "Missing list handle parameter"},
        {"999\tA", ERR_LIST_INVALID_HANDLE, "Invalid list handle"},
    };
    for (const auto& c : cases) {
        SarvoAnswer a = Search(c.request);
        EXPECT_EQ(a.code, c.code) << c.request;
        EXPECT_EQ(a.text, c.answer) << c.request;
    }
    std::string out = scratch.Path("out.txt");
    SarvoAnswer closed = Close(handle + "\tFile=" + out);
    EXPECT_EQ(closed.code, 0) << closed.text;
    EXPECT_EQ(TestScratch::ReadAll(out), "1\tA\n3\tB\n4\tC\n");
    EXPECT_EQ(Search(handle + "\tA").text, "Invalid list handle");
    EXPECT_EQ(Close(handle).text, "Invalid list handle");
    EXPECT_EQ(Close("").text, "Missing list handle parameter");

    SarvoAnswer missing = Open("File=" + scratch.Path("none.txt"));
    EXPECT_EQ(missing.code, ERR_LIST_OPEN_INPUT_FILE);
    EXPECT_EQ(missing.text, "Cannot open input file " + scratch.Path("none.txt"));
}

TEST(LookupLists, SharedByNameAndWrittenByTheLastClose) {
    TestScratch scratch;
    std::string out = scratch.Path("names.txt");
    SarvoAnswer a = Open("Name=Shared names");
    SarvoAnswer b = Open("name=Shared names\tFile=" + scratch.Path("ignored.txt"));
    ASSERT_EQ(a.code, 0);
    ASSERT_EQ(b.code, 0);  // an open of a known name reads no file
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(Search(a.text + "\tX\tInsertOnNotFound").text, "1\tX\tNew");
    EXPECT_EQ(Close(a.text + "\tFile=" + out).code, 0);  // not the last: writes nothing
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(Search(b.text + "\tX").text, "1\tX\t");
    EXPECT_EQ(Close(b.text + "\tFile=" + out).code, 0);
    EXPECT_EQ(TestScratch::ReadAll(out), "1\tX\n");

    // An unchanged list is never written.
    SarvoAnswer c = Open("Name=Unchanged");
    EXPECT_EQ(Search(c.text + "\tX").text, "0\t\t");
    std::string never = scratch.Path("never.txt");
    EXPECT_EQ(Close(c.text + "\tFile=" + never).code, 0);
    EXPECT_FALSE(std::filesystem::exists(never));

    // A changed list closed into a folder that does not exist: 24202, freed all the same.
    SarvoAnswer d = Open("Name=Lost");
    Search(d.text + "\tY\tInsertOnNotFound");
    std::string bad = scratch.Path("no/dir/list.txt");
    SarvoAnswer failed = Close(d.text + "\tFile=" + bad);
    EXPECT_EQ(failed.code, ERR_LIST_OPEN_OUTPUT_FILE);
    EXPECT_EQ(failed.text, ("Cannot open output file " + bad).substr(0, failed.text.size()));
    EXPECT_GE(failed.text.size(), std::min<size_t>(("Cannot open output file " + bad).size(), 200));
    EXPECT_EQ(Search(d.text + "\tY").text, "Invalid list handle");
}

// An open whose file cannot be read leaves nothing behind: the next open of
// the file reads it, and its inserts carry on from the file's numbers.
TEST(LookupLists, FailedOpenLeavesNothingBehind) {
    TestScratch scratch;
    std::string path = scratch.Path("later.txt");
    int lists = OpenListCount();
    SarvoAnswer failed = Open("File=" + path);
    EXPECT_EQ(failed.code, ERR_LIST_OPEN_INPUT_FILE);
    EXPECT_EQ(OpenListCount(), lists);
    scratch.Write("later.txt", "5\tA\n");
    SarvoAnswer h = Open("File=" + path);
    ASSERT_EQ(h.code, 0) << h.text;
    EXPECT_NE(h.text, failed.text);
    EXPECT_EQ(Search(h.text + "\tA").text, "5\tA\t");
    EXPECT_EQ(Search(h.text + "\tB\tInsertOnNotFound").text, "6\tB\tNew");
    EXPECT_EQ(Close(h.text + "\tFile=" + path).code, 0);
    EXPECT_EQ(TestScratch::ReadAll(path), "5\tA\n6\tB\n");
    EXPECT_EQ(OpenListCount(), lists);
}

// A value that the list file could not give back whole is refused, and the
// list is written without it.
TEST(LookupLists, ValuesThatCannotBeKeptAreRefused) {
    TestScratch scratch;
    SarvoAnswer h = Open("Name=refused values");
    ASSERT_EQ(h.code, 0);
    const std::string longest(1023 - 2, 'x');  // "1" TAB and the value: 1023 characters
    for (const std::string& bad : {std::string("two\nlines"), std::string("cr\rinside"), longest + "x"}) {
        SarvoAnswer a = CallSarvo(qzuSearchList, h.text + "\t" + bad + "\tInsertOnNotFound", 2048);
        EXPECT_EQ(a.code, ERR_LIST_INVALID_VALUE) << bad.size();
        EXPECT_EQ(a.text, "Value cannot be kept in a list file");
    }
    EXPECT_EQ(CallSarvo(qzuSearchList, h.text + "\t" + longest + "\tInsertOnNotFound", 2048).text,
              "1\t" + longest + "\tNew");
    std::string out = scratch.Path("values.txt");
    EXPECT_EQ(Close(h.text + "\tFile=" + out).code, 0);
    EXPECT_EQ(ReadBack(out), (std::map<std::string, int>{{longest, 1}}));
}

// Eight threads insert overlapping values into one shared list: every value
// gets one number, and the file of the last close reads back the same.
TEST(LookupLists, ThreadsShareOneNumbering) {
    TestScratch scratch;
    std::string out = scratch.Path("shared.txt");
    std::mutex mutex;
    std::map<std::string, std::set<int>> seen;
    std::vector<std::thread> threads;
    // All open before any closes: the list lives from the first open to the last close.
    std::latch opened(8), searched(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            SarvoAnswer h = Open("Name=threads");
            opened.arrive_and_wait();
            for (int i = 0; i < 120; ++i) {
                std::string value = "v" + std::to_string((i * (t + 1) * 7) % 150);
                SarvoAnswer a = Search(h.text + "\t" + value + "\tInsertOnNotFound");
                std::lock_guard<std::mutex> lock(mutex);
                seen[value].insert(atoi(a.text.c_str()));
            }
            searched.arrive_and_wait();
            Close(h.text + "\tFile=" + out);
        });
    for (auto& t : threads) t.join();
    std::set<int> numbers;
    std::map<std::string, int> want;
    for (const auto& [value, ns] : seen) {
        EXPECT_EQ(ns.size(), 1u) << value;
        numbers.insert(*ns.begin());
        want[value] = *ns.begin();
    }
    EXPECT_EQ(numbers.size(), seen.size());
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), (int)seen.size());
    EXPECT_EQ(ReadBack(out), want);
}

// A write that fails part-way (the file size limit) answers 24202 and keeps
// the old file whole, with no temporary file left beside it.
TEST(LookupLists, FailedWriteKeepsTheOldFile) {
    TestScratch scratch;
    std::string path = scratch.Write("keep.txt", "1\told\n");
    pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        SarvoAnswer h = Open("File=" + path);
        for (int i = 0; i < 50; ++i) Search(h.text + "\tvalue number " + std::to_string(i) + "\tInsertOnNotFound");
        SarvoAnswer closed = Close(h.text + "\tFile=" + path);
        _exit(closed.code == ERR_LIST_OPEN_OUTPUT_FILE && closed.text == "Cannot open output file " + path ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(TestScratch::ReadAll(path), "1\told\n");
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(scratch.Dir())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

}  // namespace
