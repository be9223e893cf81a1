// The shape-file menus: prompts and menus on standard error, answers read a
// line at a time; an action that fails ends its menu.

#include "builder/shapes/ShapeFileMenus.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "builder/frame/Console.h"
#include "builder/shapes/GeoJsonExport.h"
#include "builder/shapes/ShapeFileIndex.h"
#include "builder/shapes/ShapeSpecWizard.h"
#include "builder/shapes/ShapesNotInArf.h"
#include "builder/shapes/ShapesToGif.h"
#include "utilities/shapes/GridOnShape.h"

namespace {

// Item 3: the grid index of a chosen shape file with the options asked for.
int IndexShapeFile(CreateGridOnShapeOptions& options, int last) {
    // The options object lives as long as the menu, so the values of an earlier run are set back
    // before anything is asked.
    options.iPrecision = 3;
    options.bOneMoreByte = false;
    const std::string path = ChooseFile("Shape File", "*.shp");
    // The menu calls this only while last is 0, so giving it back after a cancelled choice keeps
    // the menu open.
    if (path.empty()) return last;
    // The answers are collected in locals and copied only when all three prompts were answered;
    // the first one left unanswered skips the rest.
    int precision = options.iPrecision;
    bool moreBytes = false, filter = false;
    if (!PromptInt("Precision", precision, -2, 4) || !PromptYesNo("More bytes per shape", moreBytes) ||
        !PromptYesNo("Filter", filter))
        return last;
    options.iPrecision = precision;
    options.bOneMoreByte = moreBytes;
    // Cleared even when no filter is wanted; otherwise the text of an earlier run would still
    // apply.
    options.sFilter.clear();
    if (filter) {
        fprintf(stderr, "Enter filter in form Name=Value :");
        char answer[PATH_MAX];
        if (!ReadAnswer(answer, sizeof answer)) return last;
        options.sFilter = answer;
    }
    const int rc = CreateGridOnShape(path, options);
    // Shows the statistics of the index just written. The viewer's own code isn't passed on, so
    // only a failed creation ends the menu.
    if (rc == 0) ShowGridIndexInfo(path);
    return rc;
}

}  // namespace

int ShapeFileMenu() {
    CreateGridOnShapeOptions options;
    int last = 0;
    // A nonzero code from an action ends the loop, yet the menu still returns 0, so its caller
    // doesn't learn of the failure.
    while (last == 0) {
        fprintf(stderr, "\nShape File menu:\n\t 1-View shape file info\n\t 2-Create a GIF from a shape file ..."
                        "\n\t 3-Index shape file (without creating GIF)\n\t 4-Create a spec for 2 above"
                        "\n\t 5-Shape file to GeoJSON\n\t11-Read .DBF file\n\t 0-Return to Main Menu\nChoice: ");
        char answer[PATH_MAX];
        // Only the first character counts, so "05" leaves the menu just as "0" does; the end of
        // the input does too.
        if (!ReadAnswer(answer, sizeof answer) || answer[0] == '0') return 0;
        // Text that isn't a number gives 0 and reaches the default branch, which shows the menu
        // again.
        switch (atoi(answer)) {
            case 1: {
                const std::string path = ChooseFile("Shape File", "*.shp");
                if (!path.empty()) last = ShowShapeFileInfo(path);
                break;
            }
            // The submenu returns 0 even after a failed step, so this menu always comes up again
            // behind it.
            case 2: last = GifFromShapeFileMenu(); break;
            case 3: last = IndexShapeFile(options, last); break;
            case 4: last = EditShapeFileToGifSpec(); break;
            case 5: last = ExportShapeFileToGeoJson(); break;
            case 11: {
                const std::string path = ChooseFile("DBF File", "*.dbf");
                if (!path.empty()) last = ShowDbfFile(path);
                break;
            }
            default: break;
        }
    }
    return 0;
}

int GifFromShapeFileMenu() {
    // The spec is chosen once and serves every step until the menu is left.
    const std::string spec = ChooseFile("Spec File", "*.ini");
    if (spec.empty()) return 0;
    int last = 0;
    while (last == 0) {
        fprintf(stderr, "\nGIF from Shape File menu:\n\t 1-Extract latitude & longitude from Address Reference File"
                        "\n\t 2-Extract corresponding DBF files\n\t 3-Index the shape file(s)"
                        "\n\t 4-Extract the required data from the shape files\n\t 5-Generate the GIF"
                        "\n\t 6-Create a Point-in-shape grammar\n\t *-All the above (batch run)"
                        "\n\t 7-Add fictitious address to ARF for those shapes with no addresses"
                        "\n\t 0-Return to Main Menu\nChoice: ");
        char answer[PATH_MAX];
        if (!ReadAnswer(answer, sizeof answer) || answer[0] == '0') return 0;
        if (answer[0] == '*') {
            last = ShapeFilesToGif(spec, 0);
            // Goes straight back to the loop's test, so a failed batch run ends the menu like a
            // failed single step.
            continue;
        }
        const int choice = atoi(answer);
        // The typed number is passed on as the step, so the menu texts and the step numbers of
        // ShapeFilesToGif have to stay in line. Numbers outside 1 to 7 do nothing and show the
        // menu again.
        if (choice >= 1 && choice <= 6)
            last = ShapeFilesToGif(spec, choice);
        else if (choice == 7)
            last = AddFictitiousPointsFromShapes(spec, true);
    }
    return 0;
}
