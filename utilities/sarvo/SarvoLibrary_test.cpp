// The built library lib/libsarvo.so: its exports, what it links, and its
// functions called from a grammar through the standardiser library.

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "bindings/stanlib/StanLibWrapper.h"
#include "common/TestScratch.h"
#include "utilities/shapes/ShapeTestSupport.h"

namespace {

// The build passes the directory in as a macro. The same path is loaded with dlopen and pasted
// unquoted into the nm and readelf command lines, so it must hold no blanks or shell characters.
const std::string kLibrary = std::string(CORVANE_LIB_DIR) + "/libsarvo.so";

std::string CommandOutput(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    // A line longer than 511 characters arrives in several pieces, and appending them joins it
    // again.
    char line[512];
    while (fgets(line, sizeof line, p)) out += line;
    pclose(p);
    return out;
}

TEST(SarvoLibrary, ExportsExactlyItsFunctionsAndLinksNoDeliverable) {
    // RTLD_NOW resolves every function reference while loading, so a missing dependency or
    // undefined function fails here and not at some later call.
    void* lib = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name : {"qzuValidateEmail", "qzuOpenList", "qzuSearchList", "qzuCloseList", "qzuPointInShape",
                             "qzuCountBoundaries", "qzuSortFile"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // dlsym on a handle also looks through the libraries that were loaded with it, so a null shows
    // that neither libsarvo nor its dependencies export these names.
    for (const char* name : {"qzuInit", "ShapeFileCloserThreadProc", "NextNameValue", "tcp_client", "InitSockets"})
        EXPECT_EQ(dlsym(lib, name), nullptr) << name;
    dlclose(lib);
    // Every defined dynamic symbol of the library, and what it needs.
    std::string symbols = CommandOutput("nm -D --defined-only " + kLibrary + " 2>/dev/null");
    std::set<std::string> exported;
    char name[256];
    for (const char* p = symbols.c_str(); *p;) {
        const char* end = strchr(p, '\n');
        std::string line(p, end ? (size_t)(end - p) : strlen(p));
        char kind;
        // An nm line reads address, kind, name. The address is skipped and not counted, so 2 means
        // that both kind and name were found. Kind T is a global function in the text section;
        // weak symbols, which nm marks W, stay out of the set.
        if (sscanf(line.c_str(), "%*s %c %255s", &kind, name) == 2 && kind == 'T') exported.insert(name);
        if (!end) break;
        p = end + 1;
    }
    // Comparing whole sets makes an added export fail as well as a lost one, so a new export must
    // be listed here too.
    EXPECT_EQ(exported, (std::set<std::string>{"qzuCloseList", "qzuCountBoundaries", "qzuOpenList",
                                                "qzuPointInShape", "qzuSearchList", "qzuSortFile",
                                                "qzuValidateEmail"}));
    std::string needed = CommandOutput("readelf -d " + kLibrary + " 2>/dev/null");
    EXPECT_EQ(needed.find("libwendle"), std::string::npos) << needed;
    EXPECT_EQ(needed.find("libmarrel"), std::string::npos) << needed;
}

// A grammar whose library section names sarvo numbers its input with a
// lookup list and finds the region of a fixed point.
TEST(SarvoLibrary, AGrammarCallsItThroughTheStandardiser) {
    TestScratch scratch;
    // The shape set is copied into the scratch directory because the run leaves regions.gos beside
    // it, which is checked at the end.
    std::string shp = shapetest::CopySet("regions", scratch.Dir()) + ".shp";
    std::string grammar = scratch.Write("sarvo_calls.grm",
                                       "\\OUTPUT_FIELDS DELIMITED \"#\"\n"
                                       "40 NUMBER\n40 REGION\n40 OPENED\n"
                                       "\\VARIABLES\nh\n"
                                       "\\DLL sarvo\nqzuOpenList\nqzuSearchList\nqzuPointInShape\n"
                                       "\\PRE_PARSE {\n"
                                       "  h = qzuOpenList(\"Name=grammar names\")\n"
                                       "  OPENED = qzuPointInShape(\"OpenShapeFile=" + shp + ";IndexPrecision=1;\")\n"
                                       "  NUMBER = qzuSearchList(h + \"\\t\" + INPUT + \"\\tInsertOnNotFound\")\n"
                                       "  REGION = qzuPointInShape(\"ShapeFile=" + shp +
                                       ";LatLong=-33.0,152.2;Fields=NAME,CODE;FieldNames=True;\")\n"
                                       "}\n");
    std::string config = scratch.Write("corvane.cfg", "StanRt/LogFile=" + scratch.Path("marrel.log") + "\n");
    setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
    StanLibWrapper stan;
    char error[256] = "";
    ASSERT_EQ(stan.Load(error), 0) << error;
    ASSERT_EQ(stan.stanPut_Properties("UseSockets", "False"), 0);
    int handle = 0;
    int rc = stan.stanOpen(grammar.c_str(), 0, &handle);
    if (rc != 0) {
        char text[512] = "";
        stan.stanGetErrorMessage(rc, text);
        FAIL() << rc << " " << text;
    }
    // The output holds NUMBER, REGION and OPENED, separated by #. OPENED is empty because opening
    // the shape file answers with no text.
    char out[2048] = "";
    ASSERT_EQ(stan.stanStan(handle, "ALPHA", out, sizeof out), 0);
    EXPECT_STREQ(out, "1\tALPHA\tNew#NAME=Overlap|CODE=404#");
    ASSERT_EQ(stan.stanStan(handle, "BETA", out, sizeof out), 0);
    EXPECT_STREQ(out, "2\tBETA\tNew#NAME=Overlap|CODE=404#");
    // The grammar opens the list by name again for each input, yet its entries last: ALPHA was
    // inserted as 1 and BETA as 2, so the second ALPHA finds 1 again and the New mark is gone.
    ASSERT_EQ(stan.stanStan(handle, "ALPHA", out, sizeof out), 0);
    EXPECT_STREQ(out, "1\tALPHA\t#NAME=Overlap|CODE=404#");
    EXPECT_EQ(stan.stanClose(handle), 0);
    EXPECT_TRUE(std::filesystem::exists(scratch.Path("regions.gos")));
    unsetenv("CORVANE_CONFIG_FILE");
}

}  // namespace
