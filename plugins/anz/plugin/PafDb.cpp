// Opening and closing an AU/NZ reference-file set.

#include "plugins/anz/plugin/PafDb.h"

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/GrammarTables.h"
#include "plugins/anz/plugin/PluginFrame.h"

#include "bindings/stanlib/StanRtWrapper.h"
#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "common/config/CorvaneConfig.h"
#include "common/files/FileReaders.h"
#include "common/files/SetCommit.h"
#include "common/strings/StringTemplates.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

const int PafDb::iPointHeader = 4;

namespace {

// Group records kept decoded at most (about 190 bytes each, as they are
// read); a set with more decodes them at every read.
constexpr uint64_t kMostDecodedGroups = 1000000;

// ARF/DpidIndexInMemory: whether a mapped set loads its DPID index into
// memory; on unless the setting says "No", "False", "Off" or "0".
bool DpidIndexInMemory() {
    CorvaneConfig config;
    std::string value;
    if (!config.OpenKey("ARF") || !config.ReadValue("DpidIndexInMemory", value)) return true;
    TrimMe(value);
    for (const char* off : {"No", "False", "Off", "0"})
        if (strcasecmp(value.c_str(), off) == 0) return false;
    return true;
}

// Every character of "\/:. " of a path becomes "_".
std::string SharedMemoryName(const char* path) {
    return ReplaceAnyChar(std::string(path), "\\/:. ", '_');
}

void SetError(char* error, size_t size, const char* a, const char* b = nullptr, const char* c = nullptr) {
    if (error && size > 0)
        ConcatStrings(error, size, a, b, c);
}

void EmptyError(char* error, size_t size) {
    if (error && size > 0)
        error[0] = 0;
}

VBase::open_mode VBaseMode(int openType) {
    switch (openType) {
    case OpenPafType_Memory:
        return VBase::read_memory;
    case OpenPafType_Mapped:
        return VBase::mapped;
    default:
        return VBase::read;
    }
}

const char kImageHeader[] = "QZPAF begin";  // 11 characters, no terminator in the image
const char kImageTrailer[] = "QZPAF end";   // 9 characters
const size_t kImageSpare = 80;

}  // namespace

PafDb::PafDb() = default;

PafDb::~PafDb() {
    Close();
}

void PafDb::Release() const {
    delete this;
    DecrementDbObjectCount();
}

int PafDb::DoOther(const char*, char* output, int size) {
    if (output && size > 0)
        output[0] = 0;
    return 0;
}

int PafDb::SetLocRecnoBytes() {
    if (oVersion.ArfFormat & ArfFormatWideLocalityNumbers) {
        iLocRecnoBytes = 3;
        return 0;
    }
    iLocRecnoBytes = 2;
    if (oVersion.Localities > 32767 || oVersion.Synonyms > 32767)
        return ERR_PAF_TOO_MANY_LOCALITIES;
    return 0;
}

int PafDb::ReadVersion(const char* directory, char* error, size_t errorSize) {
    char path[PATH_MAX];
    if (!PrependDirectory(path, directory, "PAF.ver", sizeof(path)))
        return ERR_PAF_PATH_TOO_LONG;
    if (!FileExists_(path)) {
        SetError(error, errorSize, "cannot read the version file ", path);
        return ERR_PAF_NOT_FOUND;
    }
    oVersion.ReadVersionFile(directory, true);
    if (oVersion.status == ERR_PAF_VERSION_OPEN || oVersion.status == ERR_PAF_VERSION_READ)
        SetError(error, errorSize, "cannot read the version file ", path);
    return oVersion.status;
}

int PafDb::Open(const char* directory, int openType, char* error, unsigned long errorSize) {
    EmptyError(error, errorSize);
    if (openType < OpenPafType_Disk || openType > OpenPafType_SharedMemory)
        openType = OpenPafType_Disk;
    iOpenType = openType;
    CopyField(acArfPath, directory ? directory : "");
    // A build that was killed while it put a new set in place left its commit
    // record: it is completed before the set is read (or the set is refused),
    // and no build puts files in place while this open reads them.
    SetReadLock lock;
    if (int rc = lock.Acquire(acArfPath[0] ? acArfPath : ".", error, static_cast<int>(errorSize)))
        return rc;
    if (openType == OpenPafType_SharedMemory)
        return OpenInSharedMemory(acArfPath, error, errorSize);
    return OpenFiles(acArfPath, error, errorSize);
}

