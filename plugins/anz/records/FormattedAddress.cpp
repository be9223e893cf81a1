// Envelope lines and XML of the joined address record.

#include "plugins/anz/records/AnzRecordErrors.h"
#include "plugins/anz/records/CodeRecs.h"
#include "plugins/anz/records/PafRec.h"
#include "plugins/anz/records/RecordText.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

using namespace anzrecords;

namespace {

// Joins the non-empty texts with two blanks.
std::string JoinOnLine(std::initializer_list<const std::string*> parts) {
    std::string line;
    for (const std::string* part : parts) {
        // Empty parts are passed over before the blanks are added, so a missing flat or level
        // leaves no stray gap: "U 3", "" and "12 Smith St" give "U 3  12 Smith St".
        if (part->empty())
            continue;
        if (!line.empty())
            line += "  ";
        line += *part;
    }
    return line;
}

// Returning by value matters here: the characters are copied into the result before the FieldText
// temporary is destroyed.
std::string Titled(const char* text, bool on, bool utf8) {
    return FieldText(text).Title(on, utf8).c_str();
}

}  // namespace

// Builds the parts of the address one by one in local strings, then joins the non-empty ones in
// step 9 in an order that depends on nz and on which parts exist. Text is appended to out, and
// what the caller already had there is kept as it was. The record itself is not changed;
// ApplyFormattingOptions is the method that edits the fields.
std::string& PafRec::WriteFormatted(std::string& out, const CodeRecs& codes, unsigned options, bool nz) const {
    using namespace LineOptions;
    const bool upper = options & UpperCase;
    // With UpperCase the parts are left without title case while they are built, and the finished
    // text is folded to capitals once at the end.
    const bool title = !upper;
    const bool utf8 = options & Utf8;
    const PointRec& p = Point;

    // Type words under the line options: one bit each for full words of
    // street types and suffixes and of flat and level types.
    TypeWords streetTypes = kStreetTypeWords, streetSuffixes = kStreetSuffixWords;
    TypeWords flatTypes = kFlatTypeWords, levelTypes = kLevelTypeWords;
    // Street types and suffixes share one option bit, flat and level types the other, so the
    // members of a pair are expanded together.
    streetTypes.expandBit = streetSuffixes.expandBit = StreetTypeFullWords;
    flatTypes.expandBit = levelTypes.expandBit = FlatLevelFullWords;
    auto typeWord = [&](const char* type) { return WrittenType(streetTypes, type, options, codes); };
    auto suffixWord = [&](const char* suffix) { return WrittenType(streetSuffixes, suffix, options, codes); };

    // 1. Street name and the type and suffix that go with it.
    std::string name;
    const char* type;
    const char* suffix;
    bool quoteName = false;  // a point of interest's own name, with bit 12
    // An alternate name wins over an intersection: when the option is set and the name is present,
    // the crossing street is not written. If the name is empty, the option has no effect and the
    // normal name is used.
    if ((options & AlternateStreet) && AlternStreet.AlternateStreetName[0]) {
        name = AlternStreet.AlternateStreetName;
        type = AlternStreet.AlternateStreetType;
        suffix = AlternStreet.AlternateStreetSuffix;
    } else if (IntersectingGroup.StreetName[0]) {
        // The first street's type and suffix are folded into the name here, because type and
        // suffix can carry just one street's words into step 7. SMITH ST crossing HIGH RD gives
        // the name "SMITH ST && HIGH" and leaves RD to be added later.
        name = Group.StreetName;
        if (const char* t = typeWord(Group.StreetType); t[0])
            name.append(" ").append(t);
        if (const char* s = suffixWord(Group.StreetSuffix); s[0])
            name.append(" ").append(s);
        name.append(" && ").append(IntersectingGroup.StreetName);
        type = IntersectingGroup.StreetType;
        suffix = IntersectingGroup.StreetSuffix;
    } else {
        name = Group.StreetName;
        type = Group.StreetType;
        suffix = Group.StreetSuffix;
        quoteName = (options & QuoteBuildingNames) && Group.PoiRecno && !name.empty();
    }

    // 2. Postal part.
    std::string postal;
    if (Group.PostalType[0]) {
        postal = upper ? std::string(Group.PostalType) : PostalTypeCase(Group.PostalType);
        // Zero means no postal number; the prefix and suffix are then left out too, and the postal
        // type stands alone.
        if (p.PostalNumber) {
            postal.append(" ").append(p.PostalNumberPrefix);
            PutNumber(postal, p.PostalNumber);
            postal.append(p.PostalNumberSuffix);
        }
    }

    // 3. New Zealand lobby or rural delivery part.
    std::string nzPart;
    if (nz) {
        // A lobby name rules out the rural delivery text even when the inner test writes nothing,
        // which happens when the lobby repeats State or a building name is present.
        if (Locality.LobbyName[0]) {
            if (strcasecmp(Locality.LobbyName, Locality.State) != 0 && !p.BuildingName1[0])
                nzPart = Titled(Locality.LobbyName, title, utf8);
        } else if (Locality.RdNumber[0]) {
            // A building name takes the place of the number after "RD". Step 4 empties the
            // building part whenever nz and RdNumber are both set, so the same text does not
            // appear twice.
            nzPart.append("RD ").append(p.BuildingName1[0] ? p.BuildingName1 : Locality.RdNumber);
        }
    }

    // 4. Building part.
    std::string building;
    // NoBuildingLine is overridden for a New Zealand postal address, whose building name is still
    // considered.
    if (p.BuildingName1[0] && (!(options & NoBuildingLine) || (nz && Group.PostalType[0]))) {
        building = p.BuildingName1;
        // The second name is added when both names and the blank between them fit in 49
        // characters: lengths 30 and 18 make 49 and are joined, 30 and 19 make 50 and the second
        // name is dropped whole.
        if (p.BuildingName2[0] && building.size() + 1 + std::strlen(p.BuildingName2) <= 49)
            building.append(" ").append(p.BuildingName2);
        // On a postal address a building name equal to State, in whatever case, would repeat the
        // place name, so it is dropped.
        if ((Group.PostalType[0] && strcasecmp(building.c_str(), Locality.State) == 0) || (nz && Locality.RdNumber[0]))
            building.clear();
        else
            building = Titled(building.c_str(), title, utf8);
        const bool nzPostal = nz && Group.PostalType[0];
        // The two quote marks count towards the limit of 95, so a name of up to 93 characters is
        // quoted and a longer one is written bare.
        if ((options & QuoteBuildingNames) && !building.empty() && !nzPostal && building.size() + 2 <= 95)
            building = "\"" + building + "\"";
    }

    // 5. Flat part.
    std::string flat;
    const char* flatType = p.FlatType;
    // The default type is used just where there is a flat number to go with it. It makes flat
    // non-empty, which turns off the "3/12" form in step 7: the same address becomes "U 3  12".
    if (!flatType[0] && (options & DefaultUnitType) && p.FlatNumber[0])
        flatType = codes.DefaultUnitType();
    if (flatType[0]) {
        const char* word = WrittenType(flatTypes, flatType, options, codes);
        // Words of one or two characters keep their stored case, so "FL" stays in capitals while
        // "SHOP" becomes "Shop".
        flat = Titled(word, std::strlen(word) > 2, utf8);
        if (p.FlatNumber[0])
            flat.append(" ").append(p.FlatNumber);
    }

    // 6. Level part.
    std::string level;
    bool ownLine = false;
    if (p.Level[0]) {
        // The word may come out expanded or shortened, but the floor test below compares the
        // stored code in p.Level, so its outcome does not depend on the options. A lone "L" moves
        // to its own line; a lone "G" is not listed and may share the street's line.
        const char* word = WrittenType(levelTypes, p.Level, options, codes);
        level = Titled(word, std::strlen(word) > 2, utf8);
        if (p.LevelNumber[0])
            level.append(" ").append(p.LevelNumber);
        else
            for (const char* floor : {"L", "LEVEL", "FL", "FLOOR"})
                if (strcasecmp(p.Level, floor) == 0)
                    ownLine = true;
    }

    // 7. Street part.
    std::string street;
    // Step 5 writes a flat number only behind a type word. A number left without one is put in
    // front of the street number with a slash, and this flag keeps it from being lost.
    const bool bareFlatNumber = flat.empty() && p.FlatNumber[0];
    // NoLotWithStreetNumber drops the lot when there is a street number to stand in for it; a lot
    // without a street number is written regardless.
    if (p.LotNumber[0] && (!(options & NoLotWithStreetNumber) || !p.StreetNumber1)) {
        // The flat number goes before the lot only if no street number follows; otherwise it waits
        // for that number. Flat 3, lot 5 and number 7 give "Lot 5, 3/7", with the flat written
        // once.
        if (!p.StreetNumber1 && bareFlatNumber)
            street.append(p.FlatNumber).append("/");
        street.append("Lot ").append(p.LotNumber);
        if (p.StreetNumber1) {
            street.append(", ");
            // A lot together with a street number makes a long street part, which forces flat and
            // level onto a line of their own in the Australian layout.
            ownLine = true;
        }
    }
    if (p.StreetNumber1) {
        if (bareFlatNumber)
            street.append(p.FlatNumber).append("/");
        street.append(p.StreetNumberPrefix1);
        PutNumber(street, p.StreetNumber1);
        street.append(p.StreetNumberSuffix1);
        // The second number is looked at only inside the test for the first, so a range needs
        // both: 10 and 14 with suffix A give "10-14A".
        if (p.StreetNumber2) {
            street.append("-");
            PutNumber(street, p.StreetNumber2);
            street.append(p.StreetNumberSuffix2);
        }
    }
    if (!street.empty() && !name.empty())
        street += ' ';
    if (quoteName)
        street.append("\"").append(Titled(name.c_str(), title, utf8)).append("\"");
    else
        street += Titled(name.c_str(), title, utf8);
    // Type comes before suffix, and an empty word is skipped together with its blank. The quotes
    // of a point of interest are already closed here, so they enclose the name alone: "Smith" St.
    for (const char* word : {typeWord(type), suffixWord(suffix)}) {
        if (!word[0])
            continue;
        if (!street.empty())
            street += ' ';
        street += Titled(word, title, utf8);
    }

    // 8. Locality part.
    std::string locality;
    if (!(options & NoLocalityLine)) {
        // A synonym replaces the locality name only when it is both present and marked valid.
        const char* localityName = (Synonym.Synonym[0] && Synonym.SynonymValid) ? Synonym.Synonym : Locality.LocalityName;
        const bool titleLocality = options & TitleCaseLocality;
        // In the New Zealand layout title case waits until State has been added, because State
        // holds a place name there and must be cased with the rest. In the Australian layout just
        // the locality name is cased, so "NSW" stays in capitals.
        locality = Titled(localityName, titleLocality && !nz, utf8);
        // A New Zealand locality equal to State is written once: AUCKLAND in both fields gives
        // "AUCKLAND  1140". This comparison is case-sensitive.
        if (!nz || std::strcmp(localityName, Locality.State) != 0) {
            if (!locality.empty() && Locality.State[0])
                locality += "  ";
            locality += Locality.State;
        }
        if (nz)
            locality = Titled(locality.c_str(), titleLocality, utf8);
        // Postcode zero counts as absent. Shorter ones are padded to four digits, 800 becoming
        // "0800".
        if (Locality.Postcode) {
            if (!locality.empty())
                locality += "  ";
            PutPostcode(locality, Locality.Postcode);
        }
    }

    // 9. Join.
    const char* separator = (options & OneLine) ? ", " : (options & CrLf) ? "\r\n" : "\n";
    // Remembering the old length lets add leave out the separator before the first part even if
    // out already held text, and limits the later folding to what was written here.
    const size_t start = out.size();
    auto add = [&](const std::string& part) {
        if (part.empty())
            return;
        if (out.size() > start)
            out += separator;
        out += part;
    };
    add(postal);
    if (nz) {
        // The New Zealand order is flat and level, building, street, then lobby or rural delivery.
        // That last part counts as locality text and disappears with NoLocalityLine.
        add(JoinOnLine({&flat, &level}));
        add(building);
        add(street);
        if (!(options & NoLocalityLine))
            add(nzPart);
    } else if (!building.empty() && street.empty()) {
        // With no street to attach to, flat and level stand above the building, as in "Shop 2"
        // over "Central Plaza".
        add(JoinOnLine({&flat, &level}));
        add(building);
    } else {
        add(building);
        if ((options & FlatLevelOwnLine) || ownLine) {
            add(JoinOnLine({&flat, &level}));
            add(street);
        } else if (!flat.empty() && !level.empty() && !street.empty()) {
            // When flat, level and street are all present, the flat gets its own line and the
            // level stays with the street: "U 3", then "FL 4  12 Smith St".
            add(flat);
            add(level + "  " + street);
        } else {
            add(JoinOnLine({&flat, &level, &street}));
        }
    }
    add(locality);
    if (upper)
        UpperAscii(out, start);
    return out;
}

