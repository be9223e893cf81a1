/*
 * Checks the address-file upload service at two levels: helper functions called directly on
 * scratch files, then a running server addressed over HTTP. In the server tests, Start installs
 * the grammars, writes the configuration, launches the program and connects the client, so it has
 * to come before the first Upload. Upload wraps its parts with FormBody, and the reply is compared
 * as text or, for archives and base64, unpacked by a python3 script. WorkDirectories then shows
 * whether a request left customer data behind. The directory tests point the global
 * gsVarnelTempDir at a scratch folder and put it back on their last line.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "common/TestScratch.h"
#include "common/zip/ZipArchive.h"
#include "service/testlib/SelvaneTestSupport.h"
#include "service/batch/TempDirectory.h"
#include "service/varnel/MultipartNames.h"
#include "service/varnel/Varnel.h"
#include "service/varnel/VarnelFiles.h"
#include "service/varnel/VarnelReplies.h"
#include "service/varnel/VarnelReports.h"
#include "service/varnel/VarnelStandardise.h"

namespace {

namespace fs = std::filesystem;
using selvanetest::HttpClient;
using selvanetest::HttpReply;
using selvanetest::Selvane;

// A zip archive of the named entries, written by python3's zipfile.
std::string MakeZip(const TestScratch& scratch, const std::string& entries) {
    // The name is fixed and mode 'w' overwrites it, so one scratch directory can serve several
    // calls: the bytes are read back before the next archive is written.
    std::string path = scratch.Path("made.zip");
    // The entries become lines of a Python script inside a double-quoted shell argument. They must
    // therefore use single quotes and no shell characters such as $ or a backtick; a \\n in the
    // C++ text arrives in Python as the escape \n.
    std::string command = "python3 -c \"import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n" +
                          entries + "\nz.close()\" " + path;
    // An ASSERT cannot be used in a function that returns a value, so a failed python3 run is only
    // recorded here and the caller goes on with whatever could be read.
    EXPECT_EQ(system(command.c_str()), 0);
    return TestScratch::ReadAll(path);
}

TEST(MultipartNames, PartHeadersOfABrowserBody) {
    // Each part tests a different header form: a plain field, a lower-case header with filename
    // before name and an escaped quote and semicolon inside the quotes, then unquoted values. The
    // content line starting with two dashes must not end its part, and the part after the closing
    // boundary must not be counted.
    const std::string body =
        "------WebKitFormBoundaryAb\r\nContent-Disposition: form-data; name=\"resultFormat\"\r\n\r\nzip\r\n"
        "------WebKitFormBoundaryAb\r\ncontent-disposition: form-data; filename=\"a \\\"q\\\";b.CSV\"; name=\"file\"\r\n"
        "Content-Type: text/csv\r\n\r\nName,Street\r\n--not a boundary\r\n"
        "------WebKitFormBoundaryAb\r\nContent-Disposition: form-data; name=x; filename=book.xlsx\r\n\r\n\r\n"
        "------WebKitFormBoundaryAb--\r\n"
        "------WebKitFormBoundaryAb\r\nContent-Disposition: form-data; name=\"after\"\r\n\r\n";
    // The boundary is passed as the Content-Type header gives it; in the body each delimiter line
    // has two more dashes in front, six in all here.
    std::vector<MultipartPartNames> parts = ReadMultipartNames(body, "----WebKitFormBoundaryAb");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].name, "resultFormat");
    EXPECT_FALSE(parts[0].hasFileName);
    EXPECT_EQ(parts[1].name, "file");
    EXPECT_EQ(parts[1].fileName, "a \"q\";b.CSV");
    EXPECT_EQ(parts[2].fileName, "book.xlsx");
    EXPECT_EQ(MultipartBoundary("multipart/form-data; boundary=\"x y\""), "x y");
    EXPECT_EQ(MultipartBoundary("multipart/form-data"), "");
    // A body that breaks off inside the header, right after "name=", still yields its one part and
    // must not run past the end.
    EXPECT_TRUE(ReadMultipartNames("--b\r\nContent-Disposition: form-data; name=", "b").size() == 1);
}

// Each case gives an upload, the bound on its unpacked size, and the expected status; 0 means the
// single entry was written to the target. The folder entry in the third case counts as a file of
// its own, so a folder with one file is already too many. In the fourth case 5000 bytes meet a
// bound of 4999, although the compressed archive is far smaller than that.
TEST(VarnelZip, UploadedArchivesAreCheckedBeforeSaving) {
    TestScratch scratch;
    struct Case {
        std::string upload;
        unsigned long long bound;
        int status, code;
        const char* message;
    } cases[] = {
        {MakeZip(scratch, "z.writestr('in/a.csv','Name,Street\\nx,1 A St\\n')"), 1000, 0, 0, ""},
        {MakeZip(scratch, "pass"), 1000, 400, 26207, "The uploaded ZIP file contains no files"},
        {MakeZip(scratch, "z.writestr('d/','')\nz.writestr('d/a.txt','x')"), 1000, 400, 26207,
         "The uploaded ZIP file contains too many files"},
        {MakeZip(scratch, "z.writestr('a.csv','x'*5000)"), 4999, 400, 26207, "Cannot extract file from ZIP file"},
        {"PK\x03\x04garbage", 1000, 400, 26207, "Invalid uploaded ZIP file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string target = scratch.Path("Input.txt");
        // Without this the file extracted by the first case would still be there and the later
        // checks that nothing was written would fail.
        fs::remove(target);
        int code = 0;
        std::string message;
        EXPECT_EQ(ExtractUploadedZip(target, c.upload, c.bound, code, message), c.status);
        if (c.status) {
            EXPECT_EQ(code, c.code);
            EXPECT_EQ(message, c.message);
            // A refused archive must leave no partial output behind, even when the failure comes
            // during extraction.
            EXPECT_FALSE(fs::exists(target));
        } else {
            EXPECT_EQ(TestScratch::ReadAll(target), "Name,Street\nx,1 A St\n");
        }
    }
}

TEST(VarnelReplies, ResultFilesAndTheirArchive) {
    TestScratch scratch;
    std::string dir = scratch.Dir() + "/";
    scratch.Write("Input.txt", "in");
    scratch.Write("Report.ini", "[File]\n");
    scratch.Write("Output.txt", "Name,QZ_address1\nx,1 A ST\n");
    scratch.Write("Empty.CSV", "");
    scratch.Write("Summary.html", "<p>");
    // The two working files, Input.txt and Report.ini, are not results. The comparison also fixes
    // the order of the names, on which the multipart and base64 checks below rely for the first
    // file.
    EXPECT_EQ(VarnelResultFiles(dir), (std::vector<std::string>{"Empty.CSV", "Output.txt", "Summary.html"}));
    EXPECT_STREQ(VarnelContentType("Empty.CSV"), "text/csv");
    EXPECT_STREQ(VarnelContentType("a.HTM"), "text/html");
    EXPECT_STREQ(VarnelContentType("noext"), "application/octet-stream");
    // The dot belongs to the directory name here, so only the last path component may supply an
    // extension.
    EXPECT_STREQ(VarnelContentType("a.txt/b"), "application/octet-stream");

    std::string boundary;
    std::string body = VarnelMultipartBody(dir, 1, boundary);
    EXPECT_EQ(boundary.size(), 41u);
    // rfind with position 0 can match only at the start, so this is a prefix test; the same idiom
    // is used throughout these tests.
    EXPECT_EQ(body.rfind("\r\n--" + boundary + "\r\nContent-Type: application/json\r\n\r\n{\"result\":{\"recordCount\":1}}", 0), 0u);
    // An empty file keeps its part: the header line ends, a blank line follows, and the next
    // delimiter's line break comes at once, which makes three line breaks in a row.
    EXPECT_NE(body.find("Content-Type: text/csv\r\nContent-Disposition: attachment; filename=Empty.CSV;\r\n\r\n\r\n--"),
              std::string::npos);
    EXPECT_EQ(body.find("Input.txt"), std::string::npos);
    EXPECT_EQ(body.find("Report.ini"), std::string::npos);
    // The closing delimiter is the boundary plus eight characters: a line break and two dashes
    // before it, two dashes and a line break after it.
    EXPECT_EQ(body.substr(body.size() - boundary.size() - 8), "\r\n--" + boundary + "--\r\n");
    EXPECT_EQ(VarnelBase64MultiBody(dir, 1).rfind("{\"result\":{\"recordCount\":1,\"files\":[{\"name\":\"Empty.CSV\",\"data\":\"\"}", 0), 0u);

    std::string error;
    // The archive is written into the very directory it packs, so it must not take itself in; the
    // entry count below would show that.
    ASSERT_EQ(ZipWorkDirectory(dir, dir + "Output.zip", error), 0) << error;
    ZipMemoryReader reader;
    std::string archive = TestScratch::ReadAll(dir + "Output.zip");
    ASSERT_TRUE(reader.Open(archive.data(), archive.size()));
    // The empty file is left out of the archive.
    ASSERT_EQ(reader.EntryCount(), 2);
    std::string bytes;
    // With the empty file gone, Output.txt moves up to entry 0. The last argument leaves ample
    // room for its few bytes.
    ASSERT_TRUE(reader.Extract(0, bytes, 1000));
    EXPECT_EQ(bytes, "Name,QZ_address1\nx,1 A ST\n");
}

TEST(VarnelReports, SpecificationOfTheOptions) {
    FileFormat output;
    output.path = "/w/d/Output.txt";
    output.delimiter = ',';
    output.qualifier = '"';
    // The line break inside the name would split a line of the ini text and could start a key of
    // its own; the expected text has plain "Name", and the control character in ListName below
    // disappears likewise.
    output.fieldNames = {"Na\r\nme", "QZ_bsp"};
    output.fieldSizes = {7, 3};
    // The four facts reappear in the expected text as PafVersion, CertifiedDate, SoftwareVersion
    // and ProcessDate, in that order; the empty one still gets its key.
    VarnelLibraryFacts facts{".", "", "5.10", "01/02/2026"};
    VarnelJobOptions options;
    options.MatchingReport = true;
    options.ListName = "L\x01ist";
    // The whole text is compared, so the order of keys and sections counts too. Delimiter and
    // qualifier are written as decimal codes, 44 for the comma and 34 for the double quote, and
    // the output directory is the path up to its last slash.
    EXPECT_EQ(VarnelReportSpec(output, options, facts),
              "[File]\nPath=/w/d/Output.txt\nDelimiter=44\nQualifier=34\nFieldNamesOnFirstLine=True\nFields=2\n"
              "Field1Name=Name\nField1Size=7\nField2Name=QZ_bsp\nField2Size=3\nBspField=QZ_bsp\nStateField=QZ_state\n"
              "DpidField=QZ_barcode37\nAmendedField=QZ_flagString\n[Output]\nOutputDirectory=/w/d/\n"
              "[MatchingReport]\nPafVersion=.\nProcessDate=01/02/2026\nCertifiedDate=\nSoftwareName=QZ Varnel Web\n"
              "SoftwareVersion=5.10\nListProcessor=\nListName=List\nListOwner=\n"
              "[FileProcessing]\nSortByBsp=False\nSortIntoBdt=False\nSortIntoStates=False\n");
    // Starting from fresh options drops the matching report, so the manifest section stands alone
    // before [FileProcessing]. As LettersPerTray is not set, WeightOfLetter must follow the
    // section name directly.
    options = VarnelJobOptions();
    options.ManifestReport = true;
    options.WeightOfLetter = 12.5;
    options.State = "VIC";
    std::string text = VarnelReportSpec(output, options, facts);
    EXPECT_NE(text.find("[ManifestReport]\nWeightOfLetter=12.5\nState=VIC\nCustomerName=\nJobNumber=\n[FileProcessing]"),
              std::string::npos)
        << text;
    // A whole number is written without decimals, 20 and not 20.0, and a tray size that is set
    // goes in front of the weight.
    options.WeightOfLetter = 20;
    options.LettersPerTray = 300;
    text = VarnelReportSpec(output, options, facts);
    EXPECT_NE(text.find("LettersPerTray=300\nWeightOfLetter=20\n"), std::string::npos) << text;
    // The last two parts of a four-part version are dropped; a text with only two parts has
    // nothing left and gives an empty string.
    EXPECT_EQ(ShortVersion("5.10.89.4"), "5.10");
    EXPECT_EQ(ShortVersion("5.10"), "");
}

// An embedded qualifier is doubled before the value is enclosed, so a"b becomes "a""b". An empty
// value stays bare unless quoting is forced, and a qualifier of 0 leaves even a value with a comma
// as it is.
TEST(VarnelFields, QuotingAndTrueTexts) {
    EXPECT_EQ(QuoteField(L"a\"b", L'"', false), L"\"a\"\"b\"");
    EXPECT_EQ(QuoteField(L"", L'"', false), L"");
    EXPECT_EQ(QuoteField(L"", L'"', true), L"\"\"");
    EXPECT_EQ(QuoteField(L"a,b", 0, false), L"a,b");
    for (const char* yes : {"true", "ON", "1"}) EXPECT_TRUE(IsTrueText(yes)) << yes;
    // The accepted words are compared as whole texts, not as numbers or prefixes: "01" and "truex"
    // are both false.
    for (const char* no : {"", "yes", "01", "truex"}) EXPECT_FALSE(IsTrueText(no)) << no;
    EXPECT_EQ(ToBase36(0), "0");
    EXPECT_EQ(ToBase36(36), "10");
    // 1295 is 35 * 36 + 35, the largest value that fits in two digits, and shows that the digits
    // above 9 are lower-case letters.
    EXPECT_EQ(ToBase36(1295), "zz");
}

TEST(VarnelFiles, WorkDirectoriesArePrivateAndNewFilesNeverReplace) {
    TestScratch scratch;
    std::string saved = gsVarnelTempDir;
    // The base does not exist yet; creating the first work directory has to make it as well.
    gsVarnelTempDir = scratch.Dir() + "/base/";
    std::string dir;
    // The slash in the user name must not open a further directory level; the prefix check below
    // expects it as an underscore.
    ASSERT_TRUE(CreateVarnelWorkDirectory("a/b", dir));
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    // Uploaded addresses are customer data, so only the owner may enter the directory.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(dir.rfind(gsVarnelTempDir + "a_b_", 0), 0u) << dir;
    EXPECT_TRUE(SaveUploadedFile(dir + "Input.txt", "x", 1));
    // Saving to an existing name has to fail and not overwrite the first upload.
    EXPECT_FALSE(SaveUploadedFile(dir + "Input.txt", "y", 1));
    // The link's target does not exist, so a save that followed the link would create it outside
    // the work directory. Checking both the result and the missing target covers that.
    fs::create_symlink(scratch.Path("elsewhere"), dir + "Link.txt");
    EXPECT_FALSE(SaveUploadedFile(dir + "Link.txt", "y", 1));
    EXPECT_FALSE(fs::exists(scratch.Path("elsewhere")));
    // A base that others may write to, or a link, is refused.
    chmod(gsVarnelTempDir.c_str(), 0777);
    EXPECT_FALSE(CreateVarnelWorkDirectory("u", dir));
    // The mode is put right again so that the next refusal can only come from the link.
    chmod(gsVarnelTempDir.c_str(), 0700);
    fs::create_directory_symlink(gsVarnelTempDir, scratch.Path("linked"));
    // A path ending in a slash normally resolves to the link's target, so the refusal has to hold
    // in this spelling as well.
    gsVarnelTempDir = scratch.Path("linked") + "/";
    EXPECT_FALSE(CreateVarnelWorkDirectory("u", dir));
    gsVarnelTempDir = saved;
}

// Whether a directory is in use is told by the lock held on it, not by its age: all three are
// equally new here, and only the one whose descriptor stays open may survive the sweep.
TEST(VarnelFiles, StaleWorkDirectoriesAreRemovedAndLiveOnesKept) {
    TestScratch scratch;
    std::string saved = gsVarnelTempDir;
    gsVarnelTempDir = scratch.Dir() + "/base/";
    std::string stale, staleAnonymous, live;
    int staleLock = -1, anonymousLock = -1, liveLock = -1;
    // The third argument receives the descriptor that holds the lock; as long as it is open the
    // directory counts as live.
    ASSERT_TRUE(CreateVarnelWorkDirectory("ann", stale, &staleLock));
    ASSERT_TRUE(CreateVarnelWorkDirectory("", staleAnonymous, &anonymousLock));
    ASSERT_TRUE(CreateVarnelWorkDirectory("", live, &liveLock));
    ASSERT_TRUE(SaveUploadedFile(stale + "Input.txt", "addresses", 9));
    ASSERT_TRUE(SaveUploadedFile(staleAnonymous + "Input.txt", "addresses", 9));
    ASSERT_TRUE(SaveUploadedFile(live + "Input.txt", "addresses", 9));
    close(staleLock);  // their service was killed
    close(anonymousLock);
    // Not work directories: other names, and a file of the pattern.
    fs::create_directories(gsVarnelTempDir + "keep_me");
    // This name is one character short in both its time part and its random part, so it does not
    // fit the pattern of generated names.
    fs::create_directories(gsVarnelTempDir + "x_t0ab12c_Ab3dE");
    // This name does fit the pattern but belongs to a regular file, and the sweep takes
    // directories only.
    scratch.Write("base/y_t0ab12c1_Ab3dE9", "a file");
    EXPECT_EQ(RemoveStaleWorkDirectories(), 2u);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(staleAnonymous));
    EXPECT_TRUE(fs::exists(live + "Input.txt"));
    for (const char* kept : {"keep_me", "x_t0ab12c_Ab3dE", "y_t0ab12c1_Ab3dE9"})
        EXPECT_TRUE(fs::exists(gsVarnelTempDir + kept)) << kept;
    {
        // The owner removes the live directory with its contents when the block ends, as happens
        // at the end of a request.
        TempDirectory owner(live, liveLock);
    }
    EXPECT_FALSE(fs::exists(live));
    gsVarnelTempDir = saved;
}

// --- through a running selvane -------------------------------------------------

const std::string kGrammars = std::string(CORVANE_SOURCE_DIR) + "/grammars";
const char kBoundary[] = "----WebKitFormBoundary7MA4YWxkTrZu0gW";

// An empty fileName makes the part an ordinary form field, and type is then not used.
struct Part {
    std::string name, value, fileName, type;
};

// A body as a browser's form sends it.
std::string FormBody(const std::vector<Part>& parts) {
    // Names and values are put in as they are, without escaping, so a test must not use quotes or
    // line breaks in a name, nor the boundary in a value.
    std::string body;
    for (const Part& p : parts) {
        body += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + p.name + "\"";
        if (!p.fileName.empty()) body += "; filename=\"" + p.fileName + "\"\r\nContent-Type: " + p.type;
        body += "\r\n\r\n" + p.value + "\r\n";
    }
    return body + "--" + kBoundary + "--\r\n";
}

// The form field has to be called "file"; the file name decides how the service treats the
// content, so tests for archives and workbooks pass their own.
Part File(const std::string& bytes, const std::string& name = "addresses.csv") {
    return {"file", bytes, name, "text/csv"};
}

// Postcodes repeat and suburbs carry their state, as discovery needs to
// take them for address fields.
const char kCsv[] =
    "Name,Street,Suburb,Postcode\r\n"
    "Ann Lee,12 Smith Street,Surry Hills NSW,2010\r\n"
    "Bo Tran,5 George Rd,Parramatta NSW,2150\r\n"
    "Cy Ng,PO Box 123,Surry Hills NSW,2010\r\n"
    "Di Roe,7 Ocean View Dr,Parramatta NSW,2150\r\n"
    "Ed Fox,88 High St,Surry Hills NSW,2010\r\n";

// Gives each test its own scratch directory, server and client. Nothing is started by the fixture
// itself, so a test can first prepare the work directory or alter a grammar and then call Start.
class VarnelServerTest : public testing::Test {
  protected:
    // The grammar folder as ./run.sh and the README install it: grammars/anz
    // serves validation, standardising and the upload batch alike.
    void InstallGrammars() {
        // A folder already in place is kept, which lets a test install the grammars, change one
        // and then call Start without losing the change.
        if (fs::exists(scratch.Path("grammars/anz"))) return;
        std::string command = kGrammars + "/../scripts/install_grammars.sh " + scratch.Path("grammars");
        ASSERT_EQ(system(command.c_str()), 0) << command;
    }
    void Start(const std::string& extra = "", const std::string& program = SELVANE_PATH) {
        InstallGrammars();
        // Paths for grammars, log and work directories all lie in the scratch directory, so tests
        // do not share state; a test's own settings come last.
        server.Config("StanRt/GrammarPath=" + scratch.Path("grammars/anz") + "\nStanRt/LogFile=" +
                      scratch.Path("marrel.log") + "\nSelvane/WorkDir=" + WorkDir() + "\n" + extra);
        ASSERT_TRUE(server.Start({}, false, program)) << server.Err();
        client.Connect(server.port);
    }
    std::string WorkDir() const { return scratch.Path("work"); }
    HttpReply Upload(const std::vector<Part>& parts, const std::string& query = "") {
        HttpReply r = client.Post("/rest/varnel" + query, FormBody(parts),
                                  std::string("multipart/form-data; boundary=") + kBoundary);
        // The server may close the connection after refusing a body. Connecting again here lets
        // the test go on with its next upload.
        if (r.closed) client.Connect(server.port);
        return r;
    }
    // python3's reading of a reply body kept in a file: what the script prints.
    std::string Python(const std::string& bytes, const std::string& script) {
        std::string data = scratch.Write("reply.bin", bytes);
        std::string code = scratch.Write("read.py", "import sys, json, zipfile, io, base64\ndata = open(sys.argv[1], 'rb').read()\n" + script);
        std::string out = scratch.Path("python.out");
        // Error output goes to the same file, so a Python traceback appears in the failure message
        // below.
        std::string command = "python3 " + code + " " + data + " > " + out + " 2>&1";
        int status = system(command.c_str());
        std::string text = TestScratch::ReadAll(out);
        EXPECT_EQ(status, 0) << text;
        return text;
    }
    // Work directories left; the one of a request goes just after its reply.
    size_t WorkDirectories() const {
        // Polls up to 100 times, 20 ms apart, so about two seconds, and stops early once nothing
        // is left. A directory that stays is reported by the count of the last pass.
        size_t n = 0;
        for (int wait = 0; wait < 100; ++wait) {
            std::error_code ec;
            n = 0;
            // A base that cannot be opened, for instance because no request has created it yet,
            // sets ec and counts as empty.
            for (auto it = fs::directory_iterator(WorkDir(), ec); !ec && it != fs::directory_iterator(); ++it) ++n;
            if (n == 0) break;
            usleep(20000);
        }
        return n;
    }
    // The order of these members matters: the server is built from the scratch directory's path,
    // and as members are destroyed in reverse, client and server go before the files they use.
    TestScratch scratch;
    Selvane server{scratch.Dir()};
    HttpClient client;
};

void ExpectError(const HttpReply& r, int status, int code, const std::string& message) {
    EXPECT_EQ(r.status, status) << r.body;
    // The complete body is compared, so the message must be given as it stands in the JSON, with
    // no characters that would need escaping.
    EXPECT_EQ(r.body, "{\"error\":{\"code\":" + std::to_string(code) + ",\"message\":\"" + message + "\"}}");
}

TEST_F(VarnelServerTest, MalformedUploadsAreRefusedAndLeaveNoWorkDirectory) {
    Start("Selvane/MaxUploadBytes=20000\n");
    HttpReply r = client.Post("/rest/varnel", "{\"file\":\"x\"}", "application/json");
    ExpectError(r, 400, 26023, "Expecting multipart/form-data POST body");
    ExpectError(Upload({{"resultFormat", "zip", "", ""}}), 400, 26023, "No input file provided");
    // A body that never opens or closes a part is answered, not waited on.
    for (const char* body : {"garbage without a boundary line", "------WebKitFormBoundary7MA4YWxkTrZu0gW\r\n"}) {
        r = client.Request("POST", "/rest/varnel", body, std::string("multipart/form-data; boundary=") + kBoundary,
                           {}, 10);
        EXPECT_EQ(r.status, 400) << body;
        if (r.closed || r.status == 0) client.Connect(server.port);
    }
    // An archive without entries consists of the 22-byte end record alone: the four signature
    // bytes and 18 zeros. The explicit lengths keep the zeros from ending the string.
    std::string empty("PK\x05\x06", 4);
    empty += std::string(18, '\0');
    // This bare archive is answered with 26023 and its own wording, not with the 26207 that direct
    // extraction gives for an empty archive.
    ExpectError(Upload({File(empty, "a.zip")}), 400, 26023, "The uploaded zip file contains no files");
    ExpectError(Upload({File(MakeZip(scratch, "z.writestr('a.csv','x')\nz.writestr('b.csv','y')"), "a.zip")}), 400,
                26207, "The uploaded ZIP file contains too many files");
    // The content is a valid archive, but the name says workbook: the extension decides, in upper
    // case too.
    ExpectError(Upload({File(MakeZip(scratch, "z.writestr('a.csv','x')"), "book.XLSX")}), 400, 26023,
                "Only delimited text file can be processed");
    ExpectError(Upload({File("just one line without fields\n")}), 400, 26209, "Cannot determine address fields");
    // Credentials are read from the query and the form alike.
    ExpectError(Upload({File(kCsv), {"token", "t", "", ""}}, "?userid=u"), 400, 26024, "Both token and userid provided");
    // The file alone is one byte over the configured 20000, before the form's own lines are added.
    r = Upload({File(std::string(20001, 'x'))});
    EXPECT_EQ(r.status, 413);
    EXPECT_EQ(WorkDirectories(), 0u);
}

TEST_F(VarnelServerTest, CsvUploadStandardisesThroughTheReports) {
    // A batch of a killed service left its folder with the customer's file.
    scratch.Write("work/ann_t0ab12c1_Ab3dE9/Input.txt", kCsv);
    // This folder does not follow the pattern of generated names, so the sweep at start leaves it
    // alone.
    scratch.Write("work/notes/Input.txt", kCsv);
    Start();
    EXPECT_FALSE(fs::exists(WorkDir() + "/ann_t0ab12c1_Ab3dE9"));
    // Removed by hand because WorkDirectories counts every entry below the base and could never
    // come to zero with it.
    fs::remove_all(WorkDir() + "/notes");
    // Option fields stand both before and after the file, so the service has to read the form to
    // its end before it acts on them.
    HttpReply r = Upload({{"resultFormat", "base64-json-multi", "", ""}, File(kCsv), {"reports", "summaryAndManifest", "", ""},
                          {"customerName", "Acme", "", ""}});
    ASSERT_EQ(r.status, 200) << r.body;
    // Prints the record count, the file names, then the header and the first record of Output.txt,
    // one per line, so that plain text searches can check them.
    std::string out = Python(r.body,
                             "j = json.loads(data)['result']\nprint(j['recordCount'])\n"
                             "for f in j['files']: print(f['name'])\n"
                             "o = [f for f in j['files'] if f['name'] == 'Output.txt'][0]\n"
                             "print(base64.b64decode(o['data']).decode('utf-8').splitlines()[0])\n"
                             "print(base64.b64decode(o['data']).decode('utf-8').splitlines()[1])\n");
    EXPECT_EQ(out.rfind("5\n", 0), 0u) << out;
    // The line breaks on both sides make sure a whole printed line matches, not part of another
    // name.
    for (const char* file : {"\nOutput.txt\n", "\nManifestReport.txt\n", "\nAddressMatchingSummaryReport.txt\n"})
        EXPECT_NE(out.find(file), std::string::npos) << file << out;
    EXPECT_EQ(out.find("Input.txt"), std::string::npos) << out;
    EXPECT_EQ(out.find("Report.ini"), std::string::npos) << out;
    // The batch worked below the configured base, and its folder is gone.
    EXPECT_TRUE(fs::is_directory(WorkDir()));
    // Street, Suburb and Postcode are gone, as their content went through the grammar; only Name
    // is carried over. The sample record leaves address2, address3 and the last three fields
    // empty, hence the runs of commas.
    EXPECT_NE(out.find("Name,QZ_address1,QZ_address2,QZ_address3,QZ_locality,QZ_state,QZ_postCode,QZ_bsp,"
                       "QZ_barcode37,QZ_flagString\nAnn Lee,12 SMITH STREET,,,SURRY HILLS,NSW,2010,,,\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(WorkDirectories(), 0u);

    // The zip reply, read by zipfile; UTF-8 input gives UTF-8 output with its mark.
    std::string utf8 = std::string("\xEF\xBB\xBF") + kCsv;
    // A first name with a non-ASCII letter makes the encoding matter in the data as well as in the
    // header.
    utf8.replace(utf8.find("Ann"), 3, "Zo\xC3\xAB");
    // A name in UTF-8 stays as written (not read as Windows-1252 and encoded again).
    utf8.replace(utf8.find("Name"), 4, "N\xC3\xA4me");
    r = Upload({File(utf8)}, "?resultFormat=zip");
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.Header("content-type"), "application/zip");
    EXPECT_EQ(r.Header("x-record-count"), "5");
    // Printing the bytes object shows escapes in place of letters, so the check does not depend on
    // the console's encoding. Thirty bytes cover the mark, the five bytes of the changed name and
    // the start of the QZ_ names.
    out = Python(r.body, "z = zipfile.ZipFile(io.BytesIO(data))\nprint(sorted(z.namelist()))\n"
                         "print(z.read('Output.txt')[:30])\n");
    EXPECT_NE(out.find("b'\\xef\\xbb\\xbfN\\xc3\\xa4me,QZ_address1,QZ_a"), std::string::npos) << out;
    EXPECT_EQ(out.find("Input.txt"), std::string::npos) << out;
}

// An upload is held to its own bound, not to that of a SOAP body.
TEST_F(VarnelServerTest, UploadsLargerThanASoapBodyAreTakenWhole) {
    Start("Selvane/MaxSoapBytes=1000\nSelvane/MaxUploadBytes=200000\n");
    std::string csv = kCsv;
    // The records without the header line, so that they can be appended again and again.
    std::string rows = csv.substr(csv.find("\r\n") + 2);
    int records = 5;
    // The body ends up far above the SOAP bound of 1000 and well below the upload bound of 200000.
    // Each round adds five records, and the reply's count must show that none was cut off.
    while (csv.size() < 90000) {
        csv += rows;
        records += 5;
    }
    HttpReply r = Upload({File(csv), {"resultFormat", "base64-json-multi", "", ""}});
    ASSERT_EQ(r.status, 200) << r.body.substr(0, 300);
    EXPECT_EQ(Python(r.body, "print(json.loads(data)['result']['recordCount'])\n"), std::to_string(records) + "\n");
    // Padding to one byte over the upload bound shows that this bound is still enforced.
    csv.resize(200001, 'x');
    EXPECT_EQ(Upload({File(csv)}).status, 413);
    EXPECT_EQ(WorkDirectories(), 0u);
}

TEST_F(VarnelServerTest, MultipartAndZippedJsonReplies) {
    Start();
    // The installed grammar folder standardises by the sample grammar too.
    HttpReply stan = client.Get("/rest/stan/standardise?grammar=au_address&input=12+SMITH+ST+SURRY+HILLS+NSW+2010");
    EXPECT_EQ(stan.status, 200) << stan.body;
    EXPECT_NE(stan.body.find("\"STREET_NAME\":\"SMITH\""), std::string::npos) << stan.body;

    // The format is given twice with different values; the reply shows that the query wins over
    // the form.
    HttpReply r = Upload({File(kCsv), {"resultFormat", "zip", "", ""}}, "?resultFormat=multipart");
    ASSERT_EQ(r.status, 200) << r.body;
    std::string type = r.Header("content-type");
    ASSERT_EQ(type.rfind("multipart/mixed; boundary=", 0), 0u) << type;
    // 26 is the length of "multipart/mixed; boundary=", checked just above; the rest is the
    // boundary itself.
    std::string boundary = type.substr(26);
    EXPECT_EQ(r.body.rfind("\r\n--" + boundary + "\r\nContent-Type: application/json\r\n\r\n{\"result\":{\"recordCount\":5}}", 0), 0u);
    EXPECT_NE(r.body.find("Content-Disposition: attachment; filename=Output.txt;"), std::string::npos);

    r = Upload({File(kCsv), {"resultFormat", "BASE64-json-zipped", "", ""}});
    ASSERT_EQ(r.status, 200) << r.body;
    // In this format recordCount and fileData stand at the top level, not below "result" as in the
    // multi-file reply.
    std::string out = Python(r.body, "j = json.loads(data)\nprint(j['recordCount'])\n"
                                     "z = zipfile.ZipFile(io.BytesIO(base64.b64decode(j['fileData'])))\n"
                                     "print('Output.txt' in z.namelist())\n");
    EXPECT_EQ(out, "5\nTrue\n");
}

TEST_F(VarnelServerTest, GrammarWithoutBarcodeFieldIsRefused) {
    std::string grammar = TestScratch::ReadAll(kGrammars + "/RuduZuzivarIzo.grm");
    size_t at = grammar.find("37\tbarcode37");
    ASSERT_NE(at, std::string::npos);
    // Both texts are 12 characters long, two digits, a tab and nine letters and digits, so only
    // the name changes and the rest of the grammar stays intact.
    grammar.replace(at, 12, "37\tbarcode38");
    // Installing has to come before the altered grammar is written; Start then finds the folder
    // and does not install over it.
    InstallGrammars();
    scratch.Write("grammars/anz/RuduZuzivarIzo.grm", grammar);
    Start();
    ExpectError(Upload({File(kCsv)}), 500, 26203,
                "Output field 'barcode37' not found in grammar 'RuduZuzivarIzo.grm'");
    EXPECT_EQ(WorkDirectories(), 0u);
}

TEST_F(VarnelServerTest, WithoutTheReportLibraryTheBatchEndsWith990) {
    std::string lib = CORVANE_LIB_DIR;
    // The program gets a directory with just the two libraries named here, so that libtansy.so
    // cannot be found when the reports need it.
    std::string program = selvanetest::PortableSelvane(
        scratch.Path("notansy"), {{"libmarrel.so", lib + "/libmarrel.so"}, {"libwendle.so", lib + "/libwendle.so"}});
    Start("", program);
    HttpReply r = Upload({File(kCsv)});
    EXPECT_EQ(r.status, 500);
    // Only the start of the message is compared; the text after the library's name is left open.
    EXPECT_EQ(r.body.rfind("{\"error\":{\"code\":990,\"message\":\"Cannot load the report library libtansy.so", 0), 0u)
        << r.body;
    EXPECT_EQ(WorkDirectories(), 0u);
}

}  // namespace
