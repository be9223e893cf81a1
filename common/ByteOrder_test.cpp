/*
 * Checks the byte-order functions against literal byte sequences and boundary values, then the
 * bit-field helpers, the scratch array and the scope guards. Write tests fill the buffer with a
 * marker byte first where they need to show which bytes stay untouched. The ownership tests use
 * small types whose destructors count, so that a missed or repeated deletion changes a number.
 * Several tests reuse one buffer or counter from step to step, so the order of statements inside
 * them matters.
 */
#include "common/ByteOrder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "common/DynamicArray.h"
#include "common/ScopeGuards.h"

namespace {

using Bytes = std::vector<unsigned char>;

TEST(ByteOrder, ReadBigEndian) {
    const unsigned char b[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    EXPECT_EQ(ReadBigEndian16(b), 0x0102);
    EXPECT_EQ(ReadBigEndian32(b), 0x01020304u);
    EXPECT_EQ(ReadBigEndian64(b), 0x0102030405060708ull);
    // The first three bytes are 0x010203, which is 66051; the later bytes must not take part.
    EXPECT_EQ(ReadBigEndian(b, 3), 66051u);
    EXPECT_EQ(ReadBigEndian(b, 1), 1u);
    // Widths 5 and 0 lie just outside the accepted range on either side.
    EXPECT_EQ(ReadBigEndian(b, 5), 0u);
    EXPECT_EQ(ReadBigEndian(b, 0), 0u);

    struct Case {
        Bytes bytes;
        int width;
        int value;
    };
    // The rows sit on both sides of the sign bit for widths 1 to 4. The last row has real data but
    // an unsupported width, so it must give 0.
    const Case cases[] = {
        {{0xFF, 0xFF, 0xFE}, 3, -2},
        {{0x7F, 0xFF, 0xFF}, 3, 8388607},
        {{0x80, 0x00, 0x00}, 3, -8388608},
        {{0x80}, 1, -128},
        {{0x7F}, 1, 127},
        {{0xFF, 0x7F}, 2, -129},
        {{0x80, 0, 0, 0}, 4, INT_MIN},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 4, -1},
        {{0x12, 0x34, 0x56, 0x78, 0x9A}, 5, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadBigEndianS(c.bytes.data(), c.width), c.value) << c.width;
    const unsigned char m2[] = {0xFF, 0xFF, 0xFE};
    EXPECT_EQ(ReadBigEndianS24(m2), -2);
    const unsigned char s16[] = {0xFF, 0xFE};
    EXPECT_EQ(ReadBigEndianS16(s16), -2);
    const unsigned char s32[] = {0xFF, 0xFF, 0xFF, 0xFD};
    EXPECT_EQ(ReadBigEndianS32(s32), -3);
}

TEST(ByteOrder, WriteBigEndian) {
    unsigned char b[8];
    // 0xAA marks bytes that no write has reached.
    memset(b, 0xAA, sizeof b);
    // Two bytes of 0x010203 are kept, 02 03, and the third position must still hold the marker.
    WriteBigEndian(b, 66051, 2);
    EXPECT_EQ(Bytes(b, b + 3), (Bytes{0x02, 0x03, 0xAA}));
    WriteBigEndian(b, -2, 3);
    EXPECT_EQ(Bytes(b, b + 3), (Bytes{0xFF, 0xFF, 0xFE}));
    memset(b, 0xAA, sizeof b);
    // A width above 4 must clear exactly that many bytes, so the seventh keeps the marker.
    WriteBigEndian(b, 5, 6);
    EXPECT_EQ(Bytes(b, b + 7), (Bytes{0, 0, 0, 0, 0, 0, 0xAA}));
    memset(b, 0xAA, sizeof b);
    WriteBigEndian(b, 5, 0);
    WriteBigEndian(b, 5, -1);
    EXPECT_EQ(b[0], 0xAA);

    // With a 64-bit long the argument is 0x100000001 and takes the long overload, which keeps the
    // low 32 bits, 1.
    WriteBigEndian32(b, (1L << 32) + 1);
    EXPECT_EQ(Bytes(b, b + 4), (Bytes{0, 0, 0, 1}));
    WriteBigEndian32(b, -2);
    EXPECT_EQ(Bytes(b, b + 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFE}));
    WriteBigEndian32(b, 0x01020304u);
    EXPECT_EQ(ReadBigEndian32(b), 0x01020304u);
    WriteBigEndian16(b, 0xBEEF);
    EXPECT_EQ(Bytes(b, b + 2), (Bytes{0xBE, 0xEF}));
    WriteBigEndian64(b, 0x0102030405060708ull);
    EXPECT_EQ(Bytes(b, b + 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(ByteOrder, LittleEndianRoundTrips) {
    // One byte more than the widest value, so that eight bytes still fit when writing starts at b
    // + 1.
    unsigned char b[9] = {};
    unsigned char* odd = b + 1;  // unaligned
    WriteLittleEndian16(odd, 0x1234);
    EXPECT_EQ(Bytes(odd, odd + 2), (Bytes{0x34, 0x12}));
    EXPECT_EQ(ReadLittleEndian16(odd), 0x1234);
    EXPECT_EQ(ReadLittleEndian16(reinterpret_cast<const char*>(odd)), 0x1234);
    WriteLittleEndian32(odd, 0x01020304u);
    EXPECT_EQ(Bytes(odd, odd + 4), (Bytes{4, 3, 2, 1}));
    EXPECT_EQ(ReadLittleEndian32(reinterpret_cast<const char*>(odd)), 0x01020304u);
    WriteLittleEndian64(reinterpret_cast<char*>(odd), 0x0102030405060708ull);
    EXPECT_EQ(Bytes(odd, odd + 8), (Bytes{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(ReadLittleEndian64(odd), 0x0102030405060708ull);
    // The unsigned pattern 0xFFFE is written and must read back as -2 through the signed reader.
    WriteLittleEndian16(reinterpret_cast<char*>(odd), 0xFFFE);
    EXPECT_EQ(ReadLittleEndianS16(odd), -2);
    WriteLittleEndian32(reinterpret_cast<char*>(odd), 7u);
    // The 32-bit write replaced only the first four bytes. The upper four still hold data from the
    // 64-bit write, so the mask removes them before comparing.
    EXPECT_EQ(ReadLittleEndian64(reinterpret_cast<const char*>(odd)) & 0xFFFFFFFFu, 7u);
    WriteLittleEndianS16(odd, -300);
    EXPECT_EQ(ReadLittleEndianS16(odd), -300);
    WriteLittleEndianS32(odd, INT_MIN);
    EXPECT_EQ(ReadLittleEndianS32(odd), INT_MIN);

    // Read as a little-endian integer these bytes are 0x3FF0000000000000, the IEEE 754 pattern of
    // 1.0.
    const unsigned char one[] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};  // 1.0
    EXPECT_EQ(ReadLittleEndianDouble(one), 1.0);
    const unsigned char neg[] = {0, 0, 0, 0, 0, 0, 0x04, 0xC0};  // -2.5
    EXPECT_EQ(ReadLittleEndianDouble(neg), -2.5);
}

TEST(ByteOrder, BytesNeeded) {
    struct U {
        unsigned long long value;
        unsigned int bytes;
    };
    // Pairs such as 255 and 256 or 65535 and 65536 catch a count that changes one value too early
    // or too late.
    const U us[] = {{0, 0},     {1, 1},     {255, 1},           {256, 2},
                    {65535, 2}, {65536, 3}, {0xFFFFFFFFull, 4}, {0x100000000ull, 5},
                    {~0ull, 8}};
    for (const U& c : us) EXPECT_EQ(BytesNeeded(c.value), c.bytes) << c.value;

    struct S {
        int value;
        unsigned int bytes;
    };
    // The signed limits fall at half the unsigned ones: 127 fits in one byte but 128 needs two,
    // because a lone 0x80 reads as -128. Negative limits reach one further, so -128 still takes
    // one byte and -129 takes two.
    const S ss[] = {{0, 0},
                    {-1, 0},
                    {1, 1},
                    {127, 1},
                    {-2, 1},
                    {-128, 1},
                    {128, 2},
                    {-129, 2},
                    {32767, 2},
                    {32768, 3},
                    {(1 << 23) - 1, 3},
                    {1 << 23, 4},
                    {-(1 << 23), 3},
                    {-(1 << 23) - 1, 4},
                    {INT_MAX, 4},
                    {INT_MIN, 4}};
    for (const S& c : ss) EXPECT_EQ(BytesNeededS(c.value), c.bytes) << c.value;
}

TEST(ByteOrder, BitFields) {
    // The mask leaves 0x0B00 and its lowest bit is at position 9, so a shift by 8 gives 0xB.
    EXPECT_EQ(ExtractMultibitFlag<unsigned long long>(0xABCD, 0x0F00), 0xBull);
    EXPECT_EQ(LowestBitPosition<unsigned long long>(0x0F00), 9u);
    EXPECT_EQ(LowestBitPosition<unsigned long long>(0), 0u);
    EXPECT_EQ(LowestBitPosition<unsigned long long>(1ull << 63), 64u);
    EXPECT_EQ(ExtractMultibitFlag<unsigned long long>(0xABCD, 0), 0ull);
    // The mask covers the top two bits, so the shift is 62 and both set bits come down as 3.
    EXPECT_EQ(ExtractMultibitFlag<unsigned long long>(~0ull, 0xC000000000000000ull), 3ull);

    bool fits = false;
    EXPECT_EQ(SetMultibitFlag<unsigned long long>(3, 7, fits), 3ull);
    EXPECT_TRUE(fits);
    EXPECT_EQ(SetMultibitFlag<unsigned long long>(0xB, 0x0F00, fits), 0x0B00ull);
    EXPECT_TRUE(fits);
    // 9 is binary 1001; bit 3 lies outside the mask 7, which leaves 1 and clears fits.
    EXPECT_EQ(SetMultibitFlag<unsigned long long>(9, 7, fits), 1ull);  // only the bits inside
    EXPECT_FALSE(fits);
    EXPECT_EQ(ExtractMultibitFlag<unsigned long long>(SetMultibitFlag<unsigned long long>(4, 7, fits), 7), 4ull);
}

TEST(DynamicArray, ResizeGrowsOnly) {
    DynamicArray<int> a;
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_EQ(a.Capacity(), 0u);
    ASSERT_TRUE(a.Resize(16));
    for (int i = 0; i < 16; ++i) a[i] = i * 3;
    int* before = a.Get();
    // 10 is within the capacity of 16, so the block, its address and its last element must
    // survive.
    ASSERT_TRUE(a.Resize(10));
    EXPECT_EQ(a.Get(), before);
    EXPECT_EQ(a.Capacity(), 16u);
    EXPECT_EQ(a[15], 45);
    // 20 exceeds the capacity and brings a new block without the old values, so only the capacity
    // is checked.
    ASSERT_TRUE(a.Resize(20));
    EXPECT_EQ(a.Capacity(), 20u);
    a.Clear();
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_EQ(a.Capacity(), 0u);

    // Growing the outer array default-constructs its elements and never copies one, which lets it
    // hold a type that can't be copied. Each inner array then has its own separate buffer.
    DynamicArray<DynamicArray<char>> buffers;
    buffers.Resize(3);
    buffers[1].Resize(100);
    memset(buffers[1].Get(), 'x', 100);
    EXPECT_EQ(buffers[0].Capacity(), 0u);
    EXPECT_EQ(buffers[1].Capacity(), 100u);
}

// Counts destructions in an int owned by the test, so the count can be read after the object is
// gone. That int must outlive the object.
struct Tracked {
    explicit Tracked(int* counter) : counter_(counter) {}
    ~Tracked() { ++*counter_; }
    int* counter_;
};

TEST(ScopeGuards, PointerDeleter) {
    int destroyed = 0;
    Tracked* p = new Tracked(&destroyed);
    { PointerDeleter<Tracked*> guard(p); }
    EXPECT_EQ(destroyed, 1);
    // The guard is expected to reset the caller's own variable, not just delete the object.
    EXPECT_EQ(p, nullptr);

    Tracked* kept = new Tracked(&destroyed);
    Tracked* owner = nullptr;
    {
        Tracked* local = kept;
        PointerDeleter<Tracked*> guard(local);
        // The pointer must be copied out before DontDelete, which is expected to leave local null.
        owner = local;
        guard.DontDelete();
        EXPECT_EQ(local, nullptr);
    }
    // Still 1 from the first part: the released guard must not have deleted the second object.
    EXPECT_EQ(destroyed, 1);
    delete_and_null(owner);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(owner, nullptr);
    delete_and_null(owner);  // null: nothing happens
    EXPECT_EQ(destroyed, 2);
}

// The count is static because the elements of new Counted[3] are default-constructed and can't be
// handed a counter.
struct Counted {
    static int destroyed;
    ~Counted() { ++destroyed; }
};
int Counted::destroyed = 0;

TEST(ScopeGuards, ArrayDeleter) {
    char* text = new char[10];
    { ArrayDeleter<char*> guard(text); }
    EXPECT_EQ(text, nullptr);

    // rows points to whole rows of 256 chars, so the guard is instantiated with that
    // pointer-to-array type.
    char(*rows)[256] = new char[4][256];
    { ArrayDeleter<char(*)[256]> guard(rows); }
    EXPECT_EQ(rows, nullptr);

    Counted::destroyed = 0;
    Counted* many = new Counted[3];
    delete_array_and_null(many);
    EXPECT_EQ(many, nullptr);
    // Three destructor calls show that the array form of delete was used.
    EXPECT_EQ(Counted::destroyed, 3);
    delete_array_and_null(many);  // null: nothing happens
    EXPECT_EQ(Counted::destroyed, 3);

    DynamicArray<char>* arrays = new DynamicArray<char>[3];
    // Gives one element a buffer of its own, so deleting the outer array also has to run a
    // destructor that frees memory.
    arrays[2].Resize(5);
    delete_array_and_null(arrays);
    EXPECT_EQ(arrays, nullptr);
}

}  // namespace
