/*
 * Provides the groundwork of the address records: bounded field copies, clearing, comparison, a
 * lookup from Australian postcode to state, and the reading of a delimited test line.
 * PafRec::Clear passes the work on to the Clear of its parts and then empties the members it holds
 * directly. ReadDelimited cuts a private copy of its line, clears the record and fills it field by
 * field, mostly through CopyField, which keeps overlong input inside the fixed-size fields.
 */
#include "plugins/anz/records/PafRec.h"

#include "plugins/anz/records/AnzRecordErrors.h"
#include "plugins/anz/records/RecordText.h"

#include "common/text/TextUtil.h"

#include <cstdlib>
#include <cstring>

// Cuts the text to size - 1 characters and terminates it: "ABCDE" into 4 bytes gives "ABC". A null
// text empties the field, and with size 0 nothing is written.
void CopyField(char* field, size_t size, const char* text) {
    if (size == 0)
        return;
    if (!text) {
        field[0] = 0;
        return;
    }
    size_t n = 0;
    while (n + 1 < size && text[n])
            ++n;
    std::memmove(field, text, n);  // a field may be copied onto itself
    field[n] = 0;
}

void PointRec::Clear() {
    // Zeroing the raw bytes is right only while the record holds plain data. A member such as
    // std::string would be corrupted, which is why PafRec::Clear empties its strings and lists
    // individually. The same goes for the four Clear methods below.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

void GroupRec::Clear() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

void LocalityRec::Clear() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

void SynonymRec::Clear() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

void AlternStreetRec::Clear() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

// Postal number, Dpid, street number prefix and suffixes are not counted, so a plain post office
// box has no point info.
bool PointRec::HasPointInfo() const {
    return StreetNumber1 || StreetNumber2 || LotNumber[0] || FlatType[0] || FlatNumber[0] || Level[0] ||
           LevelNumber[0] || BuildingName1[0] || BuildingName2[0];
}

bool PointRec::HasFlatOrLevel() const {
    return FlatType[0] || FlatNumber[0] || Level[0] || LevelNumber[0];
}

// Reduces the point to its street number and reports whether anything was there to remove. On
// false the record is unchanged, Dpid included. With alsoBuilding false, 3/12A loses the flat but
// keeps the suffix A; with true the suffix goes too. Street numbers and the lot stay in both
// cases.
bool PointRec::ClearSecondaryInfo(bool alsoBuilding) {
    if (!HasFlatOrLevel()) {
        const bool building = StreetNumberSuffix1[0] || StreetNumberSuffix2[0] || StreetNumberPrefix1[0] ||
                              BuildingName1[0] || BuildingName2[0];
        if (!alsoBuilding || !building)
            return false;
    }
    Dpid = 0;
    if (alsoBuilding) {
        StreetNumberSuffix1[0] = 0;
        StreetNumberSuffix2[0] = 0;
        StreetNumberPrefix1[0] = 0;
        BuildingName1[0] = 0;
        BuildingName2[0] = 0;
    }
    FlatType[0] = 0;
    FlatNumber[0] = 0;
    Level[0] = 0;
    LevelNumber[0] = 0;
    PrimaryPointFlag = 0;
    return true;
}

bool GroupRec::operator==(const GroupRec& o) const {
    // Compares up to the terminators, so leftover bytes behind a shortened text do not matter.
    // PoiRecno is not compared: two groups differing only there are equal.
    return std::strcmp(StreetName, o.StreetName) == 0 && std::strcmp(StreetType, o.StreetType) == 0 &&
           std::strcmp(StreetSuffix, o.StreetSuffix) == 0 && std::strcmp(PostalType, o.PostalType) == 0;
}

bool LocalityRec::operator==(const LocalityRec& o) const {
    return Postcode == o.Postcode && std::strcmp(LocalityName, o.LocalityName) == 0 &&
           std::strcmp(State, o.State) == 0 && std::strcmp(LobbyName, o.LobbyName) == 0 &&
           std::strcmp(RdNumber, o.RdNumber) == 0;
}

bool SynonymRec::operator==(const SynonymRec& o) const {
    return std::strcmp(Synonym, o.Synonym) == 0 && SynonymPostcode == o.SynonymPostcode &&
           SynonymBit6 == o.SynonymBit6 && SynonymBit5 == o.SynonymBit5 && SynonymValid == o.SynonymValid;
}

void PafRec::Clear() {
    Point.Clear();
    Group.Clear();
    Locality.Clear();
    Synonym.Clear();
    AlternStreet.Clear();
    BorderLocality.Clear();
    IntersectingGroup.Clear();
    // Writing the first character is enough to make these flags read as empty text.
    ErrorFlag[0] = 0;
    AmendedFlag[0] = 0;
    PreAddress.clear();
    PostAddress.clear();
    GifFlags.clear();
    GifValues.clear();
}

// A list that holds nothing but empty strings counts as having no value.
bool PafRec::HasGifValue() const {
    for (const std::string& v : GifValues)
        if (!v.empty())
            return true;
    return false;
}

namespace {

// Both ends belong to the range.
struct PostcodeRange {
    unsigned from;
    unsigned to;
    const char* state;
};

// Searched in order: the first range that holds the postcode wins.
const PostcodeRange kPostcodeRanges[] = {
    {200, 299, "ACT"},   {2600, 2618, "ACT"}, {2900, 2999, "ACT"}, {800, 999, "NT"},
    {1000, 2899, "NSW"}, {3000, 3999, "VIC"}, {4000, 4999, "QLD"}, {5000, 5999, "SA"},
    {6000, 6999, "WA"},  {7000, 7999, "TAS"}, {8000, 8999, "VIC"}, {9000, 9999, "QLD"},
};

// The narrow ACT range 2600 to 2618 lies inside the NSW range 1000 to 2899 and has to stay ahead
// of it: 2601 gives ACT, 2619 gives NSW. A postcode outside the table, such as 500, gives an empty
// string.
const char* StateOfPostcode(unsigned postcode) {
    for (const PostcodeRange& r : kPostcodeRanges)
        if (postcode >= r.from && postcode <= r.to)
            return r.state;
    return "";
}

}  // namespace

// The caller's buffer needs at least 4 bytes, for three letters and the terminator. An unknown
// postcode leaves it empty.
void AuPostcodeToState(char* out, unsigned postcode) {
    std::strcpy(out, StateOfPostcode(postcode));
}

// The comparison is case-sensitive, and a postcode outside the table matches only an empty state.
bool AuPostcodeInState(const char* state, unsigned postcode) {
    return std::strcmp(state, StateOfPostcode(postcode)) == 0;
}

char* TitleCase_(char* text, bool utf8) {
    return utf8 ? TitleCaseUtf8(text) : TitleCase(text);
}

// ---------------------------------------------------------------------------
// TestPafRec

void TestPafRec::Clear() {
    // The cast limits the assignment to the TestPafFields base; TestField33 is cleared separately.
    static_cast<TestPafFields&>(*this) = TestPafFields();
    TestField33.clear();
}

namespace {

// Leading blanks and a sign allowed; 0 without digits.
long ReadDecimal(const char* text) {
    return std::strtol(text, nullptr, 10);
}

// A letter of the "C" locale, whatever the process locale is.
bool IsCLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

// Reads up to 33 fields from at most 510 characters of text. In strict mode fewer than 26 fields
// are refused before Clear, so the record keeps its earlier contents.
int TestPafRec::ReadDelimited(const char* text, char delimiter, bool strict) {
    char work[511];
    CopyField(work, sizeof(work), text);

    const int kFields = 33;
    char* field[kFields];
    const int found = anzrecords::CutFields(work, delimiter, field, kFields);  // fields present
    if (strict && found < 26)
        return ERR_PAF_INVALID_DELIMITED_REC;
    // Missing fields point to an empty string, so the code below can read all 33 without checks:
    // absent texts become empty and absent numbers 0.
    char none[1] = "";
    for (int i = found; i < kFields; ++i)
        field[i] = none;

    Clear();
    CopyField(State, field[0]);
    Postcode = static_cast<uint16_t>(ReadDecimal(field[1]));
    CopyField(LocalityName, field[2]);
    CopyField(StreetName, field[3]);
    CopyField(StreetType, field[4]);
    CopyField(StreetSuffix, field[5]);
    CopyField(PostalType, field[6]);
    const char* number = field[8];
    size_t letters = 0;
    // Splits leading letters from the number: for "A12" letters is 1, the copy size becomes 2 and
    // the prefix "A", and the number is read from "12". A prefix too long for its field is cut
    // there, but the number still starts after the last letter.
    while (IsCLetter(number[letters]))
        ++letters;
    CopyField(StreetNumberPrefix1, letters < sizeof(StreetNumberPrefix1) ? letters + 1 : sizeof(StreetNumberPrefix1),
              number);
    StreetNumber1 = static_cast<unsigned long>(ReadDecimal(number + letters));
    CopyField(StreetNumberSuffix1, field[9]);
    StreetNumber2 = static_cast<unsigned long>(ReadDecimal(field[10]));
    CopyField(StreetNumberSuffix2, field[11]);
    CopyField(FlatType, field[12]);
    CopyField(FlatNumber, field[13]);
    CopyField(Level, field[14]);
    CopyField(LevelNumber, field[15]);
    CopyField(BuildingName1, field[16]);
    CopyField(BuildingName2, field[17]);
    CopyField(LotNumber, field[18]);
    PostalNumber = static_cast<unsigned long>(ReadDecimal(field[19]));
    CopyField(PostalNumberPrefix, field[20]);
    CopyField(PostalNumberSuffix, field[21]);
    // The short form of 9 fields carries the flags in field 8.
    const char* flags = found == 9 ? field[7] : field[22];
    // Base 0 lets the text choose its notation: "16", "0x10" and "020" all give 16. The comment
    // above counts fields from 1, so its field 8 is field[7].
    InputFlags = static_cast<uint32_t>(std::strtoul(flags, nullptr, 0));
    CopyField(TestField24, field[23]);
    CopyField(TestField25, field[24]);
    CopyField(TestField26, field[25]);
    CopyField(TestField27, field[26]);
    CopyField(TestField28, field[27]);
    CopyField(TestField29, field[28]);
    CopyField(TestField30, field[29]);
    CopyField(TestField31, field[30]);
    CopyField(TestField32, field[31]);
    TestField33 = field[32];
    return 0;
}
