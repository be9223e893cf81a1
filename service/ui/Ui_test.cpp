// The web UI back end: project conversion and user files in process, and the
// running selvane's routes, projects and files, replies read by python3.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/TestScratch.h"
#include "common/sealing/Base64.h"
#include "service/json/JsonValue.h"
#include "service/testlib/SelvaneTestSupport.h"
#include "service/ui/ProjectConvert.h"
#include "service/ui/UiServer.h"

namespace {

using selvanetest::HttpClient;
using selvanetest::HttpReply;
using selvanetest::Selvane;

// In the first case the later InputFile wins but keeps the place of the first, lines starting with
// ";" or "#" are dropped, and "X" becomes "x" while "ARF" stays. Blanks around "=" belong to key
// and value: "Name = Main" gives "name " and " Main". Section headers may have blanks after the
// bracket but not inside it, and numbers outside 1 to 999 are no sections of these kinds.
TEST(ProjectConvert, IniToJson) {
    // In the field lists a missing output size reads as 0 and "7x" as 7, blanks around the parts
    // go, and a fourth part is dropped. InputField0 is an ordinary setting. The gap between
    // Process1 and Process3 closes, since the JSON list has no numbers, and a field number too
    // large for an integer must not wrap into the valid range.
    struct Case {
        const char* ini;
        const char* json;
    } cases[] = {
        {"[QZStandardiser]\r\nInputFile=in.txt\r\nARF=NZ\r\n; note\r\n# note\r\nX=1\r\nInputFile=again\n",
         R"({"spec":{"inputFile":"again","ARF":"NZ","x":"1"}})"},
        {"[Process1]\nName = Main\n", R"({"spec":{"processes":[{"name ":" Main"}]}})"},
        {"[Process1]  \nA=1\n[ Process1 ]\nB=2\n[Process0]\nC=3\n[Process1000]\nD=4\n[Other]\nE=5",
         R"({"spec":{"processes":[{"a":"1"}]}})"},
        {"[Process1]\nInputField1=Street, 40\nInputField2=Town\nOutputField1=Street,,Orig\nInputField0=x\n"
         "OutputField2= a , 7x , o , extra\n",
         R"({"spec":{"processes":[{"inputFields":[{"name":"Street","size":40},{"name":"Town"}],)"
         R"("outputFields":[{"name":"Street","size":0,"originalName":"Orig"},{"name":"a","size":7,"originalName":"o"}],)"
         R"("inputField0":"x"}]}})"},
        {"[Process1]\nA=1\n[Process3]\nB=2\n[ReportSpec2]\nTitle=t\n",
         R"({"spec":{"processes":[{"a":"1"},{"b":"2"}],"reports":[{"title":"t"}]}})"},
        // Field numbers stop at 999 like the sections; a negative one is the first.
        {"[Process1]\nInputField1000=far\nInputField99999999999999999999=far\nInputField-3=near\n",
         R"({"spec":{"processes":[{"inputFields":[{"name":"near"}]}]}})"},
        {"A=1\n[Unknown]\nB=2\n=x\n[QZStandardiser\nC", ""},
        {"[QZStandardiser]\nA=1\0B=2\n", R"({"spec":{"a":"1"}})"},
    };
    for (const Case& c : cases) {
        std::string ini(c.ini, std::string(c.ini).size());
        EXPECT_EQ(ProjectIniToJson(ini), c.json) << c.ini;
    }
}

TEST(ProjectConvert, JsonToIni) {
    std::string ini, message;
    // Even an empty object gives the main section.
    ASSERT_TRUE(ProjectJsonToIni("{}", ini, message));
    EXPECT_EQ(ini, "[QZStandardiser]\n");
    // The line break in "a\r\nb" becomes two blanks, one for each character, and the control
    // character in the title disappears. null is written as an empty value. An empty input field
    // still takes its number and gives "InputField2=,". Objects such as "sub" and the "spec"
    // beside other members are not written.
    ASSERT_TRUE(ProjectJsonToIni(
        R"({"inputFile":"a)" "\\r\\n" R"(b","ARF":"NZ","flag":true,"n":12.5,"none":null,"spec":{"x":"1"},)"
        R"("processes":[{"name":"P","inputFields":[{"name":"S","size":40},{}],"grammar":"g",)"
        R"("outputFields":[{"name":"S","size":4,"originalName":"O"}],"sub":{"a":1}}],)"
        R"("reports":[{"title":"t\u0007x"}]})",
        ini, message));
    EXPECT_EQ(ini,
              "[QZStandardiser]\nInputFile=a  b\nARF=NZ\nFlag=true\nN=12.5\nNone=\n"
              "\n[Process1]\nName=P\nInputField1=S,40\nInputField2=,\nGrammar=g\nOutputField1=S,4,O\n"
              "\n[ReportSpec1]\nTitle=tx\n");
    // A round trip keeps the names and closes the gaps of the numbering.
    std::string json = ProjectIniToJson("[QZStandardiser]\nARF=NZ\n[Process1]\nA=1\n[Process3]\nInputField1=S,4,x\n");
    JsonDocument document;
    ASSERT_TRUE(document.Parse(json));
    ASSERT_TRUE(ProjectJsonToIni(document.value["spec"].ToString(), ini, message));
    // Process3 comes back as Process2, and the third part of an input field, "x", is lost because
    // only output fields carry an original name.
    EXPECT_EQ(ini, "[QZStandardiser]\nARF=NZ\n\n[Process1]\nA=1\n\n[Process2]\nInputField1=S,4\n");
    // The converted JSON itself, "spec" and all, gives the same project; a
    // "spec" object beside other members is a member like any other object.
    std::string whole;
    ASSERT_TRUE(ProjectJsonToIni(json, whole, message));
    EXPECT_EQ(whole, ini);
    ASSERT_TRUE(ProjectJsonToIni(R"({"spec":{"a":"1"},"b":"2"})", ini, message));
    EXPECT_EQ(ini, "[QZStandardiser]\nB=2\n");
    // Only an object is unwrapped; a lone "spec" holding text is a setting like any other.
    ASSERT_TRUE(ProjectJsonToIni(R"({"spec":"x"})", ini, message));
    EXPECT_EQ(ini, "[QZStandardiser]\nSpec=x\n");

    // The array and the quoted text are valid JSON, yet they are refused with the same message as
    // text that does not parse.
    const char* refused[] = {"[1]", "abc", "", "\"text\""};
    for (const char* text : refused) {
        EXPECT_FALSE(ProjectJsonToIni(text, ini, message)) << text;
        EXPECT_EQ(message, "Invalid input. Not a valid JSON object.");
    }
    // Keys that could break the file's lines or sections are refused.
    for (const char* text : {R"({"a\nb":"1"})", R"({"processes":[{"x=y":"1"}]})", R"({"":"1"})"}) {
        // The second key sits inside a process, so the check must reach the list entries as well
        // as the top level.
        EXPECT_FALSE(ProjectJsonToIni(text, ini, message)) << text;
        EXPECT_NE(message.find("Key"), std::string::npos) << message;
    }
    // One entry more than the 999 a list may hold; the entries themselves are empty, so only their
    // count can be the reason for the refusal.
    std::string many = "{\"processes\":[";
    for (int i = 0; i < 1000; ++i) many += i ? ",{}" : "{}";
    EXPECT_FALSE(ProjectJsonToIni(many + "]}", ini, message));
    EXPECT_EQ(UpperFirstLetter("inputFile"), "InputFile");
    // The second letter decides: "aRF" keeps its small "a", just as "ARF" keeps its capital on the
    // way back.
    EXPECT_EQ(UpperFirstLetter("aRF"), "aRF");
    EXPECT_EQ(LowerFirstLetter("ARF"), "ARF");
    EXPECT_EQ(LowerFirstLetter("X"), "x");
}

// The base directory is a global of the test process, so each test clears it when it ends;
// UserDirectories relies on starting without one.
class UiFilesTest : public testing::Test {
  protected:
    void TearDown() override { gsUserBaseDirectory.clear(); }
    TestScratch scratch;
};

TEST_F(UiFilesTest, UserDirectories) {
    UserInfo user;
    std::string path;
    user.UserId = "anna";
    // No base directory is set yet, so even a good name is refused.
    EXPECT_FALSE(GetUserDirectory(user, path));
    gsUserBaseDirectory = "/data/ui/";
    ASSERT_TRUE(GetUserDirectory(user, path));
    // The setting is used as written, so its final slash and the added one both stay.
    EXPECT_EQ(path, "/data/ui//anna");
    user.UserId = "";
    // An empty name passes because this process does not require authentication; the caller then
    // gets the base directory itself.
    ASSERT_TRUE(GetUserDirectory(user, path));
    EXPECT_EQ(path, "/data/ui//");
    for (const char* name : {".", "..", "a/b", "a\\b", "a:b", "a|b", "a\nb", "a\x7f"}) {
        user.UserId = name;
        EXPECT_FALSE(GetUserDirectory(user, path)) << name;
    }
}

TEST_F(UiFilesTest, ReplacesFilesWholeAndStaysInside) {
    std::string dir = scratch.Path("user");
    scratch.Write("user/a.txt", "old");
    scratch.Write("outside.txt", "secret");
    // One link leads out of the user directory and one stays in it, so the checks below show that
    // the target decides and not the fact of being a link.
    ASSERT_EQ(symlink(scratch.Path("outside.txt").c_str(), (dir + "/link.txt").c_str()), 0);
    ASSERT_EQ(symlink("a.txt", (dir + "/inner.txt").c_str()), 0);
    std::string path;
    EXPECT_FALSE(ResolveUserFile(dir, "link.txt", path));
    EXPECT_FALSE(ResolveUserFile(dir, "..", path));
    EXPECT_FALSE(ResolveUserFile(dir, "missing", path));
    EXPECT_TRUE(ResolveUserFile(dir, "inner.txt", path));

    {
        // Lets the write break off after 10 of the 100 bytes, which must give 2. The limit ends
        // with the block, so the later saves can succeed.
        FileSizeLimit limit(10);
        EXPECT_EQ(ReplaceUserFile(dir, "a.txt", std::string(100, 'x')), 2);
    }
    // The partial bytes went to the temporary file, so the stored file is still whole.
    EXPECT_EQ(TestScratch::ReadAll(dir + "/a.txt"), "old");
    // A mode other than the 0600 of new files, so that the check below can tell a kept mode from a
    // fresh one.
    chmod((dir + "/a.txt").c_str(), 0640);
    EXPECT_EQ(ReplaceUserFile(dir, "a.txt", "new"), 0);
    EXPECT_EQ(TestScratch::ReadAll(dir + "/a.txt"), "new");
    // A replaced file keeps its mode; a new one is the user's alone, whatever the umask.
    mode_t saved = umask(022);
    // Under this umask an ordinarily created file would be readable by others; the expected 0600
    // shows that the mode is set outright.
    EXPECT_EQ(ReplaceUserFile(dir, "fresh.txt", "addresses"), 0);
    umask(saved);
    struct stat st;
    ASSERT_EQ(stat((dir + "/a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_EQ(stat((dir + "/fresh.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A link is replaced as an entry of the directory; its target stays.
    EXPECT_EQ(ReplaceUserFile(dir, "link.txt", "mine"), 0);
    EXPECT_EQ(TestScratch::ReadAll(scratch.Path("outside.txt")), "secret");
    EXPECT_EQ(ReplaceUserFile(dir, "..", "x"), 1);
    // The directory does not exist and is not created, so no temporary file can be made.
    EXPECT_EQ(ReplaceUserFile(scratch.Path("none"), "a", "x"), 1);
    // The temporary file of a killed save is never listed, nor is its name one to save under.
    scratch.Write("user/.save.Ab12Cd", "partial");
    // Differs from the reserved prefix only in its sixth character, so it has to show up in the
    // listing below.
    scratch.Write("user/.saved.txt", "mine");
    EXPECT_EQ(ReplaceUserFile(dir, ".save.x.txt", "x"), 1);
    std::vector<std::string> names = ListDirectory(dir, "*.txt", true);
    // readdir promises no order, so the names are sorted before they compare; the dot sorts ahead
    // of the letters.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{dir + "/.saved.txt", dir + "/a.txt", dir + "/fresh.txt", dir + "/inner.txt",
                                        dir + "/link.txt"}));
    names = ListDirectory(dir, "", false);
    // The whole listing is searched because the pattern above would have left out ".save.Ab12Cd"
    // anyway, as it does not end in ".txt".
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.rfind(".save.", 0) == 0; }), 0);
    EXPECT_TRUE(ListDirectory(scratch.Path("none"), "", false).empty());
}

