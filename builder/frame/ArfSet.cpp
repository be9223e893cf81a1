/*
 * Opens the files of an ARF directory and decodes their compressed records. ArfDatabases opens
 * just the tables asked for and decodes with the process-wide code tables; ArfSet opens the whole
 * set, loads code tables of its own and adds lookups by postcode, name, state, group and point.
 * Both take the set's lock while opening, and both learn the width of point numbers from the first
 * group record before decoding groups. In ArfSet a negative record number leads through a synonym
 * or an alternative street to the main record. Each Begin call sets a cursor that its Next call
 * advances, so two lookups of one kind cannot overlap.
 */
#include "builder/frame/ArfSet.h"

#include <climits>
#include <cstring>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/VersionFile.h"
#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "common/files/SetCommit.h"

namespace {

// The lock of the set's folder ("" or ending in "/"): 0, or the code of a
// commit left there that cannot be completed (reported).
int AcquireSetLock(SetReadLock& lock, const std::string& directory) {
    char error[512] = "";
    // An empty directory means the current one and is passed as ".". The lock object belongs to
    // the caller, so the protection can outlast this call and cover the opening of the files.
    const int code = lock.Acquire(directory.empty() ? "." : directory.c_str(), error, sizeof error);
    if (code) fprintf(stderr, "\n%s\n", error);
    return code;
}

// The most bytes fetched for a point's variable part. Near the end of the data fewer may arrive,
// which is not an error.
constexpr int kPointVariableRead = 116;

}  // namespace

// Reads record n and asks for tail more bytes beyond it, which the decoders of localities and
// groups need. usable tells the decoder how much it may look at: a length of 40 with a tail of 3
// gives 43, capped at the buffer's size. It is not set when the read fails, so check the code
// first.
int ReadArfRecord(VBase& db, long n, unsigned char* buffer, int tail, int& usable) {
    int length = 0;
    int code = db.ReadRec(n, reinterpret_cast<char*>(buffer), kArfRecordBuffer, tail, &length);
    if (code) return code;
    usable = std::min(length + tail, kArfRecordBuffer);
    return 0;
}

int LoadArfCodeRecs(const char* directory, CodeRecs& codes) {
    const char* dir = directory && *directory ? directory : nullptr;
    char pointCdb[PATH_MAX], codeCpr[PATH_MAX];
    bool pointOk = PrependDirectory(pointCdb, dir, "Point.cdb", sizeof pointCdb);
    bool codeOk = PrependDirectory(codeCpr, dir, "Code.cpr", sizeof codeCpr);
    // A set that has Point.cdb but no Code.cpr is accepted and gets the default tables. In every
    // other case a Code.cpr that cannot be loaded is an error.
    if (pointOk && codeOk && FileExists_(pointCdb) && !FileExists_(codeCpr)) return codes.LoadWithDefault();
    char error[256] = "";
    int code = codes.Load(codeCpr, error, sizeof error);
    if (code) printf("Error %d in opening %s: %s\n", code, codeCpr, error);
    return code;
}

// Takes the widths from the flags of the version file: locality numbers use 3 bytes with
// kArfFormatMoreLocalities and 2 without it. A wrong width would shift all fields that follow such
// a number.
void GetArfCompressionFormat(int& localityWidth, unsigned char& nzLayout, const char* directory,
                             unsigned char* nzFile) {
    VersionFileInfo info;
    std::string error = ReadArfVersionFile(info, directory && *directory ? directory : nullptr);
    if (!error.empty()) {
        // An unreadable version file is logged but does not stop the caller, which goes on with
        // 2-byte numbers and layout 0. *nzFile is left as it was, so the caller has to initialise
        // it.
        WriteErrorLog("Couldn't establish PAF compression format. " + error);
        localityWidth = 2;
        nzLayout = 0;
        return;
    }
    localityWidth = (info.ArfFormat & kArfFormatMoreLocalities) ? 3 : 2;
    nzLayout = (info.ArfFormat & kArfFormatNzLayout) ? 1 : 0;
    if (nzFile) *nzFile = info.NewZealand ? 1 : 0;
}

