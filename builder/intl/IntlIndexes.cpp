/*
 * Builds the search indexes of an international reference file from its QZDB3 databases, one
 * builder per kind of index. BuildArfIndex picks the builder from the spec entry; the menu and
 * spec file functions at the end only gather entries and pass them to it. A builder opens its
 * databases, finds its fields, walks the records from 1 upwards and hands keys with record numbers
 * to an index writer. The output goes through WriteIndexFile, so a failed build is discarded and
 * not put in place. Functions return 0 for success, and the first error code stops the work.
 * Builders that follow parent links or runs of equal values rely on the record order of the
 * databases.
 */
#include "builder/intl/IntlIndexes.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "builder/columndb/TinIndexWriter.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/IniFile.h"
#include "builder/frame/OutputStage.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/columndb/Db3Browser.h"
#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "datafiles/Db3File.h"
#include "datafiles/DbIndex.h"
#include "datafiles/HashIndex.h"

namespace {

// The database file of a name in an index definition ("Locality", "x.qzdb").
std::string DatabaseFile(const std::string& name) {
    size_t n = name.size();
    // The ending is matched in any letter case and the name then returned as it is, so a name may
    // pass through here twice without gaining a second ending. IndexSingleDb3File stores such a
    // full name as the key file.
    if (n >= 5 && strcasecmp(name.c_str() + n - 5, ".qzdb") == 0) return name;
    return name + ".qzdb";
}

int OpenDatabase(Db3File& db, const std::string& name) {
    // Starts empty because it is printed even when no path was found and Open was not called.
    char error[256] = "";
    std::string path = OutputStage::ReadPath(DatabaseFile(name));
    // In memory: every record is read, most of them once.
    int rc = path.empty() ? 4025 : db.Open(path.c_str(), OpenPafType_Memory, error, sizeof error);
    if (rc) fprintf(stderr, "Error %d in opening %s file: %s\n", rc, name.c_str(), error);
    return rc;
}

// The database and the number of one of its fields.
struct Source {
    Db3File db;
    int field = 0;
    // Stays 0 until Open succeeds in opening the database, so builders with an optional second
    // file use a zero count to mean there is nothing to read from it.
    int count = 0;
    int Open(const std::string& file, const std::string& name) {
        if (int rc = OpenDatabase(db, file)) return rc;
        count = static_cast<int>(db.RecordCount());
        return FindDb3Field(db, file, name, field);
    }
};

// Makes the text that is shown on the console and stored in the index. A list of keys takes
// precedence over the single field and names the file once, as in "Group.Name,Alias"; otherwise
// each further file adds its own part, as in "Locality.Name,Group.Name".
std::string Description(const ArfIndexSpec& e) {
    if (!e.Keys.empty()) {
        std::string d = e.KeyFile + ".";
        for (size_t i = 0; i < e.Keys.size(); ++i) d += (i ? "," : "") + e.Keys[i];
        return d;
    }
    std::string d = e.KeyFile + "." + e.KeyField;
    if (!e.SecondFile.empty()) d += "," + e.SecondFile + "." + e.SecondField;
    if (!e.Key2File.empty()) d += "," + e.Key2File + "." + e.Key2Field;
    return d;
}

// Reads every record of a database in order: take(record number, holder).
template <class Take>
int ForEachDb3Record(Db3File& db, const char* label, Take take) {
    // One holder serves the whole loop and is refilled by each read, so a callback must copy any
    // text it wants to keep beyond its own call.
    Db3RecordHolder holder;
    int n = static_cast<int>(db.RecordCount());
    ProgressDisplay progress(label);
    for (int r = 1; r <= n; ++r) {
        if (int rc = db.ReadRecord(r, holder)) return rc;
        // A nonzero result from the callback ends the walk at once and becomes the result here,
        // which is how a failed insert reaches the builder.
        if (int rc = take(r, holder)) return rc;
        progress.Show(r);
    }
    progress.Final(n);
    return 0;
}

// Writes an index file under its temporary name and puts it in place.
template <class Write>
int WriteIndexFile(const std::string& target, Write write) {
    // The callback gets the temporary path and must have closed the file when it returns, since
    // Finish follows directly. The builders ensure this by keeping their HashIndex or FILE local
    // to the callback.
    std::string temp = OutputStage::WritePath(target);
    int rc = write(temp);
    if (rc) {
        // Drops the partial output, and the callback's own error code is kept as the result.
        OutputStage::Discard(target);
        return rc;
    }
    return OutputStage::Finish(target) == 0 ? 0 : ERR_INTL_OPEN_WRITE;
}

// Splits at blanks only. Runs of blanks and blanks at either end give no empty words: in "A  B"
// the second blank is found at its own start position, so nothing is pushed for it.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t blank = text.find(' ', start);
        if (blank == std::string::npos) blank = text.size();
        if (blank > start) words.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
    return words;
}

