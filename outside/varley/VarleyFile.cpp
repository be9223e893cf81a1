/*
 * Turns the text form of a geocode file into memory and answers queries from the result.
 * ParseVarleyFile fills the fields, properties and records; the query methods only read them and
 * give false when a record, column or name is absent. The "Groups" line must come before
 * "Records", because every later line is read as a record and may hold no more values than
 * "Groups" names fields.
 */
#include "outside/varley/VarleyFile.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>

#include "common/strings/StringTemplates.h"

namespace {

// Clears errno first, since strtol reports an overflow there. The end check refuses trailing text:
// "12x" fails, while " +3" reads as 3.
bool ReadNumber(const std::string& text, long low, long high, long& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && *end == 0 && value >= low && value <= high;
}

}  // namespace

bool VarleyFile::Value(int record, int column, std::string& value) const {
    auto found = records.find(record);
    if (found == records.end() || column < 0 || static_cast<size_t>(column) >= found->second.size()) return false;
    value = found->second[static_cast<size_t>(column)];
    return true;
}

void VarleyFile::ForEachRecord(const std::function<void(int)>& visit) const {
    for (const auto& r : records) visit(r.first);
}

// When a name was given twice, the first entry in file order answers.
bool VarleyFile::Property(const std::string& name, std::string& value) const {
    for (const auto& p : properties)
        if (strcasecmp(p.first.c_str(), name.c_str()) == 0) {
            value = p.second;
            return true;
        }
    return false;
}

// Empties the file before reading, so after a false return it may hold part of the input; use it
// only when the result is true.
bool ParseVarleyFile(const std::string& text, VarleyFile& file, std::string& error) {
    file.groups.clear();
    file.fields.clear();
    file.widths.clear();
    file.level = 3;
    file.properties.clear();
    file.records.clear();
    bool inRecords = false;
    int lineNumber = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::string where = "line " + std::to_string(lineNumber);
        if (!inRecords) {
            if (strcasecmp(line.c_str(), "Records") == 0) {
                inRecords = true;
                continue;
            }
            size_t equals = line.find('=');
            if (equals == std::string::npos || equals == 0) {
                error = where + ": a property line needs a name and \"=\"";
                return false;
            }
            std::string name = line.substr(0, equals), value = line.substr(equals + 1);
            if (strcasecmp(name.c_str(), "Groups") == 0) {
                // A second "Groups" line replaces the first one.
                file.groups.clear();
                file.fields.clear();
                for (const std::string& group : SplitNoTrim(value, ';')) {
                    if (group.empty()) continue;
                    file.groups.push_back(group);
                    // Columns run on across groups: "A+B;C" gives the groups "A+B" and "C" and the
                    // columns 0, 1 and 2 for A, B and C.
                    for (const std::string& field : SplitNoTrim(group, '+')) {
                        if (field.empty() || field.find('\t') != std::string::npos) {
                            error = where + ": empty field name in a group";
                            return false;
                        }
                        file.fields.push_back(field);
                    }
                }
            } else if (strcasecmp(name.c_str(), "Level") == 0) {
                long level = 0;
                if (!ReadNumber(value, 1, 15, level)) {
                    error = where + ": Level must be a number from 1 to 15";
                    return false;
                }
                file.level = static_cast<int>(level);
            } else {
                file.properties.emplace_back(name, value);
            }
            continue;
        }
        std::vector<std::string> parts = SplitNoTrim(line, '\t');
        long record = 0;
        // The upper bound keeps the cast to int below from overflowing.
        if (!ReadNumber(parts[0], 1, 0x7fffffff, record)) {
            error = where + ": a record line begins with a record number above 0";
            return false;
        }
        // The first part is the record number, so it does not count as a value.
        if (parts.size() - 1 > file.fields.size()) {
            error = where + ": more values than fields";
            return false;
        }
        std::vector<std::string> values(parts.begin() + 1, parts.end());
        values.resize(file.fields.size());
        // A repeated record number replaces the earlier values.
        file.records[static_cast<int>(record)] = values;
    }
    // Measured only now, so that values of replaced records do not count.
    file.widths.assign(file.fields.size(), 0);
    for (const auto& r : file.records)
        for (size_t i = 0; i < r.second.size(); ++i)
            if (r.second[i].size() > file.widths[i]) file.widths[i] = r.second[i].size();
    return true;
}
