// Building a UK reference-file set from a raw delimited source.

#include "plugins/uk/gen/UkArfBuilder.h"

#include "plugins/us/gen/ArfSetWriters.h"
#include "plugins/us/gen/RawSource.h"
#include "plugins/us/shared/PafVersionFile.h"

#include "common/files/QZFile.h"
#include "common/strings/StringTemplates.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <tuple>
#include <vector>

namespace {

// Builds the set in three passes over data held in memory. Read sorts raw lines into localities,
// groups and points by key; Order puts them in their final sequence and gives out record numbers
// from 1; Write stores databases, then indexes, then the version file. Parents refer to children
// by vector index until Order has run, and by first record number afterwards. Databases and
// indexes must both follow the order vectors, or an index would lead to the wrong record.
constexpr size_t kColumns = 20;

// The values are positions in a split raw line, so their order is the column order of the source:
// cPostcode is 3 and cUDPRN is 19, the last below kColumns. A column added in the middle shifts
// all that follow.
enum Column {
    cPostTown, cDepLoc, cDepLoc2, cPostcode, cStreet, cStreetDesc, cDepStreet, cDepStreetDesc, cPOBoxType, cPOBox,
    cBuildingNumber, cBuildingName, cSubBuilding, cSubSubBuilding, cOrganisation, cDepartment, cSuffix,
    cPostcodeType, cSUOrgIndicator, cUDPRN
};

// The groups are indexes into vGroups, in source order until Order sorts them. The record number
// and first group stay 0 until then.
struct Locality {
    std::string PostTown, DepLoc, DepLoc2, OutCode;
    std::vector<int> groups;
    int recno = 0;
    int firstGroup = 0;
};

// A group is created together with its first line, so it has at least one point, and its locality
// at least one group.
struct Group {
    std::string StreetName, StreetDesc, DepStreetName, DepStreetDesc, POBoxType;
    std::vector<size_t> points;  // indexes into the raw lines
    int recno = 0;
    int firstPoint = 0;
};

// Read, Order and Write must run once each in that order, as Order appends to its vectors. The
// options and result are held by reference and must outlive the builder.
class Builder {
  public:
    Builder(const UkBuildOptions& options, UkBuildResult& result) : oOptions(options), oResult(result) {}
    int Read(const std::string& rawPath);
    void Order();
    int Write(const std::string& directory);

  private:
    // A code of 0, such as an errno that was not set, becomes EINVAL, so a failure can never look
    // like success to the caller.
    int Fail(int code, const std::string& text) {
        oResult.Error = text;
        return code ? code : EINVAL;
    }
    int WriteDatabases(const std::string& base);
    int WriteIndexes(const std::string& base);

