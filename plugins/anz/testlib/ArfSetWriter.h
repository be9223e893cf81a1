/*
 * Turns a set described in memory into a folder of data files. Write walks the localities, their
 * groups and their points once, numbers the records from 1 in that order, encodes each one and
 * collects the index entries on the way; the files are then written from those lists. The encoders
 * use the global gCodeRecs, which Write loads first, so an Encode function called by itself needs
 * it loaded already. PAF.ver comes last, because its sizes and CRCs are taken from the finished
 * files. SetVersionKey can change a line of it afterwards without computing anything again.
 */
#pragma once

// Writes small synthetic AU/NZ reference-file sets for tests and benchmarks:
// the record files in the compressed layouts (by the builder's record
// encoders), Point.cdb or the G-NAF point file, the indexes, Postcode.idx or
// Postcode.hin, Border.cdb, the sort plans, points-of-interest files, the
// street intersections and PAF.ver with the counts, sizes and CRCs of the
// files, with the data-file writers of datafiles/.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/checksums/CRC.h"
#include "common/text/CompactCodes.h"
#include "common/text/Phonetic.h"
#include "datafiles/DbIndex.h"
#include "datafiles/HashIndex.h"
#include "datafiles/VBase.h"
#include "datafiles/testlib/Db3Writer.h"
#include "datafiles/testlib/TinWriter.h"
#include "plugins/anz/plugin/PafVersionFile.h"
#include "plugins/anz/records/CodeRecs.h"
#include "plugins/anz/records/PafRec.h"
#include "plugins/anz/records/UnitLevelKey.h"
#include "plugins/anz/records/testlib/RecordBytes.h"
#include "builder/frame/RecordEncoders.h"

