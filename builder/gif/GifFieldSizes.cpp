// The first two passes of a geocode-file build (the own codes of Char and
// VarChar fields; FieldSizes, widths and null values), the count of the
// reference-file records of the file's level, and the storage estimates.

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "builder/columndb/Db3WriterField.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/gif/GifBuilder.h"
#include "builder/gif/GifRawInput.h"
#include "common/ByteOrder.h"
#include "datafiles/Db3File.h"
#include "datafiles/DbIndex.h"
#include "datafiles/Huffman.h"
#include "datafiles/VBase.h"
#include "datafiles/geocode/GifFile.h"

namespace {

std::string Heading(const char* verb, const GifSpec& spec) { return StringPrintf("%s %s:          ", verb, spec.Path); }

// The Char values a scan remembers (for the sizes pass) while they take
// no more than this.
constexpr size_t kCharValuesBytes = size_t{64} << 20;

// What scanning a share of the input gathers: per input field the longest
// value, the longest built-in coded value (AlphaNum, NumAlpha), the byte
// frequencies and count of the values of fields with their own code, and the
// distinct values of Char fields.
struct ScanPart {
    std::vector<long> Longest, Coded, Counts;
    std::vector<std::array<uint64_t, 256>> Frequencies;
    std::vector<std::unordered_set<std::string>> CharValues;  // put in order when the parts are joined
    size_t CharBytes = 0;
    std::string Probe;
    bool CharValuesWhole = true;
    std::vector<unsigned char> Work;

    explicit ScanPart(size_t n) : Longest(n, 0), Coded(n, 0), Counts(n, 0), Frequencies(n), CharValues(n), Work(256) {
        for (auto& f : Frequencies) f.fill(0);
    }
    // The values of one record (field(i) for input field i).
    template <class FieldText>
    void Take(const GifSpec& spec, FieldText field) {
        for (size_t i = 0; i < Longest.size(); ++i) {
            const GifSpecField& f = spec.Fields[i];
            const char* value = field(i);
            const size_t length = strlen(value);
            Longest[i] = std::max(Longest[i], static_cast<long>(length));
            if (f.Type == GifFieldType_AlphaNum || f.Type == GifFieldType_NumAlpha) {
                if (Work.size() < 2 * length + 2) Work.resize(2 * length + 2);
                bool all = true;
                const long bytes = static_cast<long>(
                    HuffmanCompress(Work.data(), value, all, f.Type == GifFieldType_NumAlpha ? 1 : 0) - Work.data());
                Coded[i] = std::max(Coded[i], bytes);
            }
            if (!HasOwnCodeTableType(f.Type) || !*value) continue;
            for (const unsigned char* p = reinterpret_cast<const unsigned char*>(value); *p; ++p) ++Frequencies[i][*p];
            ++Counts[i];
            if (f.Type == GifFieldType_Char && CharValuesWhole &&
                (Probe.assign(value, length), CharValues[i].find(Probe) == CharValues[i].end())) {
                CharValues[i].insert(Probe);
                CharBytes += length + 48;
                if (CharBytes > kCharValuesBytes) {
                    CharValuesWhole = false;
                    for (auto& values : CharValues) values.clear();
                }
            }
        }
    }
};

// Opens the raw input for one of the first passes, whose bad lines are passed
// over (the indexing pass reports them).
int OpenInput(const GifSpec& spec, DataSourceReader& reader) {
    reader.SkipBadLines(true);
    int rc = reader.Open();
    return rc == ERR_DATASOURCE_OPEN ? -68 : rc == ERR_DATASOURCE_OUT_OF_MEMORY ? -999 : rc;
}

// FieldSizes from the longest value of each input field (at least 1; for
// fixed-point fields room for their digits, the point and a sign).
void SetFieldSizes(GifSpec& spec, const std::vector<long>& longest) {
    spec.FieldSizes.assign(spec.Fields.size(), 1);
    std::string text;
    for (size_t i = 0; i < spec.Fields.size(); ++i) {
        int size = static_cast<int>(std::max(1L, longest[i]));
        const GifSpecField& f = spec.Fields[i];
        if (f.Type == GifFieldType_FixedFloat) size = std::max(size, f.WidthParam + 1);
        if (f.Type == GifFieldType_SignedFixedFloat) size = std::max(size, f.WidthParam + 2);
        spec.FieldSizes[i] = size;
        if (i) text += ',';
        text += std::to_string(size);
    }
    WriteLog("FieldSizes=" + text);
}

// Every non-empty value of the current file, by input field.
int ForEachCurrentValue(const GifSpec& spec, const std::function<void(size_t, const std::string&)>& take) {
    return ForEachCurrentGifRecord(spec, [&](const std::vector<std::string>& values) {
        for (size_t i = 0; i < values.size(); ++i)
            if (!values[i].empty()) take(i, values[i]);
        return 0;
    });
}

}  // namespace

