#pragma once

// What one hint engine keeps from keystroke to keystroke: a user types one
// address a character at a time, and most searches of a keystroke repeat
// those of the keystroke before (the same locality line under a growing
// street line, the same index key under a longer word). Each cache holds
// results that depend only on its key and on the reference set, which the
// engine checks before every search (SetStamp).

#include "plugins/anz/records/PafRec.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Record numbers found by index searches, by a key that names the search
// and all of its arguments; the most recently used first.
class HintSearchCache {
public:
    explicit HintSearchCache(size_t most) : most_(most) {}
    // The numbers kept for the key, or null.
    const std::vector<int>* Find(const std::string& key) {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].first == key) {
                if (i > 0) {
                    auto entry = std::move(entries_[i]);
                    entries_.erase(entries_.begin() + static_cast<long>(i));
                    entries_.insert(entries_.begin(), std::move(entry));
                }
                return &entries_[0].second;
            }
        return nullptr;
    }
    void Put(const std::string& key, const std::vector<int>& numbers) {
        if (entries_.size() >= most_)
            entries_.pop_back();
        entries_.insert(entries_.begin(), {key, numbers});
    }
    void Clear() { entries_.clear(); }

private:
    size_t most_;
    std::vector<std::pair<std::string, std::vector<int>>> entries_;
};

// Decoded locality records with their synonym: by locality number (from 1),
// or by synonym number as its negative (0 and below).
class HintLocalityCache {
public:
    struct Entry {
        LocalityRec locality;
        SynonymRec synonym;
    };
    explicit HintLocalityCache(size_t most) : most_(most) {}
    const Entry* Find(int number) const {
        const auto found = entries_.find(number);
        return found == entries_.end() ? nullptr : &found->second;
    }
    void Put(int number, const LocalityRec& locality, const SynonymRec& synonym) {
        if (entries_.size() >= most_)
            entries_.clear();
        Entry& e = entries_[number];
        e.locality = locality;
        e.synonym = synonym;
    }
    void Clear() { entries_.clear(); }

private:
    size_t most_;
    std::unordered_map<int, Entry> entries_;
};
