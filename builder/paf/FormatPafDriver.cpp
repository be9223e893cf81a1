/*
 * Drives the PAF formatter from menus: a batch that builds the whole set, and a loop that runs one
 * chosen step at a time. Both go through RunPafStep, which maps a step number to its work and
 * hands back 0 or an error code. The batch asks its questions first, then works in a staging
 * folder and commits only if each stage returned 0. The step-by-step loop uses no staging of its
 * own, and keeps one settings object for all its steps.
 */
#include "builder/paf/FormatPafDriver.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/StagedBuild.h"
#include "builder/paf/ArfIndexes.h"
#include "builder/paf/CodeFile.h"
#include "builder/paf/GrammarTables.h"
#include "builder/paf/PafClosingSteps.h"
#include "builder/frame/ArfRecords.h"
#include "builder/paf/PafSteps.h"
#include "builder/paf/PafSubset.h"
#include "builder/paf/SortPlanTables.h"
#include "common/Portability.h"
#include "datafiles/Huffman.h"
#include "plugins/anz/records/ArfFiles.h"

namespace {

void AskReplaceUnusualCharacters() {
    fprintf(stderr, "Replace unusual chars with space (for backwards compatibility) [default=y]?");
    gbReplaceUnusualCharactersWithSpace = GetYesNo(true);
}

}  // namespace

// A number outside 1 to 11 does nothing and counts as success, so callers check the range where it
// matters.
int RunPafStep(PafFormatSettings& settings, int step) {
    switch (step) {
        case 1: return CreateCodeFile(gCodeRecs, settings);
        case 2: return settings.OrderLocalityAndGroupFiles();
        case 3: return settings.OrderAndProcessPointFile();
        case 4: {
            int code = IndexStreetAlternates(settings);
            // The databases are made only after the street alternates were indexed without error;
            // the first failing code is the one returned.
            return code ? code : CreateGroupAndAlternDatabases(settings);
        }
        case 5: return settings.ProcessLocalityAndSynonymFiles();
        case 6: return CreateBorderFile(settings);
        case 7:
            return CreateArfIndexes(settings.LocalityNumberWidth(), settings.NzLayout != 0, settings.Interactive != 0,
                                    true);
        case 8: return CreatePafVersionFile(settings);
        case 9: return CreateGrammarFilesMenu(settings);
        case 10: return CreateReadMe();
        case 11: return CreateSortPlanTables(settings);
        default: return 0;
    }
}

bool CheckRawPafFiles(const PafFormatSettings& settings) {
    for (const std::string* path : {&settings.PointFile, &settings.GroupFile, &settings.LocalityFile,
                                    &settings.SynonymFile, &settings.BorderFile, &settings.AlternFile}) {
        if (FileExists_(path->c_str())) continue;
        if (!ConsoleIsTerminal()) {
            WriteErrorLog(StringPrintf("Cannot access file '%s'.", path->c_str()));
            return false;
        }
        fprintf(stderr, "Cannot access file '%s'.\nContinue?", path->c_str());
        // Each missing file needs its own yes, and the default answer is no.
        if (!GetYesNo(false)) return false;
    }
    return true;
}