// Tells 3-byte from 4-byte point numbers by the first group record, which is expected to open with
// point number 1. Bytes 00 00 01 are a 1 in three bytes, so head[2] is 1 and the width is 3; 00 00
// 00 01 has head[2] at 0 and gives 4. The table must hold at least one record.
int GetGroupDbFormat(VBase& group, int& width) {
    unsigned char head[4] = {};
    int length = 0;
    int code = group.ReadRec(1, reinterpret_cast<char*>(head), 4, 4, &length);
    if (code) return code;
    width = head[2] == 0 ? 4 : 3;
    bool threeBytes = head[0] == 0 && head[1] == 0 && head[2] == 1;
    bool fourBytes = head[0] == 0 && head[1] == 0 && head[2] == 0 && head[3] == 1;
    // Other opening bytes only cause a warning; the width chosen from head[2] stands and the call
    // succeeds.
    if (!threeBytes && !fourBytes) fprintf(stderr, "\nWARNING. Group.db doesn't begin as expected\n");
    return 0;
}

namespace {

// Point n of Point.cdb through fetch(offset, buffer, length), which gives the
// number of bytes it copied, or -1 when the offset cannot be reached.
template <class Fetch>
int ReadPointCdb(int pointCount, long n, PointRec& point, const CodeRecs& codes, Fetch fetch) {
    // Callers count points from 1, the file from 0. The message below prints the zero-based
    // number, so a request for point 0 is reported as -1.
    long i = n - 1;
    if (i < 0 || i >= pointCount) {
        fprintf(stderr, "Invalid point record number: %ld.\n", i);
        return ERR_ARF_POINT_OUT_OF_RANGE;
    }
    point.Clear();
    unsigned char fixed[7];
    // The data start with a 4-byte count, followed by 7 bytes for each point: point 3 has i = 2
    // and starts at 4 + 14 = 18. The 64-bit cast keeps the product from overflowing for large
    // files.
    if (fetch(4 + 7 * static_cast<int64_t>(i), fixed, 7) != 7) return ERR_FILEREADING_READ;
    bool variable = false;
    unsigned offset = 0;
    int code = point.ReadFixedCompressed(fixed, variable, offset);
    // Points without a variable part are complete here, so the second fetch is spared.
    if (code || !variable) return code;
    unsigned char bytes[kPointVariableRead];
    // The variable parts follow the last fixed entry, and offset counts from there. With 1000
    // points that area starts at 4 + 7000 = 7004.
    long got = fetch(4 + 7 * static_cast<int64_t>(pointCount) + offset, bytes, sizeof bytes);
    if (got < 0) return ERR_FILEREADING_SEEK;
    // The number of bytes actually fetched is passed on, since the last points may have fewer than
    // the buffer holds.
    return point.ReadVariableCompressed(bytes, static_cast<int>(got), codes, fixed);
}

}  // namespace

int ReadPointCdbRecord(int pointCount, FILE* pointCdb, long n, PointRec& point, const CodeRecs* codes) {
    return ReadPointCdb(pointCount, n, point, codes ? *codes : gCodeRecs,
                        [&](int64_t offset, unsigned char* buffer, size_t length) -> long {
                            if (fseek_(pointCdb, offset, SEEK_SET) != 0) {
                                clearerr(pointCdb);
                                return -1;
                            }
                            size_t got = fread(buffer, 1, length, pointCdb);
                            // The variable read may run into the end of the file. The flags are
                            // cleared so that they don't linger on a stream that later calls use
                            // again.
                            clearerr(pointCdb);
                            return static_cast<long>(got);
                        });
}

int ReadPointCdbRecord(int pointCount, const unsigned char* image, size_t size, long n, PointRec& point,
                       const CodeRecs* codes) {
    return ReadPointCdb(pointCount, n, point, codes ? *codes : gCodeRecs,
                        [&](int64_t offset, unsigned char* buffer, size_t length) -> long {
                            // This test has to come before the subtraction below, which would wrap
                            // around for an offset beyond size. An offset equal to size is
                            // accepted and copies nothing; with size 1000, offset 950 and length
                            // 116, 50 bytes are copied.
                            if (offset < 0 || static_cast<uint64_t>(offset) > size) return -1;
                            size_t got = std::min(length, size - static_cast<size_t>(offset));
                            memcpy(buffer, image + offset, got);
                            return static_cast<long>(got);
                        });
}

