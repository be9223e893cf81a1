// The upload batch endpoint.

#include "service/varnel/Varnel.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "service/batch/FileFormat.h"
#include "service/batch/TempDirectory.h"
#include "service/core/ThreadHelpers.h"
#include "service/http/Connection.h"
#include "service/http/ErrorLog.h"
#include "service/http/HttpHandlers.h"
#include "service/http/JsonReplies.h"
#include "service/http/QueryStrings.h"
#include "service/http/ServerSettings.h"
#include "service/rest/RestParameters.h"
#include "service/varnel/MultipartNames.h"
#include "service/varnel/VarnelFiles.h"
#include "service/varnel/VarnelReplies.h"
#include "service/varnel/VarnelReports.h"
#include "service/varnel/VarnelStandardise.h"
#include "stdsoap2.h"

namespace {

// Codes put in the reply for input that is refused for what it holds. In this handler both go out
// with HTTP status 400, while failures of the processing steps go out with 500.
constexpr int kBadInput = 26023;
constexpr int kUnknownFormat = 26209;

// The format is handed to fprintf with exactly one int, so it may hold at most one %d. A format
// with none, such as "ReplyToVarnel\n", is fine, as the extra argument is ignored.
void Trace(const char* format, int value = 0) {
    if (!bDebug2) return;
    fprintf(stderr, "Thread=%d. ", CurrentThreadId());
    fprintf(stderr, format, value);
}

// The raw bytes of a multipart body as gSOAP receives them, kept for the
// part headers that its MIME reader does not keep (the file names), and
// counted against the upload bound.
struct BodyCapture {
    // Starts with what the runtime had already buffered, then grows with each receive.
    // ReadMultipartNames searches it once the parts are read.
    std::string bytes;
    size_t (*previous)(struct soap*, char*, size_t) = nullptr;
    bool tooBig = false;
    // Body bytes not yet received when the length is known, else -1: the
    // MIME reader would wait past the end of a body that never closes.
    long long remaining = -1;
};
// The frecv callback has no argument for caller data, so the capture is reached through this
// pointer. Being per thread, it lets requests on different threads capture at once. It is set only
// while ReadParts runs.
thread_local BodyCapture* tCapture = nullptr;

// Stands in for soap->frecv during ReadParts: it calls the earlier function and keeps a copy of
// what arrived. Returning 0 tells the runtime that no more data comes, which is how both the end
// of the body and an oversized body stop the reading.
size_t CapturingRecv(struct soap* soap, char* buffer, size_t size) {
    BodyCapture* capture = tCapture;
    if (capture && capture->remaining == 0) return 0;
    // Never asks for more than the rest of this body. With 100 bytes remaining and a 65536 byte
    // buffer, size becomes 100. A remaining of -1 leaves size alone.
    if (capture && capture->remaining > 0 && size > static_cast<unsigned long long>(capture->remaining))
        size = static_cast<size_t>(capture->remaining);
    size_t n = capture && capture->previous ? capture->previous(soap, buffer, size) : 0;
    if (capture && capture->remaining > 0) capture->remaining -= static_cast<long long>(n);
    if (capture && n > 0) {
        // The block that would pass the bound is not stored. The 65536 bytes on top leave room for
        // part headers, boundaries and whatever was already in the buffer.
        if (capture->bytes.size() + n > giMaxUploadBytes + 65536) {
            capture->tooBig = true;
            return 0;
        }
        capture->bytes.append(buffer, n);
    }
    return n;
}

// Reads every MIME part; 0, gSOAP's error, or 413 when the body is too large.
int ReadParts(struct soap* soap, BodyCapture& capture) {
    // Takes the whole buffer, including bytes before bufidx that are already consumed.
    // ReadMultipartNames skips anything ahead of the first boundary line.
    capture.bytes.assign(soap->buf, soap->buflen);
    if (!ChunkedInput(soap)) {
        // Only the unread part of the buffer counts towards the body. With length 1000, buflen 700
        // and bufidx 400, 300 bytes are at hand and 700 remain. A body that is already fully
        // buffered gives 0, so nothing more is received.
        long long buffered = static_cast<long long>(soap->buflen - soap->bufidx);
        long long length = static_cast<long long>(soap->length);
        capture.remaining = length > buffered ? length - buffered : 0;
    }
    capture.previous = soap->frecv;
    tCapture = &capture;
    soap->frecv = CapturingRecv;
    // The connection's bound of a received message is the SOAP body's: an
    // upload is held to its own bound instead (the capture refuses past it),
    // so that the runtime never cuts a body short without a word.
    ULONG64 messageBound = soap->recv_maxlength;
    // Set 65536 above the capture's own bound, so the capture is the first to refuse and tooBig
    // gets set. A bound of 0 means no limit and stays as it is.
    if (messageBound) soap->recv_maxlength = static_cast<ULONG64>(giMaxUploadBytes) + 2 * 65536;
    int error = soap_end_recv(soap);
    // The bound, the receive function and the thread's pointer are put back before any return,
    // because capture belongs to the caller and soap goes on being used for the reply.
    soap->recv_maxlength = messageBound;
    soap->frecv = capture.previous;
    tCapture = nullptr;
    // Tested before error, since ending the input early can make the runtime report an error of
    // its own that would hide the real reason.
    if (capture.tooBig) return 413;
    return error == SOAP_FORM ? 0 : error;
}

const std::string& FormField(const ParameterList& list, const char* name, bool* found = nullptr) {
    return list.Get(name, found);
}

}  // namespace

