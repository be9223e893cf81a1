#!/usr/bin/env python3
"""Generates the built-in Unicode tables of the common library.

Reads the Unicode Character Database (Debian package "unicode-data", files
under /usr/share/unicode) and writes common/text/UnicodeTablesData.h and
common/text/UnicodeTablesData.cpp. The output is committed, so a build needs
neither this script nor the package; run it again only to change the tables.

Each table is filtered by DerivedAge.txt to the characters (and mapping
targets) assigned by a fixed Unicode version, so a newer database gives the
same simple case mappings (5.1) and full case folding (8.0):

    apt-get install -y unicode-data
    python3 scripts/unicode/gen_unicode_tables.py [--ucd DIR] [--out DIR]
"""

import argparse
import os
import sys

CASE_VERSION = (5, 1)    # simple upper- and lower-case mappings
FOLD_VERSION = (8, 0)    # full case folding (status C and F)
CLASS_VERSION = (5, 1)   # class words and accent tables

# Windows-1252: the bytes 0x80 to 0x9F; None marks the five unassigned bytes,
# which stand for the C1 control of the same value.
CP1252_HIGH = [
    0x20AC, None, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, None, 0x017D, None,
    None, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, None, 0x017E, 0x0178,
]

CATEGORY_CODES = {
    'Lu': 0, 'Ll': 1, 'Lt': 2, 'Lm': 3, 'Lo': 4,
    'Mn': 8, 'Me': 9, 'Mc': 10,
    'Nd': 16, 'Nl': 17, 'No': 18,
    'Zs': 24, 'Zl': 25, 'Zp': 26,
    'Cc': 32, 'Cf': 33, 'Co': 34, 'Cs': 35,
    'Pd': 40, 'Ps': 41, 'Pe': 42, 'Pc': 43, 'Po': 44, 'Pi': 45, 'Pf': 46,
    'Sm': 48, 'Sc': 49, 'Sk': 50, 'So': 51,
}

# Property bits of the class word and the file that defines each property.
PROPERTY_BITS = [
    ('DerivedCoreProperties.txt', 'Alphabetic', 0x40),
    ('DerivedCoreProperties.txt', 'Uppercase', 0x80),
    ('DerivedCoreProperties.txt', 'Lowercase', 0x100),
    ('PropList.txt', 'White_Space', 0x200),
    ('PropList.txt', 'Hex_Digit', 0x400),
    ('PropList.txt', 'Noncharacter_Code_Point', 0x800),
    ('DerivedCoreProperties.txt', 'Default_Ignorable_Code_Point', 0x1000),
]

# Ranges of the wide accent table.
ACCENT_RANGES = [(0x00C0, 0x024F), (0x0370, 0x03FF), (0x0400, 0x052F),
                 (0x1E00, 0x1FFF), (0x2100, 0x214F)]
# Mapped although they have no canonical decomposition.
ACCENT_EXTRA = {
    0x0110: 0x44, 0x0111: 0x64, 0x0126: 0x48, 0x0127: 0x68,
    0x0141: 0x4C, 0x0142: 0x6C, 0x0166: 0x54, 0x0167: 0x74,
    0x01C4: 0x01F1, 0x01C5: 0x01F2, 0x01C6: 0x01F3,
}
# Left unmapped although they decompose: Greek titlecase letters with
# prosgegrammeni and the Greek spacing accents.
ACCENT_KEEP = set(
    list(range(0x1F88, 0x1F90)) + list(range(0x1F98, 0x1FA0)) +
    list(range(0x1FA8, 0x1FB0)) + [0x1FBC, 0x1FCC, 0x1FFC] +
    [0x0374, 0x037E, 0x0385, 0x0387, 0x1FC1] +
    list(range(0x1FCD, 0x1FD0)) + list(range(0x1FDD, 0x1FE0)) +
    list(range(0x1FED, 0x1FF0)) + [0x1FFD])

# UTF-8 accent tables: letters without an ASCII canonical base that still
# get one.
UTF8_ACCENT_EXTRA = {
    0x00D8: 'O', 0x00F8: 'o', 0x0110: 'D', 0x0111: 'd', 0x0126: 'H',
    0x0127: 'h', 0x0131: 'i', 0x013F: 'L', 0x0140: 'l', 0x0141: 'L',
    0x0142: 'l', 0x0149: 'n', 0x0166: 'T', 0x0167: 't', 0x017F: 's',
    0x1E9A: 'a', 0x1E9B: 's',
}
# Windows-1252 accent table: Eth maps to D as well.
CP1252_ACCENT_EXTRA = {0xD0: 'D', 0xF0: 'd'}


