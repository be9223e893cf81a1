// Building a US reference-file set from a raw delimited source.

#include "plugins/us/gen/UsArfBuilder.h"

#include "plugins/us/StreetBeginIndex.h"
#include "plugins/us/gen/ArfSetWriters.h"
#include "plugins/us/gen/RawSource.h"
#include "plugins/us/shared/PafVersionFile.h"

#include "common/files/QZFile.h"
#include "common/strings/StringTemplates.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <tuple>
#include <vector>

namespace {

// Turns the raw lines into a reference-file set in three steps that must run in this order. Read
// sorts the lines into localities and groups, Order sorts these and gives them record numbers
// counted from 1, and Write makes the databases, the indexes and last the version file from those
// numbers. The steps share the vectors of Builder, which refer to each other by index, and a
// failure leaves its text in the result and returns a code other than 0.
constexpr size_t kRangeColumns = 21;

// The columns of a D line by position. From cPrimaryLow (9) to cRecordType (20) they stand in the
// order of the Point fields, which WriteDatabases relies on when it copies them by offset.
enum RangeColumn {
    cKind, cCity, cState, cZip, cPreDir, cStreet, cSuffix, cPostDir, cPostal, cPrimaryLow, cPrimaryHigh,
    cPrimaryOddEven, cFirm, cSecondaryAbbr, cSecondaryLow, cSecondaryHigh, cSecondaryOddEven, cPlus4Low,
    cPlus4High, cBaseAlternate, cRecordType
};

// One combination of city, state and ZIP code. groups holds indexes into vGroups, which Order
// sorts in place; recno, firstGroup and firstSynonym stay 0 until Order sets them, and
// firstSynonym remains 0 for a locality without aliases.
struct Locality {
    std::string City, State, ZipCode;
    std::vector<int> groups;
    std::vector<std::string> aliases;
    int recno = 0;
    int firstGroup = 0;
    int firstSynonym = 0;
};

// The ranges of one locality that share street name, directions, suffix and postal type. locality
// is an index into vLocalities, not a record number, while recno and firstPoint are record numbers
// set by Order.
struct Group {
    int locality = 0;
    std::string PreDir, Street, Suffix, PostDir, Postal;
    std::vector<size_t> ranges;  // indexes into the raw lines
    int recno = 0;
    int firstPoint = 0;
    long long primaryLow = 0, primaryHigh = 0;
};

// Serves for one build: Order appends to the order vectors and does not clear them. The options
// and the result are held by reference and must outlive the object.
class Builder {
  public:
    Builder(const UsBuildOptions& options, UsBuildResult& result) : oOptions(options), oResult(result) {}

    int Read(const std::string& rawPath);
    void Order();
    int Write(const std::string& directory);

  private:
    // A code of 0 becomes EINVAL, so that a failure whose errno was not set is not taken for
    // success.
    int Fail(int code, const std::string& text) {
        oResult.Error = text;
        return code ? code : EINVAL;
    }
    int WriteDatabases(const std::string& base);
    int WriteIndexes(const std::string& base);
    int WriteStreetBegin(const std::string& path);

