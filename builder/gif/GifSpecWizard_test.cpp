// The GIF spec file made by questions, read back by the spec file reader.

#include <gtest/gtest.h>

#include <string>

#include "builder/frame/BuilderTestSupport.h"
#include "builder/gif/GifIndexTools.h"
#include "builder/gif/GifSpec.h"
#include "builder/gif/GifSpecWizard.h"
#include "builder/gif/testlib/GifBuildTestSupport.h"

namespace {

std::string Input(int lines) {
    std::string raw = "Dpid,Lat,Name\n";
    for (int i = 0; i < lines; ++i)
        raw += std::to_string(30000000 + i) + ",-33." + std::to_string(100000 + i * 7) + ",Place " + std::to_string(i) + "\n";
    return raw;
}

}  // namespace

// A new spec: the level answer "point" is asked again, the types follow the
// input, a renamed field, meta data; the end of input saves nothing.
TEST(GifSpecWizard, NewSpecByQuestions) {
    BuilderScratch scratch;
    WriteTextFile("raw.txt", Input(12));
    const std::string answers =
        "new.ini\nGeo\nraw.txt\ny\n,\n0\ny\n\n\n\npoint\nPoint\n\n\nDpid\ny\ny\n\n\n\n\nLabel\n\n\nSource=x\n\ny\nn\nn\nn\n";
    std::string out;
    {
        ConsoleAnswers console(answers);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(EditGifSpecFile(), 0);
        testing::internal::GetCapturedStderr();
        out = testing::internal::GetCapturedStdout();
    }
    EXPECT_NE(out.find("Invalid response. Please re-enter\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Changes saved to file: new.ini"), std::string::npos) << out;
    GifSpec spec;
    testing::internal::CaptureStderr();
    ASSERT_EQ(spec.Read("new.ini"), 0) << testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(spec.OutputFile, "Geo");
    EXPECT_EQ(spec.PrimaryKeyField, 1);
    EXPECT_EQ(spec.Fields[0].Type, GifFieldType_Int);
    EXPECT_EQ(spec.Fields[0].WidthParam, 8);
    EXPECT_EQ(spec.Fields[1].Type, GifFieldType_SignedFixedFloat);
    EXPECT_EQ(spec.Fields[1].Precision, 6);
    EXPECT_EQ(spec.Fields[2].Type, GifFieldType_Char);
    EXPECT_EQ(spec.Fields[1].Grouping, 1);
    EXPECT_EQ(spec.Fields[2].Grouping, 2);
    EXPECT_EQ(spec.Fields[2].OutputName, "Label");
    EXPECT_EQ(spec.MetaData, std::vector<std::string>{"Source=x"});
    EXPECT_TRUE(spec.Indexes.empty());

    // Cancelled part way: the file stays as it was.
    const std::string before = TestScratch::ReadAll("new.ini");
    ConsoleAnswers console("new.ini\nOther\n");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(EditGifSpecFile(), 0);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(TestScratch::ReadAll("new.ini"), before);
}

// Nine lines leave the types as they were; fields named together form one
// group only when no other group lies between them.
TEST(GifSpecWizard, TypesAndGroupings) {
    BuilderScratch scratch;
    WriteTextFile("raw.txt", Input(9));
    GifSpec spec;
    snprintf(spec.Path, sizeof spec.Path, "raw.txt");
    spec.Delimiter = ',';
    spec.FieldNamesOnFirstLine = true;
    spec.FieldCount = 3;
    spec.FieldNames = {"Dpid", "Lat", "Name"};
    spec.Fields.resize(3);
    spec.PrimaryKeyField = 1;
    spec.Fields[1].Grouping = spec.Fields[2].Grouping = 1;
    EXPECT_TRUE(DetectFieldTypes(spec));
    EXPECT_EQ(spec.Fields[1].Type, 0);
    WriteTextFile("raw.txt", Input(10));
    EXPECT_TRUE(DetectFieldTypes(spec));
    EXPECT_EQ(spec.Fields[0].Type, GifFieldType_Int);

    spec.FieldCount = 4;
    spec.FieldNames = {"A", "B", "C", "D"};
    spec.Fields.assign(4, GifSpecField());
    spec.PrimaryKeyField = 0;
    for (int g = 0; g < 4; ++g) spec.Fields[static_cast<size_t>(g)].Grouping = g + 1;
    ConsoleAnswers console("A, C\nA,B\n\n");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(AskFieldGroupings(spec));
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    // "A, C" around B: two groups; then "A,B" together.
    EXPECT_EQ(spec.Fields[0].Grouping, 1);
    EXPECT_EQ(spec.Fields[1].Grouping, 1);
    EXPECT_EQ(spec.Fields[2].Grouping, 2);
    EXPECT_EQ(spec.Fields[3].Grouping, 3);
}
