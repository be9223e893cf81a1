// The last passes of a geocode-file build: the heap positions of the
// variable-length fields narrowed to their bytes, the storage method of least
// estimated size chosen, and the finished file written by it.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/gif/GifBuilder.h"
#include "common/ByteOrder.h"
#include "datafiles/DbIndex.h"

// Turns the provisional file of fixed-length records into the finished one, in three steps that
// share the GifSpec and must run in order. TrimRecords narrows field widths,
// ChooseCompressionMethod compares size estimates based on those widths and leaves its choice in
// the spec as table counts and widths, and FurtherCompress carries that plan out. It codes the
// records in parts, on worker threads where it can, into one temporary file per table, then copies
// these behind the header. The block writers check position and size against the spec, so output
// that departs from the plan ends the build with an error.
int HuffmanTableBytes(const Huffman& coder);

namespace {

std::string FieldName(const GifSpec& spec, size_t i) { return i < spec.FieldNames.size() ? spec.FieldNames[i] : ""; }

// Gives indexes into spec.Fields. The methods below number fields by k, the position in this
// result: with grouping fields 0, 2 and 5, k = 1 is spec.Fields[2]. Value index number k + 1
// belongs to field k, number 0 to the whole record.
std::vector<size_t> GroupedFields(const GifSpec& spec) {
    std::vector<size_t> grouped;
    for (size_t i = 0; i < spec.Fields.size(); ++i)
        if (spec.Fields[i].Grouping) grouped.push_back(i);
    return grouped;
}

bool IsAllZero(const unsigned char* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (bytes[i]) return false;
    return true;
}

// Writes zero bytes up to the next multiple of 4: at position 13 three of them, ending at 16, and
// at 16 none.
bool PadFileTo4(FILE* f) {
    long position = ftell(f);
    while (position % 4) {
        if (fputc(0, f) == EOF) return false;
        ++position;
    }
    return true;
}

// The block's tag at the next multiple of 4, where it was planned; a block
// found elsewhere is an error of the plan.
int BeginTableBlock(FILE* f, GifTableRef& table, const char* block, const std::string& field, long& start) {
    if (!PadFileTo4(f)) return -80;
    const long position = ftell(f);
    if (static_cast<uint64_t>(position) != table.Offset) {
        WriteErrorLog(StringPrintf("%s%s%s expected offset=%u but actual offset=%ld", field.c_str(),
                                   field.empty() ? "" : " ", block, table.Offset, position));
        return -71;
    }
    if (fwrite(kGifBlockTag, 1, 4, f) != 4) return -80;
    // The data begins after the 4 bytes of the tag, and EndTableBlock measures from here: a block
    // at offset 400 with 60 bytes of data runs from 404 to 464.
    start = position + 4;
    return 0;
}

// Closes what BeginTableBlock started. The planned size covers the data without the tag or the
// padding before it, so a row too many or too few in the data shows up here as -71.
int EndTableBlock(FILE* f, const GifTableRef& table, const char* block, const std::string& field, long start) {
    const long written = ftell(f) - start;
    if (static_cast<uint64_t>(written) != table.Bytes()) {
        WriteErrorLog(StringPrintf("%s%s%s expected size=%llu but actual size=%ld", field.c_str(),
                                   field.empty() ? "" : " ", block, static_cast<unsigned long long>(table.Bytes()),
                                   written));
        return -71;
    }
    return 0;
}

// Moves a temporary file into the output as one block. The source is deleted after the copy, so a
// table can be copied once. A source that cannot be opened gives -68, a failed read -95, a failed
// write -80.
int CopyTableFile(FILE* f, const std::string& path, GifTableRef& table, const char* block, const std::string& field) {
    long start = 0;
    int rc = BeginTableBlock(f, table, block, field, start);
    if (rc) return rc;
    FILE* in = OpenBuffered(path.c_str(), "rb");
    if (!in) {
        perror(path.c_str());
        return -68;
    }
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, in)) > 0)
        if (fwrite(buffer, 1, n, f) != n) {
            CloseBuffered(in);
            return -80;
        }
    // fread returns 0 at the end of the file and on an error alike, so the error flag tells them
    // apart. It has to be read before the stream is closed.
    const bool readError = ferror(in) != 0;
    CloseBuffered(in);
    remove(path.c_str());
    if (readError) return -95;
    return EndTableBlock(f, table, block, field, start);
}

// The index's values in order; from memory when they were read before (inMemory, of keyLength bytes each).
int WriteLookupTable(FILE* f, DbIndex& index, unsigned keyLength, GifTableRef& table, const std::string& field,
                     const std::vector<unsigned char>& inMemory) {
    long start = 0;
    int rc = BeginTableBlock(f, table, "LookupTable", field, start);
    if (rc) return rc;
    // Values in memory were read in index order, so both ways write the same bytes. The order
    // matters, because the code stored in a row is the value's position in this table plus 1.
    if (!inMemory.empty()) {
        if (fwrite_unlocked(inMemory.data(), 1, inMemory.size(), f) != inMemory.size()) return -80;
        return EndTableBlock(f, table, "LookupTable", field, start);
    }
    std::vector<unsigned char> key(keyLength + 1);
    for (int64_t p = 0; p < index.RecordCount(); ++p) {
        if ((rc = index.FindByPos(p, key.data(), nullptr)) != 0) {
            WriteErrorLog(StringPrintf("Error %d in reading record in index file", rc));
            return rc;
        }
        if (fwrite_unlocked(key.data(), 1, keyLength, f) != keyLength) return -80;
    }
    return EndTableBlock(f, table, "LookupTable", field, start);
}

