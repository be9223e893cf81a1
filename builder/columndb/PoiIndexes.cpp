/*
 * Scans a points-of-interest database record by record and turns names, name words, positions or
 * field values into lookups whose values are record numbers, counted from 1. Each builder opens
 * the database through OpenPoi, derives its keys and hands them to one of two writers: WriteTin
 * takes a finished list of entries, while WriteHin asks a callback for the keys of one record at a
 * time. Both writers work on the path given by OutputStage and end in Finish or Discard, and a
 * nonzero code stops the build. IndexPoiFile puts a console dialogue in front of
 * CreatePoiFieldIndex.
 */
#include "builder/columndb/PoiIndexes.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "builder/columndb/TinIndexWriter.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/OutputStage.h"
#include "common/Portability.h"
#include "datafiles/Db3File.h"
#include "datafiles/HashIndex.h"

namespace {

// A character not listed here stays inside its word: "O'BRIEN" is one token, "KING-MAIN" two.
const char kSeparators[] = " &.,-()";
// Both sets hold upper-case words, so a token has to pass through Upper before it is looked up.
const std::set<std::string> kStopWords = {"BUS", "BY",       "FOR",     "NEAR", "OF", "OPP",
                                          "OPPOSITE", "OUTSIDE", "STOP", "THE", "RD"};
// These words are dropped only as the last kept word of a name; elsewhere in it they are indexed
// like others.
const std::set<std::string> kStreetTypes = {"AVE",   "AVENUE", "CRES", "CRESCENT", "DR",  "DRIVE",
                                            "DRV",   "HWY",    "LANE", "PDE",      "PL",  "PLACE",
                                            "RD",    "ROAD",   "ST",   "STREET",   "TCE"};

// The cast matters for bytes above 127: a negative char is no valid argument of isalnum.
bool IsAlnum(char c) { return isalnum(static_cast<unsigned char>(c)) != 0; }

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

// The name text that the words are taken from: at most 255 characters, cut at its first "(".
std::string WordText(const char* name) {
    std::string text(name, strnlen(name, 255));
    const size_t bracket = text.find('(');
    if (bracket != std::string::npos) text.erase(bracket);
    return text;
}

// Runs of separators give no empty tokens: "A & B-C" yields A, B and C.
std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> out;
    std::string token;
    for (char c : text) {
        if (strchr(kSeparators, c)) {
            if (!token.empty()) out.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.empty()) out.push_back(token);
    return out;
}

// Opens a database of the build (its waiting file while there is one).
int OpenPoi(Db3File& db, const char* database, const char* opening) {
    char error[256] = "";
    // WritePoiDatabase builds the indexes before its commit, when the plain name may still be an
    // older database or none at all.
    const std::string path = OutputStage::ReadPath(std::string(database) + ".qzdb");
    if (int code = db.Open(path.c_str(), OpenPafType_Disk, error, sizeof error)) {
        if (opening)
            fprintf(stderr, "Error %d in opening %s file: %s\n", code, database, error);
        else
            fprintf(stderr, "Error %d in opening POI file. %s\n", code, error);
        return code;
    }
    return 0;
}

// Opens the database and finds the field: 0 and its number, or the code
// (-131 when the field is missing; the message names the database when asked).
int OpenPoiField(Db3File& db, const char* database, const char* field, bool nameDatabase, int& number) {
    if (int code = OpenPoi(db, database, "")) return code;
    number = static_cast<int>(db.FieldIndex(field));
    // Field numbers start at 1, so 0 can stand for a missing field.
    if (number) return 0;
    if (nameDatabase)
        fprintf(stderr, "Field '%s' not found in POI '%s'\n", field, database);
    else
        fprintf(stderr, "Field '%s' not found in POI\n", field);
    return ERR_POI_NO_FIELD;
}

int WriteTin(const char* path, std::vector<StringInt>& entries, int largest) {
    const std::string temp = OutputStage::WritePath(path);
    int n = static_cast<int>(entries.size());
    // The readers take an empty file for an index without names (not a header of none).
    if (n == 0) {
        FILE* empty = fopen(temp.c_str(), "wb");
        if (!empty || fclose(empty) != 0) {
            perror(temp.c_str());
            OutputStage::Discard(path);
            return -1;
        }
        return OutputStage::Finish(path);
    }
    // The largest value is the highest record number that the entries can hold; the callers pass
    // the record count.
    if (int code = CreateTinIndex(temp.c_str(), entries.data(), n, largest, nullptr)) {
        OutputStage::Discard(path);
        return code;
    }
    return OutputStage::Finish(path);
}

// A hash index of the keys of each record (record numbers as values).
template <typename Keys>
int WriteHin(const char* path, uint64_t largest, uint32_t keys, const char* fieldName, uint64_t flags,
             unsigned records, Keys keysOf) {
    // The callback fills the keys of record r: none leaves the record out of the index, several
    // enter it under each. A nonzero code from it ends the loop and discards the work file.
    const std::string temp = OutputStage::WritePath(path);
    HashIndex index;
    int code = index.BeginCreate(temp.c_str(), largest, keys);
    for (unsigned r = 1; !code && r <= records; ++r) {
        std::vector<std::string> k;
        if ((code = keysOf(r, k))) break;
        for (const std::string& key : k)
            if ((code = index.Insert(key.c_str(), r))) break;
    }
    // The index is completed only when every record went in; after an error EndCreate is skipped
    // and the file dropped.
    if (!code) code = index.EndCreate(fieldName, flags, 0, nullptr, 0);
    if (code) {
        OutputStage::Discard(path);
        return code;
    }
    return OutputStage::Finish(path);
}

}  // namespace

