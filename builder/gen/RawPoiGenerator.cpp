/*
 * Walks the localities of an opened reference-file set and makes up places and street crossings
 * from their names, streets and point positions. Generator::Run drives it: for a locality it
 * collects street names, takes a position near one of its points and writes the lines, with every
 * choice drawn from one seeded generator, so the order of the draws is part of the output.
 * Positions come from the set's LatLong geocode file when that can be opened. The two specs are
 * written last, after both data files have closed without error, and the counts reach the caller
 * only on success.
 */
#include "builder/gen/RawPoiGenerator.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "builder/columndb/NzmgGrid.h"
#include "builder/frame/ArfSet.h"
#include "builder/gen/GenText.h"
#include "builder/gen/SeededRandom.h"
#include "datafiles/geocode/GifFile.h"

namespace {

// Entries are picked by random draw, so adding, removing or moving one changes the output of
// existing seeds.
const std::vector<std::string> kKinds = {"Primary School", "High School",    "Library",        "Hospital",
                                         "Police Station", "Post Office",    "Swimming Pool",  "Museum",
                                         "Railway Station", "Medical Centre", "Shopping Centre", "Golf Course",
                                         "Community Hall", "Fire Station"};
const std::vector<std::string> kSaints = {"Mary", "John", "Patrick", "Andrew", "Paul", "Joseph", "Brigid"};
const std::vector<std::string> kSides = {"North", "South", "East", "West", "Upper", "Lower"};

// Capitalises a letter at the start and after any character that is not a letter, except an
// apostrophe: "O'BRIEN 2ND" becomes "O'brien 2Nd" and "ST JOHNS-PARK" becomes "St Johns-Park".
std::string Title(const std::string& text) {
    std::string out = text;
    bool start = true;
    for (char& c : out) {
        const bool letter = isalpha(static_cast<unsigned char>(c)) != 0;
        c = static_cast<char>(start ? toupper(static_cast<unsigned char>(c)) : tolower(static_cast<unsigned char>(c)));
        start = !letter && c != '\'';
    }
    return out;
}

// Fixed number of decimals, trailing zeros kept: -33.8 with 6 gives "-33.800000". Callers use 6
// for degrees and 1 for grid metres.
std::string Fixed(double value, int decimals) {
    char text[40];
    snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A field in quotes (the names hold blanks, "&", "-" and brackets).
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The parts of a street name stay apart so that RoadSpelling can change the type without touching
// the name.
struct Street {
    std::string name, type, suffix;
};

// State of a single run. It keeps references to the options and the set, so both must outlive it.
class Generator {
  public:
    Generator(const RawPoiGenOptions& options, ArfSet& arf) : o(options), arf(arf), rng(options.Seed) {}
    // Releases the grid shift that Run makes for NZMG, also when Run ends early with an error.
    ~Generator() { DestroyGridShift(&grid); }

    int Run(RawPoiCounts& counts, std::string& error);

  private:
    // The position of a point of the set (from its geocode file): false when none.
    bool PointPosition(long point, double& latitude, double& longitude);
    // A position near one of the locality's points; false when none is known.
    bool NearLocality(const LocalityRec& l, double& latitude, double& longitude);
    // The two coordinate fields of a position (NZMG or latitude and longitude).
    std::string Coordinates(double latitude, double longitude);
    std::vector<Street> Streets(const LocalityRec& l);
    std::string PoiName(const LocalityRec& l, const std::vector<Street>& streets, const std::string& kind);
    std::string RoadSpelling(const Street& s);

    const RawPoiGenOptions& o;
    ArfSet& arf;
    Rng rng;
    GifFile gif;
    // True once the geocode file is open and has both fields. PointPosition tests it before it
    // follows the two pointers below, which are null until then.
    bool bPositions = false;
    const GifField* pLatitude = nullptr;
    const GifField* pLongitude = nullptr;
    GridShift* grid = nullptr;
};

// Point numbers start at 1 and serve directly as record numbers of the geocode file: point 57 is
// record 57. A point outside the file, or with either value empty, has no position, and the two
// outputs are then left as they were.
bool Generator::PointPosition(long point, double& latitude, double& longitude) {
    if (!bPositions || point < 1 || point > static_cast<long>(gif.RecordCount())) return false;
    const std::string a = gif.Value(static_cast<unsigned>(point), *pLatitude);
    const std::string b = gif.Value(static_cast<unsigned>(point), *pLongitude);
    if (a.empty() || b.empty()) return false;
    latitude = atof(a.c_str());
    longitude = atof(b.c_str());
    return true;
}

// Group and point ranges are half open. The first group gives the first point and the last group
// the end, so the locality's points are taken as one unbroken run: 101 and 141 mean points 101 to
// 140.
bool Generator::NearLocality(const LocalityRec& l, double& latitude, double& longitude) {
    long first = 0, end = 0;
    GroupRec g;
    if (l.FirstGroupRecno < l.EndGroupRecno && arf.ReadGroupRec(l.FirstGroupRecno, g) == 0) first = g.FirstPointRecno;
    if (l.FirstGroupRecno < l.EndGroupRecno && arf.ReadGroupRec(l.EndGroupRecno - 1, g) == 0) end = g.EndPointRecno;
    // The test for a non-empty range comes first, so that no draw is made from zero points. One
    // point is tried; if it has no position, no second one is drawn.
    bool found = end > first && PointPosition(first + rng.Below(end - first), latitude, longitude);
    // With NZMG a position must lie in New Zealand, here latitude -47.5 to -34.5 and longitude
    // 166.5 to 178.5. A missing position is replaced like one outside, so in this mode the method
    // always returns true.
    if (o.Nzmg && (!found || latitude > -34.5 || latitude < -47.5 || longitude < 166.5 || longitude > 178.5)) {
        // The set's positions are not in New Zealand: a place on the North or South Island.
        latitude = -(37.0 + rng.Below(8000) / 1000.0);
        // Latitudes north of -41 are moved 2.5 degrees east to follow the North Island: -39 gets a
        // longitude from 174.5, -42 one from 172.
        longitude = 172.0 + rng.Below(4000) / 1000.0 + (latitude > -41 ? 2.5 : 0);
        return true;
    }
    if (!found) return false;
    // Within about 50 metres of the point.
    latitude += (rng.Below(1001) - 500) / 1000000.0;
    // The draw less 500 runs from -500 to 500, so the shift is at most 0.0005 degrees either way.
    longitude += (rng.Below(1001) - 500) / 1000000.0;
    return true;
}

// Returns both fields joined by a comma, ready to go into a line as its last two columns.
std::string Generator::Coordinates(double latitude, double longitude) {
    if (!o.Nzmg) return Fixed(latitude, 6) + "," + Fixed(longitude, 6);
    double lat49 = latitude, long49 = longitude, northing = 0, easting = 0;
    // New Zealand Map Grid is defined on the 1949 datum, so the position is shifted to that datum
    // before it is projected. The results start out as the unshifted values.
    GridShiftTransform(grid, latitude, longitude, 1, &lat49, &long49);
    LatLongToNzmg(lat49, long49, &northing, &easting);
    // Some files give the easting first.
    if (rng.Chance(100)) return Fixed(easting, 1) + "," + Fixed(northing, 1);
    // The order that the header line announces. The header does not change for swapped lines, so a
    // reader has to tell the columns by size: northings of this grid are above 5 million, eastings
    // about 2 to 3 million.
    return Fixed(northing, 1) + "," + Fixed(easting, 1);
}

// Collects up to 20 streets in group order, passing over groups that cannot be read or have no
// street name. A name is taken once whatever its type: after KING ST, KING RD is dropped. Two
// entries of the list therefore always differ in name, which Run relies on for its intersections.
std::vector<Street> Generator::Streets(const LocalityRec& l) {
    std::vector<Street> out;
    for (long n = l.FirstGroupRecno; n < static_cast<long>(l.EndGroupRecno) && out.size() < 20; ++n) {
        GroupRec g;
        if (arf.ReadGroupRec(n, g) != 0 || !g.StreetName[0]) continue;
        bool seen = false;
        for (const Street& s : out) seen = seen || s.name == g.StreetName;
        if (!seen) out.push_back({g.StreetName, g.StreetType, g.StreetSuffix});
    }
    return out;
}

// A locality without a name is called by its state, and without streets the place name stands in
// for the street. The street is drawn before the form of the name, so that draw is spent even on
// forms that do not use it.
std::string Generator::PoiName(const LocalityRec& l, const std::vector<Street>& streets, const std::string& kind) {
    const std::string place = Title(l.LocalityName[0] ? l.LocalityName : l.State);
    const std::string street = streets.empty() ? place : Title(streets[static_cast<size_t>(rng.Below(
                                                             static_cast<long>(streets.size())))].name);
    // For KING, SPRINGVALE and Library, case 0 gives "King Road Library" and case 2
    // "King-Springvale Reserve". Case 5 holds neither place nor street, so the same name turns up
    // in many localities.
    switch (rng.Below(7)) {
        case 0: return street + " Road " + kind;
        case 1: return place + " Park & Gardens (" + rng.Pick(kSides) + ")";
        case 2: return street + "-" + place + " Reserve";
        case 3: return "St " + rng.Pick(kSaints) + "'s Church & Hall";
        case 4: return "The " + place + " Bus Stop (opp " + street + " St)";
        case 5: return "Market Road";
        default: return place + " " + kind;
    }
}

std::string Generator::RoadSpelling(const Street& s) {
    std::string name = s.name;
    // The blank in the prefix limits this to the whole word: SAINT JOHNS becomes ST JOHNS, while a
    // name such as SAINTSBURY stays.
    if (name.compare(0, 6, "SAINT ") == 0) name = "ST " + name.substr(6);
    std::string type = s.type;
    // A street without a type uses no draw here. When the set has no expansion for a type, the
    // short form stays.
    if (!type.empty() && rng.Chance(300)) {
        const char* expanded = arf.StreetTypeExpanded(type.c_str());
        if (expanded && expanded[0]) type = expanded;
    }
    std::string text = name;
    if (!type.empty()) text += " " + type;
    if (!s.suffix.empty()) text += " " + s.suffix;
    return text;
}

// Returns 0, or -1 with the reason in error. Files already written stay on disk after a failure.
int Generator::Run(RawPoiCounts& counts, std::string& error) {
    const std::string dir = o.ArfDirectory.empty() ? std::string(".") : o.ArfDirectory;
    char message[256];
    // The geocode file is optional: if it is absent or does not open, the run goes on and no
    // position is found in the set.
    const std::string latLong = (std::filesystem::path(dir) / "LatLong").string();
    if (std::filesystem::exists(latLong + ".qzg") &&
        gif.Open(latLong.c_str(), message, sizeof message, OpenPafType_Disk, false) == 0) {
        pLatitude = &gif.GetField("Latitude");
        pLongitude = &gif.GetField("Longitude");
        // A field that the file lacks shows by its empty name, so both names are tested before
        // positions are used.
        bPositions = !pLatitude->Name.empty() && !pLongitude->Name.empty();
    }
    if (o.Nzmg) grid = CreateBuiltInGridShift();

    std::error_code ec;
    // A failure here is not reported at once; it surfaces when the files below cannot be opened.
    std::filesystem::create_directories(o.Output, ec);
    // Absolute, because the spec that quotes this path lies in another folder, the set's.
    const std::string poiPath = std::filesystem::absolute(std::filesystem::path(o.Output) / "Pois.txt").string();
    const std::string roadPath =
        std::filesystem::absolute(std::filesystem::path(o.Output) / "Intersections.txt").string();
    GenWriter pois, roads;
    if (!pois.Open(poiPath, &error) || !roads.Open(roadPath, &error)) return -1;
    // Shared by the header line and the spec's FieldNames, so the two cannot drift apart.
    const char* coordinateNames = o.Nzmg ? "Northing,Easting" : "Latitude,Longitude";
    pois.Put(std::string("Name,Kind,Locality,State,Postcode,") + coordinateNames + "\n");
    roads.Put("Road1,Road2,Suburb,City,Postcode,Latitude,Longitude\n");

    // The limit is tested once per locality, and a locality adds two lines, so the walk stops at
    // exactly 5000.
    for (long n = 1; n <= arf.LocalityCount() && counts.Pois < 5000; ++n) {
        LocalityRec l;
        if (arf.ReadLocalityRec(n, l) != 0 || l.FirstGroupRecno >= l.EndGroupRecno) continue;
        const std::vector<Street> streets = Streets(l);
        const std::string postcode = l.Postcode ? std::to_string(l.Postcode) : std::string();
        for (int k = 0; k < 2; ++k) {
            const std::string& kind = rng.Pick(kKinds);
            double latitude = 0, longitude = 0;
            const bool located = NearLocality(l, latitude, longitude);
            // Without a position a single comma still supplies the two empty coordinate fields.
            const std::string at = located ? Coordinates(latitude, longitude) : ",";
            std::string where;
            // Every branch yields five fields: locality, state, postcode and two coordinates. From
            // 65 to 79 the line has coordinates alone, but without a position it falls through to
            // the next branch: 70 then gives the locality in mixed case and nothing else.
            const long variant = rng.Below(100);
            if (variant < 50)
                where = std::string(l.LocalityName) + "," + l.State + "," + postcode + "," + at;
            else if (variant < 65)
                where = ",," + postcode + ",,";  // only a postcode
            else if (variant < 80 && located)
                where = ",,," + at;  // only coordinates
            else if (variant < 90)
                where = Title(l.LocalityName) + ",,," + at;
            else
                where = std::string(l.LocalityName) + "," + l.State + ",,,";
            // The name and kind are quoted, the fields in where are not, so a comma in a locality
            // name would shift the columns.
            pois.Put(Quoted(PoiName(l, streets, kind)) + "," + Quoted(kind) + "," + where + "\n");
            ++counts.Pois;
        }
        if (streets.size() >= 2 && counts.Intersections < 3000) {
            const size_t a = static_cast<size_t>(rng.Below(static_cast<long>(streets.size())));
            // Draws from one street fewer and steps over a, so the two never coincide: of 5
            // streets with a = 2, draws 0 and 1 stay and 2 and 3 become 3 and 4.
            size_t b = static_cast<size_t>(rng.Below(static_cast<long>(streets.size()) - 1));
            if (b >= a) ++b;
            double latitude = -33.8, longitude = 151.2;
            // An intersection line always carries a position, so a locality without one gets an
            // arbitrary place from -33 to -43 and from 140 to 150. These are degrees even with
            // NZMG, to match the header.
            if (!NearLocality(l, latitude, longitude)) {
                latitude = -33.0 - rng.Below(10000) / 1000.0;
                longitude = 140.0 + rng.Below(10000) / 1000.0;
            }
            const std::string suburb = rng.Chance(800) ? l.LocalityName : "";
            roads.Put(RoadSpelling(streets[a]) + "," + RoadSpelling(streets[b]) + "," + suburb + "," + l.State + "," +
                      postcode + "," + Fixed(latitude, 6) + "," + Fixed(longitude, 6) + "\n");
            ++counts.Intersections;
        }
    }
    // Four lines at the very end of each file, in the same order in both: overlong, cut short,
    // open quote, out of range. RawPoiGenerator_test counts back over them, so their number and
    // place matter.
    if (o.Bad) {
        const std::string digits(100000, '1');
        const std::string far = o.Nzmg ? "9900000.0,2500000.0" : "-95.000000,151.000000";
        const std::string cut = o.Nzmg ? "6000000.0" : "-33.800000";
        pois.Put("\"Long Line Park\",\"Park\",,,2000," + digits + ",1\n");
        pois.Put("\"Cut Line Park\",\"Park\",,,2000," + cut + "\n");
        pois.Put("\"Open Quote Park,Park,,,2000,,\n");
        pois.Put("\"Far Away Park\",\"Park\",,,2000," + far + "\n");
        roads.Put("KING ST,QUEEN ST,,NSW,2000,-33.800000," + digits + "\n");
        roads.Put("KING ST,QUEEN ST,,NSW,2000,-33.8000\n");
        roads.Put("KING ST,\"QUEEN ST,,NSW,2000,-33.800000,151.200000\n");
        roads.Put("KING ST,QUEEN ST,,NSW,2000,-95.000000,151.200000\n");
        // The bad lines count as written lines.
        counts.Pois += 4;
        counts.Intersections += 4;
    }
    // Closing can still report a write error. Leaving here keeps the specs from being replaced
    // when the data is not complete.
    if (!pois.Close(&error) || !roads.Close(&error)) return -1;

    // The specs, beside the set.
    GenWriter poiSpec, roadSpec;
    const std::filesystem::path specs(dir);
    if (!poiSpec.Open((specs / "Poi.ini").string(), &error) ||
        !roadSpec.Open((specs / "Intersections.ini").string(), &error))
        return -1;
    // FieldNames repeats the header of Pois.txt, and the coordinate keys follow the mode, as the
    // names in that header do.
    poiSpec.Put("[PointsOfInterestFile]\nPath=" + poiPath +
                "\nDelimiter=,\nQuoteChar=34\nFieldNamesOnFirstLine=True\nFieldNames=Name,Kind,Locality,State,Postcode," +
                coordinateNames + "\nNameField=Name\nLocalityField=Locality\nStateField=State\nPostcodeField=Postcode\n" +
                (o.Nzmg ? "NzmgNField=Northing\nNzmgEField=Easting\n" : "LatitudeField=Latitude\nLongitudeField=Longitude\n") +
                "OtherFields=Kind\nIndexOtherFields=Yes\nARF=\n");
    roadSpec.Put("[RoadIntersectionFile]\nPath=" + roadPath +
                 "\nDelimiter=,\nQuoteChar=34\nFieldNamesOnFirstLine=True\n"
                 "FieldNames=Road1,Road2,Suburb,City,Postcode,Latitude,Longitude\nRoadName1Field=Road1\n"
                 "RoadName2Field=Road2\nSuburbField=Suburb\nCityField=City\nPostcodeField=Postcode\n"
                 "LatitudeField=Latitude\nLongitudeField=Longitude\nARF=\n");
    if (!poiSpec.Close(&error) || !roadSpec.Close(&error)) return -1;
    return 0;
}

}  // namespace

int GenerateRawPoi(const RawPoiGenOptions& options, RawPoiCounts* counts, std::string* error) {
    std::string why;
    ArfSet arf;
    if (arf.Open(options.ArfDirectory.c_str()) != 0) {
        if (error) *error = "cannot open the set in " + options.ArfDirectory;
        return -1;
    }
    RawPoiCounts c;
    // Declared after the set, so it is destroyed first and its reference to the set never dangles.
    Generator generator(options, arf);
    if (generator.Run(c, why) != 0) {
        if (error) *error = why;
        return -1;
    }
    // Reached on success only; after a failure the caller's counts are untouched.
    if (counts) *counts = c;
    return 0;
}
