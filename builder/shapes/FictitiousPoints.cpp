// Fictitious points: one point per listed shape appended after the points
// that the set's streets cover, the set's "LatLong" geocode file and its
// index rebuilt to cover them, and "PAF.ver" written again. All of it is
// done in a staged copy of the set and put in place as one step (a commit
// record) only when every step succeeded; a shape name already given a
// fictitious point is skipped.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <vector>

#include "builder/frame/ArfSet.h"
#include "builder/frame/BuildStaging.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/OutputStage.h"
#include "builder/frame/RecordEncoders.h"
#include "builder/frame/VersionFile.h"
#include "builder/gif/GifBuildDriver.h"
#include "builder/gif/GifExtract.h"
#include "builder/gif/GifIndexTools.h"
#include "builder/shapes/ShapesNotInArf.h"
#include "builder/shapes/ShapesToGif.h"
#include "common/files/SetCommit.h"
#include "datafiles/Huffman.h"
#include "datafiles/VBase.h"

namespace fs = std::filesystem;

namespace {

// Shapes that have no point in the set get one, in three stages that the menu can also run singly:
// list the shapes, append a point for each, rebuild the shape GIF. AppendFictitiousPoints does the
// middle stage by working inside a staged folder below the set's own "tmp", where AppendPoints
// adds records to GnafPoint and matching lines to the extracted coordinate text. The geocode file
// is then recreated from that text, and the changed files are moved over the live ones in one
// commit. The working directory is changed for the staged steps, so paths from the caller are made
// absolute first.
constexpr const char* kGroup = "Latitude+Longitude+Reliability";

// The files that the step writes; every other file of the set is only read.
bool Rewritten(const std::string& name) {
    // Stage and the commit both go by this test. A file written in the stage but not named here
    // would be changed through its hard link in the live set as well, and would not be moved by
    // the commit.
    return name.rfind("GnafPoint.", 0) == 0 || name.rfind("LatLong", 0) == 0 || name == "PAF.ver";
}

// Runs in a directory and comes back on every path.
class InDirectory {
  public:
    explicit InDirectory(const std::string& dir) {
        char here[4096];
        // The absolute path is kept so that the way back works from any folder. The working
        // directory belongs to the whole process, so other threads see the change too.
        sOld = getcwd(here, sizeof here) ? here : ".";
        bOk = chdir(dir.c_str()) == 0;
    }
    ~InDirectory() { (void)!chdir(sOld.c_str()); }
    bool Ok() const { return bOk; }

