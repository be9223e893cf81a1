// Grammar tables: the "TABLE" header with its options, the entry lines, the
// finishing pass at the end of the read and the dump of a table.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "standardiser/grammar/GrammarDeps.h"
#include "standardiser/grammar/GrammarErrors.h"
#include "standardiser/grammar/GrammarLex.h"
#include "standardiser/grammar/GrammarReader.h"

namespace {

// The position after n characters of the text (bytes, or UTF-8 characters),
// or null when the text holds n characters or fewer.
const char* AfterCharacters(const char* text, int n, bool utf8) {
    const char* p = text;
    for (int i = 0; i < n; ++i) {
        if (*p == 0) return nullptr;
        ++p;
        // UTF-8 continuation bytes have the form 10xxxxxx, so this moves p on to the next lead
        // byte. The terminating zero fails the mask, which keeps the loop inside the text.
        if (utf8)
            while ((static_cast<unsigned char>(*p) & 0xC0) == 0x80) ++p;
    }
    return *p ? p : nullptr;
}

const char* TrimEnd(const char* start, const char* end) {
    while (end > start && IsGrammarSpace(end[-1])) --end;
    return end;
}

// The number of words of a table word, or 0 when it begins with a space or
// holds two spaces in a row.
int CountWords(const wchar_t* word) {
    if (word[0] == L' ') return 0;
    // Each single space adds a word: "new york" gives 2. An empty word gives 1, so it does not
    // count as a spacing error.
    int words = 1;
    for (const wchar_t* p = word; *p; ++p) {
        if (*p != L' ') continue;
        if (p[1] == L' ') return 0;
        ++words;
    }
    return words;
}

}  // namespace