// Writes a field's code table under a tag of its own. CodeTableOffset is where the tag starts, and
// CodeTableSize leaves out its 4 bytes. The size is compared before anything is written; a failed
// export gives 199.
int WriteCompressionTable(FILE* f, GifSpecField& field) {
    char table[265];
    char* end = field.Coder.ExportCodeTable(table, sizeof table);
    if (!end) return 199;
    const uint32_t size = static_cast<uint32_t>(end - table);
    if (size != field.CodeTableSize) {
        WriteErrorLog(StringPrintf("Compression table size expected=%u but actual=%u", field.CodeTableSize, size));
        return -71;
    }
    if (!PadFileTo4(f)) return -80;
    const long position = ftell(f);
    if (static_cast<uint64_t>(position) != field.CodeTableOffset) {
        WriteErrorLog(StringPrintf("Compression table expected offset=%u but actual offset=%ld", field.CodeTableOffset,
                                   position));
        return -71;
    }
    if (fwrite(kGifCodeTableTag, 1, 4, f) != 4 || fwrite(table, 1, size, f) != size) return -80;
    return 0;
}

std::string RecnoTableFile(int k) { return "tmp/FieldRecnoTable" + ToBase36(k) + ".tmp"; }
std::string FieldTableFile(int k) { return "tmp/FieldTable" + ToBase36(k) + ".tmp"; }

}  // namespace

// Finds the lowest digit first and puts later ones in front: 71 % 36 is 35, the digit Z, and 71 /
// 36 leaves 1, so the result is 1Z. The names of the temporary field tables are built with it.
std::string ToBase36(int value) {
    if (value == 0) return "0";
    const bool negative = value < 0;
    // Negated as unsigned, since the most negative int has no positive counterpart and negating it
    // as int would overflow.
    unsigned v = negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    std::string digits;
    while (v) {
        const unsigned d = v % 36;
        digits.insert(digits.begin(), static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10));
        v /= 36;
    }
    return (negative ? "-" : "") + digits;
}

// The heap positions of variable-length fields narrowed to the bytes their
// heaps need. The provisional file keeps its records as written:
// FurtherCompress drops the spare leading bytes as it reads them.
int GifBuilder::TrimRecords(GifSpec& spec) {
    const std::vector<size_t> grouped = GroupedFields(spec);
    std::vector<int> widths, skips;
    int newLength = 0;
    bool any = false;
    for (size_t i : grouped) {
        const GifSpecField& f = spec.Fields[i];
        // A variable-length field holds a position in its heap, so the heap's count sets the bytes
        // it needs; other fields keep their width. A position written in 4 bytes that needs 2 gets
        // a skip of 2.
        const int width = IsVariableLengthType(f.Type) ? BytesForValue(f.VarLenTable.Count) : f.Width;
        widths.push_back(width);
        skips.push_back(f.Width - width);
        any = any || skips.back() != 0;
        newLength += width;
    }
    // Zero tells FurtherCompress that there is nothing to drop. Otherwise this keeps the old
    // length, the step from one stored record to the next: with records of 10 bytes and a skip of
    // 2, UntrimmedLength is 10 and RecordLength becomes 8.
    spec.UntrimmedLength = any ? spec.RecordLength : 0;
    spec.TrimSkips = any ? skips : std::vector<int>();
    // The old widths are gone after this. A second call with the same heaps would find no spare
    // bytes, empty the skips and lose the stored length, so one call goes with one provisional
    // file.
    for (size_t k = 0; k < grouped.size(); ++k) spec.Fields[grouped[k]].Width = widths[k];
    spec.RecordLength = newLength;
    return 0;
}

