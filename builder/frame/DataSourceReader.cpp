/*
 * Turns a raw text file into records. Open must succeed before ReadRecord can give any; ReadRecord
 * takes one line, lets the spec split it in place and keeps pointers to the pieces for GetField,
 * so the fields hold only until the next read or Close. ReadRecordsAhead runs the same loop in a
 * second thread, copies the records into batches passed through a short queue, and shows them to
 * the caller through a second, unopened reader.
 */
#include "builder/frame/DataSourceReader.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/FileHelpers.h"

// The kind of source is settled here once: a Path wins over a connection, and a connection counts
// only with a table name or a command. Path "in.txt" with directory "raw" gives "raw/in.txt",
// while a Path starting with '/' ignores the directory.
DataSourceReader::DataSourceReader(const DataSourceSpec& spec, const std::string& directory) : oSpec(spec) {
    bTextSource = spec.Path[0] != 0;
    bDatabaseSource = !bTextSource && !spec.ConnectionString.empty() &&
                      (!spec.TableName.empty() || !spec.CommandText.empty());
    sPath = spec.Path;
    if (bTextSource && !directory.empty() && spec.Path[0] != '/') {
        sPath = directory;
        if (sPath.back() != '/') sPath += '/';
        sPath += spec.Path;
    }
}

DataSourceReader::~DataSourceReader() { Close(); }

std::string DataSourceReader::SourceName() const {
    if (bTextSource || !bDatabaseSource) return sPath;
    return oSpec.TableName.empty() ? oSpec.CommandText : oSpec.TableName;
}

int DataSourceReader::Open() {
    // Closing first lets the same reader be opened again, from the first line and with a fresh
    // line count.
    Close();
    bAtEnd = false;
    bRecord = false;
    iLine = 0;
    sLineError.clear();
    if (bTextSource) {
        pFile = fopen(sPath.c_str(), "rb");
        if (!pFile) {
            perror(sPath.c_str());
            return ERR_DATASOURCE_OPEN;
        }
        pLines = std::make_unique<LineReader>(pFile);
        if (oSpec.FieldCount < 0) {
            fprintf(stderr, "\nOut of memory\n");
            return ERR_DATASOURCE_OUT_OF_MEMORY;
        }
        // Slot 0 is for the end of the line and field n of GetField sits in slot n + 1. Null slots
        // read as empty text until a split fills them.
        vFields.assign(static_cast<size_t>(oSpec.FieldCount) + 1, nullptr);
        if (oSpec.FieldNamesOnFirstLine) {
            char* line;
            size_t length;
            if (pLines->Next(line, length)) ++iLine;
        }
        return 0;
    }
    if (bDatabaseSource) {
        fprintf(stderr, "OLE DB currently only supported on Windows\n");
        return ERR_DATASOURCE_DATABASE;
    }
    fprintf(stderr, "No input file in spec\n");
    return ERR_DATASOURCE_NO_SOURCE;
}

int DataSourceReader::ReadRecord() {
    bRecord = false;
    if (!pLines) {
        bAtEnd = true;
        return 0;
    }
    char* line;
    size_t length;
    for (;;) {
        if (!pLines->Next(line, length)) {
            bAtEnd = true;
            // The end of the file and a failed read both arrive here with bAtEnd set, so a caller
            // has to look at the code before AtEnd.
            if (ferror(pFile)) {
                sLineError = StringPrintf("Error reading file '%s' after line %lld", sPath.c_str(),
                                          static_cast<long long>(iLine));
                WriteErrorLog(sLineError);
                return ERR_DATASOURCE_READ;
            }
            return 0;
        }
        ++iLine;
        // With one field an empty line is a record holding an empty value; with several it is
        // passed over, yet still counted in iLine.
        if (length > 0 || oSpec.FieldCount <= 1) break;
    }

    // The raw text is saved before the split, because a delimited line is cut directly in the line
    // reader's buffer.
    sRawLine.assign(line, length);
    char* text = line;
    if (!oSpec.Delimiter) {
        // A fixed-width split inserts terminators: room for one per field.
        vLine.resize(length + static_cast<size_t>(oSpec.FieldCount) + 1);
        memcpy(vLine.data(), line, length + 1);
        text = vLine.data();
    }
    pSplitText = text;
    // CopyRecord later copies this whole block. A fixed-width line grows as terminators go in, so
    // its block is all of vLine: "abcdef" with three fields takes 6 + 3 + 1 = 10 bytes.
    iSplitSize = oSpec.Delimiter ? length + 1 : vLine.size();
    int present = 0;
    bool split = oSpec.SplitLine(text, vFields.data(), bNormalise, true, &present);
    // Field counts are held against the spec for delimited lines only; a fixed-width line may end
    // early and leaves its last fields empty.
    bool cut = oSpec.Delimiter && present < oSpec.FieldCount;
    bool over = oSpec.Delimiter && present > oSpec.FieldCount;
    if (split && !cut && !over) {
        bRecord = true;
        return 0;
    }
    const long long number = static_cast<long long>(iLine);
    // A failed split is reported before the counts, since a line that stopped splitting gives no
    // dependable count: with two fields, 2,"open has both and is still bad.
    if (!split)
        sLineError = StringPrintf("Line %lld of file '%s' badly formatted", number, sPath.c_str());
    else if (cut)
        sLineError = StringPrintf("Line %lld of file '%s' has %d of its %d fields", number, sPath.c_str(), present,
                                  oSpec.FieldCount);
    else
        sLineError = StringPrintf("Line %lld of file '%s' has %d fields, not its %d", number, sPath.c_str(), present,
                                  oSpec.FieldCount);
    // The caller sees code 0 with HasRecord false. LineError holds the reason, and keeps it
    // through later good lines.
    if (bSkipBadLines) return 0;
    WriteErrorLog(sLineError);
    return ERR_DATASOURCE_BAD_LINE;
}

