// Fuzz target of the raw PAF line readers: the bytes (up to a NUL) as a line
// of each of the eight files.

#include <cstddef>
#include <cstdint>
#include <string>

#include "builder/paf/RawPafRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    const char* text = line.c_str();
    RawPointRec point;
    point.ReadRaw(text);
    RawGroupRec group;
    group.ReadRaw(text);
    RawLocalityRec locality;
    locality.ReadRaw(text);
    RawSynonymRec synonym;
    synonym.ReadRaw(text);
    RawBorderRec border;
    border.ReadRaw(text);
    RawCodeRec code;
    code.ReadRaw(text);
    RawBuildingRec building;
    building.ReadRaw(text);
    RawAlternStreetRec altern;
    altern.ReadRaw(text);
    return 0;
}