int ForEachCurrentGifRecord(const GifSpec& spec, const std::function<int(const std::vector<std::string>&)>& take) {
    if (!spec.MergeWithCurrentGif) return 0;
    GifFile current;
    char error[256] = "";
    int rc = current.Open(spec.BaseName().c_str(), error, sizeof error, OpenPafType_Disk, false);
    if (rc) {
        WriteErrorLog(StringPrintf("%s (%d)", error, rc));
        return rc;
    }
    std::vector<const GifField*> fields(spec.Fields.size(), nullptr);
    for (size_t i = 0; i < spec.Fields.size(); ++i) {
        if (!spec.Fields[i].Grouping) continue;
        const GifField& field = current.GetField(spec.Fields[i].OutputName.c_str());
        if (&field != &GifFile::emptyGifField) fields[i] = &field;  // a missing one is reported by Create
    }
    std::vector<std::string> values(spec.Fields.size());
    for (unsigned r = 1; r <= current.RecordCount(); ++r) {
        for (size_t i = 0; i < fields.size(); ++i) {
            values[i].clear();
            if (fields[i] && (values[i] = current.Value(r, *fields[i], &rc), rc)) return rc;
        }
        if ((rc = take(values)) != 0) return rc;
    }
    return 0;
}

int GifBuilder::CountArfRecords(const GifSpec& spec) {
    VBase db;
    if (spec.ArfFileLevel == ArfFileLevel_Point) {
        if (FILE* f = fopen((spec.Arf + "Point.cdb").c_str(), "rb")) {
            unsigned char count[4];
            const bool read = fread(count, 1, 4, f) == 4;
            fclose(f);
            if (read && ReadLittleEndian32(count) != 0) return static_cast<int>(ReadLittleEndian32(count));
        }
        if (db.Open((spec.Arf + "GnafPoint").c_str(), VBase::read) != 0) return 0;
    } else if (db.Open((spec.Arf + (spec.ArfFileLevel == ArfFileLevel_Group ? "Group" : "Locality")).c_str(),
                       VBase::read) != 0) {
        return 0;
    }
    return static_cast<int>(db.RecCount());
}

