#pragma once

// Grammar tables: words with optional abbreviations.

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "datafiles/TernarySearchTree.h"
#include "standardiser/grammar/Declarations.h"

class TableWords;

// One table entry; both texts live in the grammar's string pool.
struct WordAbbr {
    const wchar_t* pWord = nullptr;
    const wchar_t* pAbbr = nullptr;  // none for an entry without abbreviation

    static const wchar_t* const sEmptyString;

    const wchar_t* Word() const { return pWord ? pWord : sEmptyString; }
    const wchar_t* Abbr() const { return pAbbr ? pAbbr : Word(); }
    const wchar_t* AbbrIfAny() const { return pAbbr ? pAbbr : sEmptyString; }
    bool operator<(const WordAbbr& other) const;
    bool operator==(const WordAbbr& other) const;
};

struct Table {
    static constexpr int iInsensitivityNone = 0;
    static constexpr int iInsensitivityCase = 1;
    static constexpr int iInsensitivityAccent = 2;

    static constexpr int iDuplicatesDontAllow = 0;  // "NO_DUPLICATES"
    static constexpr int iDuplicatesAllow = 1;      // "ALLOW_DUPLICATES"
    static constexpr int iDuplicatesOverwrite = 2;  // "OVERWRITE_DUPLICATES"
    static constexpr int iDuplicatesIgnore = 3;     // "IGNORE_DUPLICATES"
    static constexpr int iDuplicatesRandom = 4;     // "RANDOM_DUPLICATES"
    static constexpr int iDuplicatesRemove = 5;     // "REMOVE_DUPLICATES"

    int iFlags = iInsensitivityNone;
    int iDuplicates = iDuplicatesAllow;
    int iMaxWords = 0;
    size_t iMaxLength = 0;
    char sName[kGrammarNameSize] = {};
    std::vector<WordAbbr> vEntries;
    // Word to position in the sorted entries, built when the read ends. Held
    // by pointer so that tables can move within the grammar's list.
    std::unique_ptr<TernarySearchTree<int, wchar_t>> tIndex;

    Table();
    Table(int insensitivity, int duplicates);
    Table(Table&&) noexcept;
    Table& operator=(Table&&) noexcept;
    ~Table();

    // The word index of the tree as it is now (made when first asked for,
    // and again after the tree has changed); null when there is no tree or
    // the index cannot hold its keys. Safe from several threads as long as
    // nobody changes the tree, as searching the tree is.
    const TableWords* Words() const;
    // The same when it has been made already; null otherwise (nothing is made).
    const TableWords* WordsIfMade() const;

  private:
    // The indexes made so far; the current one is the last. An index made
    // for an earlier state of the tree stays until the table goes, as a
    // search of another thread may still hold it.
    struct WordsSlot {
        std::mutex mLock;
        std::atomic<const TableWords*> pCurrent{nullptr};
        std::vector<std::unique_ptr<TableWords>> vMade;
        ~WordsSlot();
    };
    std::unique_ptr<WordsSlot> pWords;
};
