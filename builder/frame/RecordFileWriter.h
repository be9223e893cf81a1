#pragma once

// A buffered writer of record files in the VBase layout (NAME.db: the records
// one after another, then an optional tailer; NAME.p: each record's 32-bit
// little-endian offset), for the builder's large work files, which VBase would
// flush record by record. Write errors are reported by Close.

#include <cstdint>
#include <cstdio>
#include <string>

class RecordFileWriter {
  public:
    RecordFileWriter() = default;
    ~RecordFileWriter();
    RecordFileWriter(const RecordFileWriter&) = delete;
    RecordFileWriter& operator=(const RecordFileWriter&) = delete;

    // Creates NAME.db and NAME.p (replacing them): 0, or 810 (the system error printed).
    int Open(const char* baseName);
    // 0, or 823 when the record file would pass 4 GiB (an offset must fit 32 bits).
    int Add(const void* data, unsigned length);
    void WriteTailer(const void* data, unsigned length);
    long Count() const { return iCount; }
    // 0, or 823 ("File write failed" in the log) when a write or close failed.
    int Close();

  private:
    FILE* pRecords = nullptr;
    FILE* pOffsets = nullptr;
    uint64_t iPosition = 0;
    long iCount = 0;
    bool bFailed = false;
    std::string sName;
};