// --- through the running service ---------------------------------------------------

// The value of a Python expression over the JSON body d, as python3 prints it.
std::string PyJson(TestScratch& scratch, const std::string& body, const std::string& expression) {
    // Gives each reply its own file name, since one test calls this many times in the same scratch
    // directory.
    static int counter = 0;
    std::string path = scratch.Write("reply" + std::to_string(++counter) + ".json", body);
    // The expression stands inside double quotes of the shell, so it must use single quotes for
    // its keys. Error output is joined to the result, so a body that is no JSON fails the
    // comparison with Python's own message.
    std::string command = "python3 -c \"import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8')); print(" +
                          expression + ")\" " + path + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return "popen failed";
    std::string out;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
    // print adds one line feed, which the expected texts leave out.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// The default type is the one that both the file and the project upload accept. The length is
// passed along, so zero bytes in the data are encoded too.
std::string DataUrl(const std::string& bytes, const char* type = "application/octet-stream") {
    return std::string("data:") + type + ";base64," +
           Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), true);
}

// Runs the real service on a scratch directory. A test calls Start first and then usually stores a
// token in anna, which Send uses from then on unless it is given another one.
class UiServerTest : public testing::Test {
  protected:
    // Tokens stand for passwords that the authentication plug-in checked.
    void Start(const std::string& extra = "Selvane/AuthenticationDLL=" + std::string(CORVANE_LIB_DIR) +
                                          "/libauthplugin.so\nSelvane/AuthenticationFunction3=AuthenticateUser3\n") {
        users = scratch.Path("users");
        // The file is there for its directory: the service does not create user directories, so
        // saving for anna needs one that exists.
        scratch.Write("users/anna/.keep", "");
        server.Config("UIServer/UserBaseDirectory=" + users + "\n" + extra);
        ASSERT_TRUE(server.Start()) << server.Err();
        client.Connect(server.port);
    }
    std::string Token(const std::string& user) {
        // The user name goes into the form body as it is, so a caller has to percent-encode
        // special characters itself.
        HttpReply r = client.Post("/rest/auth/token", "grant_type=client_credentials&client_id=" + user + "&client_secret=s",
                                  "application/x-www-form-urlencoded");
        JsonDocument document;
        EXPECT_TRUE(document.Parse(r.body)) << r.body;
        return document.value["access_token"].AsString();
    }
    HttpReply Send(const std::string& method, const std::string& path, const std::string& body = "",
                   const std::string& token = "") {
        std::vector<std::string> headers;
        // With neither a token nor anna set the header is left out, which makes the request
        // anonymous.
        if (!token.empty() || !anna.empty()) headers.push_back("Authorization: Bearer " + (token.empty() ? anna : token));
        HttpReply r = client.Request(method, "/rest/ui/" + path, body, "text/plain", headers);
        // After a reply that closed the connection, or none at all, the client reconnects so that
        // the next Send does not fail for this one's sake.
        if (r.closed || r.status == 0) client.Connect(server.port);
        return r;
    }
    std::string Error(const HttpReply& r) {
        // Gives "status code message" in one line, such as "400 26302 Empty file". The not-found
        // reply has no code, so get prints None in its place.
        return std::to_string(r.status) + " " + PyJson(scratch, r.body, "d['error'].get('code'), d['error']['message']");
    }
    TestScratch scratch;
    Selvane server{scratch.Dir()};
    HttpClient client;
    std::string users, anna;
};

