/*
 * Indexes a mapped text table and answers look-ups by the text of one field. Open counts the lines
 * to size the index, then enters each good line with its offset or the position of its kept
 * fields; Find follows the same probe order and compares the text. Both use one field array, so a
 * result lasts only until the next search. PidSet shares the slot rule and the probing, but keeps
 * two hashes instead of text.
 */
#include "builder/gnaf/PidTable.h"

#include <cstring>
#include <functional>

uint64_t PidHash(std::string_view text) {
    uint64_t h = std::hash<std::string_view>()(text);
    // A stored hash of 0 would make its entry look like a free slot, so 0 is moved to 1.
    return h ? h : 1;
}

namespace {

// FNV-1a, independent of PidHash.
uint64_t SecondHash(std::string_view text) {
    uint64_t h = 14695981039346656037ULL;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

size_t SlotsFor(size_t count) {
    // A power of two lets a mask replace the remainder, and twice the entries ensures that a probe
    // meets a free slot and ends. 8 entries get 16 slots, 9 get 32.
    size_t slots = 16;
    while (slots < 2 * count) slots *= 2;
    return slots;
}

}  // namespace

void WriteBadLine(FILE* errors, long long line, const char* file, const std::string& directory) {
    if (errors) fprintf(errors, "Line %lld of file %s in directory %s badly formatted\n", line, file, directory.c_str());
}

// In "A\r\nB", offset 0 gives "A" with next 3; offset 3 finds no line end and gives "B" with next
// 4, the size, which ends the caller's loop.
std::string_view LineAt(const char* data, size_t size, size_t offset, size_t& next) {
    const char* start = data + offset;
    const char* end = static_cast<const char*>(memchr(start, '\n', size - offset));
    next = end ? static_cast<size_t>(end - data) + 1 : size;
    size_t length = end ? static_cast<size_t>(end - start) : size - offset;
    if (length && start[length - 1] == '\r') --length;
    return std::string_view(start, length);
}

int PidTable::Open(const DataSourceSpec& table, int pidField, const std::string& directory, FILE* errors,
                   bool keepSplit) {
    pTable = &table;
    bKeepSplit = keepSplit;
    vSplitText.clear();
    vFieldStarts.clear();
    iPidField = pidField;
    iLines = iBadLines = 0;
    iSplitOffset = UINT64_MAX;
    // No slash is added between the two, so directory has to end with one.
    const std::string path = table.Path[0] == '/' ? std::string(table.Path) : directory + table.Path;
    if (pidField < 1 || pidField > table.FieldCount) {
        fprintf(stderr, "\nNo PID field for %s\n", path.c_str());
        return -1;
    }
    std::string reason;
    if (oFile.Open(path, reason) != 0) {
        fprintf(stderr, "\n%s: %s\n", path.c_str(), reason.c_str());
        return -1;
    }
    vFields.assign(static_cast<size_t>(table.FieldCount) + 1, nullptr);
    const char* data = oFile.Data();
    const size_t size = oFile.Size();
    size_t count = 0;
    // Names and blank lines are counted too, as is a last line without a line end, so the index
    // has room for all and need not grow while it is filled.
    for (const char* p = data; p && p < data + size; ++count) {
        p = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(data + size - p)));
        if (p) ++p;
    }
    vEntries.assign(SlotsFor(count), Entry{0, 0});
    iMask = vEntries.size() - 1;

    size_t offset = 0, next = 0;
    long long number = 0;
    if (table.FieldNamesOnFirstLine && size) {
        LineAt(data, size, 0, next);
        offset = next;
        ++number;
    }
    for (; offset < size; offset = next) {
        std::string_view line = LineAt(data, size, offset, next);
        ++number;
        // A blank line is skipped unreported but still numbered, so later messages give the true
        // line number. In a table of one field it goes on and is refused for want of a PID.
        if (line.empty() && table.FieldCount > 1) continue;
        ++iLines;
        std::string_view pid;
        bool ok = bKeepSplit ? Split(offset, line) : PidOf(offset, line, pid);
        if (ok && bKeepSplit) pid = vFields[static_cast<size_t>(pidField)];
        if (!ok || pid.empty()) {
            WriteBadLine(errors, number, table.Path, directory);
            ++iBadLines;
            continue;
        }
        uint64_t h = PidHash(pid);
        // Lines with the same PID all get entries, in file order along the probe, so Find meets
        // the first one first.
        size_t i = h & iMask;
        while (vEntries[i].Hash) i = (i + 1) & iMask;
        vEntries[i] = Entry{h, bKeepSplit ? KeepSplit() : offset};
    }
    iSplitOffset = UINT64_MAX;
    return 0;
}

