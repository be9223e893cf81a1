// The service's library bindings.

#include "service/core/ServiceLibraries.h"

PafLibWrapper gSoapsvr_PafLib;
StanLibWrapper gSoapsvr_StanLib;
MatchWrapper gSoapsvr_MatchLib;