// Traced on "Sunnyvale Bus Bay 4 Main St (north)": the bracket goes, then BUS BAY, leaving the
// tokens SUNNYVALE, 4, MAIN and ST. The first is passed over, 4 has a digit, and ST is taken off
// the end, so the result is MAIN alone.
std::vector<std::string> PoiIndexWords(const char* name) {
    std::string text = Upper(WordText(name));
    // The first "BUS BAY" that stands as a whole word goes.
    for (size_t at = text.find("BUS BAY"); at != std::string::npos; at = text.find("BUS BAY", at + 1)) {
        // Both neighbours must be no letter or digit, so "BUS BAYS" is kept and the search goes on
        // one character further. The separators around the erased text remain, so the words beside
        // it don't run together.
        if ((at == 0 || !IsAlnum(text[at - 1])) && (at + 7 == text.size() || !IsAlnum(text[at + 7]))) {
            text.erase(at, 7);
            break;
        }
    }
    std::vector<std::string> words;
    const std::vector<std::string> tokens = Tokens(text);
    // The loop starts at the second token, so a name of one word has no index words. When "BUS
    // BAY" opened the name, the token after it is now the first and is the one passed over.
    for (size_t i = 1; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        if (std::any_of(t.begin(), t.end(), [](char c) { return isdigit(static_cast<unsigned char>(c)); })) continue;
        // The search through the words kept so far gives each word once per record, in the order
        // of first appearance.
        if (kStopWords.count(t) || std::find(words.begin(), words.end(), t) != words.end()) continue;
        words.push_back(t);
    }
    // Only one street type is removed: "MALL KING ST LANE" gives KING and ST.
    if (!words.empty() && kStreetTypes.count(words.back())) words.pop_back();
    return words;
}

// Digits are cut, not rounded, so a lookup must cut its position the same way: "-33.868899" and
// "151.209296" give "-33.868,151.209". Shorter texts are not padded, so "-33.8" and "-33.800" are
// different keys.
std::string PoiPositionKey(const char* latitude, const char* longitude) {
    auto cut = [](std::string text) {
        const size_t dot = text.find('.');
        if (dot != std::string::npos && text.size() > dot + 4) text.resize(dot + 4);
        return text;
    };
    return cut(latitude) + "," + cut(longitude);
}

// The entry is the whole name in upper case, one for each record, so equal names stay apart by
// their record numbers.
int CreatePoiNameIndex(const char* database, const char* field, const char* path) {
    fprintf(stderr, "Creating index on %s.%s ...\n", database, field);
    Db3File db;
    int f = 0;
    if (int code = OpenPoiField(db, database, field, false, f)) return code;
    const unsigned n = db.RecordCount();
    std::vector<StringInt> entries;
    entries.reserve(n);
    Db3RecordHolder record;
    for (unsigned r = 1; r <= n; ++r) {
        if (int code = db.ReadRecord(static_cast<int>(r), record)) return code;
        std::string name = Upper(record[f]);
        ReplaceNonAlnumWithSpace(name, "");
        entries.push_back({name, static_cast<int32_t>(r)});
    }
    db.Close();
    return WriteTin(path, entries, static_cast<int>(n));
}

