#pragma once

// A mailing for the tests of the report figures and writers: letters per BSP
// and unbarcoded letters per state, a specification, and the figures of both.

#include <cstdint>

#include "reports/run/ManifestInfo.h"
#include "reports/spec/RaziVarozuSpec.h"

struct MailingFigures {
    RaziVarozuSpec spec;
    uint64_t bsp[55] = {};
    uint64_t unbarcoded[8] = {};
    ManifestInfo info;

    const ManifestInfo& Calculate() {
        info = ManifestInfo();
        info.Calculate(spec, bsp, unbarcoded);
        return info;
    }
};
