#include "builder/frame/RecordFileWriter.h"

#include <cerrno>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/FileHelpers.h"
#include "common/ByteOrder.h"
#include "datafiles/VBase.h"

namespace {
constexpr size_t kBuffer = 1 << 20;
}

RecordFileWriter::~RecordFileWriter() {
    if (pRecords) fclose(pRecords);
    if (pOffsets) fclose(pOffsets);
}

int RecordFileWriter::Open(const char* baseName) {
    sName = baseName;
    std::string records = sName + ".db", offsets = sName + ".p";
    if (!OpenFile(pRecords, records.c_str(), "wb") || !OpenFile(pOffsets, offsets.c_str(), "wb")) {
        if (pRecords) fclose(pRecords);
        pRecords = nullptr;
        return ERR_VBASE_OPEN_PAF;
    }
    setvbuf(pRecords, nullptr, _IOFBF, kBuffer);
    setvbuf(pOffsets, nullptr, _IOFBF, kBuffer);
    iPosition = 0;
    iCount = 0;
    bFailed = false;
    return 0;
}

int RecordFileWriter::Add(const void* data, unsigned length) {
    if (iPosition > 0xFFFFFFFFull) {
        WriteErrorLog(sName + ".db: more than 4 GiB of records");
        bFailed = true;
        return ERR_VBASE_FILE_WRITE;
    }
    unsigned char entry[4];
    WriteLittleEndian32(entry, static_cast<unsigned>(iPosition));
    if (fwrite(entry, 1, 4, pOffsets) != 4 || (length && fwrite(data, 1, length, pRecords) != length)) bFailed = true;
    iPosition += length;
    ++iCount;
    return 0;
}

void RecordFileWriter::WriteTailer(const void* data, unsigned length) {
    if (length && fwrite(data, 1, length, pRecords) != length) bFailed = true;
}

int RecordFileWriter::Close() {
    if (!pRecords) return 0;
    int records = CloseOutput(pRecords);
    int offsets = CloseOutput(pOffsets);
    bool failed = bFailed || records || offsets;
    if (bFailed && !records && !offsets) WriteErrorLog("File write failed");
    bFailed = false;
    return failed ? ERR_VBASE_FILE_WRITE : 0;
}
