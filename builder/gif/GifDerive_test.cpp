// Street- and locality-level files derived from a point-level file of a set
// built by the PAF formatter, against an aggregation computed here from the
// source values and the set's ranges.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderTestSupport.h"
#include "builder/gif/GifBuildDriver.h"
#include "builder/gif/GifDerive.h"
#include "builder/gif/testlib/GifBuildTestSupport.h"
#include "datafiles/geocode/GifFile.h"

namespace {

// One field of the source: its name, type, aggregate and parameter.
struct SourceField {
    const char* name;
    const char* type;
    const char* aggregate;
    double parameter;
    int grouping;
    bool number;
};

const SourceField kFields[] = {
    {"U", "Char", "Unique", 0, 1, false},       {"Hi", "Int", "Highest", 0, 2, true},
    {"Lo", "Int", "Lowest", 0, 3, true},        {"Av", "Int", "Average", 0, 4, true},
    {"Af", "FixedFloat", "Average", 0, 5, true}, {"Su", "Int", "Sum", 0, 6, true},
    {"Fi", "Char", "First", 0, 7, false},       {"La", "Char", "Last", 0, 8, false},
    {"Nu", "Char", "NearlyUnique", 0.2, 9, false}, {"Co", "Char", "Common", 0.5, 10, false},
    {"Cp", "Int", "Calculated", 0, 10, true},   {"Dp", "Char", "Unique", 0, 11, false},
};
constexpr size_t kCount = sizeof kFields / sizeof kFields[0];
using Row = std::vector<std::string>;

// The source values of point r (from 1); some empty.
Row PointValues(long r, long group) {
    auto maybe = [&](long every, std::string v) { return r % every == 0 ? std::string() : v; };
    char fixed[16];
    snprintf(fixed, sizeof fixed, "%.2f", static_cast<double>(r % 30) / 4.0);
    return {maybe(13, "U" + std::to_string(group % 7) + (r % 97 == 0 ? "X" : "")),
            maybe(11, std::to_string(r % 50)),
            maybe(11, std::to_string(r % 50)),
            maybe(11, std::to_string(r % 50)),
            maybe(17, fixed),
            maybe(11, std::to_string(r % 50)),
            maybe(5, "F" + std::to_string(r)),
            maybe(5, "L" + std::to_string(r)),
            r % 9 == 0 ? "B" : "A",
            r % 3 == 0 ? "Cx" : "Cy",
            std::to_string((r % 4 + 1) * 25),
            "D"};
}

// The combined values of rows by the functions, as the derivation defines them.
Row Combine(const std::vector<Row>& rows, bool nulls, int minimumField, int minimum) {
    Row out(kCount);
    std::vector<bool> agreed(kCount, true);
    std::map<int, int> percentOfGroup;
    const long n = static_cast<long>(rows.size());
    for (size_t f = 0; f < kCount; ++f) {
        const SourceField& s = kFields[f];
        std::vector<std::string> all, some;
        for (const Row& row : rows) {
            all.push_back(row[f]);
            if (!row[f].empty()) some.push_back(row[f]);
        }
        const std::vector<std::string>& xs = nulls ? all : some;
        const std::string agg = s.aggregate;
        auto num = [&](const std::string& v) { return atof(v.c_str()); };
        if (agg == "Unique") {
            for (const std::string& v : xs)
                if (s.number ? num(v) != num(xs[0]) : v != xs[0]) agreed[f] = false;
            if (!xs.empty()) out[f] = xs[0];
        } else if (agg == "Highest" || agg == "Lowest") {
            for (const std::string& v : some)
                if (out[f].empty() || (agg == "Highest" ? num(v) > num(out[f]) : num(v) < num(out[f]))) out[f] = v;
        } else if (agg == "Average" || agg == "Sum") {
            if (some.empty()) continue;
            long long isum = 0;
            double fsum = 0;
            for (const std::string& v : some) {
                isum += atoll(v.c_str());
                fsum += atof(v.c_str());
            }
            const long long count = static_cast<long long>(some.size());
            char text[64];
            if (std::string(s.type) == "FixedFloat")
                snprintf(text, sizeof text, "%.2f", agg == "Average" ? fsum / static_cast<double>(count) : fsum);
            else
                snprintf(text, sizeof text, "%lld", agg == "Average" ? isum / count : isum);
            out[f] = text;
        } else if (agg == "First" || agg == "Last") {
            if (!xs.empty()) out[f] = agg == "First" ? xs.front() : xs.back();
        } else if (agg == "NearlyUnique" || agg == "Common") {
            const bool common = agg == "Common";
            const long allowance = common ? static_cast<long>(static_cast<double>(n) * (1 - s.parameter))
                                          : static_cast<long>(static_cast<double>(n) * s.parameter);
            std::map<std::string, long> weights;
            long count = 0;
            for (const Row& row : rows) {
                const std::string& v = row[f];
                if (v.empty() && !nulls) continue;
                long w = common ? atol(row[f + 1].c_str()) : 100;
                if (w < 1 || w > 100) w = 100;
                ++count;
                if (!weights.count(v) && !weights.empty() && static_cast<long>(weights.size()) > allowance) {
                    agreed[f] = false;
                    break;
                }
                weights[v] += w;
            }
            if (!agreed[f]) continue;
            long best = 0, total = 0;
            for (const auto& [v, w] : weights) {
                if (w > best) {
                    best = w;
                    out[f] = v;
                }
                total += w;
            }
            if (!common) {
                if (static_cast<double>(total - best) > static_cast<double>(total) * s.parameter) agreed[f] = false;
            } else if (count < 1 || 100 * s.parameter > static_cast<double>(best) / static_cast<double>(count)) {
                agreed[f] = false;
            } else {
                percentOfGroup[s.grouping] = static_cast<int>(best / count);
            }
        } else if (agg == "Calculated") {
            if (percentOfGroup.count(s.grouping)) out[f] = std::to_string(percentOfGroup[s.grouping]);
        }
    }
    for (size_t f = 0; f < kCount; ++f)
        if (!agreed[f])
            for (size_t g = 0; g < kCount; ++g)
                if (kFields[g].grouping == kFields[f].grouping) out[g].clear();
    if (minimumField >= 0) {
        const int v = atoi(out[static_cast<size_t>(minimumField)].c_str());
        if (v != 0 && v < minimum) out[static_cast<size_t>(minimumField)] = std::to_string(minimum);
    }
    out[kCount - 1].clear();  // its dump level is below streets and localities
    return out;
}

std::string Join(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
    return out;
}

// Builds "Geo.qzg" over every point of the set; the point rows by record.
std::vector<Row> BuildSource(bool nulls) {
    ArfSet arf;
    EXPECT_EQ(arf.Open("."), 0);
    std::vector<long> groupOfPoint(static_cast<size_t>(arf.PointCount()) + 1, 0);
    for (long g = 1; g <= arf.GroupCount(); ++g) {
        GroupRec group;
        EXPECT_EQ(arf.ReadGroupRec(g, group), 0);
        for (uint32_t p = group.FirstPointRecno; p < group.EndPointRecno; ++p) groupOfPoint[p] = g;
    }
    const std::vector<unsigned long long> dpids = SampleGifDpids();
    std::vector<Row> rows(dpids.size() + 1);
    std::string raw = "Dpid";
    std::vector<std::string> names, types, aggregates, parameters, groupings, widths, precisions;
    for (const SourceField& f : kFields) {
        raw += std::string("\t") + f.name;
        names.push_back(f.name);
        types.push_back(f.type);
        aggregates.push_back(f.aggregate);
        parameters.push_back(f.parameter ? std::to_string(f.parameter) : "");
        groupings.push_back(std::to_string(f.grouping));
        widths.push_back(std::string(f.type) == "FixedFloat" ? "5" : std::string(f.type) == "Int" ? "4" : "");
        precisions.push_back(std::string(f.type) == "FixedFloat" ? "2" : "");
    }
    raw += "\n";
    for (size_t i = 0; i < dpids.size(); ++i) {
        rows[i + 1] = PointValues(static_cast<long>(i) + 1, groupOfPoint[i + 1]);
        raw += std::to_string(dpids[i]) + "\t" + Join(rows[i + 1], "\t") + "\n";
    }
    WriteTextFile("raw.txt", raw);
    WriteTextFile("geo.ini", "[GeographicalCodeFile]\nPath=raw.txt\nDelimiter=9\nFieldNamesOnFirstLine=True\n"
                             "FieldNames=Dpid," + Join(names, ",") + "\nPrimaryKeyField=Dpid\nOutputFile=Geo\n"
                             "FieldTypes=Int," + Join(types, ",") + "\nFieldWidthParams=10," + Join(widths, ",") +
                             "\nFieldPrecisions=," + Join(precisions, ",") + "\nFieldGroupings=0," + Join(groupings, ",") +
                             "\nAggregateFunctions=," + Join(aggregates, ",") + "\nAggregateParameters=," +
                             Join(parameters, ",") + "\nAllowDumpLevels=,,,,,,,,,,,,PrimaryPoint\n" +
                             "IncludeNullInAggregates=" + (nulls ? "True" : "False") + "\n");
    testing::internal::CaptureStderr();
    char spec[] = "geo.ini";
    char* specs[] = {spec};
    const int rc = GifBatchJob(1, specs);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 0) << messages;
    return rows;
}