TEST_F(UiServerTest, RoutesAndRefusals) {
    Start();
    // anna is still empty here, so no Authorization header is sent and the challenge must come
    // without an error part.
    HttpReply anonymous = Send("GET", "projects/stan");
    EXPECT_EQ(anonymous.status, 401);
    EXPECT_EQ(anonymous.Header("www-authenticate"), "Bearer realm=\"Selvane Web Service\"");
    EXPECT_EQ(Send("GET", "files", "", "bad").Header("www-authenticate"),
              "Bearer realm=\"Selvane Web Service\", error=invalid_token");
    anna = Token("anna");
    ASSERT_FALSE(anna.empty());

    // Route names compare with case, so the capital P is enough to miss the route.
    HttpReply missing = Send("GET", "Projects/stan");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, R"({"error":{"message":"Resource Not Found"}})");
    EXPECT_EQ(PyJson(scratch, missing.body, "d['error']['message']"), "Resource Not Found");
    struct Case {
        const char* method;
        const char* path;
        const char* expected;
    } cases[] = {
        {"GET", "projects/ini/stan", "405 26301 Use POST with this URL"},
        {"GET", "projects/converters/stan/to_ist", "405 26301 Use POST with this URL"},
        {"GET", "projects/converters/stan/from_ist/", "405 26301 Use POST with this URL"},
        {"GET", "projects/ini/stan/x", "404 None Resource Not Found"},
        {"POST", "files", "404 None Resource Not Found"},
        {"POST", "oledb/providers", "404 None Resource Not Found"},
        {"GET", "files/a.txt/x", "404 None Resource Not Found"},
        {"GET", "files/..", "400 26302 Invalid file name"},
        {"GET", "files/.", "400 26302 Invalid file name"},
        {"GET", "files/a:b", "400 26302 Invalid file name"},
        {"GET", "files/missing", "404 26304 Cannot open requested file"},
        {"GET", "projects/stan/a%2Fb", "400 26302 Invalid project file name"},
        {"GET", "projects/stan/missing", "404 26304 Cannot open requested file"},
        {"POST", "files/..", "500 26306 Error in saving file"},
        {"POST", "files/x", "400 26302 Unexpected data format"},
        {"POST", "projects/stan", "400 26302 Unexpected data format"},
        {"POST", "projects/stan/p", "400 26302 Invalid input. Not a valid JSON object."},
    };
    for (const Case& c : cases) {
        // The upload to ".." needs a body that decodes, because the format is checked before the
        // name; with junk it would end in the 400 instead of the 500 for a refused name.
        std::string body = std::string(c.method) == "POST" && std::string(c.path) == "files/.." ? DataUrl("x") : "junk";
        EXPECT_EQ(Error(Send(c.method, c.path, body)), c.expected) << c.method << " " << c.path;
    }
    // Uploads: the bound is 10,000,000 bytes of body.
    std::string big = "data:text/plain;base64,";
    // Filled up to exactly the limit with a valid base64 character.
    big.resize(10000000, 'A');
    EXPECT_EQ(Send("POST", "files/big.txt", big).status, 200);
    struct stat st;
    ASSERT_EQ(stat((users + "/anna/big.txt").c_str(), &st), 0);
    // 23 is the length of the prefix. The 9999977 characters after it make 2499994 whole groups of
    // three bytes, 7499982 in all, and the single character left over adds nothing.
    EXPECT_EQ(st.st_size, (10000000 - 23) / 4 * 3);
    // One byte over the limit turns the same upload into a 413.
    big += "A";
    EXPECT_EQ(Error(Send("POST", "files/big.txt", big)), "413 26302 Uploaded file too big");
    EXPECT_EQ(Send("POST", "files/x", "data:text/plain;base64,").status, 400);

    HttpReply providers = Send("GET", "oledb/providers");
    EXPECT_EQ(providers.status, 200);
    // An empty provider list leaves the JSON value unset, which is sent as an empty body with
    // status 200.
    EXPECT_EQ(providers.body, "");

    // A user name that cannot be a directory, and a caller with no name at all.
    std::string odd = Token("a%5Cb");
    ASSERT_FALSE(odd.empty());
    // The token's user name decodes to one with a backslash, which GetUserDirectory refuses;
    // reading and saving report this with different messages.
    EXPECT_EQ(Error(Send("GET", "files", "", odd)), "404 26303 No user files available");
    EXPECT_EQ(Error(Send("POST", "projects/stan/p", "{}", odd)), "404 26303 User directory not setup");
}

