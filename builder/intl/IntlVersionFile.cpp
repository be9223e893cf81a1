/*
 * Writes the text file PAF.ver, which describes a finished set of databases and indexes.
 * CreateIntVersionFile first counts the records of the four databases, then lists the files that
 * belong to the set and goes over that list twice, for sizes and for checksums. Files are looked
 * up through OutputStage, so it must run after the databases and indexes have been built.
 */
#include "builder/intl/IntlVersionFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/MappedFile.h"
#include "builder/frame/OutputStage.h"
#include "common/Portability.h"
#include "common/checksums/CRC.h"
#include "datafiles/Db3File.h"

namespace {

// The size of a file (0 when it cannot be examined), of any size.
uint64_t FileBytes(const std::string& path) {
    // A missing file and an empty one both give 0, which the callers take as nothing to list.
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

// The CRC-32 of a whole file, mapped read-only: 0, or the error with its text.
int FileCrc(const std::string& path, unsigned& value, std::string& error) {
    MappedFile file;
    if (int rc = file.Open(path, error)) return rc;
    if (file.Size() == 0) {
        error = "empty file";
        return 4004;
    }
    // These are the parameters of the common CRC-32 known from zip and PNG, so the values can be
    // compared with those of ordinary tools.
    CRC crc(32, 0x04C11DB7, 1, 0xFFFFFFFF, 0xFFFFFFFF, 1, 1);
    value = crc.crctablefast(reinterpret_cast<const unsigned char*>(file.Data()), static_cast<unsigned long>(file.Size()));
    return 0;
}

}  // namespace

int CountDb3Records(const std::string& name, uint32_t& count) {
    // A missing database is no error and leaves the count at 0; only one that exists but cannot be
    // opened gives a code.
    count = 0;
    std::string path = OutputStage::ReadPath(name + ".qzdb");
    if (path.empty() || !FileExists_(path.c_str())) return 0;
    Db3File db;
    char error[256] = "";
    if (int rc = db.Open(path.c_str(), OpenPafType_Disk, error, sizeof error)) {
        fprintf(stderr, "Error %d in opening %s: %s\n", rc, path.c_str(), error);
        return rc;
    }
    count = db.RecordCount();
    return 0;
}

int CreateIntVersionFile(const InternationalArfSpec& spec, bool) {
    if (spec.DatabaseName.empty()) {
        WriteErrorLog("DatabaseName required for version file PAF.ver");
        return -1;
    }
    // All four counts are taken before the output is opened, so a database that fails leaves no
    // half-written version file.
    uint32_t localities = 0, groups = 0, points = 0, synonyms = 0;
    if (int rc = CountDb3Records("Locality", localities)) return rc;
    if (int rc = CountDb3Records("Group", groups)) return rc;
    if (int rc = CountDb3Records("Point", points)) return rc;
    if (int rc = CountDb3Records("Synonym", synonyms)) return rc;

    const std::string target = "PAF.ver";
    std::string temp = OutputStage::WritePath(target);
    FILE* out = fopen(temp.c_str(), "w");
    if (!out) {
        perror(target.c_str());
        return -1;
    }
    std::string title = spec.DatabaseName + " Version File";
    fprintf(out, "%s\n\n", title.c_str());
    fprintf(out, "Localities=%u\nSynonyms=%u\nGroups=%u\nPoints=%u\n", localities, synonyms, groups, points);
    if (spec.ArfId != 0) fprintf(out, "ArfId=%d\n", spec.ArfId);
    fprintf(out, "DatabaseName=%s\n", spec.DatabaseName.c_str());

    // Databases without records are left out here. Indexes are added unchecked, and the loops
    // below pass over those that are absent.
    std::vector<std::string> files;
    if (points) files.push_back("Point.qzdb");
    if (groups) files.push_back("Group.qzdb");
    if (localities) files.push_back("Locality.qzdb");
    if (synonyms) files.push_back("Synonym.qzdb");
    for (const ArfIndexSpec& e : spec.Indexes) files.push_back(IndexFileName(e));

    fprintf(out, "\n# File sizes:\n");
    for (const std::string& f : files) {
        uint64_t size = FileBytes(OutputStage::ReadPath(f));
        if (size) fprintf(out, "%s=%llu\n", f.c_str(), static_cast<unsigned long long>(size));
    }
    fprintf(out, "\n# CRC-32:\n");
    for (const std::string& f : files) {
        std::string path = OutputStage::ReadPath(f);
        if (path.empty() || !FileExists_(path.c_str())) continue;
        fprintf(stderr, "CRC-%s", f.c_str());
        unsigned value = 0;
        std::string error;
        // A file that cannot be read is reported on the console and left out of the list, but the
        // version file is still finished. FileBytes then tells an empty file from a real error.
        if (int rc = FileCrc(path, value, error)) {
            if (FileBytes(path))
                fprintf(stderr, " - ERROR %d: %s\n", rc, error.c_str());
            else
                fprintf(stderr, " - Skipping Zero Length File\n");
            continue;
        }
        // The value is printed without leading zeros, so it can have fewer than eight digits.
        fprintf(stderr, "=%x\n", value);
        fprintf(out, "CRC-%s=%x\n", f.c_str(), value);
    }
    // The error flag has to be read before fclose ends the stream. fclose is checked as well,
    // because buffered text may fail only when it is flushed.
    bool failed = ferror(out) != 0;
    if (fclose(out) != 0 || failed) {
        perror(target.c_str());
        OutputStage::Discard(target);
        return -1;
    }
    if (OutputStage::Finish(target) != 0) return -1;
    WriteLog(StringPrintf("Version file '%s' created: %s", target.c_str(), title.c_str()));
    return 0;
}
