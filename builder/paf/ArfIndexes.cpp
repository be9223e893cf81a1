/*
 * Walks the record databases from locality to group to point, following the record-number ranges
 * each level holds for the next, and turns names and identifiers into index entries.
 * CreateArfIndexes loads the shared code tables, then runs the builders one after another and
 * stops at the first nonzero code. A builder here creates its indexes, adds a key and record
 * number per entry, and ends with Finish. Where main and alternative names share an index, a
 * negative number marks the alternative. The two builder classes hold the entry rules for point
 * indexes, so that a separate walk and the shared walk add the same entries.
 */
#include "builder/paf/ArfIndexes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "builder/columndb/ArfHashIndexes.h"
#include "builder/columndb/TinIndexBuilders.h"
#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/paf/PafFormatSettings.h"
#include "builder/paf/PafSteps.h"
#include "builder/paf/PafWorkIndexes.h"
#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "common/strings/StringTemplates.h"
#include "common/text/CompactCodes.h"
#include "common/text/Phonetic.h"
#include "plugins/anz/records/UnitLevelKey.h"

namespace {

// The first six characters of a word, zero bytes after a shorter one.
void SixCharacters(unsigned char* key, const std::string& word) {
    // Clearing first gives a short word a definite tail: "Bay" becomes its three letters and three
    // zero bytes, whatever the buffer held before. Callers reuse one buffer for several keys, so
    // without this, old bytes would leak into the key.
    memset(key, 0, 6);
    memcpy(key, word.data(), std::min<size_t>(6, word.size()));
}

// Stores the 16-bit code low byte first, so 0x1234 becomes the bytes 34 12. Only the first two
// bytes of the buffer change, which lets callers pass a larger key that they have finished with.
void SoundexKey(unsigned char* key, const char* name) {
    uint16_t code = Soundex2(name);
    key[0] = static_cast<unsigned char>(code & 255);
    key[1] = static_cast<unsigned char>(code >> 8);
}

// Compress6 of at most n characters into size bytes, zero bytes after it.
void Compress6Key(unsigned char* key, size_t size, const char* text, size_t n) {
    // The callers pass 8 characters for 6 bytes and 32 for 24, that is, four characters to three
    // bytes. Longer text is cut at n, so names that agree in their first n characters share a key.
    // Empty text leaves a key of zeros and does not reach Compress6.
    memset(key, 0, size);
    size_t length = std::min(strlen(text), n);
    if (length) Compress6(reinterpret_cast<char*>(key), static_cast<unsigned long>(size), text, static_cast<unsigned long>(length));
}

// Adds a value of the index's width (2 or 4 bytes, least significant first).
int AddValue(DbIndex& index, const void* key, long value, int width) {
    // The casts choose the AddRec overload, and with it the number of value bytes. A negative
    // synonym number wraps in the cast: -1 is stored as 65535 in two bytes and as 4294967295 in
    // four.
    return width == 2 ? index.AddRec(key, static_cast<uint16_t>(value)) : index.AddRec(key, static_cast<uint32_t>(value));
}

// Ends the adding phase and has the index built as a tree. A null message prints nothing, for
// callers that have already written their own progress text. The result is 0 or the error code of
// EndCreate.
int Finish(DbIndex& index, const char* message) {
    if (message) fprintf(stderr, "%s", message);
    return index.EndCreate(DbIndex::create_tree, nullptr);
}

// Postcode.idx from the sorted work file of postcodes and names.
int WritePostcodeTable(int width) {
    // The input must already be complete and sorted, because the table relies on the references of
    // one postcode lying next to each other. CreateLocalityIndexes therefore ends its work index
    // before calling this.
    FILE* in = nullptr;
    if (!OpenFile(in, "tmp/TempPcode.in1", "rb")) return -1;
    FILE* out = nullptr;
    if (!OpenFile(out, "Postcode.idx", "wb")) {
        fclose(in);
        return -1;
    }
    // An entry is the 48-byte key of PostcodeNameKey followed by a 4-byte record number, the sizes
    // given to the work index in CreateLocalityIndexes.
    unsigned char entry[52];
    std::vector<long> perPostcode(10000, 0);
    while (fread(entry, 1, sizeof entry, in) == sizeof entry) {
        unsigned postcode = (entry[0] << 8) | entry[1];
        if (postcode < 10000) ++perPostcode[postcode];
    }
    bool ok = true;
    long running = 0;
    // The table starts with 10000 running totals, each the number of references up to and
    // including that postcode. If the first used postcodes are 3000 with two entries and 3001 with
    // one, the totals at 2999, 3000 and 3001 are 0, 2 and 3. The references of 3001 are then those
    // from position 2 up to, but not including, 3. An unused postcode repeats the total before it
    // and so has an empty range.
    for (long v = 0; v < 10000 && ok; ++v) {
        running += perPostcode[static_cast<size_t>(v)];
        ok = WriteBigEndianNumber(out, static_cast<int>(running), width);
    }
    // The counting pass stopped at the end of the file, so the second pass has to start again. It
    // copies the references in the same sorted order, which makes the running totals valid
    // positions.
    rewind(in);
    while (ok && fread(entry, 1, sizeof entry, in) == sizeof entry) {
        // The conversion to int brings back the sign of a synonym reference, which was stored as
        // an unsigned 32-bit number.
        int reference = static_cast<int>(ReadLittleEndian32(entry + 48));
        ok = WriteBigEndianNumber(out, reference, width);
    }
    fclose(in);
    if (!ok) {
        fclose(out);
        WriteErrorLog("File write failed");
        return 517;
    }
    return CloseOutput(out);
}

// The postcode work-file key: postcode (most significant first) and the name,
// with the top bit of a synonym's first character set.
void PostcodeNameKey(unsigned char* key, unsigned postcode, const char* name, bool synonym) {
    // The whole key is cleared because all 48 bytes take part in it. A name longer than 46 bytes
    // is cut, and a shorter one is followed by zeros.
    memset(key, 0, 48);
    key[0] = static_cast<unsigned char>(postcode >> 8);
    key[1] = static_cast<unsigned char>(postcode & 255);
    memcpy(key + 2, name, std::min<size_t>(46, strlen(name)));
    // The mark has to come after the name is copied, as the copy would overwrite it. It keeps a
    // locality and a synonym of the same name and postcode as two different keys.
    if (synonym) key[2] |= 0x80;
}

}  // namespace

