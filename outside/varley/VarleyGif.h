#pragma once
// One geocode file as the libvarley stand-in sees it, read through GifFile:
// named fields in columns, field groups, records with a text value per field,
// and the properties the file answers. Read only after it is opened, so that
// many threads may share one. Its fields
// (virtual "%" fields included, which read empty), its field groups (twins
// included), its records 1 to RecordCount, and the properties it answers:
// "MetaData:<name>" (the value of a "<name>=value" entry), "Group:<F>/AllowDumpLevel"
// (a group's, or a field's, dump level), "Field:<F>/AggregateFunction" (the
// function's name), "ListDelimiter", "Version" and "GifId". The level of its
// records follows the name: "_G" streets, "_L" localities, otherwise points.

#include <functional>
#include <string>
#include <vector>

#include "datafiles/geocode/GifFile.h"

class VarleyGif {
  public:
    std::vector<std::string> groups;  // fields joined by "+"
    std::vector<std::string> fields;  // in column order
    std::vector<size_t> widths;       // the longest value of each field
    int level = 3;                    // kind of records: 1 locality, 2 street, 3 point

    // Opens "<path>.qzg"; 0 or the reader's code with its text.
    int Open(const std::string& path, std::string& error);

    // The column of a field (without regard to case), -1 when none.
    int Column(const std::string& field) const;
    // A property that the file itself gives; false when it has none of that name.
    bool Property(const std::string& name, std::string& value) const;
    size_t RecordCount() const { return gif.RecordCount(); }
    // The value of a column of a record; false when the file has no such record.
    bool Value(int record, int column, std::string& value) const;
    // Every record number, in order.
    void ForEachRecord(const std::function<void(int)>& visit) const;

  private:
    mutable GifFile gif;  // value reads change only its guarded cache
};