int GifBuilder::ScanHuffmanFrequencies(GifSpec& spec) {
    const int arfRecords = CountArfRecords(spec);
    std::vector<long> counts(spec.Fields.size(), 0);
    for (GifSpecField& f : spec.Fields) f.Coder.Clear();
    if (!spec.HasHuffmanField()) return 0;
    if (!spec.Path[0]) {
        fprintf(stderr, "'Path=' not specified in [GeographicalCodeFile] section of GIF spec\n");
        return -67;
    }
    DataSourceReader reader(spec);
    if (int rc = OpenInput(spec, reader)) return rc;
    long lines = 0;
    // The same reading gathers what the sizes pass needs.
    GifSpec::InputScan& scan = spec.Scanned;
    scan = GifSpec::InputScan();
    const size_t n = spec.Fields.size();
    std::vector<std::unique_ptr<ScanPart>> parts;
    {
        ProgressDisplay progress(Heading("Scanning", spec).c_str());
        GifLineStarts starts(spec);
        int rc = 0;
        if (starts.Open()) {
            // The lines are split and scanned in batches on threads of their
            // own, each gathering its part.
            const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
            const unsigned threads = std::min(3u, cores > 2 ? cores - 2 : 1u);
            for (unsigned t = 0; t < threads; ++t) parts.push_back(std::make_unique<ScanPart>(n));
            struct Line {
                const char* Text;
                size_t Length;
                int64_t Number;
            };
            std::mutex mutex;
            std::condition_variable changed;
            std::deque<std::vector<Line>> todo;
            bool done = false;
            auto scan = [&spec](ScanPart& part, const std::vector<Line>& batch, std::string& text,
                                std::vector<char*>& fields) {
                for (const Line& line : batch) {
                    // A line that is refused is passed over here (the indexing pass reports it).
                    if (!SplitRawLine(spec, line.Text, line.Length, line.Number, text, fields).empty()) continue;
                    part.Take(spec, [&](size_t i) { return i + 1 < fields.size() && fields[i + 1] ? fields[i + 1] : ""; });
                }
            };
            std::vector<std::thread> workers;
            for (unsigned t = 0; t < threads; ++t) {
                try {
                    workers.emplace_back([&, t] {
                        ScanPart& part = *parts[t];
                        std::string text;
                        std::vector<char*> fields;
                        for (;;) {
                            std::vector<Line> batch;
                            {
                                std::unique_lock<std::mutex> lock(mutex);
                                changed.wait(lock, [&] { return done || !todo.empty(); });
                                if (todo.empty()) return;
                                batch = std::move(todo.front());
                                todo.pop_front();
                                changed.notify_all();
                            }
                            scan(part, batch, text, fields);
                        }
                    });
                } catch (const std::system_error&) {
                    break;  // fewer threads; with none the batches are scanned here
                }
            }
            // Without a worker the batches are scanned here.
            std::string text;
            std::vector<char*> fields;
            constexpr size_t kBatch = 4096, kAhead = 16;
            std::vector<Line> batch;
            uint64_t offset = 0;
            Line line{};
            while (starts.NextRecord(offset, line.Text, line.Length, line.Number)) {
                progress.Show(++lines);
                batch.push_back(line);
                if (batch.size() < kBatch) continue;
                if (workers.empty()) {
                    scan(*parts[0], batch, text, fields);
                    batch.clear();
                    continue;
                }
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return todo.size() < kAhead; });
                todo.push_back(std::move(batch));
                batch.clear();
                changed.notify_all();
            }
            if (workers.empty()) {
                scan(*parts[0], batch, text, fields);
            } else {
                std::lock_guard<std::mutex> lock(mutex);
                if (!batch.empty()) todo.push_back(std::move(batch));
                done = true;
                changed.notify_all();
            }
            for (std::thread& worker : workers) worker.join();
        } else {
            parts.push_back(std::make_unique<ScanPart>(n));
            ScanPart& part = *parts.back();
            // The lines are read and split a few thousand ahead on a second thread.
            rc = ReadRecordsAhead(reader, [&](const DataSourceReader& record) {
                progress.Show(++lines);
                if (!record.HasRecord()) return 0;
                part.Take(spec, [&](size_t i) { return record.GetField(static_cast<int>(i)); });
                return 0;
            });
        }
        if (rc) return rc;
        progress.Final(lines);
    }
    // The parts together.
    scan.Longest.assign(n, 0);
    scan.Coded.assign(n, 0);
    scan.CharValues.resize(n);
    size_t charBytes = 0;
    for (const auto& part : parts) {
        scan.CharValuesWhole = scan.CharValuesWhole && part->CharValuesWhole;
        for (size_t i = 0; i < n; ++i) {
            scan.Longest[i] = std::max(scan.Longest[i], part->Longest[i]);
            scan.Coded[i] = std::max(scan.Coded[i], part->Coded[i]);
            counts[i] += part->Counts[i];
            for (unsigned b = 1; b < 256; ++b)
                for (uint64_t left = part->Frequencies[i][b]; left > 0;) {
                    const unsigned take = static_cast<unsigned>(std::min<uint64_t>(left, 0xFFFFFFFFu));
                    spec.Fields[i].Coder.AddFrequency(static_cast<char>(b), take);
                    left -= take;
                }
            if (scan.CharValuesWhole)
                for (const std::string& value : part->CharValues[i])
                    if (scan.CharValues[i].insert(value).second) charBytes += value.size() + 48;
        }
    }
    if (!scan.CharValuesWhole || charBytes > kCharValuesBytes) {
        scan.CharValuesWhole = false;
        for (auto& values : scan.CharValues) values.clear();
    }
    if (int rc = ForEachCurrentValue(spec, [&](size_t i, const std::string& value) {
            if (!HasOwnCodeTableType(spec.Fields[i].Type)) return;
            spec.Fields[i].Coder.AddFrequency(value.c_str(), false);
            ++counts[i];
        }))
        return rc;
    fprintf(stderr, "Creating compression codes...");
    for (size_t i = 0; i < spec.Fields.size(); ++i) {
        GifSpecField& f = spec.Fields[i];
        if (!HasOwnCodeTableType(f.Type)) continue;
        if (f.CreateList) {
            const long n = arfRecords, d = counts[i];
            f.Coder.AddFrequency(0, static_cast<unsigned>(n));
            f.Coder.AddFrequency(spec.ListDelimiter, static_cast<unsigned>(n < d / 2 ? d - n : (d + 1) / 2));
        } else {
            f.Coder.AddFrequency(0, static_cast<unsigned>(lines));
        }
        if (!f.Coder.CreateCodeTable(f.Type == GifFieldType_Char ? 2 : 0)) {
            fprintf(stderr, "System Error in creating Huffman table for field %zd\n", i + 1);
            return 81;
        }
    }
    fprintf(stderr, " Done.\n");
    WriteLog(StringPrintf("%s scanned. %ld records", spec.Path, lines));
    scan.Done = true;
    return 0;
}

