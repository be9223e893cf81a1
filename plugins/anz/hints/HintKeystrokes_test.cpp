// Addresses of a built set typed as a user types them, one keystroke at a
// time: the locality line with an empty street line, then the street line.
// Every keystroke's listing is checked whole; eight searchers typing at
// once through the library give what one gives alone.

#include "plugins/anz/hints/FindPaf2Hint.h"

#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/HintHarness.h"
#include "plugins/anz/testlib/WendleHarness.h"

#include "common/TestScratch.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using anztest::Field;
using anztest::IsEndRecord;

namespace {

const anztest::BuiltSet& TypedSet() {
    return anztest::AmbrecAustralianSet(20000, 11);
}

// The prefixes that a user types: the locality line one character at a
// time with an empty street line, then the street line under the whole
// locality line.
std::vector<std::pair<std::string, std::string>> Keystrokes(const anztest::TypedAddress& a) {
    std::vector<std::pair<std::string, std::string>> keys;
    for (size_t n = 1; n <= a.locality.size(); ++n)
        keys.emplace_back(a.locality.substr(0, n), "");
    for (size_t n = 1; n <= a.street.size(); ++n)
        keys.emplace_back(a.locality, a.street.substr(0, n));
    return keys;
}

}  // namespace

TEST(HintKeystrokes, EveryKeystrokeOfAHundredAddresses) {
    const anztest::BuiltSet& set = TypedSet();
    TestScratch scratch;
    anztest::UseAnzGrammars(scratch.Path(""));
    anztest::HintEngine e(set.arf);
    e.options.bUseFindStatus = false;
    e.options.bListDeeperIfOnly1Found = false;
    e.options.iTimeLimit = 100000;
    const std::vector<anztest::TypedAddress> addresses = anztest::ChooseAddresses(e.db, 100);
    ASSERT_EQ(100u, addresses.size());
    size_t onePointHouses = 0;
    for (const anztest::TypedAddress& a : addresses) {
        for (const auto& [locality, street] : Keystrokes(a)) {
            const std::string where = locality + " | " + street;
            std::string line;
            ASSERT_EQ(0, e.Search(locality, street, line)) << where;
            // Too many candidates: an empty text first, then those kept.
            if (line.empty()) {
                ASSERT_EQ(0, e.Next(line)) << where;
            }
            std::vector<std::string> lines;
            while (!IsEndRecord(line) && lines.size() <= 1000) {
                lines.push_back(line);
                ASSERT_EQ(0, e.Next(line)) << where;
            }
            ASSERT_TRUE(IsEndRecord(line)) << where;
            // The lines in the order of their scores, each with the
            // percentage of its combined flags.
            const std::vector<uint64_t> flags = e.hint->CandidateFlags();
            const std::vector<uint64_t> scores = e.hint->CandidateFlags(true);
            ASSERT_EQ(flags.size(), lines.size()) << where;
            for (size_t i = 0; i < lines.size(); ++i) {
                EXPECT_EQ(FindPaf2Hint::FormatMatchPercent(flags[i]), Field(lines[i], anztest::kErrorFlag))
                    << where << " line " << i;
                if (i > 0) {
                    EXPECT_LE(scores[i - 1], scores[i]) << where << " line " << i;
                }
            }
            // After the end: the parsed address, or, when nothing was
            // found, the empty record again; on every further call.
            std::string after, again;
            ASSERT_EQ(0, e.Next(after)) << where;
            ASSERT_EQ(0, e.Next(again)) << where;
            EXPECT_EQ(after, again) << where;
            EXPECT_EQ(lines.empty(), IsEndRecord(after)) << where;
            if (street.empty() && locality == a.locality) {
                ASSERT_FALSE(lines.empty()) << where;
                EXPECT_EQ(a.locality, Field(lines[0], anztest::kLocalityName) + " " + Field(lines[0], anztest::kState) +
                                          " " + Field(lines[0], anztest::kPostcode));
                EXPECT_EQ("100%", Field(lines[0], anztest::kErrorFlag)) << where;
            }
            if (street == a.street && a.onePointHouse) {
                ++onePointHouses;
                ASSERT_FALSE(lines.empty()) << where;
                EXPECT_EQ(std::to_string(a.dpid), Field(lines[0], anztest::kDpid)) << where;
                EXPECT_EQ("100%", Field(lines[0], anztest::kErrorFlag)) << where;
            }
        }
    }
    EXPECT_GT(onePointHouses, 50u);
}

// Eight ids of the library, one per thread, each typing its own addresses,
// give the lines that one id gave for them alone.
TEST(HintKeystrokes, EightSearchersAtOnceAgreeWithOne) {
    const anztest::BuiltSet& set = TypedSet();
    anztest::Wendle w;
    PafLibWrapper& lib = anztest::Lib();
    std::vector<anztest::TypedAddress> addresses;
    {
        anztest::HintEngine e(set.arf);
        addresses = anztest::ChooseAddresses(e.db, 24);
    }
    const int kThreads = 8;
    std::vector<int> ids(kThreads);
    for (int& id : ids) {
        id = w.Open("AU." + set.arf);
        ASSERT_EQ(0, lib.pafSetPropertiesId(id, "TimeLimit", "100000"));
    }
    // Every line of every keystroke of a share of the addresses, at most 20 a keystroke.
    auto type = [&](int id, int share) {
        std::vector<std::string> out;
        char line[4096];
        for (size_t i = static_cast<size_t>(share); i < addresses.size(); i += kThreads)
            for (const auto& [locality, street] : Keystrokes(addresses[i])) {
                int rc = lib.pafGetAddressHintId(id, locality.c_str(), street.c_str(), line, sizeof(line));
                out.push_back(std::to_string(rc) + ":" + line + ":" + std::to_string(lib.pafGetFindStatusId(id)));
                for (int n = 0; rc == 0 && n < 20 && line[0]; ++n) {
                    rc = lib.pafGetNextAddressHintId(id, line, sizeof(line));
                    out.push_back(std::to_string(rc) + ":" + line);
                }
            }
        return out;
    };
    std::vector<std::vector<std::string>> alone(kThreads), together(kThreads);
    for (int t = 0; t < kThreads; ++t)
        alone[static_cast<size_t>(t)] = type(ids[0], t);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] { together[static_cast<size_t>(t)] = type(ids[static_cast<size_t>(t)], t); });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_FALSE(alone[static_cast<size_t>(t)].empty());
        EXPECT_TRUE(alone[static_cast<size_t>(t)] == together[static_cast<size_t>(t)]) << "thread " << t;
    }
    for (int id : ids)
        EXPECT_EQ(0, lib.pafClosePafId(id));
}
