#pragma once

// Text helpers of the sample-release generators: an output file that keeps
// its first write error, postcodes and coordinates as releases write them,
// and "|"-joined lines.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

class GenWriter {
  public:
    GenWriter() = default;
    GenWriter(const GenWriter&) = delete;
    GenWriter& operator=(const GenWriter&) = delete;
    ~GenWriter() {
        if (pFile) fclose(pFile);
    }
    bool Open(const std::string& path, std::string* error) {
        sPath = path;
        pFile = fopen(path.c_str(), "wb");
        if (!pFile && error) *error = path + ": " + strerror(errno);
        return pFile != nullptr;
    }
    void Put(const std::string& text) { fwrite(text.data(), 1, text.size(), pFile); }
    bool Close(std::string* error) {
        if (!pFile) return true;
        bool failed = ferror(pFile) != 0;
        if (fclose(pFile) != 0) failed = true;
        pFile = nullptr;
        if (failed && error) *error = sPath + ": write failed";
        return !failed;
    }

  private:
    std::string sPath;
    FILE* pFile = nullptr;
};

// A postcode as four digits.
inline std::string Code4(int postcode) {
    char text[16];
    snprintf(text, sizeof text, "%04d", postcode);
    return text;
}

// A coordinate with six decimals.
inline std::string Coordinate(double value) {
    char text[32];
    snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// The fields joined by "|".
inline std::string JoinPipe(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) line += '|';
        line += fields[i];
    }
    return line;
}

// The value between double quotes, inner quotes doubled.
inline std::string DoubleQuoted(const std::string& value) {
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}