def data_lines(path):
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if line:
                yield [x.strip() for x in line.split(';')]


def parse_range(text):
    if '..' in text:
        lo, hi = text.split('..')
        return int(lo, 16), int(hi, 16)
    return int(text, 16), int(text, 16)


class Ucd:
    def __init__(self, root):
        self.root = root
        self.ages = {}
        for fields in data_lines(self.path('DerivedAge.txt')):
            lo, hi = parse_range(fields[0])
            age = tuple(int(x) for x in fields[1].split('.'))
            for c in range(lo, hi + 1):
                self.ages[c] = age
        self.category = {}
        self.decomp = {}
        self.upper = {}
        self.lower = {}
        first = None
        for fields in data_lines(self.path('UnicodeData.txt')):
            c = int(fields[0], 16)
            name, gc = fields[1], fields[2]
            if name.endswith(', First>'):
                first = c
                continue
            lo = first if name.endswith(', Last>') else c
            first = None
            for x in range(lo, c + 1):
                self.category[x] = gc
            if fields[5] and not fields[5].startswith('<'):
                self.decomp[c] = [int(x, 16) for x in fields[5].split()]
            if fields[12]:
                self.upper[c] = int(fields[12], 16)
            if fields[13]:
                self.lower[c] = int(fields[13], 16)
        self.props = {}
        for fname, prop, bit in PROPERTY_BITS:
            for fields in data_lines(self.path(fname)):
                if fields[1] == prop:
                    lo, hi = parse_range(fields[0])
                    for c in range(lo, hi + 1):
                        self.props[c] = self.props.get(c, 0) | bit
        self.folding = {}
        for fields in data_lines(self.path('CaseFolding.txt')):
            c = int(fields[0], 16)
            if fields[1] in ('C', 'F'):
                self.folding[c] = [int(x, 16) for x in fields[2].split()]

    def path(self, name):
        p = os.path.join(self.root, name)
        if not os.path.exists(p):
            sys.exit('missing %s (apt-get install -y unicode-data)' % p)
        return p

    def assigned(self, c, version):
        return c in self.ages and self.ages[c] <= version

    def full_decomp(self, c):
        if c not in self.decomp:
            return [c]
        out = []
        for x in self.decomp[c]:
            out.extend(self.full_decomp(x))
        return out


def cp1252_table():
    table = list(range(256))
    for i, cp in enumerate(CP1252_HIGH):
        if cp is not None:
            table[0x80 + i] = cp
    # Cross-check with Python's own codec.
    for b in range(256):
        try:
            expected = ord(bytes([b]).decode('cp1252'))
        except UnicodeDecodeError:
            expected = b
        assert table[b] == expected, hex(b)
    return table


def build_simple_case(ucd, mapping):
    table = {}
    for c, m in mapping.items():
        if c < 0x10000 and m != c and ucd.assigned(c, CASE_VERSION) \
                and ucd.assigned(m, CASE_VERSION):
            table[c] = m
    return table


def build_folding(ucd):
    table = {}
    longs = []
    for c in sorted(ucd.folding):
        m = ucd.folding[c]
        if c >= 0x10000 or not ucd.assigned(c, FOLD_VERSION):
            continue
        if not all(ucd.assigned(x, FOLD_VERSION) for x in m):
            continue
        if len(m) == 1:
            table[c] = m[0]
        else:
            table[c] = 0x80000000 | len(longs)
            longs.append(m)
    return table, longs


def build_classes(ucd):
    table = {}
    for c in range(0x10000):
        if not ucd.assigned(c, CLASS_VERSION):
            continue
        word = CATEGORY_CODES.get(ucd.category.get(c, 'Cn'), 0)
        word |= ucd.props.get(c, 0)
        if word:
            table[c] = word
    return table


def build_accents(ucd):
    table = {}
    for lo, hi in ACCENT_RANGES:
        for c in range(lo, hi + 1):
            if c in ACCENT_KEEP or not ucd.assigned(c, CLASS_VERSION):
                continue
            if c in ACCENT_EXTRA:
                table[c] = ACCENT_EXTRA[c]
            elif c in ucd.decomp:
                base = ucd.full_decomp(c)[0]
                if base != c:
                    table[c] = base
    return table


