// The UK type-ahead hints: the word lists, the typed words, the match
// penalty, and the hints and free-text search through libwendle on a
// generated set with the hint cases.

#include "plugins/uk/hints/UkHint.h"

#include "plugins/uk/hints/UkHintText.h"
#include "plugins/uk/hints/UkHintVocabulary.h"
#include "plugins/uk/hints/UkMatchPenalty.h"
#include "plugins/uk/testlib/UkTestSets.h"
#include "plugins/us/shared/ArfErrors.h"

#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// Column numbers in the tab-separated text of one hint; just the columns these tests read are
// named. The enum is unscoped so that a name serves directly as an index into the split words.
enum Field { kPostcode = 0, kPostTown = 1, kStreet = 4, kStreetDesc = 5, kNumber = 9, kBuilding = 10,
             kSubBuilding = 11, kPoBox = 13, kScore = 26 };

// Every hint of the two lines (UK layout, split), up to the empty text.
std::vector<Words> Hints(int id, const char* locality, const char* address) {
    PafLibWrapper& lib = uktest::Wendle();
    std::vector<Words> hints;
    char out[2048];
    // The first call runs the search and gives the first hint; the later ones come one by one from
    // the same id, so two searches cannot be mixed on one id.
    int rc = lib.pafGetAddressHintId(id, locality, address, out, sizeof out);
    // An empty text with code 0 marks the end. The cap stops a search that would never end; it
    // lies above the largest result expected here, 300 hints, and above the 5003 points of
    // HOLLYHOCK.
    while (rc == 0 && out[0] && hints.size() < 6000) {
        // Split into its own strings before the next call writes over the buffer. Empty columns
        // must stay, or the column numbers would shift.
        hints.push_back(SplitNoTrim(std::string(out), '\t'));
        rc = lib.pafGetNextAddressHintId(id, out, sizeof out);
    }
    // A failed call ends the loop as well, so without this check an error would look like a short
    // or empty result.
    EXPECT_EQ(0, rc) << address;
    return hints;
}

std::vector<Words> Hints(int id, const char* address) {
    return Hints(id, "", address);
}

// Opens the hint set under the name that the test configuration gives it. The caller closes the id
// with pafClosePafId.
int OpenHints() {
    int id = 0;
    EXPECT_EQ(0, uktest::Wendle().pafOpenArfId(&id, 0, "UK.Hints"));
    return id;
}

// The distinct values of one column. Comparing them with a set of one value shows that every hint
// has it, and also that there is at least one hint, since no hints give an empty set.
std::set<std::string> Values(const std::vector<Words>& hints, Field field) {
    std::set<std::string> values;
    for (const Words& h : hints) values.insert(h.at(field));
    return values;
}

// A record with its street and locality loaded and no point: a record number other than 0 marks a
// part as loaded. Its words are HIGH, STREET, BATH, BA1, in that order, which the penalties below
// count on.
UkArfRec HighStreetBath() {
    UkArfRec rec;
    rec.oGroup.iRecno = 1;
    rec.oGroup.StreetName = "HIGH";
    rec.oGroup.StreetDesc = "STREET";
    rec.oLocality.iRecno = 1;
    rec.oLocality.PostTown = "BATH";
    rec.oLocality.OutCode = "BA1";
    return rec;
}

}  // namespace

