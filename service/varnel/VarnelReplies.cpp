// Replies of the upload batch: multipart, Base64 JSON and zip.

#include "service/varnel/VarnelReplies.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

#include "common/sealing/Base64.h"
#include "common/zip/ZipArchive.h"
#include "service/http/Connection.h"
#include "service/http/JsonReplies.h"
#include "service/json/JsonWriter.h"
#include "service/varnel/VarnelFiles.h"
#include "stdsoap2.h"

namespace {

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return false;
    char block[65536];
    size_t n;
    while ((n = fread(block, 1, sizeof block, file)) > 0) bytes.append(block, n);
    bool ok = !ferror(file);
    fclose(file);
    return ok;
}

std::string FileName(const std::string& path) {
    size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string Extension(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find_first_of(":/\\", dot) != std::string::npos) return "";
    return name.substr(dot);
}

}  // namespace

std::vector<std::string> VarnelResultFiles(const std::string& directory) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
        std::string name = entry.path().filename().string();
        if (name == "Input.txt" || name == "Report.ini") continue;
        if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
        files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    return files;
}

const char* VarnelContentType(const std::string& fileName) {
    std::string ext = Extension(fileName);
    if (strcasecmp(ext.c_str(), ".txt") == 0) return "text/plain";
    if (strcasecmp(ext.c_str(), ".html") == 0 || strcasecmp(ext.c_str(), ".htm") == 0) return "text/html";
    if (strcasecmp(ext.c_str(), ".csv") == 0) return "text/csv";
    return "application/octet-stream";
}

std::string MakeMultipartBoundary() {
    // A generator of its own: the process's rand stays untouched.
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> number(0, 9999999);
    char text[64];
    snprintf(text, sizeof text, "---------------------------%07d%07d", number(generator), number(generator));
    return text;
}

std::string VarnelMultipartBody(const std::string& directory, int records, std::string& boundary) {
    JsonWriter result;
    result["recordCount"] = records;
    JsonWriter first;
    first["result"] = result;
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : VarnelResultFiles(directory)) {
        std::string bytes;
        // A file that cannot be read is left out.
        if (ReadWholeFile(directory + name, bytes)) files.emplace_back(name, std::move(bytes));
    }
    // A boundary that occurs in no part.
    for (;;) {
        boundary = MakeMultipartBoundary();
        bool clash = first.Text().find(boundary) != std::string::npos;
        for (const auto& file : files) clash = clash || file.second.find(boundary) != std::string::npos;
        if (!clash) break;
    }
    std::string body = "\r\n--" + boundary + "\r\nContent-Type: application/json\r\n\r\n" + first.Text();
    for (const auto& [name, bytes] : files) {
        body += "\r\n--" + boundary + "\r\nContent-Type: " + VarnelContentType(name) +
                "\r\nContent-Disposition: attachment; filename=" + name + ";\r\n\r\n";
        body += bytes;
    }
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}

std::string VarnelBase64MultiBody(const std::string& directory, int records) {
    std::vector<JsonWriter> files;
    for (const std::string& name : VarnelResultFiles(directory)) {
        std::string bytes;
        if (!ReadWholeFile(directory + name, bytes)) continue;
        JsonWriter file;
        file["name"] = name;
        file["data"] = Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), true);
        files.push_back(file);
    }
    JsonWriter result;
    result["recordCount"] = records;
    result["files"] = files;
    JsonWriter reply;
    reply["result"] = result;
    return reply.Text();
}

int ZipWorkDirectory(const std::string& directory, const std::string& archive, std::string& error) {
    std::vector<std::string> names = VarnelResultFiles(directory);
    const std::string archiveName = FileName(archive);
    for (const std::string& name : names) {
        if (name == archiveName) continue;
        std::string path = directory + name;
        FILE* file = fopen(path.c_str(), "rb");
        if (!file) {
            error = "Error in reading file " + name;
            return ERR_VARNEL_READ_FILE;
        }
        fclose(file);
        std::string bytes;
        if (!ReadWholeFile(path, bytes)) {
            error = "Error in reading file " + name;
            return ERR_VARNEL_SHORT_READ;
        }
        if (bytes.empty()) continue;
        if (!ZipAddToArchive(archive.c_str(), name.c_str(), bytes.data(), bytes.size())) {
            error = "Error in compressing file " + name;
            return ERR_VARNEL_COMPRESS;
        }
    }
    return 0;
}

int ExtractUploadedZip(const std::string& target, const std::string& upload, unsigned long long maxBytes, int& code,
                       std::string& message) {
    code = ERR_VARNEL_BAD_ZIP;
    ZipMemoryReader reader;
    if (!reader.Open(upload.data(), upload.size())) {
        message = "Invalid uploaded ZIP file";
        return 400;
    }
    long long count = reader.EntryCount();
    if (count == 0) {
        message = "The uploaded ZIP file contains no files";
        return 400;
    }
    if (count > 1) {
        message = "The uploaded ZIP file contains too many files";
        return 400;
    }
    std::string bytes;
    if (!reader.Extract(0, bytes, maxBytes)) {
        message = "Cannot extract file from ZIP file";
        return 400;
    }
    if (!SaveUploadedFile(target, bytes.data(), bytes.size())) {
        code = ERR_VARNEL_SAVE;
        message = "Error in saving input file";
        return 500;
    }
    return 0;
}

int ReplyVarnelMultipart(struct soap* soap, const std::string& directory, int records) {
    std::string boundary;
    std::string body = VarnelMultipartBody(directory, records, boundary);
    return SendUiReply(soap, body, 200, ("multipart/mixed; boundary=" + boundary).c_str());
}

int ReplyVarnelBase64Multi(struct soap* soap, const std::string& directory, int records) {
    return SendJsonReply(soap, VarnelBase64MultiBody(directory, records), 200);
}

int ReplyVarnelBase64Zipped(struct soap* soap, const std::string& archive, int records) {
    std::string bytes;
    if (!ReadWholeFile(archive, bytes))
        return ReplyUiError(soap, ERR_VARNEL_READ_FILE, "Error in reading file: " + FileName(archive), 500);
    JsonWriter reply;
    reply["recordCount"] = records;
    reply["fileData"] = Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), true);
    return SendJsonReply(soap, reply.Text(), 200);
}

int ReplyVarnelZip(struct soap* soap, const std::string& archive, int records) {
    std::string bytes;
    if (!ReadWholeFile(archive, bytes)) return ReplyUiError(soap, ERR_VARNEL_READ_FILE, "error in opening result file", 500);
    std::string header = "X-Record-Count: " + std::to_string(records);
    soap->http_extra_header = header.c_str();
    int result = SendUiReply(soap, bytes, 200, "application/zip");
    soap->http_extra_header = nullptr;
    return result;
}