int PafDb::OpenRecordFile(VBase& file, const char* name, bool required, bool& have, char* error,
                          size_t errorSize) {
    char path[PATH_MAX];
    if (!PrependDirectory(path, acArfPath, name, sizeof(path) - 4))
        return ERR_PAF_PATH_TOO_LONG;
    have = true;
    const int rc = file.Open(path, VBaseMode(iOpenType), SharedMemoryName(path).c_str());
    if (rc == 0)
        return 0;
    have = false;
    if (!required && rc == ERR_VBASE_OPEN_PAF)
        return 0;
    if (error && errorSize > 0)
        file.GetLastErrorMessage(error, errorSize);
    return rc;
}

int PafDb::OpenFiles(const char* directory, char* error, size_t errorSize) {
    const bool loadIndex = iOpenType != OpenPafType_Disk;
    char path[PATH_MAX];
    auto name = [&](const char* file) { return PrependDirectory(path, directory, file, sizeof(path)); };
    auto exists = [&](const char* file) { return name(file) && FileExists_(path); };

    int rc = ReadVersion(directory, error, errorSize);
    if (rc)
        return rc;
    rc = SetLocRecnoBytes();
    if (rc)
        return rc;

    bool required = true;
    if ((rc = OpenRecordFile(oLocalityFile, "Locality", true, required, error, errorSize)) != 0)
        return rc;
    if ((rc = OpenRecordFile(oGroupFile, "Group", true, required, error, errorSize)) != 0)
        return rc;
    if ((rc = OpenRecordFile(oSynonymFile, "Synonym", false, bHaveSynonyms, error, errorSize)) != 0)
        return rc;
    if ((rc = OpenRecordFile(oAlternFile, "Altern", false, bHaveAltern, error, errorSize)) != 0)
        return rc;

    if (exists("Point.cdb")) {
        bGnaf = false;
        if ((rc = oPointFile.Open(path, static_cast<OpenPafType>(iOpenType), SharedMemoryName(path).c_str(), error,
                                  errorSize)) != 0)
            return rc;
    } else {
        bGnaf = true;
        bool have = false;
        if ((rc = OpenRecordFile(oGnafPointFile, "GnafPoint", true, have, error, errorSize)) != 0)
            return rc;
    }

    bHaveBorder = exists("Border.cdb");
    if (bHaveBorder &&
        (rc = oBorderFile.Open(path, static_cast<OpenPafType>(iOpenType), SharedMemoryName(path).c_str(), error,
                               errorSize)) != 0)
        return rc;

    if (bGnaf || exists("Code.cpr")) {
        if (!name("Code.cpr"))
            return ERR_PAF_PATH_TOO_LONG;
        if ((rc = oCodes.Load(path, error, static_cast<int>(errorSize))) != 0)
            return rc;
    } else if ((rc = oCodes.LoadWithDefault()) != 0) {
        return rc;
    }
    if (exists("ARF.txt"))
        oCodes.LoadAbbreviations(path);

    if (exists("Locality.tin") && (rc = oLocalityIndex.Read(path, error, errorSize)) != 0)
        return rc;
    if ((rc = LocalitySoundexIndex().OpenRead(directory, error, errorSize, loadIndex, false)) != 0)
        return rc;
    // The word and street-name indexes serve every keystroke of the hints:
    // in memory unless the set is read from disk, so that searches of many
    // threads do not queue for the file's lock.
    if ((rc = LocalityWordsIndex().OpenRead(directory, error, errorSize, loadIndex, false)) != 0)
        return rc;
    if ((rc = oStreetName.OpenRead(directory, error, errorSize, loadIndex, false)) != 0)
        return rc;
    if (exists("Street.tin")) {
        if ((rc = oStreetIndex.Read(path, error, errorSize)) != 0)
            return rc;
    } else if ((rc = oStreetSoundex.OpenRead(directory, error, errorSize, false, false)) != 0) {
        return rc;
    }
    if (exists("State.tin") && (rc = oStateIndex.Read(path, error, errorSize)) != 0)
        return rc;
    if (exists("StateSyn.tin") && (rc = oStateSynIndex.Read(path, error, errorSize)) != 0)
        return rc;
    if ((oVersion.ArfFormat & ArfFormatNzLayout) && exists("Lobby.tin") &&
        (rc = oLobbyIndex.Read(path, error, errorSize)) != 0)
        return rc;

    MTFile& postcodes = exists("Postcode.hin") ? oPostcodeHinFile : oPostcodeIdxFile;
    if (&postcodes == &oPostcodeIdxFile && !name("Postcode.idx"))
        return ERR_PAF_PATH_TOO_LONG;
    if ((rc = postcodes.Open(path, static_cast<OpenPafType>(iOpenType), SharedMemoryName(path).c_str(), error,
                             errorSize)) != 0)
        return rc;

    if (!name("AddrId.hin"))
        return ERR_PAF_PATH_TOO_LONG;
    // Read like the other files of the set: on disk every probe would take
    // the file's lock and a seek, and identifier look-ups of many threads
    // would queue behind it.
    rc = oAddrIdFile.Open(path, static_cast<OpenPafType>(iOpenType), SharedMemoryName(path).c_str(), error, errorSize);
    if (rc == ERR_FILEREADING_OPEN) {
        EmptyError(error, errorSize);
    } else if (rc) {
        return rc;
    }

    if (!name("StreetIntersections"))
        return ERR_PAF_PATH_TOO_LONG;
    rc = oStreetIntersections.Open(path, static_cast<OpenPafType>(iOpenType), error, errorSize);
    if (rc == ERR_FILEREADING_OPEN) {
        EmptyError(error, errorSize);
    } else if (rc) {
        return rc;
    }

    bHaveBldgIndex = oBldg1.OpenRead(directory, nullptr, 0, false, false) == 0;
    bHaveBldgWordsIndex = oBldgWords.OpenRead(directory, nullptr, 0, loadIndex, false) == 0;
    bHaveStreetList = oStreetList.OpenRead(directory, nullptr, 0, false, false) == 0;
    // The DPID index serves every look-up by identifier: in memory with the
    // memory type, and with the mapped type unless ARF/DpidIndexInMemory says
    // "No", so that look-ups do not queue for the file (its memory: about 7
    // bytes a point, see the README).
    const bool dpidInMemory =
        iOpenType == OpenPafType_Memory || (iOpenType == OpenPafType_Mapped && DpidIndexInMemory());
    bHaveDpidIndex = oDpidIndex.OpenRead(directory, nullptr, 0, dpidInMemory, false) == 0;
    oUnitNum.OpenRead(directory, nullptr, 0, false, false);
    oLevel.OpenRead(directory, nullptr, 0, false, false);

    ReadSortPlans();
    ReadInvalidSuburbAliases();
    ClearCaches();
    return FinishOpen();
}