Row ReadRecord(GifFile& gif, unsigned r) {
    Row row;
    for (const SourceField& f : kFields) {
        int rc = 0;
        row.push_back(gif.Value(r, gif.GetField(f.name), &rc));
        EXPECT_EQ(rc, 0) << f.name << " record " << r;
    }
    return row;
}

int Derive(int kind, const char* minimumField = nullptr, int minimum = 0) {
    testing::internal::CaptureStderr();
    const int rc = DeriveGif(false, "", kind, "Geo", minimumField, minimum);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 0) << messages;
    return rc;
}

}  // namespace

// Every aggregate function, with and without nulls taking part, a minimum on
// one field and a dump level below streets: the street file from the points,
// the locality file from the streets and from the points.
TEST(GifDerive, LevelsEqualTheAggregationOfTheirRecords) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    ArfSet arf;
    ASSERT_EQ(arf.Open("."), 0);
    for (bool nulls : {false, true}) {
        SCOPED_TRACE(nulls ? "nulls take part" : "nulls left out");
        const std::vector<Row> points = BuildSource(nulls);
        ASSERT_EQ(Derive(GifDerive_StreetFromPoint, "Hi", 30), 0);
        GifFile streets;
        ASSERT_EQ(streets.Open("Geo_G", nullptr, 0, OpenPafType_Disk, false), 0);
        ASSERT_EQ(static_cast<long>(streets.RecordCount()), arf.GroupCount());
        EXPECT_EQ(streets.Flags() & 1u, 1u);  // marked: nulls take part from here on
        std::vector<Row> streetRows(static_cast<size_t>(arf.GroupCount()) + 1);
        for (long g = 1; g <= arf.GroupCount(); ++g) {
            GroupRec group;
            ASSERT_EQ(arf.ReadGroupRec(g, group), 0);
            std::vector<Row> rows(points.begin() + group.FirstPointRecno, points.begin() + group.EndPointRecno);
            streetRows[static_cast<size_t>(g)] = ReadRecord(streets, static_cast<unsigned>(g));
            ASSERT_EQ(streetRows[static_cast<size_t>(g)], Combine(rows, nulls, 1, 30)) << "street " << g;
        }
        streets.Close();

        for (int kind : {GifDerive_LocalityFromStreet, GifDerive_LocalityFromPoint}) {
            ASSERT_EQ(Derive(kind), 0);
            GifFile localities;
            ASSERT_EQ(localities.Open("Geo_L", nullptr, 0, OpenPafType_Disk, false), 0);
            ASSERT_EQ(static_cast<long>(localities.RecordCount()), arf.LocalityCount());
            for (long l = 1; l <= arf.LocalityCount(); ++l) {
                LocalityRec locality;
                ASSERT_EQ(arf.ReadLocalityRec(l, locality), 0);
                std::vector<Row> rows;
                for (uint32_t g = locality.FirstGroupRecno; g < locality.EndGroupRecno; ++g) {
                    if (kind == GifDerive_LocalityFromStreet) {
                        rows.push_back(streetRows[g]);
                        continue;
                    }
                    GroupRec group;
                    ASSERT_EQ(arf.ReadGroupRec(g, group), 0);
                    rows.insert(rows.end(), points.begin() + group.FirstPointRecno, points.begin() + group.EndPointRecno);
                }
                // The street file says nulls take part.
                const bool take = kind == GifDerive_LocalityFromStreet ? true : nulls;
                ASSERT_EQ(ReadRecord(localities, static_cast<unsigned>(l)), Combine(rows, take, -1, 0))
                    << (kind == GifDerive_LocalityFromStreet ? "from streets, " : "from points, ") << "locality " << l;
            }
        }
    }
}

