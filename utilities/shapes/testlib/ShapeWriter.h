#pragma once

// Writes polygon shape-file sets (.shp, .shx, .dbf) for tests and benchmarks:
// generated polygons and text attributes. Header-only.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace shapewriter {

struct Ring {
    std::vector<std::pair<double, double>> points;  // (x, y), closed
};

struct Polygon {
    std::vector<Ring> rings;  // empty: a null record
};

struct Field {
    std::string name;
    int size;
};

inline void PutBE32(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s += (char)(v >> (8 * i));
}
inline void PutLE32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += (char)(v >> (8 * i));
}
inline void PutLE16(std::string& s, uint32_t v) {
    s += (char)v;
    s += (char)(v >> 8);
}
inline void PutDouble(std::string& s, double d) {
    uint64_t v;
    static_assert(sizeof v == sizeof d);
    __builtin_memcpy(&v, &d, sizeof v);
    for (int i = 0; i < 8; ++i) s += (char)(v >> (8 * i));
}

// A closed axis-aligned rectangle, clockwise (outer) or counter-clockwise (hole).
inline Ring Rectangle(double x0, double y0, double x1, double y1, bool clockwise = true) {
    Ring r;
    r.points = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
    // Reversed in place (assigning a vector its own reversed range would
    // overwrite the points it still has to read).
    if (!clockwise) std::reverse(r.points.begin(), r.points.end());
    return r;
}

// A closed clockwise ring of n points around (cx, cy) with radii varying in
// [rmin, rmax] (a star-shaped, possibly concave polygon).
inline Ring Blob(std::mt19937& rng, double cx, double cy, double rmin, double rmax, int n) {
    std::uniform_real_distribution<double> radius(rmin, rmax);
    Ring r;
    for (int i = 0; i < n; ++i) {
        double a = -2 * 3.14159265358979323846 * i / n;  // clockwise
        double q = radius(rng);
        r.points.push_back({cx + q * std::cos(a), cy + q * std::sin(a)});
    }
    r.points.push_back(r.points.front());
    return r;
}

// Writes base.shp, base.shx and base.dbf: shape type 5 (or 15 with zero Z
// values when z is set), the header box of all points.
inline bool WritePolygons(const std::string& base, const std::vector<Polygon>& polygons,
                          const std::vector<Field>& fields, const std::vector<std::vector<std::string>>& records,
                          bool z = false) {
    int type = z ? 15 : 5;
    double bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    bool any = false;
    std::string body, index;
    uint32_t offset = 100;
    int number = 0;
    for (const Polygon& p : polygons) {
        std::string c;
        if (p.rings.empty()) {
            PutLE32(c, 0);
        } else {
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            bool first = true;
            size_t n = 0;
            for (const Ring& r : p.rings)
                for (auto [x, y] : r.points) {
                    if (first || x < x0) x0 = x;
                    if (first || x > x1) x1 = x;
                    if (first || y < y0) y0 = y;
                    if (first || y > y1) y1 = y;
                    first = false;
                    ++n;
                }
            if (!any || x0 < bx0) bx0 = x0;
            if (!any || x1 > bx1) bx1 = x1;
            if (!any || y0 < by0) by0 = y0;
            if (!any || y1 > by1) by1 = y1;
            any = true;
            PutLE32(c, (uint32_t)type);
            for (double d : {x0, y0, x1, y1}) PutDouble(c, d);
            PutLE32(c, (uint32_t)p.rings.size());
            PutLE32(c, (uint32_t)n);
            uint32_t start = 0;
            for (const Ring& r : p.rings) {
                PutLE32(c, start);
                start += (uint32_t)r.points.size();
            }
            for (const Ring& r : p.rings)
                for (auto [x, y] : r.points) {
                    PutDouble(c, x);
                    PutDouble(c, y);
                }
            if (z) {
                PutDouble(c, 0);
                PutDouble(c, 0);
                for (size_t i = 0; i < n; ++i) PutDouble(c, 0);
            }
        }
        std::string rec;
        PutBE32(rec, (uint32_t)++number);
        PutBE32(rec, (uint32_t)(c.size() / 2));
        rec += c;
        PutBE32(index, offset / 2);
        PutBE32(index, (uint32_t)(c.size() / 2));
        offset += (uint32_t)rec.size();
        body += rec;
    }
    auto header = [&](size_t length) {
        std::string h;
        PutBE32(h, 9994);
        h += std::string(20, '\0');
        PutBE32(h, (uint32_t)(length / 2));
        PutLE32(h, 1000);
        PutLE32(h, (uint32_t)type);
        for (double d : {bx0, by0, bx1, by1, 0.0, 0.0, 0.0, 0.0}) PutDouble(h, d);
        return h;
    };
    std::string dbf;
    int recordLength = 1;
    for (const Field& f : fields) recordLength += f.size;
    dbf += (char)3;
    dbf += std::string{(char)125, (char)1, (char)1};
    PutLE32(dbf, (uint32_t)records.size());
    PutLE16(dbf, (uint32_t)(32 + 32 * fields.size() + 1));
    PutLE16(dbf, (uint32_t)recordLength);
    dbf += std::string(20, '\0');
    for (const Field& f : fields) {
        std::string d = f.name.substr(0, 10);
        d.resize(11, '\0');
        d += 'C';
        d += std::string(4, '\0');
        PutLE16(d, (uint32_t)f.size);
        d += std::string(14, '\0');
        dbf += d;
    }
    dbf += '\r';
    for (const auto& rec : records) {
        dbf += ' ';
        for (size_t i = 0; i < fields.size(); ++i) {
            std::string v = i < rec.size() ? rec[i] : "";
            v.resize((size_t)fields[i].size, ' ');
            dbf += v;
        }
    }
    dbf += '\x1a';
    auto write = [](const std::string& path, const std::string& a, const std::string& b) {
        FILE* f = fopen(path.c_str(), "wb");
        if (!f) return false;
        bool ok = fwrite(a.data(), 1, a.size(), f) == a.size() && fwrite(b.data(), 1, b.size(), f) == b.size();
        return fclose(f) == 0 && ok;
    };
    return write(base + ".shp", header(100 + body.size()), body) &&
           write(base + ".shx", header(100 + index.size()), index) && write(base + ".dbf", dbf, "");
}

