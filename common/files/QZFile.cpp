/*
 * Opens, removes, renames and looks up files by byte or wide name. The wide forms encode their
 * names to UTF-8 and pass them to the byte forms or the C library, so streams are opened in one
 * place.
 */
#include "common/files/QZFile.h"

#include "common/Portability.h"
#include "common/text/CharSets.h"

namespace {

FILE* OpenStream(const char* path, const char* mode, bool report) {
    FILE* f = fopen(path, mode);
    // perror follows fopen directly, while errno still holds its reason.
    if (!f && report) perror(path);
    return f;
}

}  // namespace

void QZ_File::Close() {
    if (pFile) {
        fclose(pFile);
        pFile = nullptr;
    }
}

bool QZ_File::Open(const char* path, const char* mode, bool report) {
    // The earlier stream is closed even when the new open then fails.
    Close();
    pFile = OpenStream(path, mode, report);
    return pFile != nullptr;
}

bool QZ_File::Open(const wchar_t* path, const wchar_t* mode, bool report) {
    // The converted strings live until the call returns, so their pointers stay valid throughout
    // it.
    return Open(WideToUtf8(path).c_str(), WideToUtf8(mode).c_str(), report);
}

bool QZ_File::Open(const wchar_t* path, const char* mode, bool report) {
    return Open(WideToUtf8(path).c_str(), mode, report);
}

int QZ_File_Remove(const char* path) {
    return remove(path);
}

int QZ_File_Remove(const wchar_t* path) {
    return remove(WideToUtf8(path).c_str());
}

int QZ_File_Rename(const char* from, const char* to) {
    return rename(from, to);
}

int QZ_File_Rename(const wchar_t* from, const wchar_t* to) {
    return rename(WideToUtf8(from).c_str(), WideToUtf8(to).c_str());
}

bool FileExists_(const wchar_t* path) {
    return FileExists_(WideToUtf8(path).c_str());
}
