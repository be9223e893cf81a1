// A generated UK set with its damaged and variant copies.

#include "plugins/uk/gen/UkSetGenerator.h"

#include "plugins/uk/gen/UkArfBuilder.h"
#include "plugins/uk/gen/UkRawGenerator.h"
#include "plugins/us/shared/PafVersionFile.h"

#include "common/files/QZFile.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr const char* kSourceName = "uk_source.txt";

int BuildCopy(const std::string& source, const std::string& dir, const UkBuildOptions& options, std::string& error) {
    UkBuildResult result;
    const int rc = BuildUkArf(source, dir, options, result);
    if (rc) error = result.Error;
    return rc;
}

std::vector<CopyMaker> Makers(const std::string& source, const UkBuildOptions& options) {
    auto rebuilt = [&source, &options](void (*change)(UkBuildOptions&)) {
        return Rebuilding(source, options, BuildCopy, change);
    };
    auto remove = RemovingFile;
    return {
        {{"no-version", 6511, "PAF.ver removed"}, nullptr, remove("PAF.ver")},
        {{"bad-checksum", 6512, "CheckSum of PAF.ver changed"}, nullptr, SpoilCheckSum},
        {{"counts-off", 6515, "Points of PAF.ver one less, with a valid CheckSum"}, nullptr,
         [](const std::string& d) { return ChangeVersion(d, "UK", [](PafVersionFile& v) { --v.Points; }); }},
        {{"no-postcode-index", 4025, "Postcode.hin removed"}, nullptr, remove("Postcode.hin")},
        {{"no-street-index", 4603, "Street.tin removed"}, nullptr, remove("Street.tin")},
        {{"group-without-streetname", 6505, "Group.qzdb without the field StreetName"},
         rebuilt([](UkBuildOptions& o) { o.bGroupWithoutStreetName = true; }), nullptr},
        {{"truncated-locality-database", -1, "Locality.qzdb cut inside its header"}, nullptr,
         [](const std::string& d) {
             return ChangeFile(d + "Locality.qzdb", [](std::string& bytes) { bytes.resize(40); });
         }},
        {{"truncated-point-database", -2, "Point.qzdb cut to half its size"}, nullptr,
         [](const std::string& d) {
             return ChangeFile(d + "Point.qzdb", [](std::string& bytes) { bytes.resize(bytes.size() / 2); });
         }},
        {{"locality-without-firstsynonym", 0, "Locality.qzdb without the field FirstSynonymRecno"},
         rebuilt([](UkBuildOptions& o) { o.bLocalityWithoutFirstSynonym = true; }), nullptr},
        {{"point-without-udprn", 0, "Point.qzdb without the field UDPRN"},
         rebuilt([](UkBuildOptions& o) { o.bPointWithoutUdprn = true; }), nullptr},
    };
}

}  // namespace

const std::vector<SetCopy>& UkSetCopies() {
    static const std::vector<SetCopy> copies = [] {
        std::vector<SetCopy> list;
        for (const CopyMaker& m : Makers("", UkBuildOptions())) list.push_back(m.copy);
        return list;
    }();
    return copies;
}

int GenerateUkSet(const std::string& directory, int points, uint64_t seed, bool withCopies, std::string& error,
                  UkSetSummary* summary, bool hintCases) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    const std::string source = IncludeTrailingPathDelimiter(directory) + kSourceName;
    if (int rc = GenerateUkRaw(source, points, seed, hintCases)) {
        error = "Cannot write " + source + ": " + std::strerror(rc);
        return rc;
    }
    UkBuildOptions options;
    options.DatabaseName = "UK Synthetic " + std::to_string(seed);
    options.ArfId = static_cast<int>(seed % 1000000);
    UkBuildResult result;
    if (int rc = BuildUkArf(source, directory, options, result)) {
        error = result.Error;
        return rc;
    }
    if (summary) *summary = {result.Localities, result.Groups, result.Points};
    return withCopies ? WriteSetCopies(directory, kSourceName, Makers(source, options), error) : 0;
}
