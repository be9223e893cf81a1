/*
 * Runs the console menus of the international builder and the batch that makes databases and
 * indexes from a DB3 spec. FormatDb3FromSpec builds the whole set inside one OutputStage, while
 * Db3SpecCreateMenu builds the single items a user picks; both take their index descriptions from
 * the numbered [Index<n>] sections. InternationalArfMenu leads to both of them and to the step
 * menu, where one spec object is handed to the steps in turn. The menus write their text to
 * stderr, and the end of input leaves them.
 */
#include "builder/intl/IntlMenus.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "builder/columndb/Db3Browser.h"
#include "builder/columndb/Db3Writer.h"
#include "builder/frame/BuilderLog.h"
#include "builder/grammars/CountryGrammars.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/IniFile.h"
#include "builder/frame/OutputStage.h"
#include "builder/intl/IntlBrowser.h"
#include "builder/intl/IntlBuild.h"
#include "builder/intl/IntlIndexes.h"
#include "builder/intl/IntlVersionFile.h"
#include "builder/intl/PoBoxCheck.h"
#include "common/Portability.h"

namespace {

// The comma-separated items of a value, trimmed of blanks and tabs.
std::vector<std::string> Items(const std::string& value) {
    // Empty items are kept: "a,,b" gives three items and an empty value gives one empty item, so a
    // caller for whom an empty value means no items has to test for it first.
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t comma = value.find(',', start);
        std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t a = item.find_first_not_of(" \t"), b = item.find_last_not_of(" \t");
        out.push_back(a == std::string::npos ? std::string() : item.substr(a, b - a + 1));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

int ReadIndexSections(IniFile& ini, std::vector<ArfIndexSpec>& list) {
    // The sections must be numbered without a gap from 1, since the first missing number ends the
    // list: with Index1 and Index3 only Index1 is read. When a section fails, those before it stay
    // in the list.
    for (int n = 1;; ++n) {
        IniSection* section = ini.FindSection("Index" + std::to_string(n));
        if (!section) return 0;
        ArfIndexSpec e;
        if (int rc = e.Read(section)) return rc;
        list.push_back(e);
    }
}

// The spec file of an empty path chosen from the "*.ini" files; false when none is.
bool ChooseSpec(std::string& path, const char* what) {
    if (!path.empty()) return true;
    path = ChooseFile(what, "*.ini");
    return !path.empty();
}

}  // namespace

int ReadArfIndexSpecs(const char* specPath, std::vector<ArfIndexSpec>& list) {
    // Cleared before the first check, so that after an early failure the caller does not find the
    // entries of a former spec.
    list.clear();
    if (!FileExists_(specPath)) {
        fprintf(stderr, "File doesn't exist: %s\n", specPath);
        return ERR_INTL_NO_SPEC;
    }
    IniFile ini;
    std::string error;
    if (int rc = ini.Read(specPath, &error)) {
        fprintf(stderr, "\n%s\n", error.c_str());
        return rc;
    }
    return ReadIndexSections(ini, list);
}

int FormatDb3FromSpec(const char* specPath) {
    // A null path counts as an empty one, and both lead to the file chooser.
    std::string path = specPath ? specPath : "";
    if (!ChooseSpec(path, "ARF Spec File")) return -1;
    if (!FileExists_(path.c_str())) {
        fprintf(stderr, "File doesn't exist: %s\n", path.c_str());
        return ERR_INTL_NO_SPEC;
    }
    // The stage begins only after the checks on the path, so the returns above have nothing to
    // abandon.
    OutputStage::Begin();
    int rc = CreateDb3FromSpec(path.c_str());
    std::vector<ArfIndexSpec> indexes;
    // The index sections are read only after the databases have been built, so an error in one of
    // them shows up late and gives up the databases too.
    if (rc == 0) rc = ReadArfIndexSpecs(path.c_str(), indexes);
    for (size_t i = 0; rc == 0 && i < indexes.size(); ++i) rc = BuildArfIndex(indexes[i]);
    // One failed database or index drops the whole set, which keeps new files from being mixed
    // with those of an earlier run.
    if (rc) {
        OutputStage::Abandon();
        return rc;
    }
    return OutputStage::Commit() == 0 ? 0 : ERR_INTL_OPEN_WRITE;
}

int Db3SpecCreateMenu(const char* specPath) {
    std::string path = specPath ? specPath : "";
    if (!ChooseSpec(path, "ARF Spec File")) return -1;
    if (!FileExists_(path.c_str())) {
        fprintf(stderr, "File doesn't exist: %s\n", path.c_str());
        return ERR_INTL_NO_SPEC;
    }
    IniFile ini;
    std::string error;
    if (int rc = ini.Read(path.c_str(), &error)) {
        fprintf(stderr, "\n%s\n", error.c_str());
        return rc;
    }
    // A spec with this section describes a raw address file to be taken through the steps, not
    // databases that can be created directly.
    if (ini.HasSection("RawArfFile")) {
        fprintf(stderr, "\nThis spec file contains a [RawArfFile] section\nUse a different method to read this spec.\n");
        return ERR_INTL_INVALID;
    }
    std::vector<std::string> databases;
    std::string files = ini.GetString("ARF", "Files");
    // Items would turn an empty value into one database without a name, which the menu would then
    // offer.
    if (!files.empty()) databases = Items(files);
    std::vector<ArfIndexSpec> indexes;
    if (int rc = ReadIndexSections(ini, indexes)) return rc;
    for (;;) {
        fprintf(stderr, "What do you want to create:\n");
        for (size_t i = 0; i < databases.size(); ++i)
            fprintf(stderr, " d%u. Database '%s'\n", static_cast<unsigned>(i) + 1, databases[i].c_str());
        if (databases.size() > 1) fprintf(stderr, " d*. All the above databases.\n");
        for (size_t i = 0; i < indexes.size(); ++i)
            fprintf(stderr, " i%u. Index %s\n", static_cast<unsigned>(i) + 1, indexes[i].OutputName.c_str());
        if (indexes.size() > 1) fprintf(stderr, " i*. All the above indexes\n");
        fprintf(stderr, "Choice:");
        char answer[PATH_MAX];
        if (!ReadAnswer(answer)) return 0;
        // Stays 0 when the number is out of range or missing, so a choice such as "d9" with two
        // databases just shows the menu again.
        int rc = 0;
        if (answer[0] == 'D' || answer[0] == 'd') {
            if (answer[1] == '*') {
                // The path is passed here, while a single database below is made from the spec
                // already in memory.
                rc = CreateDb3FromSpec(path.c_str());
            } else {
                // The menu counts from 1 and the vector from 0: "d2" gives n = 2 and takes
                // databases[1].
                int n = atoi(answer + 1);
                if (n >= 1 && n <= static_cast<int>(databases.size()))
                    rc = CreateDb3FromSection(ini, databases[static_cast<size_t>(n) - 1].c_str());
            }
        } else if (answer[0] == 'I' || answer[0] == 'i') {
            if (answer[1] == '*') {
                for (size_t i = 0; rc == 0 && i < indexes.size(); ++i) rc = BuildArfIndex(indexes[i]);
            } else {
                int n = atoi(answer + 1);
                if (n >= 1 && n <= static_cast<int>(indexes.size())) rc = BuildArfIndex(indexes[static_cast<size_t>(n) - 1]);
            }
        } else {
            // Any answer that starts with neither d nor i, an empty one included, leaves the menu
            // without an error.
            return 0;
        }
        // The first failure ends this menu with its code, unlike the step menu, which prints the
        // code and goes on.
        if (rc) return rc;
    }
}

int InternationalArfStepMenu() {
    InternationalArfSpec spec;
    // The folder for working files must exist before a step runs, so it is made even if no spec is
    // chosen afterwards.
    if (!MakeDirectory("tmp")) return ERR_INTL_TMP;
    std::string path = ChooseFile("Spec File", "*.ini");
    if (path.empty()) return 0;
    if (int rc = spec.Read(path.c_str())) return rc;
    for (;;) {
        fprintf(stderr,
                "\nFormat International ARF Step by step menu:\n   2. ProfileFields\n   3. ExtractAndIndexLocalities\n"
                "   4. ExtractAndIndexSynonyms\n   5. ExtractAndIndexGroups\n   6. SortPoints\n   7. ExportPoints\n"
                "   8. ExportGroups\n   9. ExportLocalities\n  10. CompressFiles ...\n  11. CreateArfIndexes ...\n"
                "  12. CreateIntVersionFile\n   0. Return to Previous Menu\nChoice: ");
        char answer[PATH_MAX];
        if (!ReadAnswer(answer)) return 0;
        // Tests the first character only, so "0" is told apart from text that atoi would also turn
        // into 0; such text falls to the default case and shows the menu again.
        if (answer[0] == '0') return 0;
        int rc = 0;
        switch (atoi(answer)) {
            case 2: rc = ProfileFields(spec); break;
            case 3:
                rc = ExtractAndIndexLocalities(spec);
                // The debug export needs the result of the step before it, so it is left out when
                // that step fails.
                if (rc == 0) rc = ExportLocalityDebug(spec);
                break;
            case 4: rc = ExtractAndIndexSynonyms(spec); break;
            case 5:
                rc = ExtractAndIndexGroups(spec);
                if (rc == 0) rc = ExportGroupDebug(spec);
                break;
            case 6:
                // atoi stops at the letter, so "6a" and "6b" also arrive here and run one half of
                // the sort: making the sort file or sorting it. A plain "6" runs SortPoints, and
                // any other second character does nothing.
                if (answer[1] == 'a')
                    rc = CreatePointSortFile(spec);
                else if (answer[1] == 'b')
                    rc = SortPointFile(spec);
                else if (answer[1] == 0 || answer[1] == ' ')
                    rc = SortPoints(spec);
                break;
            case 7: rc = ExportPoints(spec); break;
            case 8: rc = ExportGroups(spec); break;
            case 9: rc = ExportLocalities(spec); break;
            case 10: rc = CompressFiles(spec, true); break;
            case 11: rc = CreateIntArfIndexes(spec, true); break;
            case 12: rc = CreateIntVersionFile(spec, true); break;
            default: break;
        }
        // A failed step does not end the menu, so the user can correct the cause and repeat it
        // with the spec already read.
        if (rc) fprintf(stderr, "\n\nError number %d\n", rc);
    }
}

int InternationalArfMenu() {
    int failedBatch = 0;
    for (;;) {
        fprintf(stderr,
                "\nFormat International ARF Menu:\n\t 1-Create ARF batch\n\t 2-Create ARF step-by-step\n"
                "\t 3-Test reading compressed ARF files\n\t 4-Test reading a single file (.qzdb)\n"
                "\t 5-Create grammars to identify country\n\t 6-Create ARF method 2 batch\n"
                "\t 7-Create ARF method 2 step-by-step\n\t 8-Index a single file (.qzdb)\n"
                "\t 9-QZ DB3 Format Menu\n\t10-Export a single file (.qzdb) to text\n"
                "\t11-Search using an index (.hin)\n\t12-Check PO Box number ranges\n\t0-Return to Main Menu\nChoice: ");
        char answer[PATH_MAX];
        // Returns the result of the last batch, not of the last choice: a failed search or export
        // after a good batch still gives 0.
        if (!ReadAnswer(answer) || answer[0] == '0') return failedBatch;
        int rc = 0;
        switch (atoi(answer)) {
            case 1: {
                std::string path = ChooseFile("Spec File", "*.ini");
                // Only choices 1 and 6 set failedBatch. A later batch that succeeds puts it back
                // to 0, while leaving the file chooser here without a file keeps the former value.
                if (!path.empty()) rc = failedBatch = BuildInternationalArf(path.c_str());
                break;
            }
            case 2: rc = InternationalArfStepMenu(); break;
            case 3: rc = TestReadArf(); break;
            case 4: rc = Db3Browser(); break;
            case 5:
                // The end of input at the country tables' menu ends this one too.
                if (CountryGrammarMenu() == -9) return failedBatch;
                break;
            case 6: rc = failedBatch = FormatDb3FromSpec(nullptr); break;
            case 7: rc = Db3SpecCreateMenu(nullptr); break;
            case 8: rc = IndexSingleDb3File(); break;
            case 9: rc = Db3FormatMenu(); break;
            case 10: {
                // Export.txt is the name offered; an emptied answer skips the export without an
                // error.
                char path[PATH_MAX] = "Export.txt";
                if (PromptString("Enter the name of the text file", path, sizeof path) && path[0])
                    rc = ExportDb3ToText(path);
                break;
            }
            case 11: rc = SearchUsingHinIndex(); break;
            case 12: rc = CheckPoBoxRanges(); break;
            default: break;
        }
        if (rc) printf("Error %d\n", rc);
    }
}
