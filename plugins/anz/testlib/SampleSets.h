#pragma once

// The synthetic reference sets of the plug-in's tests: a small Australian
// PAF set, a New Zealand set with lobby and rural delivery localities, and a
// G-NAF set. Real place names and postcodes; the rest is invented.

#include <cstring>
#include <string>

#include "plugins/anz/testlib/ArfSetWriter.h"

namespace samplesets {

inline PointRec House(unsigned long long dpid, unsigned long long number, char flag = 'P') {
    PointRec p;
    p.Dpid = dpid;
    p.StreetNumber1 = number;
    p.PrimaryPointFlag = flag;
    return p;
}

inline PointRec Unit(unsigned long long dpid, unsigned long long number, const char* flat, const char* type = "U") {
    PointRec p;
    p.Dpid = dpid;
    p.StreetNumber1 = number;
    std::strcpy(p.FlatType, type);
    std::strcpy(p.FlatNumber, flat);
    return p;
}

inline PointRec Box(unsigned long long dpid, unsigned long long number) {
    PointRec p;
    p.Dpid = dpid;
    p.PostalNumber = number;
    return p;
}

inline arfset::Group Street(const char* name, const char* type, const char* suffix = "", const char* did = "") {
    arfset::Group g;
    std::strcpy(g.rec.StreetName, name);
    std::strcpy(g.rec.StreetType, type);
    std::strcpy(g.rec.StreetSuffix, suffix);
    std::strcpy(g.rec.GroupDID, did);
    return g;
}

inline arfset::Group PostalGroup(const char* type) {
    arfset::Group g;
    std::strcpy(g.rec.PostalType, type);
    return g;
}

inline arfset::Locality Place(const char* name, const char* state, unsigned postcode, const char* did = "") {
    arfset::Locality l;
    std::strcpy(l.rec.LocalityName, name);
    std::strcpy(l.rec.State, state);
    l.rec.Postcode = static_cast<uint16_t>(postcode);
    std::strcpy(l.rec.LocalityDID, did);
    return l;
}

// Australian PAF (empty database name): 5 localities, 8 groups, 14 points,
// one synonym, one alternate street, border localities, the DPID index with
// street and locality identifiers, sort plans and a building index.
//
//   1 BELCONNEN ACT 2617 (28000010): BENJAMIN WAY (26000100): 1, 3, U 1/5, U 2/5 "CENTRAL PLAZA"
//   2 EMPTYVILLE NT 0800: no groups
//   3 SUNNYVALE NSW 2000 (synonym NORTH BEACH 2000): SMITH ST (alternate OLD SMITH RD): 10, 12, 14;
//     JONES AVE (no points); PO BOX: 1, 2
//   4 WATERLOO NSW 2017: KING ST: 7; LANE ST: 1
//   5 WESTON ACT 2611: ALPHA ST N: 2; then two groups without points
inline arfset::Set Australian() {
    using namespace arfset;
    Set set;
    set.border = true;
    set.dpidIndex = true;
    set.addrIdIndex = true;
    set.sortPlans = true;
    set.buildingIndex = true;
    set.streetList = true;
    set.fictitiousPoints = 2;
    set.invalidSuburbAliases = {"NORTH BEACH\tSUNNYVALE\tNSW"};

    Locality belconnen = Place("BELCONNEN", "ACT", 2617, "28000010");
    Group benjamin = Street("BENJAMIN", "WAY", "", "26000100");
    benjamin.points = {House(30000001, 1), House(30000002, 3, 'R'), Unit(30000003, 5, "1"), Unit(30000004, 5, "2")};
    std::strcpy(benjamin.points[3].BuildingName1, "CENTRAL PLAZA");
    belconnen.groups = {benjamin};
    belconnen.borders = {5};

    Locality empty = Place("EMPTYVILLE", "NT", 800);

    Locality sunnyvale = Place("SUNNYVALE", "NSW", 2000);
    SynonymRec north;
    std::strcpy(north.Synonym, "NORTH BEACH");
    north.SynonymPostcode = 2000;
    north.SynonymValid = true;
    sunnyvale.synonyms = {north};
    Group smith = Street("SMITH", "ST");
    smith.points = {House(30000010, 10), House(30000012, 12), House(30000014, 14)};
    smith.points[2].StreetNumber2 = 16;
    AlternStreetRec old;
    std::strcpy(old.AlternateStreetName, "OLD SMITH");
    std::strcpy(old.AlternateStreetType, "RD");
    smith.alternates = {old};
    Group boxes = PostalGroup("PO BOX");
    boxes.points = {Box(30000020, 1), Box(30000021, 2)};
    sunnyvale.groups = {smith, Street("JONES", "AVE"), boxes};

    Locality waterloo = Place("WATERLOO", "NSW", 2017);
    Group king = Street("KING", "ST");
    king.points = {House(30000030, 7)};
    Group lane = Street("LANE", "ST");
    lane.points = {House(30000031, 1)};
    waterloo.groups = {king, lane};

    Locality weston = Place("WESTON", "ACT", 2611);
    Group alpha = Street("ALPHA", "ST", "N");
    alpha.points = {House(30000040, 2)};
    weston.groups = {alpha, Street("BETA", "ST"), Street("GAMMA", "ST")};
    weston.borders = {1};

    set.localities = {belconnen, empty, sunnyvale, waterloo, weston};
    return set;
}

// New Zealand PAF ("NZ PAF", ArfFormat 4): a suburb, a lobby locality and a
// rural delivery locality of Auckland and Christchurch. The city list is the
// state list of its own Code.cpr.
inline arfset::Set NewZealand() {
    using namespace arfset;
    Set set;
    set.databaseName = "NZ PAF";
    set.arfFormat = ArfFormatNzLayout;
    set.dpidIndex = true;
    set.postcodeHin = true;
    set.lobbyIndex = true;
    set.states = {{"AUCKLAND", "AUCKLAND"}, {"CHRISTCHURCH", "CHRISTCHURCH"}, {"WELLINGTON", "WELLINGTON"}};

    Locality ponsonby = Place("PONSONBY", "AUCKLAND", 1011);
    Group ponsonbyRd = Street("PONSONBY", "RD");
    ponsonbyRd.points = {House(1000001, 10), House(28000000, 12)};
    ponsonby.groups = {ponsonbyRd};

    Locality lobby = Place("", "AUCKLAND", 1140);
    std::strcpy(lobby.rec.LobbyName, "SHORTLAND STREET");
    Group boxes = PostalGroup("PO BOX");
    boxes.points = {Box(1000010, 55)};
    lobby.groups = {boxes};

    Locality rural = Place("", "CHRISTCHURCH", 7671);
    std::strcpy(rural.rec.RdNumber, "7");
    Group road = Street("OLD WEST COAST", "RD");
    road.points = {House(1000020, 1450)};
    rural.groups = {road};

    // Sorted by name: the lobby and rural localities have none.
    set.localities = {lobby, rural, ponsonby};
    return set;
}

// G-NAF ("GNAF", 3-byte locality numbers): points known by their address identifiers.
inline arfset::Set Gnaf() {
    using namespace arfset;
    Set set;
    set.databaseName = "GNAF";
    set.gnaf = true;
    set.arfFormat = ArfFormatWideLocalityNumbers;
    set.addrIdIndex = true;
    set.groupWidth = 4;

    Locality carlton = Place("CARLTON", "VIC", 3053);
    Group lygon = Street("LYGON", "ST", "", "VIC1234567");
    PointRec a;
    std::strcpy(a.AddressId, "GAVIC411711441");
    a.StreetNumber1 = 100;
    a.Latitude = -37.7990013;
    a.Longitude = 144.9670021;
    a.Reliability = 2;
    PointRec b;
    std::strcpy(b.AddressId, "GAVIC411711442");
    b.StreetNumber1 = 102;
    std::strcpy(b.FlatType, "U");
    std::strcpy(b.FlatNumber, "3");
    lygon.points = {a, b};
    carlton.groups = {lygon};
    set.localities = {carlton};
    return set;
}

}  // namespace samplesets
