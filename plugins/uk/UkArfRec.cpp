// The UK record: options, flat types, and the formatted address lines.

#include "plugins/uk/UkArfRec.h"

#include "plugins/us/shared/SearcherText.h"

#include "common/strings/StringTemplates.h"
#include "common/text/TextUtil.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>

namespace {

// Compares with the plain ASCII range, so the result does not depend on the locale and characters
// above 127 are no digits.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string Joined(const std::string& a, const std::string& b, const std::string& separator) {
    std::string text = a;
    AppendWithSeparator(text, b, separator);
    return text;
}

// Takes the text by value, so title-casing changes the copy and the record keeps its stored
// spelling.
std::string Titled(std::string text) {
    if (!text.empty()) TitleCase(text.data());
    return text;
}

// A number from 2 to 9998 at p; p moves past its digits.
bool SmallNumber(const std::string& text, size_t& p) {
    // At most six digits are read, so the value cannot overflow. The position moves on even when
    // the number is refused, so callers must not use it after a false.
    const size_t start = p;
    long value = 0;
    while (p < text.size() && IsDigit(text[p]) && p - start < 6) value = value * 10 + (text[p++] - '0');
    return p > start && value >= 2 && value <= 9998;
}

// A last word such as 12A or 3-5 (a plain number does not count).
bool IsNumberWithLetterOrRange(const std::string& word) {
    // 12A passes, as one letter follows the number and ends the word. 3-5 passes with a second
    // number up to the end. 12 fails because nothing follows it, 12AB because of the second
    // letter, and 1A because 1 is below 2.
    size_t p = 0;
    if (!SmallNumber(word, p)) return false;
    if (p + 1 == word.size() && IsLetter(word[p])) return true;
    if (p < word.size() && word[p] == '-') {
        ++p;
        return SmallNumber(word, p) && p == word.size();
    }
    return false;
}

// Splits a trailing building number off a text: 12A, or "ROSE COURT 3-5"
// gives "ROSE COURT" and "3-5" (not after a word such as Unit or Shop).
void SplitTrailingNumber(std::string& text, std::string& number) {
    // A number that is already known wins: the text then stays whole.
    if (text.empty() || !number.empty()) return;
    if (IsNumberLike(text)) {
        number = text;
        text.clear();
        return;
    }
    const size_t space = text.rfind(' ');
    if (space == std::string::npos || !IsNumberWithLetterOrRange(text.substr(space + 1))) return;
    // The prefixes are compared with the start of the whole text, ignoring case, so "Unit 12A"
    // stays together. Each ends in a space, so that "Unity Court 12A" is not taken for a unit and
    // does split.
    for (const char* prefix : {"Back of ", "Block ", "Blocks ", "Building ", "Maisonette ", "Maisonettes ", "Rear Of ",
                               "Shop ", "Shops ", "Stall ", "Stalls ", "Suite ", "Suites ", "Unit ", "Units "})
        if (strncasecmp(text.c_str(), prefix, std::char_traits<char>::length(prefix)) == 0) return;
    number = text.substr(space + 1);
    text.erase(space);
}

}  // namespace

void UkSearcherOptions::SetDefaultOptions() {
    bTitleCaseFields = false;
    cDelimiter = '\t';
    bAuRecordFormat = false;
    iReturnFormattedAddressOptions = 0;
    bSuburbOverCity = false;
}

// The readers of the database fill one part each and leave the others alone, so a record used
// again keeps old parts and an old penalty unless it is cleared.
void UkArfRec::Clear() {
    oLocality.Clear();
    oGroup.Clear();
    oPoint.Clear();
    iPenalty = 0;
}

// The list and the word are both wrapped in commas, so whole entries match and parts do not: FLAT
// is found, FLA is not. The comparison is case-sensitive and expects upper case.
bool IsFlatType(const std::string& word) {
    static const std::string kTypes =
        ",UNIT,STALL,FLAT,APARTMENT,CHALET,COTTAGE,CARAVAN,FARM,FARMHOUSE,BARN,BUILDING,BUNGALOW,HOUSE,LODGE,OFFICE,"
        "PHASE,PITCH,SHOP,BLOCK,SUITE,";
    return !word.empty() && kTypes.find("," + word + ",") != std::string::npos;
}

