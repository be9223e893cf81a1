// The two delimited layouts of the UK record: the 27-field UK layout of the
// Royal Mail address elements, and the 42-field layout of the shared address
// record, with building numbers, flats and building names split the way that
// layout expects, and their reading back into a record.

#include "plugins/uk/UkArfRec.h"

#include "plugins/us/shared/SearcherText.h"

#include "common/strings/StringTemplates.h"

#include <vector>

namespace {

// The 27 fields are the postcode, 16 address elements, nine formatted lines and the score.
constexpr size_t kUkFields = 27;
constexpr size_t kAuFields = 42;

// Only ASCII letters count, whatever the locale, so a byte above 127 is never a suffix letter.
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The first word of a text and the rest after its first space.
void FirstWord(const std::string& text, std::string& word, std::string& rest) {
    const size_t space = text.find(' ');
    // Without a space, find gives npos, so the word is the whole text and the rest is empty. FLAT
    // 3 REAR gives FLAT and 3 REAR.
    word = text.substr(0, space);
    rest = space == std::string::npos ? "" : text.substr(space + 1);
}

std::string Joined(const std::string& a, const std::string& b) {
    std::string text = a;
    AppendWithSeparator(text, b, " ");
    return text;
}

// Formatted lines split at line feeds, trimmed, at least count of them.
std::vector<std::string> Lines(const std::string& text, size_t count) {
    std::vector<std::string> lines = Split(text, '\n', true, true);
    // The padding lets callers index the first count lines without a check. Extra lines are kept
    // here, and the caller takes what it has room for.
    if (lines.size() < count) lines.resize(count);
    return lines;
}

// A part of a building number: 12A is the number 12 and the suffix A.
void NumberAndSuffix(const std::string& part, std::string& number, std::string& suffix) {
    // Only the last character is moved: a lone A gives an empty number and the suffix A, and an
    // empty part gives two empty texts.
    if (!part.empty() && IsLetter(part.back())) {
        number = part.substr(0, part.size() - 1);
        suffix = part.substr(part.size() - 1);
    } else {
        number = part;
        suffix.clear();
    }
}

// The postcode field: with a space the whole postcode, else the outward code.
void ReadPostcode(const std::string& field, UkArfRec& rec) {
    const size_t space = field.find(' ');
    if (space != std::string::npos) {
        rec.oPoint.Postcode = field;
        rec.oLocality.OutCode = field.substr(0, space);
    } else {
        // Postcode is left alone, so after Clear it stays empty and SetDelimited can still fill it
        // from the address id.
        rec.oLocality.OutCode = field;
    }
}

// Fields 12, 13, 16 and 17 of the 42-field layout. Building2 is filled only when Building1 is.
struct FlatSplit {
    std::string FlatType, FlatNumber, Building1, Building2;
};

// Works on copies, so the record keeps its own names. Number-like parts are first joined to the
// name they precede, then a leading flat type with at most one number is taken out.
FlatSplit SplitFlat(const UkPointRec& p) {
    std::string S = p.SubBuildingName, B = p.BuildingName;
    const std::string T = p.SubSubBuilding;
    if (T.empty()) {
        if (!S.empty() && IsNumberLike(S) && !B.empty()) {
            B = S + " " + B;
            S.clear();
        }
    } else if (IsNumberLike(T)) {
        S = Joined(T, S);
    } else if (IsNumberLike(S)) {
        // The number belongs to the building: FLAT 3, 2 and ROSE COURT become S = FLAT 3 and B = 2
        // ROSE COURT, which leaves the flat free to be split off below.
        B = Joined(S, B);
        S = T;
    }
    auto moveBuilding = [&S, &B] {
        if (S.empty() && !B.empty()) {
            S = B;
            B.clear();
        }
    };
    // Runs before the flat test so that a flat held in the building name alone is found too:
    // BuildingName FLAT 3 gives FLAT and 3.
    moveBuilding();
    FlatSplit split;
    std::string word, rest;
    FirstWord(S, word, rest);
    if (IsFlatType(word)) {
        if (rest.empty()) {
            split.FlatType = word;
            S.clear();
        } else {
            std::string value, more;
            FirstWord(rest, value, more);
            // Anything after the number keeps the text whole, as the flat fields have no place for
            // it: FLAT 3 REAR stays in Building1.
            if (IsNumberLike(value) && more.empty()) {
                split.FlatType = word;
                split.FlatNumber = value;
                S.clear();
            }
        }
        // Taking the flat out may have emptied S, so the building name moves up into Building1.
        moveBuilding();
    }
    split.Building1 = S;
    split.Building2 = B;
    return split;
}

// Sub-building names back from FlatType, FlatNumber, Building1 and Building2.
void RebuildSubBuildings(const std::string& flatType, const std::string& flatNumber, const std::string& building1,
                         const std::string& building2, UkPointRec& p) {
    // With only one of the two present, the plain concatenation gives that one without a stray
    // space.
    const std::string L = !flatType.empty() && !flatNumber.empty() ? flatType + " " + flatNumber : flatType + flatNumber;
    // A lone Building1 without a flat is the building name, unless a building number exists; then
    // it is the sub-building. BuildingNumber must therefore be set before this call.
    if (!building2.empty() || !L.empty()) {
        p.SubBuildingName = building1;
        p.BuildingName = building2;
    } else if (p.BuildingNumber.empty()) {
        p.BuildingName = building1;
    } else {
        p.SubBuildingName = building1;
    }
    std::string word, rest;
    FirstWord(p.BuildingName, word, rest);
    // Undoes the joining of SplitFlat: 2 ROSE COURT becomes the building ROSE COURT and the
    // sub-building 2. A sub-building already there moves down one level first, or it would be
    // overwritten.
    if (!p.BuildingName.empty() && IsNumberLike(word) && !rest.empty()) {
        p.BuildingName = rest;
        if (!p.SubBuildingName.empty()) p.SubSubBuilding = p.SubBuildingName;
        p.SubBuildingName = word;
    }
    FirstWord(p.SubBuildingName, word, rest);
    if (!p.SubBuildingName.empty() && p.SubSubBuilding.empty() && IsNumberLike(word) && !rest.empty()) {
        p.SubBuildingName = rest;
        p.SubSubBuilding = word;
    }
    if (L.empty()) return;
    // The flat goes to the level below the smallest name present. With no names at all it becomes
    // the building name, or the sub-building when there is a building number.
    if (p.SubSubBuilding.empty()) {
        if (!p.SubBuildingName.empty())
            p.SubSubBuilding = L;
        else if (!p.BuildingName.empty())
            p.SubBuildingName = L;
        else if (p.BuildingNumber.empty())
            p.BuildingName = L;
        else
            p.SubBuildingName = L;
    } else if (p.BuildingName.empty()) {
        // Each name moves up one level to make room. Flat 3 with 2 ROSE COURT arrives here as ROSE
        // COURT and 2, and ends as building ROSE COURT, sub-building 2 and sub-sub-building FLAT
        // 3.
        p.BuildingName = p.SubBuildingName;
        p.SubBuildingName = p.SubSubBuilding;
        p.SubSubBuilding = L;
    } else {
        p.SubSubBuilding = L + " " + p.SubSubBuilding;
    }
}

}  // namespace

