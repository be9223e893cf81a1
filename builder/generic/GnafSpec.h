#pragma once

// The specification of the G-NAF import and of the generic builder: options
// (section "Gnaf"), defaults for every input table ("DefaultFile"), one
// section per input table and four translation sections. Every table is a
// DataSourceSpec extended by the 1-based numbers of the fields the builders
// need (0 when the table does not map that datum).

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "builder/frame/DataSourceSpec.h"

class DataSourceReader;
class IniSection;

inline constexpr int ERR_GNAFSPEC_UNIT_TYPES = -90;  // IgnoreUnknownUnitTypes without UnitTypeTranslation

// One input table: its data source and its field keys.
struct GnafTableSpec : DataSourceSpec {
    using FieldKeys = std::vector<std::pair<const char*, int*>>;
    // The table's keys with the field numbers they set, in key order.
    virtual FieldKeys Keys() = 0;
    virtual ~GnafTableSpec() = default;
    // Empties the source and every field number (SpecName stays).
    virtual void ClearTable();
};

// The text of field n (1-based) of the reader's record; empty for 0.
const char* TableField(const DataSourceReader& reader, int n);

#define CORVANE_GNAF_TABLE(Type, Name, ...)                              \
    struct Type : GnafTableSpec {                                        \
        int __VA_ARGS__;                                                 \
        Type() {                                                         \
            SpecName = Name;                                             \
            ClearTable();                                                \
        }                                                                \
        FieldKeys Keys() override;                                       \
    };

CORVANE_GNAF_TABLE(PointFileSpec, "Point", PointIdField, GroupIdField, LocalityIdField, GeocodeIdField,
                   HousePrefix1Field, HouseNum1Field, HouseSuffix1Field, HousePrefix2Field, HouseNum2Field,
                   HouseSuffix2Field, FlatTypeField, FlatPrefixField, FlatNumField, FlatSuffixField, LevelTypeField,
                   LevelPrefixField, LevelNumField, LevelSuffixField, Building1Field, Building2Field, LotPrefixField,
                   LotNumField, LotSuffixField, PostalPrefixField, PostalNumField, PostalSuffixField,
                   PrimaryPointField)
CORVANE_GNAF_TABLE(GroupFileSpec, "Group", GroupIdField, LocalityIdField, GroupDIDField, StreetNameField,
                   StreetTypeField, StreetSuffixField, PostalTypeField)
CORVANE_GNAF_TABLE(LocalityFileSpec, "Locality", LocalityIdField, LocalityDIDField, PostcodeField, LocalityNameField,
                   StateField)
CORVANE_GNAF_TABLE(GroupLocalityFileSpec, "GroupLocality", LocalityIdField, GroupIdField)
CORVANE_GNAF_TABLE(GeocodeFileSpec, "Geocode", GeocodeIdField, LatitudeField, LongitudeField, ReliabilityField)
CORVANE_GNAF_TABLE(LocalityAliasFileSpec, "LocalityAlias", AliasNameField, AliasPostcodeField, AliasStateField,
                   LocalityIdField, ValidFlagField)
CORVANE_GNAF_TABLE(LocalityGeocodeFileSpec, "LocalityGeocode", LocalityPidField, LatitudeField, LongitudeField,
                   GidField, ReliabilityField)
CORVANE_GNAF_TABLE(StreetLocalityGeocodeFileSpec, "StreetLocalityGeocode", StreetPidField, LocalityPidField,
                   LatitudeField, LongitudeField, GidField, ReliabilityField)
CORVANE_GNAF_TABLE(SuburbNeighbourFileSpec, "SuburbNeighbour", LocalityPidField, NeighbourLocalityPidField)
CORVANE_GNAF_TABLE(AllInOneFileSpec, "AllInOne", PostcodeField, LocalityNameField, StateField, StreetNameField,
                   StreetTypeField, StreetSuffixField, PostalTypeField, IdField, HousePrefix1Field, HouseNum1Field,
                   HouseSuffix1Field, HousePrefix2Field, HouseNum2Field, HouseSuffix2Field, FlatTypeField,
                   FlatPrefixField, FlatNumField, FlatSuffixField, LevelTypeField, LevelPrefixField, LevelNumField,
                   LevelSuffixField, Building1Field, Building2Field, LotPrefixField, LotNumField, LotSuffixField,
                   PostalPrefixField, PostalNumField, PostalSuffixField, PrimaryPointField, LatitudeField,
                   LongitudeField, ReliabilityField, LobbyField, RdNumberField)
