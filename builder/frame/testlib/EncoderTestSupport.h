#pragma once

// The fixture of the record encoders' tests: the built-in code tables in
// gCodeRecs, and a point taken through Point.cdb's encoder and decoders.

#include <gtest/gtest.h>

#include <string>

#include "builder/frame/RecordEncoders.h"
#include "datafiles/Huffman.h"

class EncoderTest : public testing::Test {
  protected:
    void SetUp() override {
        HuffmanInitialiseCompress();
        ASSERT_EQ(0, gCodeRecs.LoadWithDefault());
    }
    void TearDown() override { gCodeRecs.LoadWithDefault(); }

    // The point through Point.cdb's encoder and decoders.
    PointRec RoundTrip(const PointRec& point, std::string& message, unsigned char* fixed, int* variableLength = nullptr) {
        unsigned char variable[kEncoderBufferSize];
        int length = 0;
        CompressPointRecFixed(point, variable, length, message, fixed, 0);
        if (variableLength) *variableLength = length;
        PointRec decoded;
        bool hasVariable = false;
        unsigned offset = 0;
        decoded.ReadFixedCompressed(fixed, hasVariable, offset);
        EXPECT_EQ(length > 0, hasVariable);
        if (hasVariable) decoded.ReadVariableCompressed(variable, length, gCodeRecs, fixed);
        return decoded;
    }
};
