// The id-less functions: each works on the calling thread's implicit id, an
// ordinary id that the library makes on the thread's first id-less call that
// needs one. Locally every implicit id has its own searcher over one shared
// database, the default reference file opened by pafOpenPafMem; remotely the
// implicit id is an id opened on the server's default reference file.

#include <cstring>
#include <string>

#include "addressfile/WendleApi.h"
#include "addressfile/WendleErrors.h"
#include "addressfile/WendleFrame.h"
#include "addressfile/WendleIdless.h"
#include "addressfile/WendleProperties.h"
#include "addressfile/WendleRemote.h"

namespace {

int GetThreadData(ThreadData** data) {
    if (initStatus == ERR_PAF_NOT_INITIALISED) InitialiseLibrary();
    if (initStatus) return initStatus;
    return FindThreadData(data, true);
}

// An implicit id whose database the id-less functions have closed lets go of
// it: true when the thread's implicit id was dropped.
bool DropIfDatabaseClosed(ThreadData* data) {
    int id = static_cast<int>(data->implicitId);
    PafInfo* info = nullptr;
    DecrementUsageCountWhenFinished guard(info);
    if (AcquirePafInfo(id, &info) != 0 || !HoldsClosedGlobalDb(info)) return false;
    ReleaseSearcher(info);
    FreeHeldId(id, info);
    data->implicitId = 0;
    return true;
}

}  // namespace

int GetImplicitId(int* id, bool create, int openType) {
    *id = 0;
    ThreadData* data = nullptr;
    int rc = GetThreadData(&data);
    if (rc) return rc;
    if (data->implicitId != 0) {
        if (DropIfDatabaseClosed(data)) return ERR_PAF_FILES_NOT_OPEN;
        *id = static_cast<int>(data->implicitId);
        return 0;
    }
    if (!create) return 0;
    int newId = 0;
    {
        PafInfo* info = nullptr;
        DecrementUsageCountWhenFinished guard(info);
        rc = NewId(&newId, &info);
        if (rc) return rc;
        if (IsRemoteMode()) {
            ReconnectIfBroken(info);
            rc = OpenPafMemIdViaSocket(&info->remoteId, openType);
            if (rc) info->remoteId = 0;
            info->ClearProperties();
            info->openType = openType;
        } else {
            rc = CreateImplicitSearcher(info);
        }
    }
    if (rc) {
        FreeId(newId);
        return rc;
    }
    data->implicitId = static_cast<unsigned>(newId);
    *id = newId;
    return 0;
}