// Binary search for the last locality whose first group is not above the given one. It reads just
// the first 3 bytes of each record tried, which hold the first group number, and so needs neither
// code tables nor a locality width. Of several localities with the same first group, the last one
// wins.
int FindLocalityOfGroup(long group, int& locality, VBase& localities) {
    long low = 1, high = localities.RecCount();
    while (low < high) {
        // Rounding up is what ends the loop: with low 4 and high 5, mid is 5. Rounded down it
        // would be 4, and low = mid would change nothing.
        long mid = (low + high + 1) / 2;
        unsigned char head[3] = {};
        int length = 0;
        if (int code = localities.ReadRec(mid, reinterpret_cast<char*>(head), 3, 0, &length)) return code;
        long first = ReadBigEndian(head, 3);
        if (group < first)
            high = mid - 1;
        else
            low = mid;
    }
    locality = static_cast<int>(low);
    return 0;
}

// ---- ArfDatabases ----------------------------------------------------------------

ArfDatabases::~ArfDatabases() {
    if (pPointCdb) fclose(pPointCdb);
}

// which is a set of flags, and only the tables named in it may be read afterwards. gCodeRecs is
// not loaded here, although most of the readers below decode with it, so the caller has to load it
// before reading records.
int ArfDatabases::Open(int which) {
    auto path = [this](const char* name) { return sDirectory + name; };
    SetReadLock lock;
    if ((iCode = AcquireSetLock(lock, sDirectory))) return iCode;
    if ((which & Localities) && (iCode = oLocality.Open(path("Locality").c_str(), VBase::read_memory))) return iCode;
    if ((which & Synonyms) && (iCode = oSynonym.Open(path("Synonym").c_str(), VBase::read_memory))) return iCode;
    if (which & Groups) {
        if ((iCode = oGroup.Open(path("Group").c_str(), VBase::read_memory))) return iCode;
        // An empty table has no first record to probe, so iGroupWidth keeps its earlier value.
        if (oGroup.RecCount() > 0 && (iCode = GetGroupDbFormat(oGroup, iGroupWidth))) return iCode;
    }
    if ((which & Alterns) && (iCode = oAltern.Open(path("Altern").c_str(), VBase::read_memory))) return iCode;
    if (which & Points) {
        const std::string pointCdb = path("Point.cdb");
        if (FileExists_(pointCdb.c_str())) {
            pPointCdb = fopen(pointCdb.c_str(), "rb");
            unsigned char count[4];
            if (!pPointCdb || fread(count, 1, 4, pPointCdb) != 4) {
                perror(pointCdb.c_str());
                return -1;
            }
            iPointCount = static_cast<long>(ReadLittleEndian32(count));
            char error[256];
            // Mapping is optional. After a failure the mapping is closed, so that Point finds it
            // not open and reads through pPointCdb instead.
            if (GetFileSize(pointCdb.c_str()) > 0 &&
                oPointMapping.Open(pointCdb.c_str(), nullptr, FILEMAPPING_READONLY, error))
                oPointMapping.Close();
        } else {
            if ((iCode = oGnaf.Open(path("GnafPoint").c_str(), VBase::read_memory))) return iCode;
            iPointCount = oGnaf.RecCount();
        }
    }
    return 0;
}

// All these readers except the Point.cdb branches of Point decode from the shared aBuffer, so each
// call overwrites the raw bytes of the one before.
int ArfDatabases::Locality(long n, LocalityRec& l) {
    int usable = 0;
    if (int code = Read(oLocality, n, 3, usable)) return code;
    return l.ReadCompressed(aBuffer, usable, gCodeRecs, iWidth, bNz);
}

int ArfDatabases::Synonym(long n, SynonymRec& s) {
    int usable = 0;
    if (int code = Read(oSynonym, n, 0, usable)) return code;
    return s.ReadCompressed(aBuffer, usable, iWidth);
}

int ArfDatabases::Group(long n, GroupRec& g) {
    int usable = 0;
    // The tail is as wide as a point number, so the width found in Open serves both the read and
    // the decoding.
    if (int code = Read(oGroup, n, iGroupWidth, usable)) return code;
    return g.ReadCompressed(aBuffer, usable, iGroupWidth, gCodeRecs);
}

int ArfDatabases::Altern(long n, AlternStreetRec& a) {
    int usable = 0;
    if (int code = Read(oAltern, n, 0, usable)) return code;
    return a.ReadCompressed(aBuffer, usable, gCodeRecs);
}

