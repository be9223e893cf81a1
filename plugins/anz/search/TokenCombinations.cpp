// Readings of a line as token combinations, and their grouping.

#include "plugins/anz/search/TokenCombinations.h"

#include <algorithm>
#include <bitset>
#include <map>
#include <set>

void TokenCombination::Swap(TokenCombination& other) {
    tokens.swap(other.tokens);
    std::swap(orderFlags, other.orderFlags);
    std::swap(lastToken, other.lastToken);
}

int PutFoundTokensTogether(const std::vector<std::string>& words, const std::vector<SearchToken>& tokens,
                           int (*groupOfKind)(int kind), std::vector<TokenCombination>& combinations,
                           const CombinationBounds& bounds) {
    combinations.clear();
    const size_t count = tokens.size();
    const int wordCount = static_cast<int>(words.size());
    if (count == 0 || wordCount == 0)
        return CombineDone;

    // What can never complete a reading is not searched: a word that no token
    // covers, and more words than the longest token of every free group can
    // still cover.
    std::vector<int> group(count);
    int longest[64] = {};
    std::vector<bool> covered(words.size(), false);
    for (size_t i = 0; i < count; ++i) {
        const SearchToken& t = tokens[i];
        group[i] = std::clamp(groupOfKind(t.kind), 0, 63);
        longest[group[i]] = std::max(longest[group[i]], t.wordCount);
        for (int w = t.firstWord; w < t.End() && w < wordCount; ++w)
            if (w >= 0)
                covered[static_cast<size_t>(w)] = true;
    }
    for (int w = 0; w < wordCount; ++w)
        if (!covered[static_cast<size_t>(w)] && !words[static_cast<size_t>(w)].empty())
            return CombineDone;
    long reach = 0;  // words the free groups can still cover
    for (int g = 0; g < 64; ++g)
        reach += longest[g];

    // The tokens by the word they end at, each list in token order: a step
    // looks at the tokens that can follow, not at every token.
    int minEnd = tokens[0].End(), maxEnd = minEnd;
    for (const SearchToken& t : tokens) {
        minEnd = std::min(minEnd, t.End());
        maxEnd = std::max(maxEnd, t.End());
    }
    std::vector<std::vector<size_t>> byEnd(static_cast<size_t>(static_cast<int64_t>(maxEnd) - minEnd + 1));
    for (size_t k = 0; k < count; ++k)
        byEnd[static_cast<size_t>(static_cast<int64_t>(tokens[k].End()) - minEnd)].push_back(k);
    static const std::vector<size_t> kNone;
    auto endingAt = [&](int at) -> const std::vector<size_t>& {
        return at < minEnd || at > maxEnd ? kNone : byEnd[static_cast<size_t>(static_cast<int64_t>(at) - minEnd)];
    };

    std::bitset<64> used;
    std::vector<size_t> stack;
    int end = wordCount;
    size_t i = 0;
    unsigned long steps = 0;
    auto pop = [&]() {
        const size_t top = stack.back();
        stack.pop_back();
        end += tokens[top].wordCount;
        used.reset(static_cast<size_t>(group[top]));
        reach += longest[group[top]];
        return top;
    };
    for (;;) {
        if ((++steps & 0xFFF) == 0 && bounds.timeUp && bounds.timeUp())
            return CombineTimeUp;
        // The first token from i on that ends where the reading has reached.
        const std::vector<size_t>& ending = endingAt(end);
        const auto next = std::lower_bound(ending.begin(), ending.end(), i);
        i = next == ending.end() ? count : *next;
        bool advance = true;
        if (i < count && !used.test(static_cast<size_t>(group[i])) && end <= reach) {
            const SearchToken& t = tokens[i];
            const size_t g = static_cast<size_t>(group[i]);
            used.set(g);
            reach -= longest[g];
            stack.push_back(i);
            end = t.firstWord;
            while (end >= 1 && words[static_cast<size_t>(end - 1)].empty())
                --end;
            if (end > 0) {
                if (end <= reach) {
                    i = 0;
                    advance = false;
                } else {
                    i = pop();  // the rest cannot be covered any more
                }
            } else {
                if (combinations.size() >= bounds.maxCombinations)
                    return CombineTooMany;
                TokenCombination made;
                made.tokens.assign(stack.begin(), stack.end());
                made.lastToken = 0;
                combinations.push_back(std::move(made));
                i = pop();
            }
        }
        if (!advance)
            continue;
        ++i;
        while (i >= count && !stack.empty()) {
            while (end < wordCount && words[static_cast<size_t>(end)].empty())
                ++end;
            i = pop() + 1;
        }
        if (i >= count)
            return CombineDone;
    }
}

