// ambrec: the reference-file builder. The program wires the formatters' menus
// and command-line jobs into the frame's main menu and command line.

#include "builder/arfexport/ExportArf.h"
#include "builder/columndb/PointsOfInterest.h"
#include "builder/columndb/StreetIntersections.h"
#include "builder/frame/Ambrec.h"
#include "builder/generic/GenericSteps.h"
#include "builder/gif/GifMenu.h"
#include "builder/gnaf/GnafImport.h"
#include "builder/grammars/CountryGrammars.h"
#include "builder/inspect/FindRecords.h"
#include "builder/inspect/TestOperations.h"
#include "builder/intl/IntlBuild.h"
#include "builder/intl/IntlMenus.h"
#include "builder/paf/FormatPafDriver.h"
#include "builder/shapes/ShapesToGif.h"

int main(int argc, char** argv) {
    RegisterMenuJob(1, FindArfRecordsMenu);
    RegisterMenuJob(2, TestArfMenu);
    RegisterMenuJob(3, FormatPafMenu);
    RegisterMenuJob(4, ExportArfMenu);
    RegisterMenuJob(5, [](const char*) { return InternationalArfMenu(); });
    RegisterMenuJob(8, [](const char*) { return FormatGenericMenu(); });
    RegisterMenuJob(9, FormatGnafMenu);
    RegisterMenuJob(12, OtherUtilitiesMenu);
    RegisterCommandLineJob("-a", [](int, char** arguments) { return FormatGenericBatch(arguments[0]); });
    RegisterCommandLineJob("-d", [](int, char** arguments) { return FormatGnaf(false, arguments[0], ""); });
    RegisterCommandLineJob("-e", [](int, char** arguments) { return ExportArfFromSpec(arguments[0]); });
    RegisterCommandLineJob("--international", [](int, char** arguments) { return BuildInternationalArf(arguments[0]); });
    RegisterCommandLineJob("--format-db3", [](int, char** arguments) { return FormatDb3FromSpec(arguments[0]); });
    RegisterGifJobs();
    RegisterShapeJobs();
    RegisterCommandLineJob("--street-intersections",
                           [](int, char** arguments) { return CreateStreetIntersections(arguments[0]); });
    RegisterCommandLineJob("--poi", [](int, char** arguments) { return CreatePoiFile(arguments[0]); });
    return AmbrecMain(argc, argv);
}