void PafDb::ReadSortPlans() {
    char path[PATH_MAX];
    auto readTable = [&](const char* file, size_t size, std::unique_ptr<unsigned char[]>& table, bool dates) {
        if (!PrependDirectory(path, acArfPath, file, sizeof(path)))
            return;
        FILE* f = std::fopen(path, "rb");
        if (!f)
            return;
        if (dates)
            ReadSortPlanDates(acArfPath, iSortPlanMonth, iSortPlanYear, f);
        table.reset(new (std::nothrow) unsigned char[size]);
        if (!table || std::fseek(f, 256, SEEK_SET) != 0 || std::fread(table.get(), 1, size, f) != size)
            table.reset();
        std::fclose(f);
    };
    readTable("Bsp.db", 10000, pBsp, true);
    readTable("Npsp.db", 10512, pNpsp, iSortPlanMonth == 0 && iSortPlanYear == 0);
}

void PafDb::ReadInvalidSuburbAliases() {
    char path[PATH_MAX];
    if (!PrependDirectory(path, acArfPath, "InvalidSuburbAliases.txt", sizeof(path)))
        return;
    FILE* f = std::fopen(path, "r");
    if (!f)
        return;
    char line[256];
    bool first = true;
    while (fgets_(line, sizeof(line), f)) {
        if (!first)
            oInvalidSuburbAliases.emplace_back(line);
        first = false;
    }
    std::fclose(f);
}

