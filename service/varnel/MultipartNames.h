#pragma once

// The names of the parts of a multipart/form-data body, read from the raw
// body: for each part the name and the file name of its Content-Disposition
// header. gSOAP's MIME reader gives the parts' contents and names; the file
// name of an upload is read here.

#include <string>
#include <vector>

struct MultipartPartNames {
    std::string name;
    std::string fileName;
    bool hasFileName = false;
};

// The boundary parameter of a multipart content type ("" when none).
std::string MultipartBoundary(const std::string& contentType);

// A parameter of a header value such as `form-data; name="a"; filename="b"`
// (name without regard to case; quotes removed, \" and \\ unescaped).
bool HeaderParameter(const std::string& value, const std::string& name, std::string& out);

// The parts' names in body order, up to the closing boundary or the end.
std::vector<MultipartPartNames> ReadMultipartNames(const std::string& body, const std::string& boundary);
