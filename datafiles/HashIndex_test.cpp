/*
 * Builds index files in a scratch folder, reopens them through MTFile and compares what the
 * searches return with what was inserted. Because an index yields only candidates, many tests keep
 * a map from value to key that plays the caller's records, and Cursor asks it to judge. A build
 * runs from a BeginCreate call through the inserts to EndCreate; a second HashIndex then reads the
 * opened file. Other tests damage, cut or replace the file, or check its bytes and field widths
 * against worked numbers.
 */
#include "datafiles/HashIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/ByteOrder.h"
#include "common/TestScratch.h"
#include "datafiles/testlib/HashIndexProbe.h"

namespace {

// Runs a cursor over the key; a candidate matches when judge says so. Returns
// the values used, in order.
std::vector<uint64_t> Cursor(const HashIndex& index, const std::string& key,
                             const std::function<bool(uint64_t)>& judge, int* rcOut = nullptr)
{
    std::vector<uint64_t> values;
    HashIndexSearcher s;
    s.BeginSearch(&index, key.c_str());
    // The bound ends the loop should a cursor never report its end.
    for (int guard = 0; guard < 10000; ++guard) {
        int rc = s.SearchNext();
        if (rc) {
            // Written on failure only, so the caller must set its variable to 0 first. Values
            // found before the failure are still returned.
            if (rcOut)
                *rcOut = rc;
            break;
        }
        if (s.ValueFound() == 0)
            break;
        // One judgement covers a whole list: after a match the cursor hands out the remaining
        // entries as matched. In the Ranges test a judge that accepts only 10 still yields 11, 12,
        // 13 and 20.
        if (s.NeedToCheck())
            s.SetMatched(judge(s.ValueFound()));
        if (s.Matched())
            values.push_back(s.ValueFound());
    }
    return values;
}

std::string Bytes(const std::string& path)
{
    return TestScratch::ReadAll(path);
}

}  // namespace

TEST(HashIndex, HashesSizesAndSteps)
{
    TestScratch dir;
    std::string path = dir.Path("a.hin");
    HashIndex index;
    ASSERT_EQ(index.BeginCreate(path.c_str(), 1000, 0), 0);
    EXPECT_EQ(index.SlotCount(), 17u);
    // The slots of a written file were chosen with this hash, so a changed result would send
    // searches of existing files to the wrong slots.
    EXPECT_EQ(index.HashFunction(reinterpret_cast<const unsigned char*>("abc"), 3), 0xED131F5Bu);
    // The step is the top byte of the hash plus one, so 0x02 gives 3. A multiple of the slot count
    // would lead back to the same slot for ever, so 0x10 + 1 = 17 and 0x21 + 1 = 34 become 1.
    EXPECT_EQ(index.CalculateSkip(0x10000000u, ""), 1u);  // 17 is a multiple of 17
    EXPECT_EQ(index.CalculateSkip(0x21000000u, ""), 1u);  // 34 too
    EXPECT_EQ(index.CalculateSkip(0x02000000u, ""), 3u);
    ASSERT_EQ(index.BeginCreate(path.c_str(), 1000, 8), 0);
    EXPECT_EQ(index.SlotCount(), 17u);
    // Eight keys still get 17 slots and the ninth raises the table to 19. Both are more than twice
    // the keys, which leaves empty slots where a probe can end.
    ASSERT_EQ(index.BeginCreate(path.c_str(), 1000, 9), 0);
    EXPECT_EQ(index.SlotCount(), 19u);
    EXPECT_EQ(index.SlotWidth(), 11u);  // 10 bits for 1000, and the flag
    EXPECT_EQ(BitsNeeded(0), 0u);
    EXPECT_EQ(BitsNeeded(255), 8u);
    EXPECT_EQ(BitsNeeded(256), 9u);
}