int GifBuilder::ComputeFieldSizes(GifSpec& spec) {
    const size_t n = spec.Fields.size();
    const bool sizesGiven = !spec.FieldSizes.empty();
    auto sized = [&](size_t i) { return spec.Fields[i].Grouping != 0 || static_cast<int>(i) + 1 == spec.PrimaryKeyField; };
    bool scan = !sizesGiven;
    for (size_t i = 0; i < n; ++i) {
        const int type = spec.Fields[i].Type;
        if (sized(i) && (type == GifFieldType_AlphaNum || type == GifFieldType_NumAlpha || type == GifFieldType_Char))
            scan = true;
    }
    std::vector<long> longest(n, 0), coded(n, 0);
    const GifSpec::InputScan& first = spec.Scanned;
    if (scan && first.Done && first.CharValuesWhole && first.Longest.size() == n && !spec.MergeWithCurrentGif) {
        // The first pass read the input: the Char fields' coded lengths come
        // from their distinct values and the codes made since.
        longest = first.Longest;
        coded = first.Coded;
        std::vector<unsigned char> work(256);
        for (size_t i = 0; i < n; ++i) {
            const GifSpecField& f = spec.Fields[i];
            if (f.Type != GifFieldType_Char || !f.Coder.Populated() || !sized(i)) continue;
            for (const std::string& value : first.CharValues[i]) {
                if (work.size() < 2 * value.size() + 2) work.resize(2 * value.size() + 2);
                coded[i] = std::max(coded[i], static_cast<long>(f.Coder.Compress(work.data(), value.c_str(), work.size(), false)));
            }
        }
        scan = false;
        if (!sizesGiven) SetFieldSizes(spec, longest);
    }
    if (scan) {
        DataSourceReader reader(spec);
        if (int rc = OpenInput(spec, reader)) return rc;
        std::vector<unsigned char> work(256);
        long lines = 0;
        ProgressDisplay progress(Heading("Scanning", spec).c_str());
        for (;;) {
            int rc = reader.ReadRecord();
            if (rc) return rc;
            if (reader.AtEnd()) break;
            progress.Show(++lines);
            if (!reader.HasRecord()) continue;
            for (size_t i = 0; i < n; ++i) {
                const char* value = reader.GetField(static_cast<int>(i));
                const size_t length = strlen(value);
                if (work.size() < 2 * length + 2) work.resize(2 * length + 2);
                if (!sizesGiven) longest[i] = std::max(longest[i], static_cast<long>(length));
                if (!sized(i)) continue;
                const GifSpecField& f = spec.Fields[i];
                size_t bytes = 0;
                if (f.Type == GifFieldType_AlphaNum || f.Type == GifFieldType_NumAlpha) {
                    bool all = true;
                    bytes = static_cast<size_t>(
                        HuffmanCompress(work.data(), value, all, f.Type == GifFieldType_NumAlpha ? 1 : 0) - work.data());
                } else if (f.Type == GifFieldType_Char && f.Coder.Populated()) {
                    bytes = f.Coder.Compress(work.data(), value, work.size(), false);
                }
                coded[i] = std::max(coded[i], static_cast<long>(bytes));
            }
        }
        progress.Final(lines);
        if (int rc = ForEachCurrentValue(spec, [&](size_t i, const std::string& value) {
                if (!sizesGiven) longest[i] = std::max(longest[i], static_cast<long>(value.size()));
                const GifSpecField& f = spec.Fields[i];
                if (work.size() < 2 * value.size() + 2) work.resize(2 * value.size() + 2);
                size_t bytes = 0;
                if (f.Type == GifFieldType_AlphaNum || f.Type == GifFieldType_NumAlpha) {
                    bool all = true;
                    bytes = static_cast<size_t>(HuffmanCompress(work.data(), value.c_str(), all,
                                                                f.Type == GifFieldType_NumAlpha ? 1 : 0) -
                                                work.data());
                } else if (f.Type == GifFieldType_Char && f.Coder.Populated()) {
                    bytes = f.Coder.Compress(work.data(), value.c_str(), work.size(), false);
                } else if (f.Type == GifFieldType_Char) {
                    bytes = value.size();
                }
                coded[i] = std::max(coded[i], static_cast<long>(bytes));
            }))
            return rc;
        if (!sizesGiven) SetFieldSizes(spec, longest);
        WriteLog(StringPrintf("%s scanned. %ld records", spec.Path, lines));
    }
    spec.RecordLength = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!sized(i)) continue;
        GifSpecField& f = spec.Fields[i];
        const std::string name = i < spec.FieldNames.size() ? spec.FieldNames[i] : "";
        switch (f.Type) {
            case GifFieldType_Int:
            case GifFieldType_SignedInt:
                if (f.WidthParam == 0) f.WidthParam = spec.FieldSizes[i];
                [[fallthrough]];
            case GifFieldType_FixedFloat:
            case GifFieldType_SignedFixedFloat: {
                const bool isSigned = f.Type == GifFieldType_SignedInt || f.Type == GifFieldType_SignedFixedFloat;
                f.Width = BytesForDigits(f.WidthParam, isSigned);
                if (f.Width >= 9) {
                    fprintf(stderr, "\nNumeric field %s is too big (%d)\n", name.c_str(), f.Width);
                    return 55;
                }
                if (f.Width < 1) f.Width = 1;
                f.NullValue = Db3File::GetZeroValue(f.Width, isSigned);
                break;
            }
            case GifFieldType_AlphaNum:
            case GifFieldType_NumAlpha:
                f.Width = static_cast<int>(std::max(1L, coded[i]));
                break;
            case GifFieldType_VarAlphaNum:
            case GifFieldType_VarNumAlpha:
            case GifFieldType_PhoneNumList:
            case GifFieldType_VarNumAlpha2:
            case GifFieldType_VarChar:
                f.Width = 4;
                break;
            case GifFieldType_Char:
                // A code of one symbol (a field without values) cannot be
                // read back: such a field is stored plain.
                if (f.Coder.Populated() && coded[i] > 0 && coded[i] < spec.FieldSizes[i]) {
                    f.Width = static_cast<int>(std::max(1L, coded[i]));
                } else {
                    f.Coder.Clear();
                    f.Width = spec.FieldSizes[i];
                }
                break;
            default:
                fprintf(stderr, "\nSystem error. Unknown field type %d\n", f.Type);
                return -64;
        }
        if (f.Grouping) spec.RecordLength += f.Width;
    }
    // A record is built in a buffer of 256 bytes.
    if (spec.RecordLength > kGifMaxRecordLength) {
        fprintf(stderr, "\nThe stored fields need %d bytes a record; at most %d fit\n", spec.RecordLength,
                kGifMaxRecordLength);
        return ERR_GIFBUILD_RECORD_LENGTH;
    }
    return 0;
}

