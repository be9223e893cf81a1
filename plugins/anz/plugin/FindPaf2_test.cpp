#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/FindPaf2.h"
#include "plugins/anz/plugin/Geocodes.h"
#include "plugins/anz/plugin/PluginFrame.h"
#include "plugins/anz/testlib/SampleSets.h"

#include "common/TestScratch.h"
#include "common/strings/StringTemplates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A property's value read into a buffer of the given size, "<code>" when the read fails.
template <typename Read>
std::string PropertyText(int size, Read read) {
    std::string value(static_cast<size_t>(size), 'x');
    const int rc = read(value.data(), size);
    return rc ? "<" + std::to_string(rc) + ">" : std::string(value.c_str());
}

// A database over a written set and one searcher on it, made and released
// through the plug-in's exports.
struct Searcher {
    TestScratch scratch;
    IArfDb* db = nullptr;
    IArfSearcher* searcher = nullptr;

    explicit Searcher(const arfset::Set& set = samplesets::Australian(), const std::string& config = "") {
        // The defaults are read once for every searcher of the plug-in: the
        // first searcher after they are forgotten reads this configuration.
        const std::string path = scratch.Write("corvane.cfg", config);
        setenv("CORVANE_CONFIG_FILE", path.c_str(), 1);
        FindPaf2::ForgetConfiguredDefaults();
        const std::string dir = scratch.Path("arf");
        arfset::Write(set, dir);
        db = GetDb();
        char error[256] = "";
        EXPECT_EQ(0, db->Open(dir.c_str(), 1, error, 255)) << error;
        db->OpenCount() = 1;
        searcher = GetSearcher(db);
    }
    ~Searcher() {
        searcher->Release();
        db->Close();
        db->Release();
    }
    std::string Get(const std::string& name, int size = 4096) {
        return PropertyText(size, [&](char* value, int n) { return searcher->GetProperties(name.c_str(), value, n); });
    }
    int Put(const std::string& name, const std::string& value, std::string* error = nullptr) {
        char text[256] = "x";
        const int rc = searcher->PutProperties(name.c_str(), value.c_str(), text, sizeof(text));
        if (error)
            *error = text;
        return rc;
    }
};

std::string Other(const char* name, int size = 1024) {
    return PropertyText(size, [&](char* value, int n) { return GetOtherProperties(name, value, n); });
}

}  // namespace

TEST(FindPaf2, PropertyTablesAndValueChecks) {
    Searcher s;
    EXPECT_EQ("OutputFields", s.Get("PropertyName1"));
    EXPECT_EQ("GifCommonMinimumPercent", s.Get("propertyname79"));
    EXPECT_EQ("", s.Get("PropertyName80"));
    EXPECT_EQ("", s.Get("PropertyName0"));
    EXPECT_EQ("ComplianceType;String;AMAS;None", s.Get("PropertyInfo2"));
    EXPECT_EQ("AddressFilter;String;Postal;Streets;PointsOfInterest;", s.Get("PropertyInfo43"));
    EXPECT_EQ("", s.Get("PropertyInfo61"));
    EXPECT_EQ(0u, s.Get("Properties").find("OutputFields;PafEngineVersion;"));

    struct Case {
        const char* name;
        const char* value;
        int rc;
        const char* after;
    };
    const Case cases[] = {
        {"Delimiter", "|", 0, "|"},
        {"Delimiter", " ", ERR_PAF_PROPERTY_INVALID_VALUE, "|"},
        {"Delimiter", "a", ERR_PAF_PROPERTY_INVALID_VALUE, "|"},
        {"Delimiter", "7", ERR_PAF_PROPERTY_INVALID_VALUE, "|"},
        {"Delimiter", "||", ERR_PAF_PROPERTY_INVALID_VALUE, "|"},
        {"MaxAddressesReturned", " 12abc", 0, "12"},
        {"MaxAddressesReturned", "abc", ERR_PAF_PROPERTY_INVALID_VALUE, "12"},
        {"TimeLimit", "abc", 0, "0"},
        {"ReturnFormattedAddressOptions", "70000", 0, "4464"},
        {"ReturnFormattedAddressOptions", "  ", 0, ""},
        {"ReturnFormattedAddressOptions", "abc", ERR_PAF_PROPERTY_INVALID_VALUE, ""},
        {"ListSynonyms", "no", 0, "False"},
        {"ListSynonyms", "maybe", ERR_PAF_PROPERTY_INVALID_VALUE, "False"},
        {"TitleCaseFields", "AllButLocality", 0, "AllButLocality"},
        {"TitleCaseFields", "True", 0, "True"},
        {"TitleCaseFields", "false", 0, "False"},
        {"CharSet", "utf-8", 0, "Utf8"},
        {"CharSet", "", 0, "Windows1252"},
        {"CharSet", "latin1", ERR_PAF_PROPERTY_INVALID_VALUE, "Windows1252"},
        {"AddressFilter", "postal", 0, "Postal"},
        {"AddressFilter", "other", 0, ""},
        {"OutputType", "xml", 0, "XML"},
        {"PointsOfInterest", " Sights , ,../etc,Shops", 0, "Sights,Shops"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rc, s.Put(c.name, c.value)) << c.name << "=" << c.value;
        EXPECT_EQ(c.after, s.Get(c.name)) << c.name << "=" << c.value;
    }
    ASSERT_EQ(0, s.Put("ExpandStreetType", "True"));
    EXPECT_EQ("", s.Get("ExpandAbbreviations"));
    ASSERT_EQ(0, s.Put("ExpandAbbreviations", "yes"));
    EXPECT_EQ("True", s.Get("ExpandAbbreviations"));
    EXPECT_EQ(".", s.Get("OldPostcodeGif"));

    std::string error;
    EXPECT_EQ(ERR_PAF_PROPERTY_READ_ONLY, s.Put("PafCycle", "3", &error));
    EXPECT_EQ("Property doesn't exist: PafCycle", error);
    EXPECT_EQ(ERR_PAF_PROPERTY_UNKNOWN, s.Put("AllowDiffLengths", "3", &error));
    EXPECT_EQ("Property doesn't exist: AllowDiffLengths", error);

    s.Put("SearchPostcodes", "True");
    s.Put("SearchBorderLocalities", "False");
    ASSERT_EQ(0, s.Put("ComplianceType", "amas"));
    EXPECT_EQ("AMAS", s.Get("ComplianceType"));
    EXPECT_EQ("True", s.Get("SearchBorderLocalities"));
    EXPECT_EQ("False", s.Get("SearchPostcodes"));

    // A value longer than the buffer: 601, then LastResult gives it whole.
    EXPECT_EQ("<601>", s.Get("OutputFields", 20));
    EXPECT_EQ("537", s.Get("LastResultLength"));
    EXPECT_EQ(sAddressFieldNames, s.Get("LastResult"));
}