// Reads the name and options that follow the TABLE keyword and selects the table, through
// iCurrentTable, that ReadTableSection fills. On success pos is left after the last option
// accepted; on an error it is not moved.
int GrammarReader::ReadTableDef(const char*& pos) {
    iSection = kSectionTable;
    const char* n = SkipWhiteSpace(pos);
    const char* ne = GotoWordEnd(n);
    size_t length = static_cast<size_t>(ne - n);
    if (length == 0) return ERR_GRAMMAR_NO_TABLE_NAME;
    // A name of exactly kGrammarNameSize bytes is refused too, because a terminating zero is
    // stored after it.
    if (length >= static_cast<size_t>(kGrammarNameSize)) return ERR_GRAMMAR_NAME_TOO_LONG;

    std::vector<Table>& tables = pGrammar.vTables;
    int index = FindTable(n, length);
    bool isNew = index < 0;
    if (isNew) {
        Table table(bCaseInsensitiveTables ? Table::iInsensitivityCase : Table::iInsensitivityNone,
                    iDefaultDuplicates);
        std::memcpy(table.sName, n, length);
        table.sName[length] = 0;
        tables.push_back(std::move(table));
        // The position is kept rather than a reference, since push_back may move the tables in
        // memory. The reference below is taken only once the vector has stopped growing.
        index = static_cast<int>(tables.size()) - 1;
    } else {
        if (!bDuplicateTablesAllowed) {
            SetExtraInfo(n, length);
            return ERR_GRAMMAR_DUP_TABLE_DEF;
        }
        if ((iDebugFlags & kDebugVerbose) && !bEncrypted)
            std::printf("WARNING. TABLE '%s' redefined\n", tables[static_cast<size_t>(index)].sName);
    }
    // The fixed length belongs to one header only. Without this reset, a table after a
    // FIXED_LENGTH one would also have its lines split by position.
    iFixedLength = 0;

    // Options until a word that is none of them. On a re-opened table the last
    // option that touches the settings decides whether the header conflicts.
    Table& table = tables[static_cast<size_t>(index)];
    bool conflict = false;
    bool ifUsed = false;
    // The position in this list is stored directly as iDuplicates, so the order must match the
    // values of the Table::iDuplicates constants.
    static const char* const kPolicies[] = {"NO_DUPLICATES",     "ALLOW_DUPLICATES",  "OVERWRITE_DUPLICATES",
                                            "IGNORE_DUPLICATES", "RANDOM_DUPLICATES", "REMOVE_DUPLICATES"};
    const char* p = ne;
    for (;;) {
        const char* w = SkipWhiteSpace(p);
        const char* e = GotoWordEnd(w);
        if (e == w) break;
        auto setBit = [&](int bit, bool on) {
            bool was = (table.iFlags & bit) != 0;
            conflict = !isNew && was != on;
            table.iFlags = on ? (table.iFlags | bit) : (table.iFlags & ~bit);
        };
        int policy = -1;
        for (int i = 0; i < 6; ++i)
            if (IsKeyword(w, e, kPolicies[i])) policy = i;
        if (IsKeyword(w, e, "CASE_INSENSITIVE")) {
            setBit(Table::iInsensitivityCase, true);
        } else if (IsKeyword(w, e, "CASE_SENSITIVE")) {
            setBit(Table::iInsensitivityCase, false);
        } else if (IsKeyword(w, e, "ACCENT_INSENSITIVE")) {
            setBit(Table::iInsensitivityAccent, true);
        } else if (IsKeyword(w, e, "ACCENT_SENSITIVE")) {
            setBit(Table::iInsensitivityAccent, false);
        } else if (policy >= 0) {
            // Only a change between NO_DUPLICATES and one of the other policies conflicts. Going
            // from ALLOW_DUPLICATES to OVERWRITE_DUPLICATES on a re-opened table is accepted, and
            // the new policy then governs the entries read earlier too, because it is applied in
            // FinishTables.
            if (policy == Table::iDuplicatesDontAllow)
                conflict = !isNew && table.iDuplicates != Table::iDuplicatesDontAllow;
            else
                conflict = !isNew && table.iDuplicates == Table::iDuplicatesDontAllow;
            table.iDuplicates = policy;
        } else if (IsKeyword(w, e, "FIXED_LENGTH")) {
            const char* q = SkipWhiteSpace(e);
            int value = AtoI(q);
            // Zero cannot be a length: ReadTableSection takes an iFixedLength of 0 to mean that
            // lines are split at '='.
            if (value <= 0) return ERR_GRAMMAR_EXPECTING_NUMBER;
            iFixedLength = value;
            e = q;
        } else if (IsKeyword(w, e, "RESET")) {
            // Takes effect at once, on the entries read so far. iMaxWords and iMaxLength are not
            // lowered, so they are upper bounds rather than exact maxima.
            table.vEntries.clear();
        } else if (IsKeyword(w, e, "IFUSED")) {
            ifUsed = true;
        } else {
            // The unknown word is not consumed: p still points behind the previous option, and the
            // caller finds the word at pos.
            break;
        }
        p = e;
    }
    pos = p;
    if (conflict) {
        SetExtraInfo(table.sName);
        return ERR_GRAMMAR_DUP_TABLE_DEF;
    }
    // IFUSED drops only a table that this header has created, which is the last one in the vector.
    // The -1 makes ReadTableSection check the entries without storing them. A table that existed
    // before is simply extended.
    if (ifUsed && isNew) {
        tables.pop_back();
        iCurrentTable = -1;
    } else {
        iCurrentTable = index;
    }
    return 0;
}