// Edits the fields in place, so the record carries the words instead of a finished text. Expansion
// comes first because the stored short code is the lookup key; title casing follows on fields that
// were not expanded.
void PafRec::ApplyFormattingOptions(const CodeRecs& codes, unsigned options) {
    using namespace LineOptions;
    const bool upper = options & UpperCase;
    const bool utf8 = options & Utf8;
    // The reference parameter binds just to fields declared with 16 characters, so a longer word
    // is cut to 15. Level goes through the same steps by hand below.
    auto expand = [&](char (&field)[16], const char* full) {
        CopyField(field, full);
        if (upper)
            UpperAscii(field);
    };
    if (options & StreetTypeFullWords) {
        expand(Group.StreetType, codes.StreetTypeExpanded(Group.StreetType));
        expand(Group.StreetSuffix, codes.StreetSuffixExpanded(Group.StreetSuffix));
        expand(AlternStreet.AlternateStreetType, codes.StreetTypeExpanded(AlternStreet.AlternateStreetType));
        expand(AlternStreet.AlternateStreetSuffix, codes.StreetSuffixExpanded(AlternStreet.AlternateStreetSuffix));
    }
    if (options & FlatLevelFullWords) {
        expand(Point.FlatType, codes.FlatTypeExpanded(Point.FlatType));
        CopyField(Point.Level, codes.LevelTypeExpanded(Point.Level));
        if (upper)
            UpperAscii(Point.Level);
    }
    // With UpperCase the expanded words have been folded already; names and unexpanded types are
    // left exactly as stored.
    if (upper)
        return;
    for (char* text : {Point.BuildingName1, Point.BuildingName2, Group.StreetName, AlternStreet.AlternateStreetName})
        TitleCase_(text, utf8);
    // Expanded words keep the case given by the code tables, such as "North East". Unexpanded
    // codes are cased as plain text, so NE turns into "Ne".
    if (!(options & StreetTypeFullWords))
        for (char* text : {Group.StreetType, Group.StreetSuffix, AlternStreet.AlternateStreetType,
                           AlternStreet.AlternateStreetSuffix})
            TitleCase_(text, utf8);
    if (!(options & FlatLevelFullWords)) {
        TitleCase_(Point.FlatType, utf8);
        TitleCase_(Point.Level, utf8);
    }
}

