/*
 * Reads localities, synonyms, streets and alternate streets by signed number and prints them as
 * single lines or labelled field lists. The Show functions open the databases, read and print,
 * while the readers that take VBase arguments work on databases the caller keeps open. Reading and
 * printing are linked by emptiness: a reader clears the partner record that does not apply, and
 * the printers test its fields to decide what to show. Decoding uses gCodeRecs, which the caller
 * loads beforehand.
 */
#include "builder/inspect/RecordLines.h"

#include <cstdio>
#include <string>

#include "builder/frame/ArfSet.h"

// Fills locality, nzLayout and nzFile but leaves group alone: that width belongs to the Group
// database and comes from GetGroupDbFormat, called where that database is opened.
void ArfWidths::Read() {
    unsigned char layout = 0, file = 0;
    GetArfCompressionFormat(locality, layout, nullptr, &file);
    nzLayout = layout != 0;
    nzFile = file != 0;
}

// For a negative n the synonym is decoded first and the locality number it holds replaces n, so
// the locality is read either way. With n = -7 and a synonym 7 that names locality 42, synonym 7
// and locality 42 are returned; with n = 42 the synonym stays empty.
int ReadLocalityAndSynonym(VBase& localities, VBase& synonyms, int width, bool nzLayout, long n,
                           LocalityRec& locality, SynonymRec& synonym) {
    unsigned char buffer[kArfRecordBuffer];
    int usable = 0;
    // PrintLocalityLine takes a non-empty Synonym as the sign of a synonym, so one left over in a
    // reused record would be printed again.
    synonym.Clear();
    if (n < 0) {
        if (int code = ReadArfRecord(synonyms, -n, buffer, 0, usable)) return code;
        if (int code = synonym.ReadCompressed(buffer, usable, width)) return code;
        n = static_cast<long>(synonym.LocalityRecno);
    }
    if (int code = ReadArfRecord(localities, n, buffer, 3, usable)) return code;
    return locality.ReadCompressed(buffer, usable, gCodeRecs, width, nzLayout);
}

int ReadLocalityOrSynonym(long n, LocalityRec& locality, SynonymRec& synonym) {
    VBase localities, synonyms;
    if (int code = localities.Open("Locality", VBase::read)) return code;
    if (int code = synonyms.Open("Synonym", VBase::read)) return code;
    ArfWidths widths;
    widths.Read();
    return ReadLocalityAndSynonym(localities, synonyms, widths.locality, widths.nzLayout, n, locality, synonym);
}

namespace {

// Up to six digits, the number with its colon and blank fills eight columns, the usual width of
// the tab that replaces it.
void Position(int position) {
    if (position)
        printf("%6d: ", position);
    else
        printf("\t");
}

}  // namespace

void PrintLocalityLine(const LocalityRec& l, const SynonymRec& s, long n, int position) {
    Position(position);
    // The leading number is the locality's. For a synonym n is negative, so LocalityRecno is used
    // instead: n = -7 with LocalityRecno 42 starts the line with 42 and ends it with the synonym
    // as number 7.
    printf("[%5ld] %s,%d,%s,%s,%s,%s", s.Synonym[0] ? static_cast<long>(s.LocalityRecno) : n, l.State, l.Postcode,
           l.LocalityName, l.LobbyName, l.RdNumber, l.LocalityDID);
    if (l.Latitude != 0 || l.Longitude != 0) printf(",%f,%f,%d", l.Latitude, l.Longitude, l.Reliability);
    if (s.Synonym[0]) {
        std::string text;
        s.WriteDelimited(text, ',');
        printf(" ([%ld] %s) %s%s", -n, text.c_str(), s.SynonymBit6 ? "A" : "", s.SynonymBit5 ? "D" : "");
    }
    printf("\n");
}

int ShowLocality(long n, int position) {
    LocalityRec locality;
    SynonymRec synonym;
    if (int code = ReadLocalityOrSynonym(n, locality, synonym)) return code;
    PrintLocalityLine(locality, synonym, n, position);
    return 0;
}

// Unlike ReadLocalityAndSynonym, this does not follow a negative n to its street: it decodes the
// alternate and empties group. A caller that wants the street takes altern.GroupRecno and reads
// again with that positive number.
int ReadGroupAndAltern(VBase& groups, VBase& alterns, long n, GroupRec& group, AlternStreetRec& altern,
                       int groupWidth) {
    unsigned char buffer[kArfRecordBuffer];
    int usable = 0;
    if (n < 0) {
        if (int code = ReadArfRecord(alterns, -n, buffer, 0, usable)) return code;
        group.Clear();
        return altern.ReadCompressed(buffer, usable, gCodeRecs);
    }
    if (int code = ReadArfRecord(groups, n, buffer, groupWidth, usable)) return code;
    // An empty alternate tells PrintGroupLine that n was a street number.
    altern.Clear();
    return group.ReadCompressed(buffer, usable, groupWidth, gCodeRecs);
}