uint64_t PidTable::KeepSplit() {
    const uint64_t at = vFieldStarts.size();
    for (char* field : vFields) {
        // Positions are kept, not pointers, because vSplitText may move as it grows. With 3 fields
        // a line takes 4 starts, so the third kept line is at 8.
        vFieldStarts.push_back(vSplitText.size());
        vSplitText.insert(vSplitText.end(), field, field + strlen(field) + 1);
    }
    return at;
}

bool PidTable::PidOf(uint64_t offset, std::string_view line, std::string_view& pid) {
    const DataSourceSpec& t = *pTable;
    if (!t.Delimiter || t.QuoteChar) {
        if (!Split(offset, line)) return false;
        pid = vFields[static_cast<size_t>(iPidField)];
        return true;
    }
    // Without quotes a line splits at every delimiter (up to a NUL, where
    // the split stops too): only the number of fields and the PID field's
    // trimmed text are needed.
    const char* p = line.data();
    const char* end = p + line.size();
    if (const void* nul = memchr(p, 0, line.size())) end = static_cast<const char*>(nul);
    int field = 1;
    const char* start = p;
    for (; p < end && field <= t.FieldCount; ++p) {
        if (*p != t.Delimiter) continue;
        if (field == iPidField) pid = std::string_view(start, static_cast<size_t>(p - start));
        ++field;
        start = p + 1;
    }
    // No delimiter follows the last field: in "S1|HIGH" field 2 is picked up here, not in the
    // loop.
    if (field == iPidField) pid = std::string_view(start, static_cast<size_t>(end - start));
    if (field < t.FieldCount) return false;
    while (!pid.empty() && DataSourceSpec::IsTrimmedCharacter(pid.front())) pid.remove_prefix(1);
    while (!pid.empty() && DataSourceSpec::IsTrimmedCharacter(pid.back())) pid.remove_suffix(1);
    return true;
}

bool PidTable::Split(uint64_t offset) {
    if (offset == iSplitOffset) return bSplitOk;
    size_t next = 0;
    return Split(offset, LineAt(oFile.Data(), oFile.Size(), static_cast<size_t>(offset), next));
}

bool PidTable::Split(uint64_t offset, std::string_view line) {
    // The split works on a copy, as the mapped text is const; vFields then point into vLine until
    // the next split.
    vLine.assign(line.begin(), line.end());
    vLine.resize(line.size() + vFields.size() + 1, 0);
    int present = 0;
    bool split = pTable->SplitLine(vLine.data(), vFields.data(), false, true, &present);
    iSplitOffset = offset;
    bSplitOk = split && (!pTable->Delimiter || present >= pTable->FieldCount);
    return bSplitOk;
}

char* const* PidTable::Find(std::string_view pid) {
    if (vEntries.empty() || pid.empty()) return nullptr;
    const uint64_t h = PidHash(pid);
    for (size_t i = h & iMask; vEntries[i].Hash; i = (i + 1) & iMask) {
        if (vEntries[i].Hash != h) continue;
        if (bKeepSplit) {
            const uint64_t* starts = vFieldStarts.data() + vEntries[i].Offset;
            if (pid != vSplitText.data() + starts[iPidField]) continue;
            for (size_t f = 0; f < vFields.size(); ++f) vFields[f] = vSplitText.data() + starts[f];
            return vFields.data();
        }
        if (Split(vEntries[i].Offset) && pid == vFields[static_cast<size_t>(iPidField)]) return vFields.data();
    }
    return nullptr;
}

void PidSet::Reserve(size_t count) {
    // Only an empty set is resized, since assign would drop the PIDs it holds.
    if (iCount == 0 && SlotsFor(count) > vEntries.size()) vEntries.assign(SlotsFor(count), Entry{0, 0});
}

bool PidSet::Seen(std::string_view pid) {
    // Keeps at least half the slots free. With 16 slots the ninth PID makes 18 > 16, so the set
    // grows to 32 and the old entries are placed anew from their stored hashes.
    if (2 * (iCount + 1) > vEntries.size()) {
        std::vector<Entry> old;
        old.swap(vEntries);
        vEntries.assign(SlotsFor(iCount + 1), Entry{0, 0});
        for (const Entry& e : old)
            if (e.A) {
                size_t i = e.A & (vEntries.size() - 1);
                while (vEntries[i].A) i = (i + 1) & (vEntries.size() - 1);
                vEntries[i] = e;
            }
    }
    const Entry wanted{PidHash(pid), SecondHash(pid)};
    const size_t mask = vEntries.size() - 1;
    size_t i = wanted.A & mask;
    for (; vEntries[i].A; i = (i + 1) & mask)
        if (vEntries[i].A == wanted.A && vEntries[i].B == wanted.B) return true;
    vEntries[i] = wanted;
    ++iCount;
    return false;
}
