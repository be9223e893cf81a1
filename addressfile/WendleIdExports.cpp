// The per-id exports of libwendle: opening and closing ids, look-ups, lists
// and hints, validation and formatting, geocode fields, and the record
// functions that this version does not implement.

#include <cstdio>
#include <cstring>

#include "addressfile/WendleApi.h"
#include "addressfile/WendleCall.h"
#include "addressfile/WendleRemote.h"
#include "common/strings/NumberText.h"

namespace {

// Work buffers that hold the whole answer a searcher may write.
constexpr int kLookupWork = 2048;
constexpr int kLineWork = 1024;

// An in-place look-up: the answer replaces the input only when it fits whole;
// else 6406 and the buffer keeps its input.
template <class Slot>
int InPlace(int id, char* address, int size, Reconnect reconnect, Slot slot,
            int (*twin)(int, char*, int), int workSize) {
    if (!address || size < 1) return ERR_PAF_BUFFER_TOO_SMALL;
    return CallById(
        id, reconnect,
        [&](IArfSearcher* s, char*) {
            char work[kLookupWork] = "";
            int rc = slot(s, address, work, workSize);
            if (rc) return rc;
            work[workSize - 1] = 0;
            size_t n = std::strlen(work);
            if (n >= static_cast<size_t>(size)) return ERR_PAF_BUFFER_TOO_SMALL;
            std::memcpy(address, work, n + 1);
            return 0;
        },
        [&](int server) { return twin(server, address, size); }, Output{address, size});
}

// The delimiter of an id's answers: the first character of its "Delimiter"
// property, TAB when it is empty or cannot be read.
char Delimiter(IArfSearcher* s, char* work, int size) {
    work[0] = 0;
    s->GetProperties("Delimiter", work, size);
    return work[0] ? work[0] : '\t';
}

}  // namespace

