// The third pass of a geocode-file build (the input sorted by the key that
// ties a line to its reference-file record, each value checked against its
// stored form, the distinct stored values collected) and the readers that
// Create walks with: the input by line offset, the sort index and the
// reference-file records.

#include "builder/gif/GifRawInput.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/gif/GifBuilder.h"
#include "common/ByteOrder.h"
#include "common/threads/ShareWork.h"
#include "datafiles/Db3File.h"
#include "datafiles/DbIndex.h"
#include "datafiles/geocode/GifFile.h"

namespace {

constexpr size_t kSortMemory = 0x2000000;   // 32 MiB
constexpr size_t kValueMemory = 0x2000000;  // 32 MiB

std::string FieldName(const GifSpec& spec, int i) {
    return i >= 0 && i < static_cast<int>(spec.FieldNames.size()) ? spec.FieldNames[static_cast<size_t>(i)] : "";
}

void PutKeyText(unsigned char* key, const char* text, bool upper) {
    for (int i = 0; i < 8; ++i) {
        char c = *text ? *text++ : 0;
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        key[i] = static_cast<unsigned char>(c);
    }
}

// EndCreate of every index, at most four at a time, as a tree (or, for
// sortedFile, as the file of its records in key order); their codes in order.
std::vector<int> FinishIndexes(const std::vector<DbIndex*>& indexes, const DbIndex* sortedFile = nullptr) {
    std::vector<int> codes(indexes.size(), 0);
    ShareWork(4, indexes.size(), 1, [&](size_t, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            codes[i] = indexes[i]->EndCreate(
                indexes[i] == sortedFile ? DbIndex::create_sorted_file : DbIndex::create_tree, nullptr);
    });
    return codes;
}

// A hash of a stored value, worked out where the line is computed.
uint64_t HashStoredValue(const unsigned char* value, size_t width) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ width;
    for (; width >= 8; value += 8, width -= 8) {
        uint64_t word;
        memcpy(&word, value, 8);
        h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    if (width) {
        uint64_t word = 0;
        memcpy(&word, value, width);
        h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 29);
}

// The values given to a distinct-value index. While a field has few distinct
// values each is remembered, and most of its lines add nothing to sort; past
// kMax values only the last one.
class AddedValues {
public:
    static constexpr size_t kMax = 4096;
    // Whether the value (of the index's one width, with its hash) is new (to
    // be added).
    bool Add(const unsigned char* value, size_t width, uint64_t hash) {
        if (bHasLast && hash == iLastHash && memcmp(vLast.data(), value, width) == 0) return false;
        vLast.assign(value, value + width);
        iLastHash = hash;
        bHasLast = true;
        if (bMany) return true;
        if (vSlots.empty()) vSlots.assign(kSlots, Slot{});
        for (size_t slot = static_cast<size_t>(hash >> 51);; slot = (slot + 1) & (kSlots - 1)) {  // 13 bits
            Slot& s = vSlots[slot];
            if (!s.Used) {
                s = {hash, vValues.size(), true};
                vValues.insert(vValues.end(), value, value + width);
                if (++iCount >= kMax) {
                    bMany = true;
                    vSlots = {};
                    vValues = {};
                }
                return true;
            }
            if (s.Hash == hash && memcmp(vValues.data() + s.At, value, width) == 0) return false;
        }
    }

private:
    static constexpr size_t kSlots = 8192;  // twice kMax: the table never fills
    struct Slot {
        uint64_t Hash = 0;
        size_t At = 0;  // of the value in vValues
        bool Used = false;
    };
    std::vector<unsigned char> vLast;
    uint64_t iLastHash = 0;
    bool bHasLast = false;
    bool bMany = false;
    size_t iCount = 0;
    std::vector<Slot> vSlots;
    std::vector<unsigned char> vValues;
};

bool IsAllZero(const unsigned char* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (bytes[i]) return false;
    return true;
}

void PutOffset(unsigned char* value, uint64_t offset) { WriteBigEndian64(value, offset); }
uint64_t GetOffset(const unsigned char* value) { return ReadBigEndian64(value); }

}  // namespace

std::string GifDiscrepancyReportPath(int level) {
    return level == ArfFileLevel_Group      ? "tmp/GifCompressionDiscrepancies_G.txt"
           : level == ArfFileLevel_Locality ? "tmp/GifCompressionDiscrepancies_L.txt"
                                            : "tmp/GifCompressionDiscrepancies.txt";
}

void AppendTruncatedValue(const std::string& text) {
    if (FILE* f = fopen("tmp/TruncatedValues.txt", "a")) {
        fprintf(f, "%s\n", text.c_str());
        fclose(f);
    }
}

namespace {

// The buffers of the files OpenBuffered opened: the C library takes a size
// only with a buffer of the caller's, which must outlive the stream.
std::mutex gBuffersMutex;
std::unordered_map<FILE*, std::unique_ptr<char[]>> gBuffers;

}  // namespace

FILE* OpenBuffered(const char* path, const char* mode) {
    constexpr size_t kBuffer = size_t{1} << 20;
    FILE* f = fopen(path, mode);
    if (!f) return f;
    auto buffer = std::make_unique<char[]>(kBuffer);
    if (setvbuf(f, buffer.get(), _IOFBF, kBuffer) == 0) {
        std::lock_guard<std::mutex> lock(gBuffersMutex);
        gBuffers[f] = std::move(buffer);  // a stale entry of a closed stream at the address goes
    }
    return f;
}

void ReleaseBuffer(FILE* closed) {
    std::lock_guard<std::mutex> lock(gBuffersMutex);
    gBuffers.erase(closed);
}

int CloseBuffered(FILE* f) {
    if (!f) return 0;
    std::unique_ptr<char[]> buffer;
    {
        std::lock_guard<std::mutex> lock(gBuffersMutex);
        auto found = gBuffers.find(f);
        if (found != gBuffers.end()) {
            buffer = std::move(found->second);
            gBuffers.erase(found);
        }
    }
    return fclose(f);  // before the buffer goes
}

int RenameFile(const std::string& from, const std::string& to) {
    if (rename(from.c_str(), to.c_str()) == 0) return 0;
    perror("rename");
    WriteErrorLog("Cannot rename " + from + " to " + to);
    return -72;
}

bool ProbeArfPointFile(bool& compressed, const std::string& directory, bool mentionArfKey) {
    const std::string pointCdb = directory + "Point.cdb";
    if (FILE* f = fopen(pointCdb.c_str(), "rb")) {
        unsigned char count[4] = {};
        const bool read = fread(count, 1, 4, f) == 4;
        fclose(f);
        if (read && ReadLittleEndian32(count) != 0) {
            compressed = true;
            return true;
        }
        WriteErrorLog("Point file '" + pointCdb + "' exists, but invalid");
    }
    VBase gnaf;
    const std::string gnafPath = directory + "GnafPoint";
    int rc = gnaf.Open(gnafPath.c_str(), VBase::read);
    if (rc == 0) {
        gnaf.Close();
        compressed = false;
        return true;
    }
    if (rc != 810) WriteErrorLog(StringPrintf("Error %d in opening %s", rc, gnafPath.c_str()));
    if (directory.empty()) {
        fprintf(stderr,
                "ERROR. Compressed Point file doesn't exist in the current directory.\nPlease rerun in directory in "
                "which the ARF is\n");
        if (mentionArfKey) fprintf(stderr, " or specify the name or path of the ARF using 'ARF='.\n");
    } else {
        fprintf(stderr, "ERROR. Compressed Point file doesn't exist in the given directory:\n%s\n", directory.c_str());
    }
    return false;
}

// ---------------------------------------------------------------------------
// The input by offset

GifRawLines::~GifRawLines() {
    if (pFile) fclose(pFile);
    free(pLine);
}

