// The fourth pass of a geocode-file build: one record for every record of
// the reference file's level, in its order, from the input lines that belong
// to it (combined when several do), or from the current file when merging.

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/gif/GifBuilder.h"
#include "builder/gif/GifRawInput.h"
#include "common/ByteOrder.h"
#include "datafiles/Huffman.h"
#include "datafiles/geocode/GifFile.h"

namespace {

// The bytes a variable-length value can take: two a character (escapes) and
// a 4-byte word per list element.
size_t WorkRoom(const GifSpecField& f, const std::string& value, char delimiter) {
    if (f.Type == GifFieldType_PhoneNumList) {
        size_t elements = 1;
        for (char c : value)
            if (c == delimiter) ++elements;
        return 4 * elements + 4;
    }
    return 2 * value.size() + 4;
}

// The room a reader needs to give a PhoneNumList value back whole: it writes
// an element only while more than ten characters of room are left.
int PhoneListRoom(const std::string& value, char delimiter) {
    size_t elements = 1;
    for (char c : value)
        if (c == delimiter) ++elements;
    return static_cast<int>(std::max(value.size() + elements, 10 + 11 * (elements - 1)));
}

// The stored bytes of a non-empty variable-length value, in work (sized and
// cleared for it): their number.
size_t EncodeVariable(const GifSpecField& f, const std::string& value, char delimiter,
                      std::vector<unsigned char>& work) {
    work.assign(WorkRoom(f, value, delimiter), 0);
    if (f.Type == GifFieldType_VarChar) return f.Coder.Compress(work.data(), value.c_str(), work.size(), true);
    if (f.Type == GifFieldType_PhoneNumList) return EncodePhoneNumList(work.data(), value.c_str(), work.size(), delimiter);
    bool all = true;
    return static_cast<size_t>(HuffmanCompress(work.data(), value.c_str(), all, VarTextAlphabet(f.Type)) - work.data());
}

// The values of one record as found, and the error-log lines of finding them.
struct GifFoundRecord {
    bool Has = false;
    std::vector<std::string> Values;  // by input field
    const unsigned char* FixedValues = nullptr;
    std::vector<std::string> Logs;
    int Code = 0;  // finding failed: the record is not written
    // The record as stored, made by the finding thread where it could be
    // (PrepareRecord); otherwise WriteRecord makes it from Values.
    bool Ready = false;
    std::vector<unsigned char> Stored;  // RecordLength bytes; heap references still zero
    std::vector<std::string> Encoded;   // by input field: a variable-length value's bytes
    std::vector<int> Room;              // by input field: what a reader needs for its value
};

// A batch of records stored whole by the thread that found them: the
// records side by side (references to variable-length values counted from
// the batch's own heaps), each such field's heap, and what the writing thread
// adds up. Plain when every record is ready or has no values, and none has a
// log line or a code: else its records are taken one by one.
struct GifPackedRecords {
    bool Plain = false;
    std::vector<unsigned char> Records;
    std::vector<std::string> Heaps;  // by input field
    std::vector<int> Room;           // by input field: the most a reader needs
    long WithValues = 0;
    // Fields (by input field) and records equal to the record before's, from
    // the batch's second record on.
    std::vector<long> Repeats;
    long RepeatedRecords = 0;
};

// The stored form of a record with values, made on a finding thread: its
// fixed-width values and its variable-length ones encoded. Left to the
// writing thread (false) wherever storing it writes a message or a report,
// which must come in record order, or where a value does not fit.
bool PrepareRecord(GifSpec& spec, GifFoundRecord& record, GifValueMemo& memo) {
    record.Ready = false;
    if (!record.Has) return false;
    const size_t n = spec.Fields.size();
    const size_t length = static_cast<size_t>(std::max(spec.RecordLength, 0));
    if (length > static_cast<size_t>(kGifMaxRecordLength) || record.Values.size() < n) return false;
    record.Stored.assign(std::max<size_t>(length, 1), 0);
    record.Encoded.resize(n);
    record.Room.resize(n);
    static thread_local std::vector<unsigned char> work;
    static thread_local std::vector<std::string> logs;
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
        const GifSpecField& f = spec.Fields[i];
        if (!f.Grouping) continue;
        const size_t width = static_cast<size_t>(f.Width);
        if (at + width > length) return false;
        const std::string& value = record.Values[i];
        unsigned char* out = record.Stored.data() + at;
        at += width;
        if (IsVariableLengthType(f.Type)) {
            record.Room[i] = f.Type == GifFieldType_PhoneNumList ? PhoneListRoom(value, spec.ListDelimiter)
                                                                  : static_cast<int>(value.size());
            std::string& encoded = record.Encoded[i];
            encoded.clear();
            if (value.empty()) continue;
            const size_t used = EncodeVariable(f, value, spec.ListDelimiter, work);
            if (f.Type == GifFieldType_PhoneNumList &&
                !CheckPhoneNumList(work.data(), used, value.c_str(), spec.ListDelimiter, false))
                return false;
            if (used == 0 || used > work.size()) return false;
            encoded.assign(reinterpret_cast<const char*>(work.data()), used);
        } else if (record.FixedValues) {
            memcpy(out, record.FixedValues + (out - record.Stored.data()), width);
        } else if (const GifValueMemo::Entry* known = memo.Find(i, value.c_str())) {
            memcpy(out, known->Stored.data(), width);
        } else {
            logs.clear();
            std::vector<std::string>* before = DeferGifErrorLog(&logs);
            const int rc = GifBuilder::CompressField(spec, static_cast<int>(i), value.c_str(), out, width, false);
            DeferGifErrorLog(before);
            if (rc || !logs.empty()) return false;
            memo.Add(i, value.c_str(), out, width);
        }
    }
    record.Ready = true;
    return true;
}

