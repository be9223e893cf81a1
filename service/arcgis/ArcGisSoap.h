#pragma once

// The ArcGIS 9.0 SOAP face of the geocoder: the catalog service and the
// geocode service of each locator, posted under "/arcgis/services/". Their
// serializers and dispatcher are generated apart from the service's other SOAP
// interfaces (own C++ namespace and namespace table), so that those replies stay
// as they are; the dispatcher below picks them by the request path.

#include <string>
#include <vector>

struct soap;


// Serves a request posted under "/arcgis/services" with the ArcGIS dispatcher;
// any other request goes to the dispatcher installed before.
int DispatchArcGisSoap(struct soap* soap);
// Fills the WSDL slots and puts DispatchArcGisSoap before the current dispatcher.
void InstallArcGisSoap();

// What a GeocodeAddresses request asks for, record by record: the text the
// validator gets and the ids the result carries.
struct ArcGisSoapAddressInput {
    std::string text;
    int objectId = 0;
    int resultId = 0;
};
// Reads a GeocodeAddresses request envelope as the service does: false when it
// is none; otherwise the records' inputs, or none and the fault message when
// its output spatial reference is refused (wkid starts as the caller's default).
bool ReadArcGisSoapAddressTable(const std::string& xml, std::vector<ArcGisSoapAddressInput>& inputs, int& wkid,
                                std::string& message);
