/*
 * Orders table entries by word and keeps a word index in step with each table's tree. Words
 * compares change counts and builds a new index under the lock when they differ; WordsIfMade makes
 * the same check without building.
 */
#include "standardiser/grammar/Table.h"

#include <cwchar>

#include "standardiser/grammar/TableWords.h"

const wchar_t* const WordAbbr::sEmptyString = L"";

bool WordAbbr::operator<(const WordAbbr& other) const {
    return std::wcscmp(Word(), other.Word()) < 0;
}

// The abbreviation takes no part: two entries with one word are equal whatever their
// abbreviations.
bool WordAbbr::operator==(const WordAbbr& other) const {
    return std::wcscmp(Word(), other.Word()) == 0;
}

Table::Table() : tIndex(std::make_unique<TernarySearchTree<int, wchar_t>>()), pWords(std::make_unique<WordsSlot>()) {}

Table::Table(int insensitivity, int duplicates)
    : iFlags(insensitivity),
      iDuplicates(duplicates),
      tIndex(std::make_unique<TernarySearchTree<int, wchar_t>>()),
      pWords(std::make_unique<WordsSlot>()) {}

// Defined here because destroying the made indexes needs the complete TableWords, which the header
// only declares.
Table::Table(Table&&) noexcept = default;
Table& Table::operator=(Table&&) noexcept = default;
Table::~Table() = default;
Table::WordsSlot::~WordsSlot() = default;

const TableWords* Table::Words() const {
    const TernarySearchTree<int, wchar_t>* tree = tIndex.get();
    if (!tree || !pWords) return nullptr;
    const TableWords* words = pWords->pCurrent.load(std::memory_order_acquire);
    if (!words || words->Changes() != tree->Changes()) {
        std::lock_guard<std::mutex> hold(pWords->mLock);
        words = pWords->pCurrent.load(std::memory_order_relaxed);
        // Checked again under the lock, as another thread may have made the index meanwhile.
        if (!words || words->Changes() != tree->Changes()) {
            pWords->vMade.push_back(std::make_unique<TableWords>(*tree));
            words = pWords->vMade.back().get();
            pWords->pCurrent.store(words, std::memory_order_release);
        }
    }
    // An unusable index stays stored, so it is not rebuilt on each call.
    return words->Usable() ? words : nullptr;
}

const TableWords* Table::WordsIfMade() const {
    const TernarySearchTree<int, wchar_t>* tree = tIndex.get();
    if (!tree || !pWords) return nullptr;
    const TableWords* words = pWords->pCurrent.load(std::memory_order_acquire);
    return words && words->Changes() == tree->Changes() && words->Usable() ? words : nullptr;
}