    const UsBuildOptions& oOptions;
    UsBuildResult& oResult;
    std::vector<std::string> vLines;
    std::vector<Locality> vLocalities;
    std::vector<Group> vGroups;
    // Both maps lead from a TAB-joined key to an index into the vector of the same kind; only Read
    // uses them.
    std::map<std::string, int> mLocalityIndex;
    std::map<std::string, int> mGroupIndex;
    // In record order.
    std::vector<int> vLocalityOrder, vGroupOrder;
    // Indexes into vLines: entry i is the line of Point record i + 1.
    std::vector<size_t> vPointOrder;
    // Entry i is Synonym record i + 1; the aliases of a locality are consecutive.
    std::vector<std::pair<int, std::string>> vSynonyms;  // locality recno, alias
};

// Collects the lines by locality and group. Aliases wait until the end of the source, so an alias
// line may come before the ranges of its locality.
int Builder::Read(const std::string& rawPath) {
    std::ifstream in(rawPath);
    if (!in) return Fail(errno, "Cannot open " + rawPath);
    std::vector<std::vector<std::string>> aliases;
    std::string line;
    while (std::getline(in, line)) {
        // A source with CR LF line ends would otherwise keep the CR in its last column.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // The padding to 21 columns lets the code below index any column, even of a short line.
        const std::vector<std::string> c = RawColumns(line, kRangeColumns);
        if ((c[cKind] != "D" && c[cKind] != "A") || c[cCity].empty() || c[cState].empty() || c[cZip].empty()) {
            ++oResult.SkippedLines;
            continue;
        }
        if (c[cKind] == "A") {
            // Column 4 of an A line is the alias; on a D line the same position is cPreDir.
            if (c[4].empty())
                ++oResult.SkippedLines;
            else
                aliases.push_back(c);
            continue;
        }
        if (c[cStreet].empty() && c[cPostal].empty()) {
            ++oResult.SkippedLines;
            continue;
        }
        // Columns are split at TABs and so hold none, which keeps joined keys distinct: "AB", "C"
        // cannot give the key of "A", "BC".
        const std::string localityKey = c[cCity] + "\t" + c[cState] + "\t" + c[cZip];
        // emplace offers the next free index and keeps the old one when the key is known. The
        // vector must therefore grow exactly when the key is new, or the two would no longer
        // agree.
        auto [l, newLocality] = mLocalityIndex.emplace(localityKey, static_cast<int>(vLocalities.size()));
        if (newLocality) vLocalities.push_back({c[cCity], c[cState], c[cZip], {}, {}});
        const std::string groupKey = std::to_string(l->second) + "\t" + c[cPreDir] + "\t" + c[cStreet] + "\t" +
                                     c[cSuffix] + "\t" + c[cPostDir] + "\t" + c[cPostal];
        auto [g, newGroup] = mGroupIndex.emplace(groupKey, static_cast<int>(vGroups.size()));
        if (newGroup) {
            Group group;
            group.locality = l->second;
            group.PreDir = c[cPreDir];
            group.Street = c[cStreet];
            group.Suffix = c[cSuffix];
            group.PostDir = c[cPostDir];
            group.Postal = c[cPostal];
            vGroups.push_back(group);
            vLocalities[static_cast<size_t>(l->second)].groups.push_back(g->second);
        }
        // The index is the size before the push below, so this line must stay ahead of it.
        vGroups[static_cast<size_t>(g->second)].ranges.push_back(vLines.size());
        vLines.push_back(line);
    }
    for (const std::vector<std::string>& a : aliases) {
        auto l = mLocalityIndex.find(a[cCity] + "\t" + a[cState] + "\t" + a[cZip]);
        if (l == mLocalityIndex.end()) {
            ++oResult.SkippedLines;
            continue;
        }
        vLocalities[static_cast<size_t>(l->second)].aliases.push_back(a[4]);
    }
    return 0;
}

// Numbers the records. Group and point numbers run on from one locality to the next, so the
// records of each are consecutive. If the first locality has three groups of 2, 1 and 4 ranges,
// their firstPoint values are 1, 3 and 4, and the second locality starts at group 4 and point 8.
void Builder::Order() {
    for (size_t i = 0; i < vLocalities.size(); ++i) vLocalityOrder.push_back(static_cast<int>(i));
    std::sort(vLocalityOrder.begin(), vLocalityOrder.end(), [this](int a, int b) {
        const Locality &x = vLocalities[static_cast<size_t>(a)], &y = vLocalities[static_cast<size_t>(b)];
        return std::tie(x.ZipCode, x.City, x.State) < std::tie(y.ZipCode, y.City, y.State);
    });
    int groupRecno = 1, pointRecno = 1;
    for (size_t order = 0; order < vLocalityOrder.size(); ++order) {
        Locality& locality = vLocalities[static_cast<size_t>(vLocalityOrder[order])];
        locality.recno = static_cast<int>(order) + 1;
        locality.firstGroup = groupRecno;
        // Postal groups first, then the streets by name: the streets of one
        // first character are consecutive.
        std::sort(locality.groups.begin(), locality.groups.end(), [this](int a, int b) {
            // false sorts before true, so the groups with an empty Street come first.
            const Group &x = vGroups[static_cast<size_t>(a)], &y = vGroups[static_cast<size_t>(b)];
            return std::make_tuple(!x.Street.empty(), x.Street, x.Suffix, x.PreDir, x.PostDir, x.Postal) <
                   std::make_tuple(!y.Street.empty(), y.Street, y.Suffix, y.PreDir, y.PostDir, y.Postal);
        });
        for (int g : locality.groups) {
            Group& group = vGroups[static_cast<size_t>(g)];
            group.recno = groupRecno++;
            group.firstPoint = pointRecno;
            vGroupOrder.push_back(g);
            // The ranges of a group in ascending order of their numbers.
            std::vector<std::tuple<long long, std::string, long long, size_t>> ranges;
            for (size_t r : group.ranges) {
                const std::vector<std::string> c = RawColumns(vLines[r], kRangeColumns);
                const long long low = RawLeadingNumber(c[cPrimaryLow]);
                // A range without a high number is a single number: "500" and "" give 500 to 500.
                const long long high = RawLeadingNumber(c[cPrimaryHigh].empty() ? c[cPrimaryLow] : c[cPrimaryHigh]);
                // The first range sets the low bound, as the initial 0 would win every min. The
                // high bound can start at 0 because RawLeadingNumber gives no negative value.
                group.primaryLow = ranges.empty() ? low : std::min(group.primaryLow, low);
                group.primaryHigh = std::max(group.primaryHigh, high);
                // Numbers are compared before text, so 20 comes before 100. The low text, the
                // secondary number and at last the line index settle ties, so the order does not
                // depend on how sort treats equal items.
                ranges.emplace_back(low, c[cPrimaryLow], RawLeadingNumber(c[cSecondaryLow]), r);
            }
            std::sort(ranges.begin(), ranges.end());
            for (const auto& range : ranges) vPointOrder.push_back(std::get<3>(range));
            pointRecno += static_cast<int>(ranges.size());
        }
        // unique drops only neighbours that are equal, so the aliases must be sorted first.
        std::sort(locality.aliases.begin(), locality.aliases.end());
        locality.aliases.erase(std::unique(locality.aliases.begin(), locality.aliases.end()), locality.aliases.end());
        // The number of the record that the next line adds: with 2 synonyms so far it is 3.
        locality.firstSynonym = locality.aliases.empty() ? 0 : static_cast<int>(vSynonyms.size()) + 1;
        for (const std::string& alias : locality.aliases) vSynonyms.emplace_back(locality.recno, alias);
    }
    oResult.Localities = static_cast<int>(vLocalityOrder.size());
    oResult.Groups = static_cast<int>(vGroupOrder.size());
    oResult.Points = static_cast<int>(vPointOrder.size());
    oResult.Synonyms = static_cast<int>(vSynonyms.size());
}

// Writes the rows in the order set by Order, so that row i is the record numbered i + 1 to which
// the other databases and the indexes point.
int Builder::WriteDatabases(const std::string& base) {
    std::vector<std::string> fields = {"City", "State", "ZipCode", "FirstGroupRecno"};
    if (!oOptions.bLocalityWithoutFirstSynonym) fields.push_back("FirstSynonymRecno");
    int rc = WriteColumnDb(base + "Locality.qzdb", "Locality", fields, vLocalityOrder.size(),
                           [this](size_t i, std::vector<std::string>& row) {
                               const Locality& l = vLocalities[static_cast<size_t>(vLocalityOrder[i])];
                               row[0] = l.City;
                               row[1] = l.State;
                               row[2] = l.ZipCode;
                               row[3] = std::to_string(l.firstGroup);
                               // The fifth cell is there only when FirstSynonymRecno is among the
                               // fields. An empty text, not 0, stands for no alias.
                               if (row.size() > 4) row[4] = l.firstSynonym ? std::to_string(l.firstSynonym) : "";
                           });
    if (rc) return Fail(rc, "Cannot write the Locality database");

    // With the option set, the names are still written, but under a field name other than
    // streetName.
    fields = {"StPreDirAbbr", oOptions.bGroupWithoutStreetName ? "streetLabel" : "streetName", "StSuffixAbbr",
              "StPostDirAbbr", "postalType", "FirstPointRecno", "AddressPrimaryLowNumber",
              "AddressPrimaryHighNumber"};
    rc = WriteColumnDb(base + "Group.qzdb", "Group", fields, vGroupOrder.size(),
                       [this](size_t i, std::vector<std::string>& row) {
                           const Group& g = vGroups[static_cast<size_t>(vGroupOrder[i])];
                           row = {g.PreDir, g.Street, g.Suffix, g.PostDir, g.Postal, std::to_string(g.firstPoint),
                                  g.Street.empty() && g.Postal.empty() ? "" : std::to_string(g.primaryLow),
                                  std::to_string(g.primaryHigh)};
                       });
    if (rc) return Fail(rc, "Cannot write the Group database");

    fields = {"AddressPrimaryLowNumber", "AddressPrimaryHighNumber", "AddressPrimaryOddEven", "BuildingFirmName",
              "AddressSecondaryAbbr", "AddressSecondaryLowNumber", "AddressSecondaryHighNumber",
              "AddressSecondaryOddEven", "Plus4Low", "Plus4High", "BaseAlternateCode", "RecordType"};
    rc = WriteColumnDb(base + "Point.qzdb", "Point", fields, vPointOrder.size(),
                       [this](size_t i, std::vector<std::string>& row) {
                           const std::vector<std::string> c = RawColumns(vLines[vPointOrder[i]], kRangeColumns);
                           // Field 0 takes column 9 and field 11 takes column 20. A field added or
                           // moved in the list above needs the same change in RangeColumn.
                           for (size_t f = 0; f < row.size(); ++f) row[f] = c[cPrimaryLow + f];
                       });
    if (rc) return Fail(rc, "Cannot write the Point database");

    // A source without aliases gives no Synonym.qzdb, and each locality then has an empty
    // FirstSynonymRecno or lacks the field.
    if (!vSynonyms.empty()) {
        rc = WriteColumnDb(base + "Synonym.qzdb", "Synonym", {"CityAliasName", "LocalityRecno"}, vSynonyms.size(),
                           [this](size_t i, std::vector<std::string>& row) {
                               row = {vSynonyms[i].second, std::to_string(vSynonyms[i].first)};
                           });
        if (rc) return Fail(rc, "Cannot write the Synonym database");
    }
    return 0;
}

int Builder::WriteIndexes(const std::string& base) {
    const uint64_t groups = vGroupOrder.size();
    // A street code is locality x multiplier + group, and group runs from 1 to groups. With 10
    // groups the multiplier is 11: locality 2, group 10 gives 32, and 32 / 11 is 2 with 10 left
    // over. With 10 as multiplier the same pair gives 30, which divides into 3 and 0.
    const uint64_t multiplier = oOptions.bOldCityStreetIndex ? groups : groups + 1;
    std::vector<std::pair<std::string, uint64_t>> zips, zipStreets, cityStreets;
    std::vector<std::pair<std::string, int>> cities, streets;
    for (int l : vLocalityOrder) {
        const Locality& locality = vLocalities[static_cast<size_t>(l)];
        zips.emplace_back(locality.ZipCode, locality.recno);
        cities.emplace_back(locality.City, locality.recno);
        for (int g : locality.groups) {
            const Group& group = vGroups[static_cast<size_t>(g)];
            // Postal groups have no street name and stay out of the three street indexes.
            if (group.Street.empty()) continue;
            const uint64_t code = static_cast<uint64_t>(locality.recno) * multiplier + group.recno;
            zipStreets.emplace_back(locality.ZipCode + "\t" + group.Street, code);
            cityStreets.emplace_back(locality.City + "\t" + group.Street, code);
            streets.emplace_back(group.Street, group.recno);
        }
    }
    // City.tin holds cities and aliases together, told apart by sign: a locality is its record
    // number, a synonym its negated one. Synonyms count from 1 because 0 has no negative.
    for (size_t s = 0; s < vSynonyms.size(); ++s) cities.emplace_back(vSynonyms[s].second, -static_cast<int>(s + 1));

    int rc = WriteHashIndex(base + "Zipcode.hin", zips, 0, "ZipCode");
    if (rc) return Fail(rc, "Cannot write Zipcode.hin");
    // A source of postal groups alone gives no street index files.
    if (!zipStreets.empty()) {
        rc = WriteHashIndex(base + "ZipStreet.hin", zipStreets, oOptions.bOldZipStreetIndex ? 0 : 1, "ZipStreet");
        if (rc == 0)
            rc = WriteHashIndex(base + "CityStreet.hin", cityStreets, oOptions.bOldCityStreetIndex ? 0 : 1,
                                "CityStreet");
        if (rc == 0) rc = WriteNameIndex(base + "Street.tin", streets, "streetName");
        if (rc) return Fail(rc, "Cannot write the street indexes");
    }
    if ((rc = WriteNameIndex(base + "City.tin", cities, "City")) != 0) return Fail(rc, "Cannot write City.tin");
    return WriteStreetBegin(base + "StreetBegin.fci");
}

// Writes one record of fixed size for each locality, after a header record that fills place 0, so
// the record of locality r starts at size x r. A record says, by the first character of the street
// name, at which position in the locality's group list those streets begin.
int Builder::WriteStreetBegin(const std::string& path) {
    const size_t size = StreetBeginIndex::kRecordSize;
    // Filled with zeros, which later stand for a character without streets; positions count from 1
    // so that they differ from it.
    std::string bytes(size * (vLocalityOrder.size() + 1), '\0');
    // Stores the high byte first, whatever the byte order of the machine.
    auto put16 = [&bytes](size_t at, unsigned value) {
        bytes[at] = static_cast<char>(value >> 8);
        bytes[at + 1] = static_cast<char>(value & 0xFF);
    };
    // Six bytes take in the zero that ends the text.
    std::memcpy(bytes.data(), "QzFci", 6);
    put16(6, 1);
    put16(8, static_cast<unsigned>(size));
    // Sixteen bytes cover both names and the zero between them.
    std::memcpy(bytes.data() + 10, "Group\0streetName", 16);
    for (int l : vLocalityOrder) {
        const Locality& locality = vLocalities[static_cast<size_t>(l)];
        // Positions and the group count are stored in 16 bits, so a larger locality is refused,
        // not cut off.
        if (locality.groups.size() > 0xFFFF) return Fail(EOVERFLOW, "Too many groups in " + locality.City);
        const size_t record = size * static_cast<size_t>(locality.recno);
        for (size_t position = 0; position < locality.groups.size(); ++position) {
            const Group& group = vGroups[static_cast<size_t>(locality.groups[position])];
            const int slot = group.Street.empty() ? 0 : StreetBeginIndex::Slot(group.Street[0]);
            if (slot == 0) continue;
            const size_t at = record + 2 * static_cast<size_t>(slot - 1);
            // Only the first group of a slot is noted, which is right because Order left the
            // streets sorted by name. With PO BOX, ADAMS and ASPEN, PO BOX has no slot, ADAMS sets
            // position 2 and ASPEN finds the slot filled.
            if (bytes[at] == 0 && bytes[at + 1] == 0) put16(at, static_cast<unsigned>(position + 1));
        }
        // The last value of the record is the number of groups, which is also the position of the
        // last one.
        put16(record + 2 * (StreetBeginIndex::kValues - 1), static_cast<unsigned>(locality.groups.size()));
    }
    // Written beside the target and put in place only when complete, so a failed write leaves no
    // partial index under the final name.
    const std::string temporary = TemporaryName(path);
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::remove(temporary.c_str());
        return Fail(EIO, "Cannot write " + path);
    }
    if (int rc = ReplaceFile(temporary, path)) return Fail(rc, "Cannot write " + path);
    return 0;
}

