#pragma once

// The QZDB3 writer: one raw table of delimited text, described by a section
// of a DB3 spec file, becomes one ".qzdb" column database. The input is read
// three times: the fields decide their coding, the records are measured and
// the smallest of four record layouts chosen, and the records written. The
// file is written under a temporary name (see OutputStage) and its header
// written twice, the second time with every offset and the CRC-32.
//
// DB3 spec file: section [ARF] with Files=<section>,...; each section holds the
// keys of a DataSourceSpec and OutputFile, OutputFields, DatabaseName,
// DatabaseId and MetaData1..MetaData255.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "builder/columndb/Db3WriterField.h"
#include "builder/frame/DataSourceSpec.h"

class DataSourceReader;
class IniFile;

// Packs fixed-width values into a bit stream, most significant bit first.
class BitStreamWriter {
  public:
    int Init(FILE* file, int bits);
    int Put(uint64_t value);
    int Flush();

  private:
    FILE* pFile = nullptr;
    int iBits = 0;
    std::vector<unsigned char> vBuffer;
    uint64_t iPosition = 0;
};

class Db3Writer : public DataSourceSpec {
  public:
    void Clear();
    int ReadSpec(IniFile& spec, const char* section);
    int FirstPass();
    int SecondPass();
    int Create();
    int WriteHeader(FILE* file, size_t& expectedSize);
    int WriteMetaData(FILE* file);
    int WriteRecords(FILE* file);
    int EncodeRecord(const DataSourceReader& reader, unsigned char* buffer, size_t capacity, size_t& length);
    int WriteLookupBlock(FILE* file, Db3WriterField& field);

    std::string sOutputPath;
    std::vector<std::unique_ptr<Db3WriterField>> vFields;
    std::string sDatabaseName;
    uint32_t iDatabaseId = 0;
    bool bFixedSize = false;
    int iFormatVersion = 0;
    uint32_t iRecordCount = 0;
    int iPresenceBytes = 0;
    std::vector<std::string> vMetaData;
    uint64_t iOffsetsPosition = 0;
    int iOffsetBits = 0;
    uint64_t iRecordsPosition = 0;
    uint32_t iRecordSize = 0;
    int iMetaDataSize = 0;

  private:
    int OpenReader(DataSourceReader& reader, const char* heading);
};

// Builds every database that [ARF] Files= lists (asks for a "*.ini" spec when
// the path is empty): 0 or the first failure.
int CreateDb3FromSpec(const char* specPath);
int CreateDb3FromSection(IniFile& spec, const char* section);
int WriteHuffmanBlock(FILE* file, uint64_t& offset, int& length, const Huffman& coder);
