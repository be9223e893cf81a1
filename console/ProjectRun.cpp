// The batch run of a project: not in this version of tormic.

#include "console/RunStart.h"
#include "console/Tormic.h"

int RunProject(ProjectSettings&) { return NotAvailable("Project runs are"); }