// The fields of a record equal to the record before's, counted.
void CountRepeats(GifSpec& spec, const unsigned char* record, bool first,
                  std::vector<std::vector<unsigned char>>& previous) {
    bool allRepeated = true;
    size_t from = 0;
    for (size_t i = 0; i < spec.Fields.size(); ++i) {
        GifSpecField& f = spec.Fields[i];
        if (!f.Grouping) continue;
        const size_t width = static_cast<size_t>(f.Width);
        if (!first && memcmp(record + from, previous[i].data(), width) == 0) {
            ++f.RepeatCount;
        } else {
            memcpy(previous[i].data(), record + from, width);
            allRepeated = false;
        }
        from += width;
    }
    if (allRepeated && !first) ++spec.RepeatedRecordCount;
}

// The end of storing a record of at bytes: repeats counted, the record written.
int FinishRecord(GifSpec& spec, const unsigned char* record, size_t at, bool first,
                 std::vector<std::vector<unsigned char>>& previous, FILE* output) {
    CountRepeats(spec, record, first, previous);
    if (at && fwrite_unlocked(record, 1, at, output) != at) {
        perror("fwrite");
        return -80;
    }
    return 0;
}

// Adds a variable-length value of field i to its heap; its reference at to.
int AppendToHeap(GifSpec& spec, size_t i, const unsigned char* bytes, size_t length, std::vector<FILE*>& tables,
                 std::vector<uint64_t>& offsets, unsigned char* to) {
    if (fwrite_unlocked(bytes, 1, length, tables[i]) != length) {
        perror("fwrite");
        return -80;
    }
    if (offsets[i] + 1 > 0xFFFFFFFFu) {
        WriteErrorLog("GIF values of field " + spec.Fields[i].OutputName + " pass 4 GB");
        return -80;
    }
    const uint32_t reference = static_cast<uint32_t>(offsets[i] + 1);
    for (int b = 0; b < 4; ++b) to[b] = static_cast<unsigned char>(reference >> (24 - 8 * b));
    offsets[i] += length;
    return 0;
}

// Stores a record PrepareRecord made, as WriteRecord would from its texts.
int WriteReadyRecord(GifSpec& spec, GifFoundRecord& record, std::vector<FILE*>& tables, std::vector<uint64_t>& offsets,
                     bool first, std::vector<std::vector<unsigned char>>& previous, FILE* output) {
    unsigned char* stored = record.Stored.data();
    size_t at = 0;
    for (size_t i = 0; i < spec.Fields.size(); ++i) {
        GifSpecField& f = spec.Fields[i];
        if (!f.Grouping) continue;
        if (IsVariableLengthType(f.Type)) {
            f.MaxValueLength = std::max(f.MaxValueLength, record.Room[i]);
            const std::string& encoded = record.Encoded[i];
            if (!encoded.empty())
                if (int rc = AppendToHeap(spec, i, reinterpret_cast<const unsigned char*>(encoded.data()),
                                          encoded.size(), tables, offsets, stored + at))
                    return rc;
        }
        at += static_cast<size_t>(f.Width);
    }
    return FinishRecord(spec, stored, at, first, previous, output);
}

