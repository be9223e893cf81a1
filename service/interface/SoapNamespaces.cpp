// The namespace table of the SOAP layer, as soapcpp2 writes it for the
// interface: every context of the service and of its clients uses it.

#include "soapH.h"
#include "ostrel.nsmap"

// gSOAP's library calls back into the generated code (faults, headers): a
// program that takes the namespace table takes that code with it, also when
// it makes no call of its own (a linker that reads each archive once would
// otherwise leave the library's references open).
[[gnu::used]] static int (*const kGeneratedCallback)(struct soap*) = soap_getfault;
