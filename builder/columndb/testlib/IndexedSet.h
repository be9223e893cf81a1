#pragma once

// A small set written into the working folder as the index builds read it:
// its records compressed, empty synonym and alternate-name databases (the
// set has none), its code records loaded and its locality name indexes made.

#include "builder/columndb/TinIndexBuilders.h"
#include "builder/frame/ArfRecords.h"
#include "builder/frame/ArfSet.h"
#include "datafiles/Huffman.h"
#include "datafiles/VBase.h"
#include "plugins/anz/testlib/ArfSetWriter.h"

#include <gtest/gtest.h>

inline void WriteIndexedSet(const arfset::Set& set) {
    HuffmanInitialiseCompress();
    arfset::Write(set, ".");
    for (const char* db : {"Synonym", "Altern"}) {
        VBase empty;
        if (empty.Open(db, VBase::create) == 0) empty.Close();
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, LoadArfCodeRecs(nullptr, gCodeRecs));
    EXPECT_EQ(0, CreateLocalityTinIndexes(2, false));
    testing::internal::GetCapturedStderr();
}