// Compares eight layouts by estimated bytes, then fills in the tables of the cheapest. Methods 1
// to 3 keep a row for each record: plain, as one code for the whole record, or with codes for
// single fields. Methods 4 to 6 do the same with one row per run of equal records. Methods 7 and 8
// decide on runs field by field, 8 with lookup codes as well.
int GifBuilder::ChooseCompressionMethod(GifSpec& spec) {
    const std::vector<size_t> grouped = GroupedFields(spec);
    const uint64_t N = static_cast<uint64_t>(spec.ArfRecordCount), L = static_cast<uint64_t>(spec.RecordLength),
                   R = static_cast<uint64_t>(spec.RepeatedRecordCount);
    // Rows left when repeats of the record before are dropped: N = 1000 with R = 900 leaves 100.
    // Method 4 then costs 100 * L plus the run table, against 1000 * L for method 1.
    const uint64_t runs = N - R;
    // With a variable-length field the distinct records are not counted but taken as N, the most
    // there can be. The same is done below for the single field.
    const uint64_t D = spec.HasVariableLengthField()
                           ? N
                           : static_cast<uint64_t>(CountIndexEntries(kGifValueIndexBase, 0, static_cast<unsigned>(L), 0,
                                                                     DbIndex::unique_drop_duplicates));
    std::vector<uint64_t> Df(grouped.size());
    for (size_t k = 0; k < grouped.size(); ++k) {
        const GifSpecField& f = spec.Fields[grouped[k]];
        Df[k] = IsVariableLengthType(f.Type)
                    ? N
                    : static_cast<uint64_t>(CountIndexEntries(kGifValueIndexBase, static_cast<unsigned>(k + 1),
                                                              static_cast<unsigned>(f.Width), 0,
                                                              DbIndex::unique_drop_duplicates));
    }
    uint64_t score[9] = {};
    score[1] = N * L;
    score[2] = EstimateTableCost(D, L, N);
    score[4] = L * runs + EstimateRunCost(N, R);
    score[5] = EstimateTableCost(D, L, runs) + EstimateRunCost(N, R);
    score[6] = EstimateRunCost(N, R);
    // Methods 3 and 6 add up plain or coded storage per field, 7 and 8 the cheaper of runs and a
    // place in the record's row. These choices are made again with the same expressions when the
    // tables are filled in, so a change here has to be made there too.
    for (size_t k = 0; k < grouped.size(); ++k) {
        const GifSpecField& f = spec.Fields[grouped[k]];
        const uint64_t W = static_cast<uint64_t>(f.Width), runsf = N - static_cast<uint64_t>(f.RepeatCount);
        score[3] += EstimateTableCostOrPlain(Df[k], W, N);
        score[6] += EstimateTableCostOrPlain(Df[k], W, runs);
        score[7] += std::min(runsf * W + EstimateRunCost(N, static_cast<uint64_t>(f.RepeatCount)), N * W);
        score[8] += std::min(EstimateTableCostOrPlain(Df[k], W, runsf) + EstimateRunCost(N, static_cast<uint64_t>(f.RepeatCount)),
                             EstimateTableCostOrPlain(Df[k], W, N));
    }
    fprintf(stderr, "Compression method scores: %llu, %llu, %llu, %llu, %llu, %llu, %llu, %llu\n",
            static_cast<unsigned long long>(score[1]), static_cast<unsigned long long>(score[2]),
            static_cast<unsigned long long>(score[3]), static_cast<unsigned long long>(score[4]),
            static_cast<unsigned long long>(score[5]), static_cast<unsigned long long>(score[6]),
            static_cast<unsigned long long>(score[7]), static_cast<unsigned long long>(score[8]));
    // The comparison is strict, so on equal scores the lower method number wins.
    int method = 1;
    for (int m = 2; m <= 8; ++m)
        if (score[m] < score[method]) method = m;

    // The cases below set just the tables their method uses, so what an earlier plan left has to
    // be cleared first.
    spec.RecordRecnoTable.Clear();
    spec.RecordsTable.Clear();
    spec.RecordLookupTable.Clear();
    spec.RecordLookupIndexWidth = 0;
    for (GifSpecField& f : spec.Fields) {
        f.RecnoTable.Clear();
        f.RecordsTable.Clear();
        f.LookupTable.Clear();
        f.LookupIndexWidth = 0;
    }
    // A later test overrides the ones before it, so the highest version needed wins: a GifId with
    // a Huffman field gives 8, and metadata added to them gives 10. New tests have to keep this
    // ascending order.
    int v = 4;
    if (spec.GifId) v = 5;
    if (spec.HasWideField() || spec.HasVarNumAlpha2Field() || spec.HasPhoneNumListField()) v = 6;
    if (spec.HasPhoneNumListField()) v = 7;
    if (spec.HasHuffmanField()) v = 8;
    if (spec.HasCommonAggregate()) v = 9;
    if (!spec.MetaData.empty()) v = 10;
    spec.FormatVersion = v;

    // Record numbers run from 1 to N, so a column of them must hold N itself. FurtherCompress
    // works out the same width for writing.
    const uint32_t recnoWidth = static_cast<uint32_t>(BytesForValue(N));
    spec.RecordsTable.Count = static_cast<uint32_t>(N);
    // Plans a lookup table for each field where q, the bytes of a code, comes back above 0, and
    // returns the width of a row. Fields of 20 and 3 bytes, the first with q = 2 and the second
    // with 0, make a row of 2 + 3 = 5. The rows passed must be those the score was computed with.
    auto fieldLookups = [&](uint64_t rows) {
        uint32_t width = 0;
        for (size_t k = 0; k < grouped.size(); ++k) {
            GifSpecField& f = spec.Fields[grouped[k]];
            int q = 0;
            EstimateTableCostOrPlain(Df[k], static_cast<uint64_t>(f.Width), rows, &q);
            if (q) {
                f.LookupIndexWidth = q;
                f.LookupTable = {0, static_cast<uint32_t>(Df[k]), static_cast<uint32_t>(f.Width)};
                width += static_cast<uint32_t>(q);
            } else {
                width += static_cast<uint32_t>(f.Width);
            }
        }
        return width;
    };
    switch (method) {
        case 1:
            spec.RecordsTable.Width = static_cast<uint32_t>(L);
            break;
        case 2:
            // Codes run from 1 to D, with 0 for a value of zeros, so the width has to hold D
            // itself.
            spec.RecordLookupIndexWidth = BytesForValue(D);
            spec.RecordsTable.Width = static_cast<uint32_t>(spec.RecordLookupIndexWidth);
            spec.RecordLookupTable = {0, static_cast<uint32_t>(D), static_cast<uint32_t>(L)};
            break;
        case 3:
            spec.RecordsTable.Width = fieldLookups(N);
            break;
        case 4:
        case 5:
        case 6:
            spec.RecordsTable.Count = static_cast<uint32_t>(runs);
            spec.RecordRecnoTable = {0, static_cast<uint32_t>(runs), recnoWidth};
            if (method == 4) {
                spec.RecordsTable.Width = static_cast<uint32_t>(L);
            } else if (method == 5) {
                spec.RecordLookupIndexWidth = BytesForValue(D);
                spec.RecordsTable.Width = static_cast<uint32_t>(spec.RecordLookupIndexWidth);
                spec.RecordLookupTable = {0, static_cast<uint32_t>(D), static_cast<uint32_t>(L)};
            } else {
                spec.RecordsTable.Width = fieldLookups(runs);
            }
            break;
        // Methods 7 and 8. A field kept in runs gets a pair of tables of its own with runsf rows;
        // the others share the record table. With W = 4, N = 1000 and 900 repeats, runs take 400
        // bytes plus the run cost, against 4000.
        default: {
            uint32_t width = 0;
            for (size_t k = 0; k < grouped.size(); ++k) {
                GifSpecField& f = spec.Fields[grouped[k]];
                const uint64_t W = static_cast<uint64_t>(f.Width), Rf = static_cast<uint64_t>(f.RepeatCount),
                               runsf = N - Rf;
                bool inRuns;
                int stored = f.Width, lookup = 0;
                if (method == 7) {
                    inRuns = runsf * W + EstimateRunCost(N, Rf) < N * W;
                } else {
                    int ir = 0, ip = 0;
                    const uint64_t a = EstimateTableCostOrPlain(Df[k], W, runsf, &ir) + EstimateRunCost(N, Rf);
                    const uint64_t b = EstimateTableCostOrPlain(Df[k], W, N, &ip);
                    // ir and ip are code widths for different row counts and may differ, so the
                    // one belonging to the chosen layout is kept. On a tie the field stays in the
                    // record table.
                    inRuns = a < b;
                    lookup = inRuns ? ir : ip;
                    if (lookup) stored = lookup;
                }
                if (lookup) {
                    f.LookupIndexWidth = lookup;
                    f.LookupTable = {0, static_cast<uint32_t>(Df[k]), static_cast<uint32_t>(f.Width)};
                }
                if (inRuns) {
                    f.RecnoTable = {0, static_cast<uint32_t>(runsf), recnoWidth};
                    f.RecordsTable = {0, static_cast<uint32_t>(runsf), static_cast<uint32_t>(stored)};
                } else {
                    width += static_cast<uint32_t>(stored);
                }
            }
            spec.RecordsTable.Width = width;
            // When the fields have all gone to tables of their own, a record row would be empty,
            // so the count goes to 0 with the width.
            if (width == 0) spec.RecordsTable.Count = 0;
            break;
        }
    }
    return 0;
}