def ascii_base(ucd, c):
    """The ASCII letter that begins c's canonical decomposition, or None."""
    if c not in ucd.decomp:
        return None
    base = ucd.full_decomp(c)[0]
    if base < 0x80 and chr(base).isalpha():
        return base
    return None


def build_1252(ucd, cp1252):
    byte_of = {cp: b for b, cp in enumerate(cp1252)
               if not (0x80 <= b <= 0x9F and CP1252_HIGH[b - 0x80] is None)}
    accents, upper, lower = [0] * 256, [0] * 256, [0] * 256
    for b in range(256):
        cp = cp1252[b]
        if b in CP1252_ACCENT_EXTRA:
            accents[b] = ord(CP1252_ACCENT_EXTRA[b])
        elif ucd.category.get(cp, 'Cn').startswith('L'):
            base = ascii_base(ucd, cp)
            if base is not None:
                accents[b] = base
        for mapping, out in ((ucd.upper, upper), (ucd.lower, lower)):
            m = mapping.get(cp)
            if m is not None and m in byte_of and byte_of[m] != b:
                out[b] = byte_of[m]
    return accents, upper, lower


def build_utf8_accents(ucd):
    def entry(c):
        if c in UTF8_ACCENT_EXTRA:
            return ord(UTF8_ACCENT_EXTRA[c])
        base = ascii_base(ucd, c)
        return base if base is not None else 0
    two = [[entry(((lead & 0x1F) << 6) | (t & 0x3F)) for t in range(0x80, 0xC0)]
           for lead in range(0xC3, 0xC9)]
    three = [[entry(0x1000 | ((second & 0x3F) << 6) | (t & 0x3F))
              for t in range(0x80, 0xC0)] for second in range(0xB8, 0xBC)]
    return two, three


def paginate(table):
    """Two-level layout: an index of 256 page numbers and the distinct pages."""
    pages, index, seen = [], [], {}
    for hi in range(256):
        page = tuple(table.get((hi << 8) | lo, 0) for lo in range(256))
        if page not in seen:
            seen[page] = len(pages)
            pages.append(page)
        index.append(seen[page])
    return index, pages


def fmt_values(values, width, per_line):
    out = []
    for i in range(0, len(values), per_line):
        chunk = values[i:i + per_line]
        out.append('  ' + ','.join(('0x%0*X' % (width, v)) if v else '0'
                                   for v in chunk) + ',')
    return '\n'.join(out)


