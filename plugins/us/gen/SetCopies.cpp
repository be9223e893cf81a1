// Copies of a generated set that share its files.

#include "plugins/us/gen/SetCopies.h"

#include "plugins/us/gen/ArfSetWriters.h"
#include "plugins/us/shared/PafVersionFile.h"

#include "common/strings/StringTemplates.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

// Makes variants of a generated set without writing its files again: unchanged files are hard
// links, and a changed file is written under a temporary name and put in place of the link.
// WriteSetCopies runs the makers one after another, either letting build fill an empty directory
// or linking the set and then applying change, and lists the results at the end. The other
// functions are the changes that a maker can apply.
int CopySetFiles(const std::string& set, const std::string& directory, const std::string& skip) {
    std::error_code ec;
    fs::remove_all(directory, ec);
    fs::create_directories(directory, ec);
    if (ec) return ec.value();
    const std::vector<std::string> skipped = SplitNoTrimNoEmpties(skip, ';');
    for (const fs::directory_entry& entry : fs::directory_iterator(set, ec)) {
        const std::string name = entry.path().filename().string();
        // Taking regular files only also keeps broken/ from being copied into the copies that lie
        // inside it.
        if (!entry.is_regular_file() || std::find(skipped.begin(), skipped.end(), name) != skipped.end()) continue;
        const fs::path target = fs::path(directory) / name;
        fs::create_hard_link(entry.path(), target, ec);
        // Where no hard link can be made, the bytes are copied, and only a failure of that copy
        // counts.
        if (ec) {
            ec.clear();
            fs::copy_file(entry.path(), target, ec);
        }
        if (ec) return ec.value();
    }
    return ec ? ec.value() : 0;
}

int ChangeFile(const std::string& path, const std::function<void(std::string& bytes)>& change) {
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return ENOENT;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    change(bytes);
    const std::string temporary = TemporaryName(path);
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Tested after close, so that an error met while flushing the last bytes is seen too.
    if (!out) return EIO;
    return ReplaceFile(temporary, path);
}

int RemoveFile(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    return ec.value();
}

int ChangeVersion(const std::string& dir, const std::string& country,
                  const std::function<void(PafVersionFile&)>& change) {
    PafVersionFile version(country);
    version.ReadVersionFile(dir);
    change(version);
    return version.WriteVersionFile(dir);
}

// An offset at or past the end changes no byte, and the size of the file stays the same.
int ChangeByte(const std::string& path, size_t at, char value) {
    return ChangeFile(path, [at, value](std::string& bytes) {
        if (at < bytes.size()) bytes[at] = value;
    });
}

int WriteSetCopies(const std::string& set, const std::string& skip, const std::vector<CopyMaker>& makers,
                   std::string& error) {
    const std::string broken = (fs::path(set) / "broken").string() + "/";
    std::error_code ec;
    fs::create_directories(broken, ec);
    std::string list = "# name\tcode of the open (-1: any failure, -2: either; its reads then fail)\twhat\n";
    for (const CopyMaker& m : makers) {
        const std::string dir = broken + m.copy.name + "/";
        int rc;
        // build gives its own reason in error; linking and change give only a code, so the text is
        // made here.
        if (m.build) {
            fs::remove_all(dir, ec);
            fs::create_directories(dir, ec);
            rc = m.build(dir, error);
        } else {
            rc = CopySetFiles(set, dir, skip);
            if (rc == 0) rc = m.change(dir);
            if (rc) error = std::string("Cannot make the copy ") + m.copy.name + ": " + std::strerror(rc);
        }
        // The first failure ends the run, before README.txt is written.
        if (rc) return rc;
        list += std::string(m.copy.name) + "\t" + std::to_string(m.copy.code) + "\t" + m.copy.what + "\n";
    }
    std::ofstream readme(broken + "README.txt", std::ios::trunc);
    readme << list;
    readme.close();
    if (!readme) {
        error = "Cannot write " + broken + "README.txt";
        return EIO;
    }
    return 0;
}

// The result keeps the pointer, not the text, so name must outlive it, as a string literal does.
std::function<int(const std::string& dir)> RemovingFile(const char* name) {
    return [name](const std::string& dir) { return RemoveFile(dir + name); };
}

int SpoilCheckSum(const std::string& dir) {
    return ChangeFile(dir + "PAF.ver", [](std::string& text) {
        // The digit goes right after the 9 characters of the key: "CheckSum=52" becomes
        // "CheckSum=152". Text without the key stays as it is.
        const size_t at = text.find("CheckSum=");
        if (at != std::string::npos) text.insert(at + 9, 1, '1');
    });
}