    const UkBuildOptions& oOptions;
    UkBuildResult& oResult;
    // Accepted lines are kept whole and split again where their columns are needed; groups and
    // vPointOrder refer to them by index.
    std::vector<std::string> vLines;
    std::vector<Locality> vLocalities;
    std::vector<Group> vGroups;
    // These give the vector index of a known key; they are used while reading.
    std::map<std::string, int> mLocalityIndex, mGroupIndex;
    // The entry at position i is the vector index of the record numbered i + 1.
    std::vector<int> vLocalityOrder, vGroupOrder;
    std::vector<size_t> vPointOrder;
};

int Builder::Read(const std::string& rawPath) {
    std::ifstream in(rawPath);
    if (!in) return Fail(errno, "Cannot open " + rawPath);
    std::string line;
    while (std::getline(in, line)) {
        // A source with CR LF line ends would otherwise keep the CR in its last column.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> c = RawColumns(line, kColumns);
        // The outward code is what stands before the first space: SE1 7AB has it at 3 and gives
        // SE1. A postcode without a space, or with one in front, is skipped and counted like a
        // missing post town.
        const size_t space = c[cPostcode].find(' ');
        if (c[cPostTown].empty() || space == std::string::npos || space == 0) {
            ++oResult.SkippedLines;
            continue;
        }
        const std::string outCode = c[cPostcode].substr(0, space);
        // The TAB cannot occur inside a column, so joined columns cannot run into each other and
        // two different localities cannot share a key.
        const std::string localityKey = c[cPostTown] + "\t" + c[cDepLoc] + "\t" + c[cDepLoc2] + "\t" + outCode;
        // The offered index is the place the next push_back will fill. For a key already present
        // emplace changes nothing and returns the old index, so lines of one locality need not
        // stand together in the source.
        auto [l, newLocality] = mLocalityIndex.emplace(localityKey, static_cast<int>(vLocalities.size()));
        if (newLocality) vLocalities.push_back({c[cPostTown], c[cDepLoc], c[cDepLoc2], outCode, {}});
        // The locality's index leads the key, so HIGH STREET in two localities makes two groups.
        const std::string groupKey = std::to_string(l->second) + "\t" + c[cStreet] + "\t" + c[cStreetDesc] + "\t" +
                                     c[cDepStreet] + "\t" + c[cDepStreetDesc] + "\t" + c[cPOBoxType];
        auto [g, newGroup] = mGroupIndex.emplace(groupKey, static_cast<int>(vGroups.size()));
        if (newGroup) {
            vGroups.push_back({c[cStreet], c[cStreetDesc], c[cDepStreet], c[cDepStreetDesc], c[cPOBoxType], {}});
            vLocalities[static_cast<size_t>(l->second)].groups.push_back(g->second);
        }
        // Taken before the line is appended, so the size is the index the line is about to get.
        vGroups[static_cast<size_t>(g->second)].points.push_back(vLines.size());
        vLines.push_back(line);
    }
    return 0;
}

// Numbers run on across parents: if the first locality has 3 groups they are 1 to 3, and the
// second locality's first group is 4. The children of a parent are therefore one unbroken run, and
// storing the first number is enough to mark where it starts.
void Builder::Order() {
    for (size_t i = 0; i < vLocalities.size(); ++i) vLocalityOrder.push_back(static_cast<int>(i));
    std::sort(vLocalityOrder.begin(), vLocalityOrder.end(), [this](int a, int b) {
        const Locality &x = vLocalities[static_cast<size_t>(a)], &y = vLocalities[static_cast<size_t>(b)];
        // These four fields are the locality's key, so no two compare equal and the order does not
        // depend on the source.
        return std::tie(x.OutCode, x.PostTown, x.DepLoc, x.DepLoc2) < std::tie(y.OutCode, y.PostTown, y.DepLoc, y.DepLoc2);
    });
    int groupRecno = 1, pointRecno = 1;
    for (size_t order = 0; order < vLocalityOrder.size(); ++order) {
        Locality& locality = vLocalities[static_cast<size_t>(vLocalityOrder[order])];
        locality.recno = static_cast<int>(order) + 1;
        locality.firstGroup = groupRecno;
        // A street outranks a PO box type when a group has both. Without this rank an empty street
        // name would sort the two streetless kinds by their box type alone.
        auto rank = [](const Group& g) { return !g.StreetName.empty() ? 2 : !g.POBoxType.empty() ? 1 : 0; };
        std::sort(locality.groups.begin(), locality.groups.end(), [&](int a, int b) {
            const Group &x = vGroups[static_cast<size_t>(a)], &y = vGroups[static_cast<size_t>(b)];
            return std::make_tuple(rank(x), x.StreetName, x.StreetDesc, x.DepStreetName, x.DepStreetDesc, x.POBoxType) <
                   std::make_tuple(rank(y), y.StreetName, y.StreetDesc, y.DepStreetName, y.DepStreetDesc, y.POBoxType);
        });
        for (int g : locality.groups) {
            Group& group = vGroups[static_cast<size_t>(g)];
            group.recno = groupRecno++;
            group.firstPoint = pointRecno;
            vGroupOrder.push_back(g);
            // Points by building number, then name, keeping the source's order of equals (flats).
            std::vector<std::tuple<long long, std::string, std::string, long long, size_t>> points;
            for (size_t p : group.points) {
                const std::vector<std::string> c = RawColumns(vLines[p], kColumns);
                // A point without a building number is placed by its PO box number. The 0 is not
                // compared, and the last element carries the raw line's index through the sort.
                points.emplace_back(RawLeadingNumber(c[cBuildingNumber].empty() ? c[cPOBox] : c[cBuildingNumber]),
                                    c[cBuildingNumber], c[cBuildingName], 0, p);
            }
            // The line index is left out of the comparison so that equals stay equal: ten flats of
            // one building keep FLAT 2 before FLAT 10, which a comparison of their text would
            // reverse.
            std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) {
                return std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(a)) <
                       std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(b));
            });
            for (const auto& point : points) vPointOrder.push_back(std::get<4>(point));
            pointRecno += static_cast<int>(points.size());
        }
    }
    oResult.Localities = static_cast<int>(vLocalityOrder.size());
    oResult.Groups = static_cast<int>(vGroupOrder.size());
    oResult.Points = static_cast<int>(vPointOrder.size());
}

