/*
 * Sorts name and value pairs, drops duplicates and writes them as a header, a block of value lists
 * and a block of compressed names. The values form numbered slots from 1, with a zero slot closing
 * each name's list, and a name refers to the slot where its list starts. Those slot numbers are
 * worked out while the values are written, so the names must come last. The tree built in
 * CreateTinIndex serves to count nodes and names for the header. InsertBalanced and
 * WriteTinStrings both take the middle element first, then the left and right halves.
 */
#include "builder/columndb/TinIndexWriter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/FileHelpers.h"
#include "common/ByteOrder.h"
#include "datafiles/Huffman.h"

namespace {

constexpr int kNameSpace = 128;  // a name with its slot number

// One width serves values and slot numbers. Values are signed, so one byte ends at 127; slot
// numbers are unsigned and go up to 255. A largest value of 5 with 300 slots gives max(1, 2) = 2
// bytes.
int WidthOf(int64_t largestValue, int64_t slots) {
    int byValue = largestValue < 128 ? 1 : largestValue < 32768 ? 2 : largestValue < 8388608 ? 3 : 4;
    int bySlots = slots < 256 ? 1 : slots < 65536 ? 2 : slots < 16777216 ? 3 : 4;
    return std::max(byValue, bySlots);
}

}  // namespace

// The entries must be sorted, or halving them doesn't balance the tree. Three entries go in as 1,
// 0, 2. A name with several values is inserted once per value.
void InsertBalanced(TernarySearchTree<int, char>& tree, const StringInt* entries, int n) {
    if (n < 1) return;
    int m = n / 2;
    tree.Insert(entries[m].Name.c_str(), 1);
    InsertBalanced(tree, entries, m);
    InsertBalanced(tree, entries + m + 1, n - m - 1);
}

int WriteTinStrings(FILE* file, const StringInt* names, int n, int width) {
    if (n < 1) return 0;
    int m = n / 2;
    unsigned char buffer[kNameSpace];
    WriteBigEndian(buffer, names[m].Value, width);
    int used = 0;
    const std::string& name = names[m].Name;
    // The terminating null is compressed along with the name, and the slot number in front takes
    // width bytes of the buffer.
    int code = HuffmanCompress1(buffer + width, name.c_str(), static_cast<int>(name.size()) + 1, kNameSpace - width,
                                &used, 0);
    if (code == 3) {
        fprintf(stderr, "Buffer too small for \"%s\"\n", name.c_str());
        return 3;
    }
    if (code) return code;
    if (fwrite(buffer, 1, static_cast<size_t>(width + used), file) != static_cast<size_t>(width + used)) return 517;
    if (int c = WriteTinStrings(file, names, m, width)) return c;
    return WriteTinStrings(file, names + m + 1, n - m - 1, width);
}

std::string TinIndexHeader(int width, uint32_t entries, uint32_t names, uint32_t nodes, const char* fieldName,
                           uint32_t flags, int& code) {
    code = 0;
    // The length 6 takes in the literal's own null, so the fixed part is 6 + 1 + 1 + 12 = 20
    // bytes.
    std::string header("QZTIN", 6);
    header += '\0';  // header length, set below
    header += static_cast<char>(width);
    unsigned char counts[12];
    WriteBigEndian32(counts, entries);
    WriteBigEndian32(counts + 4, names);
    WriteBigEndian32(counts + 8, nodes);
    header.append(reinterpret_cast<char*>(counts), 12);
    const size_t length = fieldName ? strlen(fieldName) : 0;
    if (length || flags) {
        // Pads the length byte plus the name to a multiple of four. A name of 5 gives (7 - 1) % 4
        // = 2, so 1 + 5 + 2 = 8 bytes; a name of 3 needs no padding.
        const size_t padding = (3 + 4 - length % 4) % 4;
        // The total has to fit the single length byte at offset 6.
        if (21 + length + padding + (flags ? 4 : 0) > 255) {
            fprintf(stderr, "Field name too long: '%s'\n", fieldName ? fieldName : "");
            code = -14;
            return std::string();
        }
        header += static_cast<char>(length);
        header.append(fieldName ? fieldName : "", length);
        header.append(padding, '\0');
        if (flags) {
            unsigned char word[4];
            WriteBigEndian32(word, flags);
            header.append(reinterpret_cast<char*>(word), 4);
        }
    }
    header[6] = static_cast<char>(header.size());
    return header;
}

int CreateTinIndex(const char* path, StringInt* entries, int& n, int largestValue, const char* fieldName) {
    std::vector<StringInt> unique;
    try {
        unique.reserve(static_cast<size_t>(std::max(n, 0)));
    } catch (const std::bad_alloc&) {
        fprintf(stderr, "Out of memory error\n");
        return -13;
    }
    // Sorting brings equal entries together, which std::unique relies on, and puts the values of a
    // name in ascending order, negative ones first.
    std::sort(entries, entries + n);
    n = static_cast<int>(std::unique(entries, entries + n) - entries);

    FILE* file = fopen(path, "wb");
    if (!file) {
        perror(path);
        return -1;
    }
    TernarySearchTree<int, char> tree;
    InsertBalanced(tree, entries, n);
    int nodes = tree.NodeCount();
    int names = tree.ElementCount();
    // Each value takes a slot, and so does the zero after each name's list.
    int width = WidthOf(largestValue, static_cast<int64_t>(n) + names);

    int headerCode = 0;
    const std::string header = TinIndexHeader(width, static_cast<uint32_t>(n), static_cast<uint32_t>(names),
                                              static_cast<uint32_t>(nodes), fieldName, 0, headerCode);
    if (headerCode) {
        fclose(file);
        return headerCode;
    }
    bool ok = fwrite(header.data(), 1, header.size(), file) == header.size();

    for (int i = 0; i < n && ok; ++i) {
        if (i == 0 || entries[i].Name != entries[i - 1].Name) {
            if (i > 0) ok = WriteBigEndianNumber(file, 0, width);
            // The slot is the entries before this one plus the closing zeros written so far, plus
            // 1. For A with -3 and 2, then B with 1, A starts at 0 + 0 + 1 = 1 and B at 2 + 1 + 1
            // = 4.
            unique.push_back({entries[i].Name, i + static_cast<int>(unique.size()) + 1});
        }
        ok = ok && WriteBigEndianNumber(file, entries[i].Value, width);
    }
    // The loop closes a list when the next name begins, so the last one is closed here; an empty
    // index has none.
    if (n > 0 && ok) ok = WriteBigEndianNumber(file, 0, width);
    int counted = static_cast<int>(unique.size());
    if (counted != names)
        WriteErrorLog(StringPrintf("For file %s, number of unique names incorrect (%d != %d)", path, names, counted));
    long position = ftell(file);
    long expected = static_cast<long>(header.size()) + static_cast<long>(width) * (n + counted);
    if (ok && position != expected)
        WriteErrorLog(StringPrintf("%s file out of line (%ld != %ld)", path, position, expected));

    int code = ok ? WriteTinStrings(file, unique.data(), counted, width) : 517;
    if (code) fprintf(stderr, "\nError %d\n", code);
    int closed = CloseOutput(file);
    // The file is closed whatever happened before, and an earlier error takes precedence over one
    // from closing.
    if (code == 0) code = closed;
    if (code == 0) WriteLog(StringPrintf("%s index file created. %d records. %d unique values", path, n, counted));
    return code;
}
