// Step 3 of the PAF formatter: the points of POINT.DAT in ARF order (their
// group's order, then house number, flat, level, lot or postal number), with
// their building names, compressed into Point.cdb. The step also leaves
// tmp/GroupIdsTmp.p_: the first point of every group.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/paf/PafSteps.h"
#include "builder/paf/PafWorkIndexes.h"
#include "builder/paf/RawLineReader.h"
#include "builder/paf/RawPafRecords.h"
#include "builder/frame/RecordEncoders.h"
#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "datafiles/DbIndex.h"
#include "datafiles/VBase.h"

namespace {

constexpr int kDefaultGroupTable = 800000;
constexpr int kPasses = 10;
// Records of tmp/PointTmp: a group id and a point's general form, which the
// encoders keep within 4 + 116 bytes.
constexpr int kPointRecordBuffer = 512;

// The decimal number at the start of a text.
long LeadingNumber(const char* text) { return atol(text); }

// The first character after the leading digits (0 when none).
unsigned char AfterDigits(const char* text) {
    while (*text >= '0' && *text <= '9') ++text;
    return static_cast<unsigned char>(*text);
}

unsigned char LevelRank(const char* level) {
    switch (level[0]) {
        case 'B': return 1;
        case 'L': return level[1] == 'G' ? 2 : 6;
        case 'G': return 3;
        case 'U': return 4;
        case 'M': return 5;
        case 'F': return 7;
        default: return 0;
    }
}

// The sort key of a point (11 bytes) and the problems it shows, logged.
void PointSortKey(const RawPointRec& p, uint32_t order, unsigned char* key, int lineNumber, const char* line) {
    memset(key, 0, 11);
    key[0] = static_cast<unsigned char>(order >> 16);
    key[1] = static_cast<unsigned char>(order >> 8);
    key[2] = static_cast<unsigned char>(order);
    if (p.PostalNumber != 0) {
        if (p.StreetNumber1 || p.LotNumber[0])
            WriteErrorLog(StringPrintf("Street & Postal number (%d): %s", lineNumber, line));
        key[3] = static_cast<unsigned char>(p.PostalNumber >> 16);
        key[4] = static_cast<unsigned char>(p.PostalNumber >> 8);
        key[5] = static_cast<unsigned char>(p.PostalNumber);
        for (int i = 0; i < 3 && p.PostalNumberPrefix[i]; ++i) key[6 + i] = static_cast<unsigned char>(p.PostalNumberPrefix[i]);
        for (int i = 0; i < 2 && p.PostalNumberSuffix[i]; ++i) key[9 + i] = static_cast<unsigned char>(p.PostalNumberSuffix[i]);
        return;
    }
    if (p.StreetNumber1 != 0) {
        if (p.LotNumber[0]) WriteErrorLog(StringPrintf("Lot & House number (%d): %s", lineNumber, line));
        unsigned long long n = p.StreetNumber1;
        if (n > 131071) WriteErrorLog(StringPrintf("House number too high (%d): %s", lineNumber, line));
        key[3] = static_cast<unsigned char>(n >> 9);
        key[4] = static_cast<unsigned char>((n >> 1) & 255);
        key[5] = static_cast<unsigned char>((n & 1) << 7);
        if (p.StreetNumber2 != 0) {
            long long d = static_cast<long long>(p.StreetNumber2) - static_cast<long long>(p.StreetNumber1);
            if (d <= 0)
                WriteErrorLog(StringPrintf("Invalid house number range (%d): %s", lineNumber, line));
            else
                key[5] |= static_cast<unsigned char>(d > 126 ? 127 : d);
        }
        if (p.StreetNumberSuffix1[0])
            key[6] = static_cast<unsigned char>(p.StreetNumberSuffix1[0]);
        else if (p.StreetNumberSuffix2[0])
            key[6] = static_cast<unsigned char>(p.StreetNumberSuffix2[0] | 128);
        if (p.FlatNumber[0]) {
            long flat = LeadingNumber(p.FlatNumber);
            key[7] = static_cast<unsigned char>((flat >> 8) & 127);
            key[8] = static_cast<unsigned char>(flat & 255);
            key[9] = AfterDigits(p.FlatNumber);
            if (p.LevelNumber[0]) key[10] = static_cast<unsigned char>(LeadingNumber(p.LevelNumber) & 255);
        } else if (p.Level[0]) {
            key[7] = static_cast<unsigned char>(LevelRank(p.Level) | 128);
            if (p.LevelNumber[0]) {
                long level = LeadingNumber(p.LevelNumber);
                key[8] = static_cast<unsigned char>(level >> 8);
                key[9] = static_cast<unsigned char>(level & 255);
                key[10] = AfterDigits(p.LevelNumber);
            }
        }
        return;
    }
    if (p.LotNumber[0]) {
        long lot = LeadingNumber(p.LotNumber);
        key[6] = static_cast<unsigned char>(lot >> 8);
        key[7] = static_cast<unsigned char>(lot & 255);
        key[8] = AfterDigits(p.LotNumber);
        if (p.FlatNumber[0]) {
            long flat = LeadingNumber(p.FlatNumber);
            key[9] = static_cast<unsigned char>(flat >> 8);
            key[10] = static_cast<unsigned char>(flat & 255);
        } else if (p.LevelNumber[0]) {
            long level = LeadingNumber(p.LevelNumber);
            key[9] = static_cast<unsigned char>((level >> 8) | 128);
            key[10] = static_cast<unsigned char>(level & 255);
        }
    }
}

// Adds a three-character prefix or suffix to the list (at most 50 kept).
void NoteThreeCharacters(std::vector<std::string>& list, const char* text) {
    if (strlen(text) != 3 || list.size() >= 50) return;
    if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

char PassLetter(int pass) { return static_cast<char>('A' + pass); }

std::string PassName(int pass) { return std::string("tmp/PointTmp") + PassLetter(pass); }

}  // namespace

int EnsureCodeRecs() {
    if (gCodeRecs.Count(CodeRecs::States) || gCodeRecs.Count(CodeRecs::StreetTypes)) return 0;
    return LoadArfCodeRecs(nullptr, gCodeRecs);
}

int CreateGroupOrderNumbers(PafFormatSettings& settings) {
    long size = IdTableSize(settings.MaxGroupId, settings.Interactive != 0,
                            "Enter the highest group id (default=%ld): ", kDefaultGroupTable);
    std::vector<uint32_t> table;
    try {
        table.assign(static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        fprintf(stderr, "Out of memory error\n");
        return -13;
    }
    uint32_t groups = 0;
    auto groupIdOf = [](const char* line) -> long {
        const char* tab = strchr(line, '\t');
        return tab ? atol(tab + 1) : kInvalidOrderLine;
    };
    if (int code = LoadOrderTable("tmp/Group.txt", table, groupIdOf, "\nGroup id too high: %ld\n", groups)) return code;
    int points = 0;
    if (int code = WriteOrderNumbers(settings.PointFile.c_str(), table, "tmp/PointGroupOrderIds",
                                     "Creating group order file :         ", "Group id too high: %ld (%d)", points))
        return code;
    WriteLog(StringPrintf("Ordered \"%s\" by Group. %d Point records. %d Group records.", settings.PointFile.c_str(),
                          points, static_cast<int>(groups)));
    return 0;
}

int SortPointFile(PafFormatSettings& settings) {
    DbIndex index("tmp/Point", 9, 11, 4, DbIndex::duplicates_allowed, 100);
    FILE* prefixes = nullptr;
    if (!OpenFile(prefixes, "tmp/3CharPostalPrefixes.txt", "w")) return -1;
    FILE* raw = nullptr;
    FILE* orders = nullptr;
    FILE* orphans = nullptr;
    FILE* repeats = nullptr;
    auto closeAll = [&] {
        for (FILE* f : {prefixes, raw, orders, orphans, repeats})
            if (f) fclose(f);
    };
    if (!OpenFile(raw, settings.PointFile.c_str(), "r") || !OpenFile(orders, "tmp/PointGroupOrderIds", "rb") ||
        !OpenFile(orphans, kPointsNoGroupFile, "w") || !OpenFile(repeats, kPointsRepeatedDpidFile, "w")) {
        closeAll();
        return -1;
    }
    if (int code = index.OpenCreate(33554432, 0)) {
        closeAll();
        return code;
    }
    std::vector<std::string> threeCharacters;
    // A DPID is 8 digits: one bit each tells a repeated one. The first point
    // of a DPID is kept; a later one would take the same unique index key.
    std::vector<bool> dpidSeen(kDpidLimit, false);
    int count = 0, orphanCount = 0, repeatCount = 0;
    RawLineReader lines(raw, settings.PointFile);
    {
        ProgressDisplay progress("Sorting point file:         ");
        char* line;
        size_t length;
        RawPointRec p;  // every field the sort reads is set by each line
        while (lines.Next(line, length)) {
            ++count;
            if (int code = p.ReadRaw(line)) {
                WriteErrorLog(StringPrintf("Line %d of '%s' refused (%d): %s", count, settings.PointFile.c_str(),
                                           code, line));
                closeAll();
                return code;
            }
            unsigned char bytes[4];
            uint32_t order = 0;
            if (fread(bytes, 1, 4, orders) == 4)
                order = ReadLittleEndian32(bytes);
            else
                WriteErrorLog(StringPrintf("Group order file finished early: %d", count));
            if (order > 16777215) {
                WriteErrorLog("Order Id too large");
                break;
            }
            if (order == 0) {
                // A point of an unknown group would sort first and shift every group's points.
                fprintf(orphans, "%s\n", line);
                ++orphanCount;
                continue;
            }
            if (p.Dpid != 0 && p.Dpid < kDpidLimit) {
                if (dpidSeen[p.Dpid]) {
                    fprintf(repeats, "%s\n", line);
                    ++repeatCount;
                    continue;
                }
                dpidSeen[p.Dpid] = true;
            }
            if (p.PostalNumber != 0) {
                NoteThreeCharacters(threeCharacters, p.PostalNumberPrefix);
                NoteThreeCharacters(threeCharacters, p.PostalNumberSuffix);
            }
            unsigned char key[11];
            PointSortKey(p, order, key, count, line);
            if (int code = index.AddRec(key, static_cast<uint32_t>(count))) {
                closeAll();
                return code;
            }
            progress.Show(count);
        }
        progress.Final(count);
    }
    fclose(raw);
    fclose(orders);
    raw = orders = nullptr;
    if (int code = lines.Code()) {
        closeAll();
        return code;
    }
    if (count == 0) {
        closeAll();
        WriteErrorLog(StringPrintf("'%s' holds no records.", settings.PointFile.c_str()));
        return ERR_RAW_FILE_EMPTY;
    }
    fprintf(stderr, "Finishing the sort (may take some time) ...");
    if (int code = index.EndCreate(DbIndex::create_sorted_file, nullptr)) {
        closeAll();
        return code;
    }
    fprintf(stderr, "\nDone\n");
    for (const std::string& text : threeCharacters) fprintf(prefixes, "%s\n", text.c_str());
    if (threeCharacters.size() >= 50) fprintf(prefixes, "... and more...\n");
    int code = CloseOutput(prefixes);
    int orphansCode = CloseOutput(orphans);
    int repeatsCode = CloseOutput(repeats);
    if (code || orphansCode || repeatsCode) return code ? code : orphansCode ? orphansCode : repeatsCode;
    if (orphanCount)
        WriteLog(StringPrintf("%d points of unknown groups left out: see \"%s\".", orphanCount, kPointsNoGroupFile));
    if (repeatCount)
        WriteLog(StringPrintf("%d points of a DPID already given left out: see \"%s\".", repeatCount,
                              kPointsRepeatedDpidFile));
    WriteLog(StringPrintf("Fully sorted \"%s\". %d records.", settings.PointFile.c_str(), count));
    DeleteTempFile("tmp/PointGroupOrderIds", settings.Interactive != 0);
    return 0;
}

int ShrinkPointSortFile(bool ask) {
    FILE* sorted = nullptr;
    if (!OpenFile(sorted, "tmp/Point.in9", "rb")) return -1;
    fprintf(stderr, "File Size: %lld\n", static_cast<long long>(GetFileSize("tmp/Point.in9")));
    FILE* out = nullptr;
    if (!OpenFile(out, "tmp/Point.p_", "wb")) {
        fclose(sorted);
        return -1;
    }
    int count = 0;
    {
        ProgressDisplay progress("Extracting :         ");
        unsigned char entry[15];
        while (fread(entry, 1, sizeof entry, sorted) == sizeof entry) {
            if (fwrite(entry + 11, 1, 4, out) != 4) {
                fclose(sorted);
                fclose(out);
                WriteErrorLog("File write failed");
                return 517;
            }
            progress.Show(++count);
        }
        progress.Final(count);
    }
    fclose(sorted);
    if (int code = CloseOutput(out)) return code;
    WriteLog(StringPrintf("\"%s\" temp file created with point order. %d records.", "tmp/Point.p_", count));
    DeleteTempFile("tmp/Point.in9", ask);
    return 0;
}

int IndexBuildingFile(PafFormatSettings& settings) {
    DbIndex index("tmp/Building", 9, 4, 61, DbIndex::duplicates_allowed, 100);
    ProgressDisplay progress("Indexing building file:         ");
    FILE* raw = nullptr;
    if (!OpenFile(raw, settings.BuildingFile.c_str(), "r")) return -1;
    if (int code = index.OpenCreate(1048576, 0)) {
        fclose(raw);
        return code;
    }
    int count = 0;
    RawLineReader lines(raw, settings.BuildingFile);
    char* text;
    size_t length;
    while (lines.Next(text, length)) {
        // The building reader counts the line feed in the line's length.
        std::string line(text, length);
        line += '\n';
        RawBuildingRec b;
        if (int code = b.ReadRaw(line.c_str())) {
            fclose(raw);
            WriteErrorLog(StringPrintf("Line %ld of '%s' refused (%d): %s", lines.LineNumber(),
                                       settings.BuildingFile.c_str(), code, text));
            return code;
        }
        unsigned char key[4], value[61];
        WriteLittleEndian32(key, static_cast<uint32_t>(b.Dpid));
        memcpy(value, b.BuildingName1, 31);
        memcpy(value + 31, b.BuildingName2, 30);
        if (int code = index.AddRec(key, value)) {
            fclose(raw);
            WriteErrorLog("Error in adding record to raw building index");
            return code;
        }
        progress.Show(++count);
    }
    fclose(raw);
    progress.Final(count);
    if (int code = lines.Code()) return code;
    fprintf(stderr, "Finishing indexing...");
    if (int code = FinishWorkIndex(index)) {
        WriteErrorLog("EndCreate on Building.in9");
        return code;
    }
    fprintf(stderr, " done.\n");
    WriteLog(StringPrintf("Index on building file created: '%s'. Records: %d", "tmp/Building", count));
    return 0;
}

int CompressPointFile(PafFormatSettings& settings) {
    if (int code = EnsureCodeRecs()) return code;
    VBase points;
    if (int code = points.Open("tmp/PointTmp", VBase::create)) {
        fprintf(stderr, "Error in opening '%s'\n", "tmp/PointTmp");
        return code;
    }
    FILE* raw = nullptr;
    if (!OpenFile(raw, settings.PointFile.c_str(), "r")) return -1;
    DbIndex buildings("tmp/Building", 9, 4, 61, DbIndex::duplicates_allowed, 100);
    if (int code = OpenWorkIndex(buildings)) {
        fclose(raw);
        WriteErrorLog("Error in reading tmp/Building.in9");
        return code;
    }
    // The index's entries in key order, walked once beside the points: a
    // DPID is looked up in the index only when an entry holds it.
    std::unordered_map<uint32_t, int64_t> buildingPositions;
    for (int64_t position = 0; buildings.IsOpen() && position < buildings.RecordCount(); ++position) {
        unsigned char key[4], value[61];
        if (buildings.FindByPos(position, key, value) != 0) break;
        buildingPositions.emplace(ReadLittleEndian32(key), position);
    }
    int count = 0, named = 0;
    std::string message;
    unsigned char record[kEncoderBufferSize + 4];
    {
        ProgressDisplay progress("Record:         ");
        RawLineReader lines(raw, settings.PointFile);
        char* line;
        size_t length;
        RawPointRec p;  // every raw field is set by each line, the building names below
        while (lines.Next(line, length)) {
            if (int code = p.ReadRaw(line)) {
                fclose(raw);
                return code;
            }
            auto building = p.Dpid != 0 ? buildingPositions.find(static_cast<uint32_t>(p.Dpid)) : buildingPositions.end();
            unsigned char key[4], value[61];
            if (building != buildingPositions.end() && buildings.FindByPos(building->second, key, value) == 0) {
                memcpy(p.BuildingName1, value, 30);
                p.BuildingName1[30] = '\0';
                memcpy(p.BuildingName2, value + 31, 30);
                p.BuildingName2[30] = '\0';
                ++named;
            } else {
                p.BuildingName1[0] = p.BuildingName2[0] = '\0';
            }
            int length = 0;
            if (CompressPointRecFixed(p, record + 4, length, message, nullptr, 0)) WriteErrorLog(message);
            WriteLittleEndian32(record, static_cast<uint32_t>(p.GroupId));
            if (int code = points.AddRec(reinterpret_cast<const char*>(record), static_cast<unsigned>(length + 4))) {
                fclose(raw);
                return code;
            }
            progress.Show(++count);
        }
        progress.Final(count);
        if (int code = lines.Code()) {
            fclose(raw);
            return code;
        }
    }
    fclose(raw);
    if (int code = points.Close()) return code;
    int64_t buildingLines = buildings.RecordCount();
    buildings.Close();
    WriteLog(StringPrintf("\"%s\" compressed into \"%s\" database. %d records.", settings.PointFile.c_str(),
                          "tmp/PointTmp", count));
    if (buildingLines > named)
        WriteLog(StringPrintf("%lld building name lines of unknown points not used.",
                              static_cast<long long>(buildingLines - named)));
    DeleteTempFile("tmp/Building.in9", settings.Interactive != 0);
    return 0;
}

int MergePointPasses(bool ask) {
    // The raw line numbers in point order, read once.
    std::string orderBytes;
    if (!ReadWholeFile("tmp/Point.p_", orderBytes)) return 501;
    std::vector<uint32_t> order(orderBytes.size() / 4);
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = ReadLittleEndian32(reinterpret_cast<const unsigned char*>(orderBytes.data()) + 4 * i);
    orderBytes.clear();
    VBase all;
    if (int code = all.Open("tmp/PointTmp", VBase::read_memory)) return code;
    const long records = all.RecCount();
    const long passSize = records / kPasses + 1;
    fprintf(stderr, "Records: %ld\tPass size: %ld\n", records, passSize);
    bool doPasses = true;
    if (ask) {
        fprintf(stderr, "Do all passes (y/n)? ");
        doPasses = GetYesNo(false);
    }
    char record[kPointRecordBuffer];
    if (doPasses) {
        for (int pass = 0; pass < kPasses; ++pass) {
            long first = pass * passSize + 1, end = pass * passSize + passSize + 1;
            fprintf(stderr, "\nPass: %d (%ld-%ld)\n", pass, first, end);
            VBase passFile;
            if (int code = passFile.Open(PassName(pass).c_str(), VBase::create)) return code;
            ProgressDisplay progress("Record:         ");
            long copied = 0;
            for (uint32_t line : order) {
                long d = static_cast<long>(line);
                if (d < first || d >= end) continue;
                int length = 0;
                int code = all.ReadRec(d, record, sizeof record, 0, &length);
                if (code == 0 && length > kPointRecordBuffer) code = ERR_VBASE_FILE_READ;  // never cut a record
                if (code == 0) code = passFile.AddRec(reinterpret_cast<const char*>(record), static_cast<unsigned>(length));
                if (code) return code;
                progress.Show(++copied);
            }
            progress.Final(copied);
            if (int code = passFile.Close()) return code;
        }
    }
    all.Close();

    fprintf(stderr, "\nMerging passes.");
    ProgressDisplay progress(" Record:          ");
    VBase merged;
    if (int code = merged.Open("tmp/Point", VBase::create)) return code;
    FILE* groupIds = fopen("tmp/GroupIdsTmp.p_", "wb");
    if (!groupIds) {
        perror("tmp/GroupIdsTmp.p_");
        return 501;
    }
    VBase passes[kPasses];
    long counters[kPasses] = {};
    for (int pass = 0; pass < kPasses; ++pass) {
        if (int code = passes[pass].Open(PassName(pass).c_str(), VBase::read_memory)) {
            fclose(groupIds);
            return code;
        }
    }
    long k = 0;
    uint32_t previousGroup = 0;
    int result = 0;
    for (size_t i = 0; result == 0 && i < order.size(); ++i) {
        long d = static_cast<long>(order[i]);
        ++k;
        int pass = static_cast<int>((d - 1) / passSize);
        if (pass < 0 || pass >= kPasses) {
            result = ERR_VBASE_INVALID_RECNO;
            break;
        }
        int length = 0;
        result = passes[pass].ReadRec(++counters[pass], record, sizeof record, 0, &length);
        if (result == 0 && (length < 4 || length > kPointRecordBuffer)) result = ERR_VBASE_FILE_READ;
        if (result) break;
        result = merged.AddRec(reinterpret_cast<const char*>(record + 4), static_cast<unsigned>(length - 4));
        uint32_t group = ReadLittleEndian32(reinterpret_cast<unsigned char*>(record));
        if (result == 0 && group != previousGroup) {
            if (!WritePair(groupIds, group, static_cast<uint32_t>(k))) {
                WriteErrorLog("File write failed");
                result = 517;
            }
            previousGroup = group;
        }
        progress.Show(k);
    }
    if (result == 0 && !WritePair(groupIds, 0, static_cast<uint32_t>(k + 1))) {
        WriteErrorLog("File write failed");
        result = 517;
    }
    progress.Final(k);
    for (VBase& p : passes) p.Close();
    if (int code = merged.Close(); result == 0) result = code;
    int closed = CloseOutput(groupIds);
    if (result == 0) result = closed;
    if (result) return result;
    WriteLog(StringPrintf("\"%s\" compressed database sorted. %ld records.", "Point", k));

    bool remove = true;
    if (ask) {
        fprintf(stderr, "Delete temp databases (y/n)? ");
        remove = GetYesNo(false);
    }
    if (remove) {
        for (int pass = 0; pass < kPasses; ++pass) {
            DeleteTempFile((PassName(pass) + ".db").c_str(), false);
            DeleteTempFile((PassName(pass) + ".p").c_str(), false);
        }
        DeleteTempFile("tmp/Point.p_", false);
        DeleteTempFile("tmp/PointTmp.db", false);
        DeleteTempFile("tmp/PointTmp.p", false);
    }
    fprintf(stderr, "\nDone\n");
    return 0;
}

int WritePointCdb(bool ask, int points) {
    if (int code = EnsureCodeRecs()) return code;
    fprintf(stderr, "Furthur compressing point file to '%s' ...\n", "Point.cdb");
    FILE* cdb = nullptr;
    if (!OpenFile(cdb, "Point.cdb", "wb")) return -1;
    FILE* side = nullptr;
    if (!OpenFile(side, "tmp/Point._db", "wb")) {
        fclose(cdb);
        return -1;
    }
    VBase records;
    if (int code = records.Open("tmp/Point", VBase::read_memory)) {
        fclose(cdb);
        fclose(side);
        return code;
    }
    const long n = points ? points : records.RecCount();
    unsigned char head[4];
    WriteLittleEndian32(head, static_cast<uint32_t>(n));
    bool ok = fwrite(head, 1, 4, cdb) == 4;
    unsigned long long offset = 0;
    int result = 0;
    std::string message;
    {
        ProgressDisplay progress("Record:         ");
        for (long i = 1; i <= n && ok && result == 0; ++i) {
            char record[kPointRecordBuffer];
            int length = 0;
            if ((result = records.ReadRec(i, record, sizeof record, 0, &length)) != 0) break;
            PointRec point;
            if ((result = point.ReadVariableCompressed(reinterpret_cast<unsigned char*>(record),
                                                       std::min(length, kPointRecordBuffer), gCodeRecs, nullptr)) != 0)
                break;
            unsigned char fixed[7], variable[kEncoderBufferSize];
            int variableLength = 0;
            if (CompressPointRecFixed(point, variable, variableLength, message, fixed,
                                      static_cast<unsigned>(offset)))
                WriteErrorLog(message);
            if (variableLength) {
                if (offset > 16777215) {
                    WriteErrorLog("\nExtra Point info more than 16Mb\n");
                    result = 510;
                    break;
                }
                ok = fwrite(variable, 1, static_cast<size_t>(variableLength), side) ==
                     static_cast<size_t>(variableLength);
                offset += static_cast<unsigned>(variableLength);
            }
            ok = ok && fwrite(fixed, 1, 7, cdb) == 7;
            progress.Show(i);
        }
        progress.Final(n);
    }
    records.Close();
    if (!ok) {
        fclose(cdb);
        fclose(side);
        WriteErrorLog("File write failed");
        return 517;
    }
    int closedCdb = CloseOutput(cdb);
    int closedSide = CloseOutput(side);
    if (result) return result;
    if (closedCdb || closedSide) return 517;
    if (int code = AppendFile("Point.cdb", "tmp/Point._db")) return code;
    DeleteTempFile("tmp/Point._db", false);
    WriteLog(StringPrintf("\"%s\" created. %ld records.", "Point.cdb", n));
    DeleteTempFile("tmp/Point.db", ask);
    DeleteTempFile("tmp/Point.p", ask);
    return 0;
}

int PafFormatSettings::OrderAndProcessPointFile() {
    static const PafSubStep steps[] = {
        {"Create Group Order Numbers (y/n)?", "Creating Group Order Numbers...\n", CreateGroupOrderNumbers},
        {"Sort Point file (y/n)?", "Sorting Point file...\n", SortPointFile},
        {"Shrink point sort file (y/n)?", "Shrinking point sort file...\n",
         [](PafFormatSettings& s) { return ShrinkPointSortFile(s.Interactive != 0); }},
        {"Index building file (y/n)?", "\nIndexing building file...\n", IndexBuildingFile},
        {"Compress Point file (y/n)?", "Compressing Point file...\n", CompressPointFile},
        {"Finish sorting & import Point file (y/n)?", "\nFinishing sorting & importing Point file...\n",
         [](PafFormatSettings& s) { return MergePointPasses(s.Interactive != 0); }},
        {"Furthur compress point file (y/n)?", "\nFurthur compressing point file...\n",
         [](PafFormatSettings& s) { return WritePointCdb(s.Interactive != 0, 0); }},
    };
    return RunSubSteps(*this, steps, std::size(steps));
}