// The record itself first, then (once it is here) what it points to.
void PrefetchRecord(const GifFoundRecord& record) {
    for (size_t at = 0; at < sizeof record; at += 64) __builtin_prefetch(reinterpret_cast<const char*>(&record) + at);
}
void PrefetchValues(const GifFoundRecord& record) {
    const char* values = reinterpret_cast<const char*>(record.Values.data());
    for (size_t at = 0; at < record.Values.size() * sizeof(std::string); at += 64) __builtin_prefetch(values + at);
    if (record.FixedValues) __builtin_prefetch(record.FixedValues);
    if (record.Ready) {
        __builtin_prefetch(record.Stored.data());
        __builtin_prefetch(record.Encoded.data());
        __builtin_prefetch(record.Room.data());
    }
}

// Calls find for records 1 to count on threads of their own (producer p of
// producers finds batches p, p + producers, ...), a few batches ahead, and
// take with each in order on this one: 0, or the first code of either
// (find's in its turn, after the log lines of its record). find is asked to
// do more of the work (prepare) for a batch found well ahead of the taking,
// where this thread is the slower one. A found batch is given to pack on its
// finding thread; a plain one is taken whole (takePacked) here.
using PackRecords = std::function<void(size_t, GifFoundRecord*, size_t, GifPackedRecords&)>;
using TakePacked = std::function<int(int, GifFoundRecord*, size_t, GifPackedRecords&)>;
int FindRecordsAhead(int count, size_t fields, size_t producers,
                     const std::function<int(size_t, int, bool, GifFoundRecord&)>& find,
                     const std::function<int(int, GifFoundRecord&)>& take, const PackRecords& pack,
                     const TakePacked& takePacked) {
    // Batches of up to 512 records, at least 64 of them where there are enough.
    constexpr int kAhead = 8;
    const int batchSize = std::clamp(count / 64, 16, 512);
    struct Batch {
        int First = 0;
        std::vector<GifFoundRecord> Records;
        size_t Used = 0;
        GifPackedRecords Packed;
    };
    const int batches = (count + batchSize - 1) / batchSize;
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, std::unique_ptr<Batch>> done;
    std::vector<std::unique_ptr<Batch>> spent;
    int next = 0;  // the batch taken next
    bool stop = false;
    bool started = false;  // every producer is running: none finds a record before
    std::vector<std::thread> finders;
    auto stopFinders = [&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
            changed.notify_all();
        }
        for (std::thread& finder : finders) finder.join();
    };
    for (size_t p = 0; p < producers; ++p) try {
        finders.emplace_back([&, p] {
            for (int b = static_cast<int>(p); b < batches; b += static_cast<int>(producers)) {
                std::unique_ptr<Batch> batch;
                bool prepare = false;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    changed.wait(lock, [&] { return stop || (started && b - next < kAhead); });
                    if (stop) return;
                    prepare = b - next >= kAhead / 2;
                    if (!spent.empty()) {
                        batch = std::move(spent.back());
                        spent.pop_back();
                    }
                }
                if (!batch) {
                    batch = std::make_unique<Batch>();
                    batch->Records.resize(batchSize);
                    for (GifFoundRecord& record : batch->Records) record.Values.resize(fields);
                }
                batch->First = b * batchSize + 1;
                batch->Used = 0;
                bool failed = false;
                for (int r = batch->First; r <= count && batch->Used < static_cast<size_t>(batchSize) && !failed; ++r) {
                    GifFoundRecord& record = batch->Records[batch->Used++];
                    record.Logs.clear();
                    std::vector<std::string>* before = DeferGifErrorLog(&record.Logs);
                    record.Code = find(p, r, prepare, record);
                    DeferGifErrorLog(before);
                    failed = record.Code != 0;
                }
                batch->Packed.Plain = false;
                if (!failed) pack(p, batch->Records.data(), batch->Used, batch->Packed);
                std::lock_guard<std::mutex> lock(mutex);
                done[b] = std::move(batch);
                changed.notify_all();
                if (failed) return;
            }
        });
    } catch (const std::system_error&) {
        // A producer that cannot start would leave its batches unfound: none
        // has found any yet, and the records are found here, one by one, by
        // the first producer's means.
        stopFinders();
        GifFoundRecord record;
        record.Values.resize(fields);
        int rc = 0;
        for (int r = 1; r <= count && rc == 0; ++r) {
            record.Logs.clear();
            std::vector<std::string>* before = DeferGifErrorLog(&record.Logs);
            record.Code = find(0, r, false, record);
            DeferGifErrorLog(before);
            rc = take(r, record);
        }
        return rc;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        started = true;
        changed.notify_all();
    }
    int rc = 0;
    for (int b = 0; b < batches && rc == 0; ++b) {
        std::unique_ptr<Batch> batch;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return done.count(b) != 0; });
            batch = std::move(done[b]);
            done.erase(b);
        }
        if (batch->Packed.Plain)
            rc = takePacked(batch->First, batch->Records.data(), batch->Used, batch->Packed);
        for (size_t k = 0; k < batch->Used && rc == 0 && !batch->Packed.Plain; ++k) {
            // The records were made on other processors: what the next ones
            // hold is fetched while this one is taken.
            if (k + 8 < batch->Used) PrefetchRecord(batch->Records[k + 8]);
            if (k + 4 < batch->Used) PrefetchValues(batch->Records[k + 4]);
            rc = take(batch->First + static_cast<int>(k), batch->Records[k]);
        }
        std::lock_guard<std::mutex> lock(mutex);
        next = b + 1;
        spent.push_back(std::move(batch));
        changed.notify_all();
    }
    stopFinders();
    return rc;
}

}  // namespace

