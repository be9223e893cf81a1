// pirrel: the menu-driven test client of the service's SOAP operations.

#include "soapclient/Pirrel.h"

int main(int argc, char** argv) { return pirrel::PirrelMain(argc, argv); }
