// The UK hint engine: the typed input, the postcode road, the token look-up
// and the handing out of results.

#include "plugins/uk/hints/UkHint.h"

#include "plugins/uk/hints/UkHintText.h"
#include "plugins/uk/hints/UkHintVocabulary.h"
#include "plugins/uk/hints/UkMatchPenalty.h"
#include "plugins/us/shared/ArfErrors.h"

#include "datafiles/HashIndex.h"

#include <algorithm>
#include <iterator>

namespace {

// Index searches of texts of one or two characters stop early.
int MaximumFor(const std::string& text) {
    return text.size() <= 2 ? 10 : 20000;
}

bool IsPositiveNumber(const std::string& word) {
    if (word.empty()) return false;
    bool nonZero = false;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        nonZero = nonZero || c != '0';
    }
    return nonZero;
}

// 1ST, 2ND, 3RD, 4TH ... 20TH: the number, else 0.
int OrdinalNumber(const std::string& word) {
    if (word.size() < 3 || word.size() > 4) return 0;
    const std::string digits = word.substr(0, word.size() - 2), ending = word.substr(word.size() - 2);
    if (digits[0] < '1' || digits[0] > '9' || (digits.size() == 2 && (digits[1] < '0' || digits[1] > '9'))) return 0;
    const int n = std::stoi(digits);
    if (n < 1 || n > 20) return 0;
    const char* expected = n == 1 ? "ST" : n == 2 ? "ND" : n == 3 ? "RD" : "TH";
    return ending == expected ? n : 0;
}

}  // namespace

int UkHint::DoHint(const char* localityLine, const char* addressLine) {
    vResults.clear();
    iCursor = 0;
    iFindStatus = 0;
    if (!pDb || !pDb->IsOpen()) return ERR_ARF_NOT_OPEN;
    ParseInput(localityLine ? localityLine : "", addressLine ? addressLine : "");
    return sPostcode.empty() ? LookupByAddress() : LookupByPostcode();
}

int UkHint::DoNextHint(std::string& out) {
    if (iCursor < vResults.size()) {
        out = vResults[iCursor++].GetDelimited(oOptions);
    } else {
        out.clear();
        vResults.clear();
        iCursor = 0;
    }
    return 0;
}

std::string UkHint::DoGetParsedAddress() const {
    return UkArfRec().GetDelimited(oOptions);
}

void UkHint::ParseInput(const std::string& localityLine, const std::string& addressLine) {
    const std::vector<std::string> address = ukhint::WordsOfLine(addressLine);
    const std::vector<std::string> locality = ukhint::WordsOfLine(localityLine);
    vTokens.clear();
    sPostcode.clear();
    iPoBoxPosition = -1;
    if (address.empty()) {
        vWords = locality;
        iMainWordCount = 0;
    } else if (locality.empty()) {
        vWords = address;
        iMainWordCount = static_cast<int>(address.size());
    } else {
        vWords = address;
        vWords.emplace_back();
        vWords.insert(vWords.end(), locality.begin(), locality.end());
        iMainWordCount = static_cast<int>(address.size()) + 1;
    }

    // A whole postcode, from the end: two words written together, or one word.
    // At the start or the end it goes; elsewhere it leaves a separator.
    for (size_t i = vWords.size(); i-- > 0;) {
        const size_t n = vWords.size();
        size_t first = i, count = 0;
        if (i > 0 && ukhint::IsPostcodeWithoutSpace(vWords[i - 1] + vWords[i])) {
            sPostcode = vWords[i - 1] + vWords[i];
            first = i - 1;
            count = 2;
        } else if (ukhint::IsPostcodeWithoutSpace(vWords[i])) {
            sPostcode = vWords[i];
            count = 1;
        }
        if (count == 0) continue;
        sPostcode.insert(sPostcode.size() - 3, " ");
        const auto at = vWords.begin() + static_cast<std::ptrdiff_t>(first);
        const size_t removed = first == 0 || first + count == n ? count : count - 1;
        if (removed == count) {
            vWords.erase(at, at + static_cast<std::ptrdiff_t>(count));
        } else {
            vWords.erase(at + 1, at + static_cast<std::ptrdiff_t>(count));
            vWords[first].clear();
        }
        // The address line's words stay counted as such.
        const int main = iMainWordCount;
        if (static_cast<int>(first) < main)
            iMainWordCount -= std::min(static_cast<int>(removed), main - static_cast<int>(first));
        break;
    }

    // The PO box number: the word after the first POBOX, PO BOX or P O BOX.
    const int n = static_cast<int>(vWords.size());
    for (int i = 0; i < n; ++i) {
        int after = -1;
        if (vWords[i] == "POBOX")
            after = i + 1;
        else if (vWords[i] == "PO" && i + 1 < n && vWords[i + 1] == "BOX")
            after = i + 2;
        else if (vWords[i] == "P" && i + 2 < n && vWords[i + 1] == "O" && vWords[i + 2] == "BOX")
            after = i + 3;
        if (after < 0) continue;
        if (after < n && IsPositiveNumber(vWords[after])) iPoBoxPosition = after;
        break;
    }

    for (std::string& word : vWords)
        if (const int number = OrdinalNumber(word)) word = ukhint::OrdinalWord(number);
}

