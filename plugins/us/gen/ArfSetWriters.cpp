// The file writers of the US and UK set generators, over the builder's
// writers of QZDB3 databases and name indexes and the hash index writer of
// datafiles.

#include "plugins/us/gen/ArfSetWriters.h"

#include "builder/columndb/Db3Writer.h"
#include "builder/columndb/TinIndexWriter.h"
#include "builder/frame/IniFile.h"
#include "datafiles/HashIndex.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

// Builds the name a file carries until it is complete. WriteNameIndex creates its index under this
// name and hands it to ReplaceFile. The suffix goes after the whole path, so the file stays in the
// target's directory and a rename need not cross file systems; the process id keeps two processes
// apart: "a.idx" in process 412 gives "a.idx.412.tmp".
std::string TemporaryName(const std::string& path) {
    return path + "." + std::to_string(getpid()) + ".tmp";
}

int ReplaceFile(const std::string& temporary, const std::string& path) {
    if (std::rename(temporary.c_str(), path.c_str()) == 0) return 0;
    // Saved first, since std::remove may overwrite errno.
    const int error = errno;
    std::remove(temporary.c_str());
    return error;
}

int WriteColumnDb(const std::string& path, const std::string& databaseName, const std::vector<std::string>& fields,
                  size_t rows, const ColumnDbRow& row) {
    namespace fs = std::filesystem;
    // The builder's writer reads a delimited table and keeps its work files
    // in tmp/ below the working directory: a work folder beside the database
    // holds both and is the working directory while the writer runs.
    std::error_code ec;
    // Made absolute before the working directory changes; a relative path would afterwards resolve
    // inside the work folder.
    const fs::path target = fs::absolute(path, ec);
    const fs::path work = target.string() + ".work-" + std::to_string(getpid());
    // Clears what an earlier process with the same id may have left. Only the result of
    // create_directories, which also makes missing parents, is checked.
    fs::remove_all(work, ec);
    fs::create_directories(work / "tmp", ec);
    if (ec) return ec.value();
    const fs::path table = work / "table.txt";
    {
        std::ofstream out(table, std::ios::trunc);
        std::string line;
        for (size_t f = 0; f < fields.size(); ++f) line += (f ? "\t" : "") + fields[f];
        out << line << '\n';
        std::vector<std::string> values;
        for (size_t i = 0; i < rows && out; ++i) {
            // Every row starts with empty texts, so the callback may skip fields without
            // inheriting the previous row's. It must not shrink the vector, which is indexed up to
            // fields.size() below.
            values.assign(fields.size(), std::string());
            row(i, values);
            line.clear();
            for (size_t f = 0; f < fields.size(); ++f) {
                if (f) line += '\t';
                // A separator inside a value would shift columns or split the row, so each becomes
                // one space.
                for (char c : values[f]) line += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
            }
            out << line << '\n';
        }
        // Closing flushes the buffer, so the check below also catches a write that fails only now.
        out.close();
        if (!out) {
            fs::remove_all(work, ec);
            return EIO;
        }
    }
    IniFile spec;
    IniSection* section = spec.AddSection("Db");
    std::string list;
    for (size_t f = 0; f < fields.size(); ++f) list += (f ? "," : "") + fields[f];
    section->SetString("Path", table.string());
    section->SetString("Delimiter", "9");
    section->SetString("FieldNamesOnFirstLine", "True");
    // stem() drops just the last extension: "/sets/us.qzdb" is passed as "/sets/us".
    section->SetString("OutputFile", (target.parent_path() / target.stem()).string());
    section->SetString("OutputFields", list);
    section->SetString("DatabaseName", databaseName);
    const fs::path old = fs::current_path(ec);
    fs::current_path(work, ec);
    // If the directory change failed, the writer is not run and that error is returned. rc keeps
    // the result because the cleanup calls reuse ec.
    int rc = ec ? ec.value() : CreateDb3FromSection(spec, "Db");
    // Goes back before the work folder is removed, so the process does not stand in a deleted
    // directory.
    fs::current_path(old, ec);
    fs::remove_all(work, ec);
    return rc;
}

int WriteHashIndex(const std::string& path, std::vector<std::pair<std::string, uint64_t>> entries,
                   uint8_t userVersion, const char* fieldName) {
    // Sorting puts equal keys side by side, which the count of distinct keys relies on, and orders
    // the values of each key ascending.
    std::sort(entries.begin(), entries.end());
    uint64_t largest = 1;
    uint32_t keys = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        largest = std::max(largest, entries[i].second);
        if (i == 0 || entries[i].first != entries[i - 1].first) ++keys;
    }
    HashIndex index;
    // Entries plus distinct keys plus one: A:5, A:9, B:2 gives 3 + 2 + 1 = 6, with largest 9 and
    // keys 2.
    const uint32_t listEntries = static_cast<uint32_t>(entries.size()) + keys + 1;
    int rc = index.BeginCreateUsingList(path.c_str(), largest, listEntries, std::max<uint32_t>(keys, 1));
    // Stops at the first failing insert; EndCreate is then skipped and that code returned.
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
        // Sized by magnitude because numbers may be negative: -7 and 3 give 7. An empty list keeps
        // 1.
        largest = std::max(largest, std::abs(value));
    }
    int n = static_cast<int>(names.size());
    const std::string temporary = TemporaryName(path);
    int rc = CreateTinIndex(temporary.c_str(), names.data(), n, largest, fieldName);
    // On failure the partial file goes and an existing index at path stays untouched.
    if (rc) {
        std::remove(temporary.c_str());
        return rc;
    }
    return ReplaceFile(temporary, path);
}
