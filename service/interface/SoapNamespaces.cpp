// The namespace table of the SOAP layer, as soapcpp2 writes it for the
// interface: every context of the service and of its clients uses it.

#include "soapH.h"
#include "ostrel.nsmap"