int PafDb::ReadFirstNumber(VBase& file, long n, int width, uint64_t& value) {
    unsigned char bytes[4] = {0, 0, 0, 0};
    int length = 0;
    const int rc = file.ReadRec(n, reinterpret_cast<char*>(bytes), width, 0, &length);
    if (rc)
        return rc;
    value = ReadBigEndian(bytes, width);
    return 0;
}

int PafDb::FinishOpen() {
    bNz = IsNzDatabaseName(oVersion.DatabaseName);
    auto count = [](const VBase& file) { return file.State() == VBase::state_closed ? 0ul : static_cast<uint64_t>(file.RecCount()); };
    iLocalityCount = count(oLocalityFile);
    iGroupCount = count(oGroupFile);
    iSynonymCount = bHaveSynonyms ? count(oSynonymFile) : 0;
    iAlternCount = bHaveAltern ? count(oAlternFile) : 0;
    int rc;
    if (bGnaf) {
        iPointCount = count(oGnafPointFile);
    } else {
        unsigned char header[4];
        if ((rc = oPointFile.Read(header, 0, 4)) != 0)
            return rc;
        iPointCount = ReadLittleEndian32(header);
    }
    iVariablePartBase = 7 * iPointCount + 4;

    // The first group's first point is 1: its third byte tells the width.
    unsigned char first[4] = {0, 0, 0, 0};
    int length = 0;
    if ((rc = oGroupFile.ReadRec(1, reinterpret_cast<char*>(first), 4, 4, &length)) != 0)
        return rc;
    iGroupPointBytes = first[2] ? 3 : 4;

    if (bHaveBorder) {
        unsigned char header[4];
        if ((rc = oBorderFile.Read(header, 0, 4)) != 0)
            return rc;
        uint32_t borderCount;
        int width;
        bool ok;
        if (iLocRecnoBytes == 2) {
            borderCount = ReadBigEndian16(header);
            width = header[2];
            ok = header[3] == 0;
        } else {
            borderCount = ReadBigEndian(header, 3);
            width = header[3];
            ok = true;
        }
        if (!ok || borderCount != iLocalityCount || (width != 2 && width != 3))
            return ERR_PAF_BORDER_CORRUPT;
        bBorderTwoBytes = width == 2;
        iBorderAreaBase = (static_cast<uint64_t>(borderCount) + 1) * width + 4;
    }

    if (iLocalityCount &&
        (rc = ReadFirstNumber(oLocalityFile, static_cast<long>(iLocalityCount), 3, iLastLocalityFirstGroup)) != 0)
        return rc;
    if (iGroupCount) {
        char record[128];
        int recordLength = 0;
        if ((rc = oGroupFile.ReadRec(static_cast<long>(iGroupCount), record, sizeof(record), iGroupPointBytes,
                                     &recordLength)) != 0)
            return rc;
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(record);
        iLastGroupFirstPoint = ReadBigEndian(bytes, iGroupPointBytes);
        if (recordLength >= iGroupPointBytes && recordLength + iGroupPointBytes <= static_cast<int>(sizeof(record)))
            iFirstFictitiousPoint = ReadBigEndian(bytes + recordLength, iGroupPointBytes);
    }

    if (oAddrIdFile.IsOpen() && (rc = oAddrIdIndex.BeginRead(oAddrIdFile, 0)) != 0)
        return rc;
    if (oPostcodeHinFile.IsOpen() && (rc = oPostcodeIndex.BeginRead(oPostcodeHinFile, 0)) != 0)
        return rc;

    ValidatePafVersionFile();
    if (!oVersion.OkToOpen())
        return oVersion.status;
    FreeDecodedGroups();
    if (iGroupCount && iGroupCount <= kMostDecodedGroups) {
        iDecodedGroupBlocks = (iGroupCount + DecodedGroups::kRecords - 1) / DecodedGroups::kRecords;
        pDecodedGroups = std::make_unique<std::atomic<DecodedGroups*>[]>(iDecodedGroupBlocks);
    }
    bOpen = true;
    return 0;
}

