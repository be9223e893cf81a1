// The G-NAF import's driver: reads the specification, checks the state
// directories, joins each state's tables into the all-in-one files, writes
// the code file and "GnafAllInOne.ini", and runs the generic build on them.

#include "builder/gnaf/GnafImport.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/generic/GenericSteps.h"
#include "builder/gnaf/PidTable.h"
#include "common/Portability.h"

void AddTrailingSlash(std::string& path) {
    if (!path.empty() && path.back() != '/') path += '/';
}

int DeletePreviousFile(const char* path, bool askFirst) {
    if (!FileExists_(path)) return 0;
    if (askFirst) {
        fprintf(stderr, "Delete previous %s file?", path);
        if (!GetYesNo(false)) {
            fprintf(stderr, "Operation cancelled.\n");
            return ERR_GNAF_CANCELLED;
        }
    }
    return DeleteTempFile(path, false);
}

int LoadGnafSpec(GnafSpec& spec, const char* specPath, bool interactive, std::string& parent) {
    std::string path = specPath ? specPath : "";
    if (path.empty()) {
        if (!interactive) {
            fprintf(stderr, "\nNo spec file provided\n");
            return ERR_GNAF_NO_SPEC_PATH;
        }
        fprintf(stderr, "Enter the name of the Spec File (default: Gnaf.ini):");
        char answer[256];
        if (!ReadAnswer(answer)) {
            fprintf(stderr, "\nCancelled\n");
            return ERR_GNAF_NO_SPEC_PATH;
        }
        path = answer[0] ? answer : "Gnaf.ini";
    }
    if (!FileExists_(path.c_str())) {
        fprintf(stderr, "File doesn't exist: %s\n", path.c_str());
        return ERR_GNAF_NO_SPEC;
    }
    if (int rc = spec.Read(path.c_str())) {
        fprintf(stderr, "Error %d in reading spec file\n", rc);
        return rc;
    }
    if (!spec.HasSubDirectories) {
        fprintf(stderr,
                "This function is expecting to extract the GNAF from text-files in sub directories, however, no sub "
                "directories have been defined in the spec.\n");
        return ERR_GNAF_NO_SUBDIRECTORIES;
    }
    for (;;) {
        AddTrailingSlash(parent);
        std::string missing;
        bool someExist = false;
        for (const std::string& name : spec.SubDirectories) {
            if (!name.empty() && DirectoryExists_((parent + name).c_str()))
                someExist = true;
            else
                missing += (missing.empty() ? "" : ", ") + name;
        }
        if (missing.empty()) return 0;
        fprintf(stderr, "The following sub-directories don't exist in\n\tparent directory %s:\n\t%s\n", parent.c_str(),
                missing.c_str());
        // A batch run never builds a set that lacks a state it was told to read.
        if (!interactive) return ERR_GNAF_NO_STATE_DIRECTORY;
        if (someExist) {
            fprintf(stderr, "Continue anyway?");
            if (GetYesNo(false)) return 0;
        }
        fprintf(stderr, "Enter parent directory, * to browse, nothing to quit:");
        char answer[256];
        if (!ReadAnswer(answer) || !answer[0]) return ERR_GNAF_NO_STATE_DIRECTORY;
        if (answer[0] == '*') {
            // No folder browser on this platform: the operator types the directory.
            fprintf(stderr, "No folder browser on this platform\n");
            continue;
        }
        parent = answer;
    }
}