CORVANE_GNAF_TABLE(LocalityAliasInOneFileSpec, "LocalityAliasInOne", AliasNameField, AliasPostcodeField,
                   AliasStateField, ValidFlagField, LocalityNameField, PostcodeField, StateField)
CORVANE_GNAF_TABLE(LocalityInOneFileSpec, "LocalityInOne", LocalityNameField, PostcodeField, StateField, IdField,
                   LatitudeField, LongitudeField, ReliabilityField)
CORVANE_GNAF_TABLE(GroupInOneFileSpec, "GroupInOne", LocalityNameField, PostcodeField, StateField, StreetNameField,
                   StreetTypeField, StreetSuffixField, PostalTypeField, IdField, LatitudeField, LongitudeField,
                   ReliabilityField)
CORVANE_GNAF_TABLE(BorderInOneFileSpec, "BorderInOne", LocalityNameField, PostcodeField, StateField, BorderNameField,
                   BorderPostcodeField, BorderStateField)
CORVANE_GNAF_TABLE(AlternStreetInOneFileSpec, "AlternStreetInOne", AlternStreetNameField, AlternStreetTypeField,
                   AlternStreetSuffixField, StreetNameField, StreetTypeField, StreetSuffixField, LocalityNameField,
                   PostcodeField, StateField, RdNumberField)
CORVANE_GNAF_TABLE(SynonymStateFileSpec, "SynonymState", SynonymField, StateField, PostcodeField)

#undef CORVANE_GNAF_TABLE

// The code table: three field numbers, then per code list (street types,
// street suffixes, unit types, level types, postal types, states) the value
// that marks its lines and a file of its own.
struct CodeFileSpec : GnafTableSpec {
    enum List { StreetTypes, StreetSuffixes, UnitTypes, LevelTypes, PostalTypes, States, ListCount };
    int AbbrField, DescriptionField, FlagField;
    std::string FlagValues[ListCount];  // at most 10 characters each
    std::string Files[ListCount];       // at most 255 characters each
    CodeFileSpec() {
        SpecName = "Code";
        ClearTable();
    }
    FieldKeys Keys() override;
    void ClearTable() override;
};

using TranslationMap = std::map<std::string, std::string, std::less<>>;

struct GnafSpec {
    PointFileSpec Point;
    GroupFileSpec Group;
    LocalityFileSpec Locality;
    CodeFileSpec Code;
    GroupLocalityFileSpec GroupLocality;
    GeocodeFileSpec Geocode;
    LocalityAliasFileSpec LocalityAlias;
    LocalityGeocodeFileSpec LocalityGeocode;
    StreetLocalityGeocodeFileSpec StreetLocalityGeocode;
    SuburbNeighbourFileSpec SuburbNeighbour;
    AllInOneFileSpec AllInOne;
    LocalityAliasInOneFileSpec LocalityAliasInOne;
    LocalityInOneFileSpec LocalityInOne;
    GroupInOneFileSpec GroupInOne;
    BorderInOneFileSpec BorderInOne;
    AlternStreetInOneFileSpec AlternStreetInOne;
    SynonymStateFileSpec SynonymState;

    TranslationMap StreetTypeTranslation, StreetSuffixTranslation, UnitTypeTranslation, LevelTypeTranslation;
    std::vector<std::string> SubDirectories;
    bool HasSubDirectories = false;
    int NullValue = 0;
    int ArfId = 0;
    std::string DatabaseName;  // at most 63 characters
    std::string PostcodeARF;
    bool IgnoreUnknownUnitTypes = false;
    bool NzLayout = false;  // the all-in-one table maps a lobby or a rural-delivery field
    bool StringGroupDID = false;
    bool DerivePostcodes = false;
    std::string RawDataDirectory;
    bool Interactive = false;
    int MoreLocalities = 0;  // 0 undecided, 1 on, 2 off

    // The tables with their section names, in reading order.
    std::vector<std::pair<const char*, GnafTableSpec*>> Tables();
    void Clear();
    // 0, or the code of the first failure (the message printed).
    int Read(const char* path);
    // The directory below which a table's first line of field names is read.
    std::string NamesDirectory(const IniSection& section) const;
    // The raw-data directory joined with a table's path; an absolute path as written.
    std::string PathOf(const DataSourceSpec& table) const {
        return table.Path[0] == '/' ? std::string(table.Path) : RawDataDirectory + table.Path;
    }
};

void ReadTranslationSection(IniSection* section, TranslationMap& map);