uint64_t EstimateTableCost(uint64_t distinct, uint64_t width, uint64_t rows, int* referenceWidth) {
    const int q = BytesForValue(distinct);
    if (referenceWidth) *referenceWidth = q;
    const uint64_t s = distinct * width + rows * static_cast<uint64_t>(q);
    return s + s / 10;
}

uint64_t EstimateTableCostOrPlain(uint64_t distinct, uint64_t width, uint64_t rows, int* referenceWidth) {
    const uint64_t cost = EstimateTableCost(distinct, width, rows, referenceWidth);
    if (cost < width * rows) return cost;
    if (referenceWidth) *referenceWidth = 0;
    return width * rows;
}

uint64_t EstimateRunCost(uint64_t rows, uint64_t repeats) {
    const uint64_t s = (rows - repeats) * static_cast<uint64_t>(BytesForValue(rows));
    return s + s / 5;
}

int64_t CountIndexEntries(const char* base, unsigned number, unsigned keyWidth, unsigned valueWidth, int uniqueness) {
    DbIndex index(base, number, keyWidth, valueWidth, uniqueness, 100);
    char error[256] = "";
    if (int rc = index.OpenRead(nullptr, error, sizeof error, false, false)) {
        WriteErrorLog(StringPrintf("Error %d in opening index file. %s", rc, error));
        return 0;
    }
    const int64_t count = index.RecordCount();
    index.Close();
    return count;
}
