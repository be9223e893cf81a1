#pragma once

// Helpers of the shape-file tests: copies of the fixture sets of testdata/
// (written by scripts/make_shape_fixtures.py) in a scratch folder, patched
// bytes, and shapes made by hand.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/TestScratch.h"
#include "utilities/shapes/ShapeFile.h"

namespace shapetest {

inline std::string Fixture(const std::string& name) {
    return std::string(CORVANE_SOURCE_DIR) + "/utilities/shapes/testdata/" + name;
}

// Copies the .shp, .shx and .dbf of a fixture set into dir; the base path.
inline std::string CopySet(const std::string& set, const std::string& dir, const std::string& as = "") {
    std::string base = dir + "/" + (as.empty() ? set : as);
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        std::filesystem::remove(base + ext);
        std::filesystem::copy_file(Fixture(set) + ext, base + ext);
    }
    return base;
}

inline void Patch(const std::string& path, long offset, const std::string& bytes) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(offset);
    f.write(bytes.data(), (std::streamsize)bytes.size());
}

inline std::string BE32(unsigned v) {
    return std::string{(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
}
inline std::string LE32(unsigned v) {
    return std::string{(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)};
}
inline std::string LE16(unsigned v) {
    return std::string{(char)v, (char)(v >> 8)};
}

// A polygon of the given rings.
inline ShapeFileShape Polygon(const std::vector<std::vector<std::pair<double, double>>>& rings) {
    ShapeFileShape s;
    s.iShapeType = SHPT_POLYGON;
    bool first = true;
    for (const auto& ring : rings) {
        s.vPartStarts.push_back((int)s.vPoints.size());
        for (const auto& [x, y] : ring) {
            ShapeFilePoint p;
            p.x = x;
            p.y = y;
            s.vPoints.push_back(p);
            if (first || x < s.dXmin) s.dXmin = x;
            if (first || x > s.dXmax) s.dXmax = x;
            if (first || y < s.dYmin) s.dYmin = y;
            if (first || y > s.dYmax) s.dYmax = y;
            first = false;
        }
    }
    return s;
}

// A closed square ring, clockwise (an outer ring) or counter-clockwise (a hole).
inline std::vector<std::pair<double, double>> Square(double x0, double y0, double x1, double y1,
                                                     bool clockwise = true) {
    std::vector<std::pair<double, double>> r = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
    if (!clockwise) return {r.rbegin(), r.rend()};
    return r;
}

}  // namespace shapetest
