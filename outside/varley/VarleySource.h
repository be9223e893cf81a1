#pragma once
// One geocode file as the libvarley stand-in sees it: named fields in
// columns, field groups, numbered records with a text value per field, and the
// properties the file itself answers. Read only after it is made, so that many
// threads may share one.

#include <strings.h>

#include <functional>
#include <string>
#include <vector>

class GeocodeSource {
  public:
    virtual ~GeocodeSource() = default;

    std::vector<std::string> groups;  // as named, fields joined by "+"
    std::vector<std::string> fields;  // every field, in column order
    std::vector<size_t> widths;       // the longest value of each field
    int level = 3;                    // kind of records: 1 locality, 2 street, 3 point

    // The column of a field (without regard to case), -1 when none.
    int Column(const std::string& field) const {
        for (size_t i = 0; i < fields.size(); ++i)
            if (strcasecmp(fields[i].c_str(), field.c_str()) == 0) return static_cast<int>(i);
        return -1;
    }
    // A property that the file itself gives; false when it has none of that name.
    virtual bool Property(const std::string& name, std::string& value) const = 0;
    virtual size_t RecordCount() const = 0;
    // The value of a column of a record; false when the file has no such record.
    virtual bool Value(int record, int column, std::string& value) const = 0;
    // Every record number, in order.
    virtual void ForEachRecord(const std::function<void(int)>& visit) const = 0;
};