// Any single character counts, so a flat called A is treated like a number. Longer texts must
// start with a digit and end in a digit, or in a digit and one letter; what lies between is not
// looked at. So 12, 12A and 3-5 count, and 12AB does not.
bool IsNumberLike(const std::string& text) {
    if (text.size() == 1) return true;
    if (text.size() < 2 || !IsDigit(text[0])) return false;
    const char last = text.back();
    return IsDigit(last) || (IsLetter(last) && IsDigit(text[text.size() - 2]));
}

// Builds one variable for each possible line, moves numbers in front of the names they belong to,
// merges lines if asked to, and joins what is left in a fixed order. A part merged into another
// must be cleared, or it would be printed twice.
std::string UkArfRec::Formatted(int flags) const {
    const bool upper = flags & UkFormat::UpperCase;
    const bool localities = !(flags & UkFormat::AddressOnly);
    // The values in the case of the lines: upper-cased at the end, or
    // title-cased here so that the words "PO Box" stay as written.
    auto cased = [upper](const std::string& text) { return upper ? text : Titled(text); };
    std::string SS = cased(oPoint.SubSubBuilding), S = cased(oPoint.SubBuildingName),
                B = cased(oPoint.BuildingName), N = cased(oPoint.BuildingNumber),
                O = cased(oPoint.OrganisationName), P = cased(oPoint.DepartmentName), L2 = cased(oLocality.DepLoc2),
                L1 = cased(oLocality.DepLoc);
    std::string C = Joined(cased(oGroup.StreetName), cased(oGroup.StreetDesc), " ");
    std::string E = Joined(cased(oGroup.DepStreetName), cased(oGroup.DepStreetDesc), " ");
    // A PO Box takes the place of the street line, with its number if the point has one, or as the
    // bare words if just the group is marked.
    if (!oPoint.POBox.empty())
        C = "PO Box " + cased(oPoint.POBox);
    else if (!oGroup.POBoxType.empty())
        C = "PO Box";
    const bool s = IsNumberLike(oPoint.SubBuildingName), t = IsNumberLike(oPoint.SubSubBuilding);
    // A number-like innermost part goes in front of the sub-building: A and FLAT 2 give "A Flat
    // 2". If both are number-like they stay on separate lines.
    if (t && !s) {
        S = Joined(SS, S, " ");
        SS.clear();
    }
    // A number-like sub-building goes in front of the building name: 3 and ROSE COURT give "3 Rose
    // Court".
    if (s && !B.empty()) {
        B = Joined(S, B, " ");
        S.clear();
    }
    // The building number goes to the first line that exists, from dependent street to street to
    // the localities. With AddressOnly the localities are not printed, so the number stands alone
    // instead of vanishing with them.
    if (!N.empty()) {
        if (!E.empty())
            E = N + " " + E;
        else if (!C.empty())
            C = N + " " + C;
        else if (localities && !L2.empty())
            L2 = N + " " + L2;
        else if (localities && !L1.empty())
            L1 = N + " " + L1;
        else
            C = N;
    }
    // Joins neighbouring parts until at most three remain, and stops as soon as n drops below 4.
    // Organisation, department, building, dependent street and street make 5: the first join gives
    // 4, the second 3, and the later ones are skipped.
    if (flags & UkFormat::Compress) {
        int n = 0;
        for (const std::string* part : {&O, &P, &SS, &S, &B, &E, &C}) n += !part->empty();
        if (n >= 4 && !O.empty() && !P.empty()) {
            O += " " + P;
            P.clear();
            --n;
        }
        if (n >= 4 && !E.empty()) {
            C = E + " " + C;
            E.clear();
            --n;
        }
        if (n >= 4 && !SS.empty() && !S.empty()) {
            S = SS + " " + S;
            SS.clear();
            --n;
        }
        if (n >= 4 && !S.empty() && !B.empty()) {
            B = S + " " + B;
            S.clear();
        }
    }
    // The comma takes precedence when both it and CrLf are set.
    const std::string separator = flags & UkFormat::JoinWithComma ? ", " : flags & UkFormat::CrLf ? "\r\n" : "\n";
    std::string text;
    for (const std::string* part : {&O, &P, &SS, &S, &B, &E, &C}) AppendWithSeparator(text, *part, separator);
    if (localities) {
        AppendWithSeparator(text, L2, separator);
        AppendWithSeparator(text, L1, separator);
    }
    // Upper-casing comes before the post town and postcode are added, so these two appear as
    // stored in either case mode.
    if (upper) StrUpperMe(text);
    if (localities) {
        AppendWithSeparator(text, oLocality.PostTown, separator);
        AppendWithSeparator(text, oPoint.Postcode.empty() ? oLocality.OutCode : oPoint.Postcode, separator);
    }
    return text;
}