int GifRawLines::Open(const GifRawLines* shared) {
    pFile = fopen(oSpec.Path, "rb");
    if (!pFile) {
        perror(oSpec.Path);
        return -68;
    }
    vFields.assign(static_cast<size_t>(oSpec.FieldCount) + 1, nullptr);
    // Lines are read at random: from memory when the file can be mapped.
    if (shared && shared->pImage) {
        pImage = shared->pImage;
        iImageSize = shared->iImageSize;
        return 0;
    }
    char error[256];
    if (oMapping.Open(oSpec.Path, nullptr, FILEMAPPING_READONLY, error) != 0) {
        oMapping.Close();
    } else {
        pImage = static_cast<const char*>(oMapping.GetMemoryPointer());
        iImageSize = static_cast<uint64_t>(oMapping.FileSize());
    }
    return 0;
}

int GifRawLines::SplitLine(const char* line, size_t length, bool& found) {
    if (length && line[length - 1] == '\n') --length;
    if (length > 1 && line[length - 1] == '\r') --length;
    // A fixed-width split inserts a terminator after every field.
    vLine.resize(length + static_cast<size_t>(oSpec.FieldCount) + 2);
    memcpy(vLine.data(), line, length);
    vLine[length] = 0;
    if (!oSpec.SplitLine(vLine.data(), vFields.data(), false, true)) {
        GifErrorLog(StringPrintf("Invalid line (%s):%.*s", oSpec.Path, static_cast<int>(length), line));
        return 0;
    }
    found = true;
    return 0;
}

int GifRawLines::ReadAt(uint64_t offset, bool& found) {
    found = false;
    iOffset = offset;
    if (pImage) {
        const char* image = pImage;
        const uint64_t size = iImageSize;
        if (offset >= size) {
            GifErrorLog(StringPrintf("fgets error at position %llu in file %s",
                                       static_cast<unsigned long long>(offset), oSpec.Path));
            return 200;
        }
        const char* start = image + offset;
        const void* end = memchr(start, '\n', static_cast<size_t>(size - offset));
        const size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - start) + 1
                                  : static_cast<size_t>(size - offset);
        return SplitLine(start, length, found);
    }
    if (fseeko(pFile, static_cast<off_t>(offset), SEEK_SET) != 0) {
        perror("fseek");
        GifErrorLog(StringPrintf("fseek error at position %llu in file %s", static_cast<unsigned long long>(offset),
                                   oSpec.Path));
        return 201;
    }
    ssize_t n = getline(&pLine, &iLineRoom, pFile);
    if (n < 0) {
        perror("fgets");
        GifErrorLog(StringPrintf("fgets error at position %llu in file %s", static_cast<unsigned long long>(offset),
                                   oSpec.Path));
        return 200;
    }
    return SplitLine(pLine, static_cast<size_t>(n), found);
}

const char* GifRawLines::Field(int i) const {
    const size_t at = static_cast<size_t>(i) + 1;
    return i >= 0 && at < vFields.size() && vFields[at] ? vFields[at] : "";
}

// ---------------------------------------------------------------------------
// The stored values of the lines

GifLineValues::~GifLineValues() {
    if (pImage) munmap(const_cast<unsigned char*>(pImage), iSize);
}

