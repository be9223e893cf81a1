// selvane, the service daemon: the faces are wired into the frame, then the
// command line runs.

#include "service/arcgis/ArcGisRest.h"
#include "service/http/Connection.h"
#include "service/http/HttpHandlers.h"
#include "service/http/Startup.h"
#include "service/interface/WsdlTexts.h"
#include "service/rest/RestDispatch.h"
#include "service/soap/DistributedGroup.h"
#include "service/ui/UiServer.h"
#include "service/varnel/Varnel.h"
#include "service/varnel/VarnelFiles.h"
#include "soapH.h"

int main(int argc, char** argv) {
    gSoapDispatcher = soap_serve_request;
    gHttpHandlers.namfWsdl = kWsdl_ostrel3;
    InstallRestHandlers();
    InstallArcGisHandlers();
    InstallUiHandlers();
    InstallVarnelHandlers();
    gHttpHandlers.uploadBound = [] { return giMaxUploadBytes; };
    InstallDistributedHandlers();
    return SelvaneMain(argc, argv);
}
