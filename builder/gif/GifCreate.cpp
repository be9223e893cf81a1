// The fourth pass of a geocode-file build: one record for every record of
// the reference file's level, in its order, from the input lines that belong
// to it (combined when several do), or from the current file when merging.

#include <unistd.h>

#include <cstring>
#include <memory>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/gif/GifBuilder.h"
#include "builder/gif/GifRawInput.h"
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

}  // namespace

int GifBuilder::WriteRecord(GifSpec& spec, bool hasValues, const std::vector<std::string>& values,
                            int& phoneDiscrepancies, std::vector<FILE*>& tables, std::vector<uint64_t>& offsets,
                            bool first, std::vector<std::vector<unsigned char>>& previous, FILE* output,
                            GifValueMemo* memo, const unsigned char* fixedValues) {
    unsigned char record[kGifMaxRecordLength] = {};
    size_t at = 0;
    bool allRepeated = true;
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
                work.assign(WorkRoom(f, value, spec.ListDelimiter), 0);
                size_t length = 0;
                if (value.empty()) {
                    length = 0;  // no value: no reference
                } else if (f.Type == GifFieldType_VarChar) {
                    length = f.Coder.Compress(work.data(), value.c_str(), work.size(), true);
                } else if (f.Type == GifFieldType_PhoneNumList) {
                    length = EncodePhoneNumList(work.data(), value.c_str(), work.size(), spec.ListDelimiter);
                    if (!CheckPhoneNumList(work.data(), length, value.c_str(), spec.ListDelimiter))
                        ++phoneDiscrepancies;
                } else {
                    bool all = true;
                    length = static_cast<size_t>(
                        HuffmanCompress(work.data(), value.c_str(), all, VarTextAlphabet(f.Type)) - work.data());
                }
                if (length > 0 && length <= work.size()) {
                    if (fwrite_unlocked(work.data(), 1, length, tables[i]) != length) {
                        perror("fwrite");
                        return -80;
                    }
                    if (offsets[i] + 1 > 0xFFFFFFFFu) {
                        WriteErrorLog("GIF values of field " + f.OutputName + " pass 4 GB");
                        return -80;
                    }
                    const uint32_t reference = static_cast<uint32_t>(offsets[i] + 1);
                    for (int b = 0; b < 4; ++b) record[at + static_cast<size_t>(b)] = static_cast<unsigned char>(reference >> (24 - 8 * b));
                    offsets[i] += length;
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
        if (!first && memcmp(record + at, previous[i].data(), width) == 0) {
            ++f.RepeatCount;
        } else {
            memcpy(previous[i].data(), record + at, width);
            allRepeated = false;
        }
        at += width;
    }
    if (allRepeated && !first) ++spec.RepeatedRecordCount;
    if (at && fwrite_unlocked(record, 1, at, output) != at) {
        perror("fwrite");
        return -80;
    }
    return 0;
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
            WriteErrorLog(StringPrintf("%s%d", error, rc));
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
    if (!spec.FileAlreadySorted) {
        lineValues.Open(static_cast<size_t>(spec.RecordLength));
        std::string error;
        if ((rc = finder.OpenIndex(error)) != 0) {
            fprintf(stderr, "\nError %d: %s\n", rc, error.c_str());
            closeAll();
            return rc;
        }
    }
    spec.FormatVersion = 1;
    int headerLength = 0;
    if ((rc = WriteHeader(spec, output, headerLength)) != 0) {
        closeAll();
        return rc;
    }

    std::vector<std::string> values(n), accumulated(n);
    std::vector<std::vector<unsigned char>> previous(n);
    for (size_t i = 0; i < n; ++i) previous[i].assign(static_cast<size_t>(std::max(spec.Fields[i].Width, 1)), 0);
    std::vector<uint64_t> offsets(n, 0);
    int phoneDiscrepancies = 0;
    long withValues = 0, duplicates = 0;
    GifValueMemo memo(spec);
    PointRec point;
    GroupRec group;
    LocalityRec locality;
    {
        ProgressDisplay progress(StringPrintf("Creating %s.qzg:          ", base.c_str()).c_str());
        for (int r = 1; r <= records; ++r) {
            bool has = false;
            const std::vector<std::string>* source = &values;
            const unsigned char* fixedValues = nullptr;  // of the record's one line, as indexed
            if (sorted) {
                rc = sorted->ReadRecord();
                if (rc == ERR_DATASOURCE_BAD_LINE) {
                    WriteErrorLog(StringPrintf("Invalid line (%s):%s", spec.Path, sorted->LineError().c_str()));
                    closeAll();
                    return rc;
                }
                if (rc || sorted->AtEnd()) {
                    WriteErrorLog(StringPrintf("fgets error at record %d in file %s", r, spec.Path));
                    closeAll();
                    return -56;
                }
                has = sorted->HasRecord();
                for (size_t i = 0; has && i < n; ++i) values[i] = sorted->GetField(static_cast<int>(i));
            } else {
                if ((rc = arf.Read(r, point, group, locality)) != 0) {
                    closeAll();
                    return rc;
                }
                bool found = false;
                if ((rc = finder.First(point, group, locality, compressedPoints, found)) != 0) {
                    fprintf(stderr, "\nError %d in searching index %s\n", rc, "tmp/TempGif.in9");
                    closeAll();
                    return rc;
                }
                if (found) {
                    has = true;
                    const uint64_t lineOffset = lines->Offset();
                    if (!spec.AllowDuplicates) {
                        for (size_t i = 0; i < n; ++i) values[i] = lines->Field(static_cast<int>(i));
                        fixedValues = lineValues.Find(lineOffset);
                    } else {
                        for (std::string& a : accumulated) a.clear();
                        bool firstLine = true;
                        int linesOfRecord = 0;
                        while (found) {
                            ++linesOfRecord;
                            for (size_t i = 0; i < n; ++i) {
                                const GifSpecField& f = spec.Fields[i];
                                if (!f.Grouping) continue;
                                const char* value = lines->Field(static_cast<int>(i));
                                std::string& a = accumulated[i];
                                if (f.CreateList) {
                                    if (!firstLine) a += spec.ListDelimiter;
                                    a += value;
                                } else if (a.empty()) {
                                    a = value;
                                } else if (*value && a != value) {
                                    WriteErrorLog("Different values for field: " + a + " " + value);
                                }
                            }
                            firstLine = false;
                            if ((rc = finder.Next(group, locality, found)) != 0) {
                                fprintf(stderr, "\nError %d in searching index %s\n", rc, "tmp/TempGif.in9");
                                closeAll();
                                return rc;
                            }
                            if (found) ++duplicates;
                        }
                        for (size_t i = 0; i < n; ++i) {
                            std::string& a = accumulated[i];
                            if (static_cast<long>(a.size()) > kGifMaxAccumulated) {
                                WriteErrorLog(StringPrintf("Gif value truncated. Length=%zd", a.size()));
                                AppendTruncatedValue(a);
                                size_t cut = a.rfind(spec.ListDelimiter, kGifMaxAccumulated + 1);
                                a.resize(cut == std::string::npos || !spec.ListDelimiter ? 0 : cut);
                            }
                        }
                        source = &accumulated;
                        // One line: the record's values are the line's own.
                        if (linesOfRecord == 1) fixedValues = lineValues.Find(lineOffset);
                    }
                }
            }
            if (!has && spec.MergeWithCurrentGif) {
                for (size_t i = 0; i < n; ++i) {
                    values[i].clear();
                    if (!currentFields[i]) continue;
                    int code = 0;
                    values[i] = current.Value(static_cast<unsigned>(r), *currentFields[i], &code);
                    if (code && code != ERR_GIF_RECORD_RANGE) {
                        WriteErrorLog(StringPrintf("Error in reading record %d from current GIF", r));
                        closeAll();
                        return code;
                    }
                    if (!values[i].empty()) has = true;
                }
            }
            if ((rc = WriteRecord(spec, has, *source, phoneDiscrepancies, tables, offsets, r == 1, previous, output,
                                  &memo, fixedValues)) != 0) {
                closeAll();
                return rc;
            }
            if (has) ++withValues;
            progress.Show(r);
        }
        progress.Final(records);
    }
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