extern "C" {

int pafOpenPafMem(int openType) {
    if (initStatus) return initStatus;
    if (IsRemoteMode()) {
        int id = 0;
        return GetImplicitId(&id, true, openType);
    }
    char error[kArfErrorSize] = "";
    int rc = OpenGlobalPafDb(openType, GlobalArf(), error, kArfErrorSize - 1);
    if (rc && error[0]) SetErrorDescription(rc, error);
    return rc;
}

int pafOpenPaf() {
    return pafOpenPafMem(0);
}

int pafClosePaf() {
    if (IsRemoteMode()) {
        ThreadData* data = nullptr;
        int rc = GetThreadData(&data);
        if (rc) return rc;
        if (data->implicitId == 0) return ERR_PAF_INVALID_ID;
        rc = pafClosePafId(static_cast<int>(data->implicitId));
        data->implicitId = 0;
        return rc;
    }
    ThreadData* data = nullptr;
    FindThreadData(&data, false);
    if (data) {
        CloseThreadData(data);
        ClearThreadData();
    }
    CloseGlobalPafDbOpen(GlobalArf());
    return 0;
}

// The thread's implicit id as id, made when create is set; a failure is the
// export's result.
#define IMPLICIT_ID(create) \
    int id = 0;             \
    if (int rc = GetImplicitId(&id, create, 0)) return rc;

int pafGetDpid(char* address, int len) {
    IMPLICIT_ID(true)
    return pafGetDpidId(id, address, len + 1);
}

int pafGetDpidNonAmas(char* address, int len) {
    IMPLICIT_ID(true)
    return pafGetDpidNonAmasId(id, address, len + 1);
}

int pafFixLastLine(char* address, int len) {
    IMPLICIT_ID(true)
    return pafFixLastLineId(id, address, len + 1);
}

int pafGetAddress(const char* request, char* address) {
    IMPLICIT_ID(true)
    return pafGetAddressId(id, request, address, 255);
}

int pafGetNextAddress(char* address) {
    IMPLICIT_ID(true)
    return pafGetNextAddressId(id, address, 255);
}

int pafGetPopupHint(const char* text1, const char* text2, int number, char* hint, int size) {
    IMPLICIT_ID(true)
    return pafGetPopupHintId(id, text1, text2, number, hint, size);
}

int pafGetNextPopupHint(char* hint, int size) {
    IMPLICIT_ID(true)
    return pafGetNextPopupHintId(id, hint, size);
}

int pafDpidToAddress(long dpid, char* address, int size) {
    IMPLICIT_ID(true)
    return pafDpidToAddressId(id, dpid, address, size);
}

int pafGetAddressHint(const char* text1, const char* text2, char* hint) {
    IMPLICIT_ID(true)
    return pafGetAddressHintId(id, text1, text2, hint, 255);
}

int pafGetNextAddressHint(char* hint) {
    IMPLICIT_ID(true)
    return pafGetNextAddressHintId(id, hint, 255);
}

int pafGet_FindStatus() {
    int id = 0;
    if (GetImplicitId(&id, true, 0) != 0) return -1;
    return pafGetFindStatusId(id);
}

int pafGet_ParsedInput(char* address) {
    IMPLICIT_ID(true)
    return pafGetParsedInputId(id, address, 255);
}

int pafGetProperties(const char* name, char* value, int size) {
    std::string text;
    if (GetLibrarySetting(name ? name : "", text)) {
        if (!value || text.size() >= static_cast<size_t>(size)) return ERR_PAF_BUFFER_TOO_SMALL;
        std::memcpy(value, text.c_str(), text.size() + 1);
        return 0;
    }
    IMPLICIT_ID(false)
    return pafGetPropertiesId(id, name, value, size);
}

int pafSetProperties(const char* name, const char* value) {
    if (SetLibrarySetting(name ? name : "", value)) return 0;
    IMPLICIT_ID(true)
    return pafSetPropertiesId(id, name, value);
}

int pafValidateFullAddress(const char* input, char* output, int size, int flags, char* errorText) {
    if (errorText) errorText[0] = 0;
    IMPLICIT_ID(true)
    return pafValidateFullAddressId(id, input, output, size, flags, errorText);
}

int pafFormatAddress(const char* input, char* output, long options) {
    IMPLICIT_ID(false)
    return pafFormatAddressId(id, input, output, options, 250);
}

// Formats in place; a failure, or a result longer than len, leaves the
// buffer empty and answers 0.
int pafFormatAddressS(char* address, int len) {
    if (!address || len < 0) return 0;
    if (IsRemoteMode()) {
        int rc = FormatAddressSViaSocket(address, len + 1);
        if (rc == ERR_PAF_BUFFER_TOO_SMALL) address[0] = 0;
        return rc == ERR_PAF_BUFFER_TOO_SMALL ? 0 : rc;
    }
    int id = 0;
    char work[256] = "";
    if (GetImplicitId(&id, false, 0) != 0 || pafFormatAddressId(id, address, work, 0, sizeof work) != 0 ||
        std::strlen(work) > static_cast<size_t>(len)) {
        address[0] = 0;
        return 0;
    }
    std::memcpy(address, work, std::strlen(work) + 1);
    return 0;
}

// Record functions this version does not implement.
int pafGetBorderPostcodes(int, char*, int) {
    return ERR_PAF_NOT_IMPLEMENTED;
}
int pafReadLocalityRecord(long, char*, long*, long*) {
    return ERR_PAF_NOT_IMPLEMENTED;
}
int pafReadGroupRecord(long, char*, long*, long*) {
    return ERR_PAF_NOT_IMPLEMENTED;
}
int pafReadPointRecord(long, char*) {
    return ERR_PAF_NOT_IMPLEMENTED;
}
int pafReadSynonymRecord(long, char*, long*) {
    return ERR_PAF_NOT_IMPLEMENTED;
}
int pafReadBorderRecord(int, int*, int*) {
    return ERR_PAF_NOT_IMPLEMENTED;
}
int pafGetLocalityRecordCount() {
    return 0;
}
int pafGetGroupRecordCount() {
    return 0;
}
int pafGetPointRecordCount() {
    return 0;
}
int pafGetSynonymRecordCount() {
    return 0;
}

}  // extern "C"
