// The driver of the generic builder: the batch run (-a and the menu), the
// step-by-step menu and the Format Generic menu. A batch builds the set in a
// staging folder and puts it in place only when every step succeeded.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "builder/columndb/StreetIntersections.h"
#include "builder/columndb/TinIndexBuilders.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/StagedBuild.h"
#include "builder/generic/GenericSteps.h"
#include "builder/paf/ArfIndexes.h"
#include "plugins/anz/records/ArfFiles.h"

namespace {

// The raw data folder is handed over separately because the table is an input: in a batch it lies
// outside the staging folder.
int StateSynonymIndex(GnafSpec& spec) {
    const SynonymStateFileSpec& t = spec.SynonymState;
    return CreateStateSynonymIndexFromSpec(t, t.SynonymField, t.StateField, spec.RawDataDirectory);
}

int StateIndex(GnafSpec& spec) {
    const SynonymStateFileSpec& t = spec.SynonymState;
    // Unlike the synonym index, this one also takes the postcode column, the layout and the
    // locality option.
    return CreateStateTinIndex(GetMoreLocalitiesOption(spec), spec.NzLayout, t, t.SynonymField, t.StateField,
                               t.PostcodeField, spec.RawDataDirectory);
}

int Indexes(GnafSpec& spec) {
    // Interactive is false in a batch and true in the step menu, so one wrapper serves both.
    return CreateArfIndexes(GetMoreLocalitiesOption(spec), spec.NzLayout, spec.Interactive, false);
}

// The files of a set that the build replaces (an older one's are removed).
std::vector<const char*> ReplacedFiles() {
    std::vector<const char*> names(ArfFileTable, ArfFileTable + kArfFileCount);
    for (const char* name : {"PAF.ver", "Locality.tin", "Lobby.tin", "Street.tin", "StateSyn.tin", "State.tin"})
        names.push_back(name);
    // Commit receives a bare pointer without a length, so the null entry marks the end of the list
    // and has to stay last.
    names.push_back(nullptr);
    return names;
}

}  // namespace

int FormatGenericBatch(const char* specPath) {
    // Comes before anything else because the logs are written below tmp.
    if (!MakeDirectory("tmp")) return ERR_GENERIC_TMP;
    if (!specPath || !*specPath) {
        fprintf(stderr, "No 'generic batch format' spec file provided.\n");
        return ERR_GENERIC_NO_SPEC_PATH;
    }
    GnafSpec spec;
    // Set on both sides of the read, so the batch stays free of prompts whatever ReadGenericSpec
    // leaves in the field.
    spec.Interactive = false;
    int rc = ReadGenericSpec(spec, specPath);
    spec.Interactive = false;
    // Clears what an earlier run left, so that errors found there belong to this run. A file that
    // does not exist is no problem, as the result is ignored.
    unlink("tmp/CompressionErrors.txt");
    WriteLog("Format Generic files Batch - beginning.");
    // Done before staging, while RawDataDirectory still has the value from the spec. A failure
    // here or in reading the spec does not return at once but falls through to the error log at
    // the end.
    if (rc == 0) rc = AppendPostcodesToInputFiles(spec);
    if (rc == 0) {
        StagedBuild staging;
        rc = staging.Enter();
        if (rc == 0) {
            // The input files are read from where the build began.
            spec.RawDataDirectory =
                staging.Outside(spec.RawDataDirectory.empty() ? std::string(".") : spec.RawDataDirectory) + "/";
            // Passes 2 and 3 take what they need of the all-in-one file from pass 1.
            AllInOneKeys keys;
            // Pass 1 fills keys and passes 2 and 3 use them, so the three must run in this order
            // with the same object.
            rc = ExtractNamesAndAbbreviations(spec, keys);
            if (rc == 0) rc = ExtractAndSortLocalities(spec, keys);
            if (rc == 0) rc = ExtractAndSortGroups(spec, keys);
            // Emptied once pass 3 is done, since none of the later steps takes them.
            keys = AllInOneKeys();
            // The steps run in table order. The lambdas capture nothing and so convert to plain
            // function pointers, which lets functions with other parameters share the table.
            int (*const steps[])(GnafSpec&) = {ExtractAndSortPoints,
                                               [](GnafSpec&) { return ExportPoints(); },
                                               ExportGroups,
                                               ExportLocalities,
                                               CreateBorderFile,
                                               Indexes,
                                               CreateGenericVersionFile,
                                               [](GnafSpec& s) { return CreateGrammarFiles(s.DatabaseName); },
                                               StateSynonymIndex};
            // The test of rc comes first, so after a failed pass no step runs at all; otherwise
            // the loop stops at the first step that returns an error and keeps its number.
            for (auto step : steps)
                if (rc != 0 || (rc = step(spec)) != 0) break;
            if (rc == 0 && IsNewZealandName(spec.DatabaseName)) rc = StateIndex(spec);
            if (rc == 0) {
                std::vector<const char*> replaced = ReplacedFiles();
                // The result of Commit becomes the result of the batch, so a set that was built
                // but could not be put in place is reported as failed too.
                rc = staging.Commit(replaced.data());
            } else {
                staging.Abandon();
            }
        }
    }
    if (rc)
        WriteErrorLog(StringPrintf("%d. Format Generic files failed.", rc));
    else
        WriteLog("Format Generic files Batch - finished.");
    return rc;
}