void PafDb::FreeDecodedGroups() {
    for (uint64_t b = 0; b < iDecodedGroupBlocks; ++b)
        delete pDecodedGroups[b].load(std::memory_order_relaxed);
    pDecodedGroups.reset();
    iDecodedGroupBlocks = 0;
}

void PafDb::ValidatePafVersionFile() {
    if (static_cast<uint64_t>(oVersion.Localities) == iLocalityCount &&
        static_cast<uint64_t>(oVersion.Groups) == iGroupCount &&
        static_cast<uint64_t>(oVersion.Synonyms) == iSynonymCount &&
        static_cast<uint64_t>(oVersion.Points) == iPointCount) {
        LogArfError(0, "", "");
        return;
    }
    oVersion.status = ERR_PAF_VERSION_MISMATCH;
    if (iLocalityCount)
        LogArfError(ERR_PAF_VERSION_MISMATCH, "version doesn't match. ", acArfPath);
}

// ---------------------------------------------------------------------------
// The memory image (open type 4): every file of the set in one block, read
// whole at open. The image is private to this object.

int PafDb::OpenInSharedMemory(const char* directory, char* error, size_t errorSize) {
    char path[PATH_MAX];
    const int rc = ReadVersion(directory, error, errorSize);
    if (rc)
        return rc == ERR_PAF_VERSION_OPEN ? ERR_PAF_NOT_FOUND : rc;

    // Every file of the table whose size the version file gives; the record
    // and index files of localities and groups must be there, and without
    // "Point.cdb" the G-NAF files and "Code.cpr".
    const bool gnaf = oVersion.fileSizes[ArfPointCdb] == 0;
    for (int i = 0; i < kArfFileCount; ++i) {
        const bool mandatory = (i >= ArfGroupDb && i <= ArfLocalityP) ||
                               (gnaf && (i == ArfCodeCpr || i == ArfGnafPointDb || i == ArfGnafPointP));
        if (mandatory && oVersion.fileSizes[i] == 0) {
            SetError(error, errorSize, ArfFileTable[i]);
            return ERR_PAF_ZERO_FILE_SIZE;
        }
    }
    size_t total = 11 + sizeof(PafVersionFile) + 9 + kImageSpare;
    for (int i = 0; i < kArfFileCount; ++i)
        if (oVersion.fileSizes[i] > 0)
            total += static_cast<size_t>(oVersion.fileSizes[i]);
    std::unique_ptr<char[]> image(new (std::nothrow) char[total]);
    if (!image) {
        SetError(error, errorSize, "Allocating shared memory");
        return ERR_PAF_OUT_OF_SHARED_MEMORY;
    }
    char* at = image.get();
    std::memcpy(at, kImageHeader, 11);
    at += 11;
    std::memcpy(at, static_cast<const void*>(&oVersion), sizeof(PafVersionFile));
    at += sizeof(PafVersionFile);
    for (int i = 0; i < kArfFileCount; ++i) {
        const int size = oVersion.fileSizes[i];
        if (size <= 0)
            continue;
        if (!PrependDirectory(path, directory, ArfFileTable[i], sizeof(path)))
            return ERR_PAF_PATH_TOO_LONG;
        size_t read = 0;
        // One byte more than the size shows a file longer than the version file says.
        std::unique_ptr<char[]> file(new (std::nothrow) char[static_cast<size_t>(size) + 1]);
        if (!file)
            return ERR_PAF_OUT_OF_MEMORY;
        if (ReadFileIntoMemory(path, file.get(), static_cast<size_t>(size) + 1, read) != 0) {
            SetError(error, errorSize, ArfFileTable[i]);
            return ERR_PAF_OPEN_FILE;
        }
        if (read != static_cast<size_t>(size)) {
            if (error && errorSize > 0)
                std::snprintf(error, errorSize, "%s (%zd %zd)", ArfFileTable[i], static_cast<ssize_t>(read),
                              static_cast<ssize_t>(size));
            return ERR_PAF_OPEN_SIZEOUT;
        }
        std::memcpy(at, file.get(), static_cast<size_t>(size));
        at += size;
    }
    std::memcpy(at, kImageTrailer, 9);
    at += 9;
    std::memset(at, 0, kImageSpare);
    pImage = std::move(image);
    return RetrieveFromMemory(pImage.get(), total);
}