// Keeps just the lowest bytes of the value, most significant first. A negative number cast to
// unsigned therefore comes out in two's complement: -5 in 2 bytes is FF FB. Big-endian keys also
// sort bytewise in numeric order, which the integer lookup index depends on. The caller must
// choose enough bytes, as higher ones are dropped silently.
void PutBigEndian(unsigned char* p, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) p[bytes - 1 - i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

// The digit 0, lower-case letters and all other bytes, including the terminator of an empty text,
// fall into class 0, which BuildFirstCharIndex skips. The classes 1 to 35 need 70 bytes as 16-bit
// positions, which leaves the last 2 bytes of its 72-byte record for the child count.
int FirstCharClass(unsigned char c) {
    if (c >= '1' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 0;
}

// Collects a pair of normalised text and record number for each non-empty field, then lets
// CreateTinIndex write them all. The key fields come from the Keys list, or from KeyField if the
// list is empty. A record with several filled fields enters once per field under the same number.
int BuildTolerantStringIndex(const ArfIndexSpec& e) {
    std::string description = Description(e);
    fprintf(stderr, "Creating index on %s ...\n", description.c_str());
    Db3File keyDb;
    if (int rc = OpenDatabase(keyDb, e.KeyFile)) return rc;
    std::vector<int> fields;
    for (const std::string& name : e.Keys.empty() ? std::vector<std::string>{e.KeyField} : e.Keys) {
        int number = 0;
        if (int rc = FindDb3Field(keyDb, e.KeyFile, name, number)) return rc;
        fields.push_back(number);
    }
    int nK = static_cast<int>(keyDb.RecordCount()), nK2 = 0;
    Source second;
    if (!e.Key2File.empty()) {
        if (int rc = second.Open(e.Key2File, e.Key2Field)) return rc;
        nK2 = second.count;
    }
    std::vector<StringInt> entries;
    // An upper bound, as empty keys are left out; it avoids regrowing the array during the walk.
    entries.reserve(static_cast<size_t>(nK) * fields.size() + static_cast<size_t>(nK2));
    std::string text;
    int rc = ForEachDb3Record(keyDb, "Reading:", [&](int r, const Db3RecordHolder& h) {
        for (int f : fields) {
            text = h[f];
            NormaliseIndexKey(text);
            // Tested after normalising, because a text may become empty only then.
            if (!text.empty()) entries.push_back({text, r});
        }
        return 0;
    });
    if (rc) return rc;
    if (second.count)
        rc = ForEachDb3Record(second.db, "Reading:", [&](int r, const Db3RecordHolder& h) {
            text = h[second.field];
            NormaliseIndexKey(text);
            // Negated numbers tell the second file's records from the first's: record 7 of the
            // second file is stored as -7. Record numbers start at 1, so no value is ambiguous.
            if (!text.empty()) entries.push_back({text, -r});
            return 0;
        });
    if (rc) return rc;
    if (entries.empty()) {
        fprintf(stderr, "No values. Index not created: %s\n", e.OutputName.c_str());
        // With no values an index of that name is removed instead of being written, and the build
        // counts as a success, so a run over several indexes goes on.
        OutputStage::Remove(e.OutputName);
        return 0;
    }
    fprintf(stderr, "Indexing ...\n");
    int n = static_cast<int>(entries.size());
    return WriteIndexFile(e.OutputName, [&](const std::string& path) {
        return CreateTinIndex(path.c_str(), entries.data(), n, std::max(nK, nK2), description.c_str());
    });
}

// Like the string index, but each word of a field becomes a key of its own. The fields come from
// Keys alone; KeyField is not consulted. A word that occurs twice in a record is entered twice.
int BuildTolerantWordsIndex(const ArfIndexSpec& e) {
    std::string description = Description(e);
    fprintf(stderr, "Creating index on %s\n", description.c_str());
    Db3File db;
    if (int rc = OpenDatabase(db, e.KeyFile)) return rc;
    std::vector<int> fields;
    for (const std::string& name : e.Keys) {
        int number = 0;
        if (int rc = FindDb3Field(db, e.KeyFile, name, number)) return rc;
        fields.push_back(number);
    }
    int n = static_cast<int>(db.RecordCount());
    std::vector<StringInt> entries;
    entries.reserve(static_cast<size_t>(n));
    std::string text;
    int rc = ForEachDb3Record(db, "Processing", [&](int r, const Db3RecordHolder& h) {
        for (int f : fields) {
            text = h[f];
            NormaliseIndexKey(text);
            std::vector<std::string> words = Words(text);
            for (size_t k = 0; k < words.size(); ++k) {
                const std::string& w = words[k];
                if (ContainsWord(w, e.SkipWords)) continue;
                // One digit anywhere is enough to drop a word, so "A1" goes as well as "12".
                if (e.SkipNumericWords && w.find_first_of("0123456789") != std::string::npos) continue;
                // The position k counts every word of the normalised text, including those dropped
                // by the tests above, so only the true first word of each field is skipped here.
                if (e.SkipFirstWord && k == 0) continue;
                entries.push_back({w, r});
            }
        }
        return 0;
    });
    if (rc) return rc;
    fprintf(stderr, "\nCreating index. May take some time...\n");
    int count = static_cast<int>(entries.size());
    return WriteIndexFile(e.OutputName, [&](const std::string& path) {
        return CreateTinIndex(path.c_str(), entries.data(), count, n, description.c_str());
    });
}

// Hashes the stored text without normalising it. With one file the value is the record number;
// with two, the lowest bit tells the file: record 7 gives 14 from the first and 15 from the
// second, and halving either gives 7 back. Non-unique keys take a longer route, gathered and
// sorted in memory before the index is begun.
int BuildGeneralIndex(const ArfIndexSpec& e) {
    std::string description = Description(e);
    fprintf(stderr, "Creating index on %s ...\n", description.c_str());
    Source first, second;
    if (int rc = first.Open(e.KeyFile, e.KeyField)) return rc;
    if (!e.Key2File.empty())
        if (int rc = second.Open(e.Key2File, e.Key2Field)) return rc;
    const uint64_t nK = static_cast<uint64_t>(first.count), nK2 = static_cast<uint64_t>(second.count);
    // The highest value that can be inserted. With 10 and 4 records it is 2 * 10 + 1 = 21, which
    // covers the even values of one file and the odd values of the other.
    const uint64_t largest = nK2 > 0 ? 2 * std::max(nK, nK2) + 1 : nK;
    return WriteIndexFile(e.OutputName, [&](const std::string& path) {
        HashIndex index;
        // Keys that are mostly unique can go straight into the index while reading, so it is begun
        // here; for the other case it is begun only after the different keys have been counted.
        if (!e.ManySameKeyValues)
            if (int rc = index.BeginCreate(path.c_str(), largest, static_cast<uint32_t>(nK + nK2))) return rc;
        // Keeps equal keys next to each other, so a change of key can be seen by comparing
        // neighbours, and keeps equal keys in insertion order: ascending records, the first file
        // before the second.
        std::multimap<std::string, uint64_t> pairs;
        auto add = [&](const char* text, uint64_t value) {
            // Empty fields are not indexed and are not an error.
            if (!*text) return 0;
            if (e.ManySameKeyValues) {
                pairs.emplace(text, value);
                return 0;
            }
            return index.Insert(text, value);
        };
        int rc = ForEachDb3Record(first.db, "Reading:", [&](int r, const Db3RecordHolder& h) {
            return add(h[first.field], nK2 > 0 ? 2 * static_cast<uint64_t>(r) : static_cast<uint64_t>(r));
        });
        if (rc == 0 && nK2 > 0)
            rc = ForEachDb3Record(second.db, "Reading:", [&](int r, const Db3RecordHolder& h) {
                return add(h[second.field], 2 * static_cast<uint64_t>(r) + 1);
            });
        if (rc) return rc;
        if (e.ManySameKeyValues) {
            fprintf(stderr, "Couting unique values ...");
            uint32_t count = 1;
            const std::string* previous = nullptr;
            for (const auto& p : pairs) {
                if (!previous || p.first != *previous) ++count;
                // The address of a key inside the map stays valid throughout the loop, so no text
                // is copied.
                previous = &p.first;
            }
            fprintf(stderr, "\nAdding values to index...");
            if (int c = index.BeginCreateUsingList(path.c_str(), largest, static_cast<uint32_t>(nK + nK2), count))
                return c;
            for (const auto& p : pairs)
                if (int c = index.Insert(p.first.c_str(), p.second)) return c;
            fprintf(stderr, "\n");
        }
        fprintf(stderr, "Indexing ...\n");
        return index.EndCreate(description.c_str(), 0, 0, nullptr, 0);
    });
}

// Serves a field by whose value the file is already sorted: only the first record of each run of
// equal values is indexed, and a reader goes on from there. For A, A, B in records 1 to 3 it
// stores A as 1 and B as 3. The file is read twice, because the index needs the count of runs
// before the first insert. Only neighbours are compared, so in an unsorted file a returning value
// would be inserted again.
int BuildFirstOccurrenceIndex(const ArfIndexSpec& e) {
    Source key;
    if (int rc = key.Open(e.KeyFile, e.KeyField)) return rc;
    fprintf(stderr, "Scanning '%s' file for unique values\n", e.KeyFile.c_str());
    uint32_t count = 1;
    std::string previous;
    int rc = ForEachDb3Record(key.db, "Reading:", [&](int, const Db3RecordHolder& h) {
        if (previous != h[key.field]) {
            ++count;
            previous = h[key.field];
        }
        return 0;
    });
    if (rc) return rc;
    int n = key.count;
    // Small files multiply first, in 64 bits, to keep precision: 51 of 250 gives 5100 / 250 = 20.
    // Above 10000 records n / 100 is at least 100, so dividing by it loses little. An empty file
    // is given 100 to avoid dividing by zero.
    int percent = n == 0 ? 100 : n <= 10000 ? static_cast<int>(count * 100LL / n) : static_cast<int>(count / (n / 100));
    fprintf(stderr, "Unique values: %u / %d (%d%%)\n", count, n, percent);
    std::string description = Description(e);
    fprintf(stderr, "Creating index on %s ...\n", description.c_str());
    return WriteIndexFile(e.OutputName, [&](const std::string& path) {
        HashIndex index;
        if (int c = index.BeginCreate(path.c_str(), static_cast<uint64_t>(n), count)) return c;
        // Still holds the last value of the first pass. Without clearing it, a file with a single
        // value throughout would get no entry at all.
        previous.clear();
        int c = ForEachDb3Record(key.db, "Reading:", [&](int r, const Db3RecordHolder& h) {
            if (previous == h[key.field]) return 0;
            previous = h[key.field];
            return index.Insert(previous.c_str(), static_cast<uint64_t>(r));
        });
        if (c) return c;
        fprintf(stderr, "Indexing ...\n");
        return index.EndCreate(description.c_str(), 0, 0, nullptr, 0);
    });
}

// Indexes each locality text joined by a tab with the text of each of its groups. A locality's
// groups are the consecutive records from its FirstGroupRecno up to that of the next locality, so
// both files must be in matching order. Other file pairs are refused.
int BuildLocalityGroupIndex(const ArfIndexSpec& e) {
    if (strcasecmp(e.KeyFile.c_str(), "Locality") != 0 || strcasecmp(e.SecondFile.c_str(), "Group") != 0) {
        fprintf(stderr, "Currently multiple field index must be on Locality.?,Group.?\n");
        return ERR_INTL_NO_PLACE;
    }
    std::string description = Description(e);
    fprintf(stderr, "Creating index on %s ...\n", description.c_str());
    Source locality, group;
    if (int rc = locality.Open(e.KeyFile, e.KeyField)) return rc;
    int link = 0;
    if (int rc = FindDb3Field(locality.db, e.KeyFile, "FirstGroupRecno", link)) return rc;
    if (int rc = group.Open(e.SecondFile, e.SecondField)) return rc;
    const uint64_t nL = static_cast<uint64_t>(locality.count), nG = static_cast<uint64_t>(group.count);
    return WriteIndexFile(e.OutputName, [&](const std::string& path) {
        HashIndex index;
        // Values are below (nL + 1) * (nG + 1), since the largest possible one is nL * (nG + 1) +
        // nG. The number of groups bounds the keys as long as each group belongs to one locality.
        if (int rc = index.BeginCreate(path.c_str(), (nL + 1) * (nG + 1), static_cast<uint32_t>(nG))) return rc;
        Db3RecordHolder holders[2], child;
        // Two holders take turns: the next locality is read ahead to learn where the current one's
        // groups end, then becomes the current one by a swap of pointers, so each locality is read
        // once.
        Db3RecordHolder* current = &holders[0];
        Db3RecordHolder* next = &holders[1];
        if (nL > 0)
            if (int rc = locality.db.ReadRecord(1, *current)) return rc;
        ProgressDisplay progress("Progress:", ProgressDisplay::Count, 100);
        std::string x, pair;
        for (uint64_t i = 1; i <= nL; ++i) {
            int64_t first = atoll((*current)[link]);
            // The last locality has no successor, so its groups run to the end of the group file.
            int64_t end = static_cast<int64_t>(nG) + 1;
            if (i < nL) {
                if (int rc = locality.db.ReadRecord(static_cast<int>(i + 1), *next)) return rc;
                end = atoll((*next)[link]);
            }
            x = (*current)[locality.field];
            if (!x.empty())
                for (int64_t j = first; j < end && j >= 1 && j <= static_cast<int64_t>(nG); ++j) {
                    if (int rc = group.db.ReadRecord(static_cast<int>(j), child)) return rc;
                    const char* y = child[group.field];
                    if (!*y) continue;
                    pair = x + "\t" + y;
                    // Both numbers can be recovered, because j is at most nG: with 9 groups,
                    // locality 3 and group 4 give 3 * 10 + 4 = 34, and dividing by 10 gives 3 with
                    // remainder 4.
                    if (int rc = index.Insert(pair.c_str(), i * (nG + 1) + static_cast<uint64_t>(j))) return rc;
                }
            std::swap(current, next);
            progress.Show(static_cast<long>(i));
        }
        progress.Final(static_cast<long>(nL));
        return index.EndCreate(description.c_str(), 0, 1, nullptr, 0);
    });
}

// Works in two stages. Key and value pairs go into a temporary DbIndex, which sorts them into a
// file of fixed-size records; that file is then read twice, first to write the slot table and then
// to append the values. A lookup of key s finds its values between the counts in slots s - 1 and
// s, from 0 for key 0.
int BuildIntegerLookupIndex(const ArfIndexSpec& e) {
    if (e.Key2File.empty())
        fprintf(stderr, "Creating index on %s.%s ...\n", e.KeyFile.c_str(), e.KeyField.c_str());
    else
        fprintf(stderr, "Creating index on %s.%s & %s.%s...\n", e.KeyFile.c_str(), e.KeyField.c_str(),
                e.Key2File.c_str(), e.Key2Field.c_str());
    Source key, second;
    if (int rc = key.Open(e.KeyFile, e.KeyField)) return rc;
    // The slots follow the field's decimal digits (its longest text).
    int w = static_cast<int>(key.db.FieldSize(key.field));
    if (!e.Key2File.empty()) {
        if (int rc = second.Open(e.Key2File, e.Key2Field)) return rc;
        int w2 = static_cast<int>(second.db.FieldSize(second.field));
        // Both files share one slot table, whose size follows from the number of digits.
        if (w2 != w) {
            fprintf(stderr, "Fields not same size: %d %d\n", w, w2);
            return ERR_INTL_FIELD_SIZES;
        }
    }
    if (w > 9) {
        fprintf(stderr, "Field '%s' has %d digits: too many for an IntegerLookup index\n", e.KeyField.c_str(), w);
        return ERR_INTL_INVALID;
    }
    uint64_t slots = 1;
    for (int i = 0; i < w; ++i) slots *= 10;
    const int K = static_cast<int>(BytesNeeded(slots));
    const uint64_t entries = static_cast<uint64_t>(key.count) + static_cast<uint64_t>(second.count);
    // A slot holds a running count of up to all entries in K bytes. With 2 digits there are 100
    // slots of 1 byte, so 300 entries, which need 2 bytes, are refused.
    if (BytesNeeded(entries) > static_cast<unsigned>(K)) {
        fprintf(stderr, "Too many records (%llu) for an IntegerLookup index on %d digits\n",
                static_cast<unsigned long long>(entries), w);
        return ERR_INTL_INVALID;
    }
    // Record numbers of the second file are negated: the value must then hold a sign.
    int V = static_cast<int>(BytesNeeded(static_cast<uint64_t>(key.count)));
    if (second.count) {
        V = 1;
        while (static_cast<uint64_t>(std::max(key.count, second.count)) > (1ULL << (8 * V - 1)) - 1) ++V;
    }
    if (V == 0) V = 1;
    DbIndex work("tmp/Idx", 1, static_cast<unsigned>(K), static_cast<unsigned>(V), DbIndex::duplicates_allowed, 100);
    // Clears away a work file left by an earlier run before a new one is created.
    unlink(work.IndexFileName());
    if (int rc = work.OpenCreate(16777216, 0)) {
        fprintf(stderr, "Error %d in opening index '%s'\n", rc, work.IndexFileName());
        return rc;
    }
    std::vector<unsigned char> k(static_cast<size_t>(K)), v(static_cast<size_t>(V));
    long skipped = 0;
    auto add = [&](const char* text, int64_t value) {
        // Text without a leading number reads as 0 and so is entered under key 0. Keys outside the
        // table are counted and logged later, and don't fail the build.
        long long number = atoll(text);
        if (number < 0 || static_cast<uint64_t>(number) >= slots) {
            ++skipped;
            return 0;
        }
        PutBigEndian(k.data(), static_cast<uint64_t>(number), K);
        PutBigEndian(v.data(), static_cast<uint64_t>(value), V);
        return work.AddRec(k.data(), v.data());
    };
    int rc = ForEachDb3Record(key.db, "Reading:", [&](int r, const Db3RecordHolder& h) { return add(h[key.field], r); });
    if (rc == 0 && second.count)
        rc = ForEachDb3Record(second.db, "Reading:", [&](int r, const Db3RecordHolder& h) {
            return add(h[second.field], -static_cast<int64_t>(r));
        });
    if (rc) return rc;
    if (skipped) WriteErrorLog(StringPrintf("%ld keys outside 0 to %llu not indexed in %s", skipped,
                                            static_cast<unsigned long long>(slots - 1), e.OutputName.c_str()));
    if (int c = work.EndCreate(DbIndex::create_sorted_file, nullptr)) return c;
    fprintf(stderr, " writing index...\n");
    // From here on the name is used for the sorted file, which is read as bare records of K key
    // bytes followed by V value bytes.
    std::string sorted = work.IndexFileName();
    rc = WriteIndexFile(e.OutputName, [&](const std::string& path) {
        FILE* out = fopen(path.c_str(), "wb");
        if (!out) {
            perror(e.OutputName.c_str());
            return ERR_INTL_OPEN_WRITE;
        }
        // No entry at all: the sorted file was never written.
        FILE* in = FileExists_(sorted.c_str()) ? fopen(sorted.c_str(), "rb") : nullptr;
        // Tells a file that exists but can't be opened, which is an error, from one that is
        // absent, which gives a table of zeros and no values.
        if (!in && FileExists_(sorted.c_str())) {
            fclose(out);
            return ERR_INTL_OPEN_READ;
        }
        std::vector<unsigned char> record(static_cast<size_t>(K + V)), slot(static_cast<size_t>(K));
        // c is the next slot to write and p the number of entries passed so far.
        uint64_t c = 0, p = 0;
        bool ok = true;
        auto writeSlot = [&](uint64_t value) {
            PutBigEndian(slot.data(), value, K);
            // Once a write fails, ok stays false and later writes are skipped; the result is
            // checked at the end.
            ok = ok && fwrite(slot.data(), 1, slot.size(), out) == slot.size();
        };
        while (in && fread(record.data(), 1, record.size(), in) == record.size()) {
            uint64_t number = 0;
            for (int i = 0; i < K; ++i) number = number << 8 | record[static_cast<size_t>(i)];
            // Writes the slots below this key before counting the entry itself. For keys 3, 3, 5,
            // slots 0 to 2 get 0, slots 3 and 4 get 2, and the slots from 5 on get 3. A repeated
            // key writes no slot.
            for (; c < number; ++c) writeSlot(p);
            ++p;
        }
        if (in && ferror(in)) {
            perror("fread");
            fclose(in);
            fclose(out);
            return ERR_INTL_READ;
        }
        // Slots from the highest key upwards all hold the total, so the table has its full length
        // whatever keys occur.
        for (; c < slots; ++c) writeSlot(p);
        if (in) {
            // The values must follow the complete table, hence the second pass; the file's order
            // already groups them by key.
            rewind(in);
            while (fread(record.data(), 1, record.size(), in) == record.size())
                ok = ok && fwrite(record.data() + K, 1, static_cast<size_t>(V), out) == static_cast<size_t>(V);
            if (ferror(in)) ok = false;
            fclose(in);
        }
        // Buffered data may fail to reach the disk only at closing, so this result counts as well.
        if (fclose(out) != 0) ok = false;
        return ok ? 0 : ERR_INTL_OPEN_WRITE;
    });
    fprintf(stderr, "Done.\n");
    // Runs whether the output succeeded or not, so the sorted file isn't left behind.
    if (FileExists_(sorted.c_str())) DeleteTempFile(sorted.c_str(), false);
    return rc;
}

// Writes one fixed-size record per parent, so a parent's record lies at 72 times its number, the
// header taking the place of record 0. Children of a parent are consecutive and expected in order
// of their key. Only Group under Locality and Point under Group are known; any other key file is
// refused.
int BuildFirstCharIndex(const ArfIndexSpec& e) {
    fprintf(stderr, "Creating index on first character of %s.%s ...\n", e.KeyFile.c_str(), e.KeyField.c_str());
    Source child;
    if (int rc = child.Open(e.KeyFile, e.KeyField)) return rc;
    std::string parentFile, linkField;
    if (strcasecmp(e.KeyFile.c_str(), "Group") == 0) {
        parentFile = "Locality";
        linkField = "FirstGroupRecno";
    } else if (strcasecmp(e.KeyFile.c_str(), "Point") == 0) {
        parentFile = "Group";
        linkField = "FirstPointRecno";
    } else {
        return ERR_INTL_NO_PLACE;
    }
    Source parent;
    if (int rc = parent.Open(parentFile, linkField)) return rc;
    return WriteIndexFile(e.OutputName, [&](const std::string& path) {
        FILE* out = fopen(path.c_str(), "wb");
        if (!out) {
            perror(e.OutputName.c_str());
            return ERR_INTL_OPEN_WRITE;
        }
        unsigned char header[72] = {};
        // Copies 6 bytes so that the terminating zero is included.
        memcpy(header, "QzFci", 6);
        PutBigEndian(header + 6, 1, 2);
        PutBigEndian(header + 8, 72, 2);
        std::string field = e.KeyField.substr(0, 61);
        std::string description = e.KeyFile + "." + field;
        // Cuts the description to the 62 bytes left in the header; a shorter one is padded by the
        // zeros already there.
        memcpy(header + 10, description.data(), std::min<size_t>(description.size(), 62));
        bool ok = fwrite(header, 1, 72, out) == 72;
        const int nP = parent.count, nC = child.count;
        Db3RecordHolder holders[2], kid;
        Db3RecordHolder* current = &holders[0];
        Db3RecordHolder* next = &holders[1];
        int rc = nP > 0 ? parent.db.ReadRecord(1, *current) : 0;
        int largestCount = 0, largestCountParent = 0, largestGap = 0, largestGapParent = 0;
        ProgressDisplay progress("Progress:", ProgressDisplay::Count, 100);
        for (int p = 1; p <= nP && rc == 0 && ok; ++p) {
            long long first = atoll((*current)[parent.field]);
            long long end = nC + 1;
            if (p < nP) {
                if ((rc = parent.db.ReadRecord(p + 1, *next)) != 0) break;
                end = atoll((*next)[parent.field]);
            }
            // Zeroed for each parent. Positions start at 1, so a 0 left in a class means that no
            // child begins with it.
            unsigned char record[72] = {};
            int lastClass = 0, previousStart = 0;
            for (long long k = first; k < end && rc == 0; ++k) {
                if (k < 1 || k > nC) break;
                if ((rc = child.db.ReadRecord(static_cast<int>(k), kid)) != 0) break;
                int c = FirstCharClass(static_cast<unsigned char>(kid[child.field][0]));
                // Only the start of a run is recorded. Children of class 0 are passed over without
                // ending the current run.
                if (c == 0 || c == lastClass) continue;
                lastClass = c;
                // Relative to the parent's first child, which has position 1. If children 101 to
                // 103 begin with A and 104 with B, class 10 gets 1 and class 11 gets 4.
                long long position = k - first + 1;
                // Positions are stored in 16 bits, so a larger one fails the whole index and isn't
                // cut short.
                if (position > 65535) {
                    fprintf(stderr, "FCI index offset too big: %lld. %s record number: %d", position,
                            parentFile.c_str(), p);
                    rc = ERR_INTL_FCI_OFFSET;
                    break;
                }
                PutBigEndian(record + 2 * (c - 1), static_cast<uint64_t>(position), 2);
                if (position - previousStart > largestGap) {
                    largestGap = static_cast<int>(position - previousStart);
                    largestGapParent = p;
                }
                previousStart = static_cast<int>(position);
            }
            if (rc) break;
            long long count = end > first ? end - first : 0;
            if (count > 65535) {
                fprintf(stderr, "FCI index offset too big: %lld.%s record number: %d", count, parentFile.c_str(), p);
                rc = ERR_INTL_FCI_OFFSET;
                break;
            }
            // Lets a reader find the end of the last run, for which no later class gives a
            // position.
            PutBigEndian(record + 70, static_cast<uint64_t>(count), 2);
            if (count > largestCount) {
                largestCount = static_cast<int>(count);
                largestCountParent = p;
            }
            ok = fwrite(record, 1, 72, out) == 72;
            std::swap(current, next);
            progress.Show(p);
        }
        progress.Final(nP);
        if (fclose(out) != 0) ok = false;
        if (rc) return rc;
        if (!ok) return ERR_INTL_OPEN_WRITE;
        fprintf(stderr, "\nLargest Offset: %d (record %d)\n", largestCount, largestCountParent);
        fprintf(stderr, "Largest count: %d (record %d)\n", largestGap, largestGapParent);
        return 0;
    });
}

// For the general type, first-occurrence indexing is tested before the second file, so a spec with
// both set gets the first-occurrence index. Failures of all builders are logged here once, with
// the output name.
int BuildArfIndex(const ArfIndexSpec& e) {
    int rc;
    switch (e.IndexType) {
        case kTolerantString: rc = BuildTolerantStringIndex(e); break;
        case kIntegerLookup: rc = BuildIntegerLookupIndex(e); break;
        case kGeneral:
            rc = e.OnlyIndexFirstOccurrence ? BuildFirstOccurrenceIndex(e)
                 : e.SecondFile.empty()     ? BuildGeneralIndex(e)
                                            : BuildLocalityGroupIndex(e);
            break;
        case kFirstChar: rc = BuildFirstCharIndex(e); break;
        case kTolerantWords: rc = BuildTolerantWordsIndex(e); break;
        default:
            fprintf(stderr, "Unknown index type: %d\n", e.IndexType);
            rc = ERR_INTL_NO_PLACE;
    }
    if (rc) WriteLog("ERROR " + std::to_string(rc) + " in creating index " + e.OutputName);
    return rc;
}

int CreateIntArfIndexes(const InternationalArfSpec& spec, bool interactive) {
    if (interactive) {
        fprintf(stderr, "Which index to create:\n");
        for (size_t i = 0; i < spec.Indexes.size(); ++i)
            fprintf(stderr, "\t%2d. %s\n", static_cast<int>(i) + 1, spec.Indexes[i].OutputName.c_str());
        fprintf(stderr, "\t *. All of the above\nChoice:");
        char answer[PATH_MAX];
        // No answer, or a choice outside the list, builds nothing and still returns 0.
        if (!ReadAnswer(answer)) return 0;
        if (answer[0] != '*') {
            int n = atoi(answer);
            if (n >= 1 && n <= static_cast<int>(spec.Indexes.size()))
                return BuildArfIndex(spec.Indexes[static_cast<size_t>(n) - 1]);
            return 0;
        }
    }
    // Stops at the first failure; indexes finished before it stay in place.
    for (const ArfIndexSpec& e : spec.Indexes)
        if (int rc = BuildArfIndex(e)) return rc;
    return 0;
}

int IndexSingleDb3File() {
    Db3File db;
    std::string name;
    if (int rc = OpenDb3Interactive(db, false, nullptr, &name)) return rc;
    ArfIndexSpec e;
    e.KeyFile = DatabaseFile(name);
    for (unsigned n = 1; n <= db.FieldCount(); ++n)
        fprintf(stderr, " %2d. %s (%s - %d)\n", n, db.FieldName(static_cast<int>(n)),
                Db3TypeName(static_cast<int>(db.FieldType(static_cast<int>(n)))),
                static_cast<int>(db.FieldSize(static_cast<int>(n))));
    fprintf(stderr, "Enter field name of number to index on: ");
    char answer[PATH_MAX];
    if (!ReadAnswer(answer) || !answer[0]) return -1;
    // A nonzero number selects by position; anything else is taken as a field name, which the
    // builder looks up later. A name that starts with a nonzero number would be read as a
    // position.
    int number = atoi(answer);
    if (number != 0) {
        if (number < 1 || number > static_cast<int>(db.FieldCount())) return -1;
        e.KeyField = db.FieldName(number);
    } else {
        e.KeyField = answer;
    }
    // The database was needed only to list its fields; the builder opens it again by name.
    db.Close();
    fprintf(stderr, "Choose the type of index to create.\n 1. Tolerant string index (TIN)\n 2. General index (HIN)\n"
                    " 3. On non-unique field by which file is already sorted\n:");
    if (!ReadAnswer(answer) || !answer[0]) return -1;
    int kind = atoi(answer);
    if (kind == 1 || strcasecmp(answer, "TIN") == 0) {
        e.IndexType = kTolerantString;
    } else if (kind == 2 || strcasecmp(answer, "HIN") == 0) {
        e.IndexType = kGeneral;
    } else if (kind == 3) {
        e.IndexType = kGeneral;
        e.OnlyIndexFirstOccurrence = true;
    } else {
        return -1;
    }
    fprintf(stderr, "Enter the (file) name of this index: ");
    if (!ReadAnswer(answer) || !answer[0]) return -1;
    e.OutputName = answer;
    fprintf(stderr, "Create index now? (Y/N):");
    if (!GetYesNo(false)) return -1;
    return BuildArfIndex(e);
}

int CreateIndexesFromSpecFile(const char* path) {
    if (!FileExists_(path)) {
        fprintf(stderr, "File doesn't exist: %s\n", path);
        return ERR_INTL_NO_SPEC;
    }
    IniFile ini;
    std::string error;
    if (int rc = ini.Read(path, &error)) {
        fprintf(stderr, "\n%s\n", error.c_str());
        return rc;
    }
    std::vector<ArfIndexSpec> entries;
    for (int n = 1;; ++n) {
        IniSection* section = ini.FindSection("Index" + std::to_string(n));
        // The first missing number ends the list: with Index1, Index2 and Index4, the last is not
        // read.
        if (!section) break;
        ArfIndexSpec e;
        // All sections are read before the first index is built, so an invalid one stops the run
        // with no output changed.
        if (int rc = e.Read(section)) return rc;
        entries.push_back(e);
    }
    for (const ArfIndexSpec& e : entries)
        if (int rc = BuildArfIndex(e)) return rc;
    return 0;
}