TEST_F(UiServerTest, UserFiles) {
    Start();
    anna = Token("anna");
    std::string dir = users + "/anna";
    // The two suffixes that the file list hides are both here, one of them in capitals to show
    // that case does not matter.
    for (const char* name : {"a.txt", "b.IST", "c.qzm", "d.csv"}) scratch.Write(std::string("users/anna/") + name, "x");
    // Removed because the list would otherwise name it too.
    unlink((dir + "/.keep").c_str());
    HttpReply list = Send("GET", "files/");
    ASSERT_EQ(list.status, 200);
    EXPECT_EQ(PyJson(scratch, list.body, "sorted(d['files'])"), "['a.txt', 'd.csv']");

    EXPECT_EQ(Send("POST", "files/My%20File", DataUrl("line 1\nline 2\n", "text/plain")).body, R"({"status":"OK"})");
    // The stored name still has its "%20": file names are not decoded on the way in, and the
    // download has to ask for the same form.
    EXPECT_EQ(TestScratch::ReadAll(dir + "/My%20File"), "line 1\nline 2\n");
    HttpReply down = Send("GET", "files/My%20File");
    EXPECT_EQ(down.status, 200);
    EXPECT_EQ(down.Header("content-type"), "text/plain");
    EXPECT_EQ(down.body, "line 1\nline 2\n");
    // All five bytes are stored, but the download answers with text and stops at the zero byte,
    // which leaves "ab".
    EXPECT_EQ(Send("POST", "files/z.bin", DataUrl(std::string("ab\0cd", 5))).status, 200);
    EXPECT_EQ(Send("GET", "files/z.bin").body, "ab");
    scratch.Write("users/anna/empty", "");
    EXPECT_EQ(Error(Send("GET", "files/empty")), "404 26304 Empty file, or cannot determine it size");
    // A link out of the user directory is not followed.
    scratch.Write("secret.txt", "secret");
    // The link itself lies in anna's directory; it is its target outside that makes the download
    // fail like a missing file.
    ASSERT_EQ(symlink(scratch.Path("secret.txt").c_str(), (dir + "/s.txt").c_str()), 0);
    EXPECT_EQ(Error(Send("GET", "files/s.txt")), "404 26304 Cannot open requested file");
    // An upload named as a project shows as a project, not as a file.
    EXPECT_EQ(Send("POST", "files/x.ist", DataUrl("[QZStandardiser]\nA=1\n")).status, 200);
    // "b" comes from the b.IST written above and "x" from the upload, both without their suffix.
    EXPECT_EQ(PyJson(scratch, Send("GET", "projects/stan").body, "sorted(d['projects'])"), "['b', 'x']");
    EXPECT_EQ(PyJson(scratch, Send("GET", "files").body, "'x.ist' in d['files']"), "False");
}

