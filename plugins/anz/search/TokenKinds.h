#pragma once

// The kinds of the tokens of the AU/NZ free-text search and their groups: a
// reading of a line holds at most one token of each group.

enum AnzTokenKind {
    KindState = 1,
    KindPostcode = 2,
    KindTown = 3,
    KindTownBeginning = 4,
    KindTownAny = 5,
    KindRegion = 6,
    KindLobby = 7,
    KindLobbyBeginning = 8,
    KindLocality = 9,
    KindLocalityBeginning = 10,
    KindLocalityByWord = 11,
    KindStreet = 12,
    KindStreetBeginning = 13,
    KindStreetType = 14,
    KindStreetSuffix = 15,
    KindPostalType = 16,
    KindPoi = 18,
    KindBuilding = 19,
    KindPostalNumber = 21,
    KindHouse = 22,
    KindSecondHouse = 23,
    KindLotWord = 24,
    KindLotNumber = 25,
    KindLevelType = 26,
    KindLevelNumber = 27,
    KindOrdinalLevel = 28,
    KindFlatNumber = 29,
    KindFlatType = 30,
};

// The kinds up to this one name address parts; the numbers, flats and
// levels follow them.
constexpr int kLastAddressPartKind = 20;

// The group of a kind; 0 for the unused kinds and any other number.
int AnzGroupOfKind(int kind);