int FormatPafBatch(const char* rawDirectory) {
    PafFormatSettings settings;
    // With 0 here step 9 shows no menu: CreateGrammarFilesMenu runs its '*' item once and returns.
    settings.Interactive = 0;
    // A std::string must not be assigned a null pointer, so a missing directory becomes the empty
    // string.
    settings.RawDirectory = rawDirectory ? rawDirectory : "";
    settings.AskRawFiles();
    // The sources of the sort plans are chosen now; the tables are made with
    // the set, so that a failed batch leaves the previous ones too.
    fprintf(stderr, "Create sort plan files also (y/n)[default=no]?");
    bool bsp = false, npsp = false;
    if (GetYesNo(false)) {
        bsp = ChooseSortPlanSource(settings, SortPlanKind::Bsp);
        npsp = ChooseSortPlanSource(settings, SortPlanKind::Npsp);
    }
    if (!CheckRawPafFiles(settings)) {
        // On a terminal the operator has just answered no and needs no message; a scripted run
        // gets the reason in the log.
        if (!ConsoleIsTerminal()) WriteErrorLog("-1. Batch format PAF failed.");
        return -1;
    }
    AskReplaceUnusualCharacters();
    fprintf(stderr, "The PAF files will now be sorted and compressed.\nThis process may take a few hours.\n"
                    "Continue(y/n)? ");
    // Choosing not to start returns 0, so FormatPafMenu does not count it as a failed batch.
    if (!GetYesNo(false)) return 0;
    WriteLog("Format PAF files Batch - beginning.");
    // The set is built in a staging folder and moved into place when whole.
    static const char* const kCarried[] = {"PAF.ver", nullptr};
    StagedBuild staging;
    int code = staging.Enter(kCarried);
    if (code == 0) {
        // The raw paths were given before the staging folder was entered, so they go through
        // Outside before a step opens them. The raw file names are set after RawDirectory has its
        // new value, not before.
        settings.RawDirectory = staging.Outside(settings.RawDirectory);
        settings.SetRawFileNames();
        for (std::string* path : {&settings.BspRawFile, &settings.BspGrammarFile, &settings.NspRawFile,
                                  &settings.NspGrammarFile})
            *path = staging.Outside(*path);
        // The sort plan tables are made here from the sources chosen earlier, so the loop below
        // stops at 10 and leaves out step 11. A nonzero code skips everything that follows.
        if (bsp) code = CreateSortPlanTable(settings, SortPlanKind::Bsp);
        if (code == 0 && npsp) code = CreateSortPlanTable(settings, SortPlanKind::Npsp);
        for (int step = 1; step <= 10 && code == 0; ++step) code = RunPafStep(settings, step);
        if (code == 0) {
            std::vector<const char*> replaced(ArfFileTable, ArfFileTable + kArfFileCount);
            // Commit gets a bare pointer with no length, so the list of names needs a null at its
            // end, as kCarried has.
            replaced.push_back(nullptr);
            code = staging.Commit(replaced.data());
        } else {
            // Reached only when a table or step failed; if Enter itself failed, neither Commit nor
            // Abandon is called.
            staging.Abandon();
        }
    }
    if (code)
        WriteErrorLog(StringPrintf("%d. Batch format PAF failed.", code));
    else
        WriteLog("Format PAF files Batch - finished.");
    return code;
}

void FormatPafStepByStep(const char* rawDirectory) {
    PafFormatSettings settings;
    settings.Interactive = 1;
    settings.RawDirectory = rawDirectory ? rawDirectory : "";
    settings.AskRawFiles();
    AskReplaceUnusualCharacters();
    for (;;) {
        fprintf(stderr,
                "\nStep by step menu:\n   1.Process code file\n   2.Order Locality & Group file...\n"
                "   3.Order & process Point file...\n   4.Process Group & Street Alternates files...\n"
                "   5.Process Locality and Synonym files\n   6.Process Border Localities file...\n"
                "   7.Create Indexes...\n   8.Create Version file\n   9.Create Grammar files...\n"
                "  10.Create Readme file\n  11.Create SortPlan Tables (BSP & NSP)\n   0.Return to previous Menu\n"
                "Choice: ");
        char answer[PATH_MAX];
        if (!ReadAnswer(answer)) return;
        // Tested before atoi, which also gives 0 for text that is no number: "0" leaves the menu,
        // while "abc" only shows it again.
        if (answer[0] == '0') return;
        int step = atoi(answer);
        if (step < 1 || step > 11) continue;
        int code = RunPafStep(settings, step);
        // A failed step is reported and the menu goes on, so the operator can run the step again
        // or pick another.
        if (code) fprintf(stderr, "\n\nError number %d\n", code);
    }
}

int FormatPafMenu(const char* rawDirectory) {
    // Holds the last nonzero batch code, and a later good batch does not clear it: runs ending in
    // 517 and then 0 still return 517. A code from item 3 is shown but not kept.
    int failed = 0;
    for (;;) {
        fprintf(stderr,
                "\nFormat PAF menu:\n\t 1-Format PAF files Batch\n\t 2-Format PAF files step-by-step\n"
                "\t 3-Create compressed fixed-length PAF from compressed PAF\n"
                "\t 4-Create subset (1 state only) of raw PAF\n\t 0-Return to Previous Menu\nChoice: ");
        char answer[PATH_MAX];
        if (!ReadAnswer(answer) || answer[0] == '0') return failed;
        switch (atoi(answer)) {
            case 1:
                if (int code = FormatPafBatch(rawDirectory)) failed = code;
                break;
            case 2: FormatPafStepByStep(rawDirectory); break;
            case 3: {
                int code = CreateFixedLengthPaf();
                if (code) fprintf(stderr, "\n\nError number %d\n", code);
                break;
            }
            case 4: CreatePafSubset(rawDirectory); break;
            default: break;
        }
    }
}
