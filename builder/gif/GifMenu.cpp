// The GIF menu: every interactive geocode-file tool by number.

#include "builder/gif/GifMenu.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "builder/columndb/PoiIndexes.h"
#include "builder/columndb/PointsOfInterest.h"
#include "builder/frame/Ambrec.h"
#include "builder/frame/Console.h"
#include "builder/gif/GifBuildDriver.h"
#include "builder/gif/GifDerive.h"
#include "builder/gif/GifExtract.h"
#include "builder/gif/GifHeaderEditor.h"
#include "builder/gif/GifIndexTools.h"
#include "builder/gif/GifTools.h"

namespace {

// Shows a numbered menu on stderr, reads one answer and calls the matching geocode-file tool,
// round after round until the user leaves. RegisterGifJobs ties the menu and the batch jobs to the
// program's command line and main menu. The pointer below is the one piece of state kept between
// calls: SetGifFromShapeFilesMenu fills it, and the menu reads it anew each time item 13 is
// chosen.
int (*gShapeFilesMenu)() = nullptr;

// Gives 0, so the menu loop prints no "Error" line after this message.
int NotInThisVersion(const char* what) {
    fprintf(stderr, "\n%s is not available in this version of ambrec\n", what);
    return 0;
}

}  // namespace

int GifMenu() {
    for (;;) {
        fprintf(stderr,
                "\nGeographical Index File menu:\n\t 1-Create Geographical Index File\n\t 2-Test Geographical Index File "
                "created in 1 above\n\t 3-Create/Modify spec-file for use in 1 above\n\t 4-Create Street level GIF from "
                "Point GIF (4a=via varley)\n\t 5-Create Locality level GIF from Street GIF (5a=via varley)\n\t 6-Search "
                "Geographical Index File for specific values\n\t 7-Change GIF header data\n\t 8-Index a GIF field\n\t "
                "9-Export distinct values from a Geographical Index File\n\t10-Export values from a Geographical Index "
                "File\n\t11-Show information about a (.hin) index file\n\t12-Count number of non-null values of a field in "
                "a GIF\n\t13-Create a GIF from shape file(s)\n\t14-Create grammar for a GIF\n\t15-Create Locality level "
                "GIF from Point GIF\n\t16-Add an AddressCount field to a GIF\n\t17-Search .tin index\n\t20-Create a Points "
                "of Interest file\n\t21-Remove meta-data, and thereby lower the GIF version number\n\t22-Index a Points of "
                "Interest file\n\t 0-Return to Main Menu\nChoice: ");
        char line[64];
        // Only the first character is compared with '0', so "07" leaves the menu just as "0" does.
        // A false result from ReadAnswer leaves too, which keeps the loop from spinning without an
        // answer.
        if (!ReadAnswer(line, sizeof line) || line[0] == '0') return 0;
        char* rest = nullptr;
        const long choice = strtol(line, &rest, 10);
        // strtol stops at the first character that is not part of the number: "4a" gives choice 4
        // with rest at "a", while "4 a" leaves rest at the blank and counts as a plain 4. Items
        // other than 4 and 5 ignore the suffix, so "6a" runs item 6.
        const bool viaLibrary = rest && (*rest == 'a' || *rest == 'A');
        int rc = 0;
        switch (choice) {
            case 1: rc = BuildGifBatch(0, nullptr); break;
            case 2: rc = BrowseGifRecords(); break;
            case 3: rc = EditGifSpecFile(); break;
            case 4:
                rc = viaLibrary ? DeriveGifBySearch("", false, nullptr)
                                : DeriveGif(true, "", GifDerive_StreetFromPoint, nullptr, nullptr, 0);
                break;
            case 5:
                rc = viaLibrary ? DeriveGifBySearch("", true, nullptr)
                                : DeriveGif(true, "", GifDerive_LocalityFromStreet, nullptr, nullptr, 0);
                break;
            case 6: rc = SearchGifField(); break;
            case 7: rc = EditGifHeader(); break;
            case 8: rc = CreateGifIndexInteractive(); break;
            case 9: rc = ExportDistinctGifValues(); break;
            case 10: rc = ExtractGifInteractive(); break;
            case 11: rc = ShowHinIndexInfo(); break;
            case 12: rc = CountNonNullValues(); break;
            case 13: rc = gShapeFilesMenu ? gShapeFilesMenu() : NotInThisVersion("Creating a GIF from shape files"); break;
            case 14: rc = CreateGifGrammarFromSpec(); break;
            case 15: rc = DeriveGif(true, "", GifDerive_LocalityFromPoint, nullptr, nullptr, 0); break;
            case 16: rc = AddAddressCountField(); break;
            case 17: rc = SearchTinIndex(""); break;
            case 20: rc = CreatePoiFile(""); break;
            case 21: rc = RemoveGifMetaDataInteractive(); break;
            case 22: rc = IndexPoiFile(); break;
            // Numbers without an item, such as 18, and answers that do not start with a number
            // (strtol gives 0) keep rc at 0, and the menu is simply shown again.
            default: break;
        }
        // A tool's failure is reported here and goes no further: the loop carries on, and GifMenu
        // itself returns 0 whatever the tools gave.
        if (rc) {
            printf("Error %d\n", rc);
            // The menu goes to stderr and this line to stdout, which may be buffered; without the
            // flush the error could appear after the next menu.
            fflush(stdout);
        }
    }
}

// A later call replaces the earlier menu, and nullptr brings back the "not available" message.
void SetGifFromShapeFilesMenu(int (*menu)()) { gShapeFilesMenu = menu; }

void RegisterGifJobs() {
    RegisterCommandLineJob("-g", GifBatchJob);
    RegisterCommandLineJob("--derive-gif", DeriveGifJob);
    RegisterCommandLineJob("--extract-gif", ExtractGifJob);
    RegisterCommandLineJob("--extract-gif-binary", ExtractGifBinaryJob);
    RegisterCommandLineJob("--extract-latlong-binary", ExtractLatLongBinaryJob);
    RegisterCommandLineJob("--extract-latlong-binary-merge", ExtractLatLongBinaryMergeJob);
    RegisterCommandLineJob("--index-gif", IndexGifJob);
    // The lambda adapts GifMenu to the job's signature and drops the text argument, which the menu
    // has no use for.
    RegisterMenuJob(7, [](const char*) { return GifMenu(); });
}