void FormatGenericStepMenu() {
    if (!MakeDirectory("tmp")) return;
    GnafSpec spec;
    std::string path = ChooseFile("Spec File", "*.ini");
    // Without a spec, or with one that fails to read, the menu still opens, because some steps
    // such as Export Points take nothing from it.
    if (path.empty()) {
        fprintf(stderr, "WARNING. Some functions won't work without a spec file\n");
        spec.Clear();
    } else if (ReadGenericSpec(spec, path.c_str()) != 0) {
        fprintf(stderr, "WARNING. Some functions won't work\n");
    }
    // Set after the read so that the steps may ask questions, whatever the spec reader left in the
    // field.
    spec.Interactive = true;
    for (;;) {
        fprintf(stderr,
                "\nStep by step menu:\n   0b.Append Postcodes\n   1. Pass 1 - Extract names and abbreviations\n"
                "   2. Pass 2 - Extract and sort Localities\n   3. Pass 3 - Extract and sort Groups\n"
                "   4. Pass 4 - Extract and sort Point\n   5. Export Points\n   6. Export Groups\n"
                "   7. Export Localities\n   7b.Export border Localities\n   8. Create indexes ...\n"
                "   9. Create version file\n  10. Create grammar files\n  11. Create state (NZ city) synonym file\n"
                "  11p. (prompt instead of using spec file)\n  12. Create state (NZ city) index\n"
                "  13. Add postcodes from external file\n   0. Return to Previous Menu\nChoice: ");
        char answer[PATH_MAX];
        if (!ReadAnswer(answer)) return;
        int rc = 0;
        // Handled before the switch because atoi gives 0 for both "0" and "0b": the first leaves
        // the menu, the second appends postcodes.
        if (answer[0] == '0') {
            if (answer[1] != 'b' && answer[1] != 'B') return;
            rc = AppendPostcodesToInputFiles(spec);
        } else {
            // atoi stops at the first character that is no digit, so "7b" reaches case 7 and "11p"
            // case 11, where the letter is looked at again. Text without a number gives 0, does
            // nothing and shows the menu again.
            switch (atoi(answer)) {
                // The passes are called without keys here, so each can be chosen on its own
                // without pass 1 having run in this session.
                case 1: rc = ExtractNamesAndAbbreviations(spec); break;
                case 2: rc = ExtractAndSortLocalities(spec); break;
                case 3: rc = ExtractAndSortGroups(spec); break;
                case 4: rc = ExtractAndSortPoints(spec); break;
                case 5: rc = ExportPoints(); break;
                case 6: rc = ExportGroups(spec); break;
                case 7:
                    rc = answer[1] == 'b'   ? CreateBorderFile(spec)
                         : answer[1] == 'B' ? CreateBorderFileByName(spec)
                                            : ExportLocalities(spec);
                    break;
                case 8: rc = Indexes(spec); break;
                case 9: rc = CreateGenericVersionFile(spec); break;
                case 10: rc = CreateGrammarFiles(spec.DatabaseName); break;
                case 11: rc = answer[2] == 'p' ? CreateStateSynonymIndex(true, nullptr) : StateSynonymIndex(spec); break;
                case 12: rc = StateIndex(spec); break;
                case 13: rc = AddPostcodesFromFile(); break;
                default: break;
            }
        }
        if (rc) fprintf(stderr, "\n\nError number %d\n", rc);
    }
}

int FormatGenericMenu() {
    // Holds the result of the latest batch: a later success sets it back to 0, and declining the
    // question leaves it as it was. Errors of the other choices are printed but not returned.
    int failedBatch = 0;
    for (;;) {
        fprintf(stderr,
                "\nFormat Generic menu:\n\t2-Format Generic files Batch\n\t3-Format Generic files step-by-step\n"
                "\t4-Create road intersection file\n\t0-Return to main menu\nChoice: ");
        char answer[PATH_MAX];
        if (!ReadAnswer(answer)) return failedBatch;
        switch (answer[0]) {
            case '0': return failedBatch;
            case '2': {
                std::string path = ChooseFile("Spec File", "*.ini");
                if (path.empty()) break;
                fprintf(stderr, "The address files will now be sorted and compressed.\n"
                                "This process may take a few hours.\nContinue(y/n)? ");
                if (GetYesNo(false)) failedBatch = FormatGenericBatch(path.c_str());
                break;
            }
            case '3': FormatGenericStepMenu(); break;
            case '4':
                if (int rc = CreateStreetIntersections("")) fprintf(stderr, "\n\nError number %d\n", rc);
                break;
            case 'Z':
            // Not shown in the menu text: counts the lines of a named text file.
            case 'z': {
                fprintf(stderr, "Enter name of text file:");
                char name[PATH_MAX];
                if (!ReadAnswer(name)) break;
                long count = 0;
                CountLines(name, count);
                printf("Line count: %ld\n", count);
                break;
            }
            default: break;
        }
    }
}
