// The 42-field delimited address record: the reader and writer of the joined
// record and the smaller delimited forms of its parts.

#include "plugins/anz/records/AnzRecordErrors.h"
#include "plugins/anz/records/CodeRecs.h"
#include "plugins/anz/records/PafRec.h"
#include "plugins/anz/records/RecordText.h"

#include "common/strings/StringTemplates.h"
#include "common/text/TextUtil.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

using namespace anzrecords;

// The names stand in the order of the field positions that PafRec::WriteDelimited writes and
// PafRec::ReadDelimited picks with f(1), f(2) and so on. A field that is added or moved has to
// change in all three places. The symbol is exported under its plain C name, so its name and
// layout are visible outside the library.
extern "C" __attribute__((visibility("default"))) const char sAddressFieldNames[] =
    "State;Postcode;LocalityName;StreetName;StreetType;StreetSuffix;PostalType;Dpid;StreetNumber1;"
    "StreetNumberSuffix1;StreetNumber2;StreetNumberSuffix2;FlatType;FlatNumber;Level;LevelNumber;"
    "BuildingName1;BuildingName2;LotNumber;PostalNumber;PostalNumberPrefix;PostalNumberSuffix;"
    "PrimaryPointFlag;SynonymFlag;Synonym;FinalAddressFlag;BorderName;BorderPostcode;AlternateStreetName;"
    "AlternateStreetType;AlternateStreetSuffix;LocalityDID;GroupDID;ErrorFlag;AmendedFlag;PreAddress;"
    "PostAddress;Barcode37;FlagString;AddressLine1;AddressLine2;GifFlags";

// ---------------------------------------------------------------------------
// Text helpers

