#pragma once

// The slots through which the frame hands requests to the faces built above
// it (REST, web UI, upload batch, ArcGIS, NAMF). selvane's main fills them
// before start-up; an empty handler slot answers HTTP 404, an empty WSDL slot
// is not served.

#include <string>
#include <vector>

struct soap;

struct HttpHandlers {
    // GET and POST under "/rest/": the path after "/rest/"; the body of a POST
    // (at most 256000 bytes), empty for a GET. Sends the whole reply; the
    // result goes back to the HTTP layer.
    int (*replyToRest)(struct soap* soap, const char* path, const std::string& body) = nullptr;
    // Under "/rest/ui/": the path after it and the method; reads a POST body itself.
    int (*replyToUiServer)(struct soap* soap, const char* path, const char* method) = nullptr;
    // POST under "/rest/varnel": the path after it; reads the multipart body itself.
    int (*replyToVarnel)(struct soap* soap, const char* path) = nullptr;
    // The largest upload the upload batch takes (its MaxUploadBytes, known
    // once start-up has read it): a longer body is refused before it is read.
    unsigned long long (*uploadBound)() = nullptr;
    // "/arcgis/rest": for a GET the path after it with its query, for a POST the
    // path after it, "?" and the body.
    int (*replyToArcGisRest)(struct soap* soap, const std::string& request) = nullptr;
    // WSDL texts that end just after the service address's location attribute opens.
    const char* arcGisCatalogWsdl = nullptr;
    const char* arcGisGeocodeServerWsdl = nullptr;
    const char* namfWsdl = nullptr;
    // Set-up calls of the faces, run at start-up after the settings are read.
    std::vector<void (*)()> startup;
    // Calls run once the ports are known, before they are bound.
    std::vector<void (*)()> portsSet;
    // Calls run after the accept loops end, before the libraries are unloaded.
    std::vector<void (*)()> shutdown;
};

extern HttpHandlers gHttpHandlers;
