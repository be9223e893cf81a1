// The match penalty of a UK record against typed words.

#include "plugins/uk/hints/UkMatchPenalty.h"

#include "plugins/uk/hints/UkHintText.h"
#include "plugins/uk/hints/UkHintVocabulary.h"

namespace ukhint {

std::vector<std::string> RecordWords(const UkArfRec& rec) {
    std::vector<std::string> words;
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
        AppendRecordWords(rec.oPoint.Postcode.empty() ? l.OutCode : rec.oPoint.Postcode, words);
    }
    return words;
}

int MatchPenalty(std::vector<std::string> r, const std::vector<std::string>& words, size_t begin, size_t end,
                 PenaltyFlags* flags) {
    if (end > words.size()) end = words.size();
    if (begin > end) begin = end;
    const size_t count = end - begin;
    // matched[k]: the number (from 1) of the record word that typed word
    // begin + k matched, 0 when none. A matched record word is blanked.
    std::vector<size_t> matched(count, 0);
    auto typed = [&words, begin](size_t k) -> const std::string& { return words[begin + k]; };
    int penalty = 0;

    // Whole words: a record word, two record words written together, or two
    // typed words written together.
    for (size_t k = 0; k < count; ++k) {
        const std::string& w = typed(k);
        if (w.empty()) continue;
        for (size_t j = 0; j < r.size() && matched[k] == 0; ++j) {
            if (r[j].empty()) continue;
            if (r[j] == w) {
                r[j].clear();
                matched[k] = j + 1;
            } else if (j + 1 < r.size() && !r[j + 1].empty() && w.size() == r[j].size() + r[j + 1].size() &&
                       w.compare(0, r[j].size(), r[j]) == 0 && w.compare(r[j].size(), std::string::npos, r[j + 1]) == 0) {
                r[j].clear();
                r[j + 1].clear();
                matched[k] = j + 1;
            }
        }
        if (matched[k] == 0 && k + 1 < count && !typed(k + 1).empty() && matched[k + 1] == 0) {
            const std::string joined = w + typed(k + 1);
            for (size_t j = 0; j < r.size(); ++j)
                if (!r[j].empty() && r[j] == joined) {
                    r[j].clear();
                    matched[k] = matched[k + 1] = j + 1;
                    break;
                }
        }
    }
    // Beginnings of record words, and abbreviations.
    for (size_t k = 0; k < count; ++k) {
        const std::string& w = typed(k);
        if (w.empty() || matched[k] != 0 || (w[0] >= '0' && w[0] <= '9')) continue;
        const char* full = AbbreviatedDescriptor(w);
        for (size_t j = 0; j < r.size(); ++j) {
            if (r[j].empty()) continue;
            if (r[j].compare(0, w.size(), w) == 0 || (full && r[j] == full)) {
                r[j].clear();
                matched[k] = j + 1;
                penalty += 1;
                break;
            }
        }
    }
    // Near words.
    for (size_t k = 0; k < count; ++k) {
        const std::string& w = typed(k);
        if (w.empty() || matched[k] != 0 || HasDigit(w)) continue;
        const int allowed = WordLengthClass(w);
        if (allowed == 0) continue;
        for (size_t j = 0; j < r.size(); ++j) {
            int differences = 0;
            if (!r[j].empty() && WordsMatchWithin(w, r[j], allowed, differences)) {
                r[j].clear();
                matched[k] = j + 1;
                penalty += differences + 1;
                break;
            }
        }
    }
    size_t firstTyped = count;
    for (size_t k = 0; k < count; ++k) {
        if (typed(k).empty()) continue;
        if (firstTyped == count) firstTyped = k;
        if (matched[k] == 0) penalty += 5;
    }
    // Order of the found words.
    bool outOfOrder = false, gap = false;
    size_t previous = 0, first = 0;
    for (size_t k = 0; k < count; ++k) {
        if (typed(k).empty() || matched[k] == 0) continue;
        if (first == 0) first = matched[k];
        if (matched[k] < previous) {
            outOfOrder = true;
            break;
        }
        if (k != firstTyped && matched[k] != previous + 1) gap = true;
        previous = matched[k];
    }
    penalty += outOfOrder ? 3 : gap ? 2 : 0;
    if (flags) {
        flags->bOutOfLine = outOfOrder || gap;
        flags->bNotFromFirst = first != 1;
        flags->bNotToLast = previous != r.size();
    }
    return penalty;
}

}  // namespace ukhint