// Puts the address on one line with commas and looks at just two flags, AddressOnly and UpperCase.
// Unlike Formatted, it keeps the stored case otherwise.
std::string UkArfRec::Formatted_old(int flags) const {
    const std::string separator = ", ";
    const std::string street = Joined(oGroup.StreetName, oGroup.StreetDesc, " ");
    const std::string dependent = Joined(oGroup.DepStreetName, oGroup.DepStreetDesc, " ");
    std::string line;
    AppendWithSeparator(line, oPoint.OrganisationName, separator);
    AppendWithSeparator(line, oPoint.DepartmentName, separator);
    if (!oPoint.POBox.empty()) AppendWithSeparator(line, "PO Box " + oPoint.POBox, separator);

    std::string sub = oPoint.SubBuildingName, a;
    SplitTrailingNumber(sub, a);
    // A number split off the sub-building goes in front of the building name: FLAT 12A in ROSE
    // COURT gives "FLAT, 12A ROSE COURT". Without a building name the sub-building is written
    // whole and the split number is dropped, or it would appear twice.
    if (!a.empty() && !oPoint.BuildingName.empty()) {
        AppendWithSeparator(line, sub, separator);
    } else {
        AppendWithSeparator(line, oPoint.SubBuildingName, separator);
        a.clear();
    }
    std::string building = oPoint.BuildingName, k = oPoint.BuildingNumber;
    // Without a building number, one at the end of the building name serves for the street: ROSE
    // COURT 3-5 in HIGH STREET gives "ROSE COURT, 3-5 HIGH STREET".
    if (k.empty()) SplitTrailingNumber(building, k);
    AppendWithSeparator(line, Joined(a, building, " "), separator);

    // Records whether k went in front of a street. If it did not, the code below must still place
    // it: before the first locality that exists, or by itself.
    bool usedUp = false;
    if (!dependent.empty()) {
        AppendWithSeparator(line, Joined(k, dependent, " "), separator);
        AppendWithSeparator(line, street, separator);
        usedUp = true;
    } else if (!street.empty()) {
        AppendWithSeparator(line, Joined(k, street, " "), separator);
        usedUp = true;
    }
    if (flags & UkFormat::AddressOnly) {
        if (!usedUp) AppendWithSeparator(line, k, separator);
    } else {
        if (usedUp || k.empty()) {
            AppendWithSeparator(line, oLocality.DepLoc2, separator);
            AppendWithSeparator(line, oLocality.DepLoc, separator);
        } else if (!oLocality.DepLoc2.empty()) {
            AppendWithSeparator(line, k + " " + oLocality.DepLoc2, separator);
            AppendWithSeparator(line, oLocality.DepLoc, separator);
        } else if (!oLocality.DepLoc.empty()) {
            AppendWithSeparator(line, k + " " + oLocality.DepLoc, separator);
        } else {
            // Neither a street nor a dependent locality exists to carry the number, so it gets its
            // own place before the post town.
            AppendWithSeparator(line, k, separator);
        }
        AppendWithSeparator(line, oLocality.PostTown, separator);
        AppendWithSeparator(line, oPoint.Postcode.empty() ? oLocality.OutCode : oPoint.Postcode, separator);
    }
    // The whole line is upper-cased here, post town and postcode included.
    if (flags & UkFormat::UpperCase) StrUpperMe(line);
    return line;
}