int OpenStreetDatabases(VBase& groups, VBase& alterns, int& groupWidth) {
    groupWidth = 3;
    if (int code = groups.Open("Group", VBase::read)) return code;
    if (int code = alterns.Open("Altern", VBase::read)) return code;
    // An empty Group database is not asked for its width: groupWidth stays 3 and the result is 0.
    return groups.RecCount() > 0 ? GetGroupDbFormat(groups, groupWidth) : 0;
}

int ReadGroupOrAltern(long n, GroupRec& group, AlternStreetRec& altern) {
    VBase groups, alterns;
    int width = 3;
    if (int code = OpenStreetDatabases(groups, alterns, width)) return code;
    return ReadGroupAndAltern(groups, alterns, n, group, altern, width);
}

// An alternate is recognised by its name or a non-zero GroupRecno. With n = -3 and GroupRecno 12
// the line opens with 12 and ends with the alternate as number 3; the street fields between are
// empty after ReadGroupAndAltern.
void PrintGroupLine(const GroupRec& g, const AlternStreetRec& a, long n, int position) {
    Position(position);
    std::string text;
    g.WriteDelimited(text, ',', 0, gCodeRecs);
    printf("[%7ld] %s,%s", a.GroupRecno ? static_cast<long>(a.GroupRecno) : n, text.c_str(), g.GroupDID);
    if (g.Latitude != 0 || g.Longitude != 0) printf(",%f,%f,%d", g.Latitude, g.Longitude, g.Reliability);
    if (a.AlternateStreetName[0] || a.GroupRecno) {
        text.clear();
        a.WriteDelimited(text, ',', 0, gCodeRecs);
        printf(" ([%ld] %s)", -n, text.c_str());
    }
    printf("\n");
}

int ShowGroup(long n, int position) {
    GroupRec group;
    AlternStreetRec altern;
    if (int code = ReadGroupOrAltern(n, group, altern)) return code;
    PrintGroupLine(group, altern, n, position);
    return 0;
}

// The street must be readable, and its failure is returned before anything is printed. The
// locality is an extra: when it cannot be found, read or decoded, the line is printed without it
// and the result is still 0.
int PrintAlternStreetLine(const AlternStreetRec& a, int width, VBase& groups, int groupWidth, bool nzLayout,
                          VBase& localities, long recno, int position) {
    unsigned char buffer[kArfRecordBuffer];
    int usable = 0;
    GroupRec group;
    if (int code = ReadArfRecord(groups, a.GroupRecno, buffer, groupWidth, usable)) return code;
    if (int code = group.ReadCompressed(buffer, usable, groupWidth, gCodeRecs)) return code;
    LocalityRec locality;
    int localityNumber = 0;
    // The order matters: the search sets localityNumber before the read uses it. The group is
    // already decoded, so buffer can be filled again.
    bool haveLocality = localities.RecCount() > 0 &&
                        FindLocalityOfGroup(static_cast<long>(a.GroupRecno), localityNumber, localities) == 0 &&
                        ReadArfRecord(localities, localityNumber, buffer, 3, usable) == 0;
    if (haveLocality && locality.ReadCompressed(buffer, usable, gCodeRecs, width, nzLayout) != 0) haveLocality = false;
    if (position) printf("%4d:", position);
    if (recno) printf("[%5ld]", recno);
    std::string text;
    a.WriteDelimited(text, ',', 0, gCodeRecs);
    printf(" %s", text.c_str());
    text.clear();
    group.WriteDelimited(text, ',', 0, gCodeRecs);
    printf(" -> [%5u] %s", a.GroupRecno, text.c_str());
    if (haveLocality) {
        text.clear();
        locality.WriteDelimited(text, ',');
        printf(" %s", text.c_str());
    }
    printf("\n");
    return 0;
}

namespace {

// A null or empty value prints nothing, so fields a record lacks take no line.
void Text(const char* label, const char* value) {
    if (value && value[0]) printf("%13s: %s\n", label, value);
}

void Number(const char* label, unsigned long long value) {
    if (value) printf("%13s: %llu\n", label, value);
}

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

}  // namespace