// Reads one entry line in one of three forms: split after a fixed number of characters, split at
// '=', or a word alone. Repeated words are accepted here and dealt with in FinishTables.
int GrammarReader::ReadTableSection(const char*& pos) {
    const char* line = pos;
    const char* end = line + std::strlen(line);
    const char* wordEnd;
    const char* abbr = nullptr;
    const char* abbrEnd = nullptr;
    if (iFixedLength > 0) {
        // With a length of 3, "abcXYZ" gives the word "abc" and the abbreviation "XYZ". Neither
        // part is trimmed, and a line of three characters or fewer is an error.
        const char* split = AfterCharacters(line, iFixedLength, bUtf8);
        if (!split) return ERR_GRAMMAR_NO_ABBR;
        wordEnd = split;
        abbr = split;
        abbrEnd = end;
    } else if (const char* eq = std::strchr(line, '=')) {
        // The first '=' splits the line, so an abbreviation may contain '=' but a word may not.
        // "street = st" gives "street" and "st".
        wordEnd = TrimEnd(line, eq);
        if (wordEnd == line) return ERR_GRAMMAR_NO_WORD;
        abbr = SkipWhiteSpace(eq + 1);
        abbrEnd = TrimEnd(abbr, end);
        if (abbrEnd == abbr) return ERR_GRAMMAR_NO_ABBR;
    } else {
        wordEnd = TrimEnd(line, end);
    }
    size_t wordLength = static_cast<size_t>(wordEnd - line);
    pos = end;

    if (iCurrentTable < 0) {
        // A table dropped by "IFUSED": the entry is only checked.
        std::wstring wide;
        if (bUtf8 && (!ReadUtf8String(wide, line, static_cast<unsigned long>(wordLength)) ||
                      (abbr && !ReadUtf8String(wide, abbr, static_cast<unsigned long>(abbrEnd - abbr)))))
            return ERR_GRAMMAR_INVALID_CHARACTER;
        return 0;
    }

    Table& table = pGrammar.vTables[static_cast<size_t>(iCurrentTable)];
    WordAbbr entry;
    // The insensitivity flags of the table are passed for the word only; the abbreviation is
    // stored with 0.
    int rc = AddToStringList_NoDupeCheck(entry.pWord, line, wordLength, table.iFlags);
    if (rc) return rc;
    if (abbr) {
        rc = AddToStringList_NoDupeCheck(entry.pAbbr, abbr, static_cast<size_t>(abbrEnd - abbr), 0);
        if (rc) return rc;
    }
    int words = CountWords(entry.pWord);
    if (words == 0) {
        SetExtraInfo(line);
        return ERR_GRAMMAR_DOUBLE_SPACING;
    }
    table.vEntries.push_back(entry);
    if (words > table.iMaxWords) table.iMaxWords = words;
    if (wordLength > table.iMaxLength) table.iMaxLength = wordLength;
    return 0;
}