TEST(UkHintWords, TheWordListsAsWritten) {
    EXPECT_EQ(1398u, ukhint::StreetDescriptorList().size());
    EXPECT_EQ(0u, ukhint::StreetDescriptorList().find(",ROAD,STREET,LANE,"));
    // FIELDS and PAVEMENT stand in the list cut in two, so the pieces FIE, DS, PAVE and ENT count
    // as descriptors and FIELDS does not. The checks below hold the list to that.
    EXPECT_NE(std::string::npos, ukhint::StreetDescriptorList().find(",FIE,DS,"));
    EXPECT_NE(std::string::npos, ukhint::StreetDescriptorList().find(",PAVE,ENT,"));
    // The list ends with a comma after its last word: ",GRV," is its last 5 characters.
    EXPECT_EQ(ukhint::StreetDescriptorList().size() - 5, ukhint::StreetDescriptorList().find(",GRV,"));
    struct {
        const char* word;
        bool descriptor;
    } const descriptors[] = {{"ROAD", true},  {"ST", true},      {"DS", true},    {"ENT", true},   {"WYNDE", true},
                             {"GRV", true},   {"FIELDS", false}, {"BATH", false}, {"", false},     {"ROADX", false}};
    for (const auto& d : descriptors) EXPECT_EQ(d.descriptor, ukhint::IsStreetDescriptor(d.word)) << d.word;
    EXPECT_STREQ("ROAD", ukhint::AbbreviatedDescriptor("RD"));
    EXPECT_STREQ("GROVE", ukhint::AbbreviatedDescriptor("GRV"));
    // ST has no full form here; against STREET it is found as the beginning of the word instead,
    // at the same penalty of 1.
    EXPECT_EQ(nullptr, ukhint::AbbreviatedDescriptor("ST"));
    EXPECT_STREQ("FIRST", ukhint::OrdinalWord(1));
    EXPECT_STREQ("NINTEENTH", ukhint::OrdinalWord(19));
    EXPECT_STREQ("TWENTIETH", ukhint::OrdinalWord(20));
    // The ordinals end at 20, which is why 21ST stays as typed in ParsedInput.
    EXPECT_EQ(nullptr, ukhint::OrdinalWord(21));
    EXPECT_TRUE(ukhint::IsBuildingStopWord("APARTMENT"));
    EXPECT_FALSE(ukhint::IsBuildingStopWord("FLATS"));
    EXPECT_FALSE(ukhint::IsBuildingStopWord(""));
}

TEST(UkHintWords, TypedWordsAndPostcodeShapes) {
    // A comma or a tab gives an empty word, a blank or a hyphen only parts words: the two commas
    // and the tab before Bath make three empty words. Those at either end of the line are dropped.
    EXPECT_EQ((Words{"12A", "", "HIGH", "STREET", "", "", "", "BATH"}),
              ukhint::WordsOfLine("  12a, High-Street ,,\tBath  "));
    EXPECT_EQ(Words{}, ukhint::WordsOfLine(" ,, ,\t"));
    EXPECT_EQ((Words{"O'NEILL", "X"}), ukhint::WordsOfLine("o'neill - x"));
    Words record;
    // Record words are cut at the apostrophe too, while the typed O'NEILL above stays whole.
    AppendRecordWords("St. Mary's-Court  12a", record);
    EXPECT_EQ((Words{"ST", "MARY", "S", "COURT", "12A"}), record);
    for (const char* code : {"BA11AA", "B11AA", "SW1A2AA", "EC1A1BB", "GIR0AA", "M601AB"})
        EXPECT_TRUE(ukhint::IsPostcodeWithoutSpace(code)) << code;
    for (const char* code : {"BA1", "1AA", "BA1AAA", "12345", "BATH1AA", "BA11A1", "9A1AA", "BA1 1AA"})
        EXPECT_FALSE(ukhint::IsPostcodeWithoutSpace(code)) << code;
}

TEST(UkHintWords, ParsedInput) {
    UkSearcherOptions options;
    // The hint has no set behind it, so these cases hold only as long as parsing looks nothing up.
    UkHint hint(nullptr, options);
    struct Case {
        const char *locality, *address;
        Words words;
        int main;
        const char* postcode;
        int poBox;
    } const cases[] = {
        {"", "24 High Street Bath BA1 1AB", {"24", "HIGH", "STREET", "BATH"}, 4, "BA1 1AB", -1},
        // Without its blank, in the middle: a separator; at either end: gone.
        {"", "High Street BA11AA Bath", {"HIGH", "STREET", "", "BATH"}, 4, "BA1 1AA", -1},
        {"", "ba11aa High Street", {"HIGH", "STREET"}, 2, "BA1 1AA", -1},
        {"Bath", "High Street", {"HIGH", "STREET", "", "BATH"}, 3, "", -1},
        {"Bath", "", {"BATH"}, 0, "", -1},
        {"", "PO Box 12 Bath", {"PO", "BOX", "12", "BATH"}, 4, "", 2},
        {"Bath", "p o box 7", {"P", "O", "BOX", "7", "", "BATH"}, 5, "", 3},
        {"", "POBOX 0 Bath", {"POBOX", "0", "BATH"}, 3, "", -1},
        {"", "Bath PO BOX", {"BATH", "PO", "BOX"}, 3, "", -1},
        {"", "1st Avenue 2nd 3RD 11th 20th 21st 1th", {"FIRST", "AVENUE", "SECOND", "THIRD", "ELEVENTH", "TWENTIETH",
                                                      "21ST", "1TH"}, 8, "", -1},
        {",,", " , ", {}, 0, "", -1},
    };
    // One object parses all the cases in turn, so each call must clear what the last one left: the
    // postcode of "ba11aa High Street" has to be gone for the next row, which expects none.
    for (const Case& c : cases) {
        hint.ParseInput(c.locality, c.address);
        EXPECT_EQ(c.words, hint.Words()) << c.address;
        // The words of the address line come first, and the count includes the separator put
        // before the locality: HIGH, STREET and the empty word make 3, with BATH after them.
        EXPECT_EQ(c.main, hint.MainWordCount()) << c.address;
        EXPECT_EQ(c.postcode, hint.Postcode()) << c.address;
        // The position is that of the box number, not of PO: 2 in PO BOX 12, 3 in P O BOX 7. It is
        // -1 when no number follows or the number is 0.
        EXPECT_EQ(c.poBox, hint.PoBoxPosition()) << c.address;
    }
}

