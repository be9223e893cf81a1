#pragma once

// The code lists of one AU/NZ reference file: states (New Zealand: cities),
// street types, street suffixes, postal delivery types, flat types and level
// types, each as an abbreviated and an expanded list, from Code.cpr or from
// the built-in table; and the caller-facing abbreviation tables and word
// lists of ARF.txt.
//
// Code.cpr: six sections, each a 16-bit big-endian count N and two runs of N
// NUL-terminated strings (abbreviated, then expanded). In memory a list is an
// array of N + 2 entries whose first and last are empty, so that an index of
// a compressed record (1-based, 0 for none) selects its entry directly.
//
// Filled while the reference file opens, only read afterwards.

#include <cstddef>
#include <string>
#include <vector>

class CodeRecs {
public:
    // Sections of Code.cpr.
    enum Section { States = 0, StreetTypes = 1, StreetSuffixes = 2, PostalTypes = 3, FlatTypes = 4, LevelTypes = 5 };
    static const int kSections = 6;
    // Kinds of the abbreviation tables and word lists.
    enum AbbrType { AbbrStreetType = 0, AbbrStreetSuffix = 1, AbbrLevelType = 2, AbbrFlatType = 3 };

    CodeRecs();
    ~CodeRecs();
    CodeRecs(const CodeRecs&) = delete;
    CodeRecs& operator=(const CodeRecs&) = delete;

    void Clear();
    // Code.cpr: 0, 539, 540, 541 (errText: system text, ". ", path), 542, 543.
    int Load(const char* path, char* errText, int errLen);
    // The built-in table: 0 or 539.
    int LoadWithDefault();
    // Code.cpr bytes held by the caller: 0, 539, 540 or 543.
    int LoadFromMemory(const unsigned char* data, size_t length, bool builtIn);
    // ARF.txt: 0 when it cannot be opened (tables empty), else 1.
    int LoadAbbreviations(const char* path);

    // The block size needed for a Code.cpr of these bytes: 0, or 540.
    static int CalculateMemoryNeeded(const unsigned char* data, size_t length, size_t& size);
    // Builds the lists in block (the file's length bytes copied at its start).
    int Populate(char* block, size_t length, size_t size, bool builtIn);

    static const unsigned char* GetDefaultCodeFile();
    static size_t GetDefaultCodeFileLen();

    // Entry index of a section's list; "" for 0 and beyond the list.
    const char* Abbreviated(int section, unsigned index) const;
    const char* Expanded(int section, unsigned index) const;
    int Count(int section) const;

    // The expanded word of an abbreviation, upper-cased; "" when none.
    std::string ExpandStreetType(const char* abbreviation) const;
    std::string ExpandStreetSuffix(const char* abbreviation) const;
    // The expanded entry (the abbreviation when it has none); else the text.
    const char* StreetTypeExpanded(const char* text) const;
    const char* StreetSuffixExpanded(const char* text) const;
    const char* FlatTypeExpanded(const char* text) const;
    const char* LevelTypeExpanded(const char* text) const;
    // The abbreviation of an expanded word (any case); else the text.
    const char* StreetTypeAbbreviated(const char* text) const;
    const char* StreetSuffixAbbreviated(const char* text) const;
    const char* FlatTypeAbbreviated(const char* text) const;
    const char* LevelTypeAbbreviated(const char* text) const;
    // By the ARF.txt table of the kind: long form to abbreviation and back.
    const char* Abbreviate(const char* text, int kind) const;
    const char* Expand(const char* text, int kind) const;
    bool IsStreetType(const char* text) const;

    // Lists of a kind (AbbrType); null for another kind.
    const char* const* GetAbbreviatedArray(int kind) const;
    const char* const* GetExpandedArray(int kind) const;
    // ARF.txt word list of a kind, as pairs; empty for another kind.
    const std::vector<std::string>& GetList(int kind) const;

    // The state (New Zealand: town) list, abbreviated or in full: entries
    // from 1, ended by an empty entry.
    const char* const* StateArray(bool expanded) const {
        const List& list = expanded ? aExpanded[States] : aAbbreviated[States];
        return list.entries ? list.entries : kEmptyList;
    }
    const char* DefaultUnitType() const { return acDefaultUnitType; }
    int MaxStateWords() const { return iMaxStateWords; }
    size_t BlockSize() const { return iBlockSize; }

private:
    struct List {
        const char** entries = nullptr;  // count + 2 entries
        int count = 0;
    };
    const char* Expanded(int section, const char* text) const;
    const char* AbbreviatedOf(int section, const char* text) const;
    std::string ExpandedUpper(int section, const char* abbreviation) const;
    static int SectionOfKind(int kind);
    void ReleaseLists();

    static constexpr const char* kEmptyList[2] = {"", ""};
    List aAbbreviated[kSections];
    List aExpanded[kSections];
    char* pBlock = nullptr;
    size_t iBlockSize = 0;
    int iMaxStateWords = 0;
    char acDefaultUnitType[8];
    // ARF.txt: abbreviation tables and word lists by kind, as consecutive pairs.
    std::vector<std::string> aAbbreviations[4];
    std::vector<std::string> aWordLists[4];
};
