#!/usr/bin/env python3
"""Writes the shape-file fixtures of the shape-file tests into
utilities/shapes/testdata/ (ESRI shapefile with dBASE III attributes):

  regions   Polygon: a square with a hole (clockwise outer ring,
            counter-clockwise hole), a shape of two separate parts, a null
            record, and a square overlapping the first; fields NAME (C 20),
            CODE (N 5) and NOTE (C 300, wider than 255 bytes).
  regionsz  PolygonZ: one record with Z and M values, one with Z values only.
  points    Point: two points (a file that point-in-shape does not search).

Run it again after changing it; the files are committed.
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "utilities", "shapes", "testdata")


def box_of(points):
    xs = [p[0] for p in points] or [0]
    ys = [p[1] for p in points] or [0]
    return min(xs), min(ys), max(xs), max(ys)


def polygon_content(shape_type, parts, z=None, m=None):
    """Content of a Polygon (5) or PolygonZ (15) record; parts are lists of (x, y)."""
    points = [p for part in parts for p in part]
    starts, n = [], 0
    for part in parts:
        starts.append(n)
        n += len(part)
    c = struct.pack("<i", shape_type)
    c += struct.pack("<4d", *box_of(points))
    c += struct.pack("<ii", len(parts), len(points))
    c += b"".join(struct.pack("<i", s) for s in starts)
    c += b"".join(struct.pack("<2d", x, y) for x, y in points)
    if z is not None:
        c += struct.pack("<2d", min(z), max(z)) + b"".join(struct.pack("<d", v) for v in z)
        if m is not None:
            c += struct.pack("<2d", min(m), max(m)) + b"".join(struct.pack("<d", v) for v in m)
    return c


def header(shape_type, length_bytes, box, zrange=(0, 0), mrange=(0, 0)):
    h = struct.pack(">i", 9994) + b"\0" * 20 + struct.pack(">i", length_bytes // 2)
    h += struct.pack("<ii", 1000, shape_type)
    h += struct.pack("<4d", *box) + struct.pack("<2d", *zrange) + struct.pack("<2d", *mrange)
    assert len(h) == 100
    return h


def write_shp(base, shape_type, contents, box, zrange=(0, 0), mrange=(0, 0)):
    body, index, offset = b"", b"", 100
    for i, c in enumerate(contents):
        rec = struct.pack(">ii", i + 1, len(c) // 2) + c
        index += struct.pack(">ii", offset // 2, len(c) // 2)
        body += rec
        offset += len(rec)
    with open(base + ".shp", "wb") as f:
        f.write(header(shape_type, 100 + len(body), box, zrange, mrange) + body)
    with open(base + ".shx", "wb") as f:
        f.write(header(shape_type, 100 + len(index), box, zrange, mrange) + index)


def write_dbf(base, fields, records):
    """fields: (name, type, size, decimals); records: lists of texts."""
    reclen = 1 + sum(f[2] for f in fields)
    hlen = 32 + 32 * len(fields) + 1
    h = struct.pack("<BBBBIHH", 3, 125, 1, 1, len(records), hlen, reclen) + b"\0" * 20
    for name, ftype, size, dec in fields:
        d = name.encode().ljust(11, b"\0") + ftype.encode() + b"\0" * 4
        if ftype == "C":
            d += struct.pack("<H", size)  # width above 255 runs into the decimals byte
        else:
            d += struct.pack("<BB", size, dec)
        d += b"\0" * 14
        assert len(d) == 32
        h += d
    h += b"\r"
    body = b""
    for rec in records:
        body += b" "
        for (name, ftype, size, dec), value in zip(fields, rec):
            v = value.encode("latin-1")
            body += v.rjust(size) if ftype == "N" else v.ljust(size)
    with open(base + ".dbf", "wb") as f:
        f.write(h + body + b"\x1a")


def square(x0, y0, x1, y1, clockwise=True):
    ring = [(x0, y0), (x0, y1), (x1, y1), (x1, y0), (x0, y0)]
    return ring if clockwise else ring[::-1]


def regions():
    contents = [
        polygon_content(5, [square(150, -34, 152, -32), square(150.8, -33.2, 151.2, -32.8, clockwise=False)]),
        polygon_content(5, [square(153, -33, 153.5, -32.5), square(154, -33.5, 154.5, -33)]),
        struct.pack("<i", 0),  # null record
        polygon_content(5, [square(151.5, -33.5, 152.5, -32.5)]),
    ]
    write_shp(os.path.join(OUT, "regions"), 5, contents, (150, -34, 154.5, -32))
    fields = [("NAME", "C", 20, 0), ("CODE", "N", 5, 0), ("NOTE", "C", 300, 0)]
    records = [
        ["Holed Square", "101", "outer ring with a hole; " + "x" * 250 + " end"],
        ["Two Parts", "202", "two separate squares"],
        ["Nothing", "303", "null shape"],
        ["Overlap", "404", "overlaps the holed square"],
    ]
    write_dbf(os.path.join(OUT, "regions"), fields, records)


def regionsz():
    ring = square(10, 10, 11, 11)
    contents = [
        polygon_content(15, [ring], z=[1, 2, 3, 4, 1], m=[5, 6, 7, 8, 5]),
        polygon_content(15, [square(12, 10, 13, 11)], z=[9, 9, 9, 9, 9]),
    ]
    write_shp(os.path.join(OUT, "regionsz"), 15, contents, (10, 10, 13, 11), (1, 9), (5, 8))
    write_dbf(os.path.join(OUT, "regionsz"), [("NAME", "C", 10, 0)], [["ZM"], ["Z only"]])


def points():
    contents = [struct.pack("<i2d", 1, 151.2, -33.86), struct.pack("<i2d", 1, 144.96, -37.81)]
    write_shp(os.path.join(OUT, "points"), 1, contents, (144.96, -37.81, 151.2, -33.86))
    write_dbf(os.path.join(OUT, "points"), [("NAME", "C", 10, 0)], [["Sydney"], ["Melbourne"]])


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    regions()
    regionsz()
    points()