// Returns two address lines, each followed by the delimiter d, so the caller gets two fields
// whatever the address holds. The text comes from WriteFormatted without the locality line and is
// then reduced to two lines.
std::string PafRec::FormatAddress2(char d, const CodeRecs& codes, unsigned fo, bool nz) const {
    using namespace FormatOptions;
    if (!(fo & ReturnFormattedAddress))
        return std::string(2, d);
    unsigned lineOptions = 0;
    if (fo & FormattedOptionsGiven) {
        // CrLf is masked out because the splitting below looks for '\n' alone; a '\r' would
        // otherwise stay at the end of the first field.
        lineOptions = fo & FormattedLineOptions & ~(0x0008u | LineOptions::CrLf);
    } else {
        // Either option of a pair switches on the shared bit, so asking for full unit types also
        // gives full level types, and likewise for street types and suffixes.
        if (fo & (ExpandUnitType | ExpandLevelType))
            lineOptions |= LineOptions::FlatLevelFullWords;
        if (fo & (ExpandStreetType | ExpandStreetSuffix))
            lineOptions |= LineOptions::StreetTypeFullWords;
    }
    lineOptions |= LineOptions::NoLocalityLine;
    // These bits are passed on in both cases, whether or not FormattedOptionsGiven is set.
    lineOptions |= fo & (LineOptions::Utf8 | LineOptions::AlternateStreet | LineOptions::AbbreviateStreet |
                         LineOptions::AbbreviateLevel);

    // The lines as a 256-byte buffer would hold them.
    const size_t kBuffer = 256;
    std::string lines;
    WriteFormatted(lines, codes, lineOptions, nz);
    // One byte is kept for a terminator, which leaves 255 characters. The cut comes before the
    // search for breaks, so a break beyond that point no longer counts.
    if (lines.size() > kBuffer - 1)
        lines.resize(kBuffer - 1);

    // Three lines or more: join two of them so that two remain.
    const size_t first = lines.find('\n');
    const size_t second = first == std::string::npos ? first : lines.find('\n', first + 1);
    if (second != std::string::npos) {
        // "Central Plaza", "U 3", "12 Smith St" become "Central Plaza" and "U 3, 12 Smith St" by
        // joining at the second break. In the New Zealand layout the flat comes first, so the
        // first break is joined and the street keeps its own field.
        const size_t at = nz ? first : second;
        lines[at] = ',';
        // The blank after the comma is added only while there is room, so the text stays within
        // 255 characters.
        if (lines.size() < kBuffer - 1)
            lines.insert(at + 1, 1, ' ');
    }
    // The break is searched again because the first one may just have become a comma. Without a
    // break the whole text is the first field and the second is empty.
    const size_t brk = lines.find('\n');
    std::string line1 = lines.substr(0, brk);
    std::string line2 = brk == std::string::npos ? std::string() : lines.substr(brk + 1);
    std::string result;
    // PutText also gets the delimiter, because blanks or other text equal to it must not split the
    // field: with ' ' as d, "U 3" is written as "U_3".
    PutText(result, line1.c_str(), d);
    result += d;
    PutText(result, line2.c_str(), d);
    result += d;
    return result;
}