// Tries the mapped Point.cdb, then its stream, and last the GnafPoint table, matching the choice
// made in Open.
int ArfDatabases::Point(long n, PointRec& p) {
    if (oPointMapping.FileIsOpen())
        return ReadPointCdbRecord(static_cast<int>(iPointCount),
                                  static_cast<const unsigned char*>(oPointMapping.GetMemoryPointer()),
                                  static_cast<size_t>(oPointMapping.FileSize()), n, p, &gCodeRecs);
    if (pPointCdb) return ReadPointCdbRecord(static_cast<int>(iPointCount), pPointCdb, n, p, &gCodeRecs);
    int usable = 0;
    if (int code = Read(oGnaf, n, 0, usable)) return code;
    return p.ReadGnafCompressed(aBuffer, usable, gCodeRecs);
}

// ---- ArfSet ----------------------------------------------------------------------

ArfSet::ArfSet() = default;
ArfSet::~ArfSet() { Close(); }

// Besides closing the files this drops the lookup cursors and the index flags, so that a Next call
// without a new Begin finds nothing.
void ArfSet::Close() {
    oLocality.Close();
    oSynonym.Close();
    oGroup.Close();
    oAltern.Close();
    oGnafPoint.Close();
    oPointFile.Close();
    oPointMapping.Close();
    oPostcodeHashFile.Close();
    oPostcodeRangeFile.Close();
    oLocalityIndex.Clear();
    oStateIndex.Clear();
    bPostcodeHash = bStateIndex = bPointFilePresent = false;
    iNameHits = iNameNext = iStateHits = iStateNext = 0;
    iPostcodeNext = iPostcodeEnd = 0;
    // The table is built on demand only when it is empty. Left filled, it would assign points of
    // the next set to localities of this one.
    vFirstPoints.clear();
}

int ArfSet::Open(const char* directory) {
    // Stays in force when the Group table is empty and its format cannot be probed.
    iPointWidth = 3;
    sDirectory = directory ? directory : "";
    if (!sDirectory.empty() && sDirectory.back() != '/') sDirectory += '/';
    // A commit that a killed build left is completed first, and none runs
    // while the files are opened.
    SetReadLock lock;
    if (int code = AcquireSetLock(lock, sDirectory)) return code;

    std::string pointCdb = Path("Point.cdb");
    bPointFilePresent = FileExists_(pointCdb.c_str());
    if (bPointFilePresent) {
        if (!oPointFile.Open(pointCdb.c_str(), "rb", true)) return -1;
        unsigned char count[4];
        if (fread(count, 1, 4, oPointFile.f()) != 4) {
            fprintf(stderr, "Error in reading %s\n", pointCdb.c_str());
            return -2;
        }
        iPointCount = static_cast<int>(ReadLittleEndian32(count));
        // Read from memory when the file can be mapped.
        char error[256];
        if (GetFileSize(pointCdb.c_str()) > 0 && oPointMapping.Open(pointCdb.c_str(), nullptr, FILEMAPPING_READONLY, error) != 0)
            oPointMapping.Close();
    } else {
        if (int code = oGnafPoint.Open(Path("GnafPoint").c_str(), VBase::read_memory)) return code;
        iPointCount = static_cast<int>(oGnafPoint.RecCount());
    }

    unsigned char nzLayout = 0, nzFile = 0;
    // Has to run before the first locality or synonym is decoded, as both need iLocalityWidth.
    // nzFile starts at 0 because it is not written when the version file cannot be read.
    GetArfCompressionFormat(iLocalityWidth, nzLayout, sDirectory.c_str(), &nzFile);
    bNzLayout = nzLayout != 0;
    bNzFile = nzFile != 0;

    if (int code = oLocality.Open(Path("Locality").c_str(), VBase::read_memory)) return code;
    if (int code = oSynonym.Open(Path("Synonym").c_str(), VBase::read_memory)) return code;
    if (int code = oGroup.Open(Path("Group").c_str(), VBase::read_memory)) return code;
    if (oGroup.RecCount() > 0)
        if (int code = GetGroupDbFormat(oGroup, iPointWidth)) return code;
    if (int code = oAltern.Open(Path("Altern").c_str(), VBase::read_memory)) return code;
    if (int code = LoadArfCodeRecs(sDirectory.c_str(), oCodes)) return code;

    // Decoding the last group needs iPointWidth and oCodes, so this comes after both are set.
    // Without groups the end point stays 0.
    iEndPoint = 0;
    if (long groups = oGroup.RecCount(); groups > 0) {
        GroupRec last;
        if (int code = ReadGroupRec(groups, last)) return code;
        iEndPoint = last.EndPointRecno;
    }

    std::string hin = Path("Postcode.hin");
    // The hash file is preferred when present; otherwise Postcode.idx must open. bPostcodeHash is
    // set only once the hash is ready, and it decides which form the postcode lookup uses.
    if (FileExists_(hin.c_str())) {
        if (int code = oPostcodeHashFile.Open(hin.c_str(), OpenPafType_Disk)) return code;
        if (int code = oPostcodeHash.BeginRead(oPostcodeHashFile, 1)) return code;
        bPostcodeHash = true;
    } else if (int code = oPostcodeRangeFile.Open(Path("Postcode.idx").c_str(), OpenPafType_Disk)) {
        return code;
    }

    char error[256] = "";
    if (int code = oLocalityIndex.Read(Path("Locality.tin").c_str(), error, sizeof error)) return code;
    std::string stateTin = Path("State.tin");
    // State.tin is optional, unlike Locality.tin: without it the set still opens, and lookups by
    // state find nothing.
    if (FileExists_(stateTin.c_str())) {
        if (int code = oStateIndex.Read(stateTin.c_str(), error, sizeof error)) return code;
        bStateIndex = true;
    }
    return 0;
}