// The names stand in field order and are joined with semicolons whatever cDelimiter is. A change
// to a layout must be made here as well as in GetDelimited and SetDelimited.
std::string UkArfRec::GetAddressFieldNames(const UkSearcherOptions& options) {
    if (!options.bAuRecordFormat)
        return "Postcode;PostTown;DependentLocality;DoubleDependentLocality;Thoroughfare;ThoroughfareDescriptor;"
               "DependentThoroughfare;DependentThoroughfareDescriptor;POBoxType;BuildingNumber;BuildingName;"
               "SubBuildingName;SubSubBuilding;POBox;DepartmentName;OrganisationName;DeliveryPointSuffix;Addr1;"
               "Addr2;Addr3;Addr4;Addr5;Addr6;Addr7;Addr8;Addr9;Score";
    return "PostTown;Postcode;Locality;StreetName;StreetType;Reserved1;PostalType;AddressId;StreetNumber1;"
           "StreetNumberSuffix1;StreetNumber2;StreetNumberSuffix2;"
           "FlatType;FlatNumber;OrganisationName;DepartmentName;Building1;Building2;"
           "Reserved3;PoBoxNumber;Reserved4;Reserved5;Reserved6;Reserved7;Reserved8;FinalAddressFlag;Reserved9;"
           "Reserved10;Reserved11;Reserved12;Reserved13;Reserved14;Reserved15;Score;Reserved16;Reserved17;"
           "Reserved18;Reserved19;Reserved20;AddressLine1;AddressLine2;Reserved21";
}