uint64_t DataSourceReader::LineOffset() const { return pLines ? pLines->Offset() : 0; }

const char* DataSourceReader::GetField(int n) const {
    if (!bRecord || n < 0 || n + 1 >= static_cast<int>(vFields.size()) || !vFields[static_cast<size_t>(n) + 1])
        return "";
    return vFields[static_cast<size_t>(n) + 1];
}

int DataSourceReader::Close() {
    // The line reader works on pFile, so it goes before the file is closed. The line number, raw
    // line and last reason stay readable.
    pLines.reset();
    if (pFile) {
        fclose(pFile);
        pFile = nullptr;
    }
    bRecord = false;
    return 0;
}

void DataSourceReader::CopyRecord(std::string& text, std::vector<size_t>& offsets) const {
    const size_t base = text.size();
    text.append(pSplitText, iSplitSize);
    // Positions are stored instead of pointers because text may move as it grows. A field 4 bytes
    // into the split line, appended at 100, is noted as 104. The reader must hold a record.
    for (const char* field : vFields) offsets.push_back(base + static_cast<size_t>(field - pSplitText));
}

void DataSourceReader::ShowRecord(int64_t line, std::string_view raw, char* const* fields, const std::string& error) {
    iLine = line;
    sRawLine.assign(raw.data(), raw.size());
    // For a refused line the old pointers stay in vFields, but with bRecord false GetField does
    // not follow them.
    bRecord = fields != nullptr;
    sLineError = error;
    if (!fields) return;
    vFields.resize(static_cast<size_t>(oSpec.FieldCount) + 1);
    std::copy(fields, fields + vFields.size(), vFields.begin());
}

namespace {

// Records read ahead: each a line number, its raw line and its fields, the
// texts kept one after another in one block.
struct RecordBatch {
    static constexpr size_t kRecords = 4096;
    std::string Text;
    // Per record: raw start, raw length, 1 when refused, then a start per
    // field (the reason of a refused line in the first).
    std::vector<size_t> Offsets;
    std::vector<int64_t> Lines;
    // The end of the source after these records: the code of ReadRecord, and
    // a refused line (its number, raw text and reason) when there was one.
    bool Last = false;
    int Code = 0;
    bool Refused = false;
    int64_t RefusedLine = 0;
    std::string RefusedRaw, RefusedReason;
};

}  // namespace

