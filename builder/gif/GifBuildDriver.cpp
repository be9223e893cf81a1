// The build drivers: every pass of one geocode-file build in order, and the
// batch of "ambrec -g".

#include "builder/gif/GifBuildDriver.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/OutputStage.h"
#include "builder/frame/VersionFile.h"
#include "builder/gif/GifBuilder.h"
#include "builder/gif/GifDerive.h"
#include "builder/gif/GifIndexer.h"

namespace {

// Removes what a build leaves in "tmp" and the file it was writing.
void RemoveWorkFiles(const GifSpec& spec) {
    // Called after success and failure alike, so some of these files may never have been made; the
    // results of remove are ignored for that reason.
    remove(kGifSortIndexPath);
    // The bound is inclusive: suffixes run from ".in0" to the one numbered kGifMaxGroupedFields.
    for (int k = 0; k <= kGifMaxGroupedFields; ++k)
        remove((std::string(kGifValueIndexBase) + ".in" + std::to_string(k)).c_str());
    for (size_t i = 0; i < spec.Fields.size(); ++i)
        if (IsVariableLengthType(spec.Fields[i].Type)) remove(GifBuilder::TempGifName(spec, static_cast<int>(i)).c_str());
    // With an empty BuildFile the second name would be a bare ".untrimmed" in the working
    // directory.
    if (!spec.BuildFile.empty()) {
        remove(spec.BuildFile.c_str());
        remove((spec.BuildFile + ".untrimmed").c_str());
    }
    remove("tmp/RecordRecnoTable.tmp");
    remove("tmp/RecordTable.tmp");
    remove(kGifLineValuesPath);
}

// Runs the passes in a fixed order and returns the first nonzero code. The passes share their
// state through spec and the work files; cleaning up after an early return is left to the caller.
int RunPasses(GifSpec& spec, bool compressed, int localityWidth, bool nzLayout) {
    int rc;
    if (!spec.ConnectionString.empty() || !spec.TableName.empty() || !spec.CommandText.empty()) {
        fprintf(stderr, "OLE DB extraction currently only supported on Windows\n");
        return -79;
    }
    if ((rc = GifBuilder::ScanHuffmanFrequencies(spec)) != 0) return rc;
    if ((rc = GifBuilder::ComputeFieldSizes(spec)) != 0) return rc;
    // The distinct-value indexes are finished while the records are made.
    GifPendingIndexes valueIndexes;
    if ((rc = GifBuilder::IndexRawInput(spec, &valueIndexes)) != 0) return rc;
    if ((rc = GifBuilder::Create(spec, compressed, localityWidth, nzLayout)) != 0) return rc;
    // No pass after Create may count on these two files. RemoveWorkFiles tries both again, which
    // covers early returns and the index kept for an already sorted file.
    if (!spec.FileAlreadySorted) remove(kGifSortIndexPath);
    remove(kGifLineValuesPath);
    if ((rc = GifBuilder::TrimRecords(spec)) != 0) return rc;
    // Joins the index work begun in IndexRawInput before a compression method is chosen; a failure
    // there ends the build like that of any pass.
    if ((rc = valueIndexes.Wait()) != 0) return rc;
    if ((rc = GifBuilder::ChooseCompressionMethod(spec)) != 0) return rc;
    return GifBuilder::FurtherCompress(spec);
}

}  // namespace

