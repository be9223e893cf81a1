#pragma once
// One geocode file of the libvarley stand-in, read from our own text form
// (<path>.qzg):
//
//   # a comment
//   Groups=Latitude+Longitude;SA1        field groups, fields joined by "+"
//   Level=3                              kind of its records (1 locality, 2 street, 3 point)
//   <Name>=<value>                       any other property the file answers
//   Records
//   <record number> TAB <value of each field of Groups, in order, TAB-separated>
//
// Property names compare without regard to case. A record line with fewer
// values than fields leaves the rest empty.

#include <map>
#include <string>
#include <vector>

#include "outside/varley/VarleySource.h"

struct VarleyFile : public GeocodeSource {
    std::vector<std::pair<std::string, std::string>> properties;  // other properties, in file order
    std::map<int, std::vector<std::string>> records;               // record number -> values

    bool Property(const std::string& name, std::string& value) const override;
    size_t RecordCount() const override { return records.size(); }
    bool Value(int record, int column, std::string& value) const override;
    void ForEachRecord(const std::function<void(int)>& visit) const override;
};

// Reads the text form; false with a reason (and the line number) when it is malformed.
bool ParseVarleyFile(const std::string& text, VarleyFile& file, std::string& error);