int ArfSet::ReadLocalityRec(long n, LocalityRec& locality) {
    unsigned char buffer[kArfRecordBuffer];
    int usable = 0;
    if (int code = ReadArfRecord(oLocality, n, buffer, 3, usable)) return code;
    int code = locality.ReadCompressed(buffer, usable, oCodes, iLocalityWidth, bNzLayout);
    // The number comes from the argument, not from the decoded bytes, and is set even when
    // decoding failed. Only a return of 0 makes the record usable.
    locality.LocalityRecno = static_cast<uint32_t>(n);
    return code;
}

// The sign of n picks the table: -7 reads synonym 7 and then the locality that synonym refers to,
// while 7 reads locality 7 directly.
int ArfSet::ReadLocalityRec(long n, LocalityRec& locality, SynonymRec& synonym) {
    if (n < 0) {
        unsigned char buffer[kArfRecordBuffer];
        int usable = 0;
        if (int code = ReadArfRecord(oSynonym, -n, buffer, 0, usable)) return code;
        if (int code = synonym.ReadCompressed(buffer, usable, iLocalityWidth)) return code;
        synonym.SynonymRecno = static_cast<uint32_t>(-n);
        return ReadLocalityRec(static_cast<long>(synonym.LocalityRecno), locality);
    }
    // Cleared so that a synonym from an earlier call is not taken to belong to this locality.
    synonym.Clear();
    return ReadLocalityRec(n, locality);
}

int ArfSet::ReadGroupRec(long n, GroupRec& group) {
    unsigned char buffer[kArfRecordBuffer];
    int usable = 0;
    if (int code = ReadArfRecord(oGroup, n, buffer, iPointWidth, usable)) return code;
    int code = group.ReadCompressed(buffer, usable, iPointWidth, oCodes);
    group.GroupRecno = static_cast<uint32_t>(n);
    return code;
}

// Works like the locality and synonym pair: -5 reads alternative street 5 and then the group it
// refers to, and a positive number leaves altern cleared.
int ArfSet::ReadGroupRec(long n, GroupRec& group, AlternStreetRec& altern) {
    if (n < 0) {
        unsigned char buffer[kArfRecordBuffer];
        int usable = 0;
        if (int code = ReadArfRecord(oAltern, -n, buffer, 0, usable)) return code;
        if (int code = altern.ReadCompressed(buffer, usable, oCodes)) return code;
        altern.AlternRecno = static_cast<uint32_t>(-n);
        return ReadGroupRec(static_cast<long>(altern.GroupRecno), group);
    }
    altern.Clear();
    return ReadGroupRec(n, group);
}