TEST(UkHintWords, MatchPenalty) {
    const UkArfRec rec = HighStreetBath();
    struct Case {
        const char* typed;
        int penalty;
    } const cases[] = {
        {"HIGH STREET BATH", 0},      {"HIGH STREET FOO BATH", 5}, {"STREET HIGH BATH", 3},
        {"HIGH ST BATH", 1},          {"HIGH STRET BATH", 2},      {"HIGHSTREET BATH", 2},
        {"HIGH BATH", 2},             {"STREET BATH BA1", 0},      {"HIGH, STREET", 0},
        {"BATH HIGH", 3},             {"", 0},
    };
    for (const Case& c : cases) {
        const Words words = ukhint::WordsOfLine(c.typed);
        // HIGHSTREET takes the record words 1 and 2 but counts as found at 1, so BATH at 3 leaves
        // a gap, 2. STRET is one letter from STREET: 1 for the difference and 1 for the tolerant
        // match.
        EXPECT_EQ(c.penalty, ukhint::MatchPenalty(rec, words, 0, words.size())) << c.typed;
    }
    UkArfRec road = rec;
    road.oGroup.StreetName = "PRIOR PARK";
    road.oGroup.StreetDesc = "ROAD";
    const Words abbreviated = ukhint::WordsOfLine("PRIOR PARK RD");
    // RD is not the beginning of ROAD, so only its full form from the abbreviations finds it, for
    // 1.
    EXPECT_EQ(1, ukhint::MatchPenalty(road, abbreviated, 0, abbreviated.size()));

    // How the found words lie in the record's words.
    const Words words = ukhint::WordsOfLine("12 STREET BATH");
    ukhint::PenaltyFlags flags;
    // The range starts after the 12. STREET and BATH are the record's words 2 and 3 of 4: next to
    // each other, so no penalty, but neither the first nor the last word is reached.
    EXPECT_EQ(0, ukhint::MatchPenalty(rec, words, 1, words.size(), &flags));
    EXPECT_FALSE(flags.bOutOfLine);
    EXPECT_TRUE(flags.bNotFromFirst);
    EXPECT_TRUE(flags.bNotToLast);
    UkArfRec point;
    point.oPoint.iRecno = 7;
    point.oPoint.BuildingNumber = "12";
    // The same flags object is used again: the call must set all three anew, since two of them are
    // still true from the call before.
    EXPECT_EQ(0, ukhint::MatchPenalty(point, words, 0, 1, &flags));
    EXPECT_FALSE(flags.bOutOfLine || flags.bNotFromFirst || flags.bNotToLast);
    // Parts not loaded give no words.
    point.oGroup.StreetName = "HIGH";
    EXPECT_EQ((Words{"12"}), RecordWords(point));
}

