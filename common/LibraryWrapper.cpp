#include "common/LibraryWrapper.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "common/strings/NumberText.h"

void* QZDLL::Load(const char* fileName) {
    return dlopen(fileName, RTLD_LAZY | RTLD_LOCAL);
}

void* QZDLL::FixNameAndLoad(const char* baseName) {
    if (strlen(baseName) >= 250) return nullptr;
    std::string name = std::string("lib") + baseName + ".so";
    return Load(name.c_str());
}

void* QZDLL::GetProc(void* handle, const char* functionName) {
    return dlsym(handle, functionName);
}

bool QZDLL::Unload(void* handle) {
    return dlclose(handle) == 0;
}

void QZDLL::GetError(char* buffer, size_t size) {
    if (size == 0) return;
    const char* text = dlerror();
    QZ_strcpy(buffer, text ? text : "", size);
}

LibraryWrapper::LibraryWrapper(const char* fileName) : sFileName(fileName ? fileName : ""), pHandle(nullptr) {}

LibraryWrapper::~LibraryWrapper() {}

int LibraryWrapper::Load(char* error) {
    if (pHandle) return 0;
    pHandle = QZDLL::Load(sFileName.c_str());
    if (!pHandle) {
        if (error) {
            QZDLL::GetError(error, 255);
            if (strlen(error) + sFileName.size() + 2 <= 254) {
                strcat(error, ". ");
                strcat(error, sFileName.c_str());
            }
        }
        return ERR_LIBWRAP_LOADLIBRARY;
    }
    if (error) error[0] = 0;
    if (LoadFunctions(error)) return 0;
    QZDLL::Unload(pHandle);
    pHandle = nullptr;
    if (error) {
        static const char kMissing[] = " function doesn't exist in ";
        // Keep the text within the 256 bytes the caller gave.
        error[255] = 0;
        size_t used = strlen(error);
        std::string tail = std::string(kMissing) + sFileName;
        size_t room = 255 - used;
        strncat(error, tail.c_str(), room);
    }
    return ERR_LIBWRAP_LOADFUNCTIONS;
}

bool LibraryWrapper::Unload() {
    if (pHandle) {
        if (!QZDLL::Unload(pHandle)) return false;
        pHandle = nullptr;
        // The bound addresses went with the library: none may be called any more.
        ClearFunctions();
    }
    return true;
}
