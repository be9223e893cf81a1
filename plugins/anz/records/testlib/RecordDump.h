#pragma once

// Compact text of the non-empty fields of the AU/NZ record parts, for tests:
// "Name=value " for every field that is not empty or 0, in declaration order.

#include <cstdio>
#include <string>

#include "plugins/anz/records/PafRec.h"

namespace recorddump {

class Dumper {
public:
    Dumper& Text(const char* name, const char* value) { return Put(name, value[0], value); }
    Dumper& Number(const char* name, unsigned long long value) { return Put(name, value, std::to_string(value)); }
    Dumper& Signed(const char* name, long long value) { return Put(name, value, std::to_string(value)); }
    Dumper& Char(const char* name, char value) { return Put(name, value, std::string(1, value)); }
    Dumper& Degrees(const char* name, double value) {
        char text[32];
        std::snprintf(text, sizeof(text), "%.7f", value);
        return Put(name, value != 0, text);
    }
    Dumper& Flag(const char* name, bool value) {
        if (value)
            out_.append(name).append(" ");
        return *this;
    }
    std::string str() const { return out_.empty() ? out_ : out_.substr(0, out_.size() - 1); }

private:
    // "name=text " when the field is set.
    Dumper& Put(const char* name, bool set, const std::string& text) {
        if (set)
            out_.append(name).append("=").append(text).append(" ");
        return *this;
    }

    std::string out_;
};

inline std::string Dump(const PointRec& p) {
    return Dumper()
        .Number("Dpid", p.Dpid)
        .Number("StreetNumber1", p.StreetNumber1)
        .Number("StreetNumber2", p.StreetNumber2)
        .Number("PostalNumber", p.PostalNumber)
        .Text("FlatType", p.FlatType)
        .Text("FlatNumber", p.FlatNumber)
        .Text("Level", p.Level)
        .Text("LevelNumber", p.LevelNumber)
        .Text("BuildingName1", p.BuildingName1)
        .Text("BuildingName2", p.BuildingName2)
        .Text("LotNumber", p.LotNumber)
        .Text("PostalNumberPrefix", p.PostalNumberPrefix)
        .Text("PostalNumberSuffix", p.PostalNumberSuffix)
        .Char("PrimaryPointFlag", p.PrimaryPointFlag)
        .Text("AddressId", p.AddressId)
        .Text("StreetNumberPrefix1", p.StreetNumberPrefix1)
        .Text("StreetNumberPrefix2", p.StreetNumberPrefix2)
        .Text("StreetNumberSuffix1", p.StreetNumberSuffix1)
        .Text("StreetNumberSuffix2", p.StreetNumberSuffix2)
        .Degrees("Latitude", p.Latitude)
        .Degrees("Longitude", p.Longitude)
        .Signed("Reliability", p.Reliability)
        .Number("PointRecno", p.PointRecno)
        .Flag("FinalAddressFlag", p.FinalAddressFlag)
        .str();
}

inline std::string Dump(const GroupRec& g) {
    return Dumper()
        .Number("FirstPointRecno", g.FirstPointRecno)
        .Number("EndPointRecno", g.EndPointRecno)
        .Number("FirstAlternRecno", g.FirstAlternRecno)
        .Text("StreetName", g.StreetName)
        .Text("StreetType", g.StreetType)
        .Text("StreetSuffix", g.StreetSuffix)
        .Text("PostalType", g.PostalType)
        .Text("GroupDID", g.GroupDID)
        .Signed("DidNumber", g.DidNumber)
        .Signed("Reliability", g.Reliability)
        .Degrees("Latitude", g.Latitude)
        .Degrees("Longitude", g.Longitude)
        .Number("GroupRecno", g.GroupRecno)
        .str();
}

inline std::string Dump(const LocalityRec& l) {
    return Dumper()
        .Number("FirstGroupRecno", l.FirstGroupRecno)
        .Number("EndGroupRecno", l.EndGroupRecno)
        .Number("FirstSynonymRecno", l.FirstSynonymRecno)
        .Number("Postcode", l.Postcode)
        .Text("LocalityName", l.LocalityName)
        .Text("State", l.State)
        .Text("LocalityDID", l.LocalityDID)
        .Signed("DidNumber", l.DidNumber)
        .Signed("Reliability", l.Reliability)
        .Degrees("Latitude", l.Latitude)
        .Degrees("Longitude", l.Longitude)
        .Text("LobbyName", l.LobbyName)
        .Text("RdNumber", l.RdNumber)
        .Number("LocalityRecno", l.LocalityRecno)
        .str();
}

inline std::string Dump(const SynonymRec& s) {
    return Dumper()
        .Text("Synonym", s.Synonym)
        .Number("SynonymPostcode", s.SynonymPostcode)
        .Flag("SynonymValid", s.SynonymValid)
        .Flag("SynonymBit6", s.SynonymBit6)
        .Flag("SynonymBit5", s.SynonymBit5)
        .Number("LocalityRecno", s.LocalityRecno)
        .str();
}

inline std::string Dump(const AlternStreetRec& a) {
    return Dumper()
        .Text("AlternateStreetName", a.AlternateStreetName)
        .Text("AlternateStreetType", a.AlternateStreetType)
        .Text("AlternateStreetSuffix", a.AlternateStreetSuffix)
        .Number("AlternBit5", a.AlternBit5)
        .Number("GroupRecno", a.GroupRecno)
        .str();
}

}  // namespace recorddump
