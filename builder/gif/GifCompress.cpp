// The last passes of a geocode-file build: the heap positions of the
// variable-length fields narrowed to their bytes, the storage method of least
// estimated size chosen, and the finished file written by it.

#include <cstring>
#include <memory>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/gif/GifBuilder.h"
#include "common/ByteOrder.h"
#include "datafiles/DbIndex.h"

int HuffmanTableBytes(const Huffman& coder);

namespace {

std::string FieldName(const GifSpec& spec, size_t i) { return i < spec.FieldNames.size() ? spec.FieldNames[i] : ""; }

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

bool WriteNumberBigEndian(FILE* f, uint64_t number, int width) {
    unsigned char b[8];
    for (int i = 0; i < width; ++i) b[i] = static_cast<unsigned char>(number >> (8 * (width - 1 - i)));
    return fwrite_unlocked(b, 1, static_cast<size_t>(width), f) == static_cast<size_t>(width);
}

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
    start = position + 4;
    return 0;
}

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

std::string ToBase36(int value) {
    if (value == 0) return "0";
    const bool negative = value < 0;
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
        const int width = IsVariableLengthType(f.Type) ? BytesForValue(f.VarLenTable.Count) : f.Width;
        widths.push_back(width);
        skips.push_back(f.Width - width);
        any = any || skips.back() != 0;
        newLength += width;
    }
    spec.UntrimmedLength = any ? spec.RecordLength : 0;
    spec.TrimSkips = any ? skips : std::vector<int>();
    for (size_t k = 0; k < grouped.size(); ++k) spec.Fields[grouped[k]].Width = widths[k];
    spec.RecordLength = newLength;
    return 0;
}

int GifBuilder::ChooseCompressionMethod(GifSpec& spec) {
    const std::vector<size_t> grouped = GroupedFields(spec);
    const uint64_t N = static_cast<uint64_t>(spec.ArfRecordCount), L = static_cast<uint64_t>(spec.RecordLength),
                   R = static_cast<uint64_t>(spec.RepeatedRecordCount);
    const uint64_t runs = N - R;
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
    int method = 1;
    for (int m = 2; m <= 8; ++m)
        if (score[m] < score[method]) method = m;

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
    int v = 4;
    if (spec.GifId) v = 5;
    if (spec.HasWideField() || spec.HasVarNumAlpha2Field() || spec.HasPhoneNumListField()) v = 6;
    if (spec.HasPhoneNumListField()) v = 7;
    if (spec.HasHuffmanField()) v = 8;
    if (spec.HasCommonAggregate()) v = 9;
    if (!spec.MetaData.empty()) v = 10;
    spec.FormatVersion = v;

    const uint32_t recnoWidth = static_cast<uint32_t>(BytesForValue(N));
    spec.RecordsTable.Count = static_cast<uint32_t>(N);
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
            if (width == 0) spec.RecordsTable.Count = 0;
            break;
        }
    }
    return 0;
}