def emit_paged(out, name, ctype, width, table):
    index, pages = paginate(table)
    out.append('const unsigned char %sIndex[256] = {' % name)
    for i in range(0, 256, 32):
        out.append('  ' + ','.join(str(v) for v in index[i:i + 32]) + ',')
    out.append('};')
    out.append('const %s %sPages[%d * 256] = {' % (ctype, name, len(pages)))
    for n, page in enumerate(pages):
        out.append('  // page %d' % n)
        out.append(fmt_values(list(page), width, 16))
    out.append('};')
    out.append('')
    return len(pages)


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument('--ucd', default='/usr/share/unicode')
    ap.add_argument('--out', default=os.path.join(here, '..', '..', 'common', 'text'))
    args = ap.parse_args()

    ucd = Ucd(args.ucd)
    cp1252 = cp1252_table()
    lower = build_simple_case(ucd, ucd.lower)
    upper = build_simple_case(ucd, ucd.upper)
    folding, longs = build_folding(ucd)
    classes = build_classes(ucd)
    accents = build_accents(ucd)
    acc1252, up1252, low1252 = build_1252(ucd, cp1252)
    utf8_two, utf8_three = build_utf8_accents(ucd)

    with open(os.path.join(args.ucd, 'DerivedAge.txt'), encoding='utf-8') as f:
        source = f.readline().strip('# \n').replace('DerivedAge-', 'database ')
    source = source.replace('.txt', '')

    out = []
    out.append('// Generated by scripts/unicode/gen_unicode_tables.py from the Unicode')
    out.append('// Character Database (%s). Do not edit by hand.' % source)
    out.append('// Simple case mappings: Unicode %d.%d; case folding: %d.%d; classes and'
               % (CASE_VERSION + FOLD_VERSION))
    out.append('// accents: %d.%d.' % CLASS_VERSION)
    out.append('#include "common/text/UnicodeTablesData.h"')
    out.append('')
    out.append('namespace UnicodeData {')
    out.append('')
    counts = {}
    counts['Lower'] = emit_paged(out, 'kLower', 'std::uint32_t', 4, lower)
    counts['Upper'] = emit_paged(out, 'kUpper', 'std::uint32_t', 4, upper)
    counts['Fold'] = emit_paged(out, 'kFold', 'std::uint32_t', 4, folding)
    counts['Class'] = emit_paged(out, 'kClass', 'std::uint16_t', 4, classes)
    counts['Accent'] = emit_paged(out, 'kAccent', 'std::uint32_t', 4, accents)
    out.append('const std::uint32_t kFoldLong[%d][3] = {' % len(longs))
    for m in longs:
        out.append('  {%s},' % ', '.join('0x%04X' % x for x in (m + [0, 0])[:3]))
    out.append('};')
    out.append('')
    for name, table in (('kAccent1252', acc1252), ('kUpper1252', up1252),
                        ('kLower1252', low1252)):
        out.append('const unsigned char %s[256] = {' % name)
        out.append(fmt_values(table, 2, 16))
        out.append('};')
    out.append('')
    out.append('const char kUtf8Accent2[6][64] = {')
    for row in utf8_two:
        out.append('  {' + ','.join(("'%s'" % chr(v)) if v else '0' for v in row) + '},')
    out.append('};')
    out.append('const char kUtf8Accent3[4][64] = {')
    for row in utf8_three:
        out.append('  {' + ','.join(("'%s'" % chr(v)) if v else '0' for v in row) + '},')
    out.append('};')
    out.append('')
    out.append('}  // namespace UnicodeData')

    hdr = []
    hdr.append('// Generated by scripts/unicode/gen_unicode_tables.py. Do not edit by hand.')
    hdr.append('// Raw built-in Unicode tables; use the functions of UnicodeTables.h.')
    hdr.append('#pragma once')
    hdr.append('')
    hdr.append('#include <cstdint>')
    hdr.append('')
    hdr.append('namespace UnicodeData {')
    hdr.append('')
    hdr.append('// Two-level tables over the Basic Multilingual Plane: the entry of c is')
    hdr.append('// <name>Pages[<name>Index[c >> 8] * 256 + (c & 0xFF)], 0 for none.')
    for name, ctype in (('Lower', 'std::uint32_t'), ('Upper', 'std::uint32_t'),
                        ('Fold', 'std::uint32_t'), ('Class', 'std::uint16_t'),
                        ('Accent', 'std::uint32_t')):
        hdr.append('extern const unsigned char k%sIndex[256];' % name)
        hdr.append('extern const %s k%sPages[%d * 256];' % (ctype, name, counts[name]))
    hdr.append('')
    hdr.append('// A folding entry with this bit set refers to kFoldLong by its low bits;')
    hdr.append('// a folding of two characters has 0 as its third.')
    hdr.append('constexpr std::uint32_t kFoldLongFlag = 0x80000000u;')
    hdr.append('constexpr unsigned kFoldLongCount = %d;' % len(longs))
    hdr.append('extern const std::uint32_t kFoldLong[kFoldLongCount][3];')
    hdr.append('')
    hdr.append('// Windows-1252 tables indexed by the byte, 0 for unchanged.')
    hdr.append('extern const unsigned char kAccent1252[256];')
    hdr.append('extern const unsigned char kUpper1252[256];')
    hdr.append('extern const unsigned char kLower1252[256];')
    hdr.append('')
    hdr.append('// ASCII base letters of UTF-8 sequences, 0 for none: two-byte sequences')
    hdr.append('// with lead 0xC3 to 0xC8, and three-byte sequences E1 B8 xx to E1 BB xx;')
    hdr.append('// a row is indexed by the low six bits of the last (continuation) byte.')
    hdr.append('extern const char kUtf8Accent2[6][64];')
    hdr.append('extern const char kUtf8Accent3[4][64];')
    hdr.append('')
    hdr.append('}  // namespace UnicodeData')

    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, 'UnicodeTablesData.cpp'), 'w', encoding='utf-8') as f:
        f.write('\n'.join(out) + '\n')
    with open(os.path.join(args.out, 'UnicodeTablesData.h'), 'w', encoding='utf-8') as f:
        f.write('\n'.join(hdr) + '\n')
    print('pages: %s; foldings: %d one, %d two, %d three characters' % (
        counts, sum(1 for v in folding.values() if not v & 0x80000000),
        sum(1 for m in longs if len(m) == 2), sum(1 for m in longs if len(m) == 3)))


if __name__ == '__main__':
    main()
