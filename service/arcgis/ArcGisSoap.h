#pragma once

// The ArcGIS 9.0 SOAP face of the geocoder: the catalog service and the
// geocode service of each locator, posted under "/arcgis/services/". Their
// serializers and dispatcher are generated apart from the service's other SOAP
// interfaces (own C++ namespace and namespace table), so that those replies stay
// as they are; the dispatcher below picks them by the request path.

struct soap;

// The WSDL texts, ending inside the port's address element after its location opens.
extern const char kArcGisGeocodeServerWsdl[];
extern const char kArcGisCatalogWsdl[];

// Serves a request posted under "/arcgis/services" with the ArcGIS dispatcher;
// any other request goes to the dispatcher installed before.
int DispatchArcGisSoap(struct soap* soap);
// Fills the WSDL slots and puts DispatchArcGisSoap before the current dispatcher.
void InstallArcGisSoap();