namespace {

// The state directories of the spec that exist, with their trailing "/".
std::vector<std::pair<std::string, std::string>> StateDirectories(const GnafSpec& spec, const std::string& parent) {
    std::vector<std::pair<std::string, std::string>> states;
    for (const std::string& name : spec.SubDirectories) {
        std::string directory = parent + name;
        if (!name.empty() && DirectoryExists_(directory.c_str())) states.emplace_back(name, directory + "/");
    }
    return states;
}

// Indexes the state's locality, street and geocode tables and runs the five joins.
int ImportState(const GnafSpec& spec, const std::string& directory, long long& badLines) {
    FILE* errors = nullptr;
    if (!OpenFile(errors, "Errors.txt", "a")) return -1;
    PidTable localities, streets, geocodes;
    GnafStateTables tables;
    tables.Directory = directory;
    struct Index {
        PidTable* table;
        const GnafTableSpec* spec;
        int field;
        bool keepSplit;  // looked up for many addresses
    } indexes[] = {{&localities, &spec.Locality, spec.Locality.LocalityIdField, true},
                   {&streets, &spec.Group, spec.Group.GroupIdField, true},
                   {&geocodes, &spec.Geocode, spec.Geocode.GeocodeIdField, false}};
    for (const Index& i : indexes) {
        fprintf(stderr, "Indexing %s%s by Pid\n", directory.c_str(), i.spec->Path);
        if (int rc = i.table->Open(*i.spec, i.field, directory, errors, i.keepSplit)) {
            fclose(errors);
            return rc;
        }
        WriteLog(StringPrintf("%s%s indexed by Pid. %lld records", directory.c_str(), i.spec->Path, i.table->Lines()));
        badLines += i.table->BadLines();
    }
    fclose(errors);
    tables.Localities = &localities;
    tables.Streets = &streets;
    tables.Geocodes = &geocodes;
    for (auto join : {ExportGnafAddresses, ExportGnafLocalityAliases, ExportGnafLocalityGeocodes,
                      ExportGnafStreetGeocodes, ExportGnafBorders})
        if (int rc = join(spec, tables)) return rc;
    badLines += tables.BadLines;
    return 0;
}

}  // namespace

int FormatGnaf(bool interactive, const char* specPath, const char* parentDirectory) {
    GnafSpec spec;
    fprintf(stderr, "WARNING. This function has not yet been tested on 64-bit architecture\n");
    if (interactive) {
        fprintf(stderr, "Continue (y/n)?");
        if (!GetYesNo(false)) return 0;
    } else {
        WriteLog("WARNING. This function has not yet been tested on 64-bit architecture");
    }
    std::string parent = parentDirectory ? parentDirectory : "";
    if (int rc = LoadGnafSpec(spec, specPath, interactive, parent)) return rc;
    for (const char* name : {"GnafAllInOne.txt", "LocalityAliasInOne.txt", "LocalityGeocodeInOne.txt",
                             "StreetGeocodeInOne.txt", "BordersInOne.txt", "GnafAllInOne.ini"})
        if (int rc = DeletePreviousFile(name, interactive)) return rc;
    const auto states = StateDirectories(spec, parent);
    for (const auto& [name, directory] : states)
        for (const GnafTableSpec* table : {static_cast<const GnafTableSpec*>(&spec.Locality),
                                           static_cast<const GnafTableSpec*>(&spec.Group),
                                           static_cast<const GnafTableSpec*>(&spec.Point)}) {
            std::string path = directory + table->Path;
            if (!FileExists_(path.c_str())) {
                fprintf(stderr, "File not found: %s\n", path.c_str());
                return ERR_GNAF_TABLE_MISSING;
            }
        }
    if (interactive) {
        fprintf(stderr,
                "The GNAF files will now be combined into one file\n  then sorted and compressed.\n This process may "
                "take a few hours.\n Continue(y/n)? ");
        if (!GetYesNo(false)) return ERR_GNAF_DECLINED;
    }
    WriteLog("Begin exporting GNAF into a single file");
    if (int rc = CreateGnafCodesFile(spec, parent)) return rc;
    long long badLines = 0;
    for (const auto& [name, directory] : states) {
        fprintf(stderr, "\n--- %s ---\n", (parent + name).c_str());
        if (int rc = ImportState(spec, directory, badLines)) return rc;
    }
    if (badLines) {
        WriteErrorLog(StringPrintf("%lld badly formatted lines in the G-NAF tables: see Errors.txt", badLines));
        return ERR_GNAF_BAD_LINES;
    }
    WriteLog("End exporting GNAF into a single file");
    fprintf(stderr, "\n--- Sort and Compress combined file ---\n");
    if (int rc = WriteGnafAllInOneSpec(spec, true)) return rc;
    return FormatGenericBatch("GnafAllInOne.ini");
}

int FormatGnafMenu(const char* rawDirectory) {
    for (;;) {
        fprintf(stderr,
                "\nFormat G-NAF menu:\n   1-Format G-NAF from multiple directories of text files\n   0-Return to "
                "Previous Menu\nChoice: ");
        char answer[256];
        if (!ReadAnswer(answer) || answer[0] == '0') return 0;
        if (answer[0] != '1') continue;
        if (int rc = FormatGnaf(true, nullptr, rawDirectory)) fprintf(stderr, "\n\nError number %d\n", rc);
    }
}
