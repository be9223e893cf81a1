#pragma once

// The service's run-time bindings of the libraries it calls, process-wide:
// loaded at start-up, shared read-only by every request thread, unloaded at
// shutdown (the matching library may also be reloaded while the service runs).

#include "bindings/matchlib/MatchWrapper.h"
#include "bindings/paflib/PafLibWrapper.h"
#include "bindings/stanlib/StanLibWrapper.h"

extern PafLibWrapper gSoapsvr_PafLib;
extern StanLibWrapper gSoapsvr_StanLib;
extern MatchWrapper gSoapsvr_MatchLib;
