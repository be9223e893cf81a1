// The words of UK records for the type-ahead hints.

#include "plugins/uk/UkRecordWords.h"

namespace {

// Turns the text of a UK record into upper-case words and packs the words of many records into one
// block. RecordWords feeds each name of a loaded part through AppendRecordWords, which cuts at
// bytes IsWordByte refuses. UkWordRun then stores such word lists as offsets into a shared text,
// so records are read back by number without a string of their own.
bool IsWordByte(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0x80;
}

}  // namespace

void AppendRecordWords(const std::string& value, std::vector<std::string>& words) {
    std::string word;
    for (char c : value) {
        if (IsWordByte(c)) {
            word += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    // The last word has no separator after it, so it is stored here.
    if (!word.empty()) words.push_back(word);
}

std::vector<std::string> RecordWords(const UkArfRec& rec) {
    std::vector<std::string> words;
    words.reserve(16);
    if (rec.oPoint.iRecno != 0) {
        const UkPointRec& p = rec.oPoint;
        for (const std::string* value : {&p.OrganisationName, &p.DepartmentName, &p.SubSubBuilding,
                                         &p.SubBuildingName, &p.BuildingNumber, &p.BuildingName,
                                         &rec.oGroup.POBoxType, &p.POBox})
            AppendRecordWords(*value, words);
    }
    if (rec.oGroup.iRecno != 0) {
        const UkGroupRec& g = rec.oGroup;
        for (const std::string* value : {&g.DepStreetName, &g.DepStreetDesc, &g.StreetName, &g.StreetDesc})
            AppendRecordWords(*value, words);
    }
    if (rec.oLocality.iRecno != 0) {
        const UkLocalityRec& l = rec.oLocality;
        for (const std::string* value : {&l.DepLoc2, &l.DepLoc, &l.PostTown})
            AppendRecordWords(*value, words);
        // Added inside the locality branch, so a point without a loaded locality gives no postcode
        // words; BA1 1AA gives BA1 and 1AA.
        AppendRecordWords(rec.oPoint.Postcode.empty() ? l.OutCode : rec.oPoint.Postcode, words);
    }
    return words;
}

void UkWordRun::Add(const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        vWordStart.push_back(static_cast<uint32_t>(sText.size()));
        sText += word;
        sText += '\0';
    }
    vRecordStart.push_back(static_cast<uint32_t>(vWordStart.size()));
}

void UkWordRun::Words(size_t i, std::vector<std::string_view>& words) const {
    words.clear();
    for (uint32_t w = vRecordStart[i]; w < vRecordStart[i + 1]; ++w) {
        // The next word's start less one drops the NUL: HIGH at 0 and STREET at 5 in 12 bytes give
        // lengths 4 and 6.
        const uint32_t next = w + 1 < vWordStart.size() ? vWordStart[w + 1] : static_cast<uint32_t>(sText.size());
        words.emplace_back(sText.data() + vWordStart[w], next - vWordStart[w] - 1);
    }
}