// Sorts each table, settles repeated words by the table's policy and builds the search index. It
// has to run after the last entry is read, because the index holds positions in vEntries that a
// later insertion or sort would make stale. The first table that fails ends the pass, leaving the
// following ones unprocessed.
int GrammarReader::FinishTables() {
    bool quiet = pGrammar.HasEncryptedSection();
    for (Table& table : pGrammar.vTables) {
        std::vector<WordAbbr>& entries = table.vEntries;
        // These two policies depend on reading order: equal entries must stay in the order read,
        // so that the last or the first can be picked below. The other policies do not need it.
        if (table.iDuplicates == Table::iDuplicatesOverwrite || table.iDuplicates == Table::iDuplicatesIgnore)
            std::stable_sort(entries.begin(), entries.end());
        else
            std::sort(entries.begin(), entries.end());

        std::vector<WordAbbr> kept;
        kept.reserve(entries.size());
        std::string firstDuplicate;
        bool duplicates = false;
        auto duplicate = [&](const WordAbbr& entry) {
            std::string word = WideToUtf8(entry.Word());
            if (!quiet) std::fprintf(stderr, "%s\n", word.c_str());
            if (!duplicates) firstDuplicate = word;
            duplicates = true;
        };

        // Equal entries are adjacent after the sort, so i to j - 1 is one group. For a, a, b the
        // groups are 0 to 1 and then 2 alone.
        for (size_t i = 0; i < entries.size();) {
            size_t j = i + 1;
            while (j < entries.size() && entries[j] == entries[i]) ++j;
            switch (table.iDuplicates) {
                case Table::iDuplicatesDontAllow:
                    kept.push_back(entries[i]);
                    for (size_t k = i + 1; k < j; ++k) duplicate(entries[k]);
                    break;
                case Table::iDuplicatesAllow:
                    kept.push_back(entries[i]);
                    for (size_t k = i + 1; k < j; ++k) {
                        // Even when duplicates are allowed, the abbreviations must agree:
                        // "st=street" twice is kept once, while "st=street" with "st=saint" is
                        // reported as an error.
                        if (std::wcscmp(entries[k].Abbr(), entries[i].Abbr()) == 0) {
                            if ((iDebugFlags & kDebugVerbose) && !quiet)
                                std::printf("HINT: Duplicate in table '%s': '%s'\n", table.sName,
                                            WideToUtf8(entries[k].Word()).c_str());
                        } else {
                            duplicate(entries[k]);
                        }
                    }
                    break;
                case Table::iDuplicatesOverwrite:
                    // The stable sort makes this the entry read last.
                    kept.push_back(entries[j - 1]);
                    break;
                case Table::iDuplicatesIgnore:
                case Table::iDuplicatesRandom:
                    kept.push_back(entries[i]);
                    break;
                case Table::iDuplicatesRemove: {
                    // A word whose abbreviations differ is removed altogether, not reduced to one
                    // entry. Identical repeats still leave one.
                    bool same = true;
                    for (size_t k = i + 1; k < j && same; ++k)
                        same = std::wcscmp(entries[k].Abbr(), entries[i].Abbr()) == 0;
                    if (same) kept.push_back(entries[i]);
                    break;
                }
                default:
                    return ERR_SYS_SWITCH;
            }
            i = j;
        }

        // Tested after the whole table has been scanned, so that every duplicate in it is printed;
        // the extra info names only the first.
        if (duplicates) {
            if (!quiet) std::fprintf(stderr, "The above duplicate(s) found in table: %s\n\n", table.sName);
            std::string extra = std::string(table.sName) + ": " + firstDuplicate;
            SetExtraInfo(extra.c_str());
            return ERR_GRAMMAR_DUPLICATES_IN_TABLE;
        }
        entries.swap(kept);

        // The middle entries go in first, so that the tree stays balanced.
        table.tIndex->Cleanup();
        // s becomes the smallest power of two above n, and each pass halves the step. For n = 5, s
        // starts at 8 and the order is 3, then 1, then 0, 2, 4: each position once. An empty table
        // leaves s at 1 and inserts nothing.
        size_t n = entries.size();
        size_t s = 1;
        while (s <= n) s *= 2;
        for (; s > 1; s /= 2)
            for (size_t i = s / 2 - 1; i < n; i += s)
                if (!table.tIndex->Insert(entries[i].Word(), static_cast<int>(i)))
                    return ERR_GRAMMAR_STRING_POOL;
    }
    return 0;
}

// Linear search by exact comparison, so the list need not be sorted. Returns list.end() when the
// word is absent.
std::vector<WordAbbr>::const_iterator GrammarReader::FindInWordAbbrVector(const std::vector<WordAbbr>& list,
                                                                          const char* text) {
    std::wstring word;
    AnsiToString(word, text);
    return std::find_if(list.begin(), list.end(),
                        [&](const WordAbbr& entry) { return word == entry.Word(); });
}

// Writes the entries as "word=abbreviation", each ended by a zero, with one more zero after the
// last. The block comes from malloc and the caller must release it with free. An encrypted grammar
// or an unknown name returns 0 with *text null, so the return code alone does not show that there
// is a dump.
int CGrammar::DumpTable(char** text, const char* name) const {
    *text = nullptr;
    if (HasEncryptedSection()) return 0;
    const Table* table = nullptr;
    for (const Table& t : vTables)
        if (std::strcmp(t.sName, name) == 0) {
            table = &t;
            break;
        }
    if (!table) return 0;

    std::string dump;
    for (const WordAbbr& entry : table->vEntries) {
        dump += WideToUtf8(entry.Word());
        dump += '=';
        dump += WideToUtf8(entry.Abbr());
        dump += '\0';
    }
    dump += '\0';
    // The size already counts the closing zero, so it is at least 1 even for an empty table.
    char* block = static_cast<char*>(std::malloc(dump.size()));
    if (!block) return ERR_GRAMMAR_STRING_POOL;
    std::memcpy(block, dump.data(), dump.size());
    *text = block;
    return 0;
}