void GifLineValues::Open(size_t recordLength) {
    const int fd = open(kGifLineValuesPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat status {};
    const size_t stride = recordLength + 9;
    if (fstat(fd, &status) == 0 && status.st_size > 0 && static_cast<uint64_t>(status.st_size) % stride == 0) {
        void* image = mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (image != MAP_FAILED) {
            pImage = static_cast<const unsigned char*>(image);
            iSize = static_cast<size_t>(status.st_size);
            iStride = stride;
            iCount = iSize / stride;
            madvise(image, iSize, MADV_RANDOM);
        }
    }
    close(fd);
}

const unsigned char* GifLineValues::Find(uint64_t offset, size_t& hint) const {
    // The lines are listed in input order, by increasing offset; records are
    // mostly asked for in much the same order: the search starts with the
    // entries after the one the caller found last, in steps that double.
    auto at = [&](size_t entry) {
        uint64_t value = 0;
        for (int b = 7; b >= 0; --b) value = value << 8 | pImage[entry * iStride + static_cast<size_t>(b)];
        return value;
    };
    size_t low = 0, high = iCount;
    const size_t next = hint;
    if (next < iCount) {
        if (at(next) <= offset) {
            low = next;
            size_t step = 1;
            while (low + step < iCount && at(low + step) <= offset) {
                low += step;
                step *= 2;
            }
            high = std::min(iCount, low + step);
        } else {
            high = next;
        }
    }
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        const unsigned char* entry = pImage + middle * iStride;
        const uint64_t found = at(middle);
        if (found == offset) {
            hint = middle + 1;
            return entry[8] == 1 ? entry + 9 : nullptr;
        }
        if (found < offset)
            low = middle + 1;
        else
            high = middle;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// The sort index

unsigned GifSortKeyLength(const GifSpec& spec) {
    if (spec.PrimaryKeyField)
        return static_cast<unsigned>(spec.Fields[static_cast<size_t>(spec.PrimaryKeyField) - 1].Width);
    return spec.ArfFileLevel == ArfFileLevel_Group ? 16 : 8;
}

std::unique_ptr<DbIndex> NewPrimaryKeyIndex(const GifSpec& spec) {
    const unsigned width = GifSortKeyLength(spec);
    if (width > kGifMaxPrimaryKeySize) {
        WriteErrorLog(StringPrintf("miMaxPkSize buffer too small: %d < %u", kGifMaxPrimaryKeySize, width));
        return nullptr;
    }
    return std::make_unique<DbIndex>(kGifSortIndexBase, kGifSortIndexNumber, width, 8,
                                     spec.AllowDuplicates ? DbIndex::duplicates_allowed : DbIndex::unique_keys, 100);
}

std::unique_ptr<DbIndex> NewLocalityKeyIndex(const GifSpec& spec) {
    return std::make_unique<DbIndex>(kGifSortIndexBase, kGifSortIndexNumber, GifSortKeyLength(spec), 8,
                                     DbIndex::duplicates_allowed, 100);
}

void LocalityKeyOfLine(const GifSpec& spec, const char* locality, const char* street, unsigned char* key) {
    PutKeyText(key, locality, true);
    if (spec.ArfFileLevel == ArfFileLevel_Group) PutKeyText(key + 8, street, true);
}

// ---------------------------------------------------------------------------
// The reference file's records

GifArfRecords::GifArfRecords(const GifSpec& spec, bool compressedPoints, int localityWidth, bool nzLayout)
    : oSpec(spec), bCompressed(compressedPoints), iLocalityWidth(localityWidth), bNz(nzLayout) {}

GifArfRecords::~GifArfRecords() {
    if (pPoints) fclose(pPoints);
}

int GifArfRecords::Open(bool localitiesOfGroups, const GifArfRecords* shared) {
    const std::string& arf = oSpec.Arf;
    bLocalitiesOfGroups = localitiesOfGroups && oSpec.ArfFileLevel == ArfFileLevel_Group;
    int rc = 0;
    if (oSpec.ArfFileLevel == ArfFileLevel_Point) {
        if (bCompressed) {
            const std::string path = arf + "Point.cdb";
            pPoints = fopen(path.c_str(), "rb");
            unsigned char count[4];
            if (!pPoints) {
                perror(path.c_str());
                return -62;
            }
            if (fread(count, 1, 4, pPoints) != 4) return -62;
            iCount = static_cast<int>(ReadLittleEndian32(count));
            if (shared && shared->pPointImage) {
                pPointImage = shared->pPointImage;
                iPointImageSize = shared->iPointImageSize;
            } else {
                char error[256];
                if (oPointMapping.Open(path.c_str(), nullptr, FILEMAPPING_READONLY, error) != 0) {
                    oPointMapping.Close();
                } else {
                    pPointImage = static_cast<const unsigned char*>(oPointMapping.GetMemoryPointer());
                    iPointImageSize = static_cast<size_t>(oPointMapping.FileSize());
                }
            }
        } else {
            if ((rc = oPoints.Open((arf + "GnafPoint").c_str(), VBase::read_memory)) != 0) {
                fprintf(stderr, "Error in opening %s\n", "GnafPoint");
                return rc;
            }
            iCount = static_cast<int>(oPoints.RecCount());
        }
    }
    if (oSpec.ArfFileLevel == ArfFileLevel_Group) {
        const std::string path = arf + "Group";
        if ((rc = oGroups.Open(path.c_str(), VBase::read_memory)) != 0) {
            fprintf(stderr, "Error in opening %s.db/p\n", path.c_str());
            return rc;
        }
        iCount = static_cast<int>(oGroups.RecCount());
        if (iCount > 0 && (rc = GetGroupDbFormat(oGroups, iGroupWidth)) != 0) return rc;
    }
    if (oSpec.ArfFileLevel == ArfFileLevel_Locality || bLocalitiesOfGroups) {
        const std::string path = arf + "Locality";
        if ((rc = oLocalities.Open(path.c_str(), VBase::read_memory)) != 0) {
            fprintf(stderr, "Error in opening %s.db/p\n", path.c_str());
            return rc;
        }
        if (oSpec.ArfFileLevel == ArfFileLevel_Locality) iCount = static_cast<int>(oLocalities.RecCount());
    }
    const std::string codes = arf + "Code.cpr";
    if (!bCompressed || access(codes.c_str(), F_OK) == 0 || oSpec.ArfFileLevel != ArfFileLevel_Point) {
        if ((rc = LoadArfCodeRecs(arf.c_str(), oCodes)) != 0) {
            fprintf(stderr, "Error %d in loading %s\n\n", rc, codes.c_str());
            return rc;
        }
    } else if ((rc = oCodes.LoadWithDefault()) != 0) {
        return rc;
    }
    return 0;
}

int GifArfRecords::Read(int n, PointRec& point, GroupRec& group, LocalityRec& locality) {
    unsigned char buffer[kArfRecordBuffer];
    int usable = 0, rc = 0;
    switch (oSpec.ArfFileLevel) {
        case ArfFileLevel_Point:
            if (bCompressed && pPointImage)
                return ReadPointCdbRecord(iCount, pPointImage, iPointImageSize, n, point, &oCodes);
            if (bCompressed) return ReadPointCdbRecord(iCount, pPoints, n, point, &oCodes);
            if ((rc = oPoints.ReadRec(n, reinterpret_cast<char*>(buffer), 255, 0, &usable)) != 0) return rc;
            return point.ReadGnafCompressed(buffer, std::min(usable, 255), oCodes);
        case ArfFileLevel_Group: {
            if ((rc = ReadArfRecord(oGroups, n, buffer, iGroupWidth, usable)) != 0) return rc;
            if ((rc = group.ReadCompressed(buffer, usable, iGroupWidth, oCodes)) != 0) return rc;
            if (!bLocalitiesOfGroups) return 0;
            int number = 0;
            if ((rc = FindLocalityOfGroup(n, number, oLocalities)) != 0) return rc;
            if ((rc = ReadArfRecord(oLocalities, number, buffer, 3, usable)) != 0) return rc;
            return locality.ReadCompressed(buffer, usable, oCodes, iLocalityWidth, bNz);
        }
        default:
            if ((rc = ReadArfRecord(oLocalities, n, buffer, 3, usable)) != 0) return rc;
            return locality.ReadCompressed(buffer, usable, oCodes, iLocalityWidth, bNz);
    }
}

// ---------------------------------------------------------------------------
// Finding the lines of a record

GifRawFinder::~GifRawFinder() = default;

int GifRawFinder::OpenIndex(std::string& error, const GifRawFinder* shared) {
    // The sort index is the file of its records in key order (key, then the
    // line's offset), searched in place.
    iKeyLength = GifSortKeyLength(oSpec);
    if (iKeyLength > kGifMaxPrimaryKeySize) return -974;
    iEntryLength = iKeyLength + 8;
    if (shared && shared->pEntries) {
        pEntries = shared->pEntries;
        iCount = shared->iCount;
        return 0;
    }
    const std::string path = kGifSortIndexPath;
    errno = 0;
    if (oIndexMapping.Open(path.c_str(), nullptr, FILEMAPPING_READONLY, nullptr) != 0 ||
        oIndexMapping.FileSize() <= 0) {
        error = std::string(strerror(errno ? errno : ENOENT)) + ". " + path;
        oIndexMapping.Close();
        return ERR_DBINDEX_OPEN;
    }
    const uint64_t size = static_cast<uint64_t>(oIndexMapping.FileSize());
    if (size % iEntryLength != 0) {
        error = "Invalid index file. " + path;
        oIndexMapping.Close();
        return ERR_DBINDEX_SYSTEM;
    }
    pEntries = static_cast<const unsigned char*>(oIndexMapping.GetMemoryPointer());
    iCount = static_cast<int64_t>(size / iEntryLength);
    return 0;
}

int64_t GifRawFinder::IndexCount() const {
    return iCount;
}

const unsigned char* GifRawFinder::Entry(int64_t position) const {
    return position >= 0 && position < iCount ? pEntries + static_cast<size_t>(position) * iEntryLength
                                              : nullptr;
}

// The first entry of the key, or -1.
int64_t GifRawFinder::FindFirst(const unsigned char* key) const {
    int64_t low = 0, high = iCount;
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        if (memcmp(Entry(middle), key, iKeyLength) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low < iCount && memcmp(Entry(low), key, iKeyLength) == 0 ? low : -1;
}

bool GifRawFinder::SameRecord(const GroupRec& group, const LocalityRec& locality) const {
    auto field = [&](int n) { return n ? oLines.Field(n - 1) : ""; };
    if (strcasecmp(field(oSpec.LocalityField), locality.LocalityName) != 0) return false;
    if (strcasecmp(field(oSpec.StateField), locality.State) != 0) return false;
    const int postcode = atoi(field(oSpec.PostcodeField));
    if (postcode != 0 && postcode != locality.Postcode) return false;
    if (oSpec.ArfFileLevel != ArfFileLevel_Group) return true;
    if (strcasecmp(field(oSpec.StreetNameField), group.StreetName) != 0) return false;
    std::string type = field(oSpec.StreetTypeField);
    for (const auto& t : oSpec.StreetTypeTranslation)
        if (t.first == type) {
            type = t.second;
            break;
        }
    return strcasecmp(type.c_str(), group.StreetType) == 0 &&
           strcasecmp(field(oSpec.StreetSuffixField), group.StreetSuffix) == 0;
}

// Records mostly come in the order of their keys: the entry after the last
// one found is tried before a search. It is taken only when it holds the key
// and the entry before it does not, which makes it the first entry of the key,
// the one a search finds.
bool GifRawFinder::FirstAtHint(const unsigned char* key) {
    const unsigned char* at = Entry(iHint);
    if (!at || memcmp(at, key, iKeyLength) != 0) return false;
    if (iHint > 0 && memcmp(Entry(iHint - 1), key, iKeyLength) == 0) return false;
    iPosition = iHint;
    return true;
}

int GifRawFinder::First(const PointRec& point, const GroupRec& group, const LocalityRec& locality,
                        bool compressedPoints, bool& found) {
    found = false;
    if (oSpec.PrimaryKeyField) {
        char text[160];
        switch (oSpec.ArfFileLevel) {
            case ArfFileLevel_Point:
                if (compressedPoints) {
                    // The decimal digits of the number (as "%llu"), once for every point.
                    char digits[24];
                    char* at = digits + sizeof digits;
                    unsigned long long dpid = point.Dpid;
                    do {
                        *--at = static_cast<char>('0' + dpid % 10);
                        dpid /= 10;
                    } while (dpid);
                    const size_t length = static_cast<size_t>(digits + sizeof digits - at);
                    memcpy(text, at, length);
                    text[length] = 0;
                } else
                    snprintf(text, 128, "%s", point.AddressId);
                break;
            case ArfFileLevel_Group:
                snprintf(text, 128, "%s", group.GroupDID);
                break;
            default:
                snprintf(text, 128, "%s", locality.LocalityDID);
                break;
        }
        const int field = oSpec.PrimaryKeyField - 1;
        if (!text[0] || GifBuilder::CompressField(oSpec, field, text, aKey, kGifMaxPrimaryKeySize, false) != 0)
            return 0;
        if (!FirstAtHint(aKey) && (iPosition = FindFirst(aKey)) < 0) return 0;
        iHint = iPosition + 1;
        return oLines.ReadAt(GetOffset(Entry(iPosition) + iKeyLength), found);
    }
    PutKeyText(aKey, locality.LocalityName, false);
    if (oSpec.ArfFileLevel == ArfFileLevel_Group) PutKeyText(aKey + 8, group.StreetName, false);
    if ((iPosition = FindFirst(aKey)) < 0) return 0;
    --iPosition;
    return Next(group, locality, found);
}

int GifRawFinder::Next(const GroupRec& group, const LocalityRec& locality, bool& found) {
    found = false;
    for (;;) {
        const unsigned char* entry = Entry(++iPosition);
        if (!entry) return 0;
        if (memcmp(entry, aKey, iKeyLength) != 0) {
            iHint = iPosition;
            return 0;
        }
        if (int rc = oLines.ReadAt(GetOffset(entry + iKeyLength), found)) return rc;
        if (oSpec.PrimaryKeyField) return 0;
        if (found && SameRecord(group, locality)) return 0;
        found = false;
    }
}

// ---------------------------------------------------------------------------
// The offsets of the input's records

GifLineStarts::~GifLineStarts() {
    if (pImage) munmap(const_cast<char*>(pImage), iSize);
}

bool GifLineStarts::Open() {
    const int fd = open(oSpec.Path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        void* image = mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (image != MAP_FAILED) {
            pImage = static_cast<const char*>(image);
            iSize = static_cast<size_t>(status.st_size);
            madvise(image, iSize, MADV_SEQUENTIAL);
        }
    }
    close(fd);
    if (!pImage) return false;
    size_t length = 0;
    if (oSpec.FieldNamesOnFirstLine) {
        NextLine(length);
        ++iLine;
    }
    return true;
}

bool GifLineStarts::NextRecord(uint64_t& offset, const char*& text, size_t& length, int64_t& lineNumber) {
    for (;;) {
        if (iAt >= iSize) return false;
        offset = iAt;
        text = pImage + iAt;
        NextLine(length);
        lineNumber = ++iLine;
        if (length > 0 || oSpec.FieldCount <= 1) return true;
    }
}

bool GifLineStarts::Next(size_t length, uint64_t& offset) {
    for (;;) {
        if (iAt >= iSize) return false;
        offset = iAt;
        size_t found = 0;
        NextLine(found);
        if (found > 0 || oSpec.FieldCount <= 1) return found == length;
    }
}

void GifLineStarts::NextLine(size_t& length) {
    const char* start = pImage + iAt;
    const char* end = pImage + iSize;
    const char* lf = static_cast<const char*>(memchr(start, '\n', static_cast<size_t>(end - start)));
    const char* stop = lf ? lf : end;
    iAt = lf ? static_cast<size_t>(lf - pImage) + 1 : iSize;
    if (stop > start && stop[-1] == '\r') --stop;
    length = static_cast<size_t>(stop - start);
}

std::string SplitRawLine(const GifSpec& spec, const char* raw, size_t length, int64_t lineNumber, std::string& text,
                         std::vector<char*>& fields) {
    text.assign(raw, length);
    text.append(static_cast<size_t>(spec.FieldCount) + 2, '\0');
    fields.assign(static_cast<size_t>(spec.FieldCount) + 1, nullptr);
    int present = 0;
    if (!spec.SplitLine(text.data(), fields.data(), false, true, &present))
        return StringPrintf("Line %lld of file '%s' badly formatted", static_cast<long long>(lineNumber), spec.Path);
    if (spec.Delimiter && present < spec.FieldCount)
        return StringPrintf("Line %lld of file '%s' has %d of its %d fields", static_cast<long long>(lineNumber),
                            spec.Path, present, spec.FieldCount);
    return std::string();
}

// ---------------------------------------------------------------------------
// Lines worked on side by side

namespace {

// One input line of the indexing pass: its fields, and what is worked out
// from them alone.
struct IndexedLine {
    const char* Raw = nullptr;  // the line in the mapped input, when given so
    size_t RawLength = 0;
    bool Refused = false;  // the line does not split, or lacks fields
    std::string Reason;
    std::string Text;            // the fields, each ended by a zero
    std::vector<size_t> Starts;  // of each field in Text
    long Number = 0;             // from 1 among the records
    int64_t LineNumber = 0;      // in the file
    uint64_t Offset = 0;
    int Code = 0;
    bool NoKey = false;  // the key field is empty
    unsigned char Key[kGifMaxPrimaryKeySize + 8] = {};
    std::vector<unsigned char> Image;  // the stored fixed-width values
    size_t ImageLength = 0;
    // Whether each distinct-value index is given the line's value: not when
    // the thread that worked on the line had seen it already (the index
    // would drop it).
    std::vector<unsigned char> Fresh;
    bool AsStored = true;
    std::string Report;  // lines of the discrepancy report
    long Discrepancies = 0, Notes = 0;
    std::vector<std::string> Logs;

    const char* Field(int i) const {
        return i >= 0 && static_cast<size_t>(i) < Starts.size() && Starts[static_cast<size_t>(i)] != std::string::npos
                   ? Text.data() + Starts[static_cast<size_t>(i)]
                   : "";
    }
};

// What the thread that worked on a batch of lines made of it for the thread
// that adds them: when every line is plain (taken, no message, no report),
// the batch's sort records in line order, added at once.
struct BatchSummary {
    bool Plain = false;
    std::vector<unsigned char> SortRecords;
    long Notes = 0;
};

// What a thread that works on lines keeps from line to line: the stored
// forms it has made and the values it has given each distinct-value index.
struct LineWork {
    explicit LineWork(const GifSpec& spec) : Memo(spec) {}
    GifValueMemo Memo;
    std::vector<AddedValues> Added;
};

// Takes the records in turn, works on them in batches on threads of their
// own (compute, with what each thread keeps) and hands them back in order
// (apply) on the thread that adds them.
class GifLineWorkers {
  public:
    using Compute = std::function<void(IndexedLine&, LineWork&)>;
    using Apply = std::function<int(const IndexedLine&)>;
    // Applies a plain batch at once: 0 or a code.
    using ApplyPlain = std::function<int(const IndexedLine*, size_t, const BatchSummary&)>;
    // What is done with a batch once its lines are worked on, on the thread
    // that worked on them, in no particular order of batches.
    using Worked = std::function<void(const IndexedLine*, size_t, BatchSummary&)>;

    GifLineWorkers(size_t fields, size_t imageRoom, Compute compute, Worked worked, Apply apply,
                   ApplyPlain plain, const GifSpec& spec)
        : iFields(fields),
          iImageRoom(imageRoom),
          fCompute(std::move(compute)),
          fWorked(std::move(worked)),
          fApply(std::move(apply)),
          fApplyPlain(std::move(plain)),
          oOwnWork(spec) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned count = std::min(5u, cores > 2 ? cores - 2 : 1u);
        // Fewer threads when some cannot start; with none the batches are
        // worked on by the thread that adds them.
        for (unsigned t = 0; t < count; ++t) try {
            vThreads.emplace_back([this, &spec] {
                LineWork work(spec);
                for (;;) {
                    Batch* batch = nullptr;
                    {
                        std::unique_lock<std::mutex> lock(oMutex);
                        oChanged.wait(lock, [&] { return bQuit || !vTodo.empty(); });
                        if (bQuit) return;
                        batch = vTodo.front();
                        vTodo.pop_front();
                    }
                    for (size_t k = 0; k < batch->Count; ++k) fCompute(batch->Lines[k], work);
                    fWorked(batch->Lines.data(), batch->Count, batch->Summary);
                    std::lock_guard<std::mutex> lock(oMutex);
                    batch->Done = true;
                    oChanged.notify_all();
                }
            });
        } catch (const std::system_error&) {
            break;
        }
    }
    ~GifLineWorkers() { Stop(); }
    GifLineWorkers(const GifLineWorkers&) = delete;
    GifLineWorkers& operator=(const GifLineWorkers&) = delete;

    // Takes the line (split by the threads); a full batch goes to the
    // threads, and the batches done by then are applied. 0 or the code of apply.
    int Add(const char* raw, size_t length, long number, int64_t lineNumber, uint64_t offset) {
        if (!pFilling) {
            pFilling = Spare();
            pFilling->Count = 0;
            pFilling->Done = false;
        }
        IndexedLine& line = pFilling->Lines[pFilling->Count++];
        line.Raw = raw;
        line.RawLength = length;
        line.Number = number;
        line.LineNumber = lineNumber;
        line.Offset = offset;
        if (pFilling->Count < kBatch) return 0;
        Submit();
        return Drain(false);
    }
    // Applies every record given so far: 0 or the code of apply.
    int Flush() {
        if (pFilling && pFilling->Count) Submit();
        return Drain(true);
    }
    int Finish() {
        const int rc = Flush();
        Stop();
        return rc;
    }
    // The next record's text, length, line number and offset; false at the end.
    using Next = std::function<bool(const char*&, size_t&, int64_t&, uint64_t&)>;
    // Takes every record next gives on a thread of its own, which fills the
    // batches, while this one applies them: 0 or the code of apply (lines:
    // the records taken). False when no thread could start: nothing is taken.
    bool Feed(const Next& next, long& lines, int& rc) {
        if (vThreads.empty()) return false;
        auto feed = [&] {
            bool more = true;
            while (more) {
                std::unique_ptr<Batch> batch;
                {
                    std::unique_lock<std::mutex> lock(oMutex);
                    oChanged.wait(lock, [&] { return bStopFeeding || vInOrder.size() < kInFlight; });
                    if (bStopFeeding) break;
                    if (!vSpare.empty()) {
                        batch = std::move(vSpare.back());
                        vSpare.pop_back();
                    }
                }
                if (!batch) batch = NewBatch();
                batch->Count = 0;
                batch->Done = false;
                while (batch->Count < kBatch) {
                    IndexedLine& line = batch->Lines[batch->Count];
                    if (!(more = next(line.Raw, line.RawLength, line.LineNumber, line.Offset))) break;
                    line.Number = ++lines;
                    ++batch->Count;
                }
                std::lock_guard<std::mutex> lock(oMutex);
                if (batch->Count) {
                    vTodo.push_back(batch.get());
                    vInOrder.push_back(std::move(batch));
                } else {
                    vSpare.push_back(std::move(batch));
                }
                oChanged.notify_all();
            }
            std::lock_guard<std::mutex> lock(oMutex);
            bFed = true;
            oChanged.notify_all();
        };
        std::thread feeder;
        try {
            feeder = std::thread(feed);
        } catch (const std::system_error&) {
            return false;
        }
        rc = 0;
        for (;;) {
            std::unique_ptr<Batch> batch;
            {
                std::unique_lock<std::mutex> lock(oMutex);
                oChanged.wait(lock, [&] { return vInOrder.empty() ? bFed : vInOrder.front()->Done; });
                if (vInOrder.empty()) break;
                batch = std::move(vInOrder.front());
                vInOrder.pop_front();
            }
            rc = ApplyBatch(*batch);
            std::lock_guard<std::mutex> lock(oMutex);
            vSpare.push_back(std::move(batch));
            if (rc) bStopFeeding = true;
            oChanged.notify_all();
            if (rc) break;
        }
        feeder.join();
        Stop();
        return true;
    }

  private:
    static constexpr size_t kBatch = 1024, kPending = 6, kPrefetch = 4, kInFlight = 16;
    // The line itself first, then (once it is here) the values it points to.
    static void PrefetchLine(const IndexedLine& line) {
        for (size_t at = 0; at < sizeof line; at += 64) __builtin_prefetch(reinterpret_cast<const char*>(&line) + at);
    }
    static void PrefetchValues(const IndexedLine& line) {
        __builtin_prefetch(line.Image.data());
        __builtin_prefetch(line.Fresh.data());
    }
    struct Batch {
        std::vector<IndexedLine> Lines;
        BatchSummary Summary;
        size_t Count = 0;
        bool Done = false;
    };

    std::unique_ptr<Batch> Spare() {
        if (!vSpare.empty()) {
            std::unique_ptr<Batch> batch = std::move(vSpare.back());
            vSpare.pop_back();
            return batch;
        }
        return NewBatch();
    }
    std::unique_ptr<Batch> NewBatch() const {
        auto batch = std::make_unique<Batch>();
        batch->Lines.resize(kBatch);
        for (IndexedLine& line : batch->Lines) line.Image.assign(iImageRoom, 0);
        return batch;
    }
    void Submit() {
        if (vThreads.empty()) {
            for (size_t k = 0; k < pFilling->Count; ++k) fCompute(pFilling->Lines[k], oOwnWork);
            fWorked(pFilling->Lines.data(), pFilling->Count, pFilling->Summary);
            pFilling->Done = true;
            vInOrder.push_back(std::move(pFilling));
            return;
        }
        std::lock_guard<std::mutex> lock(oMutex);
        vTodo.push_back(pFilling.get());
        vInOrder.push_back(std::move(pFilling));
        oChanged.notify_all();
    }
    // Applies the batches done at the front; all of them when wait is set,
    // or while too many are pending.
    int Drain(bool wait) {
        while (!vInOrder.empty()) {
            {
                std::unique_lock<std::mutex> lock(oMutex);
                if (!vInOrder.front()->Done) {
                    if (!wait && vInOrder.size() < kPending) return 0;
                    oChanged.wait(lock, [&] { return vInOrder.front()->Done; });
                }
            }
            std::unique_ptr<Batch> batch = std::move(vInOrder.front());
            vInOrder.pop_front();
            if (int rc = ApplyBatch(*batch)) return rc;
            vSpare.push_back(std::move(batch));
        }
        return 0;
    }
    int ApplyBatch(const Batch& batch) {
        if (batch.Summary.Plain) return fApplyPlain(batch.Lines.data(), batch.Count, batch.Summary);
        for (size_t k = 0; k < batch.Count; ++k) {
            // The lines were written on other processors: what the next
            // ones hold is fetched while this one is applied.
            if (k + 2 * kPrefetch < batch.Count) PrefetchLine(batch.Lines[k + 2 * kPrefetch]);
            if (k + kPrefetch < batch.Count) PrefetchValues(batch.Lines[k + kPrefetch]);
            if (int rc = fApply(batch.Lines[k])) return rc;
        }
        return 0;
    }
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(oMutex);
            bQuit = true;
            oChanged.notify_all();
        }
        for (std::thread& t : vThreads) t.join();
        vThreads.clear();
    }

    size_t iFields, iImageRoom;
    Compute fCompute;
    Worked fWorked;
    Apply fApply;
    ApplyPlain fApplyPlain;
    std::mutex oMutex;
    std::condition_variable oChanged;
    std::vector<std::thread> vThreads;
    std::deque<Batch*> vTodo;
    std::deque<std::unique_ptr<Batch>> vInOrder;
    std::vector<std::unique_ptr<Batch>> vSpare;
    std::unique_ptr<Batch> pFilling;
    LineWork oOwnWork;  // for batches worked on here
    bool bQuit = false;
    bool bStopFeeding = false, bFed = false;
};

}  // namespace

