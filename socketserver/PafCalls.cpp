// The request lines of the address-file library libwendle.

#include "socketserver/Carrowd.h"
#include "socketserver/Connection.h"

void DispatchPafCall(Connection& c, const char* name, char* args, bool& recognised) {
    recognised = true;
    c.Reply("992\tAddress-file library not loaded");
}
