// The version file of the generic builder, and the step that adds postcodes to
// the localities of a built ARF from a file of locality, state and postcode.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/RecordEncoders.h"
#include "builder/frame/VersionFile.h"
#include "builder/generic/GenericSteps.h"
#include "datafiles/VBase.h"

int CreateGenericVersionFile(GnafSpec& spec) {
    VersionFileSettings settings;
    settings.PafBuild = false;
    settings.DatabaseName = spec.DatabaseName;
    if (spec.ArfId) settings.ArfId = spec.ArfId;
    settings.Cycle = settings.Release = 0;
    settings.SetArfFormat(spec.MoreLocalities, spec.NzLayout);
    if (spec.Interactive && !settings.Prompt()) return -16;
    if (settings.DatabaseName.empty()) settings.DatabaseName = "Generic";
    return settings.Write();
}

int AddPostcodesFromFile() {
    DataSourceSpec source;
    bool exists = false;
    if (!PromptDataSourceSpec("Enter file with postcodes (& locality names & state)", false, source, exists)) return -39;
    printf("\nRequired fields\n----------------");
    int nameField = 0, stateField = 0, postcodeField = 0;
    if (!PromptField(source, "Which field in this file contains the Locality Name", nameField, false) ||
        !PromptField(source, "Which field in this file contains the State", stateField, false) ||
        !PromptField(source, "Which field in this file contains the Postcode", postcodeField, false))
        return -39;
    DataSourceReader reader(source);
    reader.Normalise(true);
    reader.SkipBadLines(true);
    if (reader.Open() != 0) return -40;
    fprintf(stderr, "\nLoading Postcode file ...");
    std::map<std::string, int> postcodes;
    std::set<std::string> repeated;
    long lines = 0, repeatedLines = 0;
    for (;;) {
        if (reader.ReadRecord() != 0 || reader.AtEnd()) break;
        ++lines;
        if (!reader.HasRecord()) {
            LogCompressionError(StringPrintf("Invalid line #%ld: %s", lines, reader.RawLine().c_str()));
            continue;
        }
        std::string key = std::string(reader.GetField(nameField - 1)) + "_" + reader.GetField(stateField - 1);
        if (!postcodes.emplace(key, atoi(reader.GetField(postcodeField - 1))).second) {
            repeated.insert(key);
            ++repeatedLines;
        }
    }
    reader.Close();
    fprintf(stderr, "\n");
    for (const std::string& key : repeated) postcodes.erase(key);
    if (repeatedLines) printf("%ld LocalityState duplicates ignored\n", repeatedLines);

    int width = 2;
    unsigned char nzLayout = 0;
    GetArfCompressionFormat(width, nzLayout, nullptr);
    const bool nz = nzLayout != 0;
    char error[256] = "";
    if (int rc = gCodeRecs.Load("Code.cpr", error, sizeof error)) {
        fprintf(stderr, "Error %d in opening Code.cpr: %s\n", rc, error);
        return rc;
    }
    VBase db;
    if (int rc = db.Open("Locality", VBase::update)) return rc;
    fprintf(stderr, "\nUpdating Locality.db ...");
    long count = db.RecCount(), already = 0, missing = 0, inserted = 0;
    char buffer[255];
    unsigned char encoded[kEncoderBufferSize];
    std::string message;
    for (long i = 1; i <= count; ++i) {
        int length = 0;
        if (int rc = db.ReadRec(i, buffer, sizeof buffer, 3, &length)) return rc;
        LocalityRec l;
        if (int rc = l.ReadCompressed(reinterpret_cast<unsigned char*>(buffer), length + 3, gCodeRecs, width, nz))
            return rc;
        if (l.Postcode) {
            ++already;
            continue;
        }
        auto found = postcodes.find(std::string(l.LocalityName) + "_" + l.State);
        if (found == postcodes.end()) {
            ++missing;
            continue;
        }
        l.Postcode = static_cast<uint16_t>(found->second);
        if (l.DidNumber) l.LocalityDID[0] = 0;
        int newLength = 0;
        if (CompressLocalityRec(l, encoded, newLength, width, nz, message)) {
            fprintf(stderr, "\nLocalityRecno=%ld; Error=%s\n", i, message.c_str());
            return -41;
        }
        if (int rc = db.UpdateRec(i, reinterpret_cast<const char*>(encoded), newLength, 3)) {
            fprintf(stderr, "\nUpdate error %d for LocalityRecno %ld\n", rc, i);
            return rc;
        }
        ++inserted;
    }
    db.Close();
    printf("\n%ld localities in ARF\n %ld already had postcode\n %ld didn't find postcode\n %ld postcodes inserted.\n",
           count, already, missing, inserted);
    printf("Please recreate these 2 indexes:\n'Localities & Synonyms' & 'By Building Name'");
    return 0;
}
