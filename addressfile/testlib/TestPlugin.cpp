// A country plug-in for libwendle's tests, built under the plug-in table's
// names into a test-only folder. It serves a fixture directory:
//
//   PAF.ver      "DatabaseName=..." (its country as the registry reads it),
//                optionally "Country=XX" and "Version=a.b.c.d" (PafLibVersion)
//   answers.txt  optional canned answers, one a line: <Slot>=<code> TAB <text>;
//                "{in}" in the text stands for the slot's input. "Open=<code>
//                TAB <reason>" makes the database fail to open.
//
// Without a canned answer a slot answers its name, ":" and its input. An input
// that begins with "#sleep=<ms>" makes the slot wait that long first, one that
// begins with "#hold=<path>" until that file exists. Answers
// that do not fit the caller's size give 601. GetParsedAddress describes the
// object: "<library>|<directory>|<open type>|<country>|count=<open count>".
//
// Extra exports let the tests look inside: TestPluginCount, TestPluginSet and
// TestPluginRequests.

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "addressfile/ArfPlugin.h"

namespace {

// Stands in for a country plug-in by answering from a fixture directory. GetDb makes a TestDb,
// whose Open reads the directory, and GetSearcher makes a TestSearcher that borrows that database
// and its canned answers. Most slots build a default text and pass it to Answer, which prefers a
// canned answer and writes the result with Put. The counters, settings and barcode requests are
// shared by the whole loaded library and are used under gLock.
std::mutex gLock;
int gLiveDbs = 0, gLiveSearchers = 0, gOpens = 0, gCloses = 0, gCanUnloadCalls = 0;
std::map<std::string, std::string> gSettings;
std::vector<std::string> gRequests;

// GetProperties numbers these from 1, so "PropertyName2" gives LatLongSearchRange. Its
// "Properties" answer lists the same names and has to be kept in step.
const char* const kPropertyNames[] = {"Delimiter", "LatLongSearchRange", "GeographicalCodes"};

// Finds the file that holds this very function, so the same source built under several names
// reports the name it was loaded by, without the folder.
std::string LibraryName() {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&LibraryName), &info) && info.dli_fname) {
        const char* slash = std::strrchr(info.dli_fname, '/');
        return slash ? slash + 1 : info.dli_fname;
    }
    return "?";
}

int Put(const std::string& text, char* output, int size) {
    // The terminating NUL has to fit too: "Value" needs a size of 6. On 601 the output is left as
    // it was.
    if (!output || size < 1 || text.size() >= static_cast<size_t>(size)) return 601;
    std::memcpy(output, text.c_str(), text.size() + 1);
    return 0;
}

