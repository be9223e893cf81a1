#pragma once

// The WSDL documents the service publishes, kept as text beside the interface
// definitions. Each text ends inside the service's address element, just after
// its location attribute opens: the server adds the endpoint address and the
// closing text when it serves the document.

extern const char kWsdl_ostrel[];    // /ostrel.wsdl: the first namespace, rpc/encoded
extern const char kWsdl_ostrel2[];   // /ostrel2.wsdl: the second namespace, document/literal
extern const char kWsdl_ostrel2a[];  // /ostrel2a.wsdl: the same without PolygonSearch
extern const char kWsdl_ostrel3[];   // /ostrel3.wsdl: the NAMF 2009 interface

// What follows the endpoint address in every served document.
inline constexpr const char* kWsdlTail = "\"/>\n </port>\n</service>\n</definitions>\n";
