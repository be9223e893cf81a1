#pragma once

// Changing the header of an existing geocode file in place: GifHeader reads
// every item of the header (and the meta data behind it), re-encodes it from
// its members and writes it back over the start of the file, so that the
// tables behind it stay where they are. A header may grow only into the 0xFF
// bytes that a shrunken header left before the first table.
//
// The editor keeps the rules of the GIF spec-file reader: GIF IDs 0 to 63, group
// numbers 1 to 255, NearlyUnique parameters above 0 and below 0.5 or whole
// numbers, Common parameters 0 to 1; and a file it saves opens again (else
// the old header is written back and the reader's code returned).

#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/geocode/GifFile.h"

inline constexpr int ERR_GIFHEADER_SEEK = -55;
inline constexpr int ERR_GIFHEADER_OPEN = -65;
inline constexpr int ERR_GIFHEADER_PATCH_OPEN = -68;
inline constexpr int ERR_GIFHEADER_SPACE = -75;  // no room to grow, or a corrupt header
inline constexpr int ERR_GIFHEADER_WRITE = -80;
inline constexpr int ERR_GIFHEADER_READ = -95;
inline constexpr int ERR_GIFHEADER_RULE = -98;  // a value the spec file reader refuses

class GifHeader {
  public:
    uint32_t HeaderLength = 0;
    uint32_t RecordCount = 0;
    int FormatVersion = 0;
    uint32_t GifFlags = 0;
    int GifId = 0;
    uint32_t MetaDataSize = 0;
    uint32_t FirstDataOffset = 0;
    std::vector<GifFieldDef> Fields;
    GifTableRef RecordRecnoTable, RecordsTable, RecordLookupTable;
    std::vector<std::string> MetaData;

    // "<name>.qzg": 0 or a code with the reason in error.
    int Read(const std::string& path, std::string& error);
    int Parse(const unsigned char* bytes, size_t count, std::string& error);
    // The header of the members and a new meta-data block.
    std::vector<unsigned char> Encode() const;
    int Save(const std::string& path, std::string& error);
    // The first rule of the spec file reader that the members break, or "".
    std::string RuleBroken() const;

  private:
    void ReadTableRef(GifTableRef& ref, const unsigned char*& p);
    void NoteDataOffset(uint32_t offset);
    int ReadMetaData(FILE* file, std::string& error);
};

// Sets the version byte of "<base>.qzg" in place and re-derives the header
// length, check word and CRC: 0, -68, -95, -75, -55 or -80.
int PatchGifHeader(const std::string& base, int version);
// Lowers a version-10 file to the lowest version its fields need (closes it).
int RemoveGifMetaData(GifFile& gif);
int RemoveGifMetaDataInteractive();
int EditGifHeader();
void EditGifFieldParameters(GifFieldDef& field);
std::string AggregateDescription(const GifFieldDef& field);
std::string ListDelimiterName(char c);
