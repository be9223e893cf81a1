#include "builder/frame/RecordFileWriter.h"

#include <gtest/gtest.h>

#include "builder/frame/BuilderTestSupport.h"
#include "datafiles/VBase.h"

namespace {

TEST(RecordFileWriterTest, WritesWhatVBaseReads) {
    BuilderScratch scratch;
    RecordFileWriter writer;
    ASSERT_EQ(0, writer.Open("Group"));
    for (const char* record : {"abc", "", "defgh"}) ASSERT_EQ(0, writer.Add(record, static_cast<unsigned>(strlen(record))));
    writer.WriteTailer("\x00\x00\x07", 3);
    EXPECT_EQ(3, writer.Count());
    ASSERT_EQ(0, writer.Close());

    VBase db;
    ASSERT_EQ(0, db.Open("Group", VBase::read));
    ASSERT_EQ(3, db.RecCount());
    char buffer[16];
    int length = 0;
    ASSERT_EQ(0, db.ReadRec(1, buffer, sizeof buffer, 0, &length));
    EXPECT_EQ("abc", std::string(buffer, static_cast<size_t>(length)));
    ASSERT_EQ(0, db.ReadRec(2, buffer, sizeof buffer, 0, &length));
    EXPECT_EQ(0, length);
    ASSERT_EQ(0, db.ReadRec(3, buffer, sizeof buffer, 3, &length));
    EXPECT_EQ(std::string("defgh\0\0\7", 8), std::string(buffer, static_cast<size_t>(length) + 3));

    testing::internal::CaptureStderr();
    EXPECT_EQ(ERR_VBASE_OPEN_PAF, writer.Open("missing/dir/Group"));
    testing::internal::GetCapturedStderr();
}

}  // namespace
