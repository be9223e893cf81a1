// PolygonSearch and PolygonSearchD (the addresses inside a polygon or a
// circle, in the reply or in an attached result file, plain or gzip, with its
// CRC-32), GetSearchStatistics and FileAcknowledge.
//
// Every result file and its gzip copy lives in the service's private result
// folder and is deleted on every path: after its reply streamed it, or at
// once when it was only a step, a refused attachment or a failed move into
// LogDir.

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "service/auth/Authenticate.h"
#include "service/core/RequestStrings.h"
#include "service/core/ServiceLibraries.h"
#include "service/http/ArfAccess.h"
#include "service/http/ResultFiles.h"
#include "service/http/ServiceSettings.h"
#include "service/soap/SoapFrame.h"

namespace {

// Serves polygon and circle address searches, search statistics and the acknowledgement of result
// files, each in two SOAP namespaces. The entry points at the end wrap their property array in
// PropertyList and call one shared template per operation, which fills whichever reply type it is
// given. A search authenticates before it opens the database, reads records one at a time, then
// reorders, writes, zips and attaches them; one variable, code, carries the outcome, and a
// non-zero value switches off the steps that follow. A finished search notes its file name in
// gSentFiles, which FileAcknowledge reads and clears, so that map and its mutex are shared between
// requests. Failed requests reach the request log as well.
constexpr int ERR_PARAMETER = 26003;
// Answered by FileAcknowledge when the user part of the file name is not the user who signed in.
constexpr int ERR_USER_DIDNT_RECEIVE_FILE = 26002;
// Sent-file entries older than this are forgotten.
constexpr time_t kSentFileLifetime = 24 * 60 * 60;

// Guards gSentFiles, which the end of a search and an acknowledgement both change.
std::mutex gSentFilesMutex;
// File name without its folder, mapped to the time its search finished; FileAcknowledge takes the
// delay from that time.
std::map<std::string, time_t> gSentFiles;

// The caller must hold gSentFilesMutex. Taking it here would deadlock both callers, since
// std::mutex cannot be locked twice by one thread. An entry exactly 86400 seconds old stays, one
// of 86401 goes.
void ForgetOldSentFiles(time_t now) {
    // The loop header has no increment because erase already returns the next entry; stepping on
    // from an erased iterator would be invalid.
    for (auto it = gSentFiles.begin(); it != gSentFiles.end();)
        it = now - it->second > kSentFileLifetime ? gSentFiles.erase(it) : std::next(it);
}

PafLibWrapper& Paf() {
    return gSoapsvr_PafLib;
}

// Strips outer blanks, tabs and line ends only: "  151.2 -33.8 " becomes "151.2 -33.8". The text
// must not be null, as std::string cannot be built from a null pointer.
std::string Trimmed(const char* text) {
    std::string t = text;
    size_t a = t.find_first_not_of(" \t\r\n"), b = t.find_last_not_of(" \t\r\n");
    // A text of blanks alone has no first position, and substr would throw on npos, so that case
    // is answered before the cut.
    return a == std::string::npos ? "" : t.substr(a, b - a + 1);
}

// Attaches a file as the reply's DIME attachment, streamed from the open file.
int AttachFileToResponse(struct soap* soap, const char* path, const char* option) {
    // Store mode would hold the whole message in memory to learn its length. Only the I/O bits are
    // exchanged for plain buffering; the other mode bits stay.
    if ((soap->omode & SOAP_IO) == SOAP_IO_STORE) soap->omode = (soap->omode & ~SOAP_IO) | SOAP_IO_BUFFER;
    // A path that begins with a dot is turned away before anything is opened, so "../x" and ".x"
    // both give -1.
    if (!path || !*path || path[0] == '.') return -1;
    FILE* file = fopen(path, "rb");
    if (!file) return -1;
    size_t size = 0;
    // A chunked reply needs no length in advance, so size stays 0 there and the test for an empty
    // file is passed over.
    if ((soap->omode & SOAP_IO) != SOAP_IO_CHUNK) {
        // Every attachment passes through the streaming callbacks, so an
        // empty file (nothing to stream) is refused rather than held in memory.
        struct stat st;
        // Measures the open file rather than the path, so the length belongs to the very file that
        // will be streamed.
        if (fstat(fileno(file), &st) != 0 || st.st_size < 1) {
            fclose(file);
            return -1;
        }
        size = static_cast<size_t>(st.st_size);
    }
    // From here on this function no longer closes the file: the error exits above do that
    // themselves, while the open handle now goes to the reply.
    SetAttachmentFile(soap, path, file);
    // MTOM and MIME are other ways to package an attachment, so their flags are cleared before
    // DIME is switched on.
    soap_clr_omode(soap, SOAP_ENC_MTOM | SOAP_ENC_MIME);
    soap_set_dime(soap);
    // The data pointer is the FILE handle and not file content; the streaming callbacks read
    // through it. The option text is copied into soap memory because the caller's string is gone
    // before the reply is sent.
    soap_set_dime_attachment(soap, reinterpret_cast<char*>(file), size, "", nullptr, 0,
                             soap_strdup(soap, option));
    return 0;
}

// Attaches a file as the reply's MTOM part.
template <class Reply>
int AttachResultFile(struct soap* soap, const char* path, const std::string& name, bool zipped, Reply& reply) {
    if (!path || !*path || path[0] == '.') return -1;
    FILE* file = fopen(path, "rb");
    if (!file) return -1;
    struct stat st;
    // The part carries its length, so an empty or unmeasurable file is refused in each output
    // mode, unlike the DIME path, which tests only when not chunked.
    if (fstat(fileno(file), &st) != 0 || st.st_size < 1) {
        fclose(file);
        return -1;
    }
    SetAttachmentFile(soap, path, file);
    // Gives for instance text/plain; name="QZ_ann_..._Results.txt". The client takes from here the
    // name it later sends to FileAcknowledge.
    std::string type = std::string(zipped ? "application/x-gzip" : "text/plain") + "; name=\"" + name + "\"";
    auto& include = reply.AddressesAttachment.xop__Include;
    // Holds the FILE handle in place of a byte buffer; code that reads this field as memory would
    // read the wrong thing.
    include.__ptr = reinterpret_cast<unsigned char*>(file);
    include.__size = static_cast<int>(st.st_size);
    include.id = nullptr;
    include.type = SoapStrDup(soap, type);
    include.options = nullptr;
    return 0;
}

// The reply type decides at compile time: one with an AddressesAttachment member gets an MTOM
// part, another gets DIME. The branch not taken is discarded, so a DIME reply type need not have
// that member.
template <class Reply>
int Attach(struct soap* soap, const std::string& path, const std::string& name, bool zipped, Reply& reply) {
    if constexpr (requires { reply.AddressesAttachment; })
        return AttachResultFile(soap, path.c_str(), name, zipped, reply);
    else
        return AttachFileToResponse(soap, path.c_str(), name.c_str());
}

// The files of one search, deleted on the way out unless attached or moved.
struct SearchFiles {
    FILE* file = nullptr;
    // Names without a folder, which ResultFilePath adds. The field attached equals name or zipName
    // while the reply owns that file, and is empty otherwise.
    std::string name, zipName, attached;
    // May be called twice: the search closes early so that the text reaches the disk, and the
    // destructor calls it again for the paths that did not get that far.
    void CloseFile() {
        if (file) fclose(file);
        file = nullptr;
    }
    // With a zipped attachment the plain file is deleted and the ".gz" kept, as only the latter
    // equals attached. A file already moved into the log folder is no longer at this path, so its
    // unlink simply fails.
    ~SearchFiles() {
        CloseFile();
        for (const std::string* n : {&name, &zipName})
            if (!n->empty() && *n != attached) unlink(ResultFilePath(*n).c_str());
    }
};

// Checks the parameters, searches, and puts the records in the reply array or in a file. Steps do
// not return early: they test code, so that the clean-up, the reply's error fields and the log
// entry at the end are reached on failure too.
template <class Reply, class View>
void PolygonSearch(struct soap* soap, const char* databaseField, const char* polygonField, const char* startField,
                   const char* pointField, const char* rangeField, bool attachment, bool zipAttachment,
                   const View& properties, Reply& reply) {
    const char* database = Str(databaseField);
    const char* polygon = Str(polygonField);
    const char* start = Str(startField);
    const char* point = Str(pointField);
    const char* range = Str(rangeField);
    UserInfo user;
    std::string geocodes, outputSet;
    bool finalAddress = false, textSet = false;
    // A result copy for the log needs both a folder and its mask bit. It causes a result file and
    // its gzip to be made even when the client asked for no attachment.
    bool resultCopy = !gsLogDir.empty() && (giLogMask & kLogOutputSet);
    bool inputCopy = !gsLogDir.empty() && (giLogMask & kLogInput);
    // Zipping implies attaching: a request with Attachment false and ZipAttachment true still gets
    // a file.
    if (zipAttachment) attachment = true;
    std::string distribute = GetRequestProperty(properties, "DistributePolygonSearchResults", true);
    // "True" in any case gives 1, a number gives itself, and a word such as "False" gives 0
    // through atoi. 0 keeps the library's order, 1 shuffles, and 2 or more is handed to
    // DistributeResults.
    int spread = strcasecmp(distribute.c_str(), "True") == 0 ? 1 : atoi(distribute.c_str());
    if (spread < 0) spread = 0;
    std::string logInput = std::string(start) + "\n\n" + polygon;
    std::string search = polygon;
    int code = 0;
    // Records the refusal without leaving the function. textSet keeps SetPafReplyError from
    // replacing this text later.
    auto refuse = [&](const char* text) {
        code = ERR_PARAMETER;
        reply.ErrorString = SoapStrDup(soap, text);
        textSet = true;
    };
    if (point[0] || range[0]) {
        if (polygon[0]) {
            refuse("Polygon is mutually exclusive with Point and Range");
        } else if (point[0] && range[0]) {
            // Point " 151.2 -33.8" and Range " 500" become "151.2 -33.8,500", the form in which
            // the library receives a circle.
            search = Trimmed(point) + "," + Trimmed(range);
            logInput = search;
            if (!IsValidPointAndRange(point, range)) refuse("Invalid Point or Range parameter");
        } else {
            refuse("Provide both Point and Range or provide neither");
        }
    }
    TraceLine("Request=PolygonSearch(%s, %s, %s, %s, %s)\n", database, polygon, start, point, range);
    EmptySoapArray(reply.Addresses);
    reply.AttachmentChecksum = nullptr;
    long records = 0, lines = 0;
    std::string sentName;
    ArfId id;
    SearchFiles files;
    {
        RequestTimer timer("PolygonSearch");
        // Comes before authentication, so a library lacking either function gives the same answer
        // with or without credentials.
        if (code == 0 && (!Paf().pafBeginPolygonSearch || !Paf().pafGetNextAddressInPolygon))
            code = ERR_FUNCTION_MISSING;
        if (code == 0)
            code = AuthenticateRequest(soap, properties, user, &geocodes, database, "PolygonSearch", "", 1);
        // A configured limit of 0 means no limit.
        unsigned long limit = giPolygonSearchRecordLimit ? giPolygonSearchRecordLimit : ULONG_MAX;
        // A user with 10 queries left gets at most 10 records under a limit of 30. A negative
        // count turns into a very large unsigned number and so hardly limits at all.
        if (code == 0 && static_cast<unsigned>(user.QueriesLeft) < limit) limit = static_cast<unsigned>(user.QueriesLeft);
        char delimiter = '\t';
        if (code == 0) code = OpenArfWithProperties(database, properties, &id.value, &delimiter);
        if (code == 0) code = Paf().pafBeginPolygonSearch(id.value, search.c_str(), start);
        // A file that cannot be created fails the request only if the client wanted an attachment;
        // a copy meant for the log is quietly given up.
        if (code == 0 && (attachment || resultCopy)) {
            files.file = CreateResultFile(user.UserId, files.name);
            if (!files.file) {
                files.name.clear();
                if (attachment) {
                    code = -1;
                    reply.ErrorString = SoapStrDup(soap, "Cannot open temp file");
                    textSet = true;
                }
            } else if (zipAttachment || resultCopy) {
                files.zipName = files.name + ".gz";
            }
        }
        std::vector<std::string> kept;
        // Ends at the limit, at a non-zero code or at an empty record, which marks the end of the
        // results. The buffer is one byte longer than the size passed and starts as zeros, so the
        // text stays terminated.
        while (code == 0 && static_cast<unsigned long>(records) < limit) {
            std::vector<char> buffer(4096, '\0');
            code = Paf().pafGetNextAddressInPolygon(id.value, buffer.data(), 4095);
            if (code || !buffer[0]) break;
            ++records;
            if (GetField(buffer.data(), 25, delimiter).rfind('F', 0) == 0) finalAddress = true;
            // In library order the lines go straight to the file, without being held in memory.
            // Any reordering has to wait until the whole list is known.
            if (files.file && spread == 0) {
                fprintf(files.file, "%s\n", buffer.data());
                ++lines;
            }
            if (!attachment || spread != 0) kept.emplace_back(buffer.data());
        }
        id.Close();
        if (code == 0) {
            if (spread == 1) ShuffleList(kept);
            if (spread >= 2) DistributeResults(kept, delimiter, spread);
            // Lines already written in order go to the file once.
            if (files.file && spread != 0) {
                for (const std::string& k : kept) fprintf(files.file, "%s\n", k.c_str());
                lines += static_cast<long>(kept.size());
            }
            if (attachment) kept.clear();
        }
        // Must precede zipping and the checksum: both read the file by its path and would miss
        // text still in the stream's buffer.
        files.CloseFile();
        if (code == 0 && !files.zipName.empty()) {
            char error[256] = "";
            int zipped = GzipFile(ResultFilePath(files.name), ResultFilePath(files.zipName), error);
            // A half-written gzip is removed and its name cleared, which also cancels the log copy
            // below. The request fails only if the client asked for the zip.
            if (zipped) {
                unlink(ResultFilePath(files.zipName).c_str());
                files.zipName.clear();
                if (zipAttachment) {
                    code = zipped;
                    reply.ErrorString = SoapStrDup(soap, error[0] ? error : "Zip error");
                    textSet = true;
                }
            }
        }
        if (code == 0) {
            if (attachment) {
                files.attached = zipAttachment ? files.zipName : files.name;
                sentName = files.attached;
                if (!files.attached.empty()) {
                    std::string path = ResultFilePath(files.attached);
                    // Covers the bytes as sent, so for a zipped attachment it is the CRC-32 of the
                    // gzip and not of the text inside.
                    reply.AttachmentChecksum = SoapStrDup(soap, HexToString(static_cast<int>(FileCrc32(path))));
                    // A refused attachment (an empty file) is deleted with the rest.
                    if (Attach(soap, path, files.attached, zipAttachment, reply) != 0) files.attached.clear();
                }
            } else if (!kept.empty() && FillSoapStringArray(soap, reply.Addresses, kept) != 0) {
                code = -1;
                reply.ErrorString = SoapStrDup(soap, "Out of memory");
                textSet = true;
            }
        }
        if (code == 0 && (inputCopy || resultCopy)) {
            // Dropping the 12 characters of "_Results.txt" leaves the base name, so the input and
            // result copies of one search share it.
            std::string inputName =
                (files.name.empty() ? MakeResultFileBase(user.UserId) : files.name.substr(0, files.name.size() - 12)) +
                "_Input.txt.gz";
            std::string text = std::string("Start:") + start + "\n";
            for (int i = 0; i < properties.Count(); ++i) {
                std::string name = Str(properties.Name(i)), value = Str(properties.Value(i));
                if (IsSecretField(name)) value = "***";
                text += name + "=" + value + "\n";
            }
            text += "\n" + search;
            // Once the copy is written, the log entry names it in place of the input; if that
            // fails, the entry keeps the input itself.
            if (GzipBuffer(text.data(), static_cast<unsigned>(text.size()), gsLogDir + inputName, nullptr) == 0)
                logInput = inputName;
        }
        if (code == 0 && resultCopy && !files.zipName.empty()) {
            std::string from = ResultFilePath(files.zipName), to = gsLogDir + files.zipName;
            // An attached gzip is still to be streamed, so it is copied; otherwise it can be
            // moved. When that fails, outputSet stays empty and the log names no copy.
            bool copied = zipAttachment ? CopyFile(from.c_str(), to.c_str()) == 0 : rename(from.c_str(), to.c_str()) == 0;
            if (copied) outputSet = files.zipName;
        }
        if (code == 0) {
            time_t now = time(nullptr);
            std::lock_guard<std::mutex> lock(gSentFilesMutex);
            ForgetOldSentFiles(now);
            // emplace leaves an entry with the same name as it is, including its earlier time.
            gSentFiles.emplace(sentName, now);
        }
    }
    // Records gathered before a failure are not sent: an error reply has an empty array.
    if (code) {
        EmptySoapArray(reply.Addresses);
        reply.AttachmentChecksum = nullptr;
    }
    if (!textSet) SetPafReplyError(soap, code, reply, user);
    else reply.ErrorCode = code;
    // The client thus gets a checksum text in each case: empty for inline results or a failure,
    // "0" for an attachment request without a computed one.
    if (!reply.AttachmentChecksum) reply.AttachmentChecksum = SoapStrDup(soap, attachment && code == 0 ? "0" : "");
    if (reply.ErrorString[0])
        TraceLine("Response=%s\n", reply.ErrorString);
    else if (SoapArrayCount(reply.Addresses))
        TraceLine("Response=<%d results>\n", SoapArrayCount(reply.Addresses));
    else
        TraceLine("Response=<%ld results in attachment>\n", lines);
    RequestLog log(&user, "PolygonSearch", database, "", finalAddress, geocodes, logInput, "",
                   code == 0 ? static_cast<int>(records) : 0, outputSet, soap, code, reply.ErrorString);
    EndRequestLog(log);
}

// A circle is checked after authentication and then sent on as a polygon whose first parameter is
// "point,range" and whose second is empty.
template <class Reply, class View>
void GetSearchStatistics(struct soap* soap, const char* databaseField, const char* searchField,
                         const char* statisticField, const char* param1Field, const char* param2Field,
                         const View& properties, Reply& reply) {
    const char* database = Str(databaseField);
    std::string search = Str(searchField), first = Str(param1Field), second = Str(param2Field);
    const char* statistic = Str(statisticField);
    UserInfo user;
    std::string geocodes;
    bool textSet = false;
    TraceLine("Request=GetSearchStatistics(%s, %s, %s, %s)\n", search.c_str(), statistic, first.c_str(),
              second.c_str());
    char result[256] = "";
    int code;
    ArfId id;
    if (!Paf().pafGetSearchStatistics) {
        code = ERR_FUNCTION_MISSING;
    } else {
        code = AuthenticateRequest(soap, properties, user, &geocodes, database, "GetSearchStatistics", "", 0);
        if (code == 0 && strcasecmp(search.c_str(), "Circle") == 0) {
            if (!IsValidPointAndRange(first.c_str(), second.c_str())) {
                code = ERR_PARAMETER;
                reply.ErrorString = SoapStrDup(soap, "Invalid Point or Range parameter");
                textSet = true;
            } else {
                search = "Polygon";
                first = Trimmed(first.c_str()) + "," + Trimmed(second.c_str());
                second.clear();
            }
        }
        if (code == 0) code = OpenArfWithProperties(database, properties, &id.value);
        if (code == 0)
            code = Paf().pafGetSearchStatistics(id.value, search.c_str(), statistic, first.c_str(), second.c_str(),
                                                result, 255);
    }
    // Text the library may have written before failing is not passed on.
    if (code) result[0] = '\0';
    if (!textSet) SetPafReplyError(soap, code, reply, user);
    else reply.ErrorCode = code;
    reply.Result = SoapStrDup(soap, result);
    id.Close();
    RequestLog log(&user, "GetSearchStatistics", database, "", false, geocodes, statistic, "", 0, "", soap, code,
                   reply.ErrorString);
    EndRequestLog(log);
}

// The user part of a result file name: between "QZ_" and the "_" before the
// time and counter; the whole name when it has not that form.
std::string FileUser(const std::string& name) {
    // Searching from the end keeps underscores within the user part: "QZ_a_b_T_Results.txt" gives
    // "a_b". The 3 is the length of "QZ_".
    size_t last = name.rfind('_');
    if (last != std::string::npos && last != 0) {
        size_t before = name.rfind('_', last - 1);
        // Below 3 the unsigned subtraction would wrap round, so such a name yields an empty user.
        if (before != std::string::npos) return before >= 3 ? name.substr(3, before - 3) : "";
    }
    return name;
}

// Ownership is judged by the name alone, so a file that gSentFiles has forgotten can still be
// acknowledged. The delay is then logged as -1, as it is for a second acknowledgement of the same
// file.
template <class Reply, class View>
void FileAcknowledge(struct soap* soap, const char* nameField, const View& properties, Reply& reply) {
    std::string name = Str(nameField);
    UserInfo user;
    reply.ErrorCode = 0;
    // Stays null on success, which leaves the element out of the reply.
    reply.ErrorString = nullptr;
    TraceLine("Request=FileAcknowledge(%s)\n", name.c_str());
    int code = AuthenticateRequest(soap, properties, user, nullptr, "", "FileAcknowledge", "", 0);
    if (code) {
        reply.ErrorString = SoapStrDup(soap, user.Message);
    } else if (strcasecmp(FileUser(name).c_str(), ResultFileUser(user.UserId).c_str()) != 0) {
        code = ERR_USER_DIDNT_RECEIVE_FILE;
        reply.ErrorString = SoapStrDup(soap, "User didn't receive file");
    }
    reply.ErrorCode = code;
    long delay = -1;
    if (code == 0) {
        time_t now = time(nullptr);
        std::lock_guard<std::mutex> lock(gSentFilesMutex);
        ForgetOldSentFiles(now);
        auto sent = gSentFiles.find(name);
        if (sent != gSentFiles.end()) {
            delay = static_cast<long>(now - sent->second);
            gSentFiles.erase(sent);
        }
    }
    // The delay in seconds takes the argument where a search logs its record count.
    RequestLog log(&user, "FileAcknowledge", "", "", false, "", name, "", code == 0 ? static_cast<int>(delay) : 0, "",
                   soap, code, reply.ErrorString);
    EndRequestLog(log);
}

}  // namespace