namespace anzrecords {

// Works on its own copy, so changing the case for output leaves the record's field as it was.
FieldText::FieldText(const char* text) {
    CopyField(acText, text);
}

// Returns the object so that calls can be chained into c_str(). That pointer dies with a temporary
// FieldText at the end of the full expression, so callers use or copy the text in the same
// statement.
FieldText& FieldText::Title(bool on, bool utf8) {
    if (on)
        TitleCase_(acText, utf8);
    return *this;
}

// Changes the text from position from to the end, in place. The part writers pass the length that
// out had on entry, which leaves everything written before them alone.
void UpperAscii(std::string& text, size_t from) {
    if (from >= text.size())
        return;
    std::span<char> tail(text.data() + from, text.size() - from);
    StrUpperMe(tail);
}

void UpperAscii(char* text) {
    std::span<char> all(text, std::strlen(text));
    StrUpperMe(all);
}

// Appends the text with each delimiter in it replaced, so a value can never add a field. With ','
// the text "A,B" becomes "A B".
void PutText(std::string& out, const char* text, char delimiter) {
    // The scan starts at the newly added text, because the delimiters already in out are real
    // field borders.
    const size_t start = out.size();
    out += text;
    // The replacement must differ from the delimiter itself: with a blank as delimiter "PO BOX" is
    // written as "PO_BOX".
    const char replacement = delimiter == ' ' ? '_' : ' ';
    for (size_t i = start; i < out.size(); ++i)
        if (out[i] == delimiter)
            out[i] = replacement;
}

// Zero means "no number" in these records and leaves the field empty.
void PutNumber(std::string& out, unsigned long long value) {
    if (!value)
        return;
    // The largest 64-bit value has 20 digits, so the conversion always has room and its error code
    // need not be checked.
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
}

// Writes four digits with leading zeros, so 800 becomes "0800". Zero leaves the field empty, and
// of a longer value the last four digits are kept.
void PutPostcode(std::string& out, unsigned value) {
    if (!value)
        return;
    value %= 10000;
    const char digits[4] = {static_cast<char>('0' + value / 1000), static_cast<char>('0' + value / 100 % 10),
                            static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
    out.append(digits, 4);
}

// Plain title casing would turn PO into "Po", so these names are spelled out and types of up to
// three letters stay unchanged. The result is a std::string because the FieldText in the last line
// is gone once the function returns.
std::string PostalTypeCase(const char* postalType) {
    if (std::strcmp(postalType, "PO BOX") == 0)
        return "PO Box";
    if (std::strcmp(postalType, "GPO BOX") == 0)
        return "GPO Box";
    if (std::strcmp(postalType, "CARE PO") == 0)
        return "Care PO";
    if (std::strlen(postalType) <= 3)
        return postalType;
    return FieldText(postalType).Title(true).c_str();
}

// Cuts the text in place by putting a NUL over each delimiter, so the returned pointers are valid
// as long as the buffer. "A||B" cut at '|' gives "A", "" and "B", and an empty text gives one
// empty field. When most is reached, the last field still ends at its own delimiter and the rest
// of the text is ignored.
int CutFields(char* text, char delimiter, char** fields, int most) {
    int found = 0;
    while (found < most) {
        fields[found++] = text;
        // For a delimiter of 0 strchr would find the end of the text and the next step would go
        // past it. Such a text counts as a single field.
        char* next = delimiter ? std::strchr(text, delimiter) : nullptr;
        if (!next)
            break;
        *next = 0;
        text = next + 1;
    }
    return found;
}

// Each TypeWords ties a kind of word to its two option bits and its lookups. Street type and
// suffix have their own expand bits but share AbbreviateStreet, just as flat and level types share
// AbbreviateLevel.
const TypeWords kStreetTypeWords = {FormatOptions::ExpandStreetType, FormatOptions::AbbreviateStreet,
                                   &CodeRecs::StreetTypeExpanded, &CodeRecs::StreetTypeAbbreviated,
                                   CodeRecs::AbbrStreetType};
const TypeWords kStreetSuffixWords = {FormatOptions::ExpandStreetSuffix, FormatOptions::AbbreviateStreet,
                                     &CodeRecs::StreetSuffixExpanded, &CodeRecs::StreetSuffixAbbreviated,
                                     CodeRecs::AbbrStreetSuffix};
const TypeWords kFlatTypeWords = {FormatOptions::ExpandUnitType, FormatOptions::AbbreviateLevel,
                                 &CodeRecs::FlatTypeExpanded, &CodeRecs::FlatTypeAbbreviated, CodeRecs::AbbrFlatType};
const TypeWords kLevelTypeWords = {FormatOptions::ExpandLevelType, FormatOptions::AbbreviateLevel,
                                  &CodeRecs::LevelTypeExpanded, &CodeRecs::LevelTypeAbbreviated,
                                  CodeRecs::AbbrLevelType};

// Expanding wins when both bits are set; with neither bit the text is returned as it is. The
// result may be the argument itself, so it must not be used longer than the argument lives.
const char* WrittenType(const TypeWords& words, const char* text, unsigned options, const CodeRecs& codes) {
    if (options & words.expandBit)
        return (codes.*words.expanded)(text);
    if (options & words.abbreviateBit)
        return codes.Abbreviate(text, words.kind);
    return text;
}

// Undoes WrittenType under the same options: words written in full are turned back into
// abbreviations, and words written abbreviated go through Expand. The bits are tested in the same
// order, so both directions agree when both are set.
const char* ReadType(const TypeWords& words, const char* text, unsigned options, const CodeRecs& codes) {
    if (options & words.expandBit)
        return (codes.*words.abbreviated)(text);
    if (options & words.abbreviateBit)
        return codes.Expand(text, words.kind);
    return text;
}

}  // namespace anzrecords

// Empty text writes nothing at all, not even a pair of quotes. A quote inside the text is doubled,
// so 5"A is written as "5""A". With quote 0 the text is copied plainly.
void WriteQuoted(std::string& out, const char* text, char quote) {
    if (!text[0])
        return;
    if (quote)
        out += quote;
    for (; *text; ++text) {
        if (quote && *text == quote)
            out += quote;
        out += *text;
    }
    if (quote)
        out += quote;
}

// Returns the position of the terminating NUL, so the next piece can be written right there. The
// buffer must hold the worst case of 2 * strlen(text) + 3 bytes: all characters doubled, two outer
// quotes and the NUL.
char* WriteQuoted(char* out, const char* text, char quote) {
    std::string quoted;
    WriteQuoted(quoted, text, quote);
    std::memcpy(out, quoted.c_str(), quoted.size() + 1);
    return out + quoted.size();
}

// Splits "SYNONYM (LOCALITY)", the form PafRec::WriteDelimited writes with EmbedSynonym. Both
// output buffers must hold 47 bytes.
void ExtractSynonymFromLocality(const char* text, char* locality, char* synonym, char open, char close) {
    const size_t kField = 47;
    // The whole text is taken as the locality first, with no synonym. The early returns below rely
    // on this when the text has no closing bracket at its end or no matching open one.
    CopyField(locality, kField, text);
    synonym[0] = 0;
    const size_t length = std::strlen(text);
    if (!length || text[length - 1] != close)
        return;
    // Walk back to the open bracket that matches the last close bracket.
    int depth = 0;
    // Counting the depth keeps brackets inside the locality together. In "A (B (C))" the walk
    // starts at index 8, passes the inner pair at 7 and 5, and stops at index 2, giving the
    // synonym "A" and the locality "B (C)".
    size_t i = length - 1;
    for (;;) {
        if (i == 0)
            return;
        --i;
        if (text[i] == close) {
            ++depth;
        } else if (text[i] == open) {
            if (depth == 0)
                break;
            --depth;
        }
    }
    // The synonym is the text before the bracket less the blank before it.
    const size_t synonymLength = i > 0 ? i - 1 : 0;
    // The size given to CopyField includes the NUL, hence the + 1. The minimum keeps a long
    // synonym within the 47-byte field. A bracket at the very start gives an empty synonym.
    CopyField(synonym, std::min(kField, synonymLength + 1), text);
    // length - 1 is the closing bracket and i + 1 the first character inside; for "A (B (C))" that
    // is 8 - 3 = 5 characters.
    const size_t inner = length - 1 - (i + 1);
    CopyField(locality, std::min(kField, inner + 1), text + i + 1);
}

// ---------------------------------------------------------------------------
// Type words by the format options

namespace {

const char* StreetTypeText(const char* type, unsigned options, const CodeRecs& codes) {
    return WrittenType(kStreetTypeWords, type, options, codes);
}

const char* StreetSuffixText(const char* suffix, unsigned options, const CodeRecs& codes) {
    return WrittenType(kStreetSuffixWords, suffix, options, codes);
}

bool TitleFields(unsigned options) {
    return options & FormatOptions::TitleCaseFields;
}

// The temporary FieldText lives until PutText has returned, so the pointer stays valid for the
// copy.
void PutTitled(std::string& out, const char* text, bool title, char delimiter) {
    PutText(out, FieldText(text).Title(title).c_str(), delimiter);
}

// A flag equal to the delimiter is left out, because written as it is it would open an extra
// field.
void PutFlag(std::string& out, char flag, char delimiter) {
    if (flag && flag != delimiter)
        out += flag;
}

}  // namespace

// ---------------------------------------------------------------------------
// Part forms

void PointRec::WriteDelimited(std::string& out, char d, unsigned options, const CodeRecs& codes) const {
    // Remembers where this part begins, for the upper-casing at the end.
    const size_t start = out.size();
    const bool title = TitleFields(options);
    // A numeric Dpid takes precedence; the text identifier is written when there is none.
    if (Dpid)
        PutNumber(out, Dpid);
    else
        PutText(out, AddressId, d);
    out += d;
    // Prefix and number share one field, as in "A12". PafRec::ReadDelimited splits them again at
    // the first digit.
    PutText(out, StreetNumberPrefix1, d);
    PutNumber(out, StreetNumber1);
    out += d;
    PutText(out, StreetNumberSuffix1, d);
    out += d;
    PutNumber(out, StreetNumber2);
    out += d;
    PutText(out, StreetNumberSuffix2, d);
    out += d;
    // The word is converted before its case is changed, so the code lookup sees the text as the
    // record holds it.
    PutTitled(out, WrittenType(kFlatTypeWords, FlatType, options, codes), title, d);
    out += d;
    PutText(out, FlatNumber, d);
    out += d;
    PutTitled(out, WrittenType(kLevelTypeWords, Level, options, codes), title, d);
    out += d;
    PutText(out, LevelNumber, d);
    out += d;
    PutTitled(out, BuildingName1, title, d);
    out += d;
    PutTitled(out, BuildingName2, title, d);
    out += d;
    PutText(out, LotNumber, d);
    out += d;
    PutNumber(out, PostalNumber);
    out += d;
    PutText(out, PostalNumberPrefix, d);
    out += d;
    PutText(out, PostalNumberSuffix, d);
    out += d;
    PutFlag(out, PrimaryPointFlag, d);
    // Without title case a form with expanded words is put into capitals as a whole, names
    // included, since out holds the part as one stretch of text.
    if (!title && (options & (FormatOptions::ExpandUnitType | FormatOptions::ExpandLevelType)))
        UpperAscii(out, start);
}

// Writes the same 16 fields as WriteDelimited but ignores the format options, so type words and
// case stay as stored. Numbers are written without quotes.
void PointRec::WriteDelimitedQuoted(std::string& out, char d, char quote) const {
    if (Dpid)
        PutNumber(out, Dpid);
    else
        WriteQuoted(out, AddressId, quote);
    out += d;
    PutNumber(out, StreetNumber1);
    out += d;
    WriteQuoted(out, StreetNumberSuffix1, quote);
    out += d;
    PutNumber(out, StreetNumber2);
    out += d;
    WriteQuoted(out, StreetNumberSuffix2, quote);
    out += d;
    for (const char* text : {FlatType, FlatNumber, Level, LevelNumber, BuildingName1, BuildingName2, LotNumber}) {
        WriteQuoted(out, text, quote);
        out += d;
    }
    PutNumber(out, PostalNumber);
    out += d;
    WriteQuoted(out, PostalNumberPrefix, quote);
    out += d;
    WriteQuoted(out, PostalNumberSuffix, quote);
    out += d;
    // WriteQuoted needs a terminated text. A flag of 0 makes this an empty one, so the field stays
    // empty without quotes.
    const char flag[2] = {PrimaryPointFlag, 0};
    WriteQuoted(out, flag, quote);
}

// Writes name, type, suffix and, unless withoutPostalType is set, the postal type. Without it the
// form has the same three fields as AlternStreetRec::WriteDelimited, which lets the joined record
// exchange the two streets.
void GroupRec::WriteDelimited(std::string& out, char d, unsigned options, const CodeRecs& codes,
                              bool withoutPostalType, const GroupRec* second) const {
    const size_t start = out.size();
    const bool title = TitleFields(options);
    // The street whose type and suffix fill the two fields after the name; it changes to the
    // second street for an intersection.
    const GroupRec* types = this;
    // The joined record passes its IntersectingGroup every time, so an empty name is what marks a
    // plain street.
    if (second && second->StreetName[0]) {
        // Street intersection: "NAME TYPE SUFFIX && SECOND"; fields 5 and 6 are the second street's.
        std::string name = FieldText(StreetName).Title(title).c_str();
        const char* type = StreetTypeText(StreetType, options, codes);
        if (type[0])
            name.append(" ").append(FieldText(type).Title(title).c_str());
        const char* suffix = StreetSuffixText(StreetSuffix, options, codes);
        if (suffix[0])
            name.append(" ").append(suffix);
        name.append(" && ").append(FieldText(second->StreetName).Title(title).c_str());
        PutText(out, name.c_str(), d);
        types = second;
    } else if (PoiRecno) {
        // The quotes go straight into out around the name, so a group with a PoiRecno can be told
        // from a street by its field 4.
        out += '"';
        PutTitled(out, StreetName, title, d);
        out += '"';
    } else {
        PutTitled(out, StreetName, title, d);
    }
    out += d;
    PutTitled(out, StreetTypeText(types->StreetType, options, codes), title, d);
    out += d;
    PutText(out, StreetSuffixText(types->StreetSuffix, options, codes), d);
    if (!withoutPostalType) {
        out += d;
        // The string made by PostalTypeCase lives until the end of this statement, so its c_str()
        // is still valid inside PutText.
        PutText(out, title ? PostalTypeCase(PostalType).c_str() : PostalType, d);
    }
    if (!title && (options & (FormatOptions::ExpandStreetType | FormatOptions::ExpandStreetSuffix)))
        UpperAscii(out, start);
}

void GroupRec::WriteDelimitedQuoted(std::string& out, char d, char quote) const {
    WriteQuoted(out, StreetName, quote);
    out += d;
    WriteQuoted(out, StreetType, quote);
    out += d;
    WriteQuoted(out, StreetSuffix, quote);
    out += d;
    WriteQuoted(out, PostalType, quote);
}

void AlternStreetRec::WriteDelimited(std::string& out, char d, unsigned options, const CodeRecs& codes) const {
    const size_t start = out.size();
    const bool title = TitleFields(options);
    PutTitled(out, AlternateStreetName, title, d);
    out += d;
    PutTitled(out, StreetTypeText(AlternateStreetType, options, codes), title, d);
    out += d;
    PutText(out, StreetSuffixText(AlternateStreetSuffix, options, codes), d);
    if (!title && (options & (FormatOptions::ExpandStreetType | FormatOptions::ExpandStreetSuffix)))
        UpperAscii(out, start);
}

void LocalityRec::WriteDelimited(std::string& out, char d) const {
    PutText(out, State, d);
    out += d;
    PutPostcode(out, Postcode);
    out += d;
    PutText(out, LocalityName, d);
}

void LocalityRec::WriteDelimitedQuoted(std::string& out, char d, char quote) const {
    WriteQuoted(out, State, quote);
    out += d;
    char postcode[8];
    // The quoted form writes a missing postcode as "0000", where PutPostcode would leave the field
    // empty. The remainder keeps the text at four digits.
    std::snprintf(postcode, sizeof(postcode), "%04u", Postcode % 10000u);
    out += postcode;
    out += d;
    WriteQuoted(out, LocalityName, quote);
}

void SynonymRec::WriteDelimited(std::string& out, char d) const {
    PutText(out, Synonym, d);
    out += d;
    PutPostcode(out, SynonymPostcode);
    out += d;
    // U is written even without a synonym; in the joined record that field stays empty instead.
    out += SynonymValid ? 'V' : 'U';
}

// ---------------------------------------------------------------------------
// Part readers

namespace {

// The fields of a part form: at most 255 characters of the input, cut at
// the delimiter; false when fewer than count fields are present.
class PartFields {
public:
    // Cuts a private copy, so the caller's text is not changed. Fields beyond count are ignored,
    // and count may be at most 16, the size of apField. When too few are found the remaining
    // pointers stay null, so Complete() must be checked before a field is read.
    PartFields(const char* text, char delimiter, int count) {
        CopyField(acWork, text);
        bComplete = CutFields(acWork, delimiter, apField, count) == count;
    }
    bool Complete() const { return bComplete; }
    const char* operator[](int i) const { return apField[i]; }

private:
    char acWork[256];
    // These point into acWork of the same object, so a copied PartFields would still refer to the
    // original's buffer.
    char* apField[16] = {};
    bool bComplete;
};

// Reads the leading digits and stops at the first other character: "12A" gives 12. Empty text or
// text that starts with a letter gives 0, which the records treat as no number.
unsigned long long ReadNumber(const char* text) {
    return std::strtoull(text, nullptr, 10);
}

}  // namespace

int PointRec::ReadDelimited(const char* text, char d) {
    PartFields f(text, d, 16);
    // Tested before the first assignment, so a rejected text leaves the record as it was.
    if (!f.Complete())
        return ERR_PAF_INVALID_DELIMITED_REC;
    // The fields of the form; the others (prefixes, position, record number) stay.
    CopyField(AddressId, f[0]);
    // The same field fills both identifiers: a text such as "GANSW1" gives Dpid 0 and stays
    // readable in AddressId.
    Dpid = ReadNumber(f[0]);
    StreetNumber1 = ReadNumber(f[1]);
    CopyField(StreetNumberSuffix1, f[2]);
    StreetNumber2 = ReadNumber(f[3]);
    CopyField(StreetNumberSuffix2, f[4]);
    CopyField(FlatType, f[5]);
    CopyField(FlatNumber, f[6]);
    CopyField(Level, f[7]);
    CopyField(LevelNumber, f[8]);
    CopyField(BuildingName1, f[9]);
    CopyField(BuildingName2, f[10]);
    CopyField(LotNumber, f[11]);
    PostalNumber = ReadNumber(f[12]);
    CopyField(PostalNumberPrefix, f[13]);
    CopyField(PostalNumberSuffix, f[14]);
    PrimaryPointFlag = f[15][0];
    // This form has no such field, so a value from an earlier use of the record must not remain.
    FinalAddressFlag = false;
    return 0;
}

// Needs five fields: the four that WriteDelimited can write and GroupDID after them.
int GroupRec::ReadDelimited(const char* text, char d) {
    PartFields f(text, d, 5);
    if (!f.Complete())
        return ERR_PAF_INVALID_DELIMITED_REC;
    CopyField(StreetName, f[0]);
    CopyField(StreetType, f[1]);
    CopyField(StreetSuffix, f[2]);
    CopyField(PostalType, f[3]);
    CopyField(GroupDID, f[4]);
    return 0;
}

// Takes name, postcode, state and LocalityDID in this order, which is a different form from the
// one WriteDelimited produces.
int LocalityRec::ReadDelimited(const char* text, char d) {
    PartFields f(text, d, 4);
    if (!f.Complete())
        return ERR_PAF_INVALID_DELIMITED_REC;
    CopyField(LocalityName, f[0]);
    Postcode = static_cast<uint16_t>(ReadNumber(f[1]));
    CopyField(State, f[2]);
    CopyField(LocalityDID, f[3]);
    return 0;
}

int SynonymRec::ReadDelimited(const char* text, char d) {
    PartFields f(text, d, 3);
    if (!f.Complete())
        return ERR_PAF_INVALID_DELIMITED_REC;
    CopyField(Synonym, f[0]);
    SynonymPostcode = static_cast<uint16_t>(ReadNumber(f[1]));
    // Everything except a leading V counts as not valid. The two other bits are not part of the
    // text form and are cleared.
    SynonymValid = f[2][0] == 'V';
    SynonymBit6 = SynonymBit5 = false;
    return 0;
}

// ---------------------------------------------------------------------------
// The joined record

std::string& PafRec::WriteDelimited(std::string& out, char d, bool full, const CodeRecs& codes, unsigned options,
                                    bool newZealand) const {
    using namespace FormatOptions;
    const bool title = options & TitleCaseFields;
    // State, locality and synonym names need both options for title case; street and building
    // names follow the first one alone.
    const bool titleNames = title && (options & TitleCaseLocality);
    const bool utf8 = options & Utf8;
    const bool embed = (options & EmbedSynonym) && Synonym.Synonym[0];
    // Embedding has priority over switching, because an embedded synonym already stands in field 3
    // next to its locality.
    const bool switchSynonym = (options & SwitchSynonymLocalityPosition) && Synonym.Synonym[0] && !(options & EmbedSynonym);
    const bool switchStreet = (options & SwitchAlternateStreetPosition) && AlternStreet.AlternateStreetName[0];

    // Field 3 decides whether field 1 carries the state.
    std::string locality;
    bool stateInField1 = true;
    // The first case that applies fills field 3: embedded synonym, rural delivery, lobby, switched
    // synonym, city in place of a missing suburb, and last the locality name. An embedded one
    // reads "NORTH BEACH (SUNNYVALE)", with the synonym in front.
    if (embed) {
        locality.append(FieldText(Synonym.Synonym).Title(titleNames).c_str())
            .append(" (")
            .append(FieldText(Locality.LocalityName).Title(titleNames).c_str())
            .append(")");
    } else if (Locality.RdNumber[0]) {
        // When RdNumber does not start with a digit but BuildingName1 does, the building field
        // supplies the number: with BuildingName1 "7" the result is "RD 7".
        const bool numberInBuilding = Point.BuildingName1[0] >= '0' && Point.BuildingName1[0] <= '9' &&
                                      !(Locality.RdNumber[0] >= '0' && Locality.RdNumber[0] <= '9');
        locality.append("RD ").append(numberInBuilding ? Point.BuildingName1 : Locality.RdNumber);
    } else if (Locality.LobbyName[0]) {
        if (titleNames)
            locality = FieldText(Locality.LobbyName).Title(true, utf8).c_str();
        else
            locality = Point.BuildingName1[0] ? Point.BuildingName1 : Locality.LobbyName;
    } else if (switchSynonym) {
        locality = FieldText(Synonym.Synonym).Title(titleNames).c_str();
    } else if ((options & SuburbOverCity) && !Locality.LocalityName[0]) {
        locality = FieldText(Locality.State).Title(titleNames && newZealand).c_str();
        // The empty field 1 is also what tells ReadDelimited that field 3 holds the state.
        stateInField1 = false;
    } else {
        locality = FieldText(Locality.LocalityName).Title(titleNames).c_str();
    }

    if (stateInField1)
        PutTitled(out, Locality.State, titleNames && newZealand, d);
    out += d;
    PutPostcode(out, Locality.Postcode);
    out += d;
    PutText(out, locality.c_str(), d);
    out += d;

    // The alternate street takes fields 4 to 6. It has no postal type, so field 7 is written here
    // from the group, and the following fields keep their positions.
    if (switchStreet) {
        AlternStreet.WriteDelimited(out, d, options, codes);
        out += d;
        PutText(out, title ? PostalTypeCase(Group.PostalType).c_str() : Group.PostalType, d);
    } else {
        Group.WriteDelimited(out, d, options, codes, false, &IntersectingGroup);
    }
    out += d;

    // Field 8 carries a delivery identifier for points without one of their
    // own; field 17's text of lobby and rural delivery points went to field 3.
    const bool didInField8 = (!full || (options & PutDidInDpid)) && !Point.Dpid && !Point.AddressId[0];
    const bool dropBuilding = Point.BuildingName1[0] && (Locality.RdNumber[0] || Locality.LobbyName[0]);
    if (didInField8 || dropBuilding) {
        // The changes are for output alone and this method is const, so they are made on a copy,
        // and just when one is needed.
        PointRec point = Point;
        // Dpid is 0 in this case, so PointRec::WriteDelimited falls back to AddressId. The group's
        // identifier is preferred to the locality's because it is the narrower of the two.
        if (didInField8)
            CopyField(point.AddressId, Group.GroupDID[0] ? Group.GroupDID : Locality.LocalityDID);
        if (dropBuilding)
            point.BuildingName1[0] = 0;
        point.WriteDelimited(out, d, options, codes);
    } else {
        Point.WriteDelimited(out, d, options, codes);
    }
    // The short form ends after field 23, with no delimiter behind it.
    if (!full)
        return out;
    out += d;

    if (Synonym.Synonym[0])
        out += Synonym.SynonymValid ? 'V' : 'U';
    out += d;
    // Field 25 takes whichever name field 3 did not: the locality name after a switch, otherwise
    // the synonym. With EmbedSynonym it stays empty, since both names are already in field 3.
    if (switchSynonym)
        PutTitled(out, Locality.LocalityName, titleNames, d);
    else if (!(options & EmbedSynonym))
        PutTitled(out, Synonym.Synonym, titleNames, d);
    out += d;
    // An address is final if the point says so, if its group or locality range starts and ends at
    // the same record, or if it is an intersection or has a PoiRecno. The tests for a non-zero
    // first number keep an unset range, 0 to 0, from counting as a single record.
    const bool final = Point.FinalAddressFlag ||
                       (Group.FirstPointRecno && Group.FirstPointRecno == Group.EndPointRecno) ||
                       (Locality.FirstGroupRecno && Locality.FirstGroupRecno == Locality.EndGroupRecno) ||
                       IntersectingGroup.GroupRecno || Group.PoiRecno;
    if (final)
        out += 'F';
    out += d;
    PutTitled(out, BorderLocality.LocalityName, titleNames, d);
    out += d;
    PutPostcode(out, BorderLocality.Postcode);
    out += d;
    // The counterpart of the switch at fields 4 to 6: the main street goes to 29 to 31, without a
    // postal type so that it fills exactly three fields.
    if (switchStreet)
        Group.WriteDelimited(out, d, options, codes, true);
    else
        AlternStreet.WriteDelimited(out, d, options, codes);
    out += d;
    // Fields 32 to 37. Each one writes its own closing delimiter, so the two bare delimiters after
    // the loop leave fields 38 and 39 empty.
    for (const char* text : {Locality.LocalityDID, Group.GroupDID, static_cast<const char*>(ErrorFlag),
                             static_cast<const char*>(AmendedFlag), PreAddress.c_str(), PostAddress.c_str()}) {
        PutText(out, text, d);
        out += d;
    }
    out += d;  // Barcode37
    out += d;  // FlagString
    out += FormatAddress2(d, codes, options, newZealand);
    PutText(out, GifFlags.c_str(), d);
    return out;
}

// Reads the form that PafRec::WriteDelimited writes. The options must be the ones used for
// writing, because they decide how fields 3 to 6, 8, 13, 15, 25 and 29 to 31 are understood. The
// method does not fail: a null or short text gives empty fields and the result is 0.
int PafRec::ReadDelimited(const char* text, char d, unsigned options, const CodeRecs& codes) {
    using namespace FormatOptions;
    Clear();
    std::string work(text ? text : "");
    // A text of n bytes holds at most n + 1 fields.
    std::vector<char*> fields(work.size() + 1);
    // Shrinking to the number of fields found matters twice: for the padding just below and for
    // the loop over the extra fields at the end.
    fields.resize(static_cast<size_t>(CutFields(work.data(), d, fields.data(), static_cast<int>(fields.size()))));
    // All missing fields share this one empty text. It has length 0, so upper-casing it changes
    // nothing.
    char* none = work.data() + work.size();  // the terminating NUL: an empty field
    while (fields.size() < 42)
        fields.push_back(none);
    // Takes positions counted from 1, as in sAddressFieldNames, and gives text that may be changed
    // in place.
    auto f = [&](int position) -> char* { return fields[static_cast<size_t>(position - 1)]; };

    // Title-cased words such as "Rd" go back to capitals before any comparison or code lookup sees
    // them. Fields from 32 on, such as the identifiers, are left as written.
    if (options & TitleCaseFields)
        for (int i = 1; i <= 31; ++i)
            UpperAscii(f(i));

    CopyField(Locality.State, f(1));
    Locality.Postcode = static_cast<uint16_t>(ReadNumber(f(2)));
    // The order of these tests matters: an empty state is checked first, then the "RD " mark, and
    // brackets are looked for last. A lobby name carries no mark in field 3 and is therefore read
    // as a locality name.
    const char* locality = f(3);
    if ((options & SuburbOverCity) && !Locality.State[0] && locality[0])
        CopyField(Locality.State, locality);
    else if (std::strncmp(locality, "RD ", 3) == 0)
        CopyField(Locality.RdNumber, locality + 3);
    else if (options & EmbedSynonym)
        ExtractSynonymFromLocality(locality, Locality.LocalityName, Synonym.Synonym, '(', ')');
    else
        CopyField(Locality.LocalityName, locality);

    CopyField(Group.StreetName, f(4));
    CopyField(Group.StreetType, ReadType(kStreetTypeWords, f(5), options, codes));
    CopyField(Group.StreetSuffix, ReadType(kStreetSuffixWords, f(6), options, codes));
    CopyField(Group.PostalType, f(7));

    CopyField(Point.AddressId, f(8));
    Point.Dpid = ReadNumber(f(8));
    // Everything before the first digit is the prefix, so "A12" gives prefix "A" and number 12.
    // Without a digit the whole text is the prefix and the number is 0.
    const char* number = f(9);
    size_t prefix = 0;
    while (number[prefix] && !(number[prefix] >= '0' && number[prefix] <= '9'))
        ++prefix;
    // A long prefix is cut to its field, but the number is still read from behind the full prefix.
    CopyField(Point.StreetNumberPrefix1, std::min(prefix, sizeof(Point.StreetNumberPrefix1) - 1) + 1, number);
    Point.StreetNumber1 = ReadNumber(number + prefix);
    CopyField(Point.StreetNumberSuffix1, f(10));
    Point.StreetNumber2 = ReadNumber(f(11));
    CopyField(Point.StreetNumberSuffix2, f(12));
    CopyField(Point.FlatType, ReadType(kFlatTypeWords, f(13), options, codes));
    CopyField(Point.FlatNumber, f(14));
    CopyField(Point.Level, ReadType(kLevelTypeWords, f(15), options, codes));
    CopyField(Point.LevelNumber, f(16));
    CopyField(Point.BuildingName1, f(17));
    CopyField(Point.BuildingName2, f(18));
    CopyField(Point.LotNumber, f(19));
    Point.PostalNumber = ReadNumber(f(20));
    CopyField(Point.PostalNumberPrefix, f(21));
    CopyField(Point.PostalNumberSuffix, f(22));
    Point.PrimaryPointFlag = f(23)[0];

    Synonym.SynonymValid = f(24)[0] == 'V';
    // With EmbedSynonym the synonym was already taken from field 3, and copying the empty field 25
    // would erase it.
    if (!(options & EmbedSynonym))
        CopyField(Synonym.Synonym, f(25));
    Point.FinalAddressFlag = f(26)[0] != 0;
    CopyField(BorderLocality.LocalityName, f(27));
    BorderLocality.State[0] = 0;
    BorderLocality.Postcode = static_cast<uint16_t>(ReadNumber(f(28)));
    // The alternate street's type and suffix are read like the street's own:
    // converted from the words as written (full or abbreviated), whatever
    // form the record's options asked for. Kept so on purpose.
    CopyField(AlternStreet.AlternateStreetName, f(29));
    CopyField(AlternStreet.AlternateStreetType, ReadType(kStreetTypeWords, f(30), options, codes));
    CopyField(AlternStreet.AlternateStreetSuffix, ReadType(kStreetSuffixWords, f(31), options, codes));
    CopyField(Locality.LocalityDID, f(32));
    CopyField(Group.GroupDID, f(33));

    // A number in this range is an identifier that PutDidInDpid placed in field 8: up to 27999999
    // it belongs to the group, above that to the locality. So 28065535 goes to LocalityDID and
    // Dpid becomes 0.
    if ((options & PutDidInDpid) && Point.Dpid >= 26000000 && Point.Dpid <= 29999999) {
        char* did = Point.Dpid <= 27999999 ? Group.GroupDID : Locality.LocalityDID;
        // Fields 32 and 33 have been read by now and win over the number from field 8, so this
        // block has to stay after them.
        if (!did[0])
            std::snprintf(did, sizeof(Group.GroupDID), "%llu", Point.Dpid);
        Point.Dpid = 0;
    }
    CopyField(ErrorFlag, f(34));
    CopyField(AmendedFlag, f(35));

    // Undoes the exchange made on writing: fields 4 to 6 held the alternate street and 29 to 31
    // the main one. It has to wait until both sets are read and converted. std::swap exchanges
    // whole arrays, so each pair must have the same size.
    if ((options & SwitchAlternateStreetPosition) && AlternStreet.AlternateStreetName[0]) {
        std::swap(Group.StreetName, AlternStreet.AlternateStreetName);
        std::swap(Group.StreetType, AlternStreet.AlternateStreetType);
        std::swap(Group.StreetSuffix, AlternStreet.AlternateStreetSuffix);
    }
    // The same condition as switchSynonym in the writer, tested once fields 3 and 25 are both in
    // place.
    if ((options & SwitchSynonymLocalityPosition) && Synonym.Synonym[0] && !(options & EmbedSynonym))
        std::swap(Locality.LocalityName, Synonym.Synonym);

    PreAddress = f(36);
    PostAddress = f(37);
    GifValues.clear();
    // Index 42 is the 43rd field, the first one behind the named positions. The list was padded to
    // at least 42, so a shorter text adds no values here.
    for (size_t i = 42; i < fields.size(); ++i)
        GifValues.emplace_back(fields[i]);
    return 0;
}
