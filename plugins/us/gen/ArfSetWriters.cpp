// The file writers of the US and UK set generators. QZDB3 databases are laid
// out by the small test writer of datafiles until the builder's own writer
// is at hand: WriteColumnDb is the one place that changes then.

#include "plugins/us/gen/ArfSetWriters.h"

#include "builder/columndb/TinIndexWriter.h"
#include "datafiles/HashIndex.h"
#include "datafiles/testlib/Db3Writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

std::string TemporaryName(const std::string& path) {
    return path + "." + std::to_string(getpid()) + ".tmp";
}

int ReplaceFile(const std::string& temporary, const std::string& path) {
    if (std::rename(temporary.c_str(), path.c_str()) == 0) return 0;
    const int error = errno;
    std::remove(temporary.c_str());
    return error;
}

int WriteColumnDb(const std::string& path, const std::string& databaseName, const std::vector<std::string>& fields,
                  size_t rows, const ColumnDbRow& row) {
    std::vector<std::vector<Db3Cell>> records(rows);
    std::vector<unsigned> longest(fields.size(), 1);
    std::vector<std::string> values;
    for (size_t i = 0; i < rows; ++i) {
        values.assign(fields.size(), std::string());
        row(i, values);
        std::vector<Db3Cell>& cells = records[i];
        cells.reserve(fields.size());
        for (size_t f = 0; f < fields.size(); ++f) {
            longest[f] = std::max<unsigned>(longest[f], static_cast<unsigned>(values[f].size()));
            cells.emplace_back(values[f] + std::string(1, '\0'));
        }
    }
    std::vector<Db3TestField> layout;
    for (size_t f = 0; f < fields.size(); ++f) layout.push_back(Db3Field_(fields[f].c_str(), 6, longest[f]));
    Db3TestOptions options;
    options.name = databaseName;
    const std::string bytes = Db3Build(layout, records, options);
    records.clear();
    const std::string temporary = TemporaryName(path);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return EIO;
        }
    }
    return ReplaceFile(temporary, path);
}

int WriteHashIndex(const std::string& path, std::vector<std::pair<std::string, uint64_t>> entries,
                   uint8_t userVersion, const char* fieldName) {
    std::sort(entries.begin(), entries.end());
    uint64_t largest = 1;
    uint32_t keys = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        largest = std::max(largest, entries[i].second);
        if (i == 0 || entries[i].first != entries[i - 1].first) ++keys;
    }
    HashIndex index;
    const uint32_t listEntries = static_cast<uint32_t>(entries.size()) + keys + 1;
    int rc = index.BeginCreateUsingList(path.c_str(), largest, listEntries, std::max<uint32_t>(keys, 1));
    for (size_t i = 0; i < entries.size() && rc == 0; ++i)
        rc = index.Insert(entries[i].first.c_str(), entries[i].second);
    if (rc == 0) rc = index.EndCreate(fieldName, 0, userVersion, nullptr, 0);
    return rc;
}

int WriteNameIndex(const std::string& path, std::vector<std::pair<std::string, int>> entries, const char* fieldName) {
    std::vector<StringInt> names;
    names.reserve(entries.size());
    int largest = 1;
    for (const auto& [name, value] : entries) {
        names.push_back({name, value});
        largest = std::max(largest, std::abs(value));
    }
    int n = static_cast<int>(names.size());
    const std::string temporary = TemporaryName(path);
    int rc = CreateTinIndex(temporary.c_str(), names.data(), n, largest, fieldName);
    if (rc) {
        std::remove(temporary.c_str());
        return rc;
    }
    return ReplaceFile(temporary, path);
}