// Writes the identifier with its most significant byte first, so that comparing keys byte by byte
// gives numeric order. The record number is kept in three bytes, which hold values up to 16777215;
// record 70000 is stored as 01 11 70 in hexadecimal.
int AddDpidIndexRecord(DbIndex& index, uint32_t identifier, uint32_t record) {
    unsigned char key[4], value[3];
    WriteBigEndian32(key, identifier);
    value[0] = static_cast<unsigned char>(record >> 16);
    value[1] = static_cast<unsigned char>(record >> 8);
    value[2] = static_cast<unsigned char>(record);
    return index.AddRec(key, value);
}

int CreateLocalityIndexes(int width, bool nzLayout, bool interactive) {
    fprintf(stderr, "Indexing locality & synonym files...\n");
    ArfDatabases db(width, nzLayout);
    if (int code = db.Open(ArfDatabases::Localities | ArfDatabases::Synonyms)) return code;
    // Locality numbers of width 3 are stored in four bytes, since AddValue offers only two or
    // four.
    const int valueWidth = width == 2 ? 2 : 4;
    DbIndexSoundex soundex2;
    DbIndexSoundex3 soundex3;
    DbIndexLocalityWords words2;
    DbIndexLocalityWords3 words3;
    // The cast gives both branches the common type DbIndex&, as the two index classes differ. All
    // four objects exist, but only the pair chosen by the width is opened and filled.
    DbIndex& soundex = width == 2 ? static_cast<DbIndex&>(soundex2) : soundex3;
    DbIndex& words = width == 2 ? static_cast<DbIndex&>(words2) : words3;
    PostcodeWorkIndex postcodes;
    PostcodeNoSynonymWorkIndex postcodesNoSynonyms;
    // Key length 48 and value length 4 must agree with PostcodeNameKey and with the entry size
    // read in WritePostcodeTable. Localities and synonyms can share both name and postcode, so
    // duplicates have to be allowed.
    DbIndex work("tmp/TempPcode", 1, 48, 4, DbIndex::duplicates_allowed, 100);
    if (int code = soundex.OpenCreate(524288, 0)) return code;
    if (int code = words.OpenCreate(524288, 0)) return code;
    if (width == 2) {
        if (int code = postcodes.OpenCreate(524288, 0)) return code;
        if (int code = postcodesNoSynonyms.OpenCreate(524288, 0)) return code;
    }
    if (int code = work.OpenCreate(1000000, 0)) return code;

    // Adds one name to every index that applies to it. The caller passes a locality number as it
    // is and a synonym number negated, so the two number series do not mix in a shared index. One
    // buffer serves all the keys in turn: each is rebuilt just before its AddRec.
    auto addName = [&](const char* name, unsigned postcode, long value, bool synonym) {
        unsigned char key[48];
        SoundexKey(key, name);
        if (int code = AddValue(soundex, key, value, valueWidth)) return code;
        // Splits at spaces and hyphens, so "Stratford-on-Avon" is found by three words. A word
        // that occurs twice in a name is added twice, unlike in the building word index.
        for (const std::string& word : SplitNoTrimNoEmpties(std::string(name), " -")) {
            SixCharacters(key, word);
            if (int code = AddValue(words, key, value, valueWidth)) return code;
        }
        if (width == 2) {
            // The postcode goes in with its high byte first: 6011 becomes the bytes 23 and 123.
            // Synonyms enter the first of these indexes but not the second.
            key[0] = static_cast<unsigned char>(postcode >> 8);
            key[1] = static_cast<unsigned char>(postcode & 255);
            if (int code = postcodes.AddRec(key, static_cast<uint16_t>(value))) return code;
            if (!synonym)
                if (int code = postcodesNoSynonyms.AddRec(key, static_cast<uint16_t>(value))) return code;
        }
        // The postcode table has exactly 10000 slots, so a name with a larger postcode is left out
        // of it while staying in the soundex and word indexes.
        if (postcode <= 9999) {
            PostcodeNameKey(key, postcode, name, synonym);
            if (int code = work.AddRec(key, static_cast<uint32_t>(value))) return code;
        }
        return 0;
    };
    for (long i = 1; i <= db.LocalityCount(); ++i) {
        LocalityRec l;
        if (int code = db.Locality(i, l)) return code;
        if (int code = addName(l.LocalityName, l.Postcode, i, false)) return code;
    }
    for (long j = 1; j <= db.SynonymCount(); ++j) {
        SynonymRec s;
        if (int code = db.Synonym(j, s)) return code;
        if (int code = addName(s.Synonym, s.SynonymPostcode, -j, true)) return code;
    }
    if (width == 2) {
        if (int code = Finish(postcodes, "\nIndexing Post codes...")) return code;
        if (int code = Finish(postcodesNoSynonyms, "\nIndexing Postcodes excluding synonyms ...")) return code;
    }
    if (int code = Finish(soundex, "\nIndexing Locality soundexes...")) return code;
    if (int code = Finish(words, "\nIndexing Locality words...")) return code;
    fprintf(stderr, "\nIndexing Postcodes and locality names...");
    // This index is ended as a plain sorted file rather than a tree, because WritePostcodeTable
    // reads it from front to back. It must come before that call, and the file can be deleted only
    // afterwards.
    if (int code = work.EndCreate(DbIndex::create_sorted_file, nullptr)) return code;
    fprintf(stderr, "\nCreating Postcode table/index...");
    if (int code = WritePostcodeTable(width)) return code;
    fprintf(stderr, "\nDone.\n");
    WriteLog("Indexes on locality and synonym created.");
    DeleteTempFile("tmp/TempPcode.in1", interactive);
    return 0;
}