std::string UkArfRec::GetDelimited(const UkSearcherOptions& options) const {
    // Lines splits at line feeds, so the flags that would join the lines with commas or CR LF are
    // removed.
    const int flags = options.LineFlags() & ~(UkFormat::JoinWithComma | UkFormat::CrLf);
    const std::string score = std::to_string(99 - iPenalty);
    const std::string postcode = oPoint.Postcode.empty() ? oLocality.OutCode : oPoint.Postcode;
    const UkLocalityRec& l = oLocality;
    const UkGroupRec& g = oGroup;
    const UkPointRec& p = oPoint;
    std::vector<std::string> f;
    if (!options.bAuRecordFormat) {
        f = {postcode,         l.PostTown,       l.DepLoc,          l.DepLoc2,         g.StreetName,
             g.StreetDesc,     g.DepStreetName,  g.DepStreetDesc,   g.POBoxType,       p.BuildingNumber,
             p.BuildingName,   p.SubBuildingName, p.SubSubBuilding, p.POBox,           p.DepartmentName,
             p.OrganisationName, p.DeliveryPointSuffix};
        const std::vector<std::string> lines = Lines(Formatted(flags), 9);
        // Exactly nine lines are copied so that the score stays the last field; further lines are
        // left out.
        f.insert(f.end(), lines.begin(), lines.begin() + 9);
        f.push_back(score);
        return Join(f, options.cDelimiter);
    }
    f.assign(kAuFields, std::string());
    // SetDelimited reverses this move under the same option when it finds field 0 empty and field
    // 2 filled.
    const bool townAsLocality = options.bSuburbOverCity && l.DepLoc.empty() && l.DepLoc2.empty();
    f[0] = townAsLocality ? "" : l.PostTown;
    f[1] = postcode;
    f[2] = townAsLocality ? l.PostTown : l.DepLoc2.empty() ? l.DepLoc : l.DepLoc2 + "  " + l.DepLoc;
    // Two spaces separate the parts, because names may contain single ones. ABBEY, MEWS and HIGH
    // give ABBEY  MEWS  HIGH; without a descriptor it is ABBEY  HIGH.
    if (!g.DepStreetName.empty())
        f[3] = g.DepStreetName + "  " + (g.DepStreetDesc.empty() ? "" : g.DepStreetDesc + "  ") + g.StreetName;
    else
        f[3] = g.StreetName;
    f[4] = g.StreetDesc;
    f[6] = g.POBoxType;
    if (!p.DeliveryPointSuffix.empty()) f[7] = p.Postcode + " " + p.DeliveryPointSuffix;
    const size_t dash = p.BuildingNumber.find('-');
    // Without a dash the first part is the whole number and the second is empty. 12A-14 gives 12,
    // A, 14 and an empty suffix.
    NumberAndSuffix(p.BuildingNumber.substr(0, dash), f[8], f[9]);
    NumberAndSuffix(dash == std::string::npos ? "" : p.BuildingNumber.substr(dash + 1), f[10], f[11]);
    const FlatSplit flat = SplitFlat(p);
    f[12] = flat.FlatType;
    f[13] = flat.FlatNumber;
    f[14] = p.OrganisationName;
    f[15] = p.DepartmentName;
    f[16] = flat.Building1;
    f[17] = flat.Building2;
    f[19] = p.POBox;
    if (!p.DeliveryPointSuffix.empty()) f[25] = "F";
    f[33] = score;
    const std::vector<std::string> lines =
        Lines(Formatted(flags | UkFormat::Compress | UkFormat::AddressOnly), 3);
    f[39] = lines[0];
    f[40] = lines[1];
    // Two fields hold up to three lines, so the third is appended to the second.
    if (!lines[1].empty() && !lines[2].empty()) f[40] += " " + lines[2];
    return Join(f, options.cDelimiter);
}