// The derived file keeps the source's meta data with the set's CRC once; a
// kind outside the three and a missing source are refused.
TEST(GifDerive, MetaDataOnceAndRefusals) {
    BuilderScratch scratch;
    CopySampleGifArf(scratch.Dir());
    WriteTextFile("raw.txt", "Dpid,A\n" + std::to_string(SampleGifDpids()[0]) + ",X\n");
    WriteTextFile("geo.ini", "[GeographicalCodeFile]\nPath=raw.txt\nDelimiter=,\nFieldNamesOnFirstLine=True\n"
                             "FieldNames=Dpid,A\nPrimaryKeyField=Dpid\nOutputFile=Geo\nFieldTypes=Int,Char\n"
                             "FieldWidthParams=10,\nFieldGroupings=0,1\nMetaData1=Source=Test\n");
    char spec[] = "geo.ini";
    char* specs[] = {spec};
    testing::internal::CaptureStderr();
    ASSERT_EQ(GifBatchJob(1, specs), 0) << testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(Derive(GifDerive_StreetFromPoint), 0);
    GifFile streets;
    ASSERT_EQ(streets.Open("Geo_G", nullptr, 0, OpenPafType_Disk, false), 0);
    const std::vector<std::string> meta = streets.MetaData();
    EXPECT_EQ(std::count_if(meta.begin(), meta.end(), [](const std::string& m) { return m.rfind("_CrcGroupDb_=", 0) == 0; }),
              1);
    EXPECT_EQ(std::count(meta.begin(), meta.end(), "Source=Test"), 1);

    testing::internal::CaptureStderr();
    EXPECT_EQ(DeriveGif(false, "", 3, "Geo", nullptr, 0), -82);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nInvalid GifDeriveEnum: 3\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(DeriveGif(false, "", GifDerive_StreetFromPoint, "Missing", nullptr, 0), 4025);
    // The file's error text, then its code apart.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nERROR: No such file or directory. Missing.qzg (4025)\n");
}