int GifBuilder::WriteRecord(GifSpec& spec, bool hasValues, const std::vector<std::string>& values,
                            int& phoneDiscrepancies, std::vector<FILE*>& tables, std::vector<uint64_t>& offsets,
                            bool first, std::vector<std::vector<unsigned char>>& previous, FILE* output,
                            GifValueMemo* memo, const unsigned char* fixedValues) {
    unsigned char record[kGifMaxRecordLength] = {};
    size_t at = 0;
    static thread_local std::vector<unsigned char> work;
    for (size_t i = 0; i < spec.Fields.size(); ++i) {
        GifSpecField& f = spec.Fields[i];
        if (!f.Grouping) continue;
        const size_t width = static_cast<size_t>(f.Width);
        if (hasValues) {
            static const std::string kNone;
            const std::string& value = i < values.size() ? values[i] : kNone;
            if (IsVariableLengthType(f.Type)) {
                f.MaxValueLength = std::max(f.MaxValueLength, f.Type == GifFieldType_PhoneNumList
                                                                      ? PhoneListRoom(value, spec.ListDelimiter)
                                                                      : static_cast<int>(value.size()));
                size_t length = 0;  // no value: no reference
                if (!value.empty()) {
                    length = EncodeVariable(f, value, spec.ListDelimiter, work);
                    if (f.Type == GifFieldType_PhoneNumList &&
                        !CheckPhoneNumList(work.data(), length, value.c_str(), spec.ListDelimiter))
                        ++phoneDiscrepancies;
                }
                if (length > 0 && length <= work.size()) {
                    if (int rc = AppendToHeap(spec, i, work.data(), length, tables, offsets, record + at)) return rc;
                } else if (!value.empty()) {
                    WriteErrorLog(StringPrintf("GIF value compressed size too long: '%s' (%zd>%zd)", value.c_str(),
                                               length, work.size()));
                }
            } else if (fixedValues) {
                memcpy(record + at, fixedValues + at, width);
            } else if (const GifValueMemo::Entry* known = memo ? memo->Find(i, value.c_str()) : nullptr) {
                memcpy(record + at, known->Stored.data(), width);
            } else if (int rc = CompressField(spec, static_cast<int>(i), value.c_str(), record + at,
                                              sizeof record - at, true)) {
                return rc;
            } else if (memo) {
                memo->Add(i, value.c_str(), record + at, width);
            }
        }
        at += width;
    }
    return FinishRecord(spec, record, at, first, previous, output);
}

