// A generated US set with its damaged and variant copies.

#include "plugins/us/gen/UsSetGenerator.h"

#include "plugins/us/gen/UsArfBuilder.h"
#include "plugins/us/gen/UsRawGenerator.h"
#include "plugins/us/shared/PafVersionFile.h"

#include "common/files/QZFile.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Builds a synthetic US set in a directory and, when asked, copies of it that are damaged or built
// differently. GenerateUsSet writes the raw source, builds the set from that source and hands the
// table from Makers to WriteSetCopies. Each row of the table pairs the description of a copy with
// one way to make it. UsSetCopies gives the descriptions alone, taken from the same table, so that
// the list and the copies written stay in step.
constexpr const char* kSourceName = "us_source.txt";

// The copies; those rebuilt come from the source with changed options.
int BuildCopy(const std::string& source, const std::string& dir, const UsBuildOptions& options, std::string& error) {
    // The build result lives only in this call, so its reason has to be passed on to error before
    // the return. On success error keeps what the caller had in it.
    UsBuildResult result;
    const int rc = BuildUsArf(source, dir, options, result);
    if (rc) error = result.Error;
    return rc;
}

// A row sets one of its last two members and leaves the other null: the first rebuilds the set
// from the source, the second changes files. File names are appended straight to the directory
// text, so d has to end with a path delimiter.
std::vector<CopyMaker> Makers(const std::string& source, const UsBuildOptions& options) {
    auto rebuilt = [&source, &options](void (*change)(UsBuildOptions&)) {
        return Rebuilding(source, options, BuildCopy, change);
    };
    // The returned function holds change by value, because it runs after the parameter of this
    // lambda is gone.
    auto version = [](void (*change)(PafVersionFile&)) {
        return [change](const std::string& d) { return ChangeVersion(d, "US", change); };
    };
    auto remove = RemovingFile;
    return {
        {{"no-version", 6511, "PAF.ver removed"}, nullptr, remove("PAF.ver")},
        {{"bad-checksum", 6512, "CheckSum of PAF.ver changed"}, nullptr, SpoilCheckSum},
        {{"counts-off", 6515, "Localities of PAF.ver one more, with a valid CheckSum"}, nullptr,
         version([](PafVersionFile& v) { ++v.Localities; })},
        {{"no-zipcode-index", 4025, "Zipcode.hin removed"}, nullptr, remove("Zipcode.hin")},
        {{"old-zipstreet-index", 6706, "ZipStreet.hin of user version 0"},
         rebuilt([](UsBuildOptions& o) { o.bOldZipStreetIndex = true; }), nullptr},
        {{"fci-too-long", 6704, "StreetBegin.fci one byte too long"}, nullptr,
         [](const std::string& d) {
             return ChangeFile(d + "StreetBegin.fci", [](std::string& bytes) { bytes += '\0'; });
         }},
        {{"fci-version-2", 6700, "StreetBegin.fci of version 2"}, nullptr,
         [](const std::string& d) { return ChangeByte(d + "StreetBegin.fci", 7, 2); }},
        {{"fci-bad-magic", 6701, "StreetBegin.fci without its magic"}, nullptr,
         [](const std::string& d) { return ChangeByte(d + "StreetBegin.fci", 0, 'X'); }},
        {{"fci-record-size", 6702, "StreetBegin.fci of record size 73"}, nullptr,
         [](const std::string& d) { return ChangeByte(d + "StreetBegin.fci", 9, 73); }},
        {{"group-without-streetname", 6505, "Group.qzdb without the field streetName"},
         rebuilt([](UsBuildOptions& o) { o.bGroupWithoutStreetName = true; }), nullptr},
        {{"no-point-database", 6515, "Point.qzdb removed, Points of PAF.ver kept"}, nullptr, remove("Point.qzdb")},
        {{"no-point-database-zero-points", 0, "Point.qzdb removed and Points=0"}, nullptr,
         [](const std::string& d) {
             // The file goes first: if it cannot be removed, PAF.ver keeps its Points and that
             // failure is returned.
             const int rc = RemoveFile(d + "Point.qzdb");
             return rc ? rc : ChangeVersion(d, "US", [](PafVersionFile& v) { v.Points = 0; });
         }},
        {{"truncated-locality-database", -1, "Locality.qzdb cut inside its header"}, nullptr,
         [](const std::string& d) {
             return ChangeFile(d + "Locality.qzdb", [](std::string& bytes) { bytes.resize(40); });
         }},
        {{"truncated-point-database", -2, "Point.qzdb cut to half its size"}, nullptr,
         [](const std::string& d) {
             // The division drops the odd byte: 1001 bytes become 500.
             return ChangeFile(d + "Point.qzdb", [](std::string& bytes) { bytes.resize(bytes.size() / 2); });
         }},
        {{"old-citystreet-index", 0, "CityStreet.hin of user version 0 and street codes L x groups + G"},
         rebuilt([](UsBuildOptions& o) { o.bOldCityStreetIndex = true; }), nullptr},
        {{"locality-without-firstsynonym", 0, "Locality.qzdb without the field FirstSynonymRecno"},
         rebuilt([](UsBuildOptions& o) { o.bLocalityWithoutFirstSynonym = true; }), nullptr},
        {{"no-optional-files", 0, "Synonym.qzdb, ZipStreet.hin, CityStreet.hin, StreetBegin.fci, Street.tin removed"},
         nullptr,
         [](const std::string& d) {
             // The first failure ends the loop and leaves the later names in place.
             for (const char* name :
                  {"Synonym.qzdb", "ZipStreet.hin", "CityStreet.hin", "StreetBegin.fci", "Street.tin"})
                 if (int rc = RemoveFile(d + name)) return rc;
             return 0;
         }},
    };
}

}  // namespace

// The list is made at the first call and kept until the program ends, so callers may hold on to
// the reference.
const std::vector<SetCopy>& UsSetCopies() {
    static const std::vector<SetCopy> copies = [] {
        std::vector<SetCopy> list;
        // The empty source and the default options only fill the table. Nothing but the
        // descriptions is read from it here, and no maker is run.
        for (const CopyMaker& m : Makers("", UsBuildOptions())) list.push_back(m.copy);
        return list;
    }();
    return copies;
}

int GenerateUsSet(const std::string& directory, int points, uint64_t seed, bool withCopies, std::string& error,
                  UsSetSummary* summary) {
    std::error_code ec;
    // The result in ec is not looked at: a directory that could not be made shows up as the
    // failure to write the source just below.
    std::filesystem::create_directories(directory, ec);
    const std::string source = IncludeTrailingPathDelimiter(directory) + kSourceName;
    if (int rc = GenerateUsRaw(source, points, seed)) {
        error = "Cannot write " + source + ": " + std::strerror(rc);
        return rc;
    }
    UsBuildOptions options;
    options.DatabaseName = "US Synthetic " + std::to_string(seed);
    // The remainder keeps the number within 0 to 999999, so the cast cannot overflow: seed
    // 12345678 gives 345678. Seeds a million apart share it, while DatabaseName carries the whole
    // seed.
    options.ArfId = static_cast<int>(seed % 1000000);
    UsBuildResult result;
    if (int rc = BuildUsArf(source, directory, options, result)) {
        error = result.Error;
        return rc;
    }
    // The counts are stored before the copies are made, so the caller has them even when writing
    // the copies fails.
    if (summary) *summary = {result.Localities, result.Groups, result.Points, result.Synonyms};
    return withCopies ? WriteSetCopies(directory, kSourceName, Makers(source, options), error) : 0;
}
