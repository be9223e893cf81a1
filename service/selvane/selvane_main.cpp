// selvane, the service daemon: the faces are wired into the frame, then the
// command line runs.

#include <cstring>

#include "common/HelpOption.h"
#include "service/arcgis/ArcGisRest.h"
#include "service/core/ServiceVersion.h"
#include "service/http/Connection.h"
#include "service/http/HttpHandlers.h"
#include "service/http/Startup.h"
#include "service/interface/WsdlTexts.h"
#include "service/rest/RestDispatch.h"
#include "service/soap/DistributedGroup.h"
#include "service/ui/UiServer.h"
#include "service/varnel/Varnel.h"
#include "soapH.h"

namespace {

// The options of the service's command line (a value after "-e" or
// "--participate" is no option).
bool KnownOption(const char* a) {
    for (const char* name : {"--debug-time", "--participate", "--version-ssl", "--version-ssl-build"})
        if (std::strcmp(a, name) == 0) return true;
    if (a[0] != '-' || a[1] == '-' || a[1] == '\0') return false;
    if (std::strchr("wle", a[1])) return true;  // their values may be glued on
    return std::strchr("adshvx", a[1]) && a[2] == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    // --help and --version as every program of the suite answers them; an
    // option the service does not know is named before its usage.
    if (AsksForHelp(argc, argv)) {
        char help[] = "-h";
        char* arguments[] = {argv[0], help, nullptr};
        return SelvaneMain(2, arguments);
    }
    if (AsksForVersion(argc, argv)) return PrintVersion(GetVersionText().c_str());
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--participate") == 0 || std::strcmp(argv[i], "-e") == 0) {
            ++i;
        } else if (LooksLikeOption(argv[i]) && !KnownOption(argv[i])) {
            ReportUnknownOption(argv[0], argv[i]);
            break;
        }
    }
    gSoapDispatcher = soap_serve_request;
    gHttpHandlers.namfWsdl = kWsdl_ostrel3;
    InstallRestHandlers();
    InstallArcGisHandlers();
    InstallUiHandlers();
    InstallVarnelHandlers();
    InstallDistributedHandlers();
    return SelvaneMain(argc, argv);
}