int GifBuilder::Create(GifSpec& spec, bool compressedPoints, int localityWidth, bool nzLayout) {
    const size_t n = spec.Fields.size();
    for (GifSpecField& f : spec.Fields) {
        f.RepeatCount = 0;
        f.MaxValueLength = 0;
    }
    spec.RepeatedRecordCount = 0;

    GifArfRecords arf(spec, compressedPoints, localityWidth, nzLayout);
    int rc = arf.Open(spec.PrimaryKeyField == 0);
    if (rc) return rc;
    const int records = arf.Count();
    spec.ArfRecordCount = records;

    std::unique_ptr<DataSourceReader> sorted;
    auto lines = std::make_unique<GifRawLines>(spec);
    if (spec.FileAlreadySorted) {
        sorted = std::make_unique<DataSourceReader>(spec);
        if ((rc = sorted->Open()) != 0) return rc == ERR_DATASOURCE_OPEN ? -68 : rc;
    } else if ((rc = lines->Open()) != 0) {
        return rc;
    }
    if (spec.OutputFile.size() > 246) {
        fprintf(stderr, "\nFile name too long:\n%s\n", spec.OutputFile.c_str());
        return -76;
    }
    const std::string base = spec.BaseName();

    // Merging: the values of the current file for the records the input does not cover.
    GifFile current;
    std::vector<const GifField*> currentFields(n, nullptr);
    if (spec.MergeWithCurrentGif) {
        char error[256] = "";
        if ((rc = current.Open(base.c_str(), error, sizeof error, OpenPafType_Disk, false)) != 0) {
            WriteErrorLog(StringPrintf("%s (%d)", error, rc));
            return rc;
        }
        for (size_t i = 0; i < n; ++i) {
            if (!spec.Fields[i].Grouping) continue;
            const GifField& field = current.GetField(spec.Fields[i].OutputName.c_str());
            if (&field == &GifFile::emptyGifField) {
                WriteErrorLog("Current GIF to merge doesn't contain field: " + spec.Fields[i].OutputName);
                return -96;
            }
            if (i >= 40) {
                WriteErrorLog(StringPrintf("Too many GIF fields: %zd", i));
                return -96;
            }
            currentFields[i] = &field;
        }
    }

    FILE* output = OpenBuffered(spec.BuildFile.c_str(), "wb");
    if (!output) {
        perror(spec.BuildFile.c_str());
        return -65;
    }
    std::vector<FILE*> tables(n, nullptr);
    auto closeAll = [&]() {
        if (output) CloseBuffered(output);
        output = nullptr;
        for (FILE*& t : tables)
            if (t) CloseBuffered(t), t = nullptr;
    };
    for (size_t i = 0; i < n; ++i) {
        if (!spec.Fields[i].Grouping || !IsVariableLengthType(spec.Fields[i].Type)) continue;
        const std::string name = TempGifName(spec, static_cast<int>(i));
        if (!(tables[i] = OpenBuffered(name.c_str(), "wb"))) {
            perror(name.c_str());
            closeAll();
            return -65;
        }
    }
    GifRawFinder finder(spec, *lines);
    GifLineValues lineValues;
    // What each thread that finds records reads with: the first one these,
    // others (not for a sorted input or a merge) their own.
    struct FindContext {
        GifArfRecords* Arf = nullptr;
        GifRawLines* Lines = nullptr;
        GifRawFinder* Finder = nullptr;
        std::unique_ptr<GifArfRecords> OwnArf;
        std::unique_ptr<GifRawLines> OwnLines;
        std::unique_ptr<GifRawFinder> OwnFinder;
        PointRec Point;
        GroupRec Group;
        LocalityRec Locality;
        long Duplicates = 0;
        size_t LineHint = 0;                 // where this thread's last line was found among the line values
        std::unique_ptr<GifValueMemo> Memo;  // the stored forms this thread has made
    };
    std::vector<std::unique_ptr<FindContext>> contexts;
    contexts.push_back(std::make_unique<FindContext>());
    contexts[0]->Arf = &arf;
    contexts[0]->Lines = lines.get();
    contexts[0]->Finder = &finder;
    lineValues.Open(static_cast<size_t>(spec.RecordLength));
    if (!spec.FileAlreadySorted) {
        std::string error;
        if ((rc = finder.OpenIndex(error)) != 0) {
            fprintf(stderr, "\nError %d: %s\n", rc, error.c_str());
            closeAll();
            return rc;
        }
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        // A finder for every two processors, up to four: the writing thread
        // only adds up and writes the batches they store.
        // (Only one more where each would hold its own copy of the level.)
        const size_t more = spec.MergeWithCurrentGif || cores < 4 || records < 1024 ? 0
                            : arf.Mapped() ? std::min(3u, cores / 2 - 1)
                                           : 1;
        for (size_t k = 0; k < more; ++k) {
            auto c = std::make_unique<FindContext>();
            c->OwnArf = std::make_unique<GifArfRecords>(spec, compressedPoints, localityWidth, nzLayout);
            c->OwnLines = std::make_unique<GifRawLines>(spec);
            c->OwnFinder = std::make_unique<GifRawFinder>(spec, *c->OwnLines);
            if ((rc = c->OwnArf->Open(spec.PrimaryKeyField == 0, &arf)) != 0 ||
                (rc = c->OwnLines->Open(lines.get())) != 0 ||
                (rc = c->OwnFinder->OpenIndex(error, &finder)) != 0) {
                fprintf(stderr, "\nError %d: %s\n", rc, error.c_str());
                closeAll();
                return rc;
            }
            c->Arf = c->OwnArf.get();
            c->Lines = c->OwnLines.get();
            c->Finder = c->OwnFinder.get();
            contexts.push_back(std::move(c));
        }
    }
    spec.FormatVersion = 1;
    int headerLength = 0;
    if ((rc = WriteHeader(spec, output, headerLength)) != 0) {
        closeAll();
        return rc;
    }

    std::vector<std::vector<unsigned char>> previous(n);
    for (size_t i = 0; i < n; ++i) previous[i].assign(static_cast<size_t>(std::max(spec.Fields[i].Width, 1)), 0);
    std::vector<uint64_t> offsets(n, 0);
    int phoneDiscrepancies = 0;
    long withValues = 0, duplicates = 0;
    GifValueMemo memo(spec);

    // Finds the values of record r (reading the input, the sort index, the
    // reference file and the current file): 0 or a code. Its error-log lines
    // are kept with the record, to be written in turn.
    auto find = [&](size_t producer, int r, bool prepare, GifFoundRecord& out) -> int {
        FindContext& c = *contexts[producer];
        out.Has = false;
        out.Ready = false;
        out.FixedValues = nullptr;
        std::vector<std::string>& values = out.Values;
        if (sorted) {
            int rc = sorted->ReadRecord();
            if (rc == ERR_DATASOURCE_BAD_LINE) {
                GifErrorLog(StringPrintf("Invalid line (%s):%s", spec.Path, sorted->LineError().c_str()));
                return rc;
            }
            if (rc || sorted->AtEnd()) {
                GifErrorLog(StringPrintf("fgets error at record %d in file %s", r, spec.Path));
                return -56;
            }
            out.Has = sorted->HasRecord();
            // The line's fixed-width values as indexing stored them: their
            // texts are not needed then.
            if (out.Has) out.FixedValues = lineValues.Find(sorted->LineOffset(), c.LineHint);
            for (size_t i = 0; out.Has && i < n; ++i)
                if (!out.FixedValues || IsVariableLengthType(spec.Fields[i].Type))
                    values[i] = sorted->GetField(static_cast<int>(i));
        } else {
            int rc = c.Arf->Read(r, c.Point, c.Group, c.Locality);
            if (rc) return rc;
            bool found = false;
            if ((rc = c.Finder->First(c.Point, c.Group, c.Locality, compressedPoints, found)) != 0) {
                fprintf(stderr, "\nError %d in searching index %s\n", rc, kGifSortIndexPath);
                return rc;
            }
            if (found) {
                out.Has = true;
                const uint64_t lineOffset = c.Lines->Offset();
                // The line's fixed-width values as indexing stored them: their
                // texts are not needed while the record has no other line.
                const unsigned char* stored = lineValues.Find(lineOffset, c.LineHint);
                auto textNeeded = [&](const GifSpecField& f) { return !stored || IsVariableLengthType(f.Type); };
                if (!spec.AllowDuplicates) {
                    for (size_t i = 0; i < n; ++i)
                        if (textNeeded(spec.Fields[i])) values[i] = c.Lines->Field(static_cast<int>(i));
                    out.FixedValues = stored;
                } else {
                    for (std::string& a : values) a.clear();
                    bool firstLine = true;
                    int linesOfRecord = 0;
                    while (found) {
                        ++linesOfRecord;
                        if (linesOfRecord == 2 && stored) {
                            // A second line: the first one's texts are needed after all.
                            const uint64_t second = c.Lines->Offset();
                            bool again = false;
                            if ((rc = c.Lines->ReadAt(lineOffset, again)) != 0) return rc;
                            for (size_t i = 0; i < n; ++i)
                                if (spec.Fields[i].Grouping && !textNeeded(spec.Fields[i]))
                                    values[i] = c.Lines->Field(static_cast<int>(i));
                            if ((rc = c.Lines->ReadAt(second, again)) != 0) return rc;
                            stored = nullptr;
                        }
                        for (size_t i = 0; i < n; ++i) {
                            const GifSpecField& f = spec.Fields[i];
                            if (!f.Grouping || !textNeeded(f)) continue;
                            const char* value = c.Lines->Field(static_cast<int>(i));
                            std::string& a = values[i];
                            if (f.CreateList) {
                                if (!firstLine) a += spec.ListDelimiter;
                                a += value;
                            } else if (a.empty()) {
                                a = value;
                            } else if (*value && a != value) {
                                GifErrorLog("Different values for field: " + a + " " + value);
                            }
                        }
                        firstLine = false;
                        if ((rc = c.Finder->Next(c.Group, c.Locality, found)) != 0) {
                            fprintf(stderr, "\nError %d in searching index %s\n", rc, kGifSortIndexPath);
                            return rc;
                        }
                        if (found) ++c.Duplicates;
                    }
                    for (size_t i = 0; i < n; ++i) {
                        std::string& a = values[i];
                        if (static_cast<long>(a.size()) > kGifMaxAccumulated) {
                            GifErrorLog(StringPrintf("Gif value truncated. Length=%zd", a.size()));
                            AppendTruncatedValue(a);
                            size_t cut = a.rfind(spec.ListDelimiter, kGifMaxAccumulated + 1);
                            a.resize(cut == std::string::npos || !spec.ListDelimiter ? 0 : cut);
                        }
                    }
                    // One line: the record's values are the line's own.
                    if (linesOfRecord == 1) out.FixedValues = stored;
                }
            }
        }
        if (out.Has && prepare) PrepareRecord(spec, out, *c.Memo);
        if (!out.Has && spec.MergeWithCurrentGif) {
            for (size_t i = 0; i < n; ++i) {
                values[i].clear();
                if (!currentFields[i]) continue;
                int code = 0;
                values[i] = current.Value(static_cast<unsigned>(r), *currentFields[i], &code);
                if (code && code != ERR_GIF_RECORD_RANGE) {
                    GifErrorLog(StringPrintf("Error in reading record %d from current GIF", r));
                    return code;
                }
                if (!values[i].empty()) out.Has = true;
            }
            if (out.Has && prepare) PrepareRecord(spec, out, *c.Memo);
        }
        return 0;
    };
    {
        ProgressDisplay progress(StringPrintf("Creating %s.qzg:          ", base.c_str()).c_str());
        // The records are found on a second thread, ahead of this one, which
        // stores and writes them in order.
        for (auto& c : contexts) c->Memo = std::make_unique<GifValueMemo>(spec);
        auto take = [&](int r, GifFoundRecord& record) {
            for (const std::string& line : record.Logs) WriteErrorLog(line);
            if (record.Code) return record.Code;
            if (int code = record.Ready ? WriteReadyRecord(spec, record, tables, offsets, r == 1, previous, output)
                                        : WriteRecord(spec, record.Has, record.Values, phoneDiscrepancies, tables,
                                                      offsets, r == 1, previous, output, &memo, record.FixedValues))
                return code;
            if (record.Has) ++withValues;
            progress.Show(r);
            return 0;
        };
        // The stored bytes of a record, and where its variable-length fields are.
        size_t recordBytes = 0;
        std::vector<std::pair<size_t, size_t>> variable;          // (field, place in the record)
        std::vector<std::tuple<size_t, size_t, size_t>> grouped;  // (field, place, width)
        for (size_t i = 0; i < n; ++i) {
            const GifSpecField& f = spec.Fields[i];
            if (!f.Grouping) continue;
            grouped.emplace_back(i, recordBytes, static_cast<size_t>(f.Width));
            if (IsVariableLengthType(f.Type)) variable.emplace_back(i, recordBytes);
            recordBytes += static_cast<size_t>(f.Width);
        }
        const bool packable = recordBytes > 0 &&
                              recordBytes <= static_cast<size_t>(std::max(spec.RecordLength, 0)) &&
                              spec.RecordLength <= kGifMaxRecordLength;
        auto pack = [&](size_t producer, GifFoundRecord* found, size_t used, GifPackedRecords& packed) {
            packed.Plain = false;
            if (!packable) return;
            for (size_t k = 0; k < used; ++k) {
                GifFoundRecord& record = found[k];
                if (record.Code || !record.Logs.empty()) return;
                if (record.Has && !record.Ready && !PrepareRecord(spec, record, *contexts[producer]->Memo))
                    return;
            }
            packed.Records.assign(used * recordBytes, 0);
            packed.Heaps.resize(n);
            for (std::string& heap : packed.Heaps) heap.clear();
            packed.Room.assign(n, 0);
            packed.WithValues = 0;
            for (size_t k = 0; k < used; ++k) {
                const GifFoundRecord& record = found[k];
                if (!record.Has) continue;
                ++packed.WithValues;
                unsigned char* to = packed.Records.data() + k * recordBytes;
                memcpy(to, record.Stored.data(), recordBytes);
                for (const auto& [i, at] : variable) {
                    packed.Room[i] = std::max(packed.Room[i], record.Room[i]);
                    const std::string& encoded = record.Encoded[i];
                    if (encoded.empty()) continue;
                    std::string& heap = packed.Heaps[i];
                    WriteBigEndian32(to + at, static_cast<uint32_t>(heap.size() + 1));
                    heap += encoded;
                }
            }
            // Repeats within the batch: a variable-length value's reference
            // equals the one before only when both are empty, as in the file.
            packed.Repeats.assign(n, 0);
            packed.RepeatedRecords = 0;
            for (size_t k = 1; k < used; ++k) {
                const unsigned char* record = packed.Records.data() + k * recordBytes;
                const unsigned char* before = record - recordBytes;
                bool all = true;
                for (const auto& [i, at, width] : grouped) {
                    if (memcmp(record + at, before + at, width) == 0)
                        ++packed.Repeats[i];
                    else
                        all = false;
                }
                if (all) ++packed.RepeatedRecords;
            }
            packed.Plain = true;
        };
        auto takePacked = [&](int first, GifFoundRecord* found, size_t used,
                              GifPackedRecords& packed) -> int {
            // Near the 4 GB a heap can hold, one by one: the record that passes
            // it is the one refused.
            for (const auto& [i, at] : variable)
                if (offsets[i] + packed.Heaps[i].size() >= 0xFFFFFFFFu) {
                    for (size_t k = 0; k < used; ++k)
                        if (int code = take(first + static_cast<int>(k), found[k])) return code;
                    return 0;
                }
            unsigned char* record = packed.Records.data();
            for (size_t k = 0; k < used; ++k, record += recordBytes)
                for (const auto& [i, at] : variable)
                    if (const uint32_t reference = ReadBigEndian32(record + at))
                        WriteBigEndian32(record + at, static_cast<uint32_t>(reference + offsets[i]));
            // The batch's first record against the record before; the rest
            // were counted where the batch was made.
            CountRepeats(spec, packed.Records.data(), first == 1, previous);
            for (size_t i = 0; i < n; ++i) spec.Fields[i].RepeatCount += packed.Repeats[i];
            spec.RepeatedRecordCount += packed.RepeatedRecords;
            const unsigned char* last = packed.Records.data() + (used - 1) * recordBytes;
            for (const auto& [i, at, width] : grouped) memcpy(previous[i].data(), last + at, width);
            for (const auto& [i, at] : variable) {
                GifSpecField& f = spec.Fields[i];
                f.MaxValueLength = std::max(f.MaxValueLength, packed.Room[i]);
                const std::string& heap = packed.Heaps[i];
                if (heap.empty()) continue;
                if (fwrite_unlocked(heap.data(), 1, heap.size(), tables[i]) != heap.size()) {
                    perror("fwrite");
                    return -80;
                }
                offsets[i] += heap.size();
            }
            if (fwrite_unlocked(packed.Records.data(), 1, packed.Records.size(), output) !=
                packed.Records.size()) {
                perror("fwrite");
                return -80;
            }
            withValues += packed.WithValues;
            progress.Show(first + static_cast<int>(used) - 1);
            return 0;
        };
        rc = FindRecordsAhead(records, n, contexts.size(), find, take, pack, takePacked);
        if (rc) {
            closeAll();
            return rc;
        }
        progress.Final(records);
    }
    for (const auto& c : contexts) duplicates += c->Duplicates;
    const bool writeError = ferror(output) != 0;
    closeAll();
    if (writeError) {
        perror(spec.BuildFile.c_str());
        return -80;
    }
    if (phoneDiscrepancies) WriteLog(StringPrintf("WARNING: %d PhoneNum compression discrepancies.", phoneDiscrepancies));
    WriteLog(StringPrintf("Geographical Index File (GIF) '%s' created. %d records. %ld with GIFs.",
                          (base + ".qzg").c_str(), records, withValues));
    const long input = sorted ? records : static_cast<long>(finder.IndexCount());
    const long found = withValues + duplicates;
    if (input != 0 && found * 10 < input * 9) {
        std::string share = found == 0 ? "None" : found * 100 < input ? "Less than 1%"
                                                                      : "Only " + std::to_string(found * 100 / input) + "%";
        WriteLog("WARNING. " + share + " of the records from the input data were found in the ARF.");
    }
    for (size_t i = 0; i < n; ++i)
        if (spec.Fields[i].Grouping && IsVariableLengthType(spec.Fields[i].Type)) {
            spec.Fields[i].VarLenTable.Count = static_cast<uint32_t>(offsets[i]);
            spec.Fields[i].VarLenTable.Width = 1;
        }
    return 0;
}
