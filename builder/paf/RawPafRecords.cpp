/*
 * Cuts one raw PAF line into the fields of a record. Each reader first compares the line's length
 * with its minimum and then moves one cursor over the columns, so the order and widths of its
 * calls are the file's layout. In each, the widths plus the record code's column add up to the
 * minimum, which keeps the cursor inside the line. The record code itself is skipped without being
 * compared.
 */
#include "builder/paf/RawPafRecords.h"

#include <cstring>

#include "builder/paf/RawFields.h"
#include "common/Portability.h"

int RawCodeRec::ReadRaw(const char* line) {
    // 1 + 3 + 40 + 25 + 1 = 70 columns. A field added or widened below has to raise this number
    // too, as the cursor has no end check of its own.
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
    // Text trimmed while the line feed still stood last, so blanks before it remained. Cutting the
    // line feed uncovers them for a second trim: "B", 28 blanks and a line feed become "B".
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
    // The number ends at the first blank, so "0830" followed by eight blanks gives 830.
    BorderPostcode = static_cast<int>(f.Number(12));
    return 0;
}

namespace {

// One character as a text field of the record part.
template <size_t N>
void CharField(char (&field)[N], char c) {
    // A blank column arrives as 0 from Char and so becomes an empty string.
    field[0] = c;
    field[1] = '\0';
}

}  // namespace

int RawPointRec::ReadRaw(const char* line) {
    if (strlen(line) < 68) return ERR_RAW_POINT_SHORT;
    RawFieldCursor f(line);
    Dpid = static_cast<unsigned long long>(f.Number(8));
    GroupId = static_cast<int>(f.Number(8));
    StreetNumber1 = static_cast<unsigned long long>(f.Number(5));
    CharField(StreetNumberSuffix1, f.Char());
    StreetNumber2 = static_cast<unsigned long long>(f.Number(5));
    CharField(StreetNumberSuffix2, f.Char());
    f.Text(FlatType, 7);
    f.Text(FlatNumber, 7);
    f.Text(Level, 2);
    f.Text(LevelNumber, 5);
    f.Text(LotNumber, 6);
    PostalNumber = static_cast<unsigned long long>(f.Number(5));
    f.Text(PostalNumberPrefix, 3);
    f.Text(PostalNumberSuffix, 3);
    PrimaryPointFlag = f.Char();
    return 0;
}

int RawGroupRec::ReadRaw(const char* line) {
    if (strlen(line) < 72) return ERR_RAW_GROUP_SHORT;
    RawFieldCursor f(line);
    GroupId = static_cast<int>(f.Number(8));
    LocalityId = static_cast<int>(f.Number(8));
    f.Text(StreetName, 30);
    f.Text(StreetType, 4);
    f.Text(StreetSuffix, 2);
    f.Text(PostalType, 11);
    f.Text(GroupDID, 8);
    return 0;
}

int RawLocalityRec::ReadRaw(const char* line) {
    if (strlen(line) < 78) return ERR_RAW_LOCALITY_SHORT;
    RawFieldCursor f(line);
    LocalityId = static_cast<int>(f.Number(8));
    f.Text(LocalityName, 46);
    Postcode = static_cast<uint16_t>(f.Number(12));
    f.Text(State, 3);
    f.Text(LocalityDID, 8);
    return 0;
}

int RawSynonymRec::ReadRaw(const char* line) {
    if (strlen(line) < 71) return ERR_RAW_SYNONYM_SHORT;
    RawFieldCursor f(line);
    f.Text(State, 3);
    LocalityId = static_cast<int>(f.Number(8));
    f.Text(Synonym, 46);
    SynonymPostcode = static_cast<uint16_t>(f.Number(12));
    // Anything but a capital V, a blank included, counts as not valid.
    SynonymValid = f.Char() == 'V';
    return 0;
}

int RawAlternStreetRec::ReadRaw(const char* line) {
    if (strlen(line) < 45) return ERR_RAW_ALTERN_SHORT;
    RawFieldCursor f(line);
    GroupId = static_cast<int>(f.Number(8));
    f.Text(AlternateStreetName, 30);
    f.Text(AlternateStreetType, 4);
    f.Text(AlternateStreetSuffix, 2);
    return 0;
}