TEST(FindPaf2, FactsOfTheReferenceFile) {
    Searcher s;
    EXPECT_EQ("2024", s.Get("PafCycle"));
    EXPECT_EQ("3", s.Get("PafRelease"));
    EXPECT_EQ("", s.Get("PafDatabaseName"));
    EXPECT_EQ("Valid", s.Get("PafVersionStatus"));
    EXPECT_EQ("PAF V2024.3", s.Get("ArfVersionInfo"));
    EXPECT_EQ("PAF V2024.3", s.Get("PafVersionInfo"));
    EXPECT_EQ("03/2024", s.Get("SortPlanDate"));
    EXPECT_EQ("001", s.Get("BSP:2000"));
    EXPECT_EQ("305", s.Get("NPSP:2000"));
    EXPECT_EQ("305", s.Get("nsp:2000"));
    EXPECT_EQ("", s.Get("BSP:0"));
    EXPECT_EQ("", s.Get("GIFs"));
    EXPECT_EQ("False", s.Get("HaveTavroFormat"));

    // Geocode and points-of-interest files of the directory.
    const std::string dir = s.scratch.Path("arf");
    for (const char* name : {"Census.qzg", "Census_G.qzg", "Census_L.qzg", "Abs_L.qzg", "Census_SA1.hin",
                             "Census_MB.tin", "Sights_Poi.qzdb", "Sights_Poi_Kind.hin", "Other.txt"})
        arfset::WriteFile(arfset::Path(dir, name), "");
    EXPECT_EQ("Abs;Census", s.Get("GIFs"));
    EXPECT_EQ("Sights", s.Get("POIFiles"));
    EXPECT_EQ("Census.SA1;Census.MB", s.Get("GIFIndexes"));
    EXPECT_EQ("Sights.Kind", s.Get("POIIndexes"));
    EXPECT_EQ("Census.SA1;Census.MB;Sights.Kind", s.Get("GIFAndPOIIndexes"));
}