// Row i of each database is the record numbered i + 1, since the rows follow the order vectors.
// The values a row function sets must match the field list position by position.
int Builder::WriteDatabases(const std::string& base) {
    std::vector<std::string> fields = {"PostTown", "DepLoc", "DepLoc2", "OutCode", "FirstGroupRecno"};
    // This adds the column's name only; the row function below sets the first five columns and
    // never this one.
    if (!oOptions.bLocalityWithoutFirstSynonym) fields.push_back("FirstSynonymRecno");
    int rc = WriteColumnDb(base + "Locality.qzdb", "Locality", fields, vLocalityOrder.size(),
                           [this](size_t i, std::vector<std::string>& row) {
                               const Locality& l = vLocalities[static_cast<size_t>(vLocalityOrder[i])];
                               row[0] = l.PostTown;
                               row[1] = l.DepLoc;
                               row[2] = l.DepLoc2;
                               row[3] = l.OutCode;
                               row[4] = std::to_string(l.firstGroup);
                           });
    if (rc) return Fail(rc, "Cannot write the Locality database");

    // The variant renames the column; its values are written as before.
    fields = {oOptions.bGroupWithoutStreetName ? "StreetLabel" : "StreetName", "StreetDesc", "DepStreetName",
              "DepStreetDesc", "POBoxType", "FirstPointRecno"};
    rc = WriteColumnDb(base + "Group.qzdb", "Group", fields, vGroupOrder.size(),
                       [this](size_t i, std::vector<std::string>& row) {
                           const Group& g = vGroups[static_cast<size_t>(vGroupOrder[i])];
                           row = {g.StreetName,    g.StreetDesc, g.DepStreetName,
                                  g.DepStreetDesc, g.POBoxType,  std::to_string(g.firstPoint)};
                       });
    if (rc) return Fail(rc, "Cannot write the Group database");

    fields = {"POBox",         "BuildingNumber", "BuildingName",        "SubBuildingName",
              "SubSubBuilding", "OrganisationName", "DepartmentName",   "Postcode",
              "DeliveryPointSuffix", "PostcodeType", "SUOrgIndicator"};
    if (!oOptions.bPointWithoutUdprn) fields.push_back("UDPRN");
    rc = WriteColumnDb(base + "Point.qzdb", "Point", fields, vPointOrder.size(),
                       [this](size_t i, std::vector<std::string>& row) {
                           const std::vector<std::string> c = RawColumns(vLines[vPointOrder[i]], kColumns);
                           // The same sequence as the field list above, with cUDPRN last. The loop
                           // runs over the row's own size, so a set without that column simply
                           // does not reach the last entry.
                           const Column order[] = {cPOBox,        cBuildingNumber, cBuildingName, cSubBuilding,
                                                   cSubSubBuilding, cOrganisation, cDepartment,   cPostcode,
                                                   cSuffix,       cPostcodeType,   cSUOrgIndicator, cUDPRN};
                           for (size_t f = 0; f < row.size(); ++f) row[f] = c[order[f]];
                       });
    if (rc) return Fail(rc, "Cannot write the Point database");
    return 0;
}

