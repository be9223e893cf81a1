#pragma once

// The services of other libraries that the grammar reader uses, gathered in
// one place.

#include "common/Portability.h"
#include "common/config/CorvaneConfig.h"
#include "common/files/QZFile.h"
#include "common/text/CharSets.h"
#include "common/text/UnicodeTables.h"
#include "standardiser/sealing/SealedContainer.h"
#include "standardiser/sealing/SealingErrors.h"