int UkHint::LookupByPostcode() {
    HashIndexSearcher searcher;
    pDb->PostcodeLookupBegin(sPostcode.c_str(), searcher);
    for (;;) {
        int point = 0;
        if (int rc = pDb->PostcodeLookupNext(point, searcher)) return rc;
        if (point == 0) break;
        UkArfRec rec;
        if (int rc = pDb->ReadArfRec(point, rec)) return rc;
        vResults.push_back(std::move(rec));
    }
    if (vWords.empty() || vResults.empty()) return 0;
    const std::vector<std::string> words = vWords;
    for (UkArfRec& rec : vResults) rec.iPenalty = ukhint::MatchPenalty(rec, words, 0, words.size());
    SortByPenaltyFrom(0);
    CutAboveFour();
    return 0;
}

int UkHint::Search(UkArfDb::IndexEnum index, const std::string& text, UkArfDb::SearchEnum kind,
                   FoundToken& token) {
    return pDb->Search(index, text.c_str(), MaximumFor(text), token.vRecords, token.bMore, kind);
}

void UkHint::AddToken(int first, int count, int kind, int level, std::vector<int> records, bool more) {
    FoundToken token;
    token.iFirstWord = first;
    token.iWordCount = count;
    token.iKind = kind;
    token.iLevel = level;
    token.vRecords = std::move(records);
    token.bMore = more;
    vTokens.push_back(std::move(token));
}

int UkHint::LookUpGroups(const std::vector<WordGroup>& groups, UkArfDb::IndexEnum index, int kind, int level) {
    for (const WordGroup& g : groups) {
        FoundToken found;
        if (int rc = Search(index, g.sText, UkArfDb::SearchBeginningThenTolerant, found)) return rc;
        if (!found.vRecords.empty()) AddToken(g.iFirst, g.iCount, kind, level, std::move(found.vRecords), found.bMore);
    }
    return 0;
}

void UkHint::AddDescriptorTokens(int kind) {
    for (const WordGroup& g : GetInputWordsToLookUp(kind))
        if (ukhint::IsStreetDescriptor(g.sText)) AddToken(g.iFirst, 1, kind, 0, {}, false);
}

int UkHint::LookForTokens() {
    vTokens.clear();
    if (vWords.empty()) return 0;
    const std::string& last = vWords.back();
    if (!last.empty() && last.size() <= 4) {
        FoundToken found;
        const int maximum = last.size() == 1 ? 10 : 20000;
        if (int rc = pDb->Search(UkArfDb::OutcodeIndex, last.c_str(), maximum, found.vRecords, found.bMore,
                                 UkArfDb::SearchBeginning))
            return rc;
        if (!found.vRecords.empty())
            AddToken(static_cast<int>(vWords.size()) - 1, 1, OutwardCode, 3, std::move(found.vRecords), found.bMore);
    }

    std::vector<WordGroup> groups = GetInputWordsToLookUp(PostTown);
    size_t start = vTokens.size();
    if (int rc = LookUpGroups(groups, UkArfDb::PostTownIndex, PostTown, 3)) return rc;
    if (int rc = LookFor2ndWordTokens(groups, start, UkArfDb::PostTownWords2Index, PostTown, 3)) return rc;

    // Dependent localities twice, so that a second one before the first is
    // found too; a group looked up the first time is not looked up again.
    start = vTokens.size();
    std::vector<WordGroup> searched;
    for (int pass = 0; pass < 2; ++pass) {
        groups = GetInputWordsToLookUp(DependentLocality);
        std::vector<WordGroup> fresh;
        for (const WordGroup& g : groups)
            if (std::none_of(searched.begin(), searched.end(), [&g](const WordGroup& s) {
                    return s.iFirst == g.iFirst && s.iCount == g.iCount;
                }))
                fresh.push_back(g);
        if (int rc = LookUpGroups(fresh, UkArfDb::DepLocIndex, DependentLocality, 3)) return rc;
        if (int rc = LookFor2ndWordTokens(fresh, start, UkArfDb::DepLocWords2Index, DependentLocality, 3)) return rc;
        searched.insert(searched.end(), fresh.begin(), fresh.end());
    }

    if (iPoBoxPosition < 0) {
        AddDescriptorTokens(DescriptorBeforePlace);
        if (int rc = LookUpGroups(GetInputWordsToLookUp(Street), UkArfDb::StreetIndex, Street, 2)) return rc;
        AddDescriptorTokens(DescriptorBeforeStreet);
        if (int rc = LookUpGroups(GetInputWordsToLookUp(Street), UkArfDb::DepStreetIndex, Street, 2)) return rc;
    } else {
        FoundToken found;
        if (int rc = pDb->Search(UkArfDb::PoBoxNumIndex, vWords[static_cast<size_t>(iPoBoxPosition)].c_str(), 20000,
                                 found.vRecords, found.bMore, UkArfDb::SearchExact))
            return rc;
        if (!found.vRecords.empty())
            AddToken(iPoBoxPosition, 1, PoBoxNumber, 1, std::move(found.vRecords), found.bMore);
    }
    return 0;
}

