#pragma once

// A line of the set builder's raw file for the tests' own small sets: one
// delivery range of a street (both sides of it) in a city and ZIP code,
// with units of a designator numbered 1 to unitHigh where one is given.

#include <string>

namespace ustest {

struct RawRange {
    const char* unitHigh = "9";
    const char* addOnLow = "1000";
    const char* addOnHigh = "1049";
    const char* unitRecordType = "S";  // the record type of a range with units

    std::string operator()(const char* city, const char* state, const char* zip, const char* pre, const char* name,
                           const char* suffix, const char* post, const char* low, const char* high,
                           const char* unit = "") const {
        return std::string("D\t") + city + "\t" + state + "\t" + zip + "\t" + pre + "\t" + name + "\t" + suffix +
               "\t" + post + "\t\t" + low + "\t" + high + "\tB\t\t" + unit + "\t" +
               (*unit ? std::string("1\t") + unitHigh + "\tB" : std::string("\t\t")) + "\t" + addOnLow + "\t" +
               addOnHigh + "\tB\t" + (*unit ? unitRecordType : "S") + "\n";
    }
};

}  // namespace ustest