TEST(FindPaf2, ListsByPostcodeAndIdentifier) {
    Searcher s;
    char out[2048];
    // The localities and synonyms of a postcode, then the end of the list.
    ASSERT_EQ(0, s.searcher->GetAddress("\t2000", out, sizeof(out)));
    std::string first = out;
    ASSERT_EQ(0, s.searcher->GetNextAddress(out, sizeof(out)));
    std::string second = out;
    EXPECT_EQ(0u, first.find("NSW\t2000\tSUNNYVALE\t"));
    EXPECT_NE(std::string::npos, (first + second).find("\tV\tNORTH BEACH\t"));
    ASSERT_EQ(0, s.searcher->GetNextAddress(out, sizeof(out)));
    EXPECT_EQ('\t', out[0]);  // the end of the list begins with the delimiter

    s.Put("ListSynonyms", "False");
    ASSERT_EQ(0, s.searcher->GetAddress("\t2000", out, sizeof(out)));
    ASSERT_EQ(0, s.searcher->GetNextAddress(out, sizeof(out)));
    EXPECT_EQ('\t', out[0]);

    // An identifier: the one address, marked final.
    ASSERT_EQ(0, s.searcher->GetAddress("\t\t\t\t\t\t\t30000012", out, sizeof(out)));
    const std::vector<std::string> fields = SplitNoTrim(std::string(out), '\t');
    ASSERT_EQ(42u, fields.size());
    EXPECT_EQ("30000012", fields[7]);
    EXPECT_EQ("12", fields[8]);
    EXPECT_EQ("P", fields[22]);
    EXPECT_EQ("F", fields[25]);
    EXPECT_EQ("SUNNYVALE", fields[2]);
    // Not fitting: 601 and the result kept.
    EXPECT_EQ(ERR_PAF_BUFFER_TOO_SMALL, s.searcher->GetAddress("\t\t\t\t\t\t\t30000012", out, 10));
    EXPECT_EQ(std::to_string(std::string(s.Get("LastResult")).size()), s.Get("LastResultLength"));
    // A locality lists its streets.
    ASSERT_EQ(0, s.searcher->GetAddress("NSW\t2000\tSUNNYVALE", out, sizeof(out)));
    EXPECT_EQ("SMITH", SplitNoTrim(std::string(out), '\t')[3]);
}

TEST(FindPaf2, FormatsAddresses) {
    Searcher s;
    char out[256];
    ASSERT_EQ(0, s.searcher->FormatAddress("NSW\t2000\tSUNNYVALE\tSMITH\tST\t\t\t\t12\t\t\t\tU\t3", out, 0, sizeof(out)));
    EXPECT_STREQ("U 3  12 Smith St\nSUNNYVALE  NSW  2000", out);
    EXPECT_EQ(ERR_PAF_BUFFER_TOO_SMALL,
              s.searcher->FormatAddress("NSW\t2000\tSUNNYVALE\tSMITH\tST\t\t\t\t12", out, 0, 10));
    ASSERT_EQ(0, s.Put("Delimiter", "|"));
    ASSERT_EQ(0, s.searcher->FormatAddress("NSW|2000|SUNNYVALE|SMITH|ST", out, LineOptions::OneLine, sizeof(out)));
    EXPECT_STREQ("Smith St, SUNNYVALE  NSW  2000", out);
}

TEST(FindPaf2, ErrorDescriptions) {
    Searcher s;
    char text[64];
    s.searcher->GetErrorDescription(text, ERR_PAF_VERSION_OPEN, 10);
    EXPECT_STREQ("Cannot op", text);
    std::strcpy(text, "kept");
    s.searcher->GetErrorDescription(text, ERR_PAF_VERSION_OPEN, 1);
    EXPECT_STREQ("kept", text);
    s.searcher->GetErrorDescription(text, 649, sizeof(text));
    const std::string a = text;
    s.searcher->GetErrorDescription(text, 651, sizeof(text));
    EXPECT_EQ(a, text);
    s.searcher->GetErrorDescription(text, ERR_PAF_BUFFER_TOO_SMALL, sizeof(text));
    EXPECT_STREQ("Buffer too small to hold result", text);
    // A code nobody here knows: no text, unless the geocode library is bound
    // and gives one.
    VarleyUnload();
    s.searcher->GetErrorDescription(text, 123456, sizeof(text));
    EXPECT_STREQ("", text);
    char loadError[256] = "";
    ASSERT_EQ(0, VarleyLoad(loadError, sizeof(loadError))) << loadError;
    s.searcher->GetErrorDescription(text, 123456, sizeof(text));
    EXPECT_STREQ("unknown error 123456", text);
}

