// Removal of an upload's work directory.

#include "service/batch/TempDirectory.h"

#include <unistd.h>

#include <filesystem>

TempDirectory::~TempDirectory() {
    if (!path.empty()) {
        std::error_code ec;
        // Subdirectories are skipped; if one is present, the directory is not empty and the
        // removal below fails without a report.
        for (const auto& entry : std::filesystem::directory_iterator(path, ec))
            if (!entry.is_directory(ec)) std::filesystem::remove(entry.path(), ec);
        std::filesystem::remove(path, ec);
    }
    if (lockFd >= 0) close(lockFd);
}