int CreateStreetIndexes(int width, bool nzLayout) {
    ArfDatabases db(width, nzLayout);
    if (int code = db.Open(ArfDatabases::Localities | ArfDatabases::Groups | ArfDatabases::Alterns))
        return code;
    DbIndexStreetName names;
    DbIndexStreetSoundex soundex;
    DbIndexStreetList list;
    if (int code = names.OpenCreate(2097152, 46)) return code;
    if (int code = soundex.OpenCreate(2097152, 0)) return code;
    if (int code = list.OpenCreate(2097152, 0)) return code;
    fprintf(stderr, "Indexing street names in Group database\nLocalities  Groups  Alternates\n");
    long groups = 0, alterns = 0;
    ProgressDisplay progress("", ProgressDisplay::Count, 10);
    for (long i = 1; i <= db.LocalityCount(); ++i) {
        LocalityRec l;
        if (int code = db.Locality(i, l)) return code;
        // The end number is exclusive: a locality with first group 5 and end group 8 holds groups
        // 5, 6 and 7. Equal numbers mean no groups. The second test stops a range that runs past
        // the last group record.
        for (long j = l.FirstGroupRecno; j < static_cast<long>(l.EndGroupRecno) && j <= db.GroupCount(); ++j) {
            GroupRec g;
            if (int code = db.Group(j, g)) return code;
            std::string name = g.StreetName;
            long value = j;
            long k = g.FirstAlternRecno;
            // The first pass indexes the group's own street name under j, and later passes index
            // its alternative names under -k. A group 12 whose alternatives are records 5 and 6
            // gives the values 12, -5 and -6. The walk ends when there is no first alternative,
            // when the records run out, or when a record names another group.
            for (;;) {
                // An empty name adds nothing, but the walk still goes on to the alternatives of
                // that group.
                if (!name.empty()) {
                    unsigned char key[6 + 46];
                    // The key joins six compressed bytes of the street name with up to 46 bytes of
                    // the locality name, so equal street names are ordered by the locality they
                    // lie in.
                    Compress6Key(key, 6, name.c_str(), 8);
                    memset(key + 6, 0, 46);
                    memcpy(key + 6, l.LocalityName, std::min<size_t>(46, strlen(l.LocalityName)));
                    if (int code = names.AddRec(key, static_cast<uint32_t>(value))) return code;
                    // This index needs just the name itself, so its value is a constant 0. It has
                    // its own buffer and a longer key, made from up to 32 characters.
                    unsigned char listKey[24];
                    Compress6Key(listKey, 24, name.c_str(), 32);
                    if (int code = list.AddRec(listKey, static_cast<uint16_t>(0))) return code;
                    // Overwrites the start of the street name key, which is possible because
                    // names.AddRec has already been given it. Moving this line up would damage
                    // that entry.
                    SoundexKey(key, name.c_str());
                    if (int code = soundex.AddRec(key, static_cast<uint32_t>(value))) return code;
                    // The sign of the value tells which counter to raise. Both count index
                    // entries, so groups without a street name are not included.
                    ++(value > 0 ? groups : alterns);
                }
                if (k == 0 || k > db.AlternCount()) break;
                AlternStreetRec a;
                if (int code = db.Altern(k, a)) return code;
                if (static_cast<long>(a.GroupRecno) != j) break;
                name = a.AlternateStreetName;
                value = -k;
                ++k;
            }
        }
        progress.Show(i);
    }
    progress.Final(db.LocalityCount());
    fprintf(stderr, "%10ld%10ld%10ld\n", db.LocalityCount(), groups, alterns);
    fprintf(stderr, "Indexing (may take a few moments)...");
    if (int code = Finish(names, nullptr)) return code;
    if (int code = Finish(soundex, " .")) return code;
    if (int code = Finish(list, " .")) return code;
    fprintf(stderr, "\nDone\n");
    WriteLog(StringPrintf("Street Name & soundex Index created for '%s' & '%s' databases. %ld records in index",
                          "Group", "Altern", groups + alterns));
    return 0;
}

