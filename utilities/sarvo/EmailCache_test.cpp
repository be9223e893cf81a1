// The e-mail result cache file: creation, search through windows and over
// damaged lines, appends and in-place rewrites, and writers in several
// threads and processes.

#include "utilities/sarvo/EmailCache.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/TestScratch.h"

namespace {

TEST(EmailCacheFormat, BaseDigitsAndLines) {
    EXPECT_EQ(IntToBase(64, 64), "10");
    EXPECT_EQ(IntToBase(0, 64), "0");
    EXPECT_EQ(IntToBase(-1, 64), "");
    EXPECT_EQ(IntToBase(63, 64), "/");
    EXPECT_EQ(IntToBase(5, 1), "");
    EXPECT_EQ(IntToBase(255, 16), "ff");
    EXPECT_EQ(BaseToInt("10  ", 64), 64);
    EXPECT_EQ(BaseToInt("zZ\n", 64), 35 * 64 + 61);
    EXPECT_EQ(BaseToInt("10", 65), 0);
    EXPECT_EQ(BaseToInt("", 64), 0);
    SetMinutesSince2010ForTests(64);
    EXPECT_EQ(MakeEmailCacheLine("a.com", '4'), "a.com\t410  \n");
    EXPECT_EQ(MakeEmailCacheLine("a.com", 0), "a.com\t 10  \n");  // NUL is written as a blank
    SetMinutesSince2010ForTests(64 * 64 * 64 * 64 + 1);
    EXPECT_EQ(MakeEmailCacheLine("a.com", '3'), "a.com\t310001\n");
    SetMinutesSince2010ForTests(0);
}

TEST(EmailServerCache, CreatesSearchesAddsAndUpdates) {
    TestScratch scratch;
    std::string path = scratch.Path("cache.txt");
    EmailServerCache cache;
    EmailServerRecord r;
    EXPECT_EQ(cache.Search("a.com", r), EMAILCACHE_NOT_OPEN);
    ASSERT_EQ(cache.Open(path.c_str()), 0);
    EXPECT_EQ(TestScratch::ReadAll(path), "\n");
    SetMinutesSince2010ForTests(1000);
    ASSERT_EQ(cache.Add("a.com", '4'), 0);
    ASSERT_EQ(cache.Add("xa.com", '3'), 0);
    ASSERT_EQ(cache.Add("a.comx", '3'), 0);
    SetMinutesSince2010ForTests(1010);
    ASSERT_EQ(cache.Search("a.com", r), 0);
    EXPECT_EQ(r.iOffset, 1);  // the first line, after the leading newline
    EXPECT_EQ(r.Status(), '4');
    EXPECT_EQ(r.Age(), 10);
    ASSERT_EQ(cache.Search("a.co", r), 0);
    EXPECT_TRUE(r.Empty());
    ASSERT_EQ(cache.Search("xa.com", r), 0);
    EXPECT_EQ(r.Status(), '3');

    ASSERT_EQ(cache.Search("a.com", r), 0);
    std::string before = TestScratch::ReadAll(path);
    SetMinutesSince2010ForTests(1000);
    ASSERT_EQ(cache.Update(r, '4'), 0);  // same status, same minute: the same line
    EXPECT_EQ(TestScratch::ReadAll(path), before);
    SetMinutesSince2010ForTests(2000);
    ASSERT_EQ(cache.Update(r, '6'), 0);
    ASSERT_EQ(cache.Search("a.com", r), 0);
    EXPECT_EQ(r.Status(), '6');
    EXPECT_EQ(r.Age(), 0);

    EmailServerRecord none;
    none.sDomain = "a.com";
    EXPECT_EQ(cache.Update(none, '4'), EMAILCACHE_NO_OFFSET);
    EmailServerRecord wrong = r;
    wrong.sDomain = "b.com";
    EXPECT_EQ(cache.Update(wrong, '4'), EMAILCACHE_NOT_DOMAIN);
    wrong.sDomain = "a.co";
    EXPECT_EQ(cache.Update(wrong, '4'), EMAILCACHE_NO_TAB);
    SetMinutesSince2010ForTests(64 * 64 * 64 * 64);  // a five-digit stamp: longer than the old line
    EXPECT_EQ(cache.Update(r, '4'), EMAILCACHE_LENGTH);
    wrong = r;
    wrong.iOffset = 100000;
    EXPECT_EQ(cache.Update(wrong, '4'), EMAILCACHE_SHORT_READ);
    SetMinutesSince2010ForTests(0);
    cache.Close();
    EXPECT_FALSE(cache.IsOpen());
    EXPECT_EQ(cache.Open(scratch.Path("no/such/dir/cache.txt").c_str()), EMAILCACHE_OPEN);

    // An empty file that someone else made: the first line still follows a
    // newline, so it is found (else every check would append another line).
    std::string empty = scratch.Write("empty.txt", "");
    ASSERT_EQ(cache.Open(empty.c_str()), 0);
    ASSERT_EQ(cache.Add("a.com", '4'), 0);
    ASSERT_EQ(cache.Search("a.com", r), 0);
    EXPECT_EQ(r.iOffset, 1);
    EXPECT_EQ(TestScratch::ReadAll(empty).substr(0, 8), "\na.com\t4");
}

TEST(EmailServerCache, FindsLinesAcrossBlocksAndPassesOverDamagedOnes) {
    TestScratch scratch;
    std::string text = "\n";
    for (int i = 0; text.size() < 4090; ++i) text += "filler" + std::to_string(i) + ".com\t40000\n";
    text += "edge.com\t60001\n";  // straddles the 4096-byte block edge
    text += std::string(3000, 'x') + "\n";  // too long for any domain
    text += "long.com\t4" + std::string(2000, '1') + "\n";
    text += "bad.com\t\n";   // no status and stamp
    text += "bad.com\t4\n";  // no stamp
    text += "bad.com\t40002\n";
    text += "long.com\t30003\n";
    std::string path = scratch.Write("cache.txt", text);
    EmailServerCache cache;
    ASSERT_EQ(cache.Open(path.c_str()), 0);
    EmailServerRecord r;
    SetMinutesSince2010ForTests(10);
    ASSERT_EQ(cache.Search("edge.com", r), 0);
    EXPECT_EQ(r.Status(), '6');
    EXPECT_EQ(r.Age(), 9);
    EXPECT_EQ(text.compare((size_t)r.iOffset, 8, "edge.com"), 0);
    ASSERT_EQ(cache.Search("bad.com", r), 0);
    EXPECT_EQ(r.Age(), 8);
    ASSERT_EQ(cache.Search("long.com", r), 0);
    EXPECT_EQ(r.Status(), '3');
    ASSERT_EQ(cache.Search("filler0.com", r), 0);
    EXPECT_EQ(r.iOffset, 1);
    SetMinutesSince2010ForTests(0);
}

// Writers in several threads and in another process never interleave their lines.
TEST(EmailServerCache, WritersDoNotInterleave) {
    TestScratch scratch;
    std::string path = scratch.Path("cache.txt");
    auto writer = [&](const std::string& prefix) {
        for (int i = 0; i < 40; ++i) {
            EmailServerCache cache;
            if (cache.Open(path.c_str()) != 0) return;
            std::string domain = prefix + std::to_string(i % 10) + ".example.com";
            EmailServerRecord r;
            cache.Search(domain.c_str(), r);
            if (r.Empty())
                cache.Add(domain.c_str(), '4');
            else
                cache.Update(r, '3');
        }
    };
    pid_t child = fork();
    if (child == 0) {
        writer("p");
        _exit(0);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) threads.emplace_back(writer, "t" + std::to_string(t % 3) + "-");
    for (auto& t : threads) t.join();
    int status = 0;
    waitpid(child, &status, 0);
    std::istringstream in(TestScratch::ReadAll(path));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "");
    std::set<std::string> domains;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        EXPECT_EQ(line.size(), tab + 6) << line;
        domains.insert(line.substr(0, tab));
    }
    // Two threads share each prefix, so a domain may be added twice at most
    // when both searched before either added.
    EXPECT_EQ(domains.size(), 40u);
    EXPECT_LE(lines, 80);
}

}  // namespace