TEST_F(UiServerTest, Projects) {
    Start();
    anna = Token("anna");
    std::string dir = users + "/anna";
    // The only entry is .keep, which is no project, and the list must be there even when empty.
    EXPECT_EQ(Send("GET", "projects/stan").body, R"({"projects":[]})");

    const std::string project = R"({"inputFile":"in.txt","processes":[{"name":"P","inputFields":[{"name":"Street","size":40}]}]})";
    // A name that brings its own suffix is used as it is and does not become "a.ist.ist"; the name
    // "c" below gets the suffix added.
    EXPECT_EQ(Send("POST", "projects/stan/a.ist", project).body, "{}");
    EXPECT_EQ(TestScratch::ReadAll(dir + "/a.ist"),
              "[QZStandardiser]\nInputFile=in.txt\n\n[Process1]\nName=P\nInputField1=Street,40\n");
    EXPECT_EQ(Send("POST", "projects/stan/c", project).status, 200);
    EXPECT_TRUE(access((dir + "/c.ist").c_str(), F_OK) == 0);
    // A project saved as b.IST is listed as b and opens by that name; saving b again replaces it.
    EXPECT_EQ(Send("POST", "projects/stan/b.IST", "{\"x\":\"1\"}").status, 200);
    // The doubled slash leads to the same route as a single one.
    HttpReply listed = Send("GET", "projects//stan");
    EXPECT_EQ(PyJson(scratch, listed.body, "sorted(d['projects'])"), "['a', 'b', 'c']");
    EXPECT_EQ(Send("GET", "projects/stan/b").body, R"({"spec":{"x":"1"}})");
    EXPECT_EQ(Send("POST", "projects/stan/b", "{\"x\":\"2\"}").status, 200);
    // The second save went into the existing b.IST; the check after it makes sure that no b.ist
    // appeared beside it.
    EXPECT_EQ(TestScratch::ReadAll(dir + "/b.IST"), "[QZStandardiser]\nX=2\n");
    EXPECT_FALSE(access((dir + "/b.ist").c_str(), F_OK) == 0);

    HttpReply open = Send("GET", "projects/stan/a");
    ASSERT_EQ(open.status, 200);
    EXPECT_EQ(PyJson(scratch, open.body, "d['spec']['processes'][0]['inputFields'][0]"), "{'name': 'Street', 'size': 40}");
    // ".ist" is always added when opening.
    EXPECT_EQ(Error(Send("GET", "projects/stan/a.ist")), "404 26304 Cannot open requested file");
    // The text before the filling has 21 bytes, so the file comes to 9999, the largest size that
    // opens. The filling is one comment line and adds nothing to the JSON.
    scratch.Write("users/anna/My Project.ist", "[QZStandardiser]\nA=1\n" + std::string(9999 - 21, ';'));
    EXPECT_EQ(Send("GET", "projects/stan/My%20Project").status, 200);
    // One byte more than the file above fills the read buffer and is refused.
    scratch.Write("users/anna/big.ist", std::string(10000, ';'));
    EXPECT_EQ(Error(Send("GET", "projects/stan/big")), "500 26305 Project file too big");
    scratch.Write("users/anna/none.ist", "");
    EXPECT_EQ(Error(Send("GET", "projects/stan/none")), "404 26305 Empty project file");

    // What open gives can be saved back as it is.
    ASSERT_EQ(Send("POST", "projects/stan/copy", open.body).status, 200);
    EXPECT_EQ(TestScratch::ReadAll(dir + "/copy.ist"), TestScratch::ReadAll(dir + "/a.ist"));

    // A failed save leaves the stored project as it was.
    EXPECT_EQ(Send("POST", "projects/stan/a", "[1]").status, 400);
    EXPECT_EQ(Error(Send("POST", "projects/stan/a", std::string(100001, ' '))), "413 26302 Project file too big");
    // Compares only the nine characters of status and code, leaving the wording of the message
    // open.
    EXPECT_EQ(Error(Send("POST", "projects/stan/a", R"({"bad key":"1"})")).substr(0, 9), "400 26302");
    // Checked once after all three refusals, since none of them may have touched the file.
    EXPECT_NE(TestScratch::ReadAll(dir + "/a.ist").find("InputField1=Street,40"), std::string::npos);

    // Uploaded project files come back as JSON without being stored.
    HttpReply upload = Send("POST", "projects/converters/stan/from_ist",
                            DataUrl("[Process1]\r\nInputField1=Street, 40\r\n[Process3]\r\nA=1\r\n"));
    ASSERT_EQ(upload.status, 200);
    // Two processes although the file numbers them 1 and 3, and the size comes as a number without
    // the blank that stood before it.
    EXPECT_EQ(PyJson(scratch, upload.body, "len(d['spec']['processes']), d['spec']['processes'][0]['inputFields']"),
              "2 [{'name': 'Street', 'size': 40}]");
    EXPECT_EQ(Error(Send("POST", "projects/stan", "data:application/octet-stream;base64,")), "400 26302 Empty file");
    // Even with a good project inside, the text/plain type would be refused, as only the
    // octet-stream prefix is accepted for projects.
    EXPECT_EQ(Error(Send("POST", "projects/stan", DataUrl("[A]", "text/plain"))), "400 26302 Unexpected data format");

    // JSON to project text.
    for (const char* path : {"projects/ini/stan", "projects/converters/stan/to_ist", "projects/ini/stan/"}) {
        HttpReply ini = Send("POST", path, "{}");
        EXPECT_EQ(ini.status, 200) << path;
        EXPECT_EQ(ini.Header("content-type"), "text/plain");
        EXPECT_EQ(ini.body, "[QZStandardiser]\n");
    }
    // Sends only the inner object, written anew by Python, so this covers the form without "spec"
    // around it; the second process is numbered 2 now.
    HttpReply back = Send("POST", "projects/ini/stan", PyJson(scratch, upload.body, "json.dumps(d['spec'])"));
    EXPECT_EQ(back.body, "[QZStandardiser]\n\n[Process1]\nInputField1=Street,40\n\n[Process2]\nA=1\n");
    EXPECT_EQ(Error(Send("POST", "projects/ini/stan", "[1]")), "400 26302 Invalid input. Not a valid JSON object.");
}

TEST_F(UiServerTest, AnonymousCallersShareTheBaseDirectory) {
    // The empty argument leaves out the authentication function, and as anna stays empty too, the
    // requests carry no token.
    Start("");
    // Written directly into the base directory, because an empty user name adds no directory of
    // its own to the path.
    scratch.Write("users/p.ist", "[QZStandardiser]\nA=1\n");
    EXPECT_EQ(Send("GET", "projects/stan").body, R"({"projects":["p"]})");
    EXPECT_EQ(Send("GET", "projects/stan/p").body, R"({"spec":{"a":"1"}})");
}

}  // namespace