namespace {

// The indexes by building name and by building-name word ("Point.in3",
// "Point.in4"), from the points of the localities that are not a lobby or a
// rural delivery, up to the first postal point of each group.
class BuildingIndexBuilder {
  public:
    // Has to succeed before the first Point call, since both indexes take entries from there.
    int Begin() {
        if (int code = oByName.OpenCreate(4194304, 45)) return code;
        return oByWord.OpenCreate(4194304, 0);
    }
    static bool Takes(const LocalityRec& l) { return !l.LobbyName[0] && !l.RdNumber[0]; }
    void Locality() { ++iLocalities; }
    void Group() { ++iGroups; }
    // False after a postal point: the rest of its group holds no buildings.
    int Point(long n, const LocalityRec& l, const PointRec& p, bool& more) {
        // Set before the building name is tested, so the caller learns about a postal point even
        // when it has no name. The postal point itself is still indexed if it has one.
        more = !p.PostalNumber;
        ++iPoints;
        if (!p.BuildingName1[0]) return 0;
        ++iBuildings;
        // Six compressed bytes, two bytes of postcode with the high byte first, then the name up
        // to 45 bytes. Buildings whose names begin alike are thus separated by postcode before the
        // rest of the name counts.
        unsigned char key[8 + 45];
        Compress6Key(key, 6, p.BuildingName1, 8);
        key[6] = static_cast<unsigned char>(l.Postcode >> 8);
        key[7] = static_cast<unsigned char>(l.Postcode & 255);
        memset(key + 8, 0, 45);
        memcpy(key + 8, p.BuildingName1, std::min<size_t>(45, strlen(p.BuildingName1)));
        if (int code = oByName.AddRec(key, static_cast<uint32_t>(n))) return code;
        std::set<std::string> seen;
        for (const std::string& word : SplitNoTrimNoEmpties(std::string(p.BuildingName1), " -.,()&\\")) {
            // Words are compared by the six characters that reach the key. "Garden Gardens" gives
            // "Garden" twice, so the second is skipped and the point is not listed twice under one
            // key.
            if (!seen.insert(word.substr(0, 6)).second) continue;
            // Reuses the first six bytes of the name key, which is finished by now.
            SixCharacters(key, word);
            if (int code = oByWord.AddRec(key, static_cast<uint32_t>(n))) return code;
            ++iWords;
        }
        return 0;
    }
    long Points() const { return iPoints; }
    int Finish() {
        fprintf(stderr, "Finishing indexing 1. (May take a few moments)...");
        // The leading colons are needed because the member function Finish hides the free function
        // of the same name.
        if (int code = ::Finish(oByName, nullptr)) return code;
        fprintf(stderr, "Done\nFinishing indexing 2. (May take a few moments)...");
        if (int code = ::Finish(oByWord, nullptr)) return code;
        fprintf(stderr, "Done\n");
        WriteLog(StringPrintf("Building Index created for \"%s\" database. %ld records in index. %ld localities, %ld "
                              "groups, %ld points",
                              "Point", iBuildings, iLocalities, iGroups, iPoints));
        WriteLog(StringPrintf("Building Word Index created: %ld records in index. Otherwise as above", iWords));
        return 0;
    }