// Returns SOAP_OK even for a failed search; the client learns of the failure from ErrorCode and
// ErrorString in the result.
int ns1__PolygonSearch(struct soap* soap, char* Database, char* Polygon, char* Start, char* Point, char* Range,
                       bool Attachment, bool ZipAttachment, struct ArrayOfNameValuePair* Properties,
                       struct ns1__PolygonResult& result) {
    PolygonSearch(soap, Database, Polygon, Start, Point, Range, Attachment, ZipAttachment, PropertyList(Properties),
                  result);
    return SOAP_OK;
}

int ns2__PolygonSearch(struct soap* soap, char* Database, char* Polygon, char* Start, char* Point, char* Range,
                       bool Attachment, bool ZipAttachment, struct ns2__NameValueArray* Properties,
                       struct ns2__PolygonResult& result) {
    PolygonSearch(soap, Database, Polygon, Start, Point, Range, Attachment, ZipAttachment, PropertyList(Properties),
                  result);
    return SOAP_OK;
}

// Same search, but this result type selects the DIME branch of Attach.
int ns1__PolygonSearchD(struct soap* soap, char* Database, char* Polygon, char* Start, char* Point, char* Range,
                        bool Attachment, bool ZipAttachment, struct ArrayOfNameValuePair* Properties,
                        struct ns1__PolygonResultD& result) {
    PolygonSearch(soap, Database, Polygon, Start, Point, Range, Attachment, ZipAttachment, PropertyList(Properties),
                  result);
    return SOAP_OK;
}