int UkHint::LookFor2ndWordTokens(const std::vector<WordGroup>& groups, size_t startCount, UkArfDb::IndexEnum index,
                                 int kind, int level) {
    const size_t entryCount = vTokens.size();
    for (const WordGroup& g : groups) {
        if (g.iCount != 1) continue;
        FoundToken found;
        if (int rc = Search(index, g.sText, UkArfDb::SearchBeginningThenTolerant, found)) return rc;
        std::vector<int> records = std::move(found.vRecords);
        // What the names found before already give at this word is not given again.
        for (size_t t = startCount; t < entryCount && !records.empty(); ++t) {
            const FoundToken& token = vTokens[t];
            if (token.End() - 1 != g.iFirst) continue;
            std::vector<int> rest;
            std::set_difference(records.begin(), records.end(), token.vRecords.begin(), token.vRecords.end(),
                                std::back_inserter(rest));
            records.swap(rest);
        }
        if (records.empty()) continue;
        AddToken(g.iFirst, 1, kind, level, records, found.bMore);
        // The words before it, each a later word of the same names.
        for (int length = 2; length <= 5 && !records.empty(); ++length) {
            const auto longer = std::find_if(groups.begin(), groups.end(), [&g, length](const WordGroup& l) {
                return l.iCount == length && l.iFirst + length - 1 == g.iFirst;
            });
            if (longer == groups.end()) break;
            FoundToken before;
            if (int rc = Search(index, vWords[static_cast<size_t>(longer->iFirst)], UkArfDb::SearchBeginningThenTolerant,
                                before))
                return rc;
            std::vector<int> both;
            std::set_intersection(before.vRecords.begin(), before.vRecords.end(), records.begin(), records.end(),
                                  std::back_inserter(both));
            records.swap(both);
            if (!records.empty()) AddToken(longer->iFirst, length, kind, level, records, before.bMore);
        }
    }
    return 0;
}

std::vector<UkHint::WordGroup> UkHint::GetInputWordsToLookUp(int kind) const {
    std::vector<WordGroup> groups;
    const int n = static_cast<int>(vWords.size());
    if (n == 0) return groups;
    std::vector<int> ends;
    if (kind == DescriptorBeforeStreet) {
        for (const FoundToken& t : vTokens)
            if (t.iKind == Street && t.iFirstWord > 0) ends.push_back(t.iFirstWord - 1);
    } else {
        ends.push_back(n - 1);
        const bool descriptorsCount = kind == Street;
        for (const FoundToken& t : vTokens)
            if (t.iFirstWord > 0 &&
                (descriptorsCount || (t.iKind != DescriptorBeforePlace && t.iKind != DescriptorBeforeStreet)))
                ends.push_back(t.iFirstWord - 1);
        std::sort(ends.begin(), ends.end());
        ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    }
    std::vector<int> kept;
    for (int end : ends) {
        while (end > 0 && vWords[static_cast<size_t>(end)].empty()) --end;
        const std::string& word = vWords[static_cast<size_t>(end)];
        if (word.empty() || ukhint::HasDigit(word)) continue;
        if ((kind == Street || kind == DescriptorBeforePlace || kind == DescriptorBeforeStreet) && end >= iMainWordCount)
            continue;
        if ((kind == OutwardCode || kind == PostTown) && iMainWordCount < n && end < iMainWordCount) continue;
        if (std::find(kept.begin(), kept.end(), end) == kept.end()) kept.push_back(end);
    }
    for (int end : kept) groups.push_back({end, 1, vWords[static_cast<size_t>(end)]});
    if (kind == DescriptorBeforePlace || kind == DescriptorBeforeStreet) return groups;
    size_t from = 0;
    for (int length = 2; length <= 5; ++length) {
        const size_t to = groups.size();
        for (size_t g = from; g < to; ++g) {
            const int p = groups[g].iFirst;
            if (p == 0) continue;
            const std::string& before = vWords[static_cast<size_t>(p - 1)];
            if (before.empty() || ukhint::HasDigit(before)) continue;
            groups.push_back({p - 1, length, before + " " + groups[g].sText});
        }
        from = to;
    }
    return groups;
}

void UkHint::RemoveRedundantTokens() {
    if (vTokens.empty()) return;
    if (std::all_of(vTokens.begin(), vTokens.end(), [](const FoundToken& t) { return t.bMore; })) {
        vTokens.resize(1);
        return;
    }
    auto vague = [](const FoundToken& t) { return t.bMore || t.vRecords.empty(); };
    for (size_t i = 0; i < vTokens.size(); ++i) {
        if (!vague(vTokens[i])) continue;
        const FoundToken& kept = vTokens[i];
        for (size_t j = vTokens.size(); j-- > i + 1;)
            if (vague(vTokens[j]) && vTokens[j].iFirstWord == kept.iFirstWord && vTokens[j].iWordCount == kept.iWordCount)
                vTokens.erase(vTokens.begin() + static_cast<std::ptrdiff_t>(j));
    }
}