// Defaults come from the configuration, read once for every searcher of the
// loaded plug-in.
TEST(FindPaf2, DefaultsFromTheConfiguration) {
    Searcher s(samplesets::Australian(),
               "TavroSvr/TimeLimit=9\nTavroSvr/Output Type=XML\nTavroSvr/AllowDiffLengths=2\n"
               "TavroSvr/Properties/Delimiter=|\nTavroSvr/Properties/ListSynonyms=No\n"
               "TavroSvr/Properties/Nonsense=1\n");
    // Read again (an earlier searcher of this process read the file already);
    // at the end the defaults of an empty file for the searchers that follow.
    FindPaf2* first = dynamic_cast<FindPaf2*>(s.searcher);
    first->ReadPropertiesFromRegistry(true);
    struct Afresh {
        Searcher& s;
        ~Afresh() {
            s.scratch.Write("corvane.cfg", "");
            dynamic_cast<FindPaf2*>(s.searcher)->ReadPropertiesFromRegistry(true);
        }
    } afresh{s};
    EXPECT_EQ("9", s.Get("TimeLimit"));
    EXPECT_EQ("XML", s.Get("OutputType"));
    EXPECT_EQ("|", s.Get("Delimiter"));
    EXPECT_EQ("False", s.Get("ListSynonyms"));
    const FindPaf2* searcher = dynamic_cast<FindPaf2*>(s.searcher);
    EXPECT_EQ(1, searcher->Options().aiAllowedDifferences[2]);
    EXPECT_EQ(0, searcher->Options().aiAllowedDifferences[1]);

    // A later searcher takes the same settings, whatever the file says now.
    s.scratch.Write("corvane.cfg", "TavroSvr/TimeLimit=3\n");
    IArfSearcher* second = GetSearcher(s.db);
    char value[16];
    ASSERT_EQ(0, second->GetProperties("TimeLimit", value, sizeof(value)));
    EXPECT_STREQ("9", value);
    second->Release();
}

// Properties that need no searcher, through the plug-in's export.
TEST(FindPaf2, PluginWideProperties) {
    EXPECT_EQ("<601>", Other("PafLibVersion", 10));
    EXPECT_EQ("5.10.303.4", Other("PafLibVersion", 11));
    EXPECT_EQ(0u, Other("pafengineversion").find("5.10.303.4"));
    EXPECT_EQ(537u, Other("OutputFields").size());
    EXPECT_EQ("", Other("Barcode:1234567"));
    EXPECT_EQ("", Other("Barcode:1234567A"));
    EXPECT_EQ(37u, Other("Barcode:12345678").size());
    EXPECT_EQ(37u, Other("Barcode2:1234567811").size());
    EXPECT_EQ("", Other("Barcode3:1234567811"));
    EXPECT_EQ("", Other("Barcode3:5643911159N123456789"));
    EXPECT_EQ(52u, Other("Barcode3:5643911159N12345678").size());
    EXPECT_EQ(Other("Barcode2:5643911162CABC"), Other("Barcode3:5643911162cABC"));
    EXPECT_EQ("", Other("NoSuchProperty"));

    TestScratch scratch;
    scratch.Write("PAF.ver", "DatabaseName=NZ PAF\nPafCycle=0\nPafRelease=0\n");
    EXPECT_EQ("NZ PAF", Other(("ArfVersion:" + scratch.Dir()).c_str()));
    scratch.Write("PAF.ver", "PafCycle=7\nPafRelease=1\n");
    EXPECT_EQ("PAF V7.1", Other(("ArfVersion:" + scratch.Dir()).c_str()));
    // The status of a set's directory: valid while its version file reads.
    EXPECT_EQ("Valid", Other(("arfstatus:" + scratch.Dir()).c_str()));
    EXPECT_EQ(0u, Other(("ArfStatus:" + scratch.Dir() + "/none").c_str()).rfind("Invalid (", 0));
    EXPECT_EQ("", Other(("ArfVersion:" + scratch.Dir() + "/none").c_str()));
    const std::string config = scratch.Write("corvane.cfg", "PafDir=" + scratch.Dir() + "\n");
    setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
    EXPECT_EQ("PAF V7.1.", Other("PafVersionInfo"));
}

TEST(FindPaf2, ObjectCountsAndTheErrorLog) {
    EXPECT_EQ(1, CanUnloadNow());
    IArfDb* db = GetDb();
    EXPECT_EQ(0, CanUnloadNow());
    db->Release();
    EXPECT_EQ(1, CanUnloadNow());
    {
        Searcher s;
        EXPECT_EQ(0, CanUnloadNow());
    }
    EXPECT_EQ(1, CanUnloadNow());

    LogArfError(0, nullptr, nullptr);  // a failure an earlier test logged is forgotten
    testing::internal::CaptureStderr();
    LogArfError(627, "version doesn't match. ", "/a");
    LogArfError(628, "cannot open PAF.ver. ", "/b");
    LogArfError(0, "", "");
    LogArfError(628, "cannot open PAF.ver. ", nullptr);
    EXPECT_EQ("ARF error 627: version doesn't match. /a\nARF error 628: cannot open PAF.ver. \n",
              testing::internal::GetCapturedStderr());
}
