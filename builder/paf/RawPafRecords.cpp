#include "builder/paf/RawPafRecords.h"

#include <cstring>

#include "builder/paf/RawFields.h"

int RawCodeRec::ReadRaw(const char* line) {
    if (strlen(line) < 70) return ERR_RAW_CODE_SHORT;
    RawFieldCursor f(line);
    f.Text(CodeType, 3);
    f.Text(FullText, 40);
    f.Text(Code, 25);
    VIndicator = f.Char();
    return 0;
}

int RawBuildingRec::ReadRaw(const char* line) {
    if (strlen(line) < 69) return ERR_RAW_BUILDING_SHORT;
    RawFieldCursor f(line);
    Dpid = f.Number(8);
    f.Text(BuildingName1, 30);
    // A line of exactly 69 bytes ends in its line feed inside the second name.
    char second[31];
    f.Text(second, 30);
    second[strcspn(second, "\r\n")] = '\0';
    Trim_(second, ' ');
    memcpy(BuildingName2, second, sizeof BuildingName2);
    return 0;
}

int RawBorderRec::ReadRaw(const char* line) {
    if (strlen(line) < 75) return ERR_RAW_BORDER_SHORT;
    RawFieldCursor f(line);
    LocalityId = static_cast<int>(f.Number(8));
    BorderLocalityId = static_cast<int>(f.Number(8));
    f.Text(BorderName, 46);
    BorderPostcode = static_cast<int>(f.Number(12));
    return 0;
}