// Callers do not hold gLock here, so other threads can go on using the plug-in while this one
// waits. A null input does not wait.
void SleepIfAsked(const char* input) {
    if (input && std::strncmp(input, "#sleep=", 7) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(input + 7)));
    // "#hold=<path>": waits until the file exists (a minute at most), so that a
    // test chooses when the call ends.
    if (input && std::strncmp(input, "#hold=", 6) == 0) {
        // 6000 turns of 10 ms make the minute. When it is over the slot carries on as if the file
        // had appeared, so a forgotten file cannot hang the test run.
        for (int i = 0; i < 6000 && access(input + 6, F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string Upper(std::string text) {
    // toupper is undefined for negative values, which a plain char above 127 can have, hence the
    // cast to unsigned char.
    for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

// One opened fixture directory. sPath is set only at the end of a successful Open and emptied by
// Close, so it also tells whether the database counts as open.
class TestDb : public IArfDb {
  public:
    TestDb() {
        std::lock_guard<std::mutex> lock(gLock);
        ++gLiveDbs;
    }
    ~TestDb() override {
        std::lock_guard<std::mutex> lock(gLock);
        --gLiveDbs;
    }
    // The object must come from new, as GetDb makes it, and must not be touched afterwards. The
    // destructor takes it off gLiveDbs, which CanUnloadNow looks at.
    void Release() const override { delete this; }
    const char* ArfPath() const override { return sPath.c_str(); }
    const char* CountryCode() const override { return sCountry.c_str(); }
    // Handed out by reference: the caller does the counting, and this class only starts it at 0
    // and reports it through GetParsedAddress.
    int& OpenCount() override { return iCount; }
    int GetOpenType() const override { return iOpenType; }

    // Returns 7001 without a PAF.ver, the canned code when answers.txt makes "Open" fail, else 0.
    // Only a success sets the path and raises gOpens.
    int Open(const char* directory, int openType, char* error, unsigned long errorSize) override {
        std::string dir = directory ? directory : "";
        std::ifstream ver(dir + "/PAF.ver");
        if (!ver) {
            std::snprintf(error, errorSize, "cannot open %s/PAF.ver", dir.c_str());
            return 7001;
        }
        std::string line;
        // The defaults are set again at each Open, so a second one does not keep the country,
        // version or answers of the first.
        sCountry = "AU";
        sVersion = "5.10.1.1";
        mAnswers.clear();
        while (std::getline(ver, line)) {
            // Keys are matched in upper case, but Country and Version take their values from the
            // line as written. Upper changes no lengths, so the offsets fit both texts.
            std::string upper = Upper(line);
            if (upper.rfind("DATABASENAME=", 0) == 0) {
                std::string name = upper.substr(13);
                // "New Zealand PAF" gives NZ, while "Australia" matches nothing and stays AU. "US
                // " includes the blank so that a longer word beginning with US is not taken for
                // the country.
                if (name.rfind("NZ", 0) == 0 || name.rfind("NEW ZEALAND", 0) == 0) sCountry = "NZ";
                else if (name.rfind("UK", 0) == 0 || name.rfind("GB", 0) == 0) sCountry = "UK";
                else if (name.rfind("US ", 0) == 0 || name.rfind("USA", 0) == 0) sCountry = "US";
            } else if (upper.rfind("COUNTRY=", 0) == 0) {
                // Replaces a country found from the database name on an earlier line.
                sCountry = line.substr(8);
            } else if (upper.rfind("VERSION=", 0) == 0) {
                sVersion = line.substr(8);
            }
        }
        std::ifstream answers(dir + "/answers.txt");
        // Without an answers.txt the stream has already failed, so the loop does not run and every
        // slot keeps its default answer.
        while (std::getline(answers, line)) {
            // The first "=" ends the slot name, so the text may contain more of them. Lines
            // without one are skipped.
            size_t equals = line.find('=');
            if (equals == std::string::npos) continue;
            std::string value = line.substr(equals + 1);
            size_t tab = value.find('\t');
            // atoi stops at the TAB: "GetNextAddress=7010", a TAB and nothing more becomes the
            // code 7010 with an empty text. If a slot is named twice, the last line wins.
            mAnswers[line.substr(0, equals)] = {std::atoi(value.c_str()),
                                                tab == std::string::npos ? "" : value.substr(tab + 1)};
        }
        auto failure = mAnswers.find("Open");
        if (failure != mAnswers.end() && failure->second.first != 0) {
            std::snprintf(error, errorSize, "%s", failure->second.second.c_str());
            return failure->second.first;
        }
        sPath = dir;
        iOpenType = openType;
        // Taken only for the counter, so reading the files does not hold up other threads.
        std::lock_guard<std::mutex> lock(gLock);
        ++gOpens;
        return 0;
    }
    void Close() override {
        // A second Close, or one after an Open that failed on a new object, is not counted, so
        // gCloses can be compared with gOpens.
        if (sPath.empty()) return;
        sPath.clear();
        std::lock_guard<std::mutex> lock(gLock);
        ++gCloses;
    }
    int DoOther(const char*, char* output, int size) override {
        if (output && size > 0) output[0] = 0;
        return 0;
    }

    // Public because TestSearcher reads the answers and the version directly.
    std::map<std::string, std::pair<int, std::string>> mAnswers;
    std::string sVersion = "5.10.1.1";

  private:
    std::string sPath, sCountry;
    int iCount = 0;
    int iOpenType = 0;
};

// Holds what belongs to one searcher: its properties, the detail of its last failure and the
// search it has begun. The database is borrowed, so it must outlive the searcher, whose destructor
// leaves it alone.
class TestSearcher : public IArfSearcher {
  public:
    explicit TestSearcher(TestDb* db) : pDb(db) {
        mProperties["Delimiter"] = "\t";
        mProperties["LatLongSearchRange"] = "50";
        std::lock_guard<std::mutex> lock(gLock);
        ++gLiveSearchers;
    }
    ~TestSearcher() override {
        std::lock_guard<std::mutex> lock(gLock);
        --gLiveSearchers;
    }
    void Release() const override { delete this; }
    IArfDb* GetArfDb() const override { return pDb; }

    int LookupAddress(const char* input, char* output, int size, int amas) override {
        // The prefix shows which mode the caller asked for: a non-zero amas turns "1 Main St" into
        // "AMAS:1 Main St".
        return Answer("LookupAddress", input, std::string(amas ? "AMAS:" : "LENIENT:") + input, output, size);
    }
    int FixLastLine(const char* input, char* output, int size) override {
        return Answer("FixLastLine", input, output, size);
    }
    int ValidatePartialAddress(const char* input, char* output, int size) override {
        return Answer("ValidatePartialAddress", input, output, size);
    }
    int GetAddress(const char* request, char* output, int size) override {
        // The range is part of the answer so that a test can see whether a property reached this
        // searcher: after it is set to 80 the text begins "GetAddress[range=80]:".
        return Answer("GetAddress", request,
                      "GetAddress[range=" + mProperties["LatLongSearchRange"] + "]:" + std::string(request), output,
                      size);
    }
    // The explicit empty default selects the longer Answer overload; the shorter one would give
    // "GetNextAddress:".
    int GetNextAddress(char* output, int size) override { return Answer("GetNextAddress", "", "", output, size); }
    int GetPopupHint(const char* locality, const char* street, int flags, char* output, int size) override {
        // Only the street is passed as the input, so "#sleep=", "#hold=" and "{in}" work on the
        // street and not on the locality.
        return Answer("GetPopupHint", street,
                      "GetPopupHint:" + std::string(locality) + "|" + street + "|" + std::to_string(flags), output,
                      size);
    }
    int GetNextPopupHint(char* output, int size) override { return Answer("GetNextPopupHint", "", output, size); }
    int GetAddressHint(const char* locality, const char* street, char* output, int size) override {
        return Answer("GetAddressHint", street, "GetAddressHint:" + std::string(locality) + "|" + street, output,
                      size);
    }
    int GetNextAddressHint(char* output, int size) override { return Answer("GetNextAddressHint", "", output, size); }
    int GetFindStatus() const override {
        // Only the code of the canned line counts. It is returned as the status and, unlike a
        // failure in Answer, leaves no detail behind.
        auto canned = pDb->mAnswers.find("FindStatus");
        return canned == pDb->mAnswers.end() ? 0 : canned->second.first;
    }
    int GetParsedAddress(char* output, int size) const override {
        // The values are read at the time of the call, so the count is the current one and not
        // that of the opening.
        return Put(LibraryName() + "|" + pDb->ArfPath() + "|" + std::to_string(pDb->GetOpenType()) + "|" +
                       pDb->CountryCode() + "|count=" + std::to_string(pDb->OpenCount()),
                   output, size);
    }
    int GetProperties(const char* name, char* value, int size) override {
        std::string n = name ? name : "";
        if (strcasecmp(n.c_str(), "Properties") == 0) return Put("Delimiter;LatLongSearchRange;GeographicalCodes", value, size);
        if (strncasecmp(n.c_str(), "PropertyName", 12) == 0) {
            int i = std::atoi(n.c_str() + 12);
            // A number outside 1 to 3, or none at all, gives an empty name with code 0.
            return Put(i >= 1 && i <= 3 ? kPropertyNames[i - 1] : "", value, size);
        }
        if (strcasecmp(n.c_str(), "PafLibVersion") == 0) return Put(pDb->sVersion, value, size);
        // Makes up a three-digit plan from the postcode: "BSP:3121" gives "121" and "NPSP:3121"
        // gives "122". The remainder keeps it at three digits, so "NPSP:2999" gives "000".
        if (strncasecmp(n.c_str(), "BSP:", 4) == 0 || strncasecmp(n.c_str(), "NPSP:", 5) == 0) {
            bool bsp = n[0] == 'B' || n[0] == 'b';
            int postcode = std::atoi(n.c_str() + (bsp ? 4 : 5));
            // atoi gives 0 for text that is no number, so that case ends here with an empty answer
            // too.
            if (postcode <= 0) return Put("", value, size);
            char plan[8];
            std::snprintf(plan, sizeof plan, "%03d", (postcode + (bsp ? 0 : 1)) % 1000);
            return Put(plan, value, size);
        }
        // Names match in any case. GeographicalCodesDb can be read here although the "Properties"
        // list does not name it, and an unknown name gives an empty value, not an error.
        for (const auto& p : mProperties)
            if (strcasecmp(p.first.c_str(), n.c_str()) == 0) return Put(p.second, value, size);
        return Put("", value, size);
    }
    int PutProperties(const char* name, const char* value, char* error, int errorSize) override {
        std::string n = name ? name : "", v = value ? value : "";
        // Lets a test make any property fail; the stored value stays as it was.
        if (v == "#fail") {
            std::snprintf(error, static_cast<size_t>(errorSize), "cannot set %s", n.c_str());
            return 7002;
        }
        // An existing entry keeps its spelling: setting "latlongsearchrange" changes
        // LatLongSearchRange. Adding a second entry instead would leave GetAddress, which looks up
        // the exact key, with the old value.
        for (auto& p : mProperties)
            if (strcasecmp(p.first.c_str(), n.c_str()) == 0) {
                p.second = v;
                return 0;
            }
        mProperties[n] = v;
        return 0;
    }
    int ValidateFullAddress(const char* input, char* output, int size, int flags, char* errorText) override {
        SleepIfAsked(input);
        // A canned failure is handled here and not in Answer because this slot also has to fill
        // errorText, which Answer does not know. On success errorText is left untouched.
        auto canned = pDb->mAnswers.find("ValidateFullAddress");
        if (canned != pDb->mAnswers.end() && canned->second.first != 0) {
            // The detail buffer holds 256 bytes.
            std::snprintf(errorText, 256, "%s", canned->second.second.c_str());
            sDetail = "ValidateFullAddress failed";
            return canned->second.first;
        }
        return Answer("ValidateFullAddress", input, "ValidateFullAddress[" + std::to_string(flags) + "]:" + input,
                      output, size);
    }
    int FormatAddress(const char* input, char* output, int options, int size) override {
        return Answer("FormatAddress", input, "FormatAddress[" + std::to_string(options) + "]:" + input, output,
                      size);
    }
    int SetGeographicalCodes(const char* codes, char* error, int errorSize) override {
        std::string c = codes ? codes : "";
        // Any text containing "bad" is refused before anything is stored, so the earlier fields
        // stay in force.
        if (c.find("bad") != std::string::npos) {
            std::snprintf(error, static_cast<size_t>(errorSize), "bad geocode field: %s", c.c_str());
            return 7003;
        }
        // Kept among the properties, so GetProperties can read it and CopyProperties carries it to
        // another searcher.
        mProperties["GeographicalCodes"] = c;
        // The database the fields were resolved against.
        mProperties["GeographicalCodesDb"] = pDb->ArfPath();
        return 0;
    }
    int BeginPolygonSearch(const char* polygon, const char* point) override {
        // Remembered for GetNextAddressInPolygon, and before the canned answer is looked up, so a
        // canned failure replaces the earlier polygon too. "(null)" keeps a null point apart from
        // an empty one.
        sPolygon = std::string(polygon ? polygon : "") + "|" + (point ? point : "(null)");
        return Answer("BeginPolygonSearch", polygon, "", nullptr, 0, true);
    }
    int GetNextAddressInPolygon(char* output, int size) override {
        return Answer("GetNextAddressInPolygon", "", "Polygon:" + sPolygon, output, size);
    }
    int GetSearchStatistics(const char* t1, const char* t2, const char* t3, const char* t4, char* output,
                            int size) override {
        return Answer("GetSearchStatistics", t1,
                      "Statistics:" + std::string(t1) + "|" + t2 + "|" + t3 + "|" + t4, output, size);
    }
    int CopyProperties(const IArfSearcher* other) override {
        // Replaces the whole map and does not merge. The cast requires the other searcher to come
        // from this plug-in. A copied GeographicalCodesDb still names the source's directory until
        // SetGeographicalCodes runs here.
        mProperties = static_cast<const TestSearcher*>(other)->mProperties;
        return 0;
    }
    int GetErrorDescription(char* output, int code, int size) const override {
        std::string text = "Test searcher error " + std::to_string(code);
        // The detail is that of the last failed slot, whatever code is asked about. A later
        // success does not clear it.
        if (!sDetail.empty()) text += ": " + sDetail;
        std::snprintf(output, static_cast<size_t>(size), "%s", text.c_str());
        return 0;
    }
    int BeginGifConcordance(const char* t1, const char* t2, const char* t3, const char* t4, char* output,
                            int size) override {
        return Answer("BeginGifConcordance", t1,
                      "Concordance:" + std::string(t1) + "|" + t2 + "|" + t3 + "|" + t4, output, size);
    }
    int GetNextGifConcordance(char* output1, int size1, char* output2, int size2, double* value) override {
        // Set before the outcome is known, so the value is written even when the call then fails.
        if (value) *value = 0.5;
        int rc = Answer("GetNextGifConcordance", "", "Field", output1, size1);
        // The second text is written only if the first succeeded. If only the second does not fit,
        // the result is 601 with output1 already filled.
        return rc ? rc : Put("Value", output2, size2);
    }
    int BeginAddressSearch(const char* input) override {
        sSearch = input ? input : "";
        return Answer("BeginAddressSearch", input, "", nullptr, 0, true);
    }
    int GetNextAddressSearch(char* output, int size) override {
        return Answer("GetNextAddressSearch", "", "Search:" + sSearch, output, size);
    }

  private:
    // For slots whose default answer is just their name and input: GetNextPopupHint answers
    // "GetNextPopupHint:". A null input counts as empty.
    int Answer(const char* slot, const char* input, char* output, int size) {
        return Answer(slot, input, std::string(slot) + ":" + (input ? input : ""), output, size);
    }
    // The canned answer of a slot, else the default text. codeOnly: the slot
    // has no output.
    int Answer(const char* slot, const char* input, const std::string& fallback, char* output, int size,
               bool codeOnly = false) {
        SleepIfAsked(input);
        std::string text = fallback;
        auto canned = pDb->mAnswers.find(slot);
        if (canned != pDb->mAnswers.end()) {
            // A non-zero code ends the call with the output untouched. The canned text is not
            // used; the detail kept for GetErrorDescription names the slot instead.
            if (canned->second.first != 0) {
                sDetail = std::string(slot) + " failed";
                return canned->second.first;
            }
            // With code 0 the canned text takes the place of the default, even when it is empty.
            text = canned->second.second;
            size_t at;
            while ((at = text.find("{in}")) != std::string::npos) text.replace(at, 4, input ? input : "");
        }
        // The Begin slots pass a null output, which Put would answer with 601, so codeOnly leaves
        // Put out.
        return codeOnly ? 0 : Put(text, output, size);
    }

    TestDb* pDb;
    std::map<std::string, std::string> mProperties;
    // Written by Answer and ValidateFullAddress, read by GetErrorDescription.
    mutable std::string sDetail;
    std::string sPolygon, sSearch;
};

// Bars for a barcode request: the number of bars of its format control code.
std::string Bars(const std::string& request) {
    size_t bars = 0;
    // The plain form takes exactly eight digits: "Barcode:12345678" gives 37 bars, while seven
    // digits or a letter give none.
    if (request.rfind("Barcode:", 0) == 0) {
        std::string dpid = request.substr(8);
        if (dpid.size() == 8 && dpid.find_first_not_of("0123456789") == std::string::npos) bars = 37;
    } else {
        // The other forms carry the code in characters 9 and 10 of the argument:
        // "Barcode2:1234567859AB" has "59" there and gives 52 bars. A shorter argument or another
        // code gives none.
        std::string argument = request.substr(request.find(':') + 1);
        std::string fcc = argument.size() >= 10 ? argument.substr(8, 2) : "";
        bars = fcc == "11" ? 37 : fcc == "59" ? 52 : fcc == "62" ? 67 : 0;
        // "Barcode3:" answers nothing when the customer information is too long.
        if (request.rfind("Barcode3:", 0) == 0 && argument.size() > (bars == 52 ? 19u : 26u)) bars = 0;
    }
    std::string text;
    // The bars repeat 0123, so only their number tells a test anything: 37 bars start and end with
    // 0.
    for (size_t i = 0; i < bars; ++i) text.push_back(static_cast<char>('0' + i % 4));
    return text;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) IArfDb* GetDb() {
    // The caller owns the object and gives it back with Release, not delete. Until then
    // CanUnloadNow answers 0.
    return new TestDb;
}

__attribute__((visibility("default"))) IArfSearcher* GetSearcher(IArfDb* db) {
    // The database must come from this library's GetDb, as the cast is not checked. Releasing the
    // searcher does not release it.
    return new TestSearcher(static_cast<TestDb*>(db));
}

// Answers 1 only when no database or searcher is left, since their code goes away with the
// library. Refused requests are counted as well.
__attribute__((visibility("default"))) int CanUnloadNow() {
    std::lock_guard<std::mutex> lock(gLock);
    ++gCanUnloadCalls;
    return gLiveDbs == 0 && gLiveSearchers == 0;
}

// Answers for the library as a whole, without a database, so a Version line in a PAF.ver has no
// effect here.
__attribute__((visibility("default"))) int GetOtherProperties(const char* name, char* value, int size) {
    std::string n = name ? name : "";
    std::lock_guard<std::mutex> lock(gLock);
    if (strcasecmp(n.c_str(), "PafLibVersion") == 0) {
        // The request may use any case, but the setting is found only if TestPluginSet was given
        // exactly this spelling.
        auto set = gSettings.find("PafLibVersion");
        return Put(set == gSettings.end() ? "5.10.1.1" : set->second, value, size);
    }
    if (n.rfind("Barcode:", 0) == 0 || n.rfind("Barcode2:", 0) == 0 || n.rfind("Barcode3:", 0) == 0) {
        // Recorded before the answer is worked out, so requests that get no bars show up in
        // TestPluginRequests too.
        gRequests.push_back(n);
        // The size must leave room for the NUL: 37 bars need 38 bytes, or the answer is 601.
        return Put(Bars(n), value, size);
    }
    auto set = gSettings.find(n);
    return Put(set == gSettings.end() ? "" : set->second, value, size);
}

// "liveDbs", "liveSearchers", "opens", "closes", "canUnloadCalls".
__attribute__((visibility("default"))) int TestPluginCount(const char* what) {
    std::lock_guard<std::mutex> lock(gLock);
    std::string w = what;
    // An unknown name gives -1, which no counter reaches, so a misspelt name is not mistaken for a
    // count of 0.
    return w == "liveDbs" ? gLiveDbs
           : w == "liveSearchers" ? gLiveSearchers
           : w == "opens" ? gOpens
           : w == "closes" ? gCloses
           : w == "canUnloadCalls" ? gCanUnloadCalls
                                   : -1;
}

// A value that GetOtherProperties answers for the name.
__attribute__((visibility("default"))) void TestPluginSet(const char* name, const char* value) {
    std::lock_guard<std::mutex> lock(gLock);
    // Replaces an earlier value for the name. It stays for every later caller until the library
    // leaves the process.
    gSettings[name] = value;
}

// The barcode requests received so far, one a line; the list is emptied.
__attribute__((visibility("default"))) int TestPluginRequests(char* output, int size) {
    std::lock_guard<std::mutex> lock(gLock);
    std::string text;
    for (const std::string& r : gRequests) text += r + "\n";
    // Emptied before Put checks the size, so the buffer has to be large enough at the first call:
    // after a 601 the list is gone.
    gRequests.clear();
    return Put(text, output, size);
}

}  // extern "C"