TEST(HashIndex, RefusesSizesItsFieldsCannotHold)
{
    TestScratch dir;
    std::string path = dir.Path("big.hin");
    HashIndex index;
    // 2^56 needs 57 bits, one more than AppendBits takes in a call.
    EXPECT_EQ(index.BeginCreate(path.c_str(), 1ull << 56, 10), ERR_HASH_MAX_TOOBIG);
    // Here the key count itself is refused: two 5-bit slots for each key would take about 1.3 GB,
    // well below 4 GB.
    EXPECT_EQ(index.BeginCreate(path.c_str(), 10, 0x40000000u), ERR_HASH_MAX_TOOBIG);
    // A table of more than 4 GB: its byte count does not fit in 32 bits.
    EXPECT_EQ(index.BeginCreate(path.c_str(), 1ull << 40, 0x3FFFFFFFu), ERR_HASH_MAX_TOOBIG);
    EXPECT_EQ(index.BeginCreateUsingList(path.c_str(), 1ull << 40, 0xFFFFFFFFu, 0x3FFFFFFFu), ERR_HASH_MAX_TOOBIG);
    // A refused creation leaves no table to write to, so a later insert fails too, and no file has
    // appeared on disk.
    EXPECT_EQ(index.Insert("x", 1), ERR_HASH_OUTOFMEMORY);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(HashIndex, SingleValuesWithCollisions)
{
    TestScratch dir;
    std::string path = dir.Path("single.hin");
    HashIndex index;
    ASSERT_EQ(index.BeginCreate(path.c_str(), 100, 8), 0);
    // Two keys with the same home slot.
    std::string first = "K0", second;
    uint32_t home = index.HashFunction(reinterpret_cast<const unsigned char*>(first.data()), 2) % 17;
    // Tries names until one shares K0's home slot, the hash modulo 17, so the second insert must
    // collide.
    for (int i = 1; second.empty(); ++i) {
        std::string k = "K" + std::to_string(i);
        if (index.HashFunction(reinterpret_cast<const unsigned char*>(k.data()), k.size()) % 17 == home)
            second = k;
    }
    ASSERT_EQ(index.Insert(first.c_str(), 11), 0);
    ASSERT_EQ(index.Insert(second.c_str(), 22), 0);
    // The collision sets the continuation flag, the top bit of the 8-bit slot, on the occupied
    // home slot. The low seven bits still hold 11, hence the mask in the next check.
    EXPECT_TRUE(index.GetFlagInTableBuffer(home));
    EXPECT_EQ(index.ReadFromTableBuffer(home) & 0x7F, 11u);
    uint32_t h2 = index.HashFunction(reinterpret_cast<const unsigned char*>(second.data()), second.size());
    // The step comes from the second key's own hash, not from the first's. The read that follows
    // needs no mask, because the last slot of a chain has its flag clear.
    uint32_t next = (home + index.CalculateSkip(h2, "")) % 17;
    EXPECT_EQ(index.ReadFromTableBuffer(next), 22u);
    // The declared maximum decides, not the field: 101 would fit in seven bits.
    EXPECT_EQ(index.Insert("K", 101), ERR_HASH_VALUE_TOOBIG);

    // Searchable before the file is written, from the table in memory.
    std::map<uint64_t, std::string> records = {{11, first}, {22, second}};
    EXPECT_EQ(Cursor(index, second, [&](uint64_t v) { return records[v] == second; }),
              std::vector<uint64_t>{22});

    ASSERT_EQ(index.EndCreate("Key", 0x1234, 3, "meta", 4), 0);
    MTFile file;
    ASSERT_EQ(file.Open(path.c_str(), OpenPafType_Disk), 0);
    HashIndex reader;
    ASSERT_EQ(reader.BeginRead(file, 3), 0);
    EXPECT_STREQ(reader.GetFieldName(), "Key");
    EXPECT_EQ(reader.GetFlags(), 0x1234u);
    EXPECT_EQ(reader.GetUserVersion(), 3);
    const void* meta = nullptr;
    uint32_t metaLength = 0;
    reader.GetUserMetaData(meta, metaLength);
    ASSERT_EQ(metaLength, 4u);
    EXPECT_EQ(std::memcmp(meta, "meta", 4), 0);
    // Derived from the slot width alone: 8 bits less the flag hold up to 127. It is neither the
    // largest value inserted, 22, nor the declared 100.
    EXPECT_EQ(reader.GetMaxValueFound(), 127u);

    EXPECT_EQ(ProbeHashIndex(reader, first), std::vector<uint64_t>{11});
    // The second key's probe passes through the first key's slot, so 11 comes up as a false
    // candidate that only the caller's record can rule out.
    EXPECT_EQ(ProbeHashIndex(reader, second), (std::vector<uint64_t>{11, 22}));
    for (const std::string& key : {first, second})
        EXPECT_EQ(Cursor(reader, key, [&](uint64_t v) { return records[v] == key; }),
                  std::vector<uint64_t>{key == first ? 11u : 22u});
    // A key never inserted gives no candidate the caller accepts.
    EXPECT_TRUE(Cursor(reader, "absent", [&](uint64_t v) { return records[v] == "absent"; }).empty());

    // The layout of the header.
    std::string bytes = Bytes(path);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
    EXPECT_EQ(bytes.substr(0, 4), "QzHt");
    // The header length counts its variable parts: 54 fixed bytes, 4 of metadata and 3 of name
    // make 61, which is also where the first tag starts. The metadata comes before the name.
    EXPECT_EQ(ReadBigEndian16(b + 4), 54 + 4 + 3);
    EXPECT_EQ(b[6], 1);
    EXPECT_EQ(b[7], 3);
    EXPECT_EQ(b[8], 2);
    EXPECT_EQ(ReadBigEndian16(b + 10), 8);  // 7 bits for 100, and the flag
    EXPECT_EQ(ReadBigEndian32(b + 12), 17u);
    EXPECT_EQ(ReadBigEndian32(b + 16), 2u);
    // The table length is in bytes: 17 slots of 8 bits make 17.
    EXPECT_EQ(ReadBigEndian32(b + 20), 17u);
    EXPECT_EQ(ReadBigEndian32(b + 28), 0u);
    EXPECT_EQ(b[39], 3);
    EXPECT_EQ(ReadBigEndian64(b + 40), 0x1234u);
    EXPECT_EQ(bytes.substr(54, 7), "metaKey");
    EXPECT_EQ(bytes.substr(61, 4), "QZht");
    EXPECT_EQ(bytes.size(), 61u + 4 + 17 + 4);
    EXPECT_EQ(bytes.substr(61 + 4 + 17, 4), "QZht");
}

TEST(HashIndex, SeparatorListsAndRepeatedKeys)
{
    TestScratch dir;
    std::string path = dir.Path("list.hin");
    HashIndex index;
    // E = 15, K = 2, values below 128: separator lists, positions up to 17.
    ASSERT_EQ(index.BeginCreateUsingList(path.c_str(), 127, 15, 2), 0);
    // Separators cost one 7-bit entry for each of the 2 keys, 14 bits; start flags cost one bit
    // for each of the 15 entries. 15 is not below 14, so separators are used and entries stay 7
    // bits wide.
    EXPECT_FALSE(index.StartFlags());
    EXPECT_EQ(index.ListWidth(), 7u);
    // In list mode a slot holds a list position instead of a value: 17 takes 5 bits, and the flag
    // is the sixth.
    EXPECT_EQ(index.SlotWidth(), 6u);
    ASSERT_EQ(index.Insert("A", 1), 0);
    ASSERT_EQ(index.Insert("A", 2), 0);
    ASSERT_EQ(index.Insert("B", 3), 0);
    // A key is compared only with the one inserted just before it, so A after B counts as new. The
    // refusal does not spoil the build: EndCreate still succeeds.
    EXPECT_EQ(index.Insert("A", 4), ERR_HASH_TOOMANY_VALUES);  // a third key start
    ASSERT_EQ(index.EndCreate(nullptr, 0, 0, nullptr, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    MTFile file;
    ASSERT_EQ(file.Open(path.c_str(), OpenPafType_Memory), 0);
    HashIndex reader;
    ASSERT_EQ(reader.BeginRead(file, 0), 0);
    // The list is 0, 1, 2, 0, 3, one separator before each key's values. Positions count from 1,
    // so A's values start at 2 and B's at 5, while 0 and 6 are out of range.
    EXPECT_EQ(reader.ListEntryCount(), 5u);
    uint64_t v = 0;
    EXPECT_EQ(reader.ReadFromList(1, v), 0);
    EXPECT_EQ(v, 0u);  // the separator before A's list
    EXPECT_EQ(reader.ReadFromList(6, v), ERR_HASH_INVALID_LIST_INDEX);
    EXPECT_EQ(reader.ReadFromList(0, v), ERR_HASH_INVALID_LIST_INDEX);

    uint32_t pos = HashIndex::iNoHandle, listPos = 0;
    std::vector<uint64_t> a;
    do {
        ASSERT_EQ(reader.SearchUsingList("A", pos, v, listPos), 0);
        // No key is stored, so A's list is recognised by its start position. The walk ends at the
        // separator in position 4, which reads as value 0.
        if (listPos == 2) {
            for (; v; reader.GetNextInList(listPos, v))
                a.push_back(v);
        }
    } while (pos != HashIndex::iNoHandle);
    EXPECT_EQ(a, (std::vector<uint64_t>{1, 2}));

    std::map<uint64_t, std::string> records = {{1, "A"}, {2, "A"}, {3, "B"}};
    EXPECT_EQ(Cursor(reader, "A", [&](uint64_t x) { return records[x] == "A"; }), (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(Cursor(reader, "B", [&](uint64_t x) { return records[x] == "B"; }), std::vector<uint64_t>{3});
}

TEST(HashIndex, StartFlagListsWithAKeyInsertedTwice)
{
    TestScratch dir;
    std::string path = dir.Path("flags.hin");
    HashIndex index;
    // E < L x K: start-flag lists, one bit wider.
    ASSERT_EQ(index.BeginCreateUsingList(path.c_str(), 1000, 10, 5), 0);
    // Separators would cost 10 x 5 = 50 bits against 10 bits of flags, so each entry carries a
    // flag that marks the start of a list.
    EXPECT_TRUE(index.StartFlags());
    EXPECT_EQ(index.ListWidth(), 11u);
    for (auto [key, value] : std::vector<std::pair<const char*, uint64_t>>{{"A", 5}, {"A", 6}, {"B", 7}, {"A", 8}})
        ASSERT_EQ(index.Insert(key, value), 0);
    EXPECT_EQ(index.KeyCount(), 3u);  // A twice
    ASSERT_EQ(index.EndCreate("f", 0, 0, nullptr, 0), 0);

    MTFile file;
    ASSERT_EQ(file.Open(path.c_str(), OpenPafType_Disk), 0);
    HashIndex reader;
    ASSERT_EQ(reader.BeginRead(file, 0), 0);
    // An 11-bit entry less its start flag leaves 10 bits, so up to 1023.
    EXPECT_EQ(reader.GetMaxValueFound(), 1023u);
    std::map<uint64_t, std::string> records = {{5, "A"}, {6, "A"}, {7, "B"}, {8, "A"}};
    // The cursor goes on from A's first list to its second slot.
    std::vector<uint64_t> found = Cursor(reader, "A", [&](uint64_t x) { return records[x] == "A"; });
    // Sorted so that the check does not depend on which of A's two lists comes up first.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<uint64_t>{5, 6, 8}));

    // A candidate left unjudged.
    HashIndexSearcher s;
    s.BeginSearch(&reader, "A");
    ASSERT_EQ(s.SearchNext(), 0);
    ASSERT_NE(s.ValueFound(), 0u);
    // The cursor cannot choose between going on in the list and leaving it until SetMatched is
    // called, so it refuses to move.
    EXPECT_EQ(s.SearchNext(), ERR_HASH_DIDNT_DO_MATCH_CHECK);
    uint32_t pos = HashIndex::iNoHandle;
    uint64_t v;
    EXPECT_EQ(reader.Search2("A", pos, v, nullptr, nullptr), ERR_HASH_NOT_IMPLEMENTED);
}

TEST(HashIndex, EmptyKeyInsertedFirstIsKept)
{
    TestScratch dir;
    // With 7-bit values and 3 keys the choice turns at 21 entries: 3 is below it and gives flags,
    // 100 is above it and gives separators.
    for (uint32_t entries : {3u, 100u}) {  // start-flag and separator lists
        std::string path = dir.Path("empty" + std::to_string(entries) + ".hin");
        HashIndex index;
        ASSERT_EQ(index.BeginCreateUsingList(path.c_str(), 100, entries, 3), 0);
        // An empty first key equals an empty "previous key" string. Taken for a repeat, it would
        // get no slot, so the index must know whether there was a previous key at all.
        ASSERT_EQ(index.Insert("", 9), 0);
        ASSERT_EQ(index.Insert("", 10), 0);
        ASSERT_EQ(index.Insert("X", 11), 0);
        EXPECT_EQ(index.KeyCount(), 2u);
        ASSERT_EQ(index.EndCreate(nullptr, 0, 0, nullptr, 0), 0);
        MTFile file;
        ASSERT_EQ(file.Open(path.c_str(), OpenPafType_Memory), 0);
        HashIndex reader;
        ASSERT_EQ(reader.BeginRead(file, 0), 0);
        std::map<uint64_t, std::string> records = {{9, ""}, {10, ""}, {11, "X"}};
        EXPECT_EQ(Cursor(reader, "", [&](uint64_t x) { return records[x].empty(); }), (std::vector<uint64_t>{9, 10}));
        EXPECT_EQ(Cursor(reader, "X", [&](uint64_t x) { return records[x] == "X"; }), std::vector<uint64_t>{11});
    }
}

TEST(HashIndex, Ranges)
{
    TestScratch dir;
    std::string path = dir.Path("range.hin");
    HashIndex index;
    ASSERT_EQ(index.BeginCreateUsingListAndRange(path.c_str(), 100, 4, 10, 4), 0);
    // A span of at most 4 leaves five cases, 0 to 4, so an entry is the first value times 5 plus
    // the span.
    EXPECT_EQ(index.RangeSize(), 5u);
    EXPECT_EQ(index.InsertRange("K", 13, 10), ERR_HASH_INVALID_RANGE);
    // From 10 to 15 is a span of 5, one too many. Encoded, it would be 55, the same as the single
    // value 11.
    EXPECT_EQ(index.InsertRange("K", 10, 15), ERR_HASH_RANGE_TOOBIG);
    ASSERT_EQ(index.InsertRange("K", 10, 13), 0);
    ASSERT_EQ(index.InsertRange("K", 20, 20), 0);
    ASSERT_EQ(index.InsertRange("L", 30, 31), 0);
    ASSERT_EQ(index.EndCreate(nullptr, 0, 0, nullptr, 0), 0);

    MTFile file;
    ASSERT_EQ(file.Open(path.c_str(), OpenPafType_Disk), 0);
    HashIndex reader;
    ASSERT_EQ(reader.BeginRead(file, 0), 0);
    uint32_t pos = HashIndex::iNoHandle, listPos = 0;
    uint64_t raw = 0;
    bool seen53 = false;
    do {
        // The raw interface returns the encoded entry undivided; turning it back into values is
        // left to the cursor.
        ASSERT_EQ(reader.SearchUsingList("K", pos, raw, listPos), 0);
        seen53 = seen53 || raw == 53;  // 10 x 5 + 3
    } while (pos != HashIndex::iNoHandle);
    EXPECT_TRUE(seen53);
    // Halving drops the start flag and dividing by 5 drops the span, which leaves the largest
    // first value an entry can hold.
    EXPECT_EQ(reader.GetMaxValueFound(), ((1u << index.ListWidth()) - 1) / 5 / 2);

    // The judge accepts 10 alone. The rest of that range and the key's next entry, 20, follow
    // without being judged.
    std::vector<uint64_t> values = Cursor(reader, "K", [](uint64_t x) { return x == 10; });
    EXPECT_EQ(values, (std::vector<uint64_t>{10, 11, 12, 13, 20}));

    HashIndex single;
    ASSERT_EQ(single.BeginCreate(dir.Path("s.hin").c_str(), 100, 4), 0);
    // An index created without ranges refuses even a range of one value.
    EXPECT_EQ(single.InsertRange("K", 1, 1), ERR_HASH_RANGE_TOOBIG);
}

TEST(HashIndex, HeaderLimits)
{
    TestScratch dir;
    std::string path = dir.Path("names.hin");
    std::string name(255, 'n');
    HashIndex index;
    ASSERT_EQ(index.BeginCreate(path.c_str(), 10, 1), 0);
    ASSERT_EQ(index.Insert("k", 1), 0);
    // The name's length is stored in a single byte, so 255 is the longest.
    std::string tooLong(256, 'n');
    EXPECT_EQ(index.EndCreate(tooLong.c_str(), 0, 0, nullptr, 0), ERR_HASH_MAX_TOOBIG);
    // The header length is a 16-bit field: 54 fixed bytes and a name of 255 leave 65226 for
    // metadata, and this is one more. Both refusals keep the build intact, so the third EndCreate
    // can succeed.
    std::string meta(65535 - 54 - 255 + 1, 'm');
    EXPECT_EQ(index.EndCreate(name.c_str(), 0, 0, meta.data(), static_cast<uint32_t>(meta.size())), ERR_HASH_MAX_TOOBIG);
    meta.pop_back();
    ASSERT_EQ(index.EndCreate(name.c_str(), 0, 0, meta.data(), static_cast<uint32_t>(meta.size())), 0);
    MTFile file;
    ASSERT_EQ(file.Open(path.c_str(), OpenPafType_Mapped), 0);
    HashIndex reader;
    ASSERT_EQ(reader.BeginRead(file, 0), 0);
    EXPECT_EQ(std::string(reader.GetFieldName()), name);
    EXPECT_EQ(ProbeHashIndex(reader, "k"), std::vector<uint64_t>{1});
}

TEST(HashIndex, DamagedFilesAreRefused)
{
    TestScratch dir;
    std::string path = dir.Path("good.hin");
    HashIndex index;
    ASSERT_EQ(index.BeginCreateUsingList(path.c_str(), 1000, 2, 5), 0);  // start-flag lists
    ASSERT_EQ(index.Insert("A", 5), 0);
    ASSERT_EQ(index.EndCreate("f", 0, 2, nullptr, 0), 0);
    const std::string good = Bytes(path);
    // The header is 54 fixed bytes and the one-byte name, so the first tag starts at 55.
    const size_t h = 54 + 1;

    // Each case spoils one thing in a good file, so the expected code shows which check caught it.
    // The user version case leaves the bytes alone and lowers the reader's limit to 1, below the
    // file's 2. The tags are found from the end: the last takes 4 bytes, the list before it 2, and
    // the second tag starts 10 from the end.
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        int code;
        uint8_t maxUser;
    } cases[] = {
        {"magic", [](std::string& s) { s[1] = 'Z'; }, ERR_HASH_FILE_INVALID1, 2},
        {"header length", [](std::string& s) { s[4] = 0; s[5] = 53; }, ERR_HASH_FILE_INVALID2, 2},
        {"version", [](std::string& s) { s[6] = 2; }, ERR_HASH_FILE_NEWER_VERSION, 2},
        {"user version", [](std::string&) {}, ERR_HASH_FILE_NEWER_VERSION_2, 1},
        {"hash type", [](std::string& s) { s[8] = 3; }, ERR_HASH_FILE_UNKNOWN_HASHFUNC, 2},
        {"table length", [](std::string& s) { s[23] = 1; }, ERR_HASH_FILE_INVALID3, 2},
        {"slot width", [](std::string& s) { s[10] = 1; }, ERR_HASH_FILE_INVALID3, 2},
        {"slot count", [](std::string& s) { s[12] = s[13] = s[14] = s[15] = 0; }, ERR_HASH_FILE_INVALID3, 2},
        {"name length", [](std::string& s) { s[39] = 5; }, ERR_HASH_FILE_INVALID4, 2},
        {"first tag", [h](std::string& s) { s[h] = 'x'; }, ERR_HASH_FILE_INVALID5, 2},
        {"second tag", [](std::string& s) { s[s.size() - 10] = 'x'; }, ERR_HASH_FILE_INVALID6, 2},
        {"third tag", [](std::string& s) { s[s.size() - 1] = 'x'; }, ERR_HASH_FILE_INVALID7, 2},
        {"truncated", [](std::string& s) { s.resize(s.size() - 2); }, ERR_FILEREADING_READ_EOF, 2},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        c.damage(bytes);
        std::string p = dir.Write("bad.hin", bytes);
        MTFile file;
        // Opening succeeds even for a damaged file; judging the contents is left to BeginRead.
        ASSERT_EQ(file.Open(p.c_str(), OpenPafType_Memory), 0);
        HashIndex reader;
        EXPECT_EQ(reader.BeginRead(file, c.maxUser), c.code) << c.what;
        // A refused index is not searched.
        uint32_t pos = HashIndex::iNoHandle;
        uint64_t v;
        EXPECT_NE(reader.Search("A", pos, v), 0) << c.what;
    }

    // A list start without its flag.
    std::string bytes = good;
    // The single entry, 5, is stored as a flag bit and ten value bits, 1 0000000101, padded to 80
    // A0. Clearing the top bit leaves the value but not the start mark. BeginRead does not look at
    // list entries, so this shows only in a search.
    bytes[bytes.size() - 6] &= 0x7F;  // the top bit of the two-byte list
    std::string p = dir.Write("noflag.hin", bytes);
    MTFile file;
    ASSERT_EQ(file.Open(p.c_str(), OpenPafType_Memory), 0);
    HashIndex reader;
    ASSERT_EQ(reader.BeginRead(file, 2), 0);
    int rc = 0;
    Cursor(reader, "A", [](uint64_t) { return true; }, &rc);
    EXPECT_EQ(rc, ERR_HASH_FILE_INVALID8);
}

TEST(HashIndex, ReadsTheOlderHashType)
{
    // A file of hash type 1 (lookup3) with "abc" in its home slot, made by hand.
    TestScratch dir;
    // Zero bytes stand for no name, no metadata, no list and user version 0, so only the remaining
    // fields are filled in.
    std::string bytes(54, '\0');
    bytes.replace(0, 4, "QzHt");
    unsigned char* b = reinterpret_cast<unsigned char*>(bytes.data());
    WriteBigEndian16(b + 4, 54);
    b[6] = 1;
    b[8] = 1;
    WriteBigEndian16(b + 10, 8);
    WriteBigEndian32(b + 12, 17u);
    WriteBigEndian32(b + 16, 1u);
    WriteBigEndian32(b + 20, 17u);
    std::string table(17, '\0');
    // With 8-bit slots, slot n is byte n of the table. 0x0E397631 is a multiple of 17, so the home
    // slot is 0. 42 leaves the top bit clear, so the probe ends there.
    table[0x0E397631u % 17] = 42;
    bytes += "QZht" + table + "QZht";
    std::string path = dir.Write("old.hin", bytes);
    MTFile file;
    ASSERT_EQ(file.Open(path.c_str(), OpenPafType_Disk), 0);
    HashIndex reader;
    ASSERT_EQ(reader.BeginRead(file, 0), 0);
    EXPECT_EQ(reader.HashFunction(reinterpret_cast<const unsigned char*>("abc"), 3), 0x0E397631u);
    EXPECT_EQ(ProbeHashIndex(reader, "abc"), std::vector<uint64_t>{42});
}

TEST(HashIndex, ManyThreadsSearchOneIndex)
{
    TestScratch dir;
    std::string path = dir.Path("many.hin");
    const int kKeys = 3000;
    HashIndex index;
    ASSERT_EQ(index.BeginCreateUsingList(path.c_str(), 3 * kKeys, 2 * kKeys, kKeys), 0);
    std::map<uint64_t, std::string> records;
    for (int i = 0; i < kKeys; ++i) {
        std::string key = "KEY" + std::to_string(i);
        for (int k = 0; k < 1 + i % 2; ++k) {
            // Even keys get one value and odd keys two: KEY4 has 9, KEY5 has 11 and 12. No value
            // belongs to two keys.
            uint64_t value = static_cast<uint64_t>(i) * 2 + k + 1;
            records[value] = key;
            ASSERT_EQ(index.Insert(key.c_str(), value), 0);
        }
    }
    ASSERT_EQ(index.EndCreate(nullptr, 0, 0, nullptr, 0), 0);
    for (OpenPafType type : {OpenPafType_Disk, OpenPafType_Memory}) {
        MTFile file;
        ASSERT_EQ(file.Open(path.c_str(), type), 0);
        HashIndex reader;
        ASSERT_EQ(reader.BeginRead(file, 0), 0);
        std::vector<std::thread> threads;
        std::vector<int> failures(8, 0);
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                // Threads t and t + 4 walk the same keys from t + 4 on, so those keys are searched
                // by two threads over one shared reader. Each Cursor call has a searcher of its
                // own, and each thread writes its own element of failures.
                for (int i = t; i < kKeys; i += 4) {
                    std::string key = "KEY" + std::to_string(i);
                    std::vector<uint64_t> got =
                        Cursor(reader, key, [&](uint64_t v) { return records.at(v) == key; });
                    std::vector<uint64_t> expected{static_cast<uint64_t>(i) * 2 + 1};
                    if (i % 2)
                        expected.push_back(static_cast<uint64_t>(i) * 2 + 2);
                    if (got != expected)
                        ++failures[t];
                }
            });
        }
        // The counts are read only after every thread has been joined.
        for (auto& th : threads)
            th.join();
        for (int f : failures)
            EXPECT_EQ(f, 0) << type;
    }
}

TEST(HashIndex, DebugOutputAndBitFile)
{
    TestScratch dir;
    std::string path = dir.Path("dbg.hin");
    HashIndex index;
    ASSERT_EQ(index.BeginCreate(path.c_str(), 10, 3), 0);
    index.Insert("a", 1);
    index.Insert("b", 2);
    ASSERT_EQ(index.EndCreate(nullptr, 0, 0, nullptr, 0), 0);
    MTFile file;
    ASSERT_EQ(file.Open(path.c_str(), OpenPafType_Disk), 0);
    HashIndex reader;
    ASSERT_EQ(reader.BeginRead(file, 0), 0);
    testing::internal::CaptureStdout();
    reader.DebugOutput();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Records in index: 2\n");

    OutputBitFile bits;
    std::string bitPath = dir.Path("bits");
    ASSERT_EQ(bits.Open(bitPath.c_str()), 0);
    EXPECT_EQ(bits.AppendBits(0x5, 3), 0);      // 101
    EXPECT_EQ(bits.AppendBits(0x1FF, 9), 0);    // 111111111
    // The refused call adds no bits, so the next field follows directly on the nine ones.
    EXPECT_EQ(bits.AppendBits(0, 57), ERR_HASH_TOOMANY_BITS);
    EXPECT_EQ(bits.AppendBits(0x3, 2), 0);      // 11
    uint32_t length = 0;
    // Closing pads the last byte with zeros: 101, nine ones and 11 make 10111111 11111100, two
    // bytes.
    ASSERT_EQ(bits.Close(&length), 0);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(Bytes(bitPath), std::string("\xBF\xFC", 2));
}

TEST(HashIndex, KeyCleaners)
{
    // Nested brackets go with the outer pair, and the spaces around a removed part shrink to one.
    // A bracket left open keeps the whole text as it was, even the closed (B) before it.
    struct Case {
        const char* in;
        const char* brackets;
    } cases[] = {{"A (B [C] D) E", "A E"}, {"A (B) (C", "A (B) (C"}, {"X {Y} [Z]  W", "X W"}, {"", ""}};
    for (const Case& c : cases) {
        std::string s = c.in;
        RemoveInBrackets(s);
        EXPECT_EQ(s, c.brackets) << c.in;
    }
    // One punctuation character can be kept; others are dropped, as is the byte E9, which is not
    // ASCII. Spaces at the ends go and runs of spaces become one.
    struct Punct {
        const char* in;
        char keep;
        const char* out;
    } punct[] = {{"A&B Co.", '&', "A&B Co"},
                 {"St. Mary-Ann", '-', "St Mary-Ann"},
                 {" St. John's - Rd ", '\'', "St John's Rd"},
                 {"Caf\xE9!", ' ', "Caf"}};
    for (const Punct& c : punct) {
        std::string s = c.in;
        RemovePunctuationForIndex(s, c.keep);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

// An index built anew takes the place of the old one only when whole: a full
// disk during the build leaves the old index and no temporary file, and a
// reader of the old index keeps its image while a new one is put in place.
TEST(HashIndex, FailedOrConcurrentRebuildsKeepTheOldIndex)
{
    TestScratch dir;
    std::string path = dir.Path("names.hin");
    // Gives key k the values 3k + 1 to 3k + 3 and stops at the first error. The index is destroyed
    // on return, so whatever a failed build has to clear up is gone before the folder is checked.
    auto build = [&](int keys, int* rc) {
        HashIndex index;
        *rc = index.BeginCreateUsingList(path.c_str(), 100000, 3 * keys, keys);
        for (int k = 0; k < keys && *rc == 0; ++k)
            for (int v = 1; v <= 3 && *rc == 0; ++v)
                *rc = index.Insert(("KEY" + std::to_string(k)).c_str(), static_cast<uint64_t>(3 * k + v));
        if (*rc == 0)
            *rc = index.EndCreate("NAME", 0, 0, nullptr, 0);
    };
    int rc = 0;
    build(10, &rc);
    ASSERT_EQ(rc, 0);
    const std::string old = Bytes(path);
    // The folder listing of a finished build is the reference: an equal listing later means no
    // temporary file remained.
    const std::vector<std::string> names = FolderNames(dir.Dir());

    MTFile file;
    ASSERT_EQ(file.Open(path.c_str(), OpenPafType_Mapped, "names"), 0);
    HashIndex reader;
    ASSERT_EQ(reader.BeginRead(file, 0), 0);
    {
        // The value list (about 7 KB) fits, the index (about 17 KB) does not.
        FileSizeLimit full(12 * 1024);
        build(2000, &rc);
    }
    // The size limit ended with its block, so the next build can write freely.
    EXPECT_EQ(rc, ERR_HASH_FILE_WRITE);
    EXPECT_EQ(Bytes(path), old);
    EXPECT_EQ(FolderNames(dir.Dir()), names);

    build(2000, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_NE(Bytes(path), old);
    // The reader was opened on the old index and still answers from it: 3 x 7 + 1 = 22 to 24. The
    // judge accepts everything, so exactly three values also means that no other key's list was
    // met.
    EXPECT_EQ(Cursor(reader, "KEY7", [](uint64_t) { return true; }), (std::vector<uint64_t>{22, 23, 24}));
    EXPECT_EQ(FolderNames(dir.Dir()), names);
}

// A mapped index cut in place is refused at the next search instead of ending
// the process on a read of its lost pages.
TEST(HashIndex, CutWhileMapped)
{
    TestScratch dir;
    std::string path = dir.Path("cut.hin");
    {
        HashIndex index;
        ASSERT_EQ(index.BeginCreateUsingList(path.c_str(), 100000, 6000, 2000), 0);
        for (int k = 0; k < 2000; ++k)
            for (int v = 1; v <= 3; ++v)
                ASSERT_EQ(index.Insert(("KEY" + std::to_string(k)).c_str(), static_cast<uint64_t>(3 * k + v)), 0);
        ASSERT_EQ(index.EndCreate("NAME", 0, 0, nullptr, 0), 0);
    }
    // The file must span more than three 4096-byte pages, so that the cut takes away whole pages
    // of the mapping and not just the tail of one.
    ASSERT_GT(std::filesystem::file_size(path), 3u * 4096);
    MTFile file;
    ASSERT_EQ(file.Open(path.c_str(), OpenPafType_Mapped, "cut"), 0);
    HashIndex reader;
    ASSERT_EQ(reader.BeginRead(file, 0), 0);
    auto all = [](uint64_t) { return true; };
    EXPECT_EQ(Cursor(reader, "KEY1999", all), (std::vector<uint64_t>{5998, 5999, 6000}));
    // Unlike a rebuild, this shortens the very file that is mapped, while the reader still holds
    // the offsets and sizes taken from the full header.
    std::filesystem::resize_file(path, 10);
    int rc = 0;
    // The same search worked just before the cut; now it must return an error code and no values.
    EXPECT_TRUE(Cursor(reader, "KEY1999", all, &rc).empty());
    EXPECT_EQ(rc, ERR_FILEREADING_READ);
}