// "true" and "on" match in any case, "1" exactly. Null, empty and other text such as "yes" are
// false. Browsers send "on" for a ticked checkbox without a value.
bool IsTrueText(const char* text) {
    if (!text) return false;
    return strcasecmp(text, "true") == 0 || strcasecmp(text, "on") == 0 || strcmp(text, "1") == 0;
}

void InitVarnel() {
    SetVarnelTempDir();
    RemoveStaleWorkDirectories();
}

int ReplyToVarnel(struct soap* soap, const char* path) {
    Trace("ReplyToVarnel\n");
    std::string rest = path ? path : "";
    // Query string parameters go in first; the form parts are added to the same list below, so
    // later lookups cover both.
    ParameterList params = ParseParameterList(SplitQueryString(rest));

    const char* contentType = FindHttpHeader(soap, "Content-Type");
    std::string type = contentType ? contentType : "";
    bool multipart = (soap->mode & SOAP_ENC_MIME) && strncasecmp(type.c_str(), "multipart/", 10) == 0;
    if (!multipart) {
        bool tooBig = false;
        ReadRequestBody(soap, 0, tooBig);
        return ReplyUiError(soap, kBadInput, "Expecting multipart/form-data POST body", 400);
    }
    // A chunked body announces no length, so it passes here and is bounded while it is received.
    if (!ChunkedInput(soap) && soap->length > giMaxUploadBytes) {
        // The body is not read: the connection ends after the refusal.
        soap->keep_alive = 0;
        return ReplyUiError(soap, 413, "Request body too large", 413);
    }
    BodyCapture capture;
    int error = ReadParts(soap, capture);
    if (error == 413) {
        // Part of the body may still be unread. On a kept connection those bytes would be taken
        // for the start of the next request.
        soap->keep_alive = 0;
        return ReplyUiError(soap, 413, "Request body too large", 413);
    }
    if (error) {
        soap->keep_alive = 0;
        return ReplyUiError(soap, error, "Server parsing error", 400);
    }
    const std::string* upload = nullptr;
    // The parts read stay in the runtime's queue of received attachments.
    for (soap_multipart* part = soap->mime.first ? soap->mime.first : soap->mime.list; part; part = part->next) {
        // A part without a name can never be a form field.
        if (!part->id) continue;
        // Built from pointer and size, so zero bytes in an uploaded file are kept. A part without
        // data becomes an empty string.
        params.Add(part->id, std::string(part->ptr ? part->ptr : "", part->ptr ? part->size : 0));
    }
    std::string uploadName;
    for (const MultipartPartNames& names : ReadMultipartNames(capture.bytes, MultipartBoundary(type)))
        if (names.hasFileName) uploadName = names.fileName;
    capture.bytes.clear();
    // clear alone would keep the capacity, which can be as large as the upload, through the rest
    // of the job.
    capture.bytes.shrink_to_fit();

    UserInfo user;
    user.Token = params.Get("token");
    if (user.Token.empty()) user.Token = params.Get("access_token");
    user.UserId = params.Get("userid");
    user.Password = params.Get("password");
    // Credentials may come as form fields, so this can only run after the parts are read. It still
    // comes before any work directory is made. On failure the handler returns without sending a
    // reply of its own.
    if (!AuthenticateVarnelUser(soap, user, "BatchStan", 1, kVarnelGrammar)) return 0;

    bool hasFile = false;
    // Points at the string that Get returns by reference, so the file is not copied again; content
    // below is the same string.
    upload = &params.Get("file", &hasFile);
    if (!hasFile) return ReplyUiError(soap, kBadInput, "No input file provided", 400);
    VarnelJobOptions options;
    // atoi and atof give 0 for empty or non-numeric text, so bad numbers are not refused here.
    options.LettersPerTray = atoi(FormField(params, "lettersPerTray").c_str());
    options.WeightOfLetter = atof(FormField(params, "weightOfLetter").c_str());
    options.State = FormField(params, "lodgementState");
    options.CustomerName = FormField(params, "customerName");
    options.JobNumber = FormField(params, "jobNumber");
    options.ListProcessor = FormField(params, "listProcessor");
    options.ListName = FormField(params, "listName");
    options.ListOwner = FormField(params, "listOwner");
    options.SortByBsp = IsTrueText(FormField(params, "resort").c_str());
    const std::string& files = FormField(params, "additionalFiles");
    // "stateAndSortLevel" sets both this flag and SortIntoBdt, "state" or "sortLevel" just one,
    // and other text neither. The reports field below works the same way with
    // "summaryAndManifest".
    options.SortIntoStates = strcasecmp(files.c_str(), "state") == 0 || strcasecmp(files.c_str(), "stateAndSortLevel") == 0;
    options.SortIntoBdt = strcasecmp(files.c_str(), "sortLevel") == 0 || strcasecmp(files.c_str(), "stateAndSortLevel") == 0;
    const std::string& reports = FormField(params, "reports");
    options.MatchingReport = strcasecmp(reports.c_str(), "summary") == 0 || strcasecmp(reports.c_str(), "summaryAndManifest") == 0;
    options.ManifestReport = strcasecmp(reports.c_str(), "manifest") == 0 || strcasecmp(reports.c_str(), "summaryAndManifest") == 0;
    const std::string resultFormat = FormField(params, "resultFormat");

    std::string directory;
    int lockFd = -1;
    if (!CreateVarnelWorkDirectory(user.UserId, directory, &lockFd))
        return ReplyUiError(soap, ERR_VARNEL_SAVE, "Error in creating temporary directory", 500);
    // Created as soon as the directory exists, so each later return runs its destructor. The reply
    // calls finish before that, and can still read files from the directory.
    TempDirectory owner(directory, lockFd);
    // Joined without a separator, so directory has to end with one.
    const std::string inputPath = directory + "Input.txt";
    const std::string& content = *upload;
    // Compares the first four bytes but asks for at least five, so a file holding just the four
    // marker bytes is treated as plain text.
    auto startsWith = [&](const char* magic) { return content.size() >= 5 && content.compare(0, 4, magic, 4) == 0; };
    if (startsWith("PK\x05\x06")) return ReplyUiError(soap, kBadInput, "The uploaded zip file contains no files", 400);
    // Has to come before the zip test: an .xlsx file is itself a zip archive and would be unpacked
    // as one. The size check keeps the pointer from starting before the name.
    if (uploadName.size() >= 5 && strcasecmp(uploadName.c_str() + uploadName.size() - 5, ".xlsx") == 0)
        return ReplyUiError(soap, kBadInput, "Only delimited text file can be processed", 400);
    if (startsWith("PK\x03\x04")) {
        int code = 0;
        std::string message;
        if (int status = ExtractUploadedZip(inputPath, content, giMaxUploadBytes, code, message))
            return ReplyUiError(soap, code, message, status);
    } else if (!SaveUploadedFile(inputPath, content.data(), content.size())) {
        return ReplyUiError(soap, ERR_VARNEL_SAVE, "Error in saving input file", 500);
    }

    DiscoveredFileFormat format;
    std::string text;
    if (int code = DiscoverFormat(format, inputPath.c_str(), 1000, text)) return ReplyUiError(soap, code, text, 500);
    if (!format.Delimiter()) return ReplyUiError(soap, kUnknownFormat, "Cannot determine file format", 400);
    if (int code = DiscoverAddressFields(format, 1000, 5, text)) return ReplyUiError(soap, code, text, 500);
    if (format.AddressFields().empty())
        return ReplyUiError(soap, kUnknownFormat, "Cannot determine address fields", 400);
    // The state given in the form wins; the one found in the file only fills a gap.
    if (options.State.empty()) options.State = format.State();

    FileFormat output;
    int records = 0;
    if (int code = StandardiseVarnelFile(format, output, text, records)) return ReplyUiError(soap, code, text, 500);
    if (int code = RunVarnelReports(output, options, text)) return ReplyUiError(soap, code, text, 500);
    Trace("Response with %d records\n", records);
    // Requests refused or failed in the steps above return before this log entry.
    RequestLog log(&user, "BatchStan", "", "", false, "", "", kVarnelGrammar, records, "", soap, 0, "");
    EndRequestLog(log);

    // These two formats are built from the directory itself, so they return before the archive is
    // made.
    if (strcasecmp(resultFormat.c_str(), "multipart") == 0) return ReplyVarnelMultipart(soap, directory, records);
    if (strcasecmp(resultFormat.c_str(), "base64-json-multi") == 0)
        return ReplyVarnelBase64Multi(soap, directory, records);
    const std::string archive = directory + "Output.zip";
    if (int code = ZipWorkDirectory(directory, archive, text)) return ReplyUiError(soap, code, text, 500);
    if (strcasecmp(resultFormat.c_str(), "base64-json-zipped") == 0)
        return ReplyVarnelBase64Zipped(soap, archive, records);
    // An empty or unknown resultFormat ends here as well and gets the plain zip.
    return ReplyVarnelZip(soap, archive, records);
}

// InitVarnel is only queued here, not run. Each call appends it again, so call this once, before
// the startup list is run.
void InstallVarnelHandlers() {
    gHttpHandlers.replyToVarnel = ReplyToVarnel;
    gHttpHandlers.startup.push_back(InitVarnel);
}