// Uses whichever source Open found, with the mapping ahead of the stream. PointRecno is set only
// after success.
int ArfSet::ReadPointRec(long n, PointRec& point) {
    int code;
    if (bPointFilePresent && oPointMapping.FileIsOpen()) {
        code = ReadPointCdbRecord(iPointCount, static_cast<const unsigned char*>(oPointMapping.GetMemoryPointer()),
                                  static_cast<size_t>(oPointMapping.FileSize()), n, point, &oCodes);
    } else if (bPointFilePresent) {
        code = ReadPointCdbRecord(iPointCount, oPointFile.f(), n, point, &oCodes);
    } else {
        unsigned char buffer[kArfRecordBuffer];
        int length = 0;
        code = oGnafPoint.ReadRec(n, reinterpret_cast<char*>(buffer), 255, 0, &length);
        // Limits the reported length to the 255 bytes asked for, so the decoder is not sent past
        // them.
        if (code == 0) code = point.ReadGnafCompressed(buffer, std::min(length, 255), oCodes);
    }
    if (code == 0) point.PointRecno = static_cast<unsigned>(n);
    return code;
}

int ArfSet::ReadLocalityOrSynonym(int number, LocalityRec& locality, SynonymRec& synonym) {
    return ReadLocalityRec(number, locality, synonym);
}

// With the hash, this only starts the search, and candidates are checked as they come. Without it,
// the range of list entries for the postcode is read here, and NextPostcodeLocality walks through
// it.
int ArfSet::BeginPostcodeLookup(int postcode) {
    if (bPostcodeHash) {
        iSoughtPostcode = postcode;
        oPostcodeSearch.BeginSearch(&oPostcodeHash, std::to_string(postcode).c_str());
        return 0;
    }
    // An empty range first, so that a postcode outside 1 to 9999 succeeds with no hits and nothing
    // remains of an earlier lookup.
    iPostcodeNext = iPostcodeEnd = 0;
    if (postcode < 1 || postcode > 9999) return 0;
    const int w = iLocalityWidth;
    unsigned char bytes[6];
    // Two neighbouring entries give the start and the end of the range. With 3-byte numbers,
    // postcode 2000 reads 6 bytes at 1999 * 3 = 5997. Postcode 9999 uses the 10000th entry as its
    // end.
    if (int code = oPostcodeRangeFile.Read(bytes, (postcode - 1) * w, 2 * w)) return code;
    iPostcodeNext = ReadBigEndian(bytes, w);
    iPostcodeEnd = ReadBigEndian(bytes + w, w);
    return 0;
}

// Returns 0 both for a hit and at the end. The end shows in the two records, which are then
// cleared.
int ArfSet::NextPostcodeLocality(LocalityRec& locality, SynonymRec& synonym) {
    locality.Clear();
    synonym.Clear();
    if (!bPostcodeHash) {
        if (iPostcodeNext >= iPostcodeEnd) return 0;
        const int w = iLocalityWidth;
        unsigned char bytes[3];
        // The list follows the 10000 range entries: with a width of 3, its entry 10 lies at 10010
        // * 3 = 30030.
        if (int code = oPostcodeRangeFile.Read(bytes, static_cast<int>((10000 + iPostcodeNext) * w), w)) return code;
        ++iPostcodeNext;
        return ReadLocalityOrSynonym(ReadBigEndianS(bytes, w), locality, synonym);
    }
    for (;;) {
        if (int code = oPostcodeSearch.SearchNext()) return code;
        uint64_t value = oPostcodeSearch.ValueFound();
        if (value == 0) return 0;
        // The lowest bit marks a synonym and the rest is the record number: 12 stands for locality
        // 6, and 13 for synonym 6, passed on as -6.
        int record = static_cast<int>(value >> 1);
        int number = (value & 1) ? -record : record;
        if (oPostcodeSearch.NeedToCheck()) {
            if (int code = ReadLocalityOrSynonym(number, locality, synonym)) return code;
            // A synonym is compared by its own postcode, not by that of the locality it leads to.
            int found = number < 0 ? synonym.SynonymPostcode : locality.Postcode;
            bool matched = found == iSoughtPostcode;
            // The search has to learn the result before it moves on, since it may not ask for a
            // check of the next value. A mismatch clears the records and tries the next candidate.
            oPostcodeSearch.SetMatched(matched);
            if (matched) return 0;
            locality.Clear();
            synonym.Clear();
        } else if (oPostcodeSearch.Matched()) {
            // No check was needed, but the record still has to be read. Values that are neither to
            // be checked nor matched are skipped.
            return ReadLocalityOrSynonym(number, locality, synonym);
        }
    }
}