TEST(UkHint, PostcodeRoadRanksThePostcodesPoints) {
    const int id = OpenHints();
    // The postcode's points ranked by the other words: only the best stay.
    auto hints = Hints(id, "flat 2, 24 High Street, Bath BA1 1AB");
    ASSERT_EQ(1u, hints.size());
    EXPECT_EQ("FLAT 2", hints[0][kSubBuilding]);
    EXPECT_EQ("BA1 1AB", hints[0][kPostcode]);
    // In these cases the score is 99 less the match penalty: an extra word gives 94, swapped words
    // 96.
    EXPECT_EQ("99", hints[0][kScore]);
    // Without its blank, as a separator in the middle.
    hints = Hints(id, "12A HIGH STREET BA11AA BATH");
    ASSERT_EQ(1u, hints.size());
    EXPECT_EQ("12A", hints[0][kNumber]);
    // Every point of the postcode when no word says more: all in order 0, an
    // extra word 5, two words swapped 3.
    struct {
        const char* address;
        const char* score;
    } const ranks[] = {{"HIGH STREET BA1 1AA", "99"}, {"HIGH STREET FOO BA1 1AA", "94"},
                       {"STREET HIGH BA1 1AA", "96"}, {"BA1 1AA", "99"}};
    for (const auto& r : ranks) {
        hints = Hints(id, r.address);
        EXPECT_EQ(5u, hints.size()) << r.address;
        EXPECT_EQ(std::set<std::string>{r.score}, Values(hints, kScore)) << r.address;
    }
    // An unknown postcode is an empty result with code 0, not an error; Hints checks the code.
    EXPECT_TRUE(Hints(id, "ZZ9 9ZZ").empty());
    EXPECT_EQ(0, uktest::Wendle().pafClosePafId(id));
}

TEST(UkHint, TokenRoadGivesStreetsLocalitiesAndPoints) {
    const int id = OpenHints();
    // A street in a town; the town alone gives its localities.
    auto hints = Hints(id, "HIGH STREET BATH");
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ("HIGH", hints[0][kStreet]);
    EXPECT_EQ("BATH", hints[0][kPostTown]);
    EXPECT_EQ("", hints[0][kNumber]);
    EXPECT_EQ("99", hints[0][kScore]);
    // The town given as the locality must lead to the same hints in the same order, although
    // parsing then puts a separator before it.
    EXPECT_EQ(hints, Hints(id, "Bath", "High Street"));
    hints = Hints(id, "BATH");
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ(std::set<std::string>{"BATH"}, Values(hints, kPostTown));
    EXPECT_EQ("", hints[0][kStreet]);
    // A hint without a point carries only the first half of the postcode; the house number below
    // brings the full one.
    EXPECT_EQ("BA1", hints[0][kPostcode]);

    // A house number before the street picks its point.
    hints = Hints(id, "3-5 HIGH STREET BATH");
    ASSERT_EQ(1u, hints.size());
    EXPECT_EQ("3-5", hints[0][kNumber]);
    EXPECT_EQ("BA1 1AA", hints[0][kPostcode]);

    // 1ST is looked up as FIRST.
    hints = Hints(id, "1ST AVENUE HOVE");
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ("FIRST", hints[0][kStreet]);
    EXPECT_EQ("AVENUE", hints[0][kStreetDesc]);

    // A PO box number with a town: that town's PO box points.
    hints = Hints(id, "PO BOX 12 BATH");
    ASSERT_EQ(1u, hints.size());
    EXPECT_EQ("12", hints[0][kPoBox]);
    EXPECT_EQ("BATH", hints[0][kPostTown]);
    EXPECT_EQ("BA1 1ZZ", hints[0][kPostcode]);

    // Separators only, or nothing: no result.
    for (const char* nothing : {",,,", "", " - "}) EXPECT_TRUE(Hints(id, nothing).empty()) << nothing;
    EXPECT_EQ(0, uktest::Wendle().pafClosePafId(id));
}

TEST(UkHint, FlatsFoldAndBuildingWordsNarrow) {
    const int id = OpenHints();
    // FLAT 1 to FLAT 10 of ROSE COURT: one result, without flat or postcode.
    auto hints = Hints(id, "ROSE COURT HIGH STREET BATH");
    ASSERT_EQ(1u, hints.size());
    EXPECT_EQ("ROSE COURT", hints[0][kBuilding]);
    EXPECT_EQ("", hints[0][kSubBuilding]);
    // The flats are folded into one hint for the building, which shows just the outward code.
    EXPECT_EQ("BA1", hints[0][kPostcode]);
    EXPECT_EQ("99", hints[0][kScore]);

    // HOLLYHOCK names 5003 points: too many alone; the next word narrows them,
    // and so does the town they are in.
    EXPECT_TRUE(Hints(id, "HOLLYHOCK").empty());
    hints = Hints(id, "HOLLYHOCK GRANARY");
    EXPECT_EQ(4u, hints.size());
    EXPECT_EQ(std::set<std::string>{"HOLLYHOCK GRANARY"}, Values(hints, kBuilding));
    hints = Hints(id, "HOLLYHOCK HARROGATE");
    EXPECT_EQ(300u, hints.size());
    EXPECT_EQ(std::set<std::string>{"HARROGATE"}, Values(hints, kPostTown));

    // 228 streets named ACORN: the point look-ups stop past 200 results.
    hints = Hints(id, "5 ACORN");
    // The count is tested after a result is added, so the look-ups end at 201, not 200. Without
    // the number no points are looked up and all 228 streets come.
    EXPECT_EQ(201u, hints.size());
    EXPECT_EQ(std::set<std::string>{"5"}, Values(hints, kNumber));
    EXPECT_EQ(228u, Hints(id, "ACORN").size());
    EXPECT_EQ(0, uktest::Wendle().pafClosePafId(id));
}