extern "C" {

int pafOpenArfId(int* id, int openType, const char* arf) {
    int newId = 0;
    PafInfo* info = nullptr;
    int rc;
    {
        DecrementUsageCountWhenFinished guard(info);
        rc = NewId(&newId, &info);
        if (rc) return rc;
        if (id) *id = newId;
        if (IsRemoteMode()) {
            info->ClearProperties();
            rc = ReconnectIfBroken(info);
            if (!rc) rc = OpenArfIdViaSocket(&info->remoteId, openType, arf);
            if (!rc) {
                info->openType = openType;
                info->remoteArfName = arf ? arf : "";
            } else {
                info->remoteId = 0;
            }
        } else {
            ArfInfo arfInfo;
            char error[kArfErrorSize] = "";
            rc = OpenArfDb(arf, openType, arfInfo, error, kArfErrorSize - 1);
            if (rc == 0) {
                rc = CreateSearcher(info, arfInfo);
                if (rc)
                    CloseArfDb(arfInfo.db, false, false);
                else
                    info->arfName = arf ? arf : "";
            } else if (error[0]) {
                SetErrorDescription(rc, error);
            }
        }
    }
    if (rc) FreeId(newId);
    return rc;
}

int pafOpenArfId2(int openType, const char* arf) {
    int id = 0;
    int rc = pafOpenArfId(&id, openType, arf);
    if (rc) return -rc;
    return id < 0 ? -ERR_PAF_INVALID_ID : id;
}

int pafOpenPafMemId(int* id, int openType) {
    return pafOpenArfId(id, openType, "");
}

int pafOpenPafId(int* id) {
    return pafOpenPafMemId(id, 0);
}

int pafOpenPafId2() {
    int id = 0;
    int rc = pafOpenPafId(&id);
    if (rc) return -rc;
    return id < 0 ? -ERR_PAF_INVALID_ID : id;
}

int pafClosePafId(int id) {
    PafInfo* info = nullptr;
    DecrementUsageCountWhenFinished guard(info);
    int rc = AcquirePafInfo(id, &info);
    if (rc) return rc;
    int remoteCode = 0;
    if (info->remoteId != 0) {
        if (!info->reconnect && !IsSocketBroken()) remoteCode = ClosePafIdViaSocket(info->remoteId);
        info->remoteId = 0;
        info->ClearProperties();
    } else if (info->searcher) {
        ReleaseSearcher(info);
    } else {
        return ERR_PAF_NO_FINDPAF;
    }
    // Freed while still held, so no other call can take the id meanwhile.
    rc = FreeHeldId(id, info);
    return remoteCode ? remoteCode : rc;
}

int pafLookupAddress(int id, char* address, int size, int amas) {
    auto slot = [amas](IArfSearcher* s, const char* in, char* out, int n) {
        return s->LookupAddress(in, out, n, amas);
    };
    return InPlace(id, address, size, Reconnect::Yes, slot, amas ? GetDpidIdViaSocket : GetDpidNonAmasIdViaSocket,
                   kLookupWork);
}

int pafGetDpidId(int id, char* address, int size) {
    return pafLookupAddress(id, address, size, 1);
}

int pafGetDpidNonAmasId(int id, char* address, int size) {
    return pafLookupAddress(id, address, size, 0);
}

int pafFixLastLineId(int id, char* address, int size) {
    auto slot = [](IArfSearcher* s, const char* in, char* out, int n) { return s->FixLastLine(in, out, n); };
    return InPlace(id, address, size, Reconnect::Yes, slot, FixLastLineIdViaSocket, kLineWork);
}

int pafValidatePartialAddressId(int id, char* address, int size) {
    auto slot = [](IArfSearcher* s, const char* in, char* out, int n) {
        return s->ValidatePartialAddress(in, out, n);
    };
    return InPlace(id, address, size, Reconnect::Yes, slot, ValidatePartialAddressIdViaSocket, kLineWork);
}

int pafGetAddressId(int id, const char* request, char* address, int size) {
    return CallById(
        id, Reconnect::Yes, [&](IArfSearcher* s, char*) { return s->GetAddress(request, address, size); },
        [&](int server) { return GetAddressIdViaSocket(server, request, address, size); }, Output{address, size});
}

int pafGetNextAddressId(int id, char* address, int size) {
    return CallById(
        id, Reconnect::No, [&](IArfSearcher* s, char*) { return s->GetNextAddress(address, size); },
        [&](int server) { return GetNextAddressIdViaSocket(server, address, size); });
}

int pafGetPopupHintId(int id, const char* localityLine, const char* streetLine, int flags, char* hint, int size) {
    return CallById(
        id, Reconnect::Yes,
        [&](IArfSearcher* s, char*) { return s->GetPopupHint(localityLine, streetLine, flags, hint, size); },
        [&](int server) { return GetPopupHintIdViaSocket(server, localityLine, streetLine, flags, hint, size); },
        Output{hint, size});
}

int pafGetNextPopupHintId(int id, char* hint, int size) {
    return CallById(
        id, Reconnect::Yes, [&](IArfSearcher* s, char*) { return s->GetNextPopupHint(hint, size); },
        [&](int server) { return GetNextPopupHintIdViaSocket(server, hint, size); }, Output{hint, size});
}

int pafDpidToAddressId(int id, long dpid, char* address, int size) {
    return CallById(
        id, Reconnect::Yes,
        [&](IArfSearcher* s, char*) {
            char work[kLineWork];
            char delimiter = Delimiter(s, work, sizeof work);
            char request[64];
            std::memset(request, delimiter, 7);
            std::snprintf(request + 7, sizeof request - 7, "%ld", dpid);
            work[0] = 0;
            int rc = s->GetAddress(request, work, sizeof work);
            if (rc) return rc;
            work[sizeof work - 1] = 0;
            size_t n = std::strlen(work);
            if (!address || size < 1 || n >= static_cast<size_t>(size)) return ERR_PAF_BUFFER_TOO_SMALL;
            std::memcpy(address, work, n + 1);
            return 0;
        },
        [&](int server) { return DpidToAddressIdViaSocket(server, dpid, address, size); }, Output{address, size});
}

int pafGetAddressHintId(int id, const char* localityLine, const char* streetLine, char* hint, int size) {
    return CallById(
        id, Reconnect::Yes,
        [&](IArfSearcher* s, char*) { return s->GetAddressHint(localityLine, streetLine, hint, size); },
        [&](int server) { return GetAddressHintIdViaSocket(server, localityLine, streetLine, hint, size); },
        Output{hint, size});
}

int pafGetNextAddressHintId(int id, char* hint, int size) {
    return CallById(
        id, Reconnect::No, [&](IArfSearcher* s, char*) { return s->GetNextAddressHint(hint, size); },
        [&](int server) { return GetNextAddressHintIdViaSocket(server, hint, size); });
}

int pafGetFindStatusId(int id) {
    PafInfo* info = nullptr;
    DecrementUsageCountWhenFinished guard(info);
    if (AcquirePafInfo(id, &info) != 0) return -1;
    if (info->remoteId != 0) return GetFindStatusIdViaSocket(info->remoteId);
    return info->searcher ? info->searcher->GetFindStatus() : -1;
}

int pafGetParsedInputId(int id, char* address, int size) {
    return CallById(
        id, Reconnect::No, [&](IArfSearcher* s, char*) { return s->GetParsedAddress(address, size); },
        [&](int server) { return GetParsedInputIdViaSocket(server, address, size); });
}

int pafValidateFullAddressId(int id, const char* input, char* output, int size, int flags, char* errorText) {
    if (errorText) errorText[0] = 0;
    return CallById(
        id, Reconnect::Yes,
        [&](IArfSearcher* s, char*) {
            // The slot writes its detail into a buffer of ours; the caller's
            // holds at most 255 characters of it.
            char detail[256] = "";
            int rc = s->ValidateFullAddress(input, output, size, flags, detail);
            detail[255] = 0;
            if (errorText) std::memcpy(errorText, detail, std::strlen(detail) + 1);
            return rc;
        },
        [&](int server) { return ValidateFullAddressIdViaSocket(server, input, output, size, flags, errorText); },
        Output{output, size});
}

int pafFormatAddressId(int id, const char* input, char* output, long options, int size) {
    return CallById(
        id, Reconnect::No,
        [&](IArfSearcher* s, char*) { return s->FormatAddress(input, output, static_cast<int>(options), size); },
        [&](int server) { return FormatAddressIdViaSocket(server, input, output, options, size); });
}

int pafSetGeographicalCodesId(int id, const char* codes) {
    PafInfo* info = nullptr;
    DecrementUsageCountWhenFinished guard(info);
    int rc = AcquirePafInfo(id, &info);
    if (rc) return rc;
    if (info->remoteId != 0) {
        rc = SetGeographicalCodesIdViaSocket(info->remoteId, codes);
        if (rc == 0) RememberProperty(info->rememberedProperties, "GeographicalCodes", codes);
        return rc;
    }
    if (!info->searcher) return ERR_PAF_NO_FINDPAF;
    char error[256] = "";
    rc = info->searcher->SetGeographicalCodes(codes, error, sizeof error);
    error[255] = 0;
    if (rc) SetErrorDescriptionForId(rc, id, error);
    return rc;
}

// Record functions this version does not implement.
int pafGetBorderPostcodesId(int, short, char*, int) {
    return ERR_PAF_NOT_IMPLEMENTED;
}
int pafGetCornerGeocodesId(int, void*, void*, void*, int) {
    return ERR_PAF_NOT_IMPLEMENTED;
}
int pafReadLocalityRecordId(int, long, char*, long*, long*) {
    return ERR_PAF_NOT_IMPLEMENTED;
}
int pafReadGroupRecordId(int, long, char*, long*, long*) {
    return ERR_PAF_NOT_IMPLEMENTED;
}
int pafReadPointRecordId(int, long, char*, int) {
    return ERR_PAF_NOT_IMPLEMENTED;
}
int pafReadSynonymRecordId(int, long, char*, long*) {
    return ERR_PAF_NOT_IMPLEMENTED;
}
int pafReadBorderRecordId(int, int, int*, int*) {
    return ERR_PAF_NOT_IMPLEMENTED;
}
int pafGetLocalityRecordCountId(int) {
    return 0;
}
int pafGetGroupRecordCountId(int) {
    return 0;
}
int pafGetPointRecordCountId(int) {
    return 0;
}
int pafGetSynonymRecordCountId(int) {
    return 0;
}

}  // extern "C"
