#include "datafiles/HashIndex.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/ByteOrder.h"
#include "common/files/ReplacingFile.h"
#include "common/strings/StringTemplates.h"

namespace {

const char kMagic[4] = {'Q', 'z', 'H', 't'};
const char kTag[4] = {'Q', 'Z', 'h', 't'};
const uint32_t kHeaderSize = 54;

inline uint64_t Mask(unsigned bits)
{
    return bits >= 64 ? ~0ull : (1ull << bits) - 1;
}

// Reads the w-bit field at the bit position of a packed area (w at most 57).
uint64_t ReadBits(const unsigned char* base, uint64_t bitPos, unsigned w)
{
    size_t byte = static_cast<size_t>(bitPos >> 3);
    unsigned off = static_cast<unsigned>(bitPos & 7);
    unsigned nbytes = (off + w + 7) / 8;
    uint64_t v = 0;
    for (unsigned i = 0; i < nbytes; ++i)
        v = v << 8 | base[byte + i];
    v >>= nbytes * 8 - off - w;
    return v & Mask(w);
}

// ORs the value into the w-bit field at the bit position.
void OrBits(unsigned char* base, uint64_t bitPos, unsigned w, uint64_t value)
{
    size_t byte = static_cast<size_t>(bitPos >> 3);
    unsigned off = static_cast<unsigned>(bitPos & 7);
    unsigned nbytes = (off + w + 7) / 8;
    uint64_t v = (value & Mask(w)) << (nbytes * 8 - off - w);
    for (unsigned i = 0; i < nbytes; ++i)
        base[byte + i] = static_cast<unsigned char>(base[byte + i] | ((v >> (8 * (nbytes - 1 - i))) & 0xFF));
}

bool IsPrime(uint32_t n)
{
    if (n <= 3)
        return true;
    if (n % 2 == 0)
        return false;
    for (uint64_t d = 3; d * d <= n; d += 2)
        if (n % d == 0)
            return false;
    return true;
}

inline uint32_t Rot(uint32_t x, int k)
{
    return (x << k) | (x >> (32 - k));
}

// Bob Jenkins' lookup3 hashlittle, the bytes taken as little-endian words.
uint32_t HashLittle(const unsigned char* k, size_t length, uint32_t initval)
{
    uint32_t a, b, c;
    a = b = c = 0xdeadbeef + static_cast<uint32_t>(length) + initval;
    while (length > 12) {
        a += k[0] + (static_cast<uint32_t>(k[1]) << 8) + (static_cast<uint32_t>(k[2]) << 16) +
             (static_cast<uint32_t>(k[3]) << 24);
        b += k[4] + (static_cast<uint32_t>(k[5]) << 8) + (static_cast<uint32_t>(k[6]) << 16) +
             (static_cast<uint32_t>(k[7]) << 24);
        c += k[8] + (static_cast<uint32_t>(k[9]) << 8) + (static_cast<uint32_t>(k[10]) << 16) +
             (static_cast<uint32_t>(k[11]) << 24);
        a -= c; a ^= Rot(c, 4);  c += b;
        b -= a; b ^= Rot(a, 6);  a += c;
        c -= b; c ^= Rot(b, 8);  b += a;
        a -= c; a ^= Rot(c, 16); c += b;
        b -= a; b ^= Rot(a, 19); a += c;
        c -= b; c ^= Rot(b, 4);  b += a;
        length -= 12;
        k += 12;
    }
    switch (length) {
    case 12: c += static_cast<uint32_t>(k[11]) << 24; [[fallthrough]];
    case 11: c += static_cast<uint32_t>(k[10]) << 16; [[fallthrough]];
    case 10: c += static_cast<uint32_t>(k[9]) << 8; [[fallthrough]];
    case 9: c += k[8]; [[fallthrough]];
    case 8: b += static_cast<uint32_t>(k[7]) << 24; [[fallthrough]];
    case 7: b += static_cast<uint32_t>(k[6]) << 16; [[fallthrough]];
    case 6: b += static_cast<uint32_t>(k[5]) << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += static_cast<uint32_t>(k[3]) << 24; [[fallthrough]];
    case 3: a += static_cast<uint32_t>(k[2]) << 16; [[fallthrough]];
    case 2: a += static_cast<uint32_t>(k[1]) << 8; [[fallthrough]];
    case 1: a += k[0]; break;
    case 0: return c;
    }
    c ^= b; c -= Rot(b, 14);
    a ^= c; a -= Rot(c, 11);
    b ^= a; b -= Rot(a, 25);
    c ^= b; c -= Rot(b, 16);
    a ^= c; a -= Rot(c, 4);
    b ^= a; b -= Rot(a, 14);
    c ^= b; c -= Rot(b, 24);
    return c;
}

// Bob Jenkins' one-at-a-time hash.
uint32_t OneAtATime(const unsigned char* k, size_t length)
{
    uint32_t h = 0;
    for (size_t i = 0; i < length; ++i) {
        h += k[i];
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

}  // namespace

unsigned BitsNeeded(uint64_t value)
{
    unsigned n = 0;
    while (value) {
        ++n;
        value >>= 1;
    }
    return n;
}

// ---------------------------------------------------------------------------
// OutputBitFile

int OutputBitFile::Open(const char* path)
{
    cPending = 0;
    iPendingBits = 0;
    if (!oFile.Open(path, "wb", false))
        return ERR_HASH_FILE_OPEN_WRITE;
    return 0;
}

int OutputBitFile::AppendBits(uint64_t value, uint32_t n)
{
    if (n > 56)
        return ERR_HASH_TOOMANY_BITS;
    if (!oFile.IsOpen())
        return ERR_HASH_FILE_WRITE;
    if (n == 0)
        return 0;
    uint32_t total = iPendingBits + n;
    uint32_t nbytes = (total + 7) / 8;
    uint32_t unused = nbytes * 8 - total;
    uint64_t pending = iPendingBits ? static_cast<uint64_t>(cPending >> (8 - iPendingBits)) : 0;
    uint64_t combined = ((pending << n) | (value & Mask(n))) << unused;
    unsigned char bytes[8];
    for (uint32_t i = 0; i < nbytes; ++i)
        bytes[i] = static_cast<unsigned char>(combined >> (8 * (nbytes - 1 - i)));
    uint32_t complete = unused ? nbytes - 1 : nbytes;
    if (complete && std::fwrite(bytes, 1, complete, oFile.f()) != complete)
        return ERR_HASH_FILE_WRITE;
    if (unused) {
        cPending = bytes[nbytes - 1];
        iPendingBits = 8 - unused;
    } else {
        cPending = 0;
        iPendingBits = 0;
    }
    return 0;
}

int OutputBitFile::Close(uint32_t* length)
{
    int rc = 0;
    if (!oFile.IsOpen()) {
        if (length)
            *length = 0;
        cPending = 0;
        iPendingBits = 0;
        return 0;
    }
    if (iPendingBits && std::fwrite(&cPending, 1, 1, oFile.f()) != 1)
        rc = ERR_HASH_FILE_WRITE;
    if (std::fflush(oFile.f()) != 0)
        rc = ERR_HASH_FILE_WRITE;
    if (length) {
        long pos = std::ftell(oFile.f());
        *length = pos > 0 ? static_cast<uint32_t>(pos) : 0;
    }
    oFile.Close();
    cPending = 0;
    iPendingBits = 0;
    return rc;
}

// ---------------------------------------------------------------------------
// HashIndexSearcher

void HashIndexSearcher::BeginSearch(const HashIndex* index, const char* key)
{
    pIndex = index;
    sKey = key ? key : "";
    bNewSearch = true;
    iValue = 0;
    iRangeEnd = 0;
    iListPos = 0;
    iState = 2;
    iProbes = 0;
}

int HashIndexSearcher::SearchNext()
{
    if (!pIndex)
        return ERR_HASH_NOT_USING_LIST;
    return pIndex->Search3(*this);
}

// ---------------------------------------------------------------------------
// HashIndex

HashIndex::HashIndex()
    : iSlotWidth(0), iListWidth(0), iSlotCount(0), iKeyCount(0), iListEntryCount(0), iTableLength(0), iSlotMask(0),
      iContinuationMask(0), bListMode(false), iStartFlagMask(0), iRangeSize(0), iHashType(0), iMaxValue(0),
      iMaxKeys(0), iMaxListEntries(0), bHavePreviousKey(false), pFile(nullptr), iTableOffset(0), iListOffset(0),
      iFlags(0), iUserMetaDataLength(0), iUserVersion(0)
{
}

// A build that never reached EndCreate leaves no value list behind.
HashIndex::~HashIndex()
{
    if (oValueList.IsOpen()) {
        oValueList.Close(nullptr);
        std::remove(ValueListFileName().c_str());
    }
}

std::string HashIndex::ValueListFileName() const
{
    return sFileName + ".tmp";
}

int HashIndex::BeginCreate(const char* fileName, uint64_t maxValue, uint32_t maxKeys)
{
    bListMode = false;
    iRangeSize = 0;
    return BeginCreate_(fileName, maxValue, 0, maxKeys);
}

int HashIndex::BeginCreateUsingList(const char* fileName, uint64_t maxValue, uint32_t maxEntries, uint32_t maxKeys)
{
    bListMode = true;
    iRangeSize = 0;
    return BeginCreate_(fileName, maxValue, maxEntries, maxKeys);
}

int HashIndex::BeginCreateUsingListAndRange(const char* fileName, uint64_t maxFirst, uint32_t maxSpan,
                                            uint32_t maxEntries, uint32_t maxKeys)
{
    bListMode = true;
    iRangeSize = maxSpan + 1;
    if (iRangeSize == 0 || maxFirst == ~0ull)
        return ERR_HASH_MAX_TOOBIG;
    unsigned __int128 v = static_cast<unsigned __int128>(maxFirst + 1) * iRangeSize;
    if (v > ~0ull)
        return ERR_HASH_MAX_TOOBIG;
    return BeginCreate_(fileName, static_cast<uint64_t>(v), maxEntries, maxKeys);
}

int HashIndex::BeginCreate_(const char* fileName, uint64_t maxValue, uint32_t maxEntries, uint32_t maxKeys)
{
    oValueList.Close(nullptr);
    oTable.Clear();
    iKeyCount = 0;
    iListEntryCount = 0;
    sPreviousKey.clear();
    bHavePreviousKey = false;
    iHashType = 2;
    pFile = nullptr;
    sFileName = fileName ? fileName : "";
    iMaxValue = maxValue;
    iMaxKeys = maxKeys;
    iSlotMask = 0;
    iSlotCount = 0;
    iTableLength = 0;

    uint64_t widthSource;
    if (bListMode) {
        iListWidth = BitsNeeded(maxValue);
        if (iListWidth > 56)
            return ERR_HASH_MAX_TOOBIG;
        uint32_t product = iListWidth * maxKeys;  // the 32-bit product decides the marking
        if (maxEntries < product) {
            iStartFlagMask = 1ull << iListWidth;
            ++iListWidth;
            iMaxListEntries = maxEntries;
        } else {
            iStartFlagMask = 0;
            uint64_t entries = static_cast<uint64_t>(maxEntries) + maxKeys;
            if (entries > 0xFFFFFFFFull)
                return ERR_HASH_MAX_TOOBIG;
            iMaxListEntries = static_cast<uint32_t>(entries);
        }
        widthSource = iMaxListEntries;
        // The list's length is a 32-bit count of bytes.
        if ((static_cast<uint64_t>(iMaxListEntries) * iListWidth + 7) / 8 > 0xFFFFFFFFull)
            return ERR_HASH_MAX_TOOBIG;
    } else {
        iListWidth = 0;
        iStartFlagMask = 0;
        iMaxListEntries = 0;
        widthSource = maxValue;
    }
    iSlotWidth = BitsNeeded(widthSource) + 1;
    if (iSlotWidth > 56)
        return ERR_HASH_MAX_TOOBIG;
    iContinuationMask = 1ull << (iSlotWidth - 1);
    if (maxKeys > 0x3FFFFFFF)
        return ERR_HASH_MAX_TOOBIG;

    uint32_t slots = 2 * maxKeys + 1;
    while (!IsPrime(slots))
        ++slots;
    if (slots <= 16)
        slots = 17;
    // The table's length and the byte offsets of its fields are 32-bit.
    uint64_t tableLength = (static_cast<uint64_t>(slots) * iSlotWidth + 7) / 8;
    if (tableLength > 0xFFFFFFFFull)
        return ERR_HASH_MAX_TOOBIG;
    try {
        oTable.Resize(static_cast<size_t>(tableLength));
    } catch (const std::bad_alloc&) {
        return ERR_HASH_OUTOFMEMORY;
    }
    std::memset(oTable.Get(), 0, static_cast<size_t>(tableLength));
    iSlotCount = slots;
    iTableLength = static_cast<uint32_t>(tableLength);

    if (bListMode) {
        int rc = oValueList.Open(ValueListFileName().c_str());
        if (rc) {
            oTable.Clear();
            iSlotCount = 0;
            iTableLength = 0;
            return rc;
        }
    }
    return 0;
}

uint32_t HashIndex::HashFunction(const unsigned char* bytes, size_t length) const
{
    if (iHashType == 1)
        return HashLittle(bytes, length, 0);
    return OneAtATime(bytes, length);
}

uint32_t HashIndex::CalculateSkip(uint32_t hash, const char* /*key*/) const
{
    uint32_t s = ((hash >> 24) & 0xFF) + 1;
    if (iSlotCount && s % iSlotCount == 0)
        s = 1;
    return s;
}

uint32_t HashIndex::HomeSlot(uint32_t hash) const
{
    return iSlotMask ? (hash & iSlotMask) : hash % iSlotCount;
}

uint32_t HashIndex::NextSlot(uint32_t slot, uint32_t step) const
{
    uint64_t next = static_cast<uint64_t>(slot) + step;
    while (next >= iSlotCount)
        next -= iSlotCount;
    return static_cast<uint32_t>(next);
}

uint64_t HashIndex::ReadFromTableBuffer(uint32_t slot) const
{
    return ReadBits(oTable.Get(), static_cast<uint64_t>(slot) * iSlotWidth, iSlotWidth);
}

void HashIndex::WriteToTableBuffer(uint32_t slot, uint64_t value)
{
    OrBits(oTable.Get(), static_cast<uint64_t>(slot) * iSlotWidth, iSlotWidth, value);
}

void HashIndex::SetFlagInTableBuffer(uint32_t slot)
{
    WriteToTableBuffer(slot, iContinuationMask);
}

bool HashIndex::GetFlagInTableBuffer(uint32_t slot) const
{
    return (ReadFromTableBuffer(slot) & iContinuationMask) != 0;
}

int HashIndex::Insert(const char* key, uint64_t value)
{
    if (!oTable.Get() || iSlotCount == 0 || pFile)
        return ERR_HASH_OUTOFMEMORY;
    if (value > iMaxValue)
        return ERR_HASH_VALUE_TOOBIG;
    uint64_t slotValue = value;
    if (bListMode) {
        // A key's values are inserted one after another; the first key is new
        // whatever its text, the empty key included.
        bool isNew = !bHavePreviousKey || sPreviousKey != key;
        uint64_t entry = value;
        uint32_t needed = 1;
        if (isNew) {
            if (iKeyCount >= iMaxKeys)
                return ERR_HASH_TOOMANY_VALUES;
            if (iStartFlagMask)
                entry |= iStartFlagMask;
            else
                needed = 2;
        }
        if (static_cast<uint64_t>(iListEntryCount) + needed > iMaxListEntries)
            return ERR_HASH_TOOMANY_VALUES;
        if (needed == 2) {
            int rc = oValueList.AppendBits(0, iListWidth);
            if (rc)
                return rc;
            ++iListEntryCount;
        }
        int rc = oValueList.AppendBits(entry, iListWidth);
        if (rc)
            return rc;
        ++iListEntryCount;
        if (!isNew)
            return 0;
        sPreviousKey = key;
        bHavePreviousKey = true;
        slotValue = iListEntryCount;
    } else if (iKeyCount >= iMaxKeys) {
        return ERR_HASH_TOOMANY_VALUES;
    }
    ++iKeyCount;

    uint32_t h = HashFunction(reinterpret_cast<const unsigned char*>(key), std::strlen(key));
    uint32_t slot = HomeSlot(h);
    uint32_t step = CalculateSkip(h, key);
    while (ReadFromTableBuffer(slot) != 0) {
        SetFlagInTableBuffer(slot);
        slot = NextSlot(slot, step);
    }
    WriteToTableBuffer(slot, slotValue);
    return 0;
}

void HashIndex::Prefetch(const char* key, size_t length) const
{
    if (!oTable.Get() || iSlotCount == 0)
        return;
    uint32_t h = HashFunction(reinterpret_cast<const unsigned char*>(key), length);
    __builtin_prefetch(oTable.Get() + (static_cast<uint64_t>(HomeSlot(h)) * iSlotWidth >> 3));
}

int HashIndex::InsertRange(const char* key, uint64_t first, uint64_t last)
{
    if (last < first)
        return ERR_HASH_INVALID_RANGE;
    if (iRangeSize == 0 || last - first >= iRangeSize)
        return ERR_HASH_RANGE_TOOBIG;
    unsigned __int128 v = static_cast<unsigned __int128>(first) * iRangeSize + (last - first);
    if (v > iMaxValue)
        return ERR_HASH_VALUE_TOOBIG;
    return Insert(key, static_cast<uint64_t>(v));
}

int HashIndex::EndCreate(const char* fieldName, uint64_t flags, uint8_t userVersion, const void* userMetaData,
                         uint32_t userMetaDataLength)
{
    size_t nameLength = fieldName ? std::strlen(fieldName) : 0;
    uint32_t metaLength = userMetaData ? userMetaDataLength : 0;
    // The one-byte and two-byte length fields must hold what is written.
    if (nameLength > 255 || metaLength > 65535 || kHeaderSize + metaLength + nameLength > 65535)
        return ERR_HASH_MAX_TOOBIG;
    if (!oTable.Get() || iSlotCount == 0)
        return ERR_HASH_OUTOFMEMORY;

    uint32_t listLength = 0;
    int rc = oValueList.Close(&listLength);
    // The value list is a temporary file: it goes whether the index is
    // written or not.
    struct RemoveList {
        std::string name;
        ~RemoveList()
        {
            if (!name.empty())
                std::remove(name.c_str());
        }
    } removeList{bListMode ? ValueListFileName() : std::string()};
    if (rc)
        return rc;

    unsigned char header[kHeaderSize];
    std::memset(header, 0, sizeof(header));
    std::memcpy(header, kMagic, 4);
    uint32_t headerLength = kHeaderSize + metaLength + static_cast<uint32_t>(nameLength);
    WriteBigEndian16(header + 4, static_cast<unsigned short>(headerLength));
    header[6] = 1;
    header[7] = userVersion;
    header[8] = iHashType;
    WriteBigEndian16(header + 10, static_cast<unsigned short>(iSlotWidth));
    WriteBigEndian32(header + 12, iSlotCount);
    WriteBigEndian32(header + 16, iKeyCount);
    WriteBigEndian32(header + 20, iTableLength);
    WriteBigEndian32(header + 24, iRangeSize);
    WriteBigEndian32(header + 28, bListMode ? iListEntryCount : 0u);
    WriteBigEndian32(header + 32, bListMode ? listLength : 0u);
    WriteBigEndian16(header + 36, static_cast<unsigned short>(bListMode ? iListWidth : 0));
    header[38] = static_cast<unsigned char>(BitsNeeded(iStartFlagMask));
    header[39] = static_cast<unsigned char>(nameLength);
    WriteBigEndian64(header + 40, flags);
    WriteBigEndian16(header + 48, static_cast<unsigned short>(metaLength));

    // Written beside the old index and renamed over it when whole: a reader
    // of the old index keeps its image, and a failed build leaves it as it was.
    ReplacingFile out;
    if (!out.Open(sFileName))
        return ERR_HASH_FILE_OPEN_WRITE;
    auto write = [&out](const void* p, size_t n) { return n == 0 || std::fwrite(p, 1, n, out.f()) == n; };
    if (!write(header, sizeof(header)) || !write(userMetaData, metaLength) || !write(fieldName, nameLength) ||
        !write(kTag, 4) || !write(oTable.Get(), iTableLength) || !write(kTag, 4))
        return ERR_HASH_FILE_WRITE;
    if (bListMode) {
        std::string tmp = ValueListFileName();
        SelfClosingFILE in;
        if (!in.Open(tmp.c_str(), "rb", false))
            return ERR_HASH_FILE_OPEN_READ;
        char block[65536];
        size_t n;
        uint64_t copied = 0;
        while ((n = std::fread(block, 1, sizeof(block), in.f())) > 0) {
            if (!write(block, n))
                return ERR_HASH_FILE_WRITE;
            copied += n;
        }
        if (std::ferror(in.f()) || copied != listLength)
            return ERR_HASH_FILE_WRITE;
        in.Close();
        if (!write(kTag, 4))
            return ERR_HASH_FILE_WRITE;
    }
    if (!out.Commit())
        return ERR_HASH_FILE_WRITE;
    oTable.Clear();
    iTableLength = 0;
    iSlotCount = 0;
    return 0;
}

int HashIndex::BeginRead(MTFile& file, uint8_t maxUserVersion)
{
    pFile = &file;
    iSlotCount = 0;
    iTableLength = 0;
    oTable.Clear();
    unsigned char h[kHeaderSize];
    auto fail = [this](int rc) {
        pFile = nullptr;
        iSlotCount = 0;
        return rc;
    };
    int rc = file.Read(h, 0, kHeaderSize);
    if (rc)
        return fail(rc);
    if (std::memcmp(h, kMagic, 4) != 0)
        return fail(ERR_HASH_FILE_INVALID1);
    uint32_t headerLength = ReadBigEndian16(h + 4);
    if (headerLength <= 53)
        return fail(ERR_HASH_FILE_INVALID2);
    if (h[6] > 1)
        return fail(ERR_HASH_FILE_NEWER_VERSION);
    if (h[7] > maxUserVersion)
        return fail(ERR_HASH_FILE_NEWER_VERSION_2);
    if (h[8] == 0 || h[8] > 2)
        return fail(ERR_HASH_FILE_UNKNOWN_HASHFUNC);
    iUserVersion = h[7];
    iHashType = h[8];
    iSlotWidth = ReadBigEndian16(h + 10);
    iSlotCount = ReadBigEndian32(h + 12);
    iKeyCount = ReadBigEndian32(h + 16);
    iTableLength = ReadBigEndian32(h + 20);
    iRangeSize = ReadBigEndian32(h + 24);
    iListEntryCount = ReadBigEndian32(h + 28);
    uint32_t listLength = ReadBigEndian32(h + 32);
    iListWidth = ReadBigEndian16(h + 36);
    unsigned startByte = h[38];
    uint32_t nameLength = h[39];
    iFlags = ReadBigEndian64(h + 40);
    iUserMetaDataLength = ReadBigEndian16(h + 48);
    bListMode = iListEntryCount != 0 && iListWidth != 0;
    iSlotMask = (iSlotCount && (iSlotCount & (iSlotCount - 1)) == 0) ? iSlotCount - 1 : 0;

    if (kHeaderSize + iUserMetaDataLength + nameLength > headerLength)
        return fail(ERR_HASH_FILE_INVALID4);
    // Widths that no field can have, or sizes that the areas do not hold.
    if (iSlotCount == 0 || iSlotWidth < 2 || iSlotWidth > 57 || startByte > 57 ||
        (bListMode && (iListWidth > 57 || startByte > iListWidth)))
        return fail(ERR_HASH_FILE_INVALID3);
    iStartFlagMask = startByte ? 1ull << (startByte - 1) : 0;
    iContinuationMask = 1ull << (iSlotWidth - 1);
    if (iTableLength < (static_cast<uint64_t>(iSlotCount) * iSlotWidth + 7) / 8 ||
        (bListMode && (static_cast<uint64_t>(iListEntryCount) * iListWidth + 7) / 8 > listLength))
        return fail(ERR_HASH_FILE_INVALID3);
    uint64_t tableOffset = static_cast<uint64_t>(headerLength) + 4;
    uint64_t listOffset = tableOffset + iTableLength + 4;
    if (listOffset + listLength + 4 > static_cast<uint64_t>(INT_MAX))
        return fail(ERR_HASH_FILE_INVALID3);
    iTableOffset = static_cast<uint32_t>(tableOffset);
    iListOffset = static_cast<uint32_t>(listOffset);

    char tag[4];
    if ((rc = file.Read(tag, static_cast<int>(headerLength), 4)) != 0)
        return fail(rc);
    if (std::memcmp(tag, kTag, 4) != 0)
        return fail(ERR_HASH_FILE_INVALID5);
    if ((rc = file.Read(tag, static_cast<int>(tableOffset + iTableLength), 4)) != 0)
        return fail(rc);
    if (std::memcmp(tag, kTag, 4) != 0)
        return fail(ERR_HASH_FILE_INVALID6);
    if (bListMode) {
        if ((rc = file.Read(tag, static_cast<int>(listOffset + listLength), 4)) != 0)
            return fail(rc);
        if (std::memcmp(tag, kTag, 4) != 0)
            return fail(ERR_HASH_FILE_INVALID7);
    }

    try {
        if (iUserMetaDataLength) {
            oUserMetaData.Resize(iUserMetaDataLength);
            if ((rc = file.Read(oUserMetaData.Get(), static_cast<int>(kHeaderSize), static_cast<int>(iUserMetaDataLength))) != 0)
                return fail(rc);
        } else {
            oUserMetaData.Clear();
        }
        oFieldName.Clear();
        oFieldName.Resize(nameLength + 1);
        if (nameLength &&
            (rc = file.Read(oFieldName.Get(), static_cast<int>(kHeaderSize + iUserMetaDataLength), static_cast<int>(nameLength))) != 0)
            return fail(rc);
        oFieldName[nameLength] = 0;
    } catch (const std::bad_alloc&) {
        return fail(ERR_HASH_OUTOFMEMORY);
    }
    return 0;
}

void HashIndex::GetUserMetaData(const void*& data, uint32_t& length) const
{
    data = oUserMetaData.Get();
    length = oUserMetaData.Get() ? iUserMetaDataLength : 0;
}

uint64_t HashIndex::GetMaxValueFound() const
{
    unsigned bits = bListMode ? iListWidth : (iSlotWidth ? iSlotWidth - 1 : 0);
    if (iStartFlagMask && bits)
        --bits;
    uint64_t max = Mask(bits);
    if (iRangeSize)
        max /= iRangeSize;
    return max;
}

int HashIndex::ReadField(uint32_t sectionOffset, uint64_t index, uint32_t width, uint64_t& value) const
{
    if (!pFile)
        return ERR_FILEREADING_FILENOTOPEN;
    uint64_t bitPos = index * width;
    uint64_t byteOffset = bitPos >> 3;
    if (byteOffset > 0xFFFFFFFFull || sectionOffset + byteOffset > static_cast<uint64_t>(INT_MAX) - 8)
        return ERR_HASH_OFFSET_TOOBIG;
    unsigned off = static_cast<unsigned>(bitPos & 7);
    unsigned nbytes = (off + width + 7) / 8;
    unsigned char bytes[8];
    int rc = pFile->Read(bytes, static_cast<int>(sectionOffset + byteOffset), static_cast<int>(nbytes));
    if (rc)
        return rc;
    value = ReadBits(bytes, off, width);
    return 0;
}

int HashIndex::ReadFromTable(uint32_t slot, uint64_t& value) const
{
    if (slot >= iSlotCount)
        return ERR_HASH_INVALID_TABLE_POS;
    return ReadField(iTableOffset, slot, iSlotWidth, value);
}

int HashIndex::ReadValueFromFile(uint32_t slot, uint64_t& value) const
{
    return ReadField(iTableOffset, slot, iSlotWidth, value);
}

int HashIndex::ReadFromList(uint32_t position, uint64_t& value) const
{
    if (position == 0 || position > iListEntryCount)
        return ERR_HASH_INVALID_LIST_INDEX;
    return ReadField(iListOffset, position - 1, iListWidth, value);
}

int HashIndex::Search(const char* key, uint32_t& position, uint64_t& value) const
{
    if (iSlotCount == 0)
        return ERR_FILEREADING_FILENOTOPEN;
    uint32_t h = HashFunction(reinterpret_cast<const unsigned char*>(key), std::strlen(key));
    uint32_t slot = position == iNoHandle ? HomeSlot(h) : position;
    uint64_t raw = 0;
    int rc = ReadFromTable(slot, raw);
    if (rc)
        return rc;
    if (raw & iContinuationMask) {
        value = raw & ~iContinuationMask;
        position = NextSlot(slot, CalculateSkip(h, key));
    } else {
        value = raw;
        position = iNoHandle;
    }
    return 0;
}

// The first value of the list that starts at the slot value.
int HashIndex::ReadListStart(uint64_t slotValue, uint64_t& value) const
{
    uint32_t listPos = slotValue > 0xFFFFFFFFull ? 0 : static_cast<uint32_t>(slotValue);
    if (listPos == 0) {
        value = 0;
        return 0;
    }
    uint64_t v = 0;
    int rc = ReadFromList(listPos, v);
    if (rc)
        return rc;
    if (iStartFlagMask) {
        if (!(v & iStartFlagMask))
            return ERR_HASH_FILE_INVALID8;
        v &= ~iStartFlagMask;
    }
    value = v;
    return 0;
}

int HashIndex::SearchUsingList(const char* key, uint32_t& position, uint64_t& value, uint32_t& listPosition) const
{
    if (!bListMode)
        return ERR_HASH_NOT_USING_LIST;
    uint64_t raw = 0;
    int rc = Search(key, position, raw);
    if (rc)
        return rc;
    listPosition = raw > 0xFFFFFFFFull ? 0 : static_cast<uint32_t>(raw);
    return ReadListStart(raw, value);
}

int HashIndex::GetNextInList(uint32_t& listPosition, uint64_t& value) const
{
    if (!bListMode)
        return ERR_HASH_NOT_USING_LIST;
    if (listPosition >= iListEntryCount) {
        listPosition = iListEntryCount + (iListEntryCount < 0xFFFFFFFFu ? 1 : 0);
        value = 0;
        return 0;
    }
    ++listPosition;
    uint64_t v = 0;
    int rc = ReadFromList(listPosition, v);
    if (rc)
        return rc;
    value = (iStartFlagMask && (v & iStartFlagMask)) ? 0 : v;
    return 0;
}

int HashIndex::Search2(const char*, uint32_t&, uint64_t&, CheckCallback, void*) const
{
    return ERR_HASH_NOT_IMPLEMENTED;
}

int HashIndex::Search3(HashIndexSearcher& s) const
{
    const bool useBuffer = !pFile && !bListMode && oTable.Get() && iTableLength > 0 &&
                           oTable.Capacity() >= iTableLength;
    if (!useBuffer && (!pFile || iSlotCount == 0))
        return ERR_FILEREADING_FILENOTOPEN;
    if (s.bNewSearch) {
        // Once a search: a mapped index cut since it was opened would fault.
        if (pFile)
            if (int rc = pFile->CheckMapping())
                return rc;
        s.bNewSearch = false;
        s.iListPos = 0;
        s.iRangeEnd = 0;
        s.iState = 2;
        s.iProbes = 0;
        uint32_t h = HashFunction(reinterpret_cast<const unsigned char*>(s.sKey.c_str()), s.sKey.size());
        s.iNextSlot = HomeSlot(h);
        s.iStep = CalculateSkip(h, s.sKey.c_str());
    }
    if (s.iState == 0)
        return ERR_HASH_DIDNT_DO_MATCH_CHECK;
    if (s.iState == 1) {
        // The values of the matched key come first: its range, then its list.
        if (s.iRangeEnd) {
            ++s.iValue;
            if (s.iValue <= s.iRangeEnd)
                return 0;
            s.iRangeEnd = 0;
        }
        if (s.iListPos) {
            uint64_t v = 0;
            int rc = GetNextInList(s.iListPos, v);
            if (rc)
                return rc;
            if (v) {
                if (iRangeSize) {
                    s.iValue = v / iRangeSize;
                    s.iRangeEnd = s.iValue + v % iRangeSize;
                } else {
                    s.iValue = v;
                }
                return 0;
            }
            s.iListPos = 0;
        }
    }
    s.iValue = 0;
    s.iListPos = 0;
    s.iRangeEnd = 0;
    if (s.iNextSlot != iNoHandle && s.iProbes < iSlotCount) {
        ++s.iProbes;
        uint64_t raw = 0;
        if (useBuffer) {
            raw = ReadFromTableBuffer(s.iNextSlot);
        } else {
            int rc = ReadFromTable(s.iNextSlot, raw);
            if (rc)
                return rc;
        }
        s.iState = 0;
        if (raw & iContinuationMask) {
            raw &= ~iContinuationMask;
            s.iNextSlot = NextSlot(s.iNextSlot, s.iStep);
        } else {
            s.iNextSlot = iNoHandle;
        }
        uint64_t v = raw;
        if (bListMode) {
            int rc = ReadListStart(raw, v);
            if (rc)
                return rc;
            s.iListPos = raw > 0xFFFFFFFFull ? 0 : static_cast<uint32_t>(raw);
        }
        if (iRangeSize && v) {
            s.iValue = v / iRangeSize;
            s.iRangeEnd = s.iValue + v % iRangeSize;
        } else {
            s.iValue = v;
        }
    } else {
        s.iNextSlot = iNoHandle;
    }
    if (s.iValue == 0)
        s.iState = 3;
    return 0;
}

void HashIndex::DebugOutput() const
{
    if (!bListMode) {
        std::printf("Records in index: %d\n", static_cast<int>(iKeyCount));
        return;
    }
    if (!iRangeSize) {
        std::printf("Records in Index: %d\n", static_cast<int>(iListEntryCount));
        return;
    }
    std::fprintf(stderr, "Scanning index file (to %d):          ", static_cast<int>(iListEntryCount));
    uint64_t total = 0;
    uint32_t i = 1;
    for (; i <= iListEntryCount; ++i) {
        uint64_t v = 0;
        if (ReadFromList(i, v) != 0)
            break;
        v &= ~iStartFlagMask;
        if (v)
            total += v % iRangeSize + 1;
        if (i % 100000 == 0)
            std::fprintf(stderr, "\b\b\b\b\b\b\b\b\b%9d", static_cast<int>(i));
    }
    std::fprintf(stderr, "\b\b\b\b\b\b\b\b\b%9d\n", static_cast<int>(i > 1 ? i - 1 : 0));
    std::printf("Records In Index: %d\n", static_cast<int>(total));
}

// ---------------------------------------------------------------------------
// Key cleaners

void RemoveInBrackets(std::string& text)
{
    static const char pairs[3][2] = {{'(', ')'}, {'[', ']'}, {'{', '}'}};
    for (const auto& pair : pairs) {
        for (;;) {
            size_t open = text.rfind(pair[0]);
            if (open == std::string::npos)
                break;
            size_t close = text.find(pair[1], open + 1);
            if (close == std::string::npos)
                break;
            text.erase(open, close - open + 1);
        }
    }
    text = RemoveMultipleSpaces(text);
}

void RemovePunctuationForIndex(std::string& text, char keep)
{
    for (char& c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!(u < 128 && std::isalnum(u)) && c != keep)
            c = ' ';
    }
    text = RemoveMultipleSpaces(text);
    if (!text.empty() && text.front() == ' ')
        text.erase(0, 1);
    if (!text.empty() && text.back() == ' ')
        text.pop_back();
}