int PafDb::RetrieveFromMemory(const char* image, size_t size) {
    if (size < 11 + sizeof(PafVersionFile) + 9)
        return ERR_PAF_INVALID_MEMORY_SIZE;
    if (std::memcmp(image, kImageHeader, 11) != 0)
        return ERR_PAF_MISSING_MEMORY_HEADER;
    std::memcpy(static_cast<void*>(&oVersion), image + 11, sizeof(PafVersionFile));
    int rc = SetLocRecnoBytes();
    if (rc)
        return rc;
    const char* slices[kArfFileCount] = {};
    size_t at = 11 + sizeof(PafVersionFile);
    for (int i = 0; i < kArfFileCount; ++i) {
        const int length = oVersion.fileSizes[i];
        if (length <= 0)
            continue;
        if (at + static_cast<size_t>(length) > size)
            return ERR_PAF_INVALID_MEMORY_SIZE;
        slices[i] = image + at;
        at += static_cast<size_t>(length);
    }
    if (at + 9 + kImageSpare != size)
        return ERR_PAF_INVALID_MEMORY_SIZE;
    if (std::memcmp(image + at, kImageTrailer, 9) != 0)
        return ERR_PAF_MISSING_MEMORY_TRAILER;

    auto sizeOf = [&](int i) { return oVersion.fileSizes[i] > 0 ? oVersion.fileSizes[i] : 0; };
    char path[PATH_MAX];
    auto setRecords = [&](VBase& file, const char* base, int db, int p) {
        PrependDirectory(path, acArfPath, base, sizeof(path));
        file.SetMemoryLocation(path, slices[db], sizeOf(db), slices[p], sizeOf(p));
    };
    auto setFile = [&](MTFile& file, int i) {
        if (!sizeOf(i))
            return;
        PrependDirectory(path, acArfPath, ArfFileTable[i], sizeof(path));
        file.SetMemoryLocation(path, slices[i], sizeOf(i));
    };
    setRecords(oLocalityFile, "Locality", ArfLocalityDb, ArfLocalityP);
    setRecords(oGroupFile, "Group", ArfGroupDb, ArfGroupP);
    bHaveSynonyms = sizeOf(ArfSynonymDb) > 0;
    if (bHaveSynonyms)
        setRecords(oSynonymFile, "Synonym", ArfSynonymDb, ArfSynonymP);
    bHaveAltern = sizeOf(ArfAlternDb) > 0;
    if (bHaveAltern)
        setRecords(oAlternFile, "Altern", ArfAlternDb, ArfAlternP);
    bGnaf = sizeOf(ArfPointCdb) == 0;
    if (bGnaf)
        setRecords(oGnafPointFile, "GnafPoint", ArfGnafPointDb, ArfGnafPointP);
    setFile(oPointFile, ArfPointCdb);
    bHaveBorder = sizeOf(ArfBorderCdb) > 0;
    setFile(oBorderFile, ArfBorderCdb);
    setFile(oPostcodeIdxFile, ArfPostcodeIdx);
    setFile(oPostcodeHinFile, ArfPostcodeHin);
    setFile(oAddrIdFile, ArfAddrIdHin);

    rc = sizeOf(ArfCodeCpr)
             ? oCodes.LoadFromMemory(reinterpret_cast<const unsigned char*>(slices[ArfCodeCpr]),
                                     static_cast<size_t>(sizeOf(ArfCodeCpr)), false)
             : oCodes.LoadWithDefault();
    if (rc)
        return rc;

    struct Required {
        DbIndex* index;
        int file;
    };
    const Required required[] = {{&LocalitySoundexIndex(), ArfLocalityIn2},
                                 {&LocalityWordsIndex(), ArfLocalityIn4},
                                 {&oStreetName, ArfGroupIn2},
                                 {&oStreetSoundex, ArfGroupIn1}};
    for (const Required& r : required) {
        if (!sizeOf(r.file))
            return ERR_PAF_MISSING_FILE;
        if ((rc = r.index->SetMemoryLocation(slices[r.file], static_cast<size_t>(sizeOf(r.file)))) != 0)
            return rc;
    }
    auto optional = [&](DbIndex& index, int file) {
        return sizeOf(file) && index.SetMemoryLocation(slices[file], static_cast<size_t>(sizeOf(file))) == 0;
    };
    bHaveBldgIndex = optional(oBldg1, ArfPointIn3);
    bHaveBldgWordsIndex = optional(oBldgWords, ArfPointIn4);
    bHaveStreetList = optional(oStreetList, ArfStreetIn1);
    bHaveDpidIndex = optional(oDpidIndex, ArfDpidIn1);
    ClearCaches();
    return FinishOpen();
}