// Carries out the plan in the spec: opens the temporary files and value indexes, codes the
// records, then assembles the final file. Format version 1 is left as it is, with a return of 0.
// Once cleanup is defined, returns go through it.
int GifBuilder::FurtherCompress(GifSpec& spec) {
    if (spec.FormatVersion == 1) return 0;
    const std::vector<size_t> grouped = GroupedFields(spec);
    const size_t L = static_cast<size_t>(spec.RecordLength);
    const int N = spec.ArfRecordCount;
    const int recnoWidth = BytesForValue(static_cast<uint64_t>(N));

    FILE* in = OpenBuffered(spec.BuildFile.c_str(), "rb");
    if (!in) return -68;
    unsigned char start[8];
    // Bytes 6 and 7 hold the start of the records, high byte first: 01 40 is offset 320.
    if (fread(start, 1, 8, in) != 8 || fseek(in, ReadBigEndian16(start + 6), SEEK_SET) != 0) {
        CloseBuffered(in);
        WriteErrorLog("Error in reading header from " + spec.BuildFile);
        return -95;
    }
    std::vector<FILE*> opened;
    std::vector<std::string> created;
    std::vector<std::unique_ptr<DbIndex>> indexes(grouped.size() + 1);
    // The way out on success and failure: closes what is open, deletes the temporary files still
    // listed and the value index files 0 to last, and passes the code through. The loop includes
    // last because number 0 is the whole record's index. Code that closes a listed file itself
    // must take it off the list, or it would be closed twice.
    auto cleanup = [&](int code) {
        if (in) CloseBuffered(in);
        in = nullptr;
        for (FILE* f : opened)
            if (f) CloseBuffered(f);
        opened.clear();
        for (const std::string& name : created) remove(name.c_str());
        for (auto& index : indexes)
            if (index) index->Close();
        const int last = std::min(kGifMaxGroupedFields, spec.GroupedFieldCount);
        for (int k = 0; k <= last; ++k) remove((std::string(kGifValueIndexBase) + ".in" + std::to_string(k)).c_str());
        return code;
    };
    auto create = [&](const std::string& name, FILE*& f) {
        f = OpenBuffered(name.c_str(), "wb");
        if (!f) {
            perror(name.c_str());
            return false;
        }
        opened.push_back(f);
        created.push_back(name);
        return true;
    };
    auto openIndex = [&](size_t slot, unsigned number, unsigned keyLength) {
        indexes[slot] = std::make_unique<DbIndex>(kGifValueIndexBase, number, keyLength, 0,
                                                  DbIndex::unique_drop_duplicates, 100);
        char error[256] = "";
        int rc = indexes[slot]->OpenRead(nullptr, error, sizeof error, true, false);
        if (rc) WriteErrorLog(StringPrintf("Error %d in opening index file %s", rc, error));
        return rc;
    };

    FILE* recordRecno = nullptr;
    FILE* recordRows = nullptr;
    int rc = 0;
    if (spec.RecordRecnoTable.Present() && !create("tmp/RecordRecnoTable.tmp", recordRecno)) return cleanup(-65);
    if (spec.RecordsTable.Present() && !create("tmp/RecordTable.tmp", recordRows)) return cleanup(-65);
    if (spec.RecordLookupTable.Present() && (rc = openIndex(0, 0, static_cast<unsigned>(L))) != 0) return cleanup(rc);
    std::vector<FILE*> fieldRecno(grouped.size(), nullptr), fieldRows(grouped.size(), nullptr);
    for (size_t k = 0; k < grouped.size(); ++k) {
        const GifSpecField& f = spec.Fields[grouped[k]];
        if (f.RecnoTable.Present() && (!create(RecnoTableFile(static_cast<int>(k + 1)), fieldRecno[k]) ||
                                       !create(FieldTableFile(static_cast<int>(k + 1)), fieldRows[k])))
            return cleanup(-65);
        if (f.LookupTable.Present() &&
            (rc = openIndex(k + 1, static_cast<unsigned>(k + 1), static_cast<unsigned>(f.Width))) != 0)
            return cleanup(rc);
    }

    // Records as Create wrote them, narrowed here when TrimRecords asked:
    // field k of a stored record starts at from[k], of a narrowed one at to[k].
    const bool trim = spec.UntrimmedLength > 0 && spec.TrimSkips.size() == grouped.size();
    const size_t stored = trim ? static_cast<size_t>(spec.UntrimmedLength) : L;
    std::vector<size_t> from(grouped.size()), to(grouped.size()), widths(grouped.size());
    {
        // Works out both layouts. Fields of 3 and 2 bytes, the first with a skip of 1, are stored
        // in 6 bytes: from is 1 and 4, to is 0 and 3, and the narrowed record has 5 bytes.
        size_t f = 0, t = 0;
        for (size_t k = 0; k < grouped.size(); ++k) {
            widths[k] = static_cast<size_t>(spec.Fields[grouped[k]].Width);
            if (trim) f += static_cast<size_t>(spec.TrimSkips[k]);
            from[k] = f;
            to[k] = t;
            f += widths[k];
            t += widths[k];
        }
    }
    // A lookup table's values in memory, in index order, when they fit and
    // that order is the bytes' order: a value is then found by a binary
    // search instead of a search of the index file.
    struct Loaded {
        std::vector<unsigned char> values;
        size_t count = 0;
    };
    std::vector<Loaded> loaded(indexes.size());
    size_t room = size_t{512} << 20;  // bytes for all of them
    for (size_t slot = 0; slot < indexes.size(); ++slot) {
        if (!indexes[slot]) continue;
        const size_t width = slot == 0 ? L : widths[slot - 1];
        const int64_t count = indexes[slot]->RecordCount();
        // Dividing room by the width avoids an overflow in the product. A table passed over keeps
        // count at 0, which sends its lookups to the index file and turns the worker threads off;
        // an index with no entries does the same.
        if (width == 0 || count <= 0 || static_cast<uint64_t>(count) > room / width) continue;
        room -= static_cast<size_t>(count) * width;
        std::vector<unsigned char> values(static_cast<size_t>(count) * width), one(width + 1);
        bool ordered = true;
        for (int64_t p = 0; ordered && p < count; ++p) {
            unsigned char* at = values.data() + static_cast<size_t>(p) * width;
            // A failed read counts as out of order: the table is not loaded, and lookups go to the
            // index file instead.
            ordered = indexes[slot]->FindByPos(p, one.data(), nullptr) == 0;
            memcpy(at, one.data(), width);
            if (ordered && p > 0) ordered = memcmp(at - width, at, width) < 0;
        }
        if (ordered) loaded[slot] = {std::move(values), static_cast<size_t>(count)};
    }
    // Index files are searched by one thread only.
    bool allLoaded = true;
    for (size_t slot = 0; slot < indexes.size(); ++slot)
        if (indexes[slot] && !loaded[slot].count) allLoaded = false;

    // The records are coded in parts of partSize (up to 8192, at least 64 parts
    // where there are enough) on worker threads when every lookup table is in
    // memory, each part into buffers of its own that this thread writes in
    // order. A part stops at its first error, kept for this thread to log in
    // turn.
    const int partSize = std::clamp(N / 64, 64, 8192);
    // What one call of code takes and leaves. First and Last are record numbers counted from 1,
    // both included. Parts are used again with their buffers, so code must reset what an earlier
    // use left.
    struct Part {
        int First = 0, Last = 0;
        std::vector<unsigned char> records;  // records First - 1 (when there is one) to Last as stored
        std::vector<unsigned char> recordRecno, recordRows, row, narrowed, previous;
        std::vector<std::vector<unsigned char>> fieldRecno, fieldRows;
        int Code = 0, Done = 0;  // Done: the records coded before an error
        std::string Error;
        bool ReadFailed = false;
    };
    const uint64_t dataStart = ReadBigEndian16(start + 6);
    const int fd = fileno(in);
    struct stat status {};
    if (fstat(fd, &status) != 0) return cleanup(-95);
    // Whole records in the file, an incomplete one at the end not counted: 1325 bytes with data
    // from 320 and 10 bytes a record give 100. For a length of 0 N is taken, which avoids dividing
    // by zero.
    const uint64_t available = stored == 0 ? static_cast<uint64_t>(N)
                               : static_cast<uint64_t>(status.st_size) <= dataStart
                                   ? 0
                                   : (static_cast<uint64_t>(status.st_size) - dataStart) / stored;
    auto put = [](std::vector<unsigned char>& out, uint64_t number, int width) {
        for (int i = 0; i < width; ++i) out.push_back(static_cast<unsigned char>(number >> (8 * (width - 1 - i))));
    };
    // The code of a value in lookup table slot: 0 for a value of zeros.
    auto lookup = [&](size_t slot, const unsigned char* value, size_t width, int l, uint64_t& code,
                      std::string& error) {
        if (IsAllZero(value, width)) {
            code = 0;
            return 0;
        }
        int64_t position = 0;
        int found = 0;
        if (const Loaded& table = loaded[slot]; table.count) {
            size_t low = 0, high = table.count;  // the first value not below this one
            while (low < high) {
                const size_t middle = low + (high - low) / 2;
                if (memcmp(table.values.data() + middle * width, value, width) < 0)
                    low = middle + 1;
                else
                    high = middle;
            }
            position = static_cast<int64_t>(low);
            // low stands at the end when the value is above the last entry, so that is tested
            // before the bytes there are compared.
            if (low == table.count || memcmp(table.values.data() + low * width, value, width) != 0)
                found = DBINDEX_NOT_FOUND;
        } else {
            // Reached when this table is not in memory. No workers run in that case, which keeps
            // the index file to one thread.
            std::vector<unsigned char> key(width + 8);
            memcpy(key.data(), value, width);
            found = indexes[slot]->Find(key.data(), static_cast<void*>(nullptr), position, DbIndex::find_exact);
        }
        if (found == DBINDEX_NOT_FOUND) {
            error = StringPrintf("Field in record %d not found in lookup table", l);
            return found;
        }
        if (found) {
            error = StringPrintf("Error %d in look up of field with record number %d", found, l);
            return found;
        }
        // Positions count from 0, but code 0 belongs to the value of zeros, so the first entry
        // gets 1 and the fifth gets 5.
        code = static_cast<uint64_t>(position) + 1;
        return 0;
    };
    auto narrow = [&](const unsigned char* record, std::vector<unsigned char>& out) {
        out.resize(std::max<size_t>(L, 1));
        for (size_t k = 0; k < grouped.size(); ++k) memcpy(out.data() + to[k], record + from[k], widths[k]);
    };
    // Codes records First to Last into the part's buffers. With the lookup tables in memory it
    // changes nothing but the part, so several parts can be coded at once. On an error it returns
    // at once: Done counts the records before it, and Code and Error say what happened.
    auto code = [&](Part& part) {
        part.Code = 0;
        part.Done = 0;
        part.Error.clear();
        part.ReadFailed = false;
        part.recordRecno.clear();
        part.recordRows.clear();
        part.fieldRecno.resize(grouped.size());
        part.fieldRows.resize(grouped.size());
        for (auto& v : part.fieldRecno) v.clear();
        for (auto& v : part.fieldRows) v.clear();
        // A run can cross the border between parts, so the record before the first is read too:
        // with 64 to a part, the second starts at 65 but reads from 64. Without it, record 65
        // would open a new run and the rows could exceed the plan.
        const int firstRead = part.First > 1 ? part.First - 1 : part.First;
        int lastRead = part.Last;
        // Records past the end of the file are not asked for. The loop below can then tell a
        // failed read, with fewer bytes than wanted, from a file that holds too few records.
        if (static_cast<uint64_t>(lastRead) > available) lastRead = static_cast<int>(available);
        const size_t count = lastRead >= firstRead ? static_cast<size_t>(lastRead - firstRead + 1) : 0;
        part.records.resize(std::max<size_t>(count * stored, 1));
        size_t got = 0;
        const size_t want = count * stored;
        const uint64_t offset = dataStart + static_cast<uint64_t>(firstRead - 1) * stored;
        // pread may return less than asked, so it is repeated. It takes its own offset and leaves
        // the file position alone, which lets the workers share one descriptor.
        while (got < want) {
            const ssize_t n = pread(fd, part.records.data() + got, want - got, static_cast<off_t>(offset + got));
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        const uint64_t whole = stored ? got / stored : count;  // records read from firstRead
        for (int l = part.First; l <= part.Last; ++l) {
            if (static_cast<uint64_t>(l - firstRead) >= whole) {
                if (got < want) {
                    part.ReadFailed = true;
                    part.Error = StringPrintf("Error in reading record %d from %s", l, spec.BuildFile.c_str());
                } else {
                    part.Error = StringPrintf("There were only %d records in %s", l - 1, spec.BuildFile.c_str());
                }
                part.Code = -95;
                return;
            }
            const unsigned char* record = part.records.data() + static_cast<size_t>(l - firstRead) * stored;
            const unsigned char* before = l > 1 ? record - stored : nullptr;
            // A record equal to the one before, in the bytes kept after trimming, adds nothing but
            // its count in Done. Records A, A, B give the numbers 1 and 3 and the rows A and B.
            if (spec.RecordRecnoTable.Present()) {
                bool same = before != nullptr;
                for (size_t k = 0; same && k < grouped.size(); ++k)
                    same = memcmp(record + from[k], before + from[k], widths[k]) == 0;
                if (same) {
                    ++part.Done;
                    continue;
                }
                put(part.recordRecno, static_cast<uint64_t>(l), recnoWidth);
            }
            if (spec.RecordLookupTable.Present()) {
                narrow(record, part.narrowed);
                uint64_t value = 0;
                if ((part.Code = lookup(0, part.narrowed.data(), L, l, value, part.Error)) != 0) return;
                put(part.recordRows, value, static_cast<int>(spec.RecordsTable.Width));
            } else {
                std::vector<unsigned char>& row = part.row;
                row.clear();
                for (size_t k = 0; k < grouped.size(); ++k) {
                    const GifSpecField& f = spec.Fields[grouped[k]];
                    const size_t W = widths[k];
                    const unsigned char* value = record + from[k];
                    unsigned char coded[8];
                    const unsigned char* out = value;
                    size_t outWidth = W;
                    if (f.RecnoTable.Present()) {
                        // The field's run goes on, so neither a number nor a value is written and
                        // no lookup is made. The field's two buffers thus grow in step.
                        if (before && memcmp(value, before + from[k], W) == 0) continue;
                        put(part.fieldRecno[k], static_cast<uint64_t>(l), recnoWidth);
                    }
                    if (f.LookupTable.Present()) {
                        uint64_t value64 = 0;
                        if ((part.Code = lookup(k + 1, value, W, l, value64, part.Error)) != 0) return;
                        for (int b = 0; b < f.LookupIndexWidth; ++b)
                            coded[b] = static_cast<unsigned char>(value64 >> (8 * (f.LookupIndexWidth - 1 - b)));
                        out = coded;
                        outWidth = static_cast<size_t>(f.LookupIndexWidth);
                    }
                    std::vector<unsigned char>& target = f.RecnoTable.Present() ? part.fieldRows[k] : row;
                    target.insert(target.end(), out, out + outWidth);
                }
                if (spec.RecordsTable.Present()) {
                    // A row of another width would shift the rows after it, so the part ends here
                    // instead.
                    if (row.size() != spec.RecordsTable.Width) {
                        part.Error = StringPrintf("System Error. Record buffer length is %zd but expecting %u",
                                                  row.size(), spec.RecordsTable.Width);
                        part.Code = -71;
                        return;
                    }
                    part.recordRows.insert(part.recordRows.end(), row.begin(), row.end());
                }
                const size_t taken = grouped.empty() ? 0 : to.back() + widths.back();
                if (taken != L) {
                    part.Error = StringPrintf("System Error. Record length is %zd but expecting %zd", taken, L);
                    part.Code = -71;
                    return;
                }
            }
            ++part.Done;
        }
    };
    // This thread writes a part's buffers: 0, or the part's code after its error is logged.
    auto write = [&](Part& part, ProgressDisplay& progress) {
        auto out = [](FILE* f, const std::vector<unsigned char>& bytes) {
            // A table outside the plan has a null file and an empty buffer, so the test for empty
            // has to come first.
            return bytes.empty() || fwrite_unlocked(bytes.data(), 1, bytes.size(), f) == bytes.size();
        };
        if (!out(recordRecno, part.recordRecno) || !out(recordRows, part.recordRows)) return -80;
        for (size_t k = 0; k < grouped.size(); ++k)
            if (!out(fieldRecno[k], part.fieldRecno[k]) || !out(fieldRows[k], part.fieldRows[k])) return -80;
        for (int l = part.First; l < part.First + part.Done; ++l) progress.Show(l);
        if (part.Code) {
            if (part.ReadFailed) perror("fread");
            WriteErrorLog(part.Error);
        }
        return part.Code;
    };
    {
        ProgressDisplay progress(StringPrintf("Further compressing %s.qzg:          ", spec.BaseName().c_str()).c_str());
        const int parts = N > 0 ? (N + partSize - 1) / partSize : 0;
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        // One core is left to this thread: 4 cores or more give 3 workers, 2 give 1. With one
        // core, a single part or a table not in memory there are none.
        const int workers = allLoaded && parts > 1 ? static_cast<int>(std::min<unsigned>(3, cores > 1 ? cores - 1 : 0)) : 0;
        // Workers take the parts in turn, a few ahead of the writing.
        constexpr int kAhead = 8;
        std::mutex mutex;
        std::condition_variable changed;
        // done holds coded parts by number until their turn to be written, spent the written ones
        // for use again. The mutex guards both, together with next, the first part not yet
        // written, claimed and stop.
        std::map<int, std::unique_ptr<Part>> done;
        std::vector<std::unique_ptr<Part>> spent;
        int next = 0, claimed = 0;
        bool stop = false;
        std::vector<std::thread> threads;
        for (int w = 0; w < workers; ++w) {
            try {
                threads.emplace_back([&] {
                    for (;;) {
                        std::unique_ptr<Part> part;
                        int p = 0;
                        {
                            std::unique_lock<std::mutex> lock(mutex);
                            // Bounds the memory held in finished parts: while part 0 is unwritten,
                            // parts 0 to 7 can be taken and part 8 has to wait.
                            changed.wait(lock, [&] { return stop || claimed - next < kAhead; });
                            if (stop || claimed >= parts) return;
                            p = claimed++;
                            if (!spent.empty()) {
                                part = std::move(spent.back());
                                spent.pop_back();
                            }
                        }
                        if (!part) part = std::make_unique<Part>();
                        part->First = p * partSize + 1;
                        part->Last = std::min(N, part->First + partSize - 1);
                        code(*part);
                        std::lock_guard<std::mutex> lock(mutex);
                        done[p] = std::move(part);
                        changed.notify_all();
                    }
                });
            } catch (const std::system_error&) {
                break;  // the threads running share the parts
            }
        }
        Part own;  // with no worker, this thread codes each part itself
        // Parts are written by number, whatever order they finish in, because the rows have to
        // follow the order of the records.
        for (int p = 0; p < parts && rc == 0; ++p) {
            if (threads.empty()) {
                own.First = p * partSize + 1;
                own.Last = std::min(N, own.First + partSize - 1);
                code(own);
                rc = write(own, progress);
                continue;
            }
            std::unique_ptr<Part> part;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // Parts are claimed in ascending order and the limit counts from next, which is p
                // here, so part p can be claimed and this wait ends.
                changed.wait(lock, [&] { return done.count(p) != 0; });
                part = std::move(done[p]);
                done.erase(p);
            }
            rc = write(*part, progress);
            std::lock_guard<std::mutex> lock(mutex);
            next = p + 1;
            spent.push_back(std::move(part));
            // Workers and this thread wait on the same condition variable for different things, so
            // all of them are woken to test their own condition.
            changed.notify_all();
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            // After an error workers may still be waiting or coding. They must end before cleanup
            // closes the file they read and before the variables they hold by reference go away,
            // so the join comes ahead of the test of rc.
            stop = true;
            changed.notify_all();
        }
        for (std::thread& t : threads) t.join();
        if (rc) return cleanup(rc);
        progress.Final(N);
    }
    CloseBuffered(in);
    in = nullptr;
    // Buffered bytes have to reach the temporary files before these are opened again for reading.
    // A failed close is noted while the rest are still closed, and the emptied list keeps cleanup
    // from closing them again.
    for (FILE*& f : opened)
        if (f && CloseBuffered(f) != 0) rc = -80;
    opened.clear();
    if (rc) return cleanup(rc);

    FILE* out = OpenBuffered(spec.FinalFile.c_str(), "wb");
    if (!out) {
        perror(spec.FinalFile.c_str());
        return cleanup(-65);
    }
    opened.push_back(out);
    int headerLength = 0;
    // The first header takes up the space in front of the tables. The block writers compare file
    // positions with the offsets in the spec, so these have to be there before the first block is
    // written.
    if ((rc = WriteHeader(spec, out, headerLength)) != 0 || (rc = WriteMetaData(spec, out)) != 0) return cleanup(rc);
    // The order of the blocks is part of the plan: code tables, record numbers, rows, lookup
    // values, then heaps. A block moved elsewhere would miss its planned offset and end the build
    // with -71.
    for (size_t i : grouped) {
        GifSpecField& f = spec.Fields[i];
        if (spec.FormatVersion >= 8 && HasOwnCodeTableType(f.Type) && f.Coder.Populated() &&
            (rc = WriteCompressionTable(out, f)) != 0)
            return cleanup(rc);
    }
    if (spec.RecordRecnoTable.Present() &&
        (rc = CopyTableFile(out, "tmp/RecordRecnoTable.tmp", spec.RecordRecnoTable, "RecnoTable", "")) != 0)
        return cleanup(rc);
    for (size_t k = 0; k < grouped.size(); ++k) {
        GifSpecField& f = spec.Fields[grouped[k]];
        if (f.RecnoTable.Present() && (rc = CopyTableFile(out, RecnoTableFile(static_cast<int>(k + 1)), f.RecnoTable,
                                                          "RecnoTable", FieldName(spec, grouped[k]))) != 0)
            return cleanup(rc);
    }
    if (spec.RecordsTable.Present() &&
        (rc = CopyTableFile(out, "tmp/RecordTable.tmp", spec.RecordsTable, "RecordTable", "")) != 0)
        return cleanup(rc);
    for (size_t k = 0; k < grouped.size(); ++k) {
        GifSpecField& f = spec.Fields[grouped[k]];
        if (f.RecordsTable.Present() && (rc = CopyTableFile(out, FieldTableFile(static_cast<int>(k + 1)),
                                                            f.RecordsTable, "RecordTable", FieldName(spec, grouped[k]))) != 0)
            return cleanup(rc);
    }
    if (spec.RecordLookupIndexWidth &&
        (rc = WriteLookupTable(out, *indexes[0], static_cast<unsigned>(L), spec.RecordLookupTable, "", loaded[0].values)) !=
            0)
        return cleanup(rc);
    for (size_t k = 0; k < grouped.size(); ++k) {
        GifSpecField& f = spec.Fields[grouped[k]];
        if (f.LookupIndexWidth &&
            (rc = WriteLookupTable(out, *indexes[k + 1], static_cast<unsigned>(f.Width), f.LookupTable,
                                   FieldName(spec, grouped[k]), loaded[k + 1].values)) != 0)
            return cleanup(rc);
    }
    for (size_t k = 0; k < grouped.size(); ++k) {
        GifSpecField& f = spec.Fields[grouped[k]];
        // The heap's temporary file is named by the field's place in spec.Fields, not by k, and is
        // deleted once copied.
        if (IsVariableLengthType(f.Type) &&
            (rc = CopyTableFile(out, TempGifName(spec, static_cast<int>(grouped[k])), f.VarLenTable, "VarLenTable",
                                FieldName(spec, grouped[k]))) != 0)
            return cleanup(rc);
    }
    // The header is written again over the first one and must have the same length, or it would
    // run into the data behind it. A failed seek leaves rc at 0, so -80 is returned for it.
    if (fseek(out, 0, SEEK_SET) != 0 || (rc = WriteHeader(spec, out, headerLength)) != 0) return cleanup(rc ? rc : -80);
    opened.clear();
    if (CloseBuffered(out) != 0) {
        perror(spec.FinalFile.c_str());
        return cleanup(-80);
    }
    // CopyTableFile has deleted these already, which leaves the value indexes to cleanup.
    created.clear();
    WriteLog(StringPrintf("Geographical Index File '%s.qzg' further compressed. %d records", spec.BaseName().c_str(), N));
    return cleanup(0);
}
