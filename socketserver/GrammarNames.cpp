#include "socketserver/GrammarNames.h"

#include <filesystem>
#include <system_error>

#include "common/Portability.h"
#include "common/config/CorvaneConfig.h"
#include "standardiser/grammar/GrammarErrors.h"

namespace fs = std::filesystem;

namespace {

bool HasParentComponent(const fs::path& path) {
    for (const fs::path& part : path)
        if (part == "..") return true;
    return false;
}

// The grammar folder as an absolute, normal path; whether it was configured.
fs::path GrammarFolder(bool& configured) {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    CorvaneConfig config;
    std::string value;
    configured = config.OpenKey("StanRt", 0) && config.ReadValue(std::string("GrammarPath"), value) && !value.empty();
    fs::path folder = configured ? fs::path(value) : cwd;
    if (folder.is_relative()) folder = cwd / folder;
    folder = folder.lexically_normal();
    // "dir/" and "dir" are the same folder.
    if (!folder.has_filename() && folder.has_parent_path() && folder != folder.root_path())
        folder = folder.parent_path();
    return folder;
}

bool IsInside(const fs::path& file, const fs::path& folder) {
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
        if (d->empty()) continue;  // the empty last part of a folder with a trailing "/"
        if (f == file.end() || *f != *d) return false;
    }
    return f != file.end();
}

}  // namespace

int CheckGrammarName(const char* name, std::string& safe) {
    safe = name ? name : "";
    if (safe.empty()) return 0;
    fs::path path(safe);
    if (HasParentComponent(path)) return ERR_OPEN_GRAMMAR_FILE;
    bool configured = false;
    fs::path folder = GrammarFolder(configured);
    if (path.is_absolute()) return IsInside(path.lexically_normal(), folder) ? 0 : ERR_OPEN_GRAMMAR_FILE;
    // The library takes a relative name from the working directory when a
    // file of that name is there; the folder's file is meant.
    std::error_code ec;
    if (configured && FileExists_(safe.c_str()) && fs::current_path(ec).lexically_normal() != folder)
        safe = (folder / path).string();
    return 0;
}
