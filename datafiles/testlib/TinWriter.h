/*
 * TinBuild turns a map of names to record numbers into the bytes of an index: header, table of
 * runs, then the coded names, each preceded by the position of its run. One entry width serves
 * both record numbers and positions, so it is settled before anything is written. TinBalanced
 * supplies the order of the names.
 */
#pragma once

// A small writer of name index files for test fixtures: names with their
// record numbers, written as the layout prescribes (sorted table of runs,
// names in balanced order in the built-in text code).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "datafiles/Huffman.h"
#include "datafiles/TernarySearchTree.h"

inline std::string TinBigEndian(uint64_t v, unsigned width)
{
    std::string s(width, '\0');
    for (unsigned i = 0; i < width; ++i)
        s[width - 1 - i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// Puts the middle name before both halves, so that a tree filled in this order does not
// degenerate: a, b, c, d, e come out as c, b, a, e, d.
inline void TinBalanced(const std::vector<std::string>& sorted, size_t from, size_t to, std::vector<std::string>& out)
{
    if (from >= to)
        return;
    size_t mid = from + (to - from) / 2;
    out.push_back(sorted[mid]);
    TinBalanced(sorted, from, mid, out);
    TinBalanced(sorted, mid + 1, to, out);
}

// fieldName empty and flags 0 give the plain 20-byte header.
inline std::string TinBuild(const std::map<std::string, std::vector<int>>& names, const std::string& fieldName = "",
                            uint32_t flags = 0)
{
    std::vector<std::string> sorted;
    uint64_t records = 0;
    int largest = 0;
    for (const auto& [name, recs] : names) {
        sorted.push_back(name);
        records += recs.size();
        for (int r : recs)
            largest = std::max(largest, r < 0 ? -r : r);  // negative numbers are kept signed
    }
    // Each run ends with a zero entry, hence one more per name. A record number of 0 would look
    // like that end.
    const uint64_t entries = records + names.size();
    // Record numbers need room for a sign: 300 takes 2 bytes, and -300 is then stored as FE D4.
    unsigned w1 = largest <= 127 ? 1 : largest <= 0x7FFF ? 2 : largest <= 0x7FFFFF ? 3 : 4;
    unsigned w2 = entries < 256 ? 1 : entries <= 0xFFFF ? 2 : entries <= 0xFFFFFF ? 3 : 4;
    const unsigned w = std::max(w1, w2);

    std::string table;
    std::map<std::string, uint64_t> values;
    uint64_t position = 1;
    for (const std::string& name : sorted) {
        // Positions count entries from 1: after a first name with two records, the second name
        // starts at 4.
        values[name] = position;
        for (int r : names.at(name)) {
            table += TinBigEndian(static_cast<uint32_t>(r), w);
            ++position;
        }
        table += TinBigEndian(0, w);
        ++position;
    }

    std::vector<std::string> order;
    TinBalanced(sorted, 0, sorted.size(), order);
    std::string namesSection;
    TernarySearchTree<int, char> tree;
    for (const std::string& name : order) {
        namesSection += TinBigEndian(values[name], w);
        unsigned char code[600];
        bool allCoded;
        unsigned char* end = HuffmanCompress(code, name.c_str(), allCoded, 0);
        namesSection.append(reinterpret_cast<char*>(code), static_cast<size_t>(end - code));
        // The tree serves only to count its nodes for the header.
        tree.Insert(name.c_str(), 1);
    }

    std::string header = std::string("QZTIN", 6) + "H" + static_cast<char>(w);
    header += TinBigEndian(records, 4) + TinBigEndian(names.size(), 4) + TinBigEndian(tree.NodeCount(), 4);
    if (!fieldName.empty() || flags) {
        header += static_cast<char>(fieldName.size());
        header += fieldName;
        while (header.size() % 4)
            header += '\0';
        if (flags)
            header += TinBigEndian(flags, 4);
    }
    // Replaces the placeholder "H"; the length has a single byte, so the header must stay within
    // 255.
    header[6] = static_cast<char>(header.size());
    return header + table + namesSection;
}
