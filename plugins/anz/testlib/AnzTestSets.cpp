// Shared reference sets of the AU/NZ plug-in tests, built once per process.

#include "plugins/anz/testlib/AnzTestSets.h"

#include "builder/gen/RawNzGenerator.h"
#include "builder/gen/RawPafGenerator.h"
#include "builder/gif/GifBuildDriver.h"
#include "common/strings/StringTemplates.h"
#include "plugins/anz/plugin/PafDb.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace anztest {

namespace {

// Merges one folder into another: files of the same name are replaced, and files that only the
// target has stay.
constexpr std::filesystem::copy_options kReplace =
    std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive;

// One mutex for all the cached sets, held through the whole build, so two threads that ask for the
// same set build it once. It is not recursive: code that runs under it, such as the make function
// of WrittenSet, must not ask for another cached set, or it would wait for itself.
std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

// The folder of this process's sets, removed when the process ends.
class ProcessRoot {
public:
    // The process id keeps test processes that run at the same time apart. Ids are used again, so
    // a folder left by a process that ended without its destructor is cleared first.
    ProcessRoot() {
        path_ = (std::filesystem::path(CORVANE_TEST_TMP) / ("anzsets_" + std::to_string(getpid()))).string();
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ProcessRoot() {
        // The error_code overload is used because an exception leaving a destructor would end the
        // program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The folder is made on the first request and removed when static objects are destroyed at exit,
// so code that runs after that must not use a set.
const std::string& Root() {
    static ProcessRoot root;
    return root.Path();
}

void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

}  // namespace

// Deletes what the folder held on each call, so two tests with the same name would lose each
// other's files. The folder lies in Root() beside the cached sets, so names that start with
// "ambrec_" or "set_" must not be passed here.
std::string ProcessFolder(const std::string& name) {
    const std::string dir = arfset::Path(Root(), name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

namespace {

// A release generated and built by ambrec in base, with the extra raw lines
// appended to its files before the build.
BuiltSet BuildSet(long points, uint64_t seed, const std::string& base, const RawLines& extra) {
    BuiltSet built;
    RawPafGenOptions options;
    options.Points = points;
    options.Seed = seed;
    // Cycle and release stand in three places that must agree: here, in the file prefix
    // "PAF_V2010-1_" and in the answers 2010 and 1 piped to ambrec.
    options.Cycle = 2010;
    options.Release = 1;
    options.Directory = arfset::Path(base, "raw");
    built.raw = options.Directory + "/PAF_V2010-1_";
    built.arf = arfset::Path(base, "arf");
    built.points = points;
    // A PAF.ver in the folder counts as a finished build. Points, seed and extra lines are not
    // compared with those it was built from, so a base folder must belong to one combination of
    // them.
    if (std::filesystem::exists(arfset::Path(built.arf, "PAF.ver")))
        return built;
    std::filesystem::create_directories(options.Directory);
    std::string error;
    if (GenerateRawPaf(options, nullptr, &error) != 0)
        throw std::runtime_error("raw release: " + error);
    for (const auto& [file, lines] : extra) {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        // "POINT.DAT" gives "PAF_V2010-1_POINT.DAT" in the raw folder. Append mode keeps the
        // generated lines, but it also creates a missing file, so a misspelt name gives a new file
        // and no error.
        std::FILE* out = std::fopen((built.raw + file).c_str(), "ab");
        // fclose is part of the test because buffered bytes may be written, and fail, only then.
        if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0)
            throw std::runtime_error("cannot append to " + built.raw + file);
    }
    // Needed before the run, because the shell opens tmp/ambrec.out for the redirection before it
    // starts ambrec. It also makes the arf folder that the command enters.
    std::filesystem::create_directories(built.arf + "/tmp");
    // The PAF batch: format menu, batch, cycle, release, no unusual
    // characters, the building and street list indexes.
    Run("cd '" + built.arf + "' && printf '3\\n1\\n2010\\n1\\nn\\ny\\ny\\n0\\n0\\n' | '" + CORVANE_AMBREC_PATH +
        "' '" + options.Directory + "' >tmp/ambrec.out 2>tmp/ambrec.err");
    if (!std::filesystem::exists(arfset::Path(built.arf, "PAF.ver")))
        throw std::runtime_error("ambrec wrote no PAF.ver in " + built.arf);
    return built;
}

}  // namespace

BuiltSet BuildAmbrecSet(long points, uint64_t seed, const std::string& base) {
    return BuildSet(points, seed, base, {});
}

// The folder must exist, because WriteFile makes none. The environment belongs to the whole
// process, so the last call of this function or of InstallAnzGrammars decides which grammars
// count. The grammars are read in the source tree; nothing is copied.
void UseAnzGrammars(const std::string& folder) {
    const std::string path = arfset::Path(folder, "corvane.cfg");
    arfset::WriteFile(path, std::string("StanRt/GrammarPath=") + CORVANE_SOURCE_DIR + "/grammars/anz\nStanRt/LogFile=" +
                                arfset::Path(folder, "marrel.log") + "\n");
    setenv("CORVANE_CONFIG_FILE", path.c_str(), 1);
}

// Works on a copy, so a release's tables can replace the sample ones without touching the source
// tree. The configuration file has the same name as in UseAnzGrammars, so for one folder the later
// call wins.
std::string InstallAnzGrammars(const std::string& folder, const std::string& arf) {
    const std::filesystem::path source = std::filesystem::path(CORVANE_SOURCE_DIR) / "grammars";
    const std::string grammars = arfset::Path(folder, "grammars/anz");
    std::filesystem::create_directories(grammars);
    std::filesystem::copy(source / "anz", grammars, kReplace);
    for (const char* file : {"au_address.grm", "au_address_tables.txt"})
        std::filesystem::copy_file(source / file, arfset::Path(folder, std::string("grammars/") + file),
                                   std::filesystem::copy_options::overwrite_existing);
    // Has to follow the copy of the samples: in the other order the sample tables would overwrite
    // those of the release.
    if (!arf.empty())
        CopyReleaseTables(grammars, arf);
    const std::string path = arfset::Path(folder, "corvane.cfg");
    arfset::WriteFile(path, "StanRt/GrammarPath=" + grammars + "\nStanRt/LogFile=" + arfset::Path(folder, "marrel.log") +
                                "\n");
    setenv("CORVANE_CONFIG_FILE", path.c_str(), 1);
    return grammars;
}

void CopyReleaseTables(const std::string& grammars, const std::string& arf) {
    std::filesystem::copy(std::filesystem::path(arf) / "Grammars", grammars, kReplace);
}

const BuiltSet& AmbrecAustralianSet(long points, uint64_t seed) {
    std::lock_guard<std::mutex> lock(Lock());
    static std::map<std::pair<long, uint64_t>, std::unique_ptr<BuiltSet>> sets;
    // A new key gets an empty pointer. If the build throws, the pointer stays empty and the next
    // call tries again. The BuiltSet lives on the heap, so the returned reference holds while the
    // map grows.
    std::unique_ptr<BuiltSet>& set = sets[{points, seed}];
    if (!set)
        set = std::make_unique<BuiltSet>(BuildAmbrecSet(
            points, seed, arfset::Path(Root(), "ambrec_" + std::to_string(points) + "_" + std::to_string(seed))));
    return *set;
}

const BuiltSet& AmbrecAustralianSet(long points, uint64_t seed, const std::string& name, const RawLines& extra) {
    std::lock_guard<std::mutex> lock(Lock());
    static std::map<std::string, std::unique_ptr<BuiltSet>> sets;
    // The name alone is the key: a second call with the same name returns the first set, even with
    // other points, seed or extra lines.
    std::unique_ptr<BuiltSet>& set = sets[name];
    // The folder lies beside those of the unnamed sets, where 500 points and seed 7 give
    // "ambrec_500_7". A name such as "500_7" would find that set's PAF.ver and return it without
    // the extra lines.
    if (!set)
        set = std::make_unique<BuiltSet>(BuildSet(points, seed, arfset::Path(Root(), "ambrec_" + name), extra));
    return *set;
}

namespace {

// Unlike BuildSet this does not look for an earlier PAF.ver and generates on each call, so the
// maps of its callers are what keeps it to one build.
BuiltSet BuildNewZealandSet(long points, uint64_t seed, const std::string& folder,
                            const std::vector<std::string>& extraPoints) {
    BuiltSet built;
    built.raw = built.arf = folder;
    built.points = points;
    std::filesystem::create_directories(built.arf);
    RawNzGenOptions options;
    options.Points = points;
    options.Seed = seed;
    options.Directory = built.arf;
    std::string error;
    if (GenerateRawNz(options, nullptr, &error) != 0)
        throw std::runtime_error("raw NZ release: " + error);
    if (!extraPoints.empty()) {
        std::ofstream out(arfset::Path(built.arf, RawNzPointFileName(false)), std::ios::app);
        for (const std::string& line : extraPoints)
            out << line << "\n";
        if (!out)
            throw std::runtime_error("cannot append points in " + built.arf);
    }
    Run("cd '" + built.arf + "' && '" + CORVANE_AMBREC_PATH + "' -a " + RawNzSpecName(false) +
        " >ambrec.out 2>ambrec.err");
    if (!std::filesystem::exists(arfset::Path(built.arf, "PAF.ver")))
        throw std::runtime_error("ambrec wrote no PAF.ver in " + built.arf);
    return built;
}

}  // namespace

const BuiltSet& AmbrecNewZealandSet(long points, uint64_t seed) {
    std::lock_guard<std::mutex> lock(Lock());
    static std::map<std::pair<long, uint64_t>, std::unique_ptr<BuiltSet>> sets;
    std::unique_ptr<BuiltSet>& set = sets[{points, seed}];
    if (!set)
        set = std::make_unique<BuiltSet>(BuildNewZealandSet(
            points, seed, arfset::Path(Root(), "ambrec_nz_" + std::to_string(points) + "_" + std::to_string(seed)),
            {}));
    return *set;
}

const BuiltSet& AmbrecNewZealandSet(long points, uint64_t seed, const std::string& name,
                                    const std::vector<std::string>& extraPoints) {
    std::lock_guard<std::mutex> lock(Lock());
    static std::map<std::string, std::unique_ptr<BuiltSet>> sets;
    std::unique_ptr<BuiltSet>& set = sets[name];
    if (!set)
        set = std::make_unique<BuiltSet>(
            BuildNewZealandSet(points, seed, arfset::Path(Root(), "ambrec_nz_" + name), extraPoints));
    return *set;
}

const std::string& WrittenSet(const std::string& name, const std::function<arfset::Set()>& make) {
    std::lock_guard<std::mutex> lock(Lock());
    static std::map<std::string, std::string> sets;
    auto found = sets.find(name);
    if (found != sets.end())
        return found->second;
    const std::string dir = arfset::Path(Root(), "set_" + name);
    // Write does not empty its folder, so files of a failed attempt would otherwise stay beside
    // the new ones and could be listed in PAF.ver.
    std::filesystem::remove_all(dir);
    arfset::Write(make(), dir);
    // Entered after Write has returned, so a make function that throws leaves no entry. References
    // into a std::map stay valid when later names are added.
    return sets[name] = dir;
}

void WriteGif(const std::string& folder, const std::string& file, const std::string& groups, int level,
              const std::vector<std::string>& properties, const std::vector<GifRecord>& records) {
    // Built by the GIF builder in the set's folder from a sorted input (one
    // line a record of the level, every value as text) and a spec, both put
    // in its "tmp" folder and removed after.
    std::vector<std::string> fields;
    // These lists run parallel to fields: "Latitude+Longitude+Reliability;SA1;SUBURB" gives five
    // fields, the groupings "1,1,1,2,3" and "VarChar" five times.
    std::string groupings, types;
    int group = 0;
    for (const std::string& g : SplitNoTrim(groups, ';')) {
        ++group;
        for (const std::string& field : SplitNoTrim(g, '+')) {
            fields.push_back(field);
            groupings += (groupings.empty() ? "" : ",") + std::to_string(group);
            types += types.empty() ? "VarChar" : ",VarChar";
        }
    }
    const char* levelName = level == 1 ? "Locality" : level == 2 ? "Group" : "Point";
    // The level's suffix is taken off the output name: at level 2 "geo_G" gives "geo". The
    // temporary files keep the full name, so the levels do not share them.
    std::string output = file;
    if (level != 3 && output.size() > 2 && output.compare(output.size() - 2, 2, level == 2 ? "_G" : "_L") == 0)
        output.resize(output.size() - 2);
    std::string spec = "[GeographicalCodeFile]\nPath=tmp/" + file + ".txt\nDelimiter=9\nFieldNames=" + Join(fields, ',') +
                       "\nFileAlreadySorted=True\nArfFileLevel=" + levelName + "\nOutputFile=" + output +
                       "\nFieldTypes=" + types + "\nFieldGroupings=" + groupings + "\nPutCrcInMetaData=False\n";
    // Counts just the entries written, so the numbers have no gaps: "RecordCount=9" followed by
    // "MetaData:A=1" gives the single line "MetaData1=A=1".
    int meta = 0;
    for (const std::string& p : properties) {
        if (p.rfind("RecordCount=", 0) == 0) continue;  // the set's own count
        if (p.rfind("Spec:", 0) == 0) {                  // a line of the build's spec
            spec += p.substr(5) + "\n";
            continue;
        }
        const std::string entry = p.rfind("MetaData:", 0) == 0 ? p.substr(9) : p;
        spec += "MetaData" + std::to_string(++meta) + "=" + entry + "\n";
    }
    PafDb db;
    char error[256] = "";
    if (db.Open(folder.c_str(), 1, error, sizeof(error)) != 0)
        throw std::runtime_error(std::string("open ") + folder + ": " + error);
    const long count = level == 1 ? db.LocalityRecCount() : level == 2 ? db.GroupRecCount() : db.PointRecCount();
    // Each record of the level starts as a line of empty values: five fields give four tabs.
    std::vector<std::string> lines(static_cast<size_t>(count), std::string(fields.size() - 1, '\t'));
    // Record 3 goes to lines[2]. Numbers outside the set are dropped, and a later entry for the
    // same record replaces the earlier one.
    for (const GifRecord& r : records)
        if (r.record >= 1 && r.record <= count) lines[static_cast<size_t>(r.record) - 1] = Join(r.values, '\t');
    std::string raw;
    for (const std::string& line : lines) raw += line + "\n";
    const std::string work = arfset::Path(folder, "tmp");
    std::filesystem::create_directories(work);
    // Written before the chdir, since folder may be a relative path that would no longer resolve
    // from inside itself.
    arfset::WriteFile(arfset::Path(work, file + ".txt"), raw);
    arfset::WriteFile(arfset::Path(work, file + ".ini"), spec);
    char here[4096];
    // The spec names its files relative to the set's folder, so the builder has to run there. The
    // working directory belongs to the whole process: other threads must not use relative paths
    // meanwhile.
    const std::string old = getcwd(here, sizeof(here)) ? here : ".";
    if (chdir(folder.c_str()) != 0)
        throw std::runtime_error("cannot enter " + folder);
    // Sends the builder's messages to a file, or leaves them on stderr when that file cannot be
    // opened. The old stream is put back before the file is closed, so nothing writes to a closed
    // stream.
    FILE* saved = stderr;
    FILE* quiet = std::fopen("tmp/GifBuild.err", "w");
    if (quiet) stderr = quiet;
    const int rc = BuildGif(("tmp/" + file + ".ini").c_str());
    stderr = saved;
    if (quiet) std::fclose(quiet);
    std::filesystem::remove("tmp/" + file + ".txt");
    std::filesystem::remove("tmp/" + file + ".ini");
    // Tested last, so that the temporary files are gone and the old directory is back when a
    // failed build throws.
    if (chdir(old.c_str()) != 0 || rc != 0)
        throw std::runtime_error("GIF build of " + file + " in " + folder + " failed: " + std::to_string(rc));
}

std::vector<std::string> GifPropertiesOf(const std::string& arf, long records) {
    PafDb db;
    char error[256] = "";
    if (db.Open(arf.c_str(), 1, error, sizeof(error)) != 0)
        throw std::runtime_error(std::string("open ") + arf + ": " + error);
    char crc[16];
    std::snprintf(crc, sizeof(crc), "%x", db.GetPafVersion().fileCrcs[ArfGroupDb]);
    return {"RecordCount=" + std::to_string(records), std::string("MetaData:_CrcGroupDb_=") + crc};
}

std::string Coordinate(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.6f", value);
    return text;
}

SetPositions WriteSetGifs(const std::string& arf, const std::string& gif) {
    PafDb db;
    char error[256] = "";
    if (db.Open(arf.c_str(), 1, error, sizeof(error)) != 0)
        throw std::runtime_error(std::string("open ") + arf + ": " + error);
    SetPositions at;
    std::vector<GifRecord> points, groups, localities;
    // The order of the values must follow groupsText below, which names the fields.
    auto record = [](int n, double lat, double lon, const char* reliability, const std::string& sa1,
                     const std::string& suburb) {
        return GifRecord{n, {Coordinate(lat), Coordinate(lon), reliability, sa1, suburb}};
    };
    PafRec rec;
    for (long l = 1; l <= db.LocalityRecCount(); ++l) {
        if (db.ReadLocalityRec(l, rec) != 0)
            throw std::runtime_error("locality read");
        // A copy, because rec is read into again for each group while the locality's range is
        // still needed.
        const LocalityRec loc = rec.Locality;
        // Forty localities make a column, then the next column starts: locality 42 has 41 % 40 = 1
        // and 41 / 40 = 1 in integers, which gives -33.02 and 151.02.
        const double lat0 = -33.0 - 0.02 * static_cast<double>((l - 1) % 40);
        const double lon0 = 151.0 + 0.02 * static_cast<double>((l - 1) / 40);
        const std::string suburb = loc.LocalityName[0] ? loc.LocalityName : loc.State;
        at.localities[static_cast<int>(l)] = {lat0, lon0};
        localities.push_back(record(static_cast<int>(l), lat0, lon0, "5", "S" + std::to_string(l), suburb));
        for (uint32_t g = loc.FirstGroupRecno; g < loc.EndGroupRecno; ++g) {
            if (db.ReadGroupRec(g, rec) != 0)
                throw std::runtime_error("group read");
            const GroupRec grp = rec.Group;
            const int k = static_cast<int>(g - loc.FirstGroupRecno);
            const double lat = lat0 - 0.001 * k;
            // Neighbouring streets get different areas: in locality 3, streets 0 and 2 have "S3-0"
            // and street 1 has "S3-1".
            const std::string sa1 = "S" + std::to_string(l) + "-" + std::to_string(k % 2);
            at.groups[static_cast<int>(g)] = {lat, lon0};
            at.localityOfGroup[static_cast<int>(g)] = static_cast<int>(l);
            groups.push_back(record(static_cast<int>(g), lat, lon0, "4", sa1, suburb));
            for (uint32_t p = grp.FirstPointRecno; p < grp.EndPointRecno; ++p) {
                const double lon = lon0 + 0.0001 * static_cast<double>(p - grp.FirstPointRecno);
                at.points[static_cast<int>(p)] = {lat, lon};
                at.groupOfPoint[static_cast<int>(p)] = static_cast<int>(g);
                points.push_back(record(static_cast<int>(p), lat, lon, "1", sa1, suburb));
            }
        }
    }
    const std::string groupsText = "Latitude+Longitude+Reliability;SA1;SUBURB";
    char crc[16];
    std::snprintf(crc, sizeof(crc), "%x", db.GetPafVersion().fileCrcs[ArfGroupDb]);
    const std::string crcLine = std::string("MetaData:_CrcGroupDb_=") + crc;
    // Level and suffix go together: 3 has none, 2 has "_G" and 1 has "_L". WriteGif skips the
    // RecordCount property and counts the set's records itself.
    WriteGif(arf, gif, groupsText, 3, {"RecordCount=" + std::to_string(points.size()), crcLine}, points);
    WriteGif(arf, gif + "_G", groupsText, 2, {"RecordCount=" + std::to_string(groups.size()), crcLine}, groups);
    WriteGif(arf, gif + "_L", groupsText, 1, {"RecordCount=" + std::to_string(localities.size()), crcLine}, localities);
    return at;
}

}  // namespace anztest
