#pragma once

// A small writer of geocode files for tests: it lays out a file from values
// given as text, with the storage forms chosen by the caller, byte for byte as
// GifFormat.h describes. Widths and sizes left at 0 are computed from the values.

#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/geocode/GifFormat.h"

struct GifTestField {
    std::string name;
    int type = GifFieldType_Int;
    uint32_t width = 0;  // bytes of a fixed-width value; 0: the fewest that hold every value
    uint32_t size = 0;   // longest text; 0: that of the values as they read back
    int grouping = 1;
    int aggregate = AggregateFunction_None;
    int precision = 0;
    double parameter = 0;
    int dumpLevel = 0;
    bool ownCode = false;  // Char, VarChar: a code table made from the values
    bool lookup = false;   // the distinct values in a LookupTable
    bool apart = false;    // a RecnoTable and RecordsTable of its own
};

struct GifTestSpec {
    int version = 10;
    uint32_t flags = 0;  // bits 8-15: the list delimiter
    int gifId = 0;
    std::vector<std::string> metaData;
    std::vector<GifTestField> fields;
    std::vector<std::vector<std::string>> records;  // one text per field; missing ones are empty
    bool runs = false;          // RecordRecnoTable over runs of equal shared rows
    bool recordLookup = false;  // the distinct shared records in RecordLookupTable
    uint32_t recordCount = 0;   // when above records.size(): empty records at the end
    bool noCrc = false;         // a header that ends before its CRC word

    GifTestSpec& Field(GifTestField f) {
        fields.push_back(std::move(f));
        return *this;
    }
    GifTestSpec& Record(std::vector<std::string> values) {
        records.push_back(std::move(values));
        return *this;
    }
};

// The bytes of the file; a spec it cannot lay out aborts the test program.
std::string GifTestBytes(const GifTestSpec& spec);
// Writes "<name>.qzg".
void WriteGifTestFile(const std::string& name, const GifTestSpec& spec);
