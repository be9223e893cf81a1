#pragma once

// Helpers of the generators for the damaged copies of a set: a copy shares
// the files of the set through hard links, and every change replaces a file
// (write beside, rename over), so the set itself is never touched.

#include <functional>
#include <string>
#include <vector>

// A damaged or variant copy of a generated set.
struct SetCopy {
    const char* name;
    int code;  // what opening the copy gives; -1 for any failure, -2 for either (its reads then fail)
    const char* what;
};

// Makes directory (emptied first) a copy of the set's files (sub-folders and
// the files named in skip, ";"-separated, left out): 0 or errno.
int CopySetFiles(const std::string& set, const std::string& directory, const std::string& skip);
// Replaces a file of a copy by the result of change on its bytes: 0 or errno.
int ChangeFile(const std::string& path, const std::function<void(std::string& bytes)>& change);
// Removes a file of a copy: 0 or errno.
int RemoveFile(const std::string& path);

class PafVersionFile;

// One copy: made by build (into its own directory, from the source) when
// given, else by linking the set's files and applying change.
struct CopyMaker {
    SetCopy copy;
    std::function<int(const std::string& dir, std::string& error)> build;
    std::function<int(const std::string& dir)> change;
};

// Writes every copy into set/broken/<name>/ and the list of them with the
// code each gives into set/broken/README.txt; the files named in skip are
// not linked. 0, or a failure with its reason in error.
int WriteSetCopies(const std::string& set, const std::string& skip, const std::vector<CopyMaker>& makers,
                   std::string& error);

// Changes of a copy's files: the version file rewritten with its check value
// after a change of its values, and one byte of a file.
int ChangeVersion(const std::string& dir, const std::string& country, const std::function<void(PafVersionFile&)>& change);
int ChangeByte(const std::string& path, size_t at, char value);

// Changes shared by the copies of every country: a file removed, the check
// value of PAF.ver spoilt.
std::function<int(const std::string& dir)> RemovingFile(const char* name);
int SpoilCheckSum(const std::string& dir);

// A copy built anew from the source by build (source, directory, options,
// error) with options changed by change.
template <class Options, class Build>
std::function<int(const std::string&, std::string&)> Rebuilding(const std::string& source, const Options& options,
                                                                 Build build, void (*change)(Options&)) {
    return [source, options, build, change](const std::string& dir, std::string& error) {
        Options variant = options;
        change(variant);
        return build(source, dir, variant, error);
    };
}