bool HaveTokenHere(const std::vector<SearchToken>& tokens, size_t wordCount, int kind, int first, int count) {
    if (first < 0 || static_cast<size_t>(first) + static_cast<size_t>(count) > wordCount)
        return false;
    for (const SearchToken& t : tokens)
        if (t.firstWord == first && t.wordCount == count && t.kind == kind)
            return true;
    return false;
}

size_t LeadingPartTokens(const std::vector<SearchToken>& tokens, const TokenCombination& combination,
                         int lastPartKind) {
    size_t n = 0;
    while (n < combination.tokens.size() && tokens[static_cast<size_t>(combination.tokens[n])].kind <= lastPartKind)
        ++n;
    return n;
}

bool SameVector(const std::vector<int32_t>& a, const std::vector<int32_t>& b, size_t n) {
    if (a.size() < n || b.size() < n)
        return false;
    return std::equal(a.begin(), a.begin() + static_cast<long>(n), b.begin());
}

void SortTokenCombinations(const std::vector<SearchToken>& tokens, std::vector<TokenCombination>& combinations,
                           int lastPartKind) {
    auto kindOf = [&](int32_t index) { return tokens[static_cast<size_t>(index)].kind; };
    for (TokenCombination& c : combinations) {
        std::vector<int32_t>& list = c.tokens;
        for (size_t j = 0; j + 1 < list.size(); ++j) {
            size_t smallest = j;
            for (size_t k = j + 1; k < list.size(); ++k)
                if (kindOf(list[k]) < kindOf(list[smallest]))
                    smallest = k;
            if (smallest != j)
                std::swap(list[j], list[smallest]);
        }
    }

    // Gathering: from each position p on, every later combination that shares
    // the leading address-part tokens of p is exchanged into the first place
    // after p that does not. The positions that share each key (the address
    // part of some combination) are kept in a sorted set, so that the first
    // sharer after a place is found at once.
    const size_t total = combinations.size();
    std::vector<size_t> parts(total);
    std::map<std::vector<int32_t>, int> keyIds;
    std::vector<int> keyOf(total);
    for (size_t c = 0; c < total; ++c) {
        parts[c] = LeadingPartTokens(tokens, combinations[c], lastPartKind);
        const std::vector<int32_t>& list = combinations[c].tokens;
        std::vector<int32_t> key(list.begin(), list.begin() + static_cast<long>(parts[c]));
        keyOf[c] = keyIds.emplace(std::move(key), static_cast<int>(keyIds.size())).first->second;
    }
    std::vector<std::set<size_t>> holders(keyIds.size());
    std::vector<std::vector<int>> keysAt(total);
    for (size_t c = 0; c < total; ++c) {
        const std::vector<int32_t>& list = combinations[c].tokens;
        for (size_t len = 1; len <= parts[c]; ++len) {
            auto found = keyIds.find(std::vector<int32_t>(list.begin(), list.begin() + static_cast<long>(len)));
            if (found == keyIds.end())
                continue;
            holders[static_cast<size_t>(found->second)].insert(c);
            keysAt[c].push_back(found->second);
        }
    }
    // Per key, a place from which on no combination shares it any more, once
    // known (the sharers before it stay among themselves).
    std::vector<size_t> doneFrom(keyIds.size(), 0);
    auto exchange = [&](size_t q, size_t r) {
        for (int k : keysAt[q]) {
            holders[static_cast<size_t>(k)].erase(q);
            holders[static_cast<size_t>(k)].insert(r);
        }
        for (int k : keysAt[r]) {
            if (std::find(keysAt[q].begin(), keysAt[q].end(), k) != keysAt[q].end()) {
                holders[static_cast<size_t>(k)].insert(q);  // held at both places: still both
                continue;
            }
            holders[static_cast<size_t>(k)].erase(r);
            holders[static_cast<size_t>(k)].insert(q);
        }
        combinations[q].Swap(combinations[r]);
        keysAt[q].swap(keysAt[r]);
        std::swap(parts[q], parts[r]);
        std::swap(keyOf[q], keyOf[r]);
    };
    for (size_t p = 0; p < total; ++p) {
        if (parts[p] == 0)
            continue;  // no address part: every combination shares it
        const size_t key = static_cast<size_t>(keyOf[p]);
        if (doneFrom[key] > p)
            continue;
        const std::set<size_t>& sharers = holders[key];
        size_t q = p + 1;
        for (;;) {
            while (q < total && sharers.count(q))
                ++q;
            if (q >= total)
                break;
            const auto next = sharers.upper_bound(q);
            if (next == sharers.end())
                break;
            exchange(q, *next);
            p = q;
            q = p + 1;
        }
        doneFrom[key] = q;
    }
}