int ns2__PolygonSearchD(struct soap* soap, char* Database, char* Polygon, char* Start, char* Point, char* Range,
                        bool Attachment, bool ZipAttachment, struct ns2__NameValueArray* Properties,
                        struct ns2__PolygonResultD& result) {
    PolygonSearch(soap, Database, Polygon, Start, Point, Range, Attachment, ZipAttachment, PropertyList(Properties),
                  result);
    return SOAP_OK;
}

int ns1__GetSearchStatistics(struct soap* soap, char* Database, char* Search, char* Statistic, char* Param1,
                             char* Param2, struct ArrayOfNameValuePair* Properties, struct ns1__StringResult& result) {
    GetSearchStatistics(soap, Database, Search, Statistic, Param1, Param2, PropertyList(Properties), result);
    return SOAP_OK;
}

int ns2__GetSearchStatistics(struct soap* soap, char* Database, char* Search, char* Statistic, char* Param1,
                             char* Param2, struct ns2__NameValueArray* Properties, struct ns2__StringResult& result) {
    GetSearchStatistics(soap, Database, Search, Statistic, Param1, Param2, PropertyList(Properties), result);
    return SOAP_OK;
}

int ns1__FileAcknowledge(struct soap* soap, char* FileName, struct ArrayOfNameValuePair* Properties,
                         struct ns1__FileAcknowledgeResult& result) {
    FileAcknowledge(soap, FileName, PropertyList(Properties), result);
    return SOAP_OK;
}

int ns2__FileAcknowledge(struct soap* soap, char* FileName, struct ns2__NameValueArray* Properties,
                         struct ns2__FileAcknowledgeResult& result) {
    FileAcknowledge(soap, FileName, PropertyList(Properties), result);
    return SOAP_OK;
}