int GifBuilder::FurtherCompress(GifSpec& spec) {
    if (spec.FormatVersion == 1) return 0;
    const std::vector<size_t> grouped = GroupedFields(spec);
    const size_t L = static_cast<size_t>(spec.RecordLength);
    const int N = spec.ArfRecordCount;
    const int recnoWidth = BytesForValue(static_cast<uint64_t>(N));

    FILE* in = OpenBuffered(spec.BuildFile.c_str(), "rb");
    if (!in) return -68;
    unsigned char start[8];
    if (fread(start, 1, 8, in) != 8 || fseek(in, ReadBigEndian16(start + 6), SEEK_SET) != 0) {
        CloseBuffered(in);
        WriteErrorLog("Error in reading header from " + spec.BuildFile);
        return -95;
    }
    std::vector<FILE*> opened;
    std::vector<std::string> created;
    std::vector<std::unique_ptr<DbIndex>> indexes(grouped.size() + 1);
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

    std::vector<unsigned char> record(std::max<size_t>(L, 1)), previous(std::max<size_t>(L, 1)), row, key(L + 8);
    // Records as Create wrote them, narrowed here when TrimRecords asked.
    const bool trim = spec.UntrimmedLength > 0 && spec.TrimSkips.size() == grouped.size();
    const size_t stored = trim ? static_cast<size_t>(spec.UntrimmedLength) : L;
    std::vector<unsigned char> untrimmed(std::max<size_t>(stored, 1));
    std::vector<std::vector<unsigned char>> previousField(grouped.size());
    for (size_t k = 0; k < grouped.size(); ++k) previousField[k].assign(static_cast<size_t>(spec.Fields[grouped[k]].Width), 0);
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
        const size_t width = slot == 0 ? L : static_cast<size_t>(spec.Fields[grouped[slot - 1]].Width);
        const int64_t count = indexes[slot]->RecordCount();
        if (width == 0 || count <= 0 || static_cast<uint64_t>(count) > room / width) continue;
        room -= static_cast<size_t>(count) * width;
        std::vector<unsigned char> values(static_cast<size_t>(count) * width), one(width + 1);
        bool ordered = true;
        for (int64_t p = 0; ordered && p < count; ++p) {
            unsigned char* at = values.data() + static_cast<size_t>(p) * width;
            ordered = indexes[slot]->FindByPos(p, one.data(), nullptr) == 0;
            memcpy(at, one.data(), width);
            if (ordered && p > 0) ordered = memcmp(at - width, at, width) < 0;
        }
        if (ordered) loaded[slot] = {std::move(values), static_cast<size_t>(count)};
    }
    auto lookup = [&](size_t slot, const unsigned char* value, size_t width, int l, uint64_t& code) {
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
            if (low == table.count || memcmp(table.values.data() + low * width, value, width) != 0)
                found = DBINDEX_NOT_FOUND;
        } else {
            memcpy(key.data(), value, width);
            found = indexes[slot]->Find(key.data(), static_cast<void*>(nullptr), position, DbIndex::find_exact);
        }
        if (found == DBINDEX_NOT_FOUND) {
            WriteErrorLog(StringPrintf("Field in record %d not found in lookup table", l));
            return found;
        }
        if (found) {
            WriteErrorLog(StringPrintf("Error %d in look up of field with record number %d", found, l));
            return found;
        }
        code = static_cast<uint64_t>(position) + 1;
        return 0;
    };
    int l = 0;
    {
        ProgressDisplay progress(StringPrintf("Further compressing %s.qzg:          ", spec.BaseName().c_str()).c_str());
        for (l = 1; l <= N; ++l) {
            if (stored && fread_unlocked(trim ? untrimmed.data() : record.data(), 1, stored, in) != stored) {
                if (ferror(in)) {
                    perror("fread");
                    WriteErrorLog(StringPrintf("Error in reading record %d from %s", l, spec.BuildFile.c_str()));
                } else {
                    WriteErrorLog(StringPrintf("There were only %d records in %s", l - 1, spec.BuildFile.c_str()));
                }
                return cleanup(-95);
            }
            if (trim) {
                size_t from = 0, to = 0;
                for (size_t k = 0; k < grouped.size(); ++k) {
                    const size_t width = static_cast<size_t>(spec.Fields[grouped[k]].Width);
                    const size_t skip = static_cast<size_t>(spec.TrimSkips[k]);
                    memcpy(record.data() + to, untrimmed.data() + from + skip, width);
                    from += skip + width;
                    to += width;
                }
            }
            if (spec.RecordRecnoTable.Present()) {
                if (l > 1 && memcmp(record.data(), previous.data(), L) == 0) continue;
                memcpy(previous.data(), record.data(), L);
                if (!WriteNumberBigEndian(recordRecno, static_cast<uint64_t>(l), recnoWidth)) return cleanup(-80);
            }
            if (spec.RecordLookupTable.Present()) {
                uint64_t code = 0;
                if ((rc = lookup(0, record.data(), L, l, code)) != 0) return cleanup(rc);
                if (!WriteNumberBigEndian(recordRows, code, static_cast<int>(spec.RecordsTable.Width))) return cleanup(-80);
            } else {
                row.clear();
                size_t taken = 0;
                for (size_t k = 0; k < grouped.size(); ++k) {
                    const GifSpecField& f = spec.Fields[grouped[k]];
                    const size_t W = static_cast<size_t>(f.Width);
                    const unsigned char* value = record.data() + taken;
                    taken += W;
                    unsigned char coded[8];
                    const unsigned char* out = value;
                    size_t outWidth = W;
                    bool repeats = false;
                    if (f.RecnoTable.Present()) {
                        repeats = l > 1 && memcmp(value, previousField[k].data(), W) == 0;
                        if (!repeats) {
                            memcpy(previousField[k].data(), value, W);
                            if (!WriteNumberBigEndian(fieldRecno[k], static_cast<uint64_t>(l), recnoWidth))
                                return cleanup(-80);
                        }
                    }
                    if (repeats) continue;
                    if (f.LookupTable.Present()) {
                        uint64_t code = 0;
                        if ((rc = lookup(k + 1, value, W, l, code)) != 0) return cleanup(rc);
                        for (int b = 0; b < f.LookupIndexWidth; ++b)
                            coded[b] = static_cast<unsigned char>(code >> (8 * (f.LookupIndexWidth - 1 - b)));
                        out = coded;
                        outWidth = static_cast<size_t>(f.LookupIndexWidth);
                    }
                    if (f.RecnoTable.Present()) {
                        if (fwrite_unlocked(out, 1, outWidth, fieldRows[k]) != outWidth) return cleanup(-80);
                    } else {
                        row.insert(row.end(), out, out + outWidth);
                    }
                }
                if (spec.RecordsTable.Present()) {
                    if (row.size() != spec.RecordsTable.Width) {
                        WriteErrorLog(StringPrintf("System Error. Record buffer length is %zd but expecting %u",
                                                   row.size(), spec.RecordsTable.Width));
                        return cleanup(-71);
                    }
                    if (fwrite_unlocked(row.data(), 1, row.size(), recordRows) != row.size()) return cleanup(-80);
                }
                if (taken != L) {
                    WriteErrorLog(StringPrintf("System Error. Record length is %zd but expecting %zd", taken, L));
                    return cleanup(-71);
                }
            }
            progress.Show(l);
        }
        progress.Final(N);
    }
    CloseBuffered(in);
    in = nullptr;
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
    if ((rc = WriteHeader(spec, out, headerLength)) != 0 || (rc = WriteMetaData(spec, out)) != 0) return cleanup(rc);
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
        if (IsVariableLengthType(f.Type) &&
            (rc = CopyTableFile(out, TempGifName(spec, static_cast<int>(grouped[k])), f.VarLenTable, "VarLenTable",
                                FieldName(spec, grouped[k]))) != 0)
            return cleanup(rc);
    }
    if (fseek(out, 0, SEEK_SET) != 0 || (rc = WriteHeader(spec, out, headerLength)) != 0) return cleanup(rc ? rc : -80);
    opened.clear();
    if (CloseBuffered(out) != 0) {
        perror(spec.FinalFile.c_str());
        return cleanup(-80);
    }
    created.clear();
    WriteLog(StringPrintf("Geographical Index File '%s.qzg' further compressed. %d records", spec.BaseName().c_str(), N));
    return cleanup(0);
}