  private:
    std::string sOld;
    bool bOk = false;
};

// The staged copy: rewritten files copied, the others linked (or copied).
int Stage(const fs::path& arf, const fs::path& stage, std::string& error) {
    std::error_code ec;
    // Clears what an earlier process with the same id may have left.
    fs::remove_all(stage, ec);
    fs::create_directories(stage / "tmp", ec);
    if (ec) {
        error = "Cannot create " + stage.string() + ": " + ec.message();
        return -1;
    }
    for (const auto& entry : fs::directory_iterator(arf, ec)) {
        // The walk does not descend, and skipping folders also keeps the stage, which lies under
        // "tmp", from being copied into itself.
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        const fs::path to = stage / name;
        if (!Rewritten(name)) {
            // A link costs no copying, and sharing the content is harmless for files that are only
            // read. Where links are not possible the copy below takes over.
            fs::create_hard_link(entry.path(), to, ec);
            if (!ec) continue;
            ec.clear();
        }
        fs::copy_file(entry.path(), to, ec);
        if (ec) {
            error = "Cannot copy " + entry.path().string() + ": " + ec.message();
            return -1;
        }
    }
    // When the set's folder cannot be listed the loop does not run and ec still holds that error.
    return ec ? -1 : 0;
}

// Appends the points of the list (skipping names given a point before) to
// "GnafPoint" of the current directory and their lines to the text file.
int AppendPoints(const std::string& listPath, FILE* text, long& added, std::string& error) {
    HuffmanInitialiseCompress();
    // Names in the form the point file stores them, cut to 45 characters and in upper case.
    std::set<std::string> known;
    {
        // The inner block destroys the set's reader before GnafPoint is opened for appending.
        ArfSet set;
        if (int rc = set.Open(".")) {
            error = "Error " + std::to_string(rc) + " in opening the ARF";
            return rc;
        }
        // Fictitious points lie after the points of the streets, so only that tail is searched;
        // without such a boundary the search starts at record 1.
        for (long p = set.EndPoint() > 0 ? set.EndPoint() : 1; p <= set.PointCount(); ++p) {
            PointRec point;
            if (set.ReadPointRec(p, point) == 0 && point.PrimaryPointFlag == 'F') known.insert(point.BuildingName1);
        }
    }
    FILE* list = fopen(listPath.c_str(), "r");
    if (!list) {
        error = "Error in opening '" + listPath + "' for reading";
        return -1;
    }
    VBase points;
    if (int rc = points.Open("GnafPoint", VBase::append)) {
        fclose(list);
        error = "Error in opening 'GnafPoint' for appending";
        return rc;
    }
    fprintf(stderr, "Appending fictitious points...");
    std::string line, message;
    std::vector<unsigned char> record(4096);
    int rc = 0;
    while (rc == 0 && ReadWholeLine(list, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
        // A line with fewer than three fields is padded with empty ones, so reading the two
        // coordinates stays within the vector.
        fields.resize(std::max<size_t>(fields.size(), 3));
        // The point file's text coding holds upper case only.
        std::string name = fields[0].substr(0, 45);
        for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        // The comparison comes after cutting and upper-casing, so names that differ only in case
        // or beyond the 45th character count as one.
        if (known.count(name)) continue;
        PointRec point;
        point.Clear();
        point.PrimaryPointFlag = 'F';
        snprintf(point.BuildingName1, sizeof point.BuildingName1, "%s", name.c_str());
        int length = 0;
        message.clear();
        if (CompressPointRecVariable(point, record.data(), length, message)) {
            // A name that cannot be coded is logged and passed over, with neither a record nor a
            // text line.
            WriteLog("Error in compressing fictitious point: " + message);
            continue;
        }
        if ((rc = points.AddRec(reinterpret_cast<const char*>(record.data()), static_cast<unsigned>(length))) != 0) {
            error = "Error " + std::to_string(rc) + " in writing to GnafPoint";
            break;
        }
        // The line is written only after its record was added, so the text and the point file stay
        // in step. The columns follow kGroup: latitude, longitude, then a reliability of 3.
        fprintf(text, "%s|%s|%d\n", fields[1].c_str(), fields[2].c_str(), 3);
        // Entering the name at once makes a repeat later in the same list be skipped.
        known.insert(name);
        ++added;
    }
    fclose(list);
    // The file is closed on failure too, but an earlier error is the one reported.
    const int closed = points.Close();
    if (rc == 0 && closed != 0) {
        error = "Error " + std::to_string(closed) + " in writing to GnafPoint";
        rc = closed;
    }
    fprintf(stderr, "\n");
    return rc;
}

}  // namespace

int AppendFictitiousPoints(const std::string& arfDirectory, const std::string& listPath, std::string& error) {
    std::error_code ec;
    const fs::path arf = fs::absolute(arfDirectory.empty() ? fs::path(".") : fs::path(arfDirectory), ec).lexically_normal();
    const std::string list = fs::absolute(listPath, ec).string();
    // Lying inside the set's folder, the stage is normally on the same file system, which hard
    // links and renames need; the process id keeps two runs apart.
    const fs::path stage = arf / "tmp" / ("FictitiousStage." + std::to_string(getpid()));
    if (!fs::is_regular_file(arf / "GnafPoint.db", ec)) {
        error = "No GnafPoint point file in " + arf.string() + ": fictitious points need a G-NAF or generic ARF";
        return -1;
    }
    // An earlier build that was interrupted is completed first, so that the stage is taken from a
    // finished set.
    if (int rc = PrepareBuildFolder(arf.string())) {
        error = "Error " + std::to_string(rc) + " in completing an earlier build of " + arf.string();
        return rc;
    }
    RegisterStaging(stage.string());
    RegisterSetFolder(arf.string());
    // Takes the stage off the register on every return path.
    struct Unregister {
        std::string folder;
        ~Unregister() { UnregisterStaging(folder); }
    } unregister{stage.string()};
    if (int rc = Stage(arf, stage, error)) {
        fs::remove_all(stage, ec);
        return rc;
    }
    long added = 0;
    int rc = 0;
    {
        // The geocode file is built and committed inside the staged copy.
        OutputStage::Apart apart;
        // The relative names below, such as "tmp/TempLatLong.txt", now mean files of the stage.
        // The caller's folder is back when this block ends, before the commit.
        InDirectory in(stage.string());
        if (!in.Ok()) {
            error = "Cannot enter " + stage.string();
            return -1;
        }
        const std::string textPath = "tmp/TempLatLong.txt", specPath = "tmp/TempLatLong_Recreate.ini";
        fprintf(stderr, "Extracting latitudes and longitudes\n");
        if ((rc = ExtractGif("LatLong", kGroup, textPath, false, false, false)) != 0) {
            error = "Error " + std::to_string(rc) + " in extracting LatLong";
        } else if (FILE* text = fopen(textPath.c_str(), "a"); !text) {
            error = "Error in opening '" + textPath + "' for appending";
            rc = -1;
        } else {
            rc = AppendPoints(list, text, added, error);
            if (CloseOutput(text) != 0 && rc == 0) {
                error = "Error in writing " + textPath;
                rc = -1;
            }
        }
        // With nothing added, all further steps are skipped, rc stays 0 and the live set is left
        // untouched. Each later step also needs the success of the one before it.
        if (rc == 0 && added > 0) {
            VersionFileInfo info;
            const std::string why = ReadArfVersionFile(info, ".");
            VersionFileSettings settings;
            if (!why.empty()) {
                error = why;
                rc = -1;
            } else {
                settings.SetFromInfo(info);
                settings.IncludeFileSizes = true;
                if ((rc = settings.Write()) != 0) error = "Error " + std::to_string(rc) + " in creating version file";
            }
        }
        if (rc == 0 && added > 0 && (rc = WriteRecreateGifSpec("LatLong", kGroup, textPath, specPath)) != 0)
            error = "Error " + std::to_string(rc) + " in creating recreate-GIF-spec";
        if (rc == 0 && added > 0) {
            // BuildGifBatch takes its specs as an argument array, hence the array of one.
            char* specs[1] = {const_cast<char*>(specPath.c_str())};
            if ((rc = BuildGifBatch(1, specs)) != 0) error = "Error " + std::to_string(rc) + " in recreating GIF";
        }
        // The index comes last because it is made from the recreated geocode file.
        if (rc == 0 && added > 0 && (rc = RecreateGifIndex("LatLong", "Latitude+Longitude")) != 0)
            error = "Error " + std::to_string(rc) + " in re-indexing LatLong GIF";
    }
    // A stop signal waits for the commit and its clean-up.
    std::lock_guard<std::recursive_mutex> stop(SetCommitProcessMutex());
    // True only when the commit failed after its record was written. The stage is then kept, since
    // the files still to be moved lie in it and a later run can complete the commit.
    bool recorded = false;
    if (rc == 0 && added > 0) {
        // Into place as one step.
        SetCommit commit(arf.string());
        // The commit takes its paths relative to the set's folder, both for the staged files and
        // for their targets.
        const std::string staged = stage.lexically_relative(arf).string();
        for (const auto& entry : fs::directory_iterator(stage, ec))
            if (entry.is_regular_file() && Rewritten(entry.path().filename().string()))
                commit.Move(staged + "/" + entry.path().filename().string(), entry.path().filename().string());
        commit.RemoveFolder(staged);
        if ((rc = commit.Run(error)) != 0) recorded = commit.Recorded();
    }
    if (!recorded) fs::remove_all(stage, ec);
    if (rc == 0) WriteLog(std::to_string(added) + " fictitious points added to ARF");
    return rc;
}

// The spec is read first because it names the set to extend. With the menu, each stage can be run
// alone, and an error is shown without leaving the menu; "*" falls through to the batch run below,
// which stops at the first error.
int AddFictitiousPointsFromShapes(const std::string& specPath, bool interactive) {
    const std::string base = fs::path(specPath).stem().string();
    const std::string list = "tmp/" + base + "_NotInArf_.txt";
    std::string error;
    ShapeFileToGifSpec spec;
    if (int rc = spec.Read(specPath.c_str())) return rc;
    while (interactive) {
        fprintf(stderr, "\nAdd Fictitious from Shape File menu:\n\t 1-Get list of shapes with no points in the ARF\n"
                        "\t 2-Add above list to ARF (as fictitious points)\n\t 3-Recreate the GIF\n"
                        "\t *-All the above (batch run)\n\t 0-Return to Main Menu\nChoice: ");
        char answer[PATH_MAX];
        // The end of the input leaves the menu just as 0 does.
        if (!ReadAnswer(answer, sizeof answer) || answer[0] == '0') return 0;
        if (answer[0] == '*') break;
        int rc = 0;
        switch (atoi(answer)) {
            case 1:
                if ((rc = ListShapesNotInArf(specPath, list, true, error)) != 0) fprintf(stderr, "\n%s\n", error.c_str());
                break;
            case 2:
                // An extract made before the append lacks the new points, so it is deleted after
                // success only.
                if ((rc = AppendFictitiousPoints(spec.Gif.Arf, list, error)) != 0)
                    WriteLog(error);
                else
                    DeleteExtractedLatLongFile(specPath);
                break;
            case 3: rc = ShapeFilesToGif(specPath, 0); break;
            default: continue;
        }
        if (rc) fprintf(stderr, "\nERROR %d\n", rc);
    }
    if (int rc = ListShapesNotInArf(specPath, list, interactive, error)) {
        WriteLog(error);
        return rc;
    }
    // An empty list means there is nothing to append, so the GIF is not rebuilt either.
    if (GetFileSize(list.c_str()) == 0) {
        fprintf(stderr, "All shapes already in the ARF\n");
        return 0;
    }
    if (int rc = AppendFictitiousPoints(spec.Gif.Arf, list, error)) {
        WriteLog(error);
        return rc;
    }
    DeleteExtractedLatLongFile(specPath);
    DeleteTempFile(list.c_str(), false);
    // The rebuild must follow the append, so that the GIF covers the new points.
    if (int rc = ShapeFilesToGif(specPath, 0)) {
        WriteLog("Error in creating GIF from shape file");
        return rc;
    }
    WriteLog("WARNING. All other GIFs (boundaries) need to be rebuilt for this ARF");
    return 0;
}

// The first argument must be the spec path; the count is not looked at, and no menu is shown.
int AddFictitiousPointsJob(int, char** arguments) { return AddFictitiousPointsFromShapes(arguments[0], false); }
