#include "builder/frame/DataSourceReader.h"

#include <cstring>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/FileHelpers.h"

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
            if (ferror(pFile)) {
                sLineError = StringPrintf("Error reading file '%s' after line %lld", sPath.c_str(),
                                          static_cast<long long>(iLine));
                WriteErrorLog(sLineError);
                return ERR_DATASOURCE_READ;
            }
            return 0;
        }
        ++iLine;
        if (length > 0 || oSpec.FieldCount <= 1) break;
    }

    sRawLine.assign(line, length);
    char* text = line;
    if (!oSpec.Delimiter) {
        // A fixed-width split inserts terminators: room for one per field.
        vLine.resize(length + static_cast<size_t>(oSpec.FieldCount) + 1);
        memcpy(vLine.data(), line, length + 1);
        text = vLine.data();
    }
    int present = 0;
    bool split = oSpec.SplitLine(text, vFields.data(), bNormalise, true, &present);
    bool cut = oSpec.Delimiter && present < oSpec.FieldCount;
    if (split && !cut) {
        bRecord = true;
        return 0;
    }
    sLineError = split ? StringPrintf("Line %lld of file '%s' has %d of its %d fields", static_cast<long long>(iLine),
                                      sPath.c_str(), present, oSpec.FieldCount)
                       : StringPrintf("Line %lld of file '%s' badly formatted", static_cast<long long>(iLine),
                                      sPath.c_str());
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
    pLines.reset();
    if (pFile) {
        fclose(pFile);
        pFile = nullptr;
    }
    bRecord = false;
    return 0;
}