namespace arfset {

using recordbytes::Be;
using recordbytes::Byte;
using recordbytes::Coord;
using recordbytes::Huff;
using recordbytes::Neg;

// The position of a group and of its points decides their record numbers. Write overwrites
// FirstPointRecno and FirstAlternRecno of rec and GroupRecno of the alternates in copies, so
// values given for them have no effect.
struct Group {
    GroupRec rec;
    std::vector<PointRec> points;
    std::vector<AlternStreetRec> alternates;
};

// Record numbers follow the position in Set::localities, from 1. Write fills in FirstGroupRecno,
// FirstSynonymRecno and the LocalityRecno of the synonyms. The numbers in borders are written as
// given, so they have to be updated by hand when localities are inserted or moved.
struct Locality {
    LocalityRec rec;
    std::vector<Group> groups;
    std::vector<SynonymRec> synonyms;
    std::vector<int> borders;  // neighbouring locality record numbers
};

// A points-of-interest file set "<name>_Poi.qzdb" with its name index, an
// optional latitude/longitude hash index ("<name>_Poi.hin", keys cut to the
// given decimals) and hash indexes of further fields ("<name>_Poi_<field>.hin").
struct PoiSet {
    // Records are numbered from 1 by position. The values of extra belong to PoiSet::extraFields
    // by position, and missing ones at the end are written as empty text.
    struct Record {
        std::string name;
        int locality = 0;
        std::string latitude, longitude;
        int state = 0;
        std::vector<std::string> extra;  // values of the extra fields
    };
    std::string name;
    std::vector<std::string> extraFields;
    std::vector<std::string> hashedFields;  // extra fields with a hash index
    std::vector<std::string> metaData;
    int latLongDecimals = 2;  // below 0: no latitude/longitude index
    std::vector<Record> records;
};

// One record of StreetIntersections.qzdb (written sorted by the two streets).
struct Intersection {
    int street1 = 0, street2 = 0;
    std::string latitude, longitude;
};

// With its defaults a Set gives the Locality and Group records, Point.cdb, the locality and street
// indexes, Postcode.idx and PAF.ver. The flags gnaf and postcodeHin swap one file for another; the
// other flags add files.
struct Set {
    // When empty, localities and groups whose DID is all digits also go into the Dpid index beside
    // the points.
    std::string databaseName;  // empty: Australian PAF
    // A set of bits, also written to PAF.ver. The wide-number bit makes locality numbers 3 bytes
    // instead of 2 in the files that hold them, and the NZ bit changes the layout of locality
    // records.
    int arfFormat = 0;
    int cycle = 2024;
    int release = 3;
    bool gnaf = false;        // the G-NAF point file instead of Point.cdb (Code.cpr is then written)
    bool codeFile = false;    // Code.cpr with the built-in table
    // Bytes of a point number in the group records and in the tailer of that file. With 3, the
    // number after the last grouped point must not pass 16777215.
    int groupWidth = 3;
    bool border = false;
    bool dpidIndex = false;
    bool addrIdIndex = false;
    bool postcodeHin = false;
    bool sortPlans = false;
    bool buildingIndex = false;    // the building name and building word indexes
    bool unitLevelIndexes = false; // the unit and level indexes
    bool streetList = false;
    bool lobbyIndex = false;
    // Locality.tin, Street.tin and State.tin, StateSyn.tin of stateSynonyms,
    // and sound-code indexes keyed by the names' codes.
    bool nameIndexes = false;
    // Written just when nameIndexes is set as well.
    std::vector<std::pair<std::string, int>> stateSynonyms;  // name, position in the state list
    int fictitiousPoints = 0;  // points after the last group's range
    std::vector<Locality> localities;  // in LocalityName order
    std::vector<std::string> invalidSuburbAliases;
    // The state list (New Zealand: cities) of Code.cpr, when not the built-in one.
    std::vector<std::pair<std::string, std::string>> states;
    std::vector<std::string> postalTypes;  // further postal types of Code.cpr
    // Further keys of AddrId.hin (identifier, value), e.g. to make one key
    // lead to another record.
    std::vector<std::pair<std::string, uint64_t>> extraAddressIds;
    std::vector<PoiSet> poiSets;
    std::vector<Intersection> intersections;
    // Told of the points written so far (for long runs).
    std::function<void(long done, long total)> progress;
};

// Code.cpr: the built-in table, with its state section replaced when states
// are given and further postal types (without expansion) in sorted place.
inline std::string CodeFile(const std::vector<std::pair<std::string, std::string>>& states,
                            const std::vector<std::string>& postalTypes = {}) {
    // When nothing is to be replaced this text is returned as it is, so such a set carries the
    // built-in table byte for byte.
    const std::string builtIn(reinterpret_cast<const char*>(CodeRecs::GetDefaultCodeFile()),
                              CodeRecs::GetDefaultCodeFileLen() - 1);
    if (states.empty() && postalTypes.empty())
        return builtIn;
    // The sections: a count, then that many abbreviations and expansions.
    std::vector<std::vector<std::pair<std::string, std::string>>> sections;
    size_t at = 0;
    for (int section = 0; section < CodeRecs::kSections && at + 2 <= builtIn.size(); ++section) {
        // The count has its high byte first: the bytes 1 and 2 mean 258.
        const unsigned count = (static_cast<unsigned char>(builtIn[at]) << 8) | static_cast<unsigned char>(builtIn[at + 1]);
        at += 2;
        std::vector<std::string> texts;
        // A section holds all its abbreviations first and then all its expansions. With a count of
        // 2 the texts A, B, a, b become the pairs (A, a) and (B, b).
        for (unsigned i = 0; i < 2 * count; ++i) {
            const size_t end = builtIn.find('\0', at);
            texts.push_back(builtIn.substr(at, end - at));
            at = end + 1;
        }
        std::vector<std::pair<std::string, std::string>> pairs;
        for (unsigned i = 0; i < count; ++i)
            pairs.emplace_back(texts[i], texts[count + i]);
        sections.push_back(pairs);
    }
    // Section 0 is the state list. Its order is kept as given, because positions in it are meant
    // by number, as in Set::stateSynonyms.
    if (!states.empty())
        sections[0] = states;
    for (const std::string& type : postalTypes)
        sections[3].emplace_back(type, "");
    // The whole section is sorted again, so that added types stand among the built-in ones and not
    // after them.
    std::sort(sections[3].begin(), sections[3].end());
    std::string file;
    for (const auto& pairs : sections) {
        file += Be(pairs.size(), 2);
        for (const auto& pair : pairs)
            file += pair.first + '\0';
        for (const auto& pair : pairs)
            file += pair.second + '\0';
    }
    // The parsing loop left at behind the last section, so whatever follows the sections is
    // carried over unchanged.
    return file + builtIn.substr(at);
}

// ---------------------------------------------------------------------------
// Records, by the builder's encoders (their code lists: gCodeRecs)

inline bool AllDigits(const char* text) {
    // Empty text counts as no number. Write relies on this before it calls std::stoul, which
    // throws on text without digits.
    if (!text[0])
        return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

// The encoders return true for a problem, the reverse of a success flag. The message is a
// reference, so the text that the encoder fills in during the same call expression is what gets
// thrown.
inline void CheckMessage(bool problem, const std::string& message) {
    if (problem)
        throw std::runtime_error("encoder: " + message);
}

// Takes the length from the encoder and not from a NUL, since the records are binary and may hold
// zero bytes.
inline std::string Bytes(const unsigned char* data, int length) {
    return std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
}

// The bytes that one of the builder's encoders writes; its message is thrown
// when it refuses the record.
template <typename Encoder>
std::string Encoded(Encoder encode) {
    // The encoder fills the buffer, the length and the message through its references. The bytes
    // are copied out before the buffer goes out of scope.
    unsigned char out[kEncoderBufferSize];
    int length = 0;
    std::string message;
    CheckMessage(encode(out, length, message), message);
    return Bytes(out, length);
}

inline std::string EncodeLocality(const LocalityRec& l, int width, bool nz) {
    return Encoded([&](unsigned char* out, int& length, std::string& message) {
        return CompressLocalityRec(l, out, length, width, nz, message);
    });
}

// CompressGroupRec takes the width before the length, while the locality and synonym encoders take
// the length first. Both are ints, so a swap would still compile.
inline std::string EncodeGroup(const GroupRec& g, int width) {
    return Encoded([&](unsigned char* out, int& length, std::string& message) {
        return CompressGroupRec(g, out, width, length, message);
    });
}

inline std::string EncodeSynonym(const SynonymRec& s, int width) {
    return Encoded([&](unsigned char* out, int& length, std::string& message) {
        return CompressSynonymRec(s, out, length, width, message);
    });
}

inline std::string EncodeAltern(const AlternStreetRec& a) {
    return Encoded([&](unsigned char* out, int& length, std::string& message) {
        return CompressAlternStreetRec(a, out, length, message);
    });
}

// One point of Point.cdb: its 7 fixed bytes and its variable part (empty when
// the fixed bytes hold the point), the variable part at the given offset.
struct EncodedPoint {
    std::string fixed;
    std::string variable;
};

// The encoder writes the variable part to its output and the fixed part to the extra array. The
// offset goes into the encoding, so it must be the total size of the variable parts of all points
// before this one.
inline EncodedPoint EncodePoint(const PointRec& p, unsigned variableOffset) {
    unsigned char fixed[7];
    EncodedPoint e;
    e.variable = Encoded([&](unsigned char* out, int& length, std::string& message) {
        return CompressPointRecFixed(p, out, length, message, fixed, variableOffset);
    });
    e.fixed = Bytes(fixed, 7);
    return e;
}

// A record of the G-NAF file stands by itself: there is no fixed part and no offset, so the points
// could be encoded in any order.
inline std::string EncodeGnafPoint(const PointRec& p) {
    return Encoded([&](unsigned char* out, int& length, std::string& message) {
        return CompressPointRecVariable(p, out, length, message);
    });
}

// ---------------------------------------------------------------------------
// Files

inline std::string Path(const std::string& dir, const std::string& name) {
    // An absolute name replaces dir, as the / operator of std::filesystem::path does, so names
    // should be relative.
    return (std::filesystem::path(dir) / name).string();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    // An existing file is replaced. Binary mode keeps NUL bytes and line ends as they are, which
    // the CRCs in PAF.ver depend on.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string ReadFile(const std::string& path) {
    // A missing file reads as empty text, so callers that must tell the two apart test for the
    // file first, as Write does for PAF.ver.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// For the data-file writers, where 0 means success and another value is put into the message.
inline void Check(int rc, const char* what) {
    if (rc)
        throw std::runtime_error(std::string(what) + " failed: " + std::to_string(rc));
}

// A record file: the records, then the tailer.
inline void WriteRecords(const std::string& base, const std::vector<std::string>& records, const std::string& tailer) {
    // An empty list still creates the file, with no records in it. An empty tailer is not written
    // at all, which is how the synonym and alternate files differ from Locality and Group.
    VBase file;
    Check(file.Open(base.c_str(), VBase::create), "VBase create");
    for (const std::string& r : records)
        Check(file.AddRec(r.data(), static_cast<unsigned>(r.size())), "VBase AddRec");
    if (!tailer.empty())
        Check(file.WriteTailer(tailer.data(), static_cast<unsigned>(tailer.size())), "VBase tailer");
    file.Close();
}

// A sorted index from (key, value) pairs.
inline void WriteIndex(const std::string& dir, const char* base, unsigned number, unsigned keyBytes,
                       unsigned valueBytes, int unique, int perNode,
                       const std::vector<std::pair<std::string, std::string>>& entries) {
    // AddRec gets bare pointers without lengths, so each key must hold keyBytes and each value
    // valueBytes. The helpers below pad or cut their results to fixed sizes for that reason. The
    // entries may come in any order. perNode is cut to one byte, so it must not pass 255.
    const std::string name = Path(dir, base);
    DbIndex index(name.c_str(), number, keyBytes, valueBytes, unique, static_cast<uint8_t>(perNode));
    // Room for all entries at once, but at least 1 MiB. 100000 entries of 6 + 4 bytes need
    // 1001024, so they get 1048576; 200000 entries get 2001024.
    const size_t budget = std::max<size_t>(1 << 20, entries.size() * (keyBytes + valueBytes) + 1024);
    Check(index.OpenCreate(budget, 0), "DbIndex create");
    for (const auto& [key, value] : entries)
        Check(index.AddRec(key.data(), value.data()), "DbIndex AddRec");
    Check(index.EndCreate(DbIndex::create_tree, nullptr), "DbIndex EndCreate");
}

inline std::string PackName(const std::string& text, size_t characters, size_t bytes) {
    // Callers pass 8 characters for 6 bytes and 32 for 24, which is six bits a character. Longer
    // names are cut, so names that share their first 8 characters share a key. An empty name gives
    // a key of zero bytes.
    std::string key(bytes, '\0');
    const size_t n = std::min(text.size(), characters);
    if (n)
        Compress6(key.data(), bytes, text.c_str(), n);
    return key;
}

inline std::string Le32(int32_t v) {
    // Goes through the unsigned type, so a negative number keeps its two's complement bytes: -2
    // becomes FE FF FF FF. Cutting that to its first two bytes gives the same number in 16 bits.
    const uint32_t u = static_cast<uint32_t>(v);
    return std::string{static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                       static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
}

// The 2-byte Soundex2 key of a name, least significant byte first.
inline std::string SoundexKey(const std::string& name) {
    // A code of 0x1234 gives the bytes 34 12.
    const uint16_t code = Soundex2(name.c_str());
    return std::string{static_cast<char>(code & 0xFF), static_cast<char>(code >> 8)};
}

// The first six characters of a word, NUL padded.
inline std::string SixCharacters(const std::string& word) {
    // "BAY" becomes BAY and three NULs. Without the padding the index would read past the end of a
    // short word.
    std::string key = word.substr(0, 6);
    key.resize(6, '\0');
    return key;
}

// The words of a text at the separators.
inline std::vector<std::string> KeyWords(const std::string& text, const char* separators) {
    std::vector<std::string> words;
    size_t at = 0;
    // A run of separators counts as one and gives no empty word: "A - B" gives A and B. After the
    // last word at is npos, and the next search from there ends the loop.
    while ((at = text.find_first_not_of(separators, at)) != std::string::npos) {
        const size_t end = text.find_first_of(separators, at);
        words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    return words;
}

// The text cut to n decimals (no rounding), as the latitude/longitude keys hold them.
inline std::string CutDecimals(const std::string& text, int n) {
    // With n = 2, "-33.8688" gives "-33.86"; with n = 0 the point stays, as "-33.". Text without a
    // point is returned whole. A negative n is not allowed, so WritePoiSet tests for it before
    // calling.
    const size_t dot = text.find('.');
    return dot == std::string::npos ? text : text.substr(0, std::min(text.size(), dot + 1 + static_cast<size_t>(n)));
}

// A value of a variable-length text field: the text and its NUL.
inline Db3Cell TextCell(const std::string& text) {
    // Built from a count and a character, because appending the literal "\0" would add nothing.
    return text + std::string(1, '\0');
}

inline Db3TestField TextField(const std::string& name, unsigned maxLength = 60) {
    Db3TestField f;
    f.name = name;
    f.type = 6;
    f.maxLength = maxLength;
    return f;
}

inline void WriteHash(const std::string& path, const std::vector<std::pair<std::string, uint64_t>>& keys,
                      const char* fieldName, uint64_t flags) {
    HashIndex index;
    // BeginCreate needs the largest value before the first insert, hence the extra pass. It starts
    // at 1, so an empty list has a valid limit as well.
    uint64_t largest = 1;
    for (const auto& k : keys)
        largest = std::max(largest, k.second);
    Check(index.BeginCreate(path.c_str(), largest, static_cast<uint32_t>(keys.size() + 1)), "hash create");
    for (const auto& [key, value] : keys)
        Check(index.Insert(key.c_str(), value), "hash insert");
    Check(index.EndCreate(fieldName, flags, 0, nullptr, 0), "hash end");
}

inline void WritePoiSet(const std::string& dir, const PoiSet& poi) {
    std::vector<Db3TestField> fields = {TextField("PoiName"), TextField("LocalityRecno", 10), TextField("Latitude", 20),
                                        TextField("Longitude", 20), TextField("StateRecno", 10)};
    for (const std::string& f : poi.extraFields)
        fields.push_back(TextField(f));
    std::vector<std::vector<Db3Cell>> cells;
    // One pass fills the rows and the three kinds of index entries, so all of them use the same
    // record number, the position plus one. Records with equal names share one entry that lists
    // their numbers in rising order.
    std::map<std::string, std::vector<int>> names;
    std::vector<std::pair<std::string, uint64_t>> positions;
    std::map<std::string, std::vector<std::pair<std::string, uint64_t>>> hashed;
    for (size_t i = 0; i < poi.records.size(); ++i) {
        const PoiSet::Record& r = poi.records[i];
        const uint64_t number = i + 1;
        std::vector<Db3Cell> row = {TextCell(r.name), TextCell(std::to_string(r.locality)), TextCell(r.latitude),
                                    TextCell(r.longitude), TextCell(std::to_string(r.state))};
        // Each row needs one cell for each field, so values missing from extra are filled up with
        // empty text.
        for (size_t k = 0; k < poi.extraFields.size(); ++k)
            row.push_back(TextCell(k < r.extra.size() ? r.extra[k] : std::string()));
        cells.push_back(row);
        names[r.name].push_back(static_cast<int>(number));
        // The latitude decides alone whether a record has a position. With two decimals,
        // "-33.8688" and "151.2093" give the key "-33.86,151.20", so nearby places can share one.
        if (poi.latLongDecimals >= 0 && !r.latitude.empty())
            positions.emplace_back(CutDecimals(r.latitude, poi.latLongDecimals) + "," +
                                       CutDecimals(r.longitude, poi.latLongDecimals),
                                   number);
        // A value is hashed when its field is listed in hashedFields and the value is not empty. A
        // name in hashedFields that is not in extraFields has no effect.
        for (size_t k = 0; k < poi.extraFields.size(); ++k)
            if (std::find(poi.hashedFields.begin(), poi.hashedFields.end(), poi.extraFields[k]) != poi.hashedFields.end() &&
                k < r.extra.size() && !r.extra[k].empty())
                hashed[poi.extraFields[k]].emplace_back(r.extra[k], number);
    }
    Db3TestOptions options;
    options.name = poi.name;
    options.metaData = poi.metaData;
    WriteFile(Path(dir, poi.name + "_Poi.qzdb"), Db3Build(fields, cells, options));
    WriteFile(Path(dir, poi.name + "_Poi.tin"), TinBuild(names));
    // The number of decimals is stored as the flags of the index, so the file itself records how
    // its keys were cut.
    if (poi.latLongDecimals >= 0)
        WriteHash(Path(dir, poi.name + "_Poi.hin"), positions, "Latitude+Longitude",
                  static_cast<uint64_t>(poi.latLongDecimals));
    // The map gets a field with its first value, so a hashed field that is empty in all records
    // leaves no file.
    for (const auto& [field, keys] : hashed)
        WriteHash(Path(dir, poi.name + "_Poi_" + field + ".hin"), keys, field.c_str(), 0);
}

// Taken by value, because the list is sorted here and the caller's order must not change. The two
// streets of a crossing are kept as given: (5, 2) is not turned into (2, 5) and sorts under street
// 5.
inline void WriteIntersections(const std::string& dir, std::vector<Intersection> crossings) {
    std::sort(crossings.begin(), crossings.end(), [](const Intersection& a, const Intersection& b) {
        return a.street1 != b.street1 ? a.street1 < b.street1 : a.street2 < b.street2;
    });
    std::vector<std::vector<Db3Cell>> cells;
    for (const Intersection& c : crossings)
        cells.push_back({TextCell(std::to_string(c.street1)), TextCell(std::to_string(c.street2)),
                         TextCell(c.latitude), TextCell(c.longitude)});
    Db3TestOptions options;
    options.name = "StreetIntersections";
    WriteFile(Path(dir, "StreetIntersections.qzdb"),
              Db3Build({TextField("Street1Recno", 10), TextField("Street2Recno", 10), TextField("Latitude", 20),
                        TextField("Longitude", 20)},
                       cells, options));
}

// Since numbering starts at 1, each count is also the highest record number of its kind. The
// points include the fictitious ones.
struct Counts {
    long localities = 0, groups = 0, points = 0, synonyms = 0, alterns = 0;
};

// Writes the set into dir (made when missing) and returns the record counts.
inline Counts Write(const Set& set, const std::string& dir) {
    // Files that are already in dir stay there, and those named in ArfFileTable would be listed in
    // PAF.ver, so a folder used before has to be emptied by the caller.
    std::filesystem::create_directories(dir);
    const std::string codeFile = CodeFile(set.states, set.postalTypes);
    // Must come before the first Encode call, since the encoders look up their codes in this
    // global. It keeps the codes of this set after Write returns, so writing two sets at the same
    // time from different threads would mix them.
    gCodeRecs.LoadFromMemory(reinterpret_cast<const unsigned char*>(codeFile.data()), codeFile.size(), false);
    // Width of a locality or synonym number, used for the records, the locality indexes,
    // Postcode.idx and Border.cdb alike. With 2 bytes and negative synonym numbers, the limit is
    // 32767.
    const int w = (set.arfFormat & ArfFormatWideLocalityNumbers) ? 3 : 2;
    const bool nzLayout = set.arfFormat & ArfFormatNzLayout;
    const int gw = set.groupWidth;
    Counts c;

    // Numbering: groups and points in locality order.
    std::vector<std::string> localityRecords, groupRecords, pointFixed, gnafRecords, synonymRecords, alternRecords;
    std::string pointVariable;  // the variable parts of Point.cdb, one after another
    std::vector<std::pair<std::string, std::string>> streetNames, dpids, buildings, buildingWords, streetList;
    std::vector<std::pair<std::string, std::string>> streetSoundex, units, levels;
    std::vector<std::pair<std::string, int32_t>> localityNames;  // name, locality or -synonym
    std::map<int, std::vector<int>> postcodeList;  // postcode -> +locality / -synonym
    std::map<std::string, std::vector<int>> localityTin, streetNameIndex, stateNames;  // the .tin name indexes
    std::vector<std::pair<std::string, uint64_t>> addrIds;
    // Numbers start at 1 because 0 means "none" in the first-synonym and first-alternate fields,
    // and because the indexes mark synonyms and alternates by a minus sign, which 0 could not
    // carry.
    uint32_t nextGroup = 1, nextPoint = 1, nextSynonym = 1, nextAltern = 1;
    std::vector<uint32_t> firstGroups;
    for (size_t li = 0; li < set.localities.size(); ++li) {
        const Locality& loc = set.localities[li];
        const long localityNumber = static_cast<long>(li + 1);
        LocalityRec l = loc.rec;
        // A locality without groups gets the same number as the next one, so the range between the
        // two is empty.
        l.FirstGroupRecno = nextGroup;
        firstGroups.push_back(nextGroup);
        uint32_t firstSynonym = loc.synonyms.empty() ? 0 : nextSynonym;
        localityNames.emplace_back(l.LocalityName, static_cast<int32_t>(localityNumber));
        for (const SynonymRec& s : loc.synonyms) {
            // Synonyms share the name and postcode lists with localities and are told apart by the
            // sign: 7 is locality 7, -7 is synonym 7.
            localityNames.emplace_back(s.Synonym, -static_cast<int32_t>(nextSynonym));
            SynonymRec copy = s;
            copy.LocalityRecno = static_cast<uint32_t>(localityNumber);
            synonymRecords.push_back(EncodeSynonym(copy, w));
            localityTin[copy.Synonym].push_back(-static_cast<int>(nextSynonym));
            postcodeList[copy.SynonymPostcode].push_back(-static_cast<int>(nextSynonym));
            ++nextSynonym;
        }
        postcodeList[l.Postcode].push_back(static_cast<int>(localityNumber));
        // A locality without a name is left out of the .tin index here, though it still has its
        // entry in the list for the sound-code index.
        if (l.LocalityName[0])
            localityTin[l.LocalityName].push_back(static_cast<int>(localityNumber));
        if (l.State[0])
            stateNames[l.State].push_back(static_cast<int>(localityNumber));
        if (l.LocalityDID[0]) {
            // The low bits tell the kinds apart in this index: points are 2n, groups 4n + 1 and
            // localities 4n + 3. Number 5 gives 10 for a point, 21 for a group and 23 for a
            // locality.
            addrIds.emplace_back(l.LocalityDID, static_cast<uint64_t>(localityNumber) * 4 + 3);
            if (set.databaseName.empty() && AllDigits(l.LocalityDID))
                dpids.emplace_back(Be(std::stoul(l.LocalityDID), 4), Be(static_cast<unsigned long>(localityNumber), 3));
        }
        for (const Group& grp : loc.groups) {
            // Taken before the alternates are handled, since they have to point back to this
            // group.
            const uint32_t groupNumber = nextGroup++;
            GroupRec g = grp.rec;
            g.FirstPointRecno = nextPoint;
            // Both starts are set before the group is encoded, while the counters still stand at
            // its first point and first alternate.
            g.FirstAlternRecno = grp.alternates.empty() ? 0 : nextAltern;
            for (const AlternStreetRec& a : grp.alternates) {
                AlternStreetRec copy = a;
                copy.GroupRecno = groupNumber;
                alternRecords.push_back(EncodeAltern(copy));
                streetNames.emplace_back(PackName(copy.AlternateStreetName, 8, 6), Le32(-static_cast<int32_t>(nextAltern)));
                streetNameIndex[copy.AlternateStreetName].push_back(-static_cast<int>(nextAltern));
                streetSoundex.emplace_back(SoundexKey(copy.AlternateStreetName), Le32(-static_cast<int32_t>(nextAltern)));
                ++nextAltern;
            }
            groupRecords.push_back(EncodeGroup(g, gw));
            if (g.StreetName[0]) {
                streetNames.emplace_back(PackName(g.StreetName, 8, 6), Le32(static_cast<int32_t>(groupNumber)));
                streetSoundex.emplace_back(SoundexKey(g.StreetName), Le32(static_cast<int32_t>(groupNumber)));
                // The value is just two zero bytes, because this index serves as a list of names.
                // Streets of the same name are added repeatedly here and dropped when the index is
                // built.
                streetList.emplace_back(PackName(g.StreetName, 32, 24), std::string(2, '\0'));
                streetNameIndex[g.StreetName].push_back(static_cast<int>(groupNumber));
            }
            if (g.GroupDID[0]) {
                addrIds.emplace_back(g.GroupDID, static_cast<uint64_t>(groupNumber) * 4 + 1);
                if (set.databaseName.empty() && AllDigits(g.GroupDID))
                    dpids.emplace_back(Be(std::stoul(g.GroupDID), 4), Be(groupNumber, 3));
            }
            for (const PointRec& p : grp.points) {
                const uint32_t pointNumber = nextPoint++;
                // The total is passed as -1, since it is not counted beforehand.
                if (set.progress && pointNumber % 10000 == 0)
                    set.progress(pointNumber, -1);
                if (set.gnaf) {
                    gnafRecords.push_back(EncodeGnafPoint(p));
                } else {
                    // The offset has to be taken before this point's own variable part is appended
                    // below.
                    EncodedPoint e = EncodePoint(p, static_cast<unsigned>(pointVariable.size()));
                    pointFixed.push_back(e.fixed);
                    pointVariable += e.variable;
                }
                // A point gets at most one entry: its address identifier when it has one, and
                // otherwise its Dpid as decimal text.
                if (p.AddressId[0])
                    addrIds.emplace_back(p.AddressId, static_cast<uint64_t>(pointNumber) * 2);
                else if (p.Dpid)
                    addrIds.emplace_back(std::to_string(p.Dpid), static_cast<uint64_t>(pointNumber) * 2);
                if (p.Dpid)
                    dpids.emplace_back(Be(p.Dpid, 4), Be(pointNumber, 3));
                if (p.BuildingName1[0]) {
                    // The key is 6 bytes of packed name and 2 bytes of postcode, matching the 8
                    // given to WriteIndex. The postcode is that of the locality.
                    buildings.emplace_back(PackName(p.BuildingName1, 8, 6) + Be(l.Postcode, 2), Le32(static_cast<int32_t>(pointNumber)));
                    std::vector<std::string> seen;
                    for (const std::string& word : KeyWords(p.BuildingName1, " -.,()&\\")) {
                        const std::string key = SixCharacters(word);
                        // Words are compared by their six-character keys, so "APARTMENT
                        // APARTMENTS" gives one entry, APARTM, for the point and not two equal
                        // ones.
                        if (std::find(seen.begin(), seen.end(), key) != seen.end())
                            continue;
                        seen.push_back(key);
                        buildingWords.emplace_back(key + Be(l.Postcode, 2), Le32(static_cast<int32_t>(pointNumber)));
                    }
                }
                // Unit and level keys by each house number of the point.
                auto unitLevel = [&](std::vector<std::pair<std::string, std::string>>& index, const char* text) {
                    std::vector<unsigned long long> houses = {p.StreetNumber1};
                    // A range such as 12-14 gets keys for 12 and 14, the two ends, and none for
                    // 13. A second number that is 0 or equal to the first adds nothing.
                    if (p.StreetNumber2 != 0 && p.StreetNumber2 != p.StreetNumber1)
                        houses.push_back(p.StreetNumber2);
                    for (unsigned long long house : houses) {
                        unsigned char key[7];
                        MakeUnitLevelKey(key, text, static_cast<unsigned long>(house), g.StreetName);
                        index.emplace_back(std::string(reinterpret_cast<const char*>(key), 7),
                                           Le32(static_cast<int32_t>(pointNumber)));
                    }
                };
                if (g.StreetName[0] && p.FlatNumber[0])
                    unitLevel(units, p.FlatNumber);
                // The level number goes before the level text when a point has both. Without a
                // street name there is no key, since the name is part of it.
                if (g.StreetName[0] && (p.LevelNumber[0] || p.Level[0]))
                    unitLevel(levels, p.LevelNumber[0] ? p.LevelNumber : p.Level);
            }
        }
        l.FirstSynonymRecno = firstSynonym;
        // Encoded after its groups and synonyms, with both range starts filled in.
        localityRecords.push_back(EncodeLocality(l, w, nzLayout));
    }
    // Points after the last group's range belong to no group.
    for (int i = 0; i < set.fictitiousPoints; ++i) {
        // These points go through the same encoding, so the offsets in Point.cdb continue, but
        // they get no index entries and do not advance nextPoint.
        PointRec p;
        p.StreetNumber1 = 1 + static_cast<unsigned>(i);
        p.PrimaryPointFlag = 'P';
        if (set.gnaf) {
            std::snprintf(p.AddressId, sizeof(p.AddressId), "FICT%d", i);
            gnafRecords.push_back(EncodeGnafPoint(p));
        } else {
            EncodedPoint e = EncodePoint(p, static_cast<unsigned>(pointVariable.size()));
            pointFixed.push_back(e.fixed);
            pointVariable += e.variable;
        }
    }
    c.localities = static_cast<long>(localityRecords.size());
    c.groups = static_cast<long>(groupRecords.size());
    c.points = static_cast<long>(set.gnaf ? gnafRecords.size() : pointFixed.size());
    c.synonyms = static_cast<long>(synonymRecords.size());
    c.alterns = static_cast<long>(alternRecords.size());

    // Each locality and group record is followed by the first field of the
    // next one; the last by the tailer.
    WriteRecords(Path(dir, "Locality"), localityRecords, Be(nextGroup, 3));
    // The tailer closes the range of the last group. With 5 grouped and 2 fictitious points it is
    // 6, so the last group ends at point 5 while the file holds 7.
    WriteRecords(Path(dir, "Group"), groupRecords, Be(nextPoint, gw));
    if (!synonymRecords.empty())
        WriteRecords(Path(dir, "Synonym"), synonymRecords, "");
    if (!alternRecords.empty())
        WriteRecords(Path(dir, "Altern"), alternRecords, "");
    if (set.gnaf) {
        WriteRecords(Path(dir, "GnafPoint"), gnafRecords, "");
    } else {
        // Layout of Point.cdb: the count in 4 bytes, low byte first, then 7 bytes for each point,
        // then the variable parts. The offsets in the fixed bytes count from the start of that
        // last part.
        std::string file(4, '\0');
        const uint32_t count = static_cast<uint32_t>(pointFixed.size());
        for (int i = 0; i < 4; ++i)
            file[static_cast<size_t>(i)] = static_cast<char>((count >> (8 * i)) & 0xFF);
        for (const std::string& fixed : pointFixed)
            file += fixed;
        WriteFile(Path(dir, "Point.cdb"), file + pointVariable);
    }
    // Written when the codes differ from the built-in table, and also with it when codeFile or
    // gnaf asks for it.
    if (set.gnaf || set.codeFile || !set.states.empty() || !set.postalTypes.empty())
        WriteFile(Path(dir, "Code.cpr"), codeFile);

    // Indexes: locality soundex and words (localities and synonyms), street
    // names and soundex, keyed as the builder keys them.
    std::vector<std::pair<std::string, std::string>> soundex, words;
    for (const auto& [name, number] : localityNames) {
        // The value keeps the sign in both widths: synonym 1 is FF FF in two bytes and FF FF FF FF
        // in four.
        const std::string value = w == 3 ? Le32(number) : Le32(number).substr(0, 2);
        soundex.emplace_back(SoundexKey(name), value);
        for (const std::string& word : KeyWords(name, " -"))
            words.emplace_back(SixCharacters(word), value);
    }
    // The key and value sizes in these calls must equal the lengths built above: 2 for sound
    // codes, 6 for words and for packed names of 8 characters.
    WriteIndex(dir, "Locality", 2, 2, w == 3 ? 4 : 2, DbIndex::duplicates_allowed, 100, soundex);
    WriteIndex(dir, "Locality", 4, 6, w == 3 ? 4 : 2, DbIndex::duplicates_allowed, 100, words);
    WriteIndex(dir, "Group", 2, 6, 4, DbIndex::duplicates_allowed, 100, streetNames);
    WriteIndex(dir, "Group", 1, 2, 4, DbIndex::duplicates_allowed, 100, streetSoundex);
    if (set.dpidIndex)
        WriteIndex(dir, "Dpid", 1, 4, 3, DbIndex::unique_keys, 100, dpids);
    if (set.buildingIndex) {
        WriteIndex(dir, "Point", 3, 8, 4, DbIndex::duplicates_allowed, 100, buildings);
        WriteIndex(dir, "Point", 4, 8, 4, DbIndex::duplicates_allowed, 100, buildingWords);
    }
    // The unit and level keys have the 7 bytes that MakeUnitLevelKey fills, and the point number
    // follows as 4 bytes.
    if (set.unitLevelIndexes) {
        WriteIndex(dir, "Point", 5, 7, 4, DbIndex::duplicates_allowed, 100, units);
        WriteIndex(dir, "Point", 6, 7, 4, DbIndex::duplicates_allowed, 100, levels);
    }
    if (set.streetList)
        WriteIndex(dir, "Street", 1, 24, 2, DbIndex::unique_drop_duplicates, 70, streetList);

    // Postcodes.
    if (set.postcodeHin) {
        HashIndex index;
        const std::string path = Path(dir, "Postcode.hin");
        size_t keys = 0;
        // Counts entries and not postcodes, because a postcode is inserted once for each of its
        // localities and synonyms.
        for (const auto& [postcode, list] : postcodeList)
            keys += list.size();
        // The limit lies above the largest value used, 2n + 1. Locality 5 is stored as 10 and
        // synonym 5 as 11, and the key is the plain number, so 800 is "800" without a leading
        // zero.
        Check(index.BeginCreate(path.c_str(), 2 * static_cast<uint64_t>(std::max<long>(c.localities, c.synonyms)) + 2,
                                static_cast<uint32_t>(keys + 1)),
              "Postcode.hin");
        for (const auto& [postcode, list] : postcodeList)
            for (int r : list)
                Check(index.Insert(std::to_string(postcode).c_str(),
                                   r > 0 ? 2 * static_cast<uint64_t>(r) : 2 * static_cast<uint64_t>(-r) + 1),
                      "Postcode.hin insert");
        Check(index.EndCreate(nullptr, 0, 0, nullptr, 0), "Postcode.hin end");
    } else {
        std::string starts, list;
        std::vector<int> flat;
        size_t next = 0;
        // Entry k is a running total, so the list of k lies between entries k - 1 and k. If 2000
        // has two localities and 2001 has one, with none before, entries 1999, 2000 and 2001 are
        // 0, 2 and 3. Postcodes from 10000 up are not reached.
        for (int k = 0; k < 10000; ++k) {
            // entry k: the list entries of postcodes up to k.
            auto it = postcodeList.find(k);
            if (it != postcodeList.end())
                for (int r : it->second)
                    flat.push_back(r);
            next = flat.size();
            starts += Be(next, w);
        }
        // Extended to 64 bits with its sign and then cut to the width, so -1 becomes FFFF or
        // FFFFFF.
        for (int r : flat)
            list += Be(static_cast<unsigned long long>(static_cast<long long>(r)) & (w == 3 ? 0xFFFFFF : 0xFFFF), w);
        WriteFile(Path(dir, "Postcode.idx"), starts + list);
    }
    if (set.addrIdIndex) {
        HashIndex index;
        const std::string path = Path(dir, "AddrId.hin");
        // Added before the largest value is sought, so that the further keys are covered by the
        // limit too.
        addrIds.insert(addrIds.end(), set.extraAddressIds.begin(), set.extraAddressIds.end());
        uint64_t largest = 1;
        for (const auto& [id, v] : addrIds)
            largest = std::max(largest, v);
        Check(index.BeginCreate(path.c_str(), largest, static_cast<uint32_t>(addrIds.size() + 1)), "AddrId.hin");
        for (const auto& [id, v] : addrIds)
            Check(index.Insert(id.c_str(), v), "AddrId.hin insert");
        Check(index.EndCreate(nullptr, 0, 0, nullptr, 0), "AddrId.hin end");
    }

    // Border.cdb: header, range table, entries.
    if (set.border) {
        const int width = 2;
        // The header is 4 bytes long either way: a 2-byte count, the width and a zero, or a 3-byte
        // count and the width.
        std::string header = w == 2 ? Be(c.localities, 2) + Byte(width) + Byte(0) : Be(c.localities, 3) + Byte(width);
        std::string table, entries;
        long n = 0;
        for (const Locality& loc : set.localities) {
            // The table holds where each locality's entries start, and one more value closes the
            // last range. Lists of 2, 0 and 1 neighbours give 0, 2, 2, 3. The starts have 2 bytes,
            // so 65535 entries are the limit.
            table += Be(n, width);
            for (int b : loc.borders) {
                entries += Be(b, w);
                ++n;
            }
        }
        table += Be(n, width);
        WriteFile(Path(dir, "Border.cdb"), header + table + entries);
    }

    if (set.sortPlans) {
        std::string head = "Effective date: 03/2024\n";
        // Both sort plan files start with this text, filled with blanks to 256 bytes, so the
        // tables behind it have fixed places.
        head.resize(256, ' ');
        std::string bsp(10000, '\0'), npspIndex(10000, '\0'), npspNumbers(512, '\0');
        for (int p = 0; p < 10000; ++p) {
            // Made-up but predictable values, so a test can compute what to expect: postcode 2099
            // gets 100 in Bsp.db. In Npsp.db postcode 2000 gets index 5, since 2000 % 7 = 5, and
            // index 5 stands for 305.
            bsp[static_cast<size_t>(p)] = static_cast<char>(p % 100 + 1);
            npspIndex[static_cast<size_t>(p)] = static_cast<char>(p % 7);
        }
        for (int i = 0; i < 256; ++i) {
            // Two bytes for each number, high byte first: 305 is 01 31. In the file this table
            // stands before the postcode index.
            npspNumbers[static_cast<size_t>(2 * i)] = static_cast<char>((300 + i) >> 8);
            npspNumbers[static_cast<size_t>(2 * i + 1)] = static_cast<char>((300 + i) & 0xFF);
        }
        WriteFile(Path(dir, "Bsp.db"), head + bsp);
        WriteFile(Path(dir, "Npsp.db"), head + npspNumbers + npspIndex);
    }
    if (!set.invalidSuburbAliases.empty()) {
        std::string text = "Alias\tLocality\tState\n";
        for (const std::string& line : set.invalidSuburbAliases)
            text += line + "\n";
        WriteFile(Path(dir, "InvalidSuburbAliases.txt"), text);
    }
    if (set.lobbyIndex) {
        std::map<std::string, std::vector<int>> lobbies;
        for (size_t li = 0; li < set.localities.size(); ++li)
            if (set.localities[li].rec.LobbyName[0])
                lobbies[set.localities[li].rec.LobbyName].push_back(static_cast<int>(li + 1));
        WriteFile(Path(dir, "Lobby.tin"), TinBuild(lobbies));
    }

    // All these maps were filled during the walk whether the flag is set or not; the flag just
    // decides about the files.
    if (set.nameIndexes) {
        WriteFile(Path(dir, "Locality.tin"), TinBuild(localityTin));
        WriteFile(Path(dir, "Street.tin"), TinBuild(streetNameIndex));
        WriteFile(Path(dir, "State.tin"), TinBuild(stateNames));
        if (!set.stateSynonyms.empty()) {
            std::map<std::string, std::vector<int>> synonyms;
            for (const auto& [name, position] : set.stateSynonyms)
                synonyms[name].push_back(position);
            WriteFile(Path(dir, "StateSyn.tin"), TinBuild(synonyms));
        }
    }

    for (const PoiSet& poi : set.poiSets)
        WritePoiSet(dir, poi);
    if (!set.intersections.empty())
        WriteIntersections(dir, set.intersections);

    // PAF.ver last, with the counts, sizes and CRCs.
    CRC crc(32, 0x04C11DB7, 1, 0xFFFFFFFF, 0xFFFFFFFF, 1, 1);
    // The keys up to the points describe the set. Sizes are added to this text and CRCs to a
    // second one, so that one loop over the files gives both blocks.
    std::string ver = "DatabaseName=" + set.databaseName + "\nPafCycle=" + std::to_string(set.cycle) +
                      "\nPafRelease=" + std::to_string(set.release) + "\nArfFormat=" + std::to_string(set.arfFormat) +
                      "\nLocalities=" + std::to_string(c.localities) + "\nGroups=" + std::to_string(c.groups) +
                      "\nSynonyms=" + std::to_string(c.synonyms) + "\nPoints=" + std::to_string(c.points) +
                      "\n# File sizes:\n";
    std::string crcs = "# CRC-32:\n";
    // A file that this set does not have is skipped, so it has neither a size nor a CRC line.
    // Files outside ArfFileTable are not listed.
    for (const char* name : ArfFileTable) {
        const std::string path = Path(dir, name);
        if (!std::filesystem::exists(path))
            continue;
        // Read back from disk, because the record and index files were written by their own
        // classes and their bytes are not known here. They must be closed by now.
        const std::string bytes = ReadFile(path);
        ver += std::string(name) + "=" + std::to_string(bytes.size()) + "\n";
        char line[64];
        std::snprintf(line, sizeof(line), "CRC-%s=%x\n", name,
                      crc.crctablefast(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
        crcs += line;
    }
    WriteFile(Path(dir, "PAF.ver"), ver + crcs);
    return c;
}

// Replaces the value of one key of PAF.ver (adds the line when missing).
inline void SetVersionKey(const std::string& dir, const std::string& key, const std::string& value) {
    std::string text = ReadFile(Path(dir, "PAF.ver"));
    // The newline in front ties the match to the start of a line, so the key "Group.db" does not
    // match inside "CRC-Group.db=". The text that Write makes ends with a newline, so an added key
    // starts a line of its own.
    const size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) {
        text += key + "=" + value + "\n";
    } else {
        // The search starts behind the newline that was matched. Both newlines stay, and just the
        // text between them is replaced. Sizes and CRCs are not brought up to date, which lets a
        // test write values that differ from the files.
        const size_t end = text.find('\n', at + 1);
        text.replace(at + 1, end - at - 1, key + "=" + value);
    }
    WriteFile(Path(dir, "PAF.ver"), text);
}

}  // namespace arfset
