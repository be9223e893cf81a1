// The result line of the US structured search: 11 TAB-separated fields, the
// result code, the difference letters, the ZIP+4 add-on, the chosen street
// (pre-direction, name, suffix, post-direction), its city (City, State,
// ZipCode) and the secondary abbreviation of the chosen range.

#include "plugins/us/UsArfSearch.h"

#include <cstdio>

namespace {

// The whole text as a decimal number (at most 18 digits).
bool DecimalNumber(const std::string& text, long long& value) {
    // Eighteen digits always fit a long long, so the sum below cannot overflow. A sign or blank
    // makes the text no number.
    if (text.empty() || text.size() > 18) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

// Pads with zeros to four digits, as the numeric form drops them: 7 becomes 0007.
std::string FormatZip4(long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%04lld", value);
    return text;
}

// Works out the add-on from where the typed number lies in the range, counting up from Plus4Low.
// An empty text means that none can be derived.
std::string UsArfSearch::GetZip4(const UsPointRec& range) const {
    // Compared as text before any parsing, so a single add-on is returned as it stands, even if it
    // is not a number.
    if (range.Plus4Low == range.Plus4High) return range.Plus4Low;
    long long z1, z2, low, high, number;
    if (!DecimalNumber(range.Plus4Low, z1) || !DecimalNumber(range.Plus4High, z2)) return "";
    const std::string* lowText = &range.PrimaryLow;
    const std::string* highText = &range.PrimaryHigh;
    const std::string* input = range.cRecordType == 'P' ? &oInput.BoxNumber : &oInput.PrimaryNumber;
    // With a single primary number the add-ons can only spread over the secondary numbers; if
    // those are single too, nothing tells which add-on applies.
    if (range.PrimaryLow == range.PrimaryHigh) {
        if (range.SecondaryLow == range.SecondaryHigh) return "";
        lowText = &range.SecondaryLow;
        highText = &range.SecondaryHigh;
        input = &oInput.SecondaryNumber;
    }
    if (!DecimalNumber(*lowText, low) || !DecimalNumber(*highText, high) || !DecimalNumber(*input, number))
        return "";
    // Both ranges must be equally wide, one add-on to each number. For 101 to 109 with add-ons
    // 1201 to 1209, number 105 gives 105 + 1201 - 101 = 1205; 100 to 198 with 1001 to 1050 gives
    // none, as 98 is not 49.
    if (high - low != z2 - z1 || number < low || number > high) return "";
    return FormatZip4(number + z1 - low);
}

// Builds the first two fields, code and letters. It reads sZip4, so that must be set for the
// current result beforehand.
std::string UsArfSearch::ComposeFlags(uint32_t score) const {
    const char letter[2] = {Letter(), 0};
    const char* code = "";
    if (iChosenPoint >= 0) {
        // Any score bit above the lowest six turns the code from 0 to 4.
        const bool beyond = (score & ~0x3fu) != 0;
        const bool abbreviationMissing = (score & UsScore::SecondaryAbbrDiffers) && oInput.SecondaryAbbr.empty();
        code = beyond || abbreviationMissing ? "4" : "0";
    } else if (Letter()) {
        code = letter;
    } else if (iChosenGroup >= 0) {
        code = score == 0 ? "16" : "20";
    }
    // For U the letters come from the saved score, while the code above never uses it.
    const uint32_t s = Letter() == 'U' ? iSavedScore : score;
    std::string letters;
    auto has = [s](uint32_t bits) { return (s & bits) != 0; };
    // At most one of c, a and b is given, a differing city before a missing one; the alias letter
    // d can join any of them.
    if (has(UsScore::CityDiffers))
        letters += 'c';
    else if (has(UsScore::NoCity))
        letters += 'a';
    else if (has(UsScore::CityApproximate))
        letters += 'b';
    if (has(UsScore::CityAlias)) letters += 'd';
    if (has(UsScore::ZipDiffers))
        letters += 'g';
    else if (has(UsScore::NoZip))
        letters += 'f';
    if (has(UsScore::StateDiffers))
        letters += 'i';
    else if (has(UsScore::NoState))
        letters += 'h';
    if (has(UsScore::StreetApproximate)) letters += 'j';
    if (has(UsScore::SuffixDiffers)) letters += 'l';
    if (has(UsScore::SuffixExtra)) letters += 'm';
    if (has(UsScore::SuffixMissing)) letters += 'k';
    // Both directions share each letter, so it appears once even if both differ.
    if (has(UsScore::PreDirDiffers | UsScore::PostDirDiffers)) letters += 'o';
    if (has(UsScore::PreDirExtra | UsScore::PostDirExtra)) letters += 'p';
    if (has(UsScore::PreDirMissing | UsScore::PostDirMissing)) letters += 'n';
    const bool abbreviationGiven = !oInput.SecondaryAbbr.empty();
    if (has(UsScore::SecondaryOutsideRange) || (has(UsScore::SecondaryAbbrDiffers) && abbreviationGiven))
        letters += 'y';
    else if (has(UsScore::SecondaryAbbrDiffers) && !abbreviationGiven)
        letters += 's';
    // The add-on is compared only when the ZIP code was given and agrees: 1234 typed against 1250
    // found gives r, none typed gives q.
    if (!has(UsScore::ZipDiffers | UsScore::NoZip) && !sZip4.empty()) {
        if (oInput.Zip4.empty())
            letters += 'q';
        else if (oInput.Zip4 != sZip4)
            letters += 'r';
    }
    return std::string(code) + "\t" + letters;
}

void UsArfSearch::ReturnMatch(std::string& line) {
    // A chosen point leads to its own group and that group to its city, so iChosenGroup and
    // iChosenCity count only when the level below is not chosen.
    const UsPointFound* point = iChosenPoint >= 0 ? &vPoints[static_cast<size_t>(iChosenPoint)] : nullptr;
    const UsGroupFound* group = point                ? &vGroups[static_cast<size_t>(point->iGroup)]
                                : iChosenGroup >= 0 ? &vGroups[static_cast<size_t>(iChosenGroup)]
                                                     : nullptr;
    const UsCityFound* city = group                 ? &vCities[static_cast<size_t>(group->iCity)]
                              : iChosenCity >= 0 ? &vCities[static_cast<size_t>(iChosenCity)]
                                                 : nullptr;
    uint32_t score = 0;
    if (point) score |= point->iScore;
    if (group) score |= group->iScore;
    if (city) score |= city->iScore;
    // Has to come before ComposeFlags, which derives q and r from it.
    sZip4 = point ? GetZip4(point->oPoint) : sCommonZip4;
    line = ComposeFlags(score) + "\t" + sZip4;
    const std::string empty;
    // Missing parts point to the empty text, so these eight fields always follow the first three
    // and the line keeps its 11.
    for (const std::string* field :
         {group ? &group->oGroup.PreDirection : &empty, group ? &group->oGroup.StreetName : &empty,
          group ? &group->oGroup.Suffix : &empty, group ? &group->oGroup.PostDirection : &empty,
          city ? &city->oLocality.City : &empty, city ? &city->oLocality.State : &empty,
          city ? &city->oLocality.ZipCode : &empty, point ? &point->oPoint.SecondaryAbbr : &empty})
        line += "\t" + *field;
}