// Works in two passes over the database: the first only counts tokens, to size the index, and the
// second derives the words and stores them. The extension is checked before anything is opened.
int CreatePoiWordIndex(const char* database, const char* field, const char* path) {
    const size_t length = strlen(path);
    const bool tin = length > 4 && strcasecmp(path + length - 4, ".tin") == 0;
    if (length > 4 && !tin && strcasecmp(path + length - 4, ".hin") != 0) {
        fprintf(stderr, "\nIndex file name neither .hin nor .tin: %s\n", path);
        return ERR_POI_INDEX_NAME;
    }
    Db3File db;
    int f = 0;
    if (int code = OpenPoiField(db, database, field, false, f)) return code;
    fprintf(stderr, "Scanning file %s ...", database);
    const unsigned n = db.RecordCount();
    // The estimate counts the words as the index splits them: never too few.
    uint64_t estimate = 0;
    Db3RecordHolder record;
    for (unsigned r = 1; r <= n; ++r) {
        if (int code = db.ReadRecord(static_cast<int>(r), record)) return code;
        // Counts the first word, stop words, numbers and repeats as well, all of which
        // PoiIndexWords may drop: "SUNNYVALE BUS BAY 4 MAIN ST" adds 6 here and gives 1 word
        // later.
        estimate += Tokens(WordText(record[f])).size();
    }
    fprintf(stderr, "\nCreating index on %s.%s\n", database, "PoiNameWords");
    const uint32_t keys = static_cast<uint32_t>(std::min<uint64_t>(estimate, 0xFFFFFFFFu));
    if (!tin) {
        // The callback reads through db and record of this function, so the database has to stay
        // open until WriteHin returns.
        return WriteHin(path, n, keys, "PoiNameWords", 0, n, [&](unsigned r, std::vector<std::string>& k) {
            if (int code = db.ReadRecord(static_cast<int>(r), record)) return code;
            k = PoiIndexWords(record[f]);
            return 0;
        });
    }
    std::vector<StringInt> entries;
    entries.reserve(keys);
    for (unsigned r = 1; r <= n; ++r) {
        if (int code = db.ReadRecord(static_cast<int>(r), record)) return code;
        for (const std::string& word : PoiIndexWords(record[f])) {
            if (entries.size() >= keys) {
                fprintf(stderr, "\nMore words than expected (%d)\n", static_cast<int>(entries.size()) + 1);
                return ERR_POI_TOO_MANY_WORDS;
            }
            entries.push_back({word, static_cast<int32_t>(r)});
        }
    }
    db.Close();
    return WriteTin(path, entries, static_cast<int>(n));
}

int CreatePoiLatLongIndex(const char* database, const char* path) {
    fprintf(stderr, "Creating index on %s.%s ...\n", database, "Latitude+Longitude");
    Db3File db;
    if (int code = OpenPoi(db, database, "")) return code;
    const int latitude = static_cast<int>(db.FieldIndex("Latitude"));
    if (!latitude) {
        fprintf(stderr, "Field 'Latitude' not found in POI\n");
        return ERR_POI_NO_FIELD;
    }
    const int longitude = static_cast<int>(db.FieldIndex("Longitude"));
    if (!longitude) {
        fprintf(stderr, "Field 'Longitude' not found in POI\n");
        return ERR_POI_NO_FIELD;
    }
    const unsigned n = db.RecordCount();
    Db3RecordHolder record;
    // The record count is an upper bound for the keys, as a record with either coordinate empty
    // adds none.
    return WriteHin(path, n, n, "Latitude+Longitude", 3, n, [&](unsigned r, std::vector<std::string>& k) {
        if (int code = db.ReadRecord(static_cast<int>(r), record)) return code;
        // A POI given without a position has no key.
        if (record[latitude][0] && record[longitude][0]) k.push_back(PoiPositionKey(record[latitude], record[longitude]));
        return 0;
    });
}

// With 0 records the callback is not called, yet the index is still begun and ended, under the
// same field name and flags as a filled one.
int CreateEmptyPoiLatLongIndex(const char* database, const char* path) {
    fprintf(stderr, "Creating empty index on %s.%s ...\n", database, "Latitude+Longitude");
    return WriteHin(path, 0, 0, "Latitude+Longitude", 3, 0, [](unsigned, std::vector<std::string>&) { return 0; });
}

// The key is the complete field text in upper case, not its words, so a lookup must fold case too.
// Records with an empty field are left out, and records sharing a value each add an entry.
int CreatePoiFieldIndex(const char* database, const char* field, const char* path) {
    fprintf(stderr, "Creating index on %s.%s\n", database, field);
    Db3File db;
    int f = 0;
    if (int code = OpenPoiField(db, database, field, true, f)) return code;
    const unsigned n = db.RecordCount();
    Db3RecordHolder record;
    return WriteHin(path, n, n, field, 0, n, [&](unsigned r, std::vector<std::string>& k) {
        if (int code = db.ReadRecord(static_cast<int>(r), record)) return code;
        if (record[f][0]) k.push_back(Upper(record[f]));
        return 0;
    });
}