// ---------------------------------------------------------------------------

void PafDb::FreePoiFiles() {
    for (PoiFileInfo& set : oPoiFiles) {
        delete set.database;
        delete set.names;
        delete set.words;
        delete set.hashIndex;
        delete set.hashFile;
        for (HashIndex* index : set.fieldHashIndexes)
            delete index;
        for (MTFile* file : set.fieldHashFiles)
            delete file;
    }
    oPoiFiles.clear();
}

void PafDb::HoldGrammar(const char* name) {
    if (!name || !*name) return;
    QZScopedLock lock(oHeldGrammarsMutex, true);
    for (const HeldGrammar& held : vHeldGrammars)
        if (held.name == name) return;
    StanLibWrapper& lib = SharedStanLib();
    int handle = 0;
    if (!lib.stanOpen || !lib.stanClose || lib.stanOpen(name, 0, &handle) != 0) return;
    vHeldGrammars.push_back({name, handle, lib.stanClose});
    CheckGrammarTablesRelease(*this, name);
}

void PafDb::Close() {
    {
        // The close function was kept with the handle: a database closed at
        // the process's end must not reach the shared binding, which may be
        // gone by then.
        QZScopedLock lock(oHeldGrammarsMutex, true);
        if (!bDllProcessDetach)
            for (const HeldGrammar& held : vHeldGrammars) held.close(held.handle);
        vHeldGrammars.clear();
    }
    bOpen = false;
    for (VBase* file : {&oLocalityFile, &oGroupFile, &oSynonymFile, &oAlternFile, &oGnafPointFile})
        file->Close();
    for (MTFile* file : {&oPointFile, &oBorderFile, &oPostcodeIdxFile, &oPostcodeHinFile, &oAddrIdFile})
        file->Close();
    for (DbIndex* index : std::initializer_list<DbIndex*>{&oSoundex, &oSoundex3, &oWords, &oWords3, &oStreetName,
                                                          &oStreetSoundex, &oBldg1, &oBldgWords, &oUnitNum, &oLevel,
                                                          &oDpidIndex, &oStreetList})
        index->Close();
    for (TstIndexFile* index : {&oLocalityIndex, &oStreetIndex, &oStateSynIndex, &oStateIndex, &oLobbyIndex})
        index->Clear();
    oStreetIntersections.Close();
    {
        QZScopedLock lock(oPoiMutex, true);
        FreePoiFiles();
    }
    pBsp.reset();
    pNpsp.reset();
    oCodes.Clear();
    // The image goes with the objects that read it (it is private to this
    // database, so nothing else refers to it).
    pImage.reset();
    iSortPlanMonth = iSortPlanYear = 0;
    bGnaf = false;
    acArfPath[0] = 0;
    oVersion.Clear();
    oInvalidSuburbAliases.clear();
    bHaveBldgIndex = bHaveBldgWordsIndex = bHaveStreetList = bHaveAltern = bHaveSynonyms = bHaveBorder = false;
    bHaveDpidIndex = false;
    iLocalityCount = iGroupCount = iPointCount = iSynonymCount = iAlternCount = 0;
    ClearCaches();
    pDecoded.reset();
    iDecodedState.store(0, std::memory_order_relaxed);
    FreeDecodedGroups();
    oPackedTypeWords.Clear();
    oPackedSuffixWords.Clear();
    oStreetTypeWords.clear();
    oStreetSuffixWords.clear();
    bStreetWordsMade.store(false, std::memory_order_relaxed);
}
