#pragma once

// Description of one raw input table of the builder: a text file (delimited,
// or fixed-width by field sizes) or a database source. Field positions are
// 1-based.

#include <string>
#include <vector>

struct DataSourceSpec {
    char Path[256] = {};
    char Delimiter = 0;   // 0: fixed-width fields
    char QuoteChar = 0;   // 0: none
    bool FieldNamesOnFirstLine = false;
    int FieldCount = 0;
    std::vector<std::string> FieldNames;  // empty: none; else FieldCount names of at most 64 characters
    std::vector<int> FieldSizes;          // empty: none; else FieldCount widths
    std::string ConnectionString;
    std::string TableName;
    std::string CommandText;

    void Clear() { *this = DataSourceSpec(); }
};