// Each entry pairs a text with a record number: towns, dependent localities and outward codes lead
// to localities, street names to groups, and postcodes, boxes and building words to points. The
// numbers come from Order, which must have run.
int Builder::WriteIndexes(const std::string& base) {
    std::vector<std::pair<std::string, uint64_t>> postcodes;
    std::vector<std::pair<std::string, int>> towns, depLocs, streets, depStreets, pointWords, outCodes, boxes,
        depLocWords, townWords;
    // The words of a name after its first.
    auto laterWords = [](const std::string& name, int recno, std::vector<std::pair<std::string, int>>& into) {
        // NEWCASTLE UPON TYNE adds UPON and TYNE; its first word is left to the index of whole
        // names. Only spaces split, so STRATFORD-UPON-AVON adds nothing.
        const std::vector<std::string> words = SplitNoTrimNoEmpties(name, ' ');
        for (size_t w = 1; w < words.size(); ++w) into.emplace_back(words[w], recno);
    };
    for (int l : vLocalityOrder) {
        const Locality& locality = vLocalities[static_cast<size_t>(l)];
        towns.emplace_back(locality.PostTown, locality.recno);
        outCodes.emplace_back(locality.OutCode, locality.recno);
        laterWords(locality.PostTown, locality.recno, townWords);
        // Both levels of dependent locality share one index, so a locality with both is entered
        // under each name.
        for (const std::string* name : {&locality.DepLoc, &locality.DepLoc2})
            if (!name->empty()) {
                depLocs.emplace_back(*name, locality.recno);
                laterWords(*name, locality.recno, depLocWords);
            }
        for (int g : locality.groups) {
            const Group& group = vGroups[static_cast<size_t>(g)];
            if (!group.StreetName.empty()) streets.emplace_back(group.StreetName, group.recno);
            if (!group.DepStreetName.empty()) depStreets.emplace_back(group.DepStreetName, group.recno);
        }
    }
    for (size_t i = 0; i < vPointOrder.size(); ++i) {
        const std::vector<std::string> c = RawColumns(vLines[vPointOrder[i]], kColumns);
        // Must agree with the row order of the Point database, which walks the same vector.
        const int recno = static_cast<int>(i) + 1;
        postcodes.emplace_back(c[cPostcode], recno);
        if (!c[cPOBox].empty()) boxes.emplace_back(c[cPOBox], recno);
        // Here the first word is included too, as no index of whole building or organisation names
        // is written.
        for (Column column : {cBuildingName, cSubBuilding, cSubSubBuilding, cOrganisation})
            for (const std::string& word : SplitNoTrimNoEmpties(c[column], ' ')) pointWords.emplace_back(word, recno);
    }
    int rc = WriteHashIndex(base + "Postcode.hin", postcodes, 0, "Postcode");
    if (rc) return Fail(rc, "Cannot write Postcode.hin");
    const std::pair<const char*, std::vector<std::pair<std::string, int>>*> indexes[] = {
        {"PostTown.tin", &towns},         {"DepLoc.tin", &depLocs},      {"Street.tin", &streets},
        {"DepStreet.tin", &depStreets},   {"PointWords.tin", &pointWords}, {"Outcode.tin", &outCodes},
        {"PoBoxNum.tin", &boxes},         {"DepLocWords2.tin", &depLocWords}, {"PostTownWords2.tin", &townWords}};
    for (const auto& [name, entries] : indexes) {
        // An empty index is refused, so a source needs at least one entry of each kind, including
        // a dependent street, a PO box and a post town of several words. The databases are on disk
        // by then, but no version file.
        if (entries->empty()) return Fail(EINVAL, std::string("The source holds no name for ") + name);
        if ((rc = WriteNameIndex(base + name, *entries, nullptr)) != 0)
            return Fail(rc, std::string("Cannot write ") + name);
    }
    return 0;
}

int Builder::Write(const std::string& directory) {
    if (vLocalityOrder.empty()) return Fail(EINVAL, "The source holds no delivery point");
    const std::string base = IncludeTrailingPathDelimiter(directory);
    int rc = WriteDatabases(base);
    if (rc == 0) rc = WriteIndexes(base);
    if (rc) return rc;
    // Written last, so that a failure in the databases or indexes ends the build before this run
    // writes a version file.
    PafVersionFile version("UK");
    version.DatabaseName = oOptions.DatabaseName;
    version.ArfId = oOptions.ArfId;
    version.ArfFormat = 1;
    version.Localities = oResult.Localities;
    version.Groups = oResult.Groups;
    version.Points = oResult.Points;
    if ((rc = version.WriteVersionFile(directory)) != 0) return Fail(rc, "Cannot write PAF.ver");
    return 0;
}

}  // namespace

int BuildUkArf(const std::string& rawPath, const std::string& directory, const UkBuildOptions& options,
               UkBuildResult& result) {
    // Clears counts and error text of an earlier build, since Read adds to SkippedLines.
    result = UkBuildResult();
    Builder builder(options, result);
    if (int rc = builder.Read(rawPath)) return rc;
    builder.Order();
    return builder.Write(directory);
}
