#pragma once

// The replies of the upload batch and the zip archives it reads and writes.

#include <string>
#include <vector>

struct soap;

inline constexpr int ERR_VARNEL_READ_FILE = 26201;
inline constexpr int ERR_VARNEL_COMPRESS = 26205;
inline constexpr int ERR_VARNEL_SHORT_READ = 26206;
inline constexpr int ERR_VARNEL_BAD_ZIP = 26207;
inline constexpr int ERR_VARNEL_SAVE = 26208;

// The files of a work directory that a reply carries: every regular file but
// "Input.txt" and "Report.ini", by name.
std::vector<std::string> VarnelResultFiles(const std::string& directory);
// By the file's extension: text/plain, text/html, text/csv or application/octet-stream.
const char* VarnelContentType(const std::string& fileName);
// "---------------------------" and two random numbers of seven digits.
std::string MakeMultipartBoundary();

// The bodies of the replies; false when a file cannot be read.
std::string VarnelMultipartBody(const std::string& directory, int records, std::string& boundary);
std::string VarnelBase64MultiBody(const std::string& directory, int records);

// Output.zip of the result files (empty files left out): 0, or 26201, 26205
// or 26206 with error set.
int ZipWorkDirectory(const std::string& directory, const std::string& archive, std::string& error);

// The one file of an uploaded archive saved to target: 0, or the HTTP status
// with code and message of the refusal (an entry larger than maxBytes is refused).
int ExtractUploadedZip(const std::string& target, const std::string& upload, unsigned long long maxBytes, int& code,
                       std::string& message);

int ReplyVarnelMultipart(struct soap* soap, const std::string& directory, int records);
int ReplyVarnelBase64Multi(struct soap* soap, const std::string& directory, int records);
int ReplyVarnelBase64Zipped(struct soap* soap, const std::string& archive, int records);
// The archive as the whole body, with "X-Record-Count".
int ReplyVarnelZip(struct soap* soap, const std::string& archive, int records);