int IndexPoiFile() {
    std::vector<std::string> bases;
    if (char** names = Dir_("./*_Poi.qzdb")) {
        for (char** p = names; *p; ++p) {
            std::string name = *p;
            const size_t slash = name.rfind('/');
            if (slash != std::string::npos) name.erase(0, slash + 1);
            // The search pattern guarantees an underscore, and the last one is taken:
            // "Old_Town_Poi.qzdb" is listed as "Old_Town".
            name.erase(name.rfind('_'));
            bases.push_back(name);
            fprintf(stderr, " %d. %s\n", static_cast<int>(bases.size()), name.c_str());
        }
        FreeArray_(names);
    }
    if (bases.empty()) {
        printf("There are no POI files in this directory\n");
        return ERR_POI_NO_POI_FILES;
    }
    fprintf(stderr, "Enter the number or name of the Point of Interest file:");
    char answer[PATH_MAX];
    if (!ReadAnswer(answer) || !answer[0]) return ERR_POI_NO_ANSWER;
    std::string database;
    const bool number = strspn(answer, "0123456789") == strlen(answer);
    if (number) {
        // A number chooses from the list; one outside it is refused.
        const long n = atol(answer);
        if (n < 1 || n > static_cast<long>(bases.size())) {
            fprintf(stderr, "Invalid choice\n");
            return ERR_POI_BAD_CHOICE;
        }
        database = bases[static_cast<size_t>(n) - 1] + "_Poi";
    } else {
        // A typed name may come in three forms: "Cafes.qzdb" becomes "Cafes" with no suffix added,
        // "Cafes" becomes "Cafes_Poi", and "cafes_poi" is kept as typed.
        database = answer;
        const size_t length = database.size();
        if (length >= 5 && strcasecmp(database.c_str() + length - 5, ".qzdb") == 0)
            database.erase(length - 5);
        else if (length < 4 || strcasecmp(database.c_str() + length - 4, "_Poi") != 0)
            database += "_Poi";
    }
    fprintf(stderr, "\nFields in %s:\n", database.c_str());
    Db3File db;
    if (int code = OpenPoi(db, database.c_str(), nullptr)) return code;
    const int name = static_cast<int>(db.FieldIndex("PoiName"));
    if (!name) {
        fprintf(stderr, "Didn't find PoiName field in POI.\n");
        return ERR_POI_NO_FIELDS_TO_INDEX;
    }
    const int count = static_cast<int>(db.FieldCount());
    // Only fields after PoiName are offered; those that WritePoiDb3Spec puts before it are the
    // record numbers and the position.
    if (name >= count) {
        fprintf(stderr, "No other fields in this POI to index on.\n");
        return ERR_POI_NO_FIELDS_TO_INDEX;
    }
    static const char* const kTypes[] = {"", "Int", "SignedInt", "FixedFloat", "SignedFixedFloat", "Char", "VarChar"};
    for (int f = name + 1; f <= count; ++f) {
        // The type number indexes kTypes, which has seven entries; a higher number prints as an
        // empty type.
        const unsigned type = db.FieldType(f);
        printf(" %2d.  %s  (%s-%d)\n", f, db.FieldName(f), type < 7 ? kTypes[type] : "",
               static_cast<int>(db.FieldSize(f)));
    }
    // The list goes to stdout and the question to stderr, so without the flush the question could
    // appear first.
    fflush(stdout);
    fprintf(stderr, "Enter the number of the field to index on:");
    if (!ReadAnswer(answer) || !answer[0]) return ERR_POI_NO_ANSWER;
    char* end = nullptr;
    const long chosen = strtol(answer, &end, 10);
    // The whole answer has to be a number: "7x" leaves *end at "x" and is refused.
    if (end == answer || *end || chosen <= name || chosen > count) {
        fprintf(stderr, "Invalid field number\n");
        return ERR_POI_BAD_CHOICE;
    }
    // The name is copied before the database is closed, since CreatePoiFieldIndex opens it again
    // by itself. Field Kind of Cafes_Poi goes to "Cafes_Poi_Kind.hin".
    const std::string field = db.FieldName(static_cast<int>(chosen));
    db.Close();
    return CreatePoiFieldIndex(database.c_str(), field.c_str(), (database + "_" + field + ".hin").c_str());
}