  private:
    DbIndexBldg1 oByName;
    DbIndexBldgWords oByWord;
    long iLocalities = 0, iGroups = 0, iPoints = 0, iBuildings = 0, iWords = 0;
};

// The indexes by unit and by level number ("Point.in5", "Point.in6") of the
// points of the groups with a street name.
class UnitLevelIndexBuilder {
  public:
    int Begin() {
        if (int code = oUnits.OpenCreate(33554432, 58)) return code;
        return oLevels.OpenCreate(33554432, 58);
    }
    static bool Takes(const GroupRec& g) { return g.StreetName[0] != 0; }
    void Group(const GroupRec& g) {
        // Keeps a pointer, not a copy, so the caller's record must stay alive and unchanged until
        // the last Point call for this group. Both callers handle the points inside the loop pass
        // that owns the record.
        pGroup = &g;
        memset(aKey, 0, sizeof aKey);
        size_t nameLength = strlen(g.StreetName);
        // The street name from its third character on is placed once per group, behind the first
        // seven bytes: "QUEEN" puts "EEN" there. Names of one or two characters leave this part
        // zero.
        if (nameLength > 2) memcpy(aKey + 7, g.StreetName + 2, std::min<size_t>(58, nameLength - 2));
    }
    // A point of the group last given.
    int Point(long n, const PointRec& p) {
        // Adds a point under its first street number and again under its second when that is
        // nonzero and different. Numbers 10 and 14 give two entries, while 10 with 0 or 10 gives
        // one. Numbers between the two get no entry. The counters therefore count entries, not
        // points.
        auto add = [&](DbIndex& index, const char* text, long& entries) {
            MakeUnitLevelKey(aKey, text, static_cast<unsigned long>(p.StreetNumber1), pGroup->StreetName);
            if (int code = index.AddRec(aKey, static_cast<uint32_t>(n))) return code;
            ++entries;
            if (p.StreetNumber2 != 0 && p.StreetNumber2 != p.StreetNumber1) {
                MakeUnitLevelKey(aKey, text, static_cast<unsigned long>(p.StreetNumber2), pGroup->StreetName);
                if (int code = index.AddRec(aKey, static_cast<uint32_t>(n))) return code;
                ++entries;
            }
            return 0;
        };
        // The two tests are independent, so a point with both a flat and a level goes into both
        // indexes. For the level, LevelNumber is preferred and Level serves when that is empty.
        if (p.FlatNumber[0])
            if (int code = add(oUnits, p.FlatNumber, iUnitEntries)) return code;
        if (p.LevelNumber[0] || p.Level[0])
            if (int code = add(oLevels, p.LevelNumber[0] ? p.LevelNumber : p.Level, iLevelEntries)) return code;
        return 0;
    }
    int Finish() {
        fprintf(stderr, "Finishing indexing on unit. (May take a few moments)...");
        if (int code = ::Finish(oUnits, nullptr)) return code;
        fprintf(stderr, "Done\nFinishing indexing on level. (May take a few moments)...");
        if (int code = ::Finish(oLevels, nullptr)) return code;
        fprintf(stderr, "Done\n");
        WriteLog(StringPrintf("Index on unit numbers created. %ld records in index.", iUnitEntries));
        WriteLog(StringPrintf("Index on levels created. %ld records in index.", iLevelEntries));
        return 0;
    }