int ReadRecordsAhead(DataSourceReader& reader, const std::function<int(const DataSourceReader&)>& each) {
    // The reader runs in the second thread skipping bad lines, so that it
    // never writes the log; a refused line is reported here in its turn.
    const bool skipping = reader.SkippingBadLines();
    reader.SkipBadLines(true);
    const DataSourceSpec& spec = reader.Spec();
    const size_t fieldCount = static_cast<size_t>(spec.FieldCount) + 1;
    // Each record takes the same number of offsets, so record r starts at r * stride. Two fields
    // make fieldCount 3 and stride 6: raw start, raw length, refused mark and three field slots.
    const size_t stride = 3 + fieldCount;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::unique_ptr<RecordBatch>> ready;
    std::vector<std::unique_ptr<RecordBatch>> spent;  // emptied, for reuse (their room kept)
    bool stop = false;
    constexpr size_t kAhead = 4;

    std::thread producer([&] {
        auto batch = std::make_unique<RecordBatch>();
        // Hands the batch over and takes an empty one in its place.
        auto hand = [&](std::unique_ptr<RecordBatch>& b) {
            std::unique_lock<std::mutex> lock(mutex);
            // Waiting on stop as well as on room lets the thread leave when the caller has quit;
            // otherwise the join below could hang on a full queue.
            changed.wait(lock, [&] { return stop || ready.size() < kAhead; });
            if (stop) return false;
            ready.push_back(std::move(b));
            changed.notify_all();
            if (spent.empty()) {
                b = std::make_unique<RecordBatch>();
            } else {
                b = std::move(spent.back());
                spent.pop_back();
            }
            return true;
        };
        for (;;) {
            int code = reader.ReadRecord();
            // The last batch may hold records too, or none: 8192 good lines fill two batches and
            // leave an empty third that carries just the end.
            if (code != 0 || reader.AtEnd() || (!reader.HasRecord() && !skipping)) {
                batch->Last = true;
                batch->Code = code;
                if (code == 0 && !reader.AtEnd()) {
                    batch->Refused = true;
                    batch->RefusedLine = reader.LineNumber();
                    batch->RefusedRaw = reader.RawLine();
                    batch->RefusedReason = reader.LineError();
                    batch->Code = ERR_DATASOURCE_BAD_LINE;
                }
                hand(batch);
                return;
            }
            const std::string& raw = reader.RawLine();
            const size_t base = batch->Text.size();
            batch->Offsets.push_back(base);
            batch->Offsets.push_back(raw.size());
            batch->Offsets.push_back(reader.HasRecord() ? 0 : 1);
            batch->Text.append(raw);
            batch->Text.push_back(0);
            batch->Lines.push_back(reader.LineNumber());
            if (reader.HasRecord()) {
                reader.CopyRecord(batch->Text, batch->Offsets);
            } else {
                // A refused line passed over: its reason instead of fields.
                batch->Offsets.push_back(batch->Text.size());
                batch->Text.append(reader.LineError());
                batch->Text.push_back(0);
                // Zeros fill the unused field slots so that the stride holds for refused lines as
                // well.
                batch->Offsets.insert(batch->Offsets.end(), fieldCount - 1, 0);
            }
            if (batch->Lines.size() == RecordBatch::kRecords && !hand(batch)) return;
        }
    });

    DataSourceReader view(spec);
    std::vector<char*> fields(fieldCount);
    int rc = 0;
    for (bool last = false; !last && rc == 0;) {
        std::unique_ptr<RecordBatch> batch;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // No test for stop is needed: this thread alone sets it, after the loop, and the
            // producer's final batch has Last set.
            changed.wait(lock, [&] { return !ready.empty(); });
            batch = std::move(ready.front());
            ready.pop_front();
            changed.notify_all();
        }
        last = batch->Last;
        char* text = batch->Text.data();
        for (size_t r = 0; r < batch->Lines.size() && rc == 0; ++r) {
            const size_t* o = batch->Offsets.data() + r * stride;
            const std::string_view raw(text + o[0], o[1]);
            if (o[2]) {
                view.ShowRecord(batch->Lines[r], raw, nullptr, std::string(text + o[3]));
            } else {
                for (size_t f = 0; f < fieldCount; ++f) fields[f] = text + o[3 + f];
                view.ShowRecord(batch->Lines[r], raw, fields.data(), std::string());
            }
            // The fields shown point into this batch, which is emptied for reuse afterwards, so
            // each must copy what it wants to keep. It must not touch reader, which the other
            // thread is using.
            rc = each(view);
        }
        // The end code counts only after the records before it were handed out, and a code from
        // each wins over it. A read error was already logged by ReadRecord, so just the refused
        // line is logged here.
        if (rc == 0 && last && batch->Code) {
            rc = batch->Code;
            if (batch->Refused) {
                view.ShowRecord(batch->RefusedLine, batch->RefusedRaw, nullptr, batch->RefusedReason);
                WriteErrorLog(batch->RefusedReason);
            }
        }
        if (!last) {
            batch->Text.clear();
            batch->Offsets.clear();
            batch->Lines.clear();
            std::lock_guard<std::mutex> lock(mutex);
            spent.push_back(std::move(batch));
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        changed.notify_all();
    }
    // The thread uses the locals above and the reader's skip setting, so it must end before that
    // setting is restored. After an early stop the reader stands some batches beyond the last
    // record shown.
    producer.join();
    reader.SkipBadLines(skipping);
    return rc;
}
