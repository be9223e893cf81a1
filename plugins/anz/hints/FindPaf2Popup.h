#pragma once

// Popup hints: the choices for one field of a partly typed address, one line
// per call, as the entries of a popup list: the localities that fit the
// typed locality line (or carry the typed street), the streets of the typed
// locality or postcode, buildings, and the postal delivery, street, suffix,
// flat and level types that begin with the typed text. An empty line ends
// the hints.

#include "plugins/anz/hints/AddressLineParse.h"
#include "plugins/anz/plugin/FindPafOptions.h"
#include "plugins/anz/plugin/PafDb.h"

#include <string>

class StanRtWrapper;

class FindPaf2Popup {
public:
    // Request flags.
    enum : int {
        Localities = 0x1,
        StreetLine = 0x2,
        BuildingsDone = 0x4,
        PostalTypesDone = 0x8,
        LevelTypesDone = 0x10,
        FlatTypesDone = 0x20,
        StreetsDone = 0x40,
        NoLocality = 0x80,
        StreetTypes = 0x100,
        StreetSuffixes = 0x200,
        LevelTypes = 0x400,
        FlatTypes = 0x800,
        PostalTypes = 0x1000,
        RawStreets = 0x2000,
        RawLocalities = 0x4000,
        FullWordAndAbbreviation = 0x8000,
        UnitOrLevelIncomplete = 0x100000,
        PostcodeTyped = 0x200000,
        LocalityFound = 0x400000,
        Internal = 0xF00000,
    };

    FindPaf2Popup(PafDb& database, const FindPafOptions& options);

    // Starts a popup and gives its first hint in line (empty: none).
    int GetPopupHint_(StanRtWrapper& client, const char* localityLine, const char* streetLine, int flags,
                      std::string& line, std::string& error);
    int GetNextPopupHint_(std::string& line);
    const PafRec& ParsedAddress() const { return parsed; }
    // Entry "cursor" of a type list (kind 0 street types, 1 suffixes, 2 level
    // types, 3 flat types) into line when it matches the typed text (else
    // empty); false past the end of the list.
    bool GetType(int kind, const char* typed, std::string& line) const;
    // The next group of a locality whose name (or alternate name) begins with the street text.
    int FindInLocalityPopup(PafRec& rec);

private:
    int RunState(PafRec& rec, std::string& line);
    void TakeTrailingStar(char* text);
    bool TypeMatches(const char* text) const;

    PafDb& db;
    const FindPafOptions& options;
    int cursor = 0;
    int groupCursor = 0;
    int localityRecno = 0;
    int groupEnd = 0;
    int state = 0;
    int flags = 0;
    char localityText[47] = {};
    char streetText[61] = {};
    char stateText[41] = {};
    std::string lastHint;
    int postcode = 0;
    bool prefix = true;
    PafDbPostcodeSearcher postcodes;
    PafRec current;  // the locality whose streets are searched
    PafRec parsed;
};