  private:
    DbIndexUnitNum oUnits;
    DbIndexLevel oLevels;
    const GroupRec* pGroup = nullptr;
    unsigned char aKey[7 + 58] = {};
    long iUnitEntries = 0, iLevelEntries = 0;
};

// The indexes that walk every point, by building name, by identifier
// ("AddrId.hin") and by unit and level, built in one walk that reads each
// point once, as each index's own walk would hand them to it (so that the
// files are the same). That holds when the localities hand out the groups in
// order, one after another, every group once; Walk tells when they do not
// (and builds nothing then).
class PointIndexesTogether {
  public:
    PointIndexesTogether(int width, bool nzLayout) : oDb(width, nzLayout) {}
    // A result of 0 with together still false means that nothing was added and each index must be
    // built by its own walk. Once together is true, an error is returned to the caller and does
    // not lead back to the separate walks.
    int Walk(bool& together) {
        together = false;
        // The identifier index reads the code tables again: the same tables
        // unless that fails, when each index is left to its own walk.
        if (!FileExists_("Code.cpr") && !FileExists_("Point.cdb")) return 0;
        if (int code = oDb.Open(ArfDatabases::Points | ArfDatabases::Groups | ArfDatabases::Localities)) return code;
        const long localities = oDb.LocalityCount(), groups = oDb.GroupCount(), points = oDb.PointCount();
        // Keeps the locality records read during the check, so the real walk does not have to read
        // them a second time.
        std::vector<LocalityRec> all(static_cast<size_t>(std::max(0L, localities)));
        long next = 1;
        for (long i = 1; i <= localities; ++i) {
            LocalityRec& l = all[static_cast<size_t>(i - 1)];
            if (int code = oDb.Locality(i, l)) return code;
            // Each range must begin where the previous one ended. With 8 groups, the ranges 1 to
            // 5, 5 to 5 and 5 to 9 pass: next goes 1, 5, 5, 9, and 9 equals 8 + 1. An empty range
            // is accepted, but a gap or an overlap is not.
            if (static_cast<long>(l.FirstGroupRecno) != next || static_cast<long>(l.EndGroupRecno) < next) return 0;
            next = static_cast<long>(l.EndGroupRecno);
        }
        if (next != groups + 1) return 0;
        // Done only after the order check, and before the builders start, so a failed load ends
        // the walk with its code and no index created.
        if (int code = LoadArfCodeRecs(nullptr, gCodeRecs)) return code;
        together = true;
        if (int code = oBuildings.Begin()) return code;
        if (int code = oIds.Begin(localities, groups, points, FileExists_("Point.cdb"))) return code;
        if (int code = oUnits.Begin()) return code;
        ProgressDisplay progress("Adding point records to the building, identifier, unit and level indexes...  ");
        for (long i = 1; i <= localities; ++i) {
            const LocalityRec& l = all[static_cast<size_t>(i - 1)];
            const bool buildings = BuildingIndexBuilder::Takes(l);
            if (buildings) oBuildings.Locality();
            if (int code = oIds.Locality(i, l)) return code;
            // Needs no comparison with the group count, because the check above proved that no
            // range goes beyond the last group.
            for (long j = l.FirstGroupRecno; j < static_cast<long>(l.EndGroupRecno); ++j) {
                GroupRec g;
                if (int code = oDb.Group(j, g)) return code;
                if (buildings) oBuildings.Group();
                if (int code = oIds.Group(j, g)) return code;
                const bool units = UnitLevelIndexBuilder::Takes(g);
                if (units) oUnits.Group(g);
                // Limits the building index alone. After a postal point it gets no more points of
                // this group, while the identifier and unit indexes still need the rest, so the
                // loop itself carries on.
                bool more = buildings;
                for (long n = g.FirstPointRecno; n < static_cast<long>(g.EndPointRecno) && n <= points; ++n) {
                    PointRec p;
                    if (int code = oDb.Point(n, p)) return code;
                    if (more)
                        if (int code = oBuildings.Point(n, l, p, more)) return code;
                    if (int code = oIds.Point(n, p)) return code;
                    if (units)
                        if (int code = oUnits.Point(n, p)) return code;
                    progress.Show(n);
                }
            }
        }
        progress.Final(points);
        return 0;
    }
    // The three finishing calls are separate so that CreateArfIndexes can place each at its own
    // turn among the other indexes. They apply after a Walk that returned 0 with together set.
    int FinishBuildings() { return oBuildings.Finish(); }
    int FinishIds() { return oIds.Finish(); }
    int FinishUnits() { return oUnits.Finish(); }

  private:
    ArfDatabases oDb;
    BuildingIndexBuilder oBuildings;
    AddressIdIndexBuilder oIds;
    UnitLevelIndexBuilder oUnits;
};

}  // namespace

int CreateBuildingIndexes(int width, bool nzLayout) {
    ArfDatabases db(width, nzLayout);
    if (int code = db.Open(ArfDatabases::Points | ArfDatabases::Groups | ArfDatabases::Localities))
        return code;
    BuildingIndexBuilder index;
    if (int code = index.Begin()) return code;
    {
        ProgressDisplay progress("Adding Point records indexes...  ");
        for (long i = 1; i <= db.LocalityCount(); ++i) {
            LocalityRec l;
            if (int code = db.Locality(i, l)) return code;
            // A skipped locality is not counted either, so the totals in the log cover just the
            // localities that were searched.
            if (!BuildingIndexBuilder::Takes(l)) continue;
            index.Locality();
            for (long j = l.FirstGroupRecno; j < static_cast<long>(l.EndGroupRecno) && j <= db.GroupCount(); ++j) {
                GroupRec g;
                if (int code = db.Group(j, g)) return code;
                index.Group();
                bool more = true;
                // The loop can end early here because this walk serves a single index: Point
                // clears more at the first postal point.
                for (long n = g.FirstPointRecno; more && n < static_cast<long>(g.EndPointRecno) && n <= db.PointCount();
                     ++n) {
                    PointRec p;
                    if (int code = db.Point(n, p)) return code;
                    if (int code = index.Point(n, l, p, more)) return code;
                    progress.Show(index.Points());
                }
            }
        }
        progress.Final(index.Points());
    }
    return index.Finish();
}

