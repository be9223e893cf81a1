#pragma once

// Geography concordances of the AU/NZ searcher: for the records that carry
// some values of an input geocode field, the share of them (in addresses, or
// weighted by the population or area of their mesh blocks) that falls into
// each value of one or more output geocode fields.

#include "plugins/anz/plugin/Geocodes.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class FindPafOptions;
class PafDb;
class PafRec;

class FindPaf2Concordance {
public:
    struct PerOutcodeField {
        std::map<std::string, int64_t> counts;  // by output value, in byte order
        int64_t total = 0;
        std::map<std::string, int32_t> pairs;  // mesh block TAB output value -> addresses
    };

    FindPaf2Concordance(PafDb& database, const FindPafOptions& options);
    ~FindPaf2Concordance();
    FindPaf2Concordance(const FindPaf2Concordance&) = delete;
    FindPaf2Concordance& operator=(const FindPaf2Concordance&) = delete;

    // Computes the whole concordance; the not-found area gets the input values
    // that no record carries (TAB between them).
    int BeginGifConcordance_(const char* inputField, const char* inputValues, const char* outputFields,
                             const char* proportion, char* notFound, int size, std::string& error);
    // The next output field name, value and share; empty texts after the last.
    int GetNextGifConcordance_(char* field, int fieldSize, char* value, int valueSize, double* share);

    using LevelLookup = int (*)(GeocodeBuffer& buffer, const int* records);
    int GetProportionCount(int count, int record, const char* value, LevelLookup lookup, PerOutcodeField& result,
                           int64_t& weight, bool& missing);
    int LookupOutputGifP(int point, GeocodeBuffer& output, PerOutcodeField& result);
    int LookupOutputGifG(int group, GeocodeBuffer& output, PerOutcodeField& result, const PafRec& record);
    int LookupOutputGifL(int locality, GeocodeBuffer& output, PerOutcodeField& result, const PafRec& record,
                         int addresses);
    int AdjustAreaCounts();
    int LookupMeshBlock(const std::string& meshBlock, int64_t& weight, int& addresses);

private:
    void EndLookup();
    int SumOverPoints(int first, int end, const std::string& value, PerOutcodeField& result, int64_t& weight);

    PafDb& db;
    const FindPafOptions& options;
    int handle = 0;
    std::vector<GeocodeBuffer> outputs;
    std::vector<GeocodeBuffer> proportions;  // mesh block, weight, optionally addresses
    std::vector<PerOutcodeField> results;
    size_t field = 0;
    std::map<std::string, int64_t>::const_iterator next;
    bool reading = false;
};