namespace {

// Expects the caller to have an OutputStage::Hold open: a failure in deriving, indexing or the
// grammar returns at once and leaves the outputs finished so far to that hold.
int BuildGifHeld(const char* specPath) {
    GifSpec spec;
    int rc = spec.Read(specPath);
    if (rc) return rc;
    bool compressed = false;
    if (!ProbeArfPointFile(compressed, spec.Arf, true)) return -60;
    int localityWidth = 2;
    unsigned char nzLayout = 0;
    GetArfCompressionFormat(localityWidth, nzLayout, spec.Arf.c_str());
    if (spec.PutCrcInMetaData) {
        VersionFileInfo info;
        // An empty return text means the version file was read. Without a CRC, an entry already in
        // MetaData stays. rfind from position 0 is a prefix test, so only entries that begin with
        // the key are replaced.
        if (ReadArfVersionFile(info, spec.Arf.c_str()).empty() && !info.CrcGroupDb.empty()) {
            // Once: a spec written from an existing file may carry it already.
            spec.MetaData.erase(std::remove_if(spec.MetaData.begin(), spec.MetaData.end(),
                                               [](const std::string& m) { return m.rfind("_CrcGroupDb_=", 0) == 0; }),
                                spec.MetaData.end());
            spec.MetaData.push_back("_CrcGroupDb_=" + info.CrcGroupDb);
        }
    }
    // For a BaseName of "points" the target is "points.qzg" and the work file "points.qzg.build"
    // inside kGifTempDir. Both paths must be set before RunPasses, and RemoveWorkFiles needs
    // BuildFile too.
    const std::string target = spec.BaseName() + ".qzg";
    spec.BuildFile = std::string(kGifTempDir) + "/" + target + ".build";
    spec.FinalFile = OutputStage::WritePath(target);
    rc = RunPasses(spec, compressed, localityWidth, nzLayout != 0);
    RemoveWorkFiles(spec);
    // Finish is reached only after clean passes, and its own failure joins theirs in the Discard
    // below.
    if (rc == 0) rc = OutputStage::Finish(target);
    if (rc) {
        OutputStage::Discard(target);
        return rc;
    }
    // The field number is 1-based: 3 selects Fields[2], while 0 or a number past the end gives an
    // empty name. Street level is derived first because the locality level is taken from it unless
    // DeriveLocalityFromPoint is set.
    if (spec.DeriveOtherLevels) {
        const std::string minimum =
            spec.MinimumDerivedValueField >= 1 && spec.MinimumDerivedValueField <= static_cast<int>(spec.Fields.size())
                ? spec.Fields[static_cast<size_t>(spec.MinimumDerivedValueField) - 1].OutputName
                : std::string();
        if ((rc = DeriveGif(false, spec.Arf, GifDerive_StreetFromPoint, spec.OutputFile.c_str(), minimum.c_str(),
                            spec.MinimumDerivedValueGroup)) != 0)
            return rc;
        if ((rc = DeriveGif(false, spec.Arf,
                            spec.DeriveLocalityFromPoint ? GifDerive_LocalityFromPoint : GifDerive_LocalityFromStreet,
                            spec.OutputFile.c_str(), minimum.c_str(), spec.MinimumDerivedValueLocality)) != 0)
            return rc;
    }
    for (const GifIndexSpec& index : spec.Indexes)
        if ((rc = CreateGifFieldIndex(index, spec.Arf)) != 0) return rc;
    return WriteLookupGrammar(spec, specPath);
}

}  // namespace

int BuildGif(const char* specPath) {
    // The geocode file, the derived ones, their indexes and the lookup grammar
    // are built under work names and put in place together only when all of
    // them are whole: a failed or killed build leaves the current files as they were.
    OutputStage::Hold hold;
    // A build error is passed to End, which settles the code returned. After a good build, any
    // failure of End itself is reported as -65.
    if (const int rc = BuildGifHeld(specPath)) return hold.End(rc);
    return hold.End(0) == 0 ? 0 : -65;
}

// With no arguments the names are asked for on the console: -66 stands for no answer, -31 for a
// work directory that could not be made.
int BuildGifBatch(int count, char** specs) {
    if (!MakeDirectory(kGifTempDir)) return -31;
    std::vector<std::string> list;
    if (count == 0) {
        fprintf(stderr,
                "Enter the name of the spec file for the GIF (Geocode Index File)\n You may enter a list of spec "
                "files, separated by commas\n :");
        char answer[1025];
        if (!ReadAnswer(answer, sizeof answer) || !answer[0]) return -66;
        std::string text = answer;
        size_t start = 0;
        // "a.ini, b.ini" becomes two paths with the spaces around them removed; spaces inside a
        // name are kept.
        for (;;) {
            size_t comma = text.find(',', start);
            std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            size_t a = piece.find_first_not_of(' '), b = piece.find_last_not_of(' ');
            list.push_back(a == std::string::npos ? std::string() : piece.substr(a, b - a + 1));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    } else {
        for (int i = 0; i < count; ++i) list.emplace_back(specs[i]);
    }
    int rc = 0;
    // Stops at the first failing spec and returns its code. Each BuildGif opens and ends its own
    // hold, so the results of earlier specs are not undone.
    for (const std::string& path : list) {
        rc = BuildGif(path.c_str());
        if (rc) {
            fprintf(stderr, "Error %d in processing %s\n", rc, path.c_str());
            break;
        }
    }
    return rc;
}

// Writes the grammar alone, from the spec without building a geocode file. Choosing no file counts
// as success and returns 0.
int CreateGifGrammarFromSpec() {
    std::string path = ChooseFile("Spec File", "*.ini");
    if (path.empty()) return 0;
    GifSpec spec;
    if (int rc = spec.Read(path.c_str())) return rc;
    return WriteLookupGrammar(spec, path.c_str());
}

int GifBatchJob(int count, char** arguments) { return BuildGifBatch(count, arguments); }