int CreateUnitLevelIndexes() {
    ArfDatabases db(2, false);
    if (int code = db.Open(ArfDatabases::Points | ArfDatabases::Groups)) return code;
    UnitLevelIndexBuilder index;
    if (int code = index.Begin()) return code;
    const long count = db.GroupCount();
    {
        ProgressDisplay progress("Indexing by unit and level ...  ", ProgressDisplay::Percent, 1);
        for (long g = 1; g <= count; ++g) {
            GroupRec group;
            if (int code = db.Group(g, group)) return code;
            if (!UnitLevelIndexBuilder::Takes(group)) continue;
            index.Group(group);
            for (long n = group.FirstPointRecno; n < static_cast<long>(group.EndPointRecno) && n <= db.PointCount(); ++n) {
                PointRec p;
                if (int code = db.Point(n, p)) return code;
                if (int code = index.Point(n, p)) return code;
            }
            // The division cannot meet a zero count, since the loop body runs only when there is
            // at least one group. Group 50 of 200 shows 25. Groups without a street name are
            // passed over without an update, and Final brings the display to 100.
            progress.Show(g * 100 / count);
        }
        progress.Final(100);
    }
    return index.Finish();
}

int CreateDpidIndex(int width, bool nzLayout) {
    ArfDatabases db(width, nzLayout);
    if (int code = db.Open(ArfDatabases::Groups | ArfDatabases::Localities | ArfDatabases::Points))
        return code;
    FILE* outOfRange = nullptr;
    if (!OpenFile(outOfRange, "tmp/DpidsNotInRange.txt", "w")) return -1;
    fprintf(stderr, "Adding records to index on DPID\nLocality    Group    Point  Locality    Group\n"
                    " records  records  records      DIDs     DIDs\n");
    // One index holds three kinds of identifier, told apart by range: 26000000 to 27999999 for
    // groups, 28000000 to 29999999 for localities, and anything higher for points. The stored
    // record number refers to a different database for each, so the ranges must not overlap.
    DbIndexDpid index;
    if (int code = index.OpenCreate(33554432, 0)) {
        fclose(outOfRange);
        return code;
    }
    long dpids = 0, localityDids = 0, groupDids = 0;
    int result = 0;
    ProgressDisplay progress("");
    // Errors are carried in result through all three loops instead of being returned at once, so
    // that the text file is closed on every path.
    for (long i = 1; i <= db.LocalityCount() && result == 0; ++i) {
        LocalityRec l;
        if ((result = db.Locality(i, l))) break;
        std::string locality;
        l.WriteDelimited(locality, ',');
        if (l.LocalityDID[0]) {
            // Text that does not start with a number is read as 0, falls outside the range and is
            // written to the text file. An empty identifier is neither indexed nor reported.
            long long v = atoll(l.LocalityDID);
            if (v >= 28000000 && v <= 29999999) {
                result = AddDpidIndexRecord(index, static_cast<uint32_t>(v), static_cast<uint32_t>(i));
                ++localityDids;
            } else {
                fprintf(outOfRange, "%s\n", locality.c_str());
            }
        }
        for (long k = l.FirstGroupRecno; result == 0 && k < static_cast<long>(l.EndGroupRecno) && k <= db.GroupCount(); ++k) {
            GroupRec g;
            if ((result = db.Group(k, g))) break;
            // Each level extends the line of the level above, so a rejected point is written with
            // its locality and group fields in front.
            std::string group = locality + ",";
            g.WriteDelimited(group, ',', 0, gCodeRecs);
            if (g.GroupDID[0]) {
                long long v = atoll(g.GroupDID);
                if (v >= 26000000 && v <= 27999999) {
                    result = AddDpidIndexRecord(index, static_cast<uint32_t>(v), static_cast<uint32_t>(k));
                    ++groupDids;
                } else {
                    fprintf(outOfRange, "%s\n", group.c_str());
                }
            }
            for (long n = g.FirstPointRecno; result == 0 && n < static_cast<long>(g.EndPointRecno) && n <= db.PointCount(); ++n) {
                PointRec p;
                if ((result = db.Point(n, p))) break;
                // A point whose Dpid is 0 or otherwise below the point range is not indexed; its
                // full line goes to the text file instead.
                if (p.Dpid > 29999999) {
                    result = AddDpidIndexRecord(index, static_cast<uint32_t>(p.Dpid), static_cast<uint32_t>(n));
                    ++dpids;
                } else {
                    std::string line = group + ",";
                    p.WriteDelimited(line, ',', 0, gCodeRecs);
                    fprintf(outOfRange, "%s\n", line.c_str());
                }
                progress.Show(n);
            }
        }
    }
    progress.Final(dpids);
    // Closed before result is examined. An error from the walk is reported ahead of a failed
    // close, and either one prevents the index from being finished.
    int closed = CloseOutput(outOfRange);
    if (result) return result;
    if (closed) return closed;
    fprintf(stderr, "Finishing indexing (may take a few minutes)...");
    if (int code = Finish(index, nullptr)) return code;
    fprintf(stderr, "Done\n");
    WriteLog(StringPrintf("Index on DPID created. %ld DPIDs. %ld Locality DIDs. %ld Group DIDs", dpids, localityDids,
                          groupDids));
    return 0;
}