// ---------------------------------------------------------------------------
// The pass

GifPendingIndexes::GifPendingIndexes() = default;
GifPendingIndexes::~GifPendingIndexes() { Wait(); }

void GifPendingIndexes::Start(std::vector<std::unique_ptr<DbIndex>> indexes, const std::string& path) {
    Wait();
    vIndexes = std::move(indexes);
    sPath = path;
    auto work = [this] {
        std::vector<DbIndex*> finishing;
        for (auto& index : vIndexes) finishing.push_back(index.get());
        vCodes = FinishIndexes(finishing);
    };
    try {
        oThread = std::thread(work);
    } catch (const std::system_error&) {
        work();
    }
}

int GifPendingIndexes::Wait() {
    if (oThread.joinable()) oThread.join();
    // Closed: the files are whole for those who read them next.
    vIndexes.clear();
    int rc = 0;
    for (int code : vCodes)
        if (code) {
            WriteErrorLog(StringPrintf("Error %d in sorting %s", code, sPath.c_str()));
            rc = code;
            break;
        }
    vCodes.clear();
    return rc;
}

int GifBuilder::IndexRawInput(GifSpec& spec, GifPendingIndexes* pending) {
    const size_t n = spec.Fields.size();
    std::vector<GifFieldDef> decoders(n);
    for (size_t i = 0; i < n; ++i) {
        const GifSpecField& f = spec.Fields[i];
        GifFieldDef& d = decoders[i];
        d.Type = f.Type;
        d.Precision = f.Precision;
        d.Width = static_cast<uint32_t>(f.Width);
        d.Coder = f.Coder;
        if (spec.DistinguishNullFromZero && f.Width >= 1 && f.Width <= 8) {
            if (f.Type == GifFieldType_Int || f.Type == GifFieldType_FixedFloat)
                d.NullValue = Db3File::GetZeroValue(f.Width, false);
            else if (f.Type == GifFieldType_SignedInt || f.Type == GifFieldType_SignedFixedFloat)
                d.NullValue = Db3File::GetZeroValue(f.Width, true);
        }
    }
    const std::string reportPath = GifDiscrepancyReportPath(spec.ArfFileLevel);
    FILE* report = fopen(reportPath.c_str(), "w");
    if (!report) {
        perror(reportPath.c_str());
        return -68;
    }
    fprintf(report, "Record\tField\tInputValue\tStoredValue\n");
    long discrepancies = 0, numericNotes = 0;
    // The stored values of each line for Create.
    // (each line's at its place, by its number, written by the thread that
    // worked on it; the file is dropped when any could not be).
    int lineValues = -1;
    std::atomic<bool> lineValuesLost{false};
    const size_t lineStride = static_cast<size_t>(spec.RecordLength) + 9;
    remove(kGifLineValuesPath);
    auto finish = [&](int code) {
        fclose(report);
        if (discrepancies == 0) remove(reportPath.c_str());
        if (lineValues >= 0 && (close(lineValues) != 0 || code != 0 || lineValuesLost.load()))
            remove(kGifLineValuesPath);
        lineValues = -1;
        return code;
    };

    DataSourceReader reader(spec);
    int rc = reader.Open();
    if (rc) return finish(rc == ERR_DATASOURCE_OPEN ? -68 : rc == ERR_DATASOURCE_OUT_OF_MEMORY ? -999 : rc);

    std::unique_ptr<DbIndex> sort;
    if (!spec.FileAlreadySorted) {
        sort = spec.PrimaryKeyField ? NewPrimaryKeyIndex(spec) : NewLocalityKeyIndex(spec);
        if (!sort) return finish(-974);
    }
    std::vector<std::unique_ptr<DbIndex>> values(1);
    if (!spec.HasVariableLengthField())
        values[0] = std::make_unique<DbIndex>(kGifValueIndexBase, 0, static_cast<unsigned>(spec.RecordLength), 0,
                                              DbIndex::unique_drop_duplicates, 100);
    std::vector<int> valueIndexOf(n, -1);
    int k = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!spec.Fields[i].Grouping) continue;
        if (++k > kGifMaxGroupedFields) {
            fprintf(stderr, "\nToo many output fields (>%d)\n", kGifMaxGroupedFields);
            return finish(-69);
        }
        values.emplace_back();
        if (!IsVariableLengthType(spec.Fields[i].Type)) {
            values.back() = std::make_unique<DbIndex>(kGifValueIndexBase, static_cast<unsigned>(k),
                                                      static_cast<unsigned>(spec.Fields[i].Width), 0,
                                                      DbIndex::unique_drop_duplicates, 100);
            valueIndexOf[i] = k;
        }
    }
    const unsigned extra = spec.PrimaryKeyField ? (spec.KeepInputOrder ? 4 : 0) : 2;
    if (sort) {
        if ((rc = sort->OpenCreate(kSortMemory, extra)) != 0) {
            fprintf(stderr, "Error %d in opening index '%s'\n", rc, kGifSortIndexPath);
            return finish(rc);
        }
    }
    for (size_t v = 0; v < values.size(); ++v)
        if (values[v] && (rc = values[v]->OpenCreate(kValueMemory, 0)) != 0) {
            fprintf(stderr, "Error %d in opening index '%s.in%zd'\n", rc, kGifValueIndexBase, v);
            return finish(rc);
        }

    std::vector<unsigned char> image(static_cast<size_t>(spec.RecordLength) + 8);
    if (sort || spec.FileAlreadySorted)
        lineValues = open(kGifLineValuesPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    unsigned char offset[8];
    long lines = 0;
    const int keyField = spec.PrimaryKeyField - 1;
    const unsigned keyLength = GifSortKeyLength(spec);

    // What a line gives that does not depend on the lines before it: its
    // sort key, the stored form of its fixed-width values, their checks, and
    // the error-log lines of all that (kept to be written in turn).
    // The fields of a line given raw, as DataSourceReader splits them.
    auto split = [&](IndexedLine& line) {
        thread_local std::vector<char*> fields;
        line.Reason = SplitRawLine(spec, line.Raw, line.RawLength, line.LineNumber, line.Text, fields);
        line.Refused = !line.Reason.empty();
        if (line.Refused) return;
        line.Starts.assign(n, std::string::npos);
        for (size_t i = 0; i < n; ++i)
            if (i + 1 < fields.size() && fields[i + 1]) line.Starts[i] = static_cast<size_t>(fields[i + 1] - line.Text.data());
    };
    auto compute = [&](IndexedLine& line, LineWork& work) {
        GifValueMemo& memo = work.Memo;
        if (line.Raw) {
            split(line);
            if (line.Refused) return;
        }
        line.Code = 0;
        line.NoKey = false;
        line.Report.clear();
        line.Discrepancies = line.Notes = 0;
        line.AsStored = true;
        line.Logs.clear();
        std::vector<std::string>* before = DeferGifErrorLog(&line.Logs);
        line.Code = [&]() -> int {
            char decoded[300];  // a failed decode leaves it as it was
            decoded[0] = 0;
            unsigned char stored[264];
            unsigned char* key = line.Key;
            if (sort) {
                if (spec.PrimaryKeyField) {
                    const char* value = line.Field(keyField);
                    if (!*value) {
                        line.NoKey = true;
                        return 0;
                    }
                    if (int rc = CompressField(spec, keyField, value, key, kGifMaxPrimaryKeySize + 8, true)) return rc;
                    if (spec.KeepInputOrder) WriteBigEndian32(key + keyLength, static_cast<uint32_t>(line.Number));
                    const GifFieldDef& decoder = decoders[static_cast<size_t>(keyField)];
                    if (!StoredNumberIsText(decoder, key, keyLength, value) &&
                        (GifFile::DecodeFixedValue(decoder, key, keyLength, decoded, sizeof decoded) != 0 ||
                         strcmp(decoded, value) != 0)) {
                        line.Report += StringPrintf("%ld\t%s\t%s\t%s\n", line.Number, FieldName(spec, keyField).c_str(),
                                                    value, decoded);
                        ++line.Discrepancies;
                    }
                } else {
                    const char* locality = spec.LocalityField ? line.Field(spec.LocalityField - 1) : "";
                    if (!*locality) {
                        line.NoKey = true;
                        return 0;
                    }
                    LocalityKeyOfLine(spec, locality, spec.StreetNameField ? line.Field(spec.StreetNameField - 1) : "",
                                      key);
                    int postcode = spec.PostcodeField ? atoi(line.Field(spec.PostcodeField - 1)) : 0;
                    uint16_t low = static_cast<uint16_t>(postcode);
                    if (low == 0) low = 0xFFFF;
                    WriteLittleEndian16(key + keyLength, low);
                }
            }
            size_t at = 0;
            for (size_t i = 0; i < n; ++i) {
                const GifSpecField& f = spec.Fields[i];
                if (!f.Grouping) continue;
                const size_t width = static_cast<size_t>(f.Width);
                if (IsVariableLengthType(f.Type)) {
                    memset(line.Image.data() + at, 0, width);
                    at += width;
                    continue;
                }
                const char* value = line.Field(static_cast<int>(i));
                const char* decodedText = decoded;
                bool exact = false;  // the stored value known to decode to the text
                if (const GifValueMemo::Entry* known = memo.Find(i, value)) {
                    memcpy(stored, known->Stored.data(), width);
                    decodedText = known->Decoded.c_str();
                } else {
                    if (int rc = CompressField(spec, static_cast<int>(i), value, stored, 260, true)) return rc;
                    exact = StoredNumberIsText(decoders[i], stored, width, value);
                    if (!exact) {
                        if (GifFile::DecodeFixedValue(decoders[i], stored, width, decoded, sizeof decoded) != 0)
                            decoded[0] = 0;
                        memo.Add(i, value, stored, width, decoded);
                    }
                }
                if (!exact && strcmp(decodedText, value) != 0) {
                    bool same = false;
                    if (f.Type == GifFieldType_Int || f.Type == GifFieldType_SignedInt)
                        same = IsIntegerText(value) && atoll(decodedText) == atoll(value);
                    else if (f.Type == GifFieldType_FixedFloat || f.Type == GifFieldType_SignedFixedFloat)
                        same = SameNumberAtPrecision(decodedText, value, f.Precision);
                    if (same) {
                        ++line.Notes;
                    } else {
                        line.Report += StringPrintf("%ld\t%s\t%s\t%s\n", line.Number,
                                                    FieldName(spec, static_cast<int>(i)).c_str(), value, decodedText);
                        ++line.Discrepancies;
                    }
                }
                // Create may take the line's values as stored here: not when
                // a number was refused (logged, stored as zeros) or a text is
                // long enough to be cut when lines are combined.
                if (IsNumericFieldType(f.Type) &&
                    ((*value && IsAllZero(stored, width)) ||
                     strnlen(value, static_cast<size_t>(kGifMaxAccumulated) + 1) > static_cast<size_t>(kGifMaxAccumulated)))
                    line.AsStored = false;
                memcpy(line.Image.data() + at, stored, width);
                at += width;
            }
            line.ImageLength = at;
            // Lines come to a thread in their order: a value it has seen was
            // given by an earlier line, added before this one.
            work.Added.resize(values.size());
            line.Fresh.assign(values.size(), 0);
            at = 0;
            for (size_t i = 0; i < n; ++i) {
                const GifSpecField& f = spec.Fields[i];
                if (!f.Grouping) continue;
                const size_t width = static_cast<size_t>(f.Width);
                if (valueIndexOf[i] >= 0) {
                    const size_t v = static_cast<size_t>(valueIndexOf[i]);
                    const unsigned char* value = line.Image.data() + at;
                    line.Fresh[v] = work.Added[v].Add(value, width, HashStoredValue(value, width));
                }
                at += width;
            }
            if (values[0]) line.Fresh[0] = work.Added[0].Add(line.Image.data(), at, HashStoredValue(line.Image.data(), at));
            return 0;
        }();
        DeferGifErrorLog(before);
    };
    // The new values of lines worked on, given to the distinct-value indexes
    // (each the sorted set of its values, whatever the order they come in)
    // by the threads that worked on them, an index at a time.
    std::vector<size_t> valueAt(values.size(), 0);
    {
        size_t at = 0;
        for (size_t i = 0; i < n; ++i) {
            const GifSpecField& f = spec.Fields[i];
            if (!f.Grouping) continue;
            if (valueIndexOf[i] >= 0) valueAt[static_cast<size_t>(valueIndexOf[i])] = at;
            at += static_cast<size_t>(f.Width);
        }
    }
    std::unique_ptr<std::mutex[]> valueLocks(new std::mutex[values.size()]);
    std::atomic<int> valueError{0};
    auto addValues = [&](const IndexedLine* lines, size_t count) {
        for (size_t v = 0; v < values.size(); ++v) {
            if (!values[v]) continue;
            std::lock_guard<std::mutex> lock(valueLocks[v]);
            for (size_t k = 0; k < count; ++k) {
                const IndexedLine& line = lines[k];
                // A line that fails fails the build: what it holds is not added.
                if (line.Refused || line.NoKey || line.Code || line.Fresh.size() != values.size() || !line.Fresh[v])
                    continue;
                if (int rc = values[v]->AddRec(line.Image.data() + valueAt[v], nullptr)) {
                    int none = 0;
                    valueError.compare_exchange_strong(none, rc);
                    return;
                }
            }
        }
    };
    // What the thread that worked on lines (numbered in a row) does with them
    // besides: their new values to the distinct-value indexes, their stored
    // values to their places in the file for Create, and, for a plain batch,
    // its sort records.
    const size_t sortKeyBytes = keyLength + extra;
    auto worked = [&](const IndexedLine* lines, size_t count, BatchSummary& summary) {
        addValues(lines, count);
        summary.Plain = count > 0;
        summary.Notes = 0;
        summary.SortRecords.clear();
        bool whole = count > 0;  // every line taken (else the build fails)
        for (size_t k = 0; k < count; ++k) {
            const IndexedLine& line = lines[k];
            if (line.Refused || line.NoKey || line.Code) whole = false;
            if (!whole || !line.Logs.empty() || !line.Report.empty()) summary.Plain = false;
            summary.Notes += line.Notes;
        }
        if (summary.Plain && sort) {
            summary.SortRecords.resize(count * (sortKeyBytes + 8));
            unsigned char* to = summary.SortRecords.data();
            for (size_t k = 0; k < count; ++k, to += sortKeyBytes + 8) {
                memcpy(to, lines[k].Key, sortKeyBytes);
                PutOffset(to + sortKeyBytes, lines[k].Offset);
            }
        }
        if (lineValues < 0 || !whole || lineValuesLost.load(std::memory_order_relaxed)) return;
        thread_local std::vector<unsigned char> block;
        block.resize(count * lineStride);
        for (size_t k = 0; k < count; ++k) {
            const IndexedLine& line = lines[k];
            if (line.ImageLength != static_cast<size_t>(spec.RecordLength) ||
                line.Number != lines[0].Number + static_cast<long>(k)) {
                lineValuesLost.store(true);
                return;
            }
            unsigned char* entry = block.data() + k * lineStride;
            WriteLittleEndian64(entry, line.Offset);
            entry[8] = line.AsStored ? 1 : 0;
            memcpy(entry + 9, line.Image.data(), line.ImageLength);
        }
        const off_t at = static_cast<off_t>(lines[0].Number - 1) * static_cast<off_t>(lineStride);
        for (size_t done = 0; done < block.size();) {
            const ssize_t n =
                pwrite(lineValues, block.data() + done, block.size() - done, at + static_cast<off_t>(done));
            if (n <= 0) {
                lineValuesLost.store(true);
                return;
            }
            done += static_cast<size_t>(n);
        }
    };
    auto applyPlain = [&](const IndexedLine* lines, size_t count, const BatchSummary& summary,
                          ProgressDisplay& progress) -> int {
        progress.Show(lines[count - 1].Number);
        numericNotes += summary.Notes;
        return sort ? sort->AddRecs(summary.SortRecords.data(), count) : 0;
    };
    // The rest of a line, in line order: its messages, its report lines and
    // its sort record (a plain batch's come at once, above). 0 or a code.
    auto apply = [&](const IndexedLine& line, ProgressDisplay& progress) -> int {
        if (line.Refused) {
            WriteErrorLog(line.Reason);
            return ERR_DATASOURCE_BAD_LINE;
        }
        progress.Show(line.Number);
        if (line.NoKey) {
            if (spec.PrimaryKeyField)
                WriteErrorLog(StringPrintf("Line %lld of file '%s' has no %s", static_cast<long long>(line.LineNumber),
                                           spec.Path, FieldName(spec, keyField).c_str()));
            else
                WriteErrorLog(StringPrintf("Line %lld of file '%s' has no locality name",
                                           static_cast<long long>(line.LineNumber), spec.Path));
            return ERR_DATASOURCE_BAD_LINE;
        }
        for (const std::string& message : line.Logs) WriteErrorLog(message);
        if (!line.Report.empty()) fwrite(line.Report.data(), 1, line.Report.size(), report);
        discrepancies += line.Discrepancies;
        numericNotes += line.Notes;
        if (line.Code) return line.Code;
        PutOffset(offset, line.Offset);
        int rc = 0;
        if (sort && (rc = sort->AddRec(line.Key, offset)) != 0) return rc;
        return 0;
    };
    {
        ProgressDisplay progress(StringPrintf("Indexing %s:          ", spec.Path).c_str());

        const size_t imageRoom = static_cast<size_t>(spec.RecordLength) + 8;
        // The lines are found in the mapped file on a second thread, split
        // and worked on in batches by others, and finished here in order.
        GifLineStarts starts(spec);
        if (starts.Open()) {
            GifLineWorkers workers(
                n, imageRoom, [&](IndexedLine& line, LineWork& work) { compute(line, work); }, worked,
                [&](const IndexedLine& line) { return apply(line, progress); },
                [&](const IndexedLine* batch, size_t count, const BatchSummary& summary) {
                    return applyPlain(batch, count, summary, progress);
                },
                spec);
            // The lines are split by the threads: a refused one is reported
            // in its turn.
            auto next = [&](const char*& text, size_t& length, int64_t& lineNumber, uint64_t& at) {
                return starts.NextRecord(at, text, length, lineNumber);
            };
            if (!workers.Feed(next, lines, rc)) {
                uint64_t at = 0;
                const char* text = nullptr;
                size_t length = 0;
                int64_t lineNumber = 0;
                while (rc == 0 && next(text, length, lineNumber, at))
                    rc = workers.Add(text, length, lines + 1, lineNumber, at), ++lines;
                if (rc == 0) rc = workers.Finish();
            }
            if (rc) return finish(rc);
        } else {
            LineWork work(spec);
            BatchSummary summary;
            IndexedLine line;
            line.Image.assign(imageRoom, 0);
            for (;;) {
                if ((rc = reader.ReadRecord()) != 0) return finish(rc);
                if (reader.AtEnd()) break;
                line.Text.clear();
                line.Starts.clear();
                for (size_t i = 0; i < n; ++i) {
                    line.Starts.push_back(line.Text.size());
                    line.Text.append(reader.GetField(static_cast<int>(i)));
                    line.Text.push_back(0);
                }
                line.Number = ++lines;
                line.LineNumber = reader.LineNumber();
                line.Offset = reader.LineOffset();
                compute(line, work);
                worked(&line, 1, summary);
                if ((rc = apply(line, progress)) != 0) return finish(rc);
            }
        }
        progress.Final(lines);
    }
    if (const int code = valueError.load()) return finish(code);
    // The records a merge may carry over from the current file.
    rc = ForEachCurrentGifRecord(spec, [&](const std::vector<std::string>& current) {
        size_t at = 0;
        for (size_t i = 0; i < n; ++i) {
            const GifSpecField& f = spec.Fields[i];
            if (!f.Grouping) continue;
            const size_t width = static_cast<size_t>(f.Width);
            memset(image.data() + at, 0, width);
            if (!IsVariableLengthType(f.Type)) {
                int code = CompressField(spec, static_cast<int>(i), current[i].c_str(), image.data() + at, width, true);
                if (code) return code;
                if ((code = values[static_cast<size_t>(valueIndexOf[i])]->AddRec(image.data() + at, nullptr)) != 0)
                    return code;
            }
            at += width;
        }
        return values[0] ? values[0]->AddRec(image.data(), nullptr) : 0;
    });
    if (rc) return finish(rc);
    // The indexes are independent files: they are finished side by side,
    // the distinct-value ones beside Create when a caller waits for them.
    std::vector<DbIndex*> finishing;
    if (sort) finishing.push_back(sort.get());
    if (pending) {
        std::vector<std::unique_ptr<DbIndex>> later;
        for (auto& index : values)
            if (index) later.push_back(std::move(index));
        values.clear();
        pending->Start(std::move(later), spec.Path);
    }
    for (auto& index : values)
        if (index) finishing.push_back(index.get());
    // The sort index is searched by Create alone: its records in key order
    // are all it needs.
    const std::vector<int> codes = FinishIndexes(finishing, sort.get());

    size_t next = 0;
    if (sort) {
        fprintf(stderr, "Finishing indexing. May take a few minutes ...");
        if ((rc = codes[next++]) != 0) {
            WriteErrorLog(StringPrintf("Error %d in indexing %s", rc, spec.Path));
            return finish(rc);
        }
    }
    for (auto& index : values) {
        if (!index) continue;
        fprintf(stderr, "\nFinishing sorting. May take a few minutes ...");
        if ((rc = codes[next++]) != 0) {
            WriteErrorLog(StringPrintf("Error %d in sorting %s", rc, spec.Path));
            return finish(rc);
        }
    }
    fprintf(stderr, "\nDone.\n");
    WriteLog(StringPrintf("%s indexed. %ld records", spec.Path, lines));
    if (discrepancies) WriteLog(StringPrintf("WARNING: %ld compression discrepancies.", discrepancies));
    if (numericNotes)
        WriteLog(StringPrintf("NOTE: %ld numeric values didn't appear the same compressed, although they evaluated "
                              "to the same value.",
                              numericNotes));
    return finish(0);
}