// Prints whichever parts of the joined record are filled, so one function serves localities,
// streets, alternates and points. Modes other than 'L' and 'G' add no record numbers.
void PrintPafRecDetails(const PafRec& r, char mode) {
    const SynonymRec& s = r.Synonym;
    if (s.Synonym[0]) {
        printf("%13s: %s\n", "Synonym Name", s.Synonym);
        if (s.SynonymPostcode) printf("%13s: %.4d\n", "Synonym Pcode", s.SynonymPostcode);
        printf("%13s: %s\n", "Valid", TrueFalse(s.SynonymValid));
        printf("%13s: %s\n", "Abbreviation", TrueFalse(s.SynonymBit6));
        printf("%13s: %s\n", "Direction Add", TrueFalse(s.SynonymBit5));
        printf("%13s: %u\n", "LocalityId", s.LocalityRecno);
    }
    const LocalityRec& l = r.Locality;
    Text("State", l.State);
    Text("Locality", l.LocalityName);
    if (l.Postcode) printf("%13s: %d\n", "Postcode", l.Postcode);
    Text("LocalityId", l.LocalityDID);
    Text("LobbyName", l.LobbyName);
    Text("RDNumber", l.RdNumber);
    if (mode == 'L') {
        // The end number is one past the last street: 10 and 13 cover records 10 to 12, as the
        // walk in RecordWalker.cpp reads them.
        if (l.FirstGroupRecno || l.EndGroupRecno)
            printf("%13s: %u -> %u\n", "GroupRecnos", l.FirstGroupRecno, l.EndGroupRecno);
        if (l.FirstSynonymRecno) printf("%13s: %u\n", "Synonym recno", l.FirstSynonymRecno);
    }
    const AlternStreetRec& a = r.AlternStreet;
    Text("AlternName", a.AlternateStreetName);
    Text("AlternType", a.AlternateStreetType);
    Text("AlternSuffix", a.AlternateStreetSuffix);
    if (a.AlternBit5) printf("%13s: %s\n", "AlternAbbr", "True");
    const GroupRec& g = r.Group;
    Text("StreetName", g.StreetName);
    Text("StreetType", g.StreetType);
    Text("StreetSuffix", g.StreetSuffix);
    Text("PostalType", g.PostalType);
    Text("GroupId", g.GroupDID);
    if (mode == 'G') {
        if (g.FirstPointRecno || g.EndPointRecno)
            printf("%13s: %u -> %u\n", "PointRecnos", g.FirstPointRecno, g.EndPointRecno);
        if (g.FirstAlternRecno) printf("%13s: %u\n", "Altern recno", g.FirstAlternRecno);
    }
    const PointRec& p = r.Point;
    Number("PointId", p.Dpid);
    Text("PointId", p.AddressId);
    Text("HousePrefix1", p.StreetNumberPrefix1);
    Number("HouseNum1", p.StreetNumber1);
    Text("HouseSuffix1", p.StreetNumberSuffix1);
    Text("HousePrefix2", p.StreetNumberPrefix2);
    Number("HouseNum2", p.StreetNumber2);
    Text("HouseSuffix2", p.StreetNumberSuffix2);
    Text("FlatType", p.FlatType);
    Text("FlatNum", p.FlatNumber);
    Text("LevelType", p.Level);
    Text("LevelNum", p.LevelNumber);
    Text("Building1", p.BuildingName1);
    Text("Building2", p.BuildingName2);
    Text("LotNum", p.LotNumber);
    Text("PostalPrefix", p.PostalNumberPrefix);
    Number("PostalNumber", p.PostalNumber);
    Text("PostalSuffix", p.PostalNumberSuffix);
    if (p.Latitude != 0) printf("%13s: %f\n", "Latitude", p.Latitude);
    if (p.Longitude != 0) printf("%13s: %f\n", "Longitude", p.Longitude);
    if (p.Reliability) printf("%13s: %d\n", "Reliability", p.Reliability);
    if (p.PrimaryPointFlag) printf("%13s: %c\n", "PrimaryPoint", p.PrimaryPointFlag);
}

// Joins the three parts in a fresh record, leaving its synonym and alternate untouched; mode 'P'
// keeps the record ranges out.
void ShowPointDetails(const LocalityRec& locality, const GroupRec& group, const PointRec& point) {
    PafRec record;
    record.Locality = locality;
    record.Group = group;
    record.Point = point;
    PrintPafRecDetails(record, 'P');
}