int CreateGnafIdIndex() {
    VBase gnaf;
    if (int code = gnaf.Open("GnafPoint", VBase::read_memory)) return code;
    fprintf(stderr, "Indexing by numeric part of GNAF ID:          \n");
    // The same index type as in CreateDpidIndex, with the same key and value layout; the menu
    // offers one or the other depending on pafBuild.
    DbIndexDpid index;
    if (int code = index.OpenCreate(33554432, 0)) return code;
    long count = gnaf.RecCount();
    unsigned char buffer[kArfRecordBuffer];
    ProgressDisplay progress("");
    for (long n = 1; n <= count; ++n) {
        int usable = 0;
        if (int code = ReadArfRecord(gnaf, n, buffer, 0, usable)) return code;
        PointRec p;
        p.ReadGnafCompressed(buffer, usable, gCodeRecs);
        // Skips to the first digit, so "GAVIC411711441" yields 411711441. An identifier without
        // digits leaves an empty string, which gives the key 0.
        const char* digits = p.AddressId + strcspn(p.AddressId, "0123456789");
        if (int code = AddDpidIndexRecord(index, static_cast<uint32_t>(atoi(digits)), static_cast<uint32_t>(n)))
            return code;
        progress.Show(n);
    }
    progress.Final(count);
    fprintf(stderr, "Finishing indexing (may take a few minutes)...");
    if (int code = Finish(index, nullptr)) return code;
    fprintf(stderr, "Done\n");
    WriteLog(StringPrintf("Index on numeric part of ID created. %ld records.", count));
    return 0;
}

int CreateArfIndexes(int width, bool nzLayout, bool interactive, bool pafBuild) {
    // Must come before the builders, because the DPID and GNAF builders use the shared gCodeRecs
    // without loading it themselves. A PAF build without Code.cpr falls back to the default
    // tables.
    int result = (pafBuild && !FileExists_("Code.cpr")) ? gCodeRecs.LoadWithDefault()
                                                         : LoadArfCodeRecs(nullptr, gCodeRecs);
    if (result) return result;
    // Maps a menu character to its builder. An unknown character returns 0, so the interactive
    // loop simply shows the menu again.
    auto run = [&](char choice) -> int {
        switch (choice) {
            case '1': return CreateLocalityIndexes(width, nzLayout, interactive);
            case '2': return CreateStreetIndexes(width, nzLayout);
            case '4': return CreateBuildingIndexes(width, nzLayout);
            case '5': return pafBuild ? CreateDpidIndex(width, nzLayout) : CreateGnafIdIndex();
            case '6': return CreateLocalityTinIndexes(width, nzLayout);
            case '7': return CreateStreetTinIndex();
            case '8': return CreateAddressIdIndex(width, nzLayout);
            case '9': return CreateUnitLevelIndexes();
            case 'Z':
            case 'z': return CreatePostcodeIndex(width, nzLayout);
            default: return 0;
        }
    };
    while (result == 0) {
        char choice = '*';
        if (interactive) {
            fprintf(stderr,
                    "\nCreate Indexes menu:\n\t*-All (1, 2, 4, 6, 7, 8 & 9)\n\t1-Localities & Synonyms\n"
                    "\t2-Groups & Alternates\n\t4-By Building Name\n\t5-By %s (old Dpid.in1)\n"
                    "\t6-Localities & Synonyms (for use by Ternary Search Tree)\n"
                    "\t7-Street names (for use by Ternary Search Tree)\n"
                    "\t8-By Point, Group & Locality ID (new AddrId.hin)\n\t9-By unit, level and house number\n"
                    "\tZ-Localities & Synonyms by postcode (new proposed Postcode.hin)\n"
                    "\t0-Return to previous menu\nChoice: ",
                    pafBuild ? "DPID" : "numeric part of GNAF ID");
            char answer[PATH_MAX];
            if (!ReadAnswer(answer)) return 0;
            choice = answer[0];
        }
        if (choice == '0') return 0;
        if (choice == '*') {
            // The point indexes are built in one walk when they can be, each
            // finished (and logged) in its turn.
            PointIndexesTogether points(width, nzLayout);
            bool together = false;
            // Choices 5 and Z are not part of "all". The shared walk happens at item 4, and its
            // identifier and unit entries wait, unfinished, until items 8 and 9. The points object
            // therefore has to outlive the whole loop.
            for (char item : {'1', '2', '4', '6', '7', '8', '9'}) {
                if (item == '4') {
                    result = points.Walk(together);
                    if (result == 0) result = together ? points.FinishBuildings() : run(item);
                } else if (together && item == '8') {
                    result = points.FinishIds();
                } else if (together && item == '9') {
                    result = points.FinishUnits();
                } else {
                    result = run(item);
                }
                if (result) break;
            }
        } else {
            result = run(choice);
        }
        // Without a menu there is one round, which builds everything. With it, the loop goes on
        // until the user leaves or a builder fails.
        if (!interactive) break;
    }
    return result;
}
