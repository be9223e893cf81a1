#pragma once

// The AU/NZ record parts and code tables as the builder uses them, and the
// builder's process-wide code tables.

#include "plugins/anz/records/CodeRecs.h"
#include "plugins/anz/records/PafRec.h"

// Loaded by the steps and menus that need code tables (Code.cpr of the ARF
// being built, or of the ARF being read).
extern CodeRecs gCodeRecs;
