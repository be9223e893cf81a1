/*
 * Writes a comma-delimited file of made-up geocode values for the records of a reference set, then
 * a spec that tells a reader how to take it. One generator seeded with options.Seed supplies the
 * random values, so adding, dropping or moving a draw changes all that follows. The level decides
 * three things that must agree: the field names, the shape of a line and the spec's lists. The
 * counts are handed over only after both files closed well.
 */
#include "builder/gen/RawGifGenerator.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "builder/frame/ArfSet.h"

namespace {

// The picks use random() % 8 here and random() % 6 for the notes, so a changed list needs its
// divisor changed too. Notes are written without quotes and must hold no comma.
const char* const kBoundaries[] = {"City of Sydney", "Brisbane City", "City of Melbourne", "Hobart City",
                                   "City of Perth",  "Darwin",        "Adelaide City",     "Canberra"};
const char* const kNotes[] = {"corner block", "near the station", "rear lot", "", "heritage listed", "flood zone"};

// Coordinates for a record: its state's box with a jitter.
void Position(std::mt19937_64& random, double& latitude, double& longitude) {
    // One box serves all records, so a position tells nothing of the record's state. The standard
    // fixes the sequence of mt19937_64 but not that of this distribution, so another standard
    // library may give other coordinates for the same seed.
    std::uniform_real_distribution<double> lat(-43.5, -10.5), lon(113.5, 153.5);
    latitude = lat(random);
    longitude = lon(random);
}

std::string Fixed(double value, int decimals) {
    char text[40];
    snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

// A level other than 1 and 2 gets the locality fields, as in the choices GenerateRawGif makes. The
// order here is also the column order of the lines and of the spec's lists.
std::vector<std::string> RawGifFieldNames(int level) {
    if (level == 1)
        return {"PointId", "Latitude", "Longitude", "Reliability", "MeshBlock", "Boundary", "Phones", "SA1", "SA1PCT",
                "Note"};
    if (level == 2)
        return {"Locality", "State", "Postcode", "StreetName", "StreetType", "StreetSuffix", "Latitude", "Longitude",
                "Reliability", "Boundary"};
    return {"Locality", "State", "Postcode", "Latitude", "Longitude", "Reliability", "Boundary"};
}

int GenerateRawGif(const RawGifGenOptions& options, RawGifValues* counts, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return -1;
    };
    ArfSet arf;
    if (arf.Open(options.ArfDirectory.c_str()) != 0) return fail("cannot open the set in " + options.ArfDirectory);
    std::mt19937_64 random(options.Seed);
    FILE* out = fopen(options.Output.c_str(), "wb");
    if (!out) return fail("cannot create " + options.Output);
    RawGifValues c;
    const int level = options.Level;
    const std::vector<std::string> names = RawGifFieldNames(level);
    for (size_t i = 0; i < names.size(); ++i) fprintf(out, "%s%s", i ? "," : "", names[i].c_str());
    fputc('\n', out);
    c.Records = level == 1 ? arf.PointCount() : level == 2 ? arf.GroupCount() : arf.LocalityCount();
    long written = 0;
    for (long r = 1; r <= c.Records; ++r) {
        // About one record in 20 gets no line.
        if (random() % 20 == 0) {
            ++c.Missing;
            continue;
        }
        double latitude, longitude;
        Position(random, latitude, longitude);
        const int reliability = 1 + static_cast<int>(random() % 6);
        const char* boundary = kBoundaries[random() % 8];
        std::string line;
        if (level == 1) {
            PointRec point;
            if (arf.ReadPointRec(r, point) != 0) continue;
            std::string phones;
            // Zero to two numbers, each a 0 and nine digits from 200000000 to 899999999, joined by
            // the | that the spec gives as ListDelimiter 124.
            for (unsigned k = 0, n = static_cast<unsigned>(random() % 3); k < n; ++k)
                phones += (k ? "|" : "") + std::string("0") + std::to_string(200000000 + random() % 700000000);
            // Integer division puts neighbouring points in one area: records 7 to 13 all get
            // 10001.
            const long sa1 = 10000 + static_cast<long>(r / 7);
            char buffer[512];
            // Points of a generic set carry their identifier as text.
            char key[64];
            if (point.Dpid)
                snprintf(key, sizeof key, "%llu", static_cast<unsigned long long>(point.Dpid));
            else
                snprintf(key, sizeof key, "%s", point.AddressId);
            if (!key[0]) {
                ++c.Missing;
                continue;
            }
            snprintf(buffer, sizeof buffer, "%s,%s,%s,%d,%011llu,\"%s\",%s,%ld,%d,%s", key,
                     Fixed(latitude, 6).c_str(), Fixed(longitude, 6).c_str(), reliability,
                     static_cast<unsigned long long>(random() % 100000000000ULL), boundary, phones.c_str(), sa1,
                     50 + static_cast<int>(random() % 51), kNotes[random() % 6]);
            line = buffer;
        } else {
            LocalityRec locality;
            GroupRec group;
            if (level == 2) {
                int number = 0;
                // The order matters: LocalityFromGroup fills number, which the last read uses, and
                // || stops at the first failure.
                if (arf.ReadGroupRec(r, group) != 0 || arf.LocalityFromGroup(r, number) != 0 ||
                    arf.ReadLocalityRec(number, locality) != 0)
                    continue;
            } else if (arf.ReadLocalityRec(r, locality) != 0) {
                continue;
            }
            char buffer[512];
            if (level == 2)
                snprintf(buffer, sizeof buffer, "%s,%s,%d,%s,%s,%s,%s,%s,%d,\"%s\"", locality.LocalityName,
                         locality.State, locality.Postcode, group.StreetName, group.StreetType, group.StreetSuffix,
                         Fixed(latitude, 6).c_str(), Fixed(longitude, 6).c_str(), reliability, boundary);
            else
                snprintf(buffer, sizeof buffer, "%s,%s,%d,%s,%s,%d,\"%s\"", locality.LocalityName, locality.State,
                         locality.Postcode, Fixed(latitude, 6).c_str(), Fixed(longitude, 6).c_str(), reliability,
                         boundary);
            line = buffer;
        }
        fprintf(out, "%s\n", line.c_str());
        ++written;
        // About one point line in 50 is written twice in a row, which the point spec allows with
        // AllowDuplicates=True. The level is tested first, so the other levels make no draw here.
        if (level == 1 && random() % 50 == 0) {
            fprintf(out, "%s\n", line.c_str());
            ++written;
            ++c.Duplicated;
        }
    }
    // Four odd lines close the file: an overlong one, one cut after a few fields, one whose quote
    // never closes and one without a line end. That one has to stay last, or the next line would
    // run into it.
    if (options.Bad) {
        const std::string note(100000, 'x');
        if (level == 1) {
            fprintf(out, "999999999,-33.000000,151.000000,1,00000000001,\"Nowhere\",,1,100,%s\n", note.c_str());
            fprintf(out, "999999998,-33.000000\n");
            fprintf(out, "999999997,-33.000000,151.000000,1,00000000001,\"Nowhere,,1,100,\n");
            fprintf(out, "999999996,-33.000000,151.000000,1,00000000001,\"Nowhere\",,1,100,last");
        } else {
            fprintf(out, "NOWHERE,NSW,2000,%s\n", note.c_str());
            fprintf(out, "NOWHERE,NSW\n");
            fprintf(out, "NOWHERE,NSW,2000,\"X\n");
            fprintf(out, "NOWHERE,NSW,2000");
        }
        written += 4;
    }
    if (fclose(out) != 0) return fail("cannot write " + options.Output);

    // The spec file, beside the set.
    const std::string specPath = (std::filesystem::path(options.ArfDirectory) / "Spec.ini").string();
    FILE* spec = fopen(specPath.c_str(), "w");
    if (!spec) return fail("cannot create " + specPath);
    // The spec lies in the set's folder, while a relative output path counts from this process's
    // folder, so the path is made absolute.
    const std::string raw = std::filesystem::absolute(options.Output).string();
    std::string fieldNames;
    for (size_t i = 0; i < names.size(); ++i) fieldNames += (i ? "," : "") + names[i];
    fprintf(spec, "[GeographicalCodeFile]\nPath=%s\nDelimiter=,\nQuoteChar=34\nFieldNamesOnFirstLine=True\n", raw.c_str());
    fprintf(spec, "FieldNames=%s\n", fieldNames.c_str());
    fprintf(spec, "OutputFile=LatLong\nListDelimiter=124\nPutCrcInMetaData=True\n");
    if (level == 1) {
        // Each comma list has one entry per field, empty ones included: in AggregateFunctions
        // seven commas come before Common, which puts it on SA1, the eighth field. Latitude,
        // longitude and reliability share grouping 1. %% prints as a single percent sign.
        fprintf(spec,
                "PrimaryKeyField=PointId\nArfFileLevel=Point\nAllowDuplicates=True\n"
                "FieldTypes=Int,SignedFixedFloat,SignedFixedFloat,Int,NumAlpha,Char,PhoneNumList,Int,Int,VarChar\n"
                "FieldGroupings=0,1,1,1,2,3,4,5,5,6\n"
                "FieldPrecisions=0,6,6,0,0,0,0,0,0,0\n"
                "FieldWidthParams=10,9,9,0,0,0,0,0,0,0\n"
                "AggregateFunctions=,,,,,,,Common,Calculated,\n"
                "AggregateParameters=,,,,,,,60%%,,\n"
                "AllowDumpLevels=,,,,,,,,,\n");
    } else if (level == 2) {
        fprintf(spec,
                "ArfFileLevel=Group\nLocalityField=Locality\nStateField=State\nPostcodeField=Postcode\n"
                "StreetNameField=StreetName\nStreetTypeField=StreetType\nStreetSuffixField=StreetSuffix\n"
                "FieldTypes=,,,,,,SignedFixedFloat,SignedFixedFloat,Int,Char\n"
                "FieldGroupings=0,0,0,0,0,0,1,1,1,2\nFieldPrecisions=0,0,0,0,0,0,6,6,0,0\n"
                "FieldWidthParams=0,0,0,0,0,0,9,9,0,0\n");
    } else {
        fprintf(spec,
                "ArfFileLevel=Locality\nLocalityField=Locality\nStateField=State\nPostcodeField=Postcode\n"
                "FieldTypes=,,,SignedFixedFloat,SignedFixedFloat,Int,Char\nFieldGroupings=0,0,0,1,1,1,2\n"
                "FieldPrecisions=0,0,0,6,6,0,0\nFieldWidthParams=0,0,0,9,9,0,0\n");
    }
    if (fclose(spec) != 0) return fail("cannot write " + specPath);
    c.Lines = written;
    if (counts) *counts = c;
    return 0;
}
