/*
 * Adds a line count and a lasting refusal of overlong lines to the line reader, and tells an empty
 * raw file from a usable one by a single byte.
 */
#include "builder/paf/RawLineReader.h"

#include "builder/frame/BuilderLog.h"
#include "builder/paf/RawPafRecords.h"

bool RawLineReader::Next(char*& line, size_t& length) {
    // A refusal is final: iCode stays set, so later calls return false without reading on.
    if (iCode) return false;
    if (!oLines.Next(line, length)) return false;
    ++iLineNumber;
    if (length > kRawLineLimit) {
        WriteErrorLog(StringPrintf("Line %ld of '%s' is %zu characters long, more than a raw record's %zu: refused.",
                                   iLineNumber, sPath.c_str(), length, kRawLineLimit));
        iCode = ERR_RAW_LINE_TOO_LONG;
        return false;
    }
    return true;
}

int CheckRawFileHasLines(const char* path) {
    FILE* raw = nullptr;
    if (!OpenFile(raw, path, "rb")) return -1;
    int c = fgetc(raw);
    fclose(raw);
    if (c != EOF) return 0;
    WriteErrorLog(StringPrintf("'%s' holds no records.", path));
    return ERR_RAW_FILE_EMPTY;
}