// Collects the hits at once, and NextLocalityByName hands them out one by one. A new Begin
// discards what is left of the previous lookup.
void ArfSet::BeginLocalityNameLookup(const char* name) {
    iNameHits = oLocalityIndex.IsLoaded() ? oLocalityIndex.Search(name, aNameHits, 100) : 0;
    iNameNext = 0;
}

int ArfSet::NextLocalityByName(LocalityRec& locality, SynonymRec& synonym) {
    locality.Clear();
    synonym.Clear();
    if (iNameNext >= iNameHits) return 0;
    return ReadLocalityOrSynonym(aNameHits[iNameNext++], locality, synonym);
}

// Same scheme as the name lookup, but with its own hits and cursor, so the two can run side by
// side.
void ArfSet::BeginStateLookup(const char* state) {
    iStateHits = bStateIndex ? oStateIndex.Search(state, aStateHits, 400) : 0;
    iStateNext = 0;
}

int ArfSet::NextLocalityInState(LocalityRec& locality, SynonymRec& synonym) {
    locality.Clear();
    synonym.Clear();
    if (iStateNext >= iStateHits) return 0;
    return ReadLocalityOrSynonym(aStateHits[iStateNext++], locality, synonym);
}

// Makes entry i - 1 the first point of locality i. A locality without groups has no point of its
// own and takes the value of the next one that has groups. If localities 1 and 3 start at points 1
// and 50 and locality 2 is empty, the table is 1, 50, 50.
int ArfSet::BuildFirstPointTable() {
    long count = oLocality.RecCount();
    int pending = 0;
    for (long i = 1; i <= count; ++i) {
        LocalityRec locality;
        if (int code = ReadLocalityRec(i, locality)) return code;
        if (locality.FirstGroupRecno < locality.EndGroupRecno) {
            GroupRec group;
            if (int code = ReadGroupRec(locality.FirstGroupRecno, group)) return code;
            // pending counts the empty localities passed since the last entry, so pending + 1
            // copies keep the positions in step with the locality numbers. Empty localities at the
            // end get no entry.
            vFirstPoints.insert(vFirstPoints.end(), static_cast<size_t>(pending) + 1,
                                static_cast<int>(group.FirstPointRecno));
            pending = 0;
        } else {
            ++pending;
        }
    }
    return 0;
}

// The first call reads through the locality table to build the list; later ones only search it. A
// locality of 0 with code 0 means none was found, as for a point of 0 or below.
int ArfSet::LocalityFromPoint(long point, int& locality) {
    locality = 0;
    if (vFirstPoints.empty())
        if (int code = BuildFirstPointTable()) return code;
    if (vFirstPoints.empty() || point <= 0) return 0;
    long low = 0, high = static_cast<long>(vFirstPoints.size()) - 1;
    while (low < high) {
        long mid = (low + high + 1) / 2;
        // Finds the last entry not above point. In the table 1, 50, 50, point 49 gives entry 0 and
        // so locality 1, while point 50 gives entry 2 and so locality 3, passing over the empty
        // locality 2.
        if (point < vFirstPoints[static_cast<size_t>(mid)])
            high = mid - 1;
        else
            low = mid;
    }
    locality = static_cast<int>(low + 1);
    return 0;
}

int ArfSet::LocalityFromGroup(long group, int& locality) { return FindLocalityOfGroup(group, locality, oLocality); }

// Compares the abbreviation exactly, including case. Numbers start at 1, so 0 can mean not found.
int ArfSet::GetStateNumber(const char* state) const {
    int count = oCodes.Count(CodeRecs::States);
    for (int i = 1; i <= count; ++i) {
        const char* entry = oCodes.Abbreviated(CodeRecs::States, static_cast<unsigned>(i));
        // An empty abbreviation ends the list, even if the table has more entries. StateCount
        // stops at the same place, so the numbers found here lie within its count.
        if (!entry[0]) break;
        if (strcmp(entry, state) == 0) return i;
    }
    return 0;
}

int ArfSet::StateCount() const {
    int count = oCodes.Count(CodeRecs::States), n = 0;
    while (n < count && oCodes.Abbreviated(CodeRecs::States, static_cast<unsigned>(n + 1))[0]) ++n;
    return n;
}
