// Geography concordances: the records of each input value found through the
// geocode-file library, their output values at the broadest level that holds
// one, counts or mesh-block weights per output value, and the correction of
// mesh blocks shared by two output values.

#include "plugins/anz/polygon/FindPaf2Concordance.h"

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/FindPaf2.h"
#include "plugins/anz/plugin/FindPafOptions.h"
#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/plugin/WordFunctions.h"

#include "common/strings/StringTemplates.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

namespace {

enum { ERR_INVALID_GIF_PARAMETER = 684, ERR_FINDPAF_INVALID_PARAMETER = 688 };

bool HasValue(const GeocodeBuffer& b) {
    return b.pValue && !b.bIsNull && b.pValue[0];
}

// Whether a field's aggregate function ("Unique" or none) lets a broader level
// stand for all its records; 0 or the library's code.
int IsUnique(const char* file, const std::string& field, bool& unique) {
    char answer[64] = "";
    const std::string name = "Field:" + field + "/AggregateFunction";
    if (const int rc = VarleyGetGeocodeFileProperties(file, name.c_str(), answer, sizeof(answer)))
        return rc;
    unique = !answer[0] || strcasecmp(answer, "Unique") == 0;
    return 0;
}

void CopyCut(const std::string& text, char* out, int size) {
    if (!out || size <= 0)
        return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

}  // namespace

FindPaf2Concordance::FindPaf2Concordance(PafDb& database, const FindPafOptions& searchOptions)
    : db(database), options(searchOptions) {}

FindPaf2Concordance::~FindPaf2Concordance() {
    EndLookup();
}

void FindPaf2Concordance::EndLookup() {
    if (handle)
        VarleyReverseLookupEnd(handle);
    handle = 0;
}

int FindPaf2Concordance::BeginGifConcordance_(const char* inputField, const char* inputValues,
                                              const char* outputFields, const char* proportion, char* notFound,
                                              int size, std::string& error) {
    error.clear();
    results.clear();
    outputs.clear();
    proportions.clear();
    reading = false;
    field = 0;
    EndLookup();

    std::vector<GeocodeDef> outputDefs, inputDefs;
    int rc = SetGeographicalCodes_(db, outputDefs, outputFields, error);
    if (rc == 0)
        rc = SetGeographicalCodes_(db, inputDefs, inputField, error);
    if (rc)
        return rc;
    for (const GeocodeDef& def : outputDefs)
        if ((rc = TestGeocodeDef(def, error)) != 0)
            return rc;
    for (const GeocodeDef& def : inputDefs)
        if ((rc = TestGeocodeDef(def, error)) != 0)
            return rc;
    if (inputDefs.size() != 1) {
        error = std::string("Expecting one GIF field as input geocode: ") + (inputField ? inputField : "");
        return ERR_INVALID_GIF_PARAMETER;
    }
    // A broader level serves an output field only when its values stand for
    // every record below (a unique aggregate).
    for (GeocodeDef& def : outputDefs) {
        if (!def.acGroupFile[0] && !def.acLocalityFile[0])
            continue;
        bool unique = true;
        if (def.acPointFile[0] && (rc = IsUnique(def.acPointFile, def.sField, unique)) != 0)
            return rc;
        if (!unique)
            def.acGroupFile[0] = 0;
        if (def.acLocalityFile[0]) {
            if (unique && def.acGroupFile[0] && (rc = IsUnique(def.acGroupFile, def.sField, unique)) != 0)
                return rc;
            if (!unique)
                def.acLocalityFile[0] = 0;
        }
    }
    GeocodeDefsToBuffers(outputs, outputDefs, options.iGifCommonMinimumPercent);
    results.assign(outputs.size(), PerOutcodeField());

    const std::string choice = proportion ? proportion : "";
    if (!choice.empty() && strcasecmp(choice.c_str(), "Address") != 0) {
        const bool population = strcasecmp(choice.c_str(), "Population") == 0;
        if (!population && strcasecmp(choice.c_str(), "Area") != 0) {
            error = "Invalid ProportionBy Parameter";
            return ERR_FINDPAF_INVALID_PARAMETER;
        }
        const std::string& text = population ? options.sPopulationGeocodes : options.sAreaGeocodes;
        if (text.empty()) {
            error = "Population or Area geocodes not specified";
            return ERR_INVALID_GIF_PARAMETER;
        }
        std::vector<GeocodeDef> defs;
        if ((rc = SetGeographicalCodes_(db, defs, text.c_str(), error)) != 0)
            return rc;
        for (const GeocodeDef& def : defs)
            if ((rc = TestGeocodeDef(def, error)) != 0)
                return rc;
        if (defs.size() < 2) {
            error = "Expecting at least two fields in Population or Area geocodes: " + text;
            return ERR_INVALID_GIF_PARAMETER;
        }
        GeocodeDefsToBuffers(proportions, defs, options.iGifCommonMinimumPercent);
    }

    const GeocodeDef& input = inputDefs[0];
    std::string missingValues;
    for (std::string value : SplitNoTrim(std::string(inputValues ? inputValues : ""), '\t')) {
        TrimMe(value);
        if (value.empty())
            continue;
        if ((rc = VarleyReverseLookupBegin(input.acPointFile, input.sField.c_str(), value.c_str(), &handle)) != 0) {
            handle = 0;
            return rc;
        }
        bool found = false;
        while (true) {
            int record = 0, kind = 0;
            if ((rc = VarleyReverseLookupGetNext(handle, &record, &kind)) != 0)
                return rc;
            if (record == 0)
                break;
            kind &= 0xf;
            if (kind == 3) {
                for (size_t i = 0; i < outputs.size(); ++i)
                    if ((rc = LookupOutputGifP(record, outputs[i], results[i])) != 0)
                        return rc;
            } else if (kind == 2) {
                PafRec group;
                if ((rc = db.ReadGroupRec(record, group)) != 0)
                    return rc;
                for (size_t i = 0; i < outputs.size(); ++i)
                    if ((rc = LookupOutputGifG(record, outputs[i], results[i], group)) != 0)
                        return rc;
            } else if (kind == 1) {
                PafRec locality, first, last;
                if ((rc = db.ReadLocalityRec(record, locality)) != 0)
                    return rc;
                const uint32_t firstGroup = locality.Locality.FirstGroupRecno;
                const uint32_t endGroup = locality.Locality.EndGroupRecno;
                int addresses = 0;
                if (endGroup > firstGroup) {
                    if ((rc = db.ReadGroupRec(firstGroup, first)) != 0 ||
                        (rc = db.ReadGroupRec(endGroup - 1, last)) != 0)
                        return rc;
                    addresses = static_cast<int>(last.Group.EndPointRecno) - static_cast<int>(first.Group.FirstPointRecno);
                }
                for (size_t i = 0; i < outputs.size(); ++i)
                    if ((rc = LookupOutputGifL(record, outputs[i], results[i], locality, addresses)) != 0)
                        return rc;
            } else {
                continue;
            }
            found = true;
        }
        EndLookup();
        if (!found)
            missingValues += (missingValues.empty() ? "" : "\t") + value;
    }
    if ((rc = AdjustAreaCounts()) != 0)
        return rc;
    field = 0;
    reading = !results.empty();
    if (reading)
        next = results[0].counts.begin();
    if (notFound && size > 0) {
        if (missingValues.size() >= static_cast<size_t>(size)) {
            notFound[0] = 0;
            return ERR_PAF_BUFFER_TOO_SMALL;
        }
        std::memcpy(notFound, missingValues.c_str(), missingValues.size() + 1);
    } else if (!missingValues.empty()) {
        return ERR_PAF_BUFFER_TOO_SMALL;
    }
    return 0;
}

int FindPaf2Concordance::GetProportionCount(int count, int record, const char* value, LevelLookup lookup,
                                            PerOutcodeField& result, int64_t& weight, bool& missing) {
    weight = 0;
    missing = false;
    if (proportions.size() < 2) {
        weight = count;
        return 0;
    }
    const int records[2] = {record, 0};
    GeocodeBuffer& block = proportions[0];
    if (const int rc = lookup(block, records))
        return rc;
    if (!HasValue(block)) {
        missing = true;
        return 0;
    }
    GeocodeBuffer& figure = proportions[1];
    if (const int rc = lookup(figure, records))
        return rc;
    const int64_t blockWeight = HasValue(figure) ? std::strtoll(figure.pValue, nullptr, 10) : 0;
    const std::string key = std::string(block.pValue) + "\t" + value;
    auto found = result.pairs.find(key);
    if (found == result.pairs.end()) {
        result.pairs.emplace(key, count);
        weight = blockWeight;
    } else {
        found->second += count;
    }
    return 0;
}

// The weights of the points first to end - 1 under one output value (the
// broader level had no mesh block).
int FindPaf2Concordance::SumOverPoints(int first, int end, const std::string& value, PerOutcodeField& result,
                                       int64_t& weight) {
    weight = 0;
    for (int p = first; p < end; ++p) {
        int64_t one = 0;
        bool missing = false;
        if (const int rc = GetProportionCount(1, p, value.c_str(), LookupGeographicalCodeP, result, one, missing))
            return rc;
        weight += one;
    }
    return 0;
}

int FindPaf2Concordance::LookupOutputGifP(int point, GeocodeBuffer& output, PerOutcodeField& result) {
    const int records[2] = {point, 0};
    if (const int rc = LookupGeographicalCodeP(output, records))
        return rc;
    if (!HasValue(output))
        return 0;
    const std::string value = output.pValue;
    int64_t weight = 0;
    bool missing = false;
    if (const int rc = GetProportionCount(1, point, value.c_str(), LookupGeographicalCodeP, result, weight, missing))
        return rc;
    result.counts[value] += weight;
    result.total += weight;
    return 0;
}

int FindPaf2Concordance::LookupOutputGifG(int group, GeocodeBuffer& output, PerOutcodeField& result,
                                          const PafRec& record) {
    const int first = static_cast<int>(record.Group.FirstPointRecno);
    const int end = static_cast<int>(record.Group.EndPointRecno);
    if (output.def.acGroupFile[0]) {
        const int records[2] = {group, 0};
        if (const int rc = LookupGeographicalCodeG(output, records))
            return rc;
        if (HasValue(output)) {
            const std::string value = output.pValue;
            int64_t weight = 0;
            bool missing = false;
            if (const int rc = GetProportionCount(end - first, group, value.c_str(), LookupGeographicalCodeG, result,
                                                  weight, missing))
                return rc;
            if (missing)
                if (const int rc = SumOverPoints(first, end, value, result, weight))
                    return rc;
            result.counts[value] += weight;
            result.total += weight;
            return 0;
        }
    }
    for (int p = first; p < end; ++p)
        if (const int rc = LookupOutputGifP(p, output, result))
            return rc;
    return 0;
}

int FindPaf2Concordance::LookupOutputGifL(int locality, GeocodeBuffer& output, PerOutcodeField& result,
                                          const PafRec& record, int addresses) {
    const uint32_t firstGroup = record.Locality.FirstGroupRecno;
    const uint32_t endGroup = record.Locality.EndGroupRecno;
    if (output.def.acLocalityFile[0]) {
        const int records[2] = {locality, 0};
        if (const int rc = LookupGeographicalCodeL(output, records))
            return rc;
        if (HasValue(output)) {
            const std::string value = output.pValue;
            int64_t weight = 0;
            bool missing = false;
            if (const int rc = GetProportionCount(addresses, locality, value.c_str(), LookupGeographicalCodeL, result,
                                                  weight, missing))
                return rc;
            if (missing) {
                weight = 0;
                for (uint32_t g = firstGroup; g < endGroup; ++g) {
                    PafRec group;
                    if (const int rc = db.ReadGroupRec(g, group))
                        return rc;
                    const int first = static_cast<int>(group.Group.FirstPointRecno);
                    const int end = static_cast<int>(group.Group.EndPointRecno);
                    int64_t part = 0;
                    if (const int rc = GetProportionCount(end - first, static_cast<int>(g), value.c_str(),
                                                          LookupGeographicalCodeG, result, part, missing))
                        return rc;
                    if (missing)
                        if (const int rc = SumOverPoints(first, end, value, result, part))
                            return rc;
                    weight += part;
                }
            }
            result.counts[value] += weight;
            result.total += weight;
            return 0;
        }
    }
    for (uint32_t g = firstGroup; g < endGroup; ++g) {
        PafRec group;
        if (const int rc = db.ReadGroupRec(g, group))
            return rc;
        if (const int rc = LookupOutputGifG(static_cast<int>(g), output, result, group))
            return rc;
    }
    return 0;
}

int FindPaf2Concordance::AdjustAreaCounts() {
    if (proportions.size() < 2 || !options.bMeshBlockMayOverlapTwoRegions)
        return 0;
    for (PerOutcodeField& result : results)
        for (const auto& [key, pairCount] : result.pairs) {
            const size_t tab = key.find('\t');
            const std::string block = key.substr(0, tab);
            const std::string value = tab == std::string::npos ? std::string() : key.substr(tab + 1);
            int64_t weight = 0;
            int addresses = 0;
            if (const int rc = LookupMeshBlock(block, weight, addresses))
                return rc;
            if (pairCount < addresses) {
                const int64_t share = static_cast<int64_t>(static_cast<double>(addresses - pairCount) *
                                                           static_cast<double>(weight) / addresses);
                auto found = result.counts.find(value);
                if (found != result.counts.end())
                    found->second -= share;
                result.total -= share;
            }
        }
    return 0;
}

int FindPaf2Concordance::LookupMeshBlock(const std::string& meshBlock, int64_t& weight, int& addresses) {
    weight = 0;
    addresses = 0;
    EndLookup();
    const GeocodeBuffer& block = proportions[0];
    if (const int rc = VarleyReverseLookupBegin(block.def.acPointFile, block.def.sField.c_str(), meshBlock.c_str(),
                                                &handle)) {
        handle = 0;
        return rc;
    }
    bool first = true;
    while (true) {
        int record = 0, kind = 0;
        if (const int rc = VarleyReverseLookupGetNext(handle, &record, &kind))
            return rc;
        if (record == 0)
            break;
        kind &= 0xf;
        if (kind < 1 || kind > 3)
            continue;
        const LevelLookup lookup = kind == 3   ? LookupGeographicalCodeP
                                   : kind == 2 ? LookupGeographicalCodeG
                                               : LookupGeographicalCodeL;
        const int records[2] = {record, 0};
        if (first) {
            first = false;
            if (const int rc = lookup(proportions[1], records))
                return rc;
            weight = HasValue(proportions[1]) ? std::strtoll(proportions[1].pValue, nullptr, 10) : 0;
        }
        if (proportions.size() > 2) {
            if (const int rc = lookup(proportions[2], records))
                return rc;
            addresses = HasValue(proportions[2]) ? std::atoi(proportions[2].pValue) : 0;
            EndLookup();
            return 0;
        }
        if (kind == 3) {
            ++addresses;
        } else if (kind == 2) {
            PafRec group;
            if (const int rc = db.ReadGroupRec(record, group))
                return rc;
            addresses += static_cast<int>(group.Group.EndPointRecno - group.Group.FirstPointRecno);
        } else {
            PafRec locality, firstGroup, lastGroup;
            if (const int rc = db.ReadLocalityRec(record, locality))
                return rc;
            if (locality.Locality.EndGroupRecno > locality.Locality.FirstGroupRecno) {
                int rc = db.ReadGroupRec(locality.Locality.FirstGroupRecno, firstGroup);
                if (rc == 0)
                    rc = db.ReadGroupRec(locality.Locality.EndGroupRecno - 1, lastGroup);
                if (rc)
                    return rc;
                addresses += static_cast<int>(lastGroup.Group.EndPointRecno - firstGroup.Group.FirstPointRecno);
            }
        }
    }
    EndLookup();
    return 0;
}

int FindPaf2Concordance::GetNextGifConcordance_(char* fieldArea, int fieldSize, char* valueArea, int valueSize,
                                                double* share) {
    while (reading && field < results.size() && next == results[field].counts.end()) {
        ++field;
        if (field < results.size())
            next = results[field].counts.begin();
    }
    if (!reading || field >= results.size()) {
        reading = false;
        if (fieldArea && fieldSize > 0)
            fieldArea[0] = 0;
        if (valueArea && valueSize > 0)
            valueArea[0] = 0;
        return 0;
    }
    const PerOutcodeField& result = results[field];
    CopyCut(outputs[field].def.AsString(), fieldArea, fieldSize);
    CopyCut(next->first, valueArea, valueSize);
    if (share)
        *share = result.total ? static_cast<double>(next->second) / static_cast<double>(result.total) : 0.0;
    ++next;
    return 0;
}