void UkArfRec::SetDelimited(const std::string& text, const UkSearcherOptions& options) {
    // The text is split before Clear, so even a text stored in this record is read intact.
    std::vector<std::string> f = Split(text, options.cDelimiter, true, true);
    Clear();
    UkLocalityRec& l = oLocality;
    UkGroupRec& g = oGroup;
    UkPointRec& p = oPoint;
    if (!options.bAuRecordFormat) {
        if (f.size() > kUkFields) f.resize(kUkFields);
        std::string* targets[] = {&l.PostTown,      &l.DepLoc,          &l.DepLoc2,         &g.StreetName,
                                  &g.StreetDesc,    &g.DepStreetName,   &g.DepStreetDesc,   &g.POBoxType,
                                  &p.BuildingNumber, &p.BuildingName,   &p.SubBuildingName, &p.SubSubBuilding,
                                  &p.POBox,         &p.DepartmentName,  &p.OrganisationName, &p.DeliveryPointSuffix};
        if (!f.empty()) ReadPostcode(f[0], *this);
        // Field k fills target k - 1, since the postcode was read apart. Missing fields stay
        // empty, and the formatted lines and score are not read back, so the penalty stays 0.
        for (size_t k = 1; k < f.size() && k <= 16; ++k) *targets[k - 1] = f[k];
        return;
    }
    // The highest field read below is 19, so a short record is padded to 20 fields.
    if (f.size() < 20) f.resize(20);
    if (options.bSuburbOverCity && f[0].empty() && !f[2].empty()) std::swap(f[0], f[2]);
    l.PostTown = f[0];
    ReadPostcode(f[1], *this);
    l.DepLoc = f[2];
    size_t at = l.DepLoc.find("  ");
    if (at != std::string::npos) {
        l.DepLoc2 = l.DepLoc.substr(0, at);
        l.DepLoc = l.DepLoc.substr(at + 2);
    }
    g.StreetName = f[3];
    if ((at = g.StreetName.find("  ")) != std::string::npos) {
        g.DepStreetName = g.StreetName.substr(0, at);
        g.StreetName.erase(0, at + 2);
        // A second double space means a descriptor was written: MEWS  HIGH splits into MEWS and
        // HIGH, while HIGH alone leaves the descriptor empty.
        if ((at = g.StreetName.find("  ")) != std::string::npos) {
            g.DepStreetDesc = g.StreetName.substr(0, at);
            g.StreetName.erase(0, at + 2);
        }
    }
    g.StreetDesc = f[4];
    g.POBoxType = f[6];
    const std::string& id = f[7];
    // The suffix is two characters after a space: BA1 1AA 1A gives 1A. The size test keeps the
    // unsigned index from wrapping.
    if (id.size() >= 3 && id[id.size() - 3] == ' ') {
        p.DeliveryPointSuffix = id.substr(id.size() - 2);
        // The postcode field takes precedence; the id supplies the postcode only when that field
        // held no full one.
        if (p.Postcode.empty()) p.Postcode = id.substr(0, id.size() - 3);
    }
    p.BuildingNumber = f[8] + f[9];
    if (!f[10].empty()) p.BuildingNumber += "-" + f[10] + f[11];
    RebuildSubBuildings(f[12], f[13], f[16], f[17], p);
    p.OrganisationName = f[14];
    p.DepartmentName = f[15];
    p.POBox = f[19];
}