TEST(UkHint, PagingAndFreeTextSearch) {
    const int id = OpenHints();
    PafLibWrapper& lib = uktest::Wendle();
    const auto all = Hints(id, "HIGH STREET BA1 1AA");
    ASSERT_EQ(5u, all.size());
    // A result too big for the buffer is used up: the next call gives the one after it.
    char small[16] = "unchanged", out[2048];
    // This call uses up all[0] and the next one all[1], both without writing to the buffer, so the
    // loop below starts at 2.
    ASSERT_EQ(ERR_ARF_BUFFER_TOO_SMALL, lib.pafGetAddressHintId(id, "", "HIGH STREET BA1 1AA", small, sizeof small));
    EXPECT_STREQ("unchanged", small);
    ASSERT_EQ(ERR_ARF_BUFFER_TOO_SMALL, lib.pafGetNextAddressHintId(id, small, sizeof small));
    for (size_t i = 2; i < all.size(); ++i) {
        ASSERT_EQ(0, lib.pafGetNextAddressHintId(id, out, sizeof out));
        EXPECT_EQ(Join(all[i], '\t'), out);
    }
    // Asking again after the end is allowed and gives the empty text each time.
    for (int again = 0; again < 2; ++again) {
        ASSERT_EQ(0, lib.pafGetNextAddressHintId(id, out, sizeof out));
        EXPECT_STREQ("", out);
    }
    EXPECT_EQ(0, lib.pafGetFindStatusId(id));

    // The free-text search reads the whole address from one line; a result that
    // does not fit is used up as well.
    ASSERT_EQ(0, lib.pafBeginAddressSearch(id, "HIGH STREET BA1 1AA"));
    ASSERT_EQ(ERR_ARF_BUFFER_TOO_SMALL, lib.pafGetNextAddressSearch(id, small, sizeof small));
    ASSERT_EQ(0, lib.pafGetNextAddressSearch(id, out, sizeof out));
    EXPECT_EQ(Join(all[1], '\t'), out);
    // A new search replaces the one still under way: after its single result comes the end, not
    // the rest of the postcode's points.
    ASSERT_EQ(0, lib.pafBeginAddressSearch(id, "3-5 High Street, Bath"));
    ASSERT_EQ(0, lib.pafGetNextAddressSearch(id, out, sizeof out));
    EXPECT_EQ("3-5", SplitNoTrim(std::string(out), '\t').at(kNumber));
    ASSERT_EQ(0, lib.pafGetNextAddressSearch(id, out, sizeof out));
    EXPECT_STREQ("", out);
    EXPECT_EQ(0, lib.pafClosePafId(id));
}

TEST(UkHint, ManyIdsAtOnceShareTheWordsOfTheSet) {
    const char* const addresses[] = {"3-5 HIGH STREET BATH", "5 ACORN", "ROSE COURT HIGH STREET BATH", "1ST AVENUE HOVE"};
    std::vector<std::vector<Words>> expected;
    // The expected hints come from one id used alone. This also loads the library before any
    // thread starts.
    const int first = OpenHints();
    for (const char* address : addresses) expected.push_back(Hints(first, address));
    EXPECT_EQ(0, uktest::Wendle().pafClosePafId(first));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            const int id = OpenHints();
            for (size_t i = 0; i < std::size(addresses); ++i) {
                // Each thread starts at another address, so different searches run at the same
                // time: thread 1 takes 1, 2, 3, 0. With six threads and four addresses, threads 4
                // and 5 start like 0 and 1.
                const size_t a = (i + static_cast<size_t>(t)) % std::size(addresses);
                if (Hints(id, addresses[a]) != expected[a]) ++failures;
            }
            if (uktest::Wendle().pafClosePafId(id) != 0) ++failures;
        });
    // Joined before the count is read and before the shared locals go out of scope.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(0, failures.load());
}