int Builder::Write(const std::string& directory) {
    const std::string base = IncludeTrailingPathDelimiter(directory);
    // Stops before any file is written when Order found no locality, as with a source of aliases
    // only.
    if (vLocalityOrder.empty()) return Fail(EINVAL, "The source holds no delivery range");
    int rc = WriteDatabases(base);
    if (rc == 0) rc = WriteIndexes(base);
    if (rc) return rc;
    // The version file comes after the databases and indexes, and its counts are those that Order
    // put in the result.
    PafVersionFile version("US");
    version.DatabaseName = oOptions.DatabaseName;
    version.ArfId = oOptions.ArfId;
    version.ArfFormat = 1;
    version.Localities = oResult.Localities;
    version.Groups = oResult.Groups;
    version.Synonyms = oResult.Synonyms;
    version.Points = oResult.Points;
    if ((rc = version.WriteVersionFile(directory)) != 0) return Fail(rc, "Cannot write PAF.ver");
    return 0;
}

}  // namespace

int BuildUsArf(const std::string& rawPath, const std::string& directory, const UsBuildOptions& options,
               UsBuildResult& result) {
    // Clears what an earlier build left, as Read only adds to SkippedLines.
    result = UsBuildResult();
    Builder builder(options, result);
    if (int rc = builder.Read(rawPath)) return rc;
    builder.Order();
    return builder.Write(directory);
}