// Collects the document in a string bounded by size and copies it out at the end, also when it did
// not fit. In that case out receives the whole elements written so far, without the closing tag,
// and the error is returned. With size 0 nothing fits and out is not touched.
int PafRec::WriteXml(char* out, int size) const {
    std::string doc;
    auto put = [&](const std::string& piece) {
        // The extra 1 reserves room for the terminator. A piece is added whole or not at all, so
        // the output does not break off inside a tag.
        if (doc.size() + piece.size() + 1 > static_cast<size_t>(size))
            return false;
        doc += piece;
        return true;
    };
    auto element = [&](const char* name, const std::string& value) {
        // An empty value is left out but reports success, so the chain of elements goes on.
        if (value.empty())
            return true;
        std::string piece = std::string("<") + name + ">";
        // The characters that would be read as markup in element text are replaced one by one:
        // "A&B <C>" becomes "A&amp;B &lt;C&gt;".
        for (char c : value) {
            if (c == '&')
                piece += "&amp;";
            else if (c == '<')
                piece += "&lt;";
            else if (c == '>')
                piece += "&gt;";
            else
                piece += c;
        }
        piece.append("</").append(name).append(">\n");
        return put(piece);
    };
    auto number = [](unsigned long long value) {
        std::string text;
        PutNumber(text, value);
        return text;
    };
    std::string postcode;
    PutPostcode(postcode, Locality.Postcode);
    const PointRec& p = Point;
    // The && chain fixes the order of the elements and stops at the first that does not fit, so no
    // later, shorter element can slip in after a gap. StNo1 joins prefix and number, "A" and 12
    // giving "A12". A zero flag is turned into an empty string, since a string holding one zero
    // character would not count as empty.
    const bool ok = put("<Address>\n") && element("State", Locality.State) && element("Pcode", postcode) &&
                    element("LocName", Locality.LocalityName) && element("StName", Group.StreetName) &&
                    element("StType", Group.StreetType) && element("StSuf", Group.StreetSuffix) &&
                    element("PoType", Group.PostalType) && element("DPID", number(p.Dpid)) &&
                    element("StNo1", p.StreetNumberPrefix1 + number(p.StreetNumber1)) &&
                    element("StNoSuf1", p.StreetNumberSuffix1) && element("StNo2", number(p.StreetNumber2)) &&
                    element("StNoSuf2", p.StreetNumberSuffix2) && element("FlatType", p.FlatType) &&
                    element("FlatNo", p.FlatNumber) && element("Level", p.Level) &&
                    element("LevelNo", p.LevelNumber) && element("BldgName1", p.BuildingName1) &&
                    element("BldgName2", p.BuildingName2) && element("Lot", p.LotNumber) &&
                    element("PoNo", number(p.PostalNumber)) && element("PoPre", p.PostalNumberPrefix) &&
                    element("PoSuf", p.PostalNumberSuffix) &&
                    element("Flag", p.PrimaryPointFlag ? std::string(1, p.PrimaryPointFlag) : std::string()) &&
                    put("</Address>\n");
    if (size > 0) {
        std::memcpy(out, doc.data(), doc.size());
        // put kept doc at least one byte below size, so the terminator lands inside the buffer.
        out[doc.size()] = 0;
    }
    return ok ? 0 : ERR_PAF_XML_TOO_LONG;
}