// Two overlapping squares, "A" over longitudes 150-152 and "B" over 151-153
// (latitudes -34 to -32, field NAME), with A's dBASE record marked deleted.
inline bool WriteOverlapWithFirstDeleted(const std::string& base) {
    if (!WritePolygons(base, {{{Rectangle(150, -34, 152, -32)}}, {{Rectangle(151, -34, 153, -32)}}}, {{"NAME", 4}},
                       {{"A"}, {"B"}}))
        return false;
    FILE* f = fopen((base + ".dbf").c_str(), "r+b");
    if (!f) return false;
    // The first record's flag, after the header and the one field's descriptor.
    bool ok = fseek(f, 32 + 32 + 1, SEEK_SET) == 0 && fputc('*', f) == '*';
    return fclose(f) == 0 && ok;
}

// n generated polygons over the box [x0, x0 + w] x [y0, y0 + h]: star-shaped
// rings, every fifth with a hole, every seventh of two parts; neighbours may
// overlap. Fields NAME (C 16) and CODE (C 8) numbered from 1.
inline bool WriteGenerated(const std::string& base, int n, double x0, double y0, double w, double h,
                           unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> ux(x0, x0 + w), uy(y0, y0 + h);
    double cell = std::sqrt(w * h / n);
    std::vector<Polygon> polygons;
    std::vector<std::vector<std::string>> records;
    for (int i = 0; i < n; ++i) {
        Polygon p;
        double cx = ux(rng), cy = uy(rng);
        p.rings.push_back(Blob(rng, cx, cy, cell * 0.3, cell * 0.8, 12));
        if (i % 5 == 0) p.rings.push_back(Rectangle(cx - cell * 0.1, cy - cell * 0.1, cx + cell * 0.1, cy + cell * 0.1, false));
        if (i % 7 == 0) p.rings.push_back(Blob(rng, cx + cell * 1.5, cy, cell * 0.2, cell * 0.4, 8));
        polygons.push_back(p);
        records.push_back({"P" + std::to_string(i + 1), std::to_string(1000 + i)});
    }
    return WritePolygons(base, polygons, {{"NAME", 16}, {"CODE", 8}}, records);
}

}  // namespace shapewriter
