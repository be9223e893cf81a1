// pafGetErrorDescription: the text of a code. The library's own codes (and
// those of the socket layer and server) come from its table; a plug-in's code
// is described by the searcher of the id that failed on the calling thread,
// or by the server in remote mode. A detail stored for the thread's failure
// is added after ". ", and reading the description consumes it.

#include <cstring>

#include "addressfile/WendleApi.h"
#include "addressfile/WendleFrame.h"
#include "addressfile/WendleRemote.h"
#include "common/strings/NumberText.h"
#include "standardiser/net/SocketErrors.h"

namespace {

struct CodeText {
    int code;
    const char* text;
};

const CodeText kTexts[] = {
    {601, "Buffer too small"},
    {1321, "Name holds \"/\" or \"=\""},
    {4100, "Call to socket server not recognised"},
    {6400, "Paf library not initialised"},
    {6401, "TlsGetValue Error"},
    {6402, "TlsSetValue / pthread_setspecific error"},
    {6403, "TlsAlloc / pthread_key_create error"},
    {6404, "Out of Memory"},
    {6405, "Invalid Id passed to function"},
    {6406, "Buffer too small"},
    {6408, "Functionality not implemented"},
    {6409, "Action timed out"},
    {6410, "System error. Have FindPaf object"},
    {6411, "System error. No FindPaf object"},
    {6412, "Id already in use"},
    {6413, "PAF files not open"},
    {6414, "ERR_QZARF_SYSTEM_ERROR_1"},
    {6415, "ERR_QZARF_BARCODE"},
    {6493, "ERR_QZARF_DEFAULT_ARF_NOT_AU"},
    {6494, "ERR_QZARF_SYSTEM_1"},
    {6495, "ERR_QZARF_OPEN_FILE"},
    {6496, "ERR_QZARF_OUTOFMEMORY"},
    {6497, "ERR_QZARF_UNKNOWN_COUNTRY"},
    {6498, "Cannot open registry or configuration file"},
    {6499, "ARF not installed"},
};

// The library's own codes; the socket codes have the texts of the socket layer.
const char* TableText(int code) {
    if (const char* text = SocketErrorText(code)) return text;
    for (const CodeText& entry : kTexts)
        if (entry.code == code) return entry.text;
    return nullptr;
}

void ClearFailure(ThreadData* data) {
    data->errorText[0] = 0;
    data->errorCode = 0;
    data->errorId = 0;
}

// A plug-in's code in local mode: the stored detail alone, or the text of the
// searcher of the failing id (or of the thread's implicit id).
void GetSearcherErrorDescription(char* text, int code, int size) {
    text[0] = 0;
    ThreadData* data = nullptr;
    FindThreadData(&data, false);
    if (!data) return;
    if (data->errorCode == static_cast<unsigned>(code)) {
        if (data->errorText[0]) {
            QZ_strcpy(text, data->errorText, static_cast<size_t>(size));
        } else {
            int id = static_cast<int>(data->errorId ? data->errorId : data->implicitId);
            PafInfo* info = nullptr;
            DecrementUsageCountWhenFinished guard(info);
            if (id != 0 && AcquirePafInfo(id, &info) == 0 && info->searcher)
                info->searcher->GetErrorDescription(text, code, size);
            text[size - 1] = 0;
        }
    }
    ClearFailure(data);
}

}  // namespace

extern "C" int pafGetErrorDescription(char* text, int code, int size) {
    if (!text || size < 1) return 0;
    text[0] = 0;
    const char* own = TableText(code);
    bool remote = IsRemoteMode();
    if (own) {
        QZ_strcpy(text, own, static_cast<size_t>(size));
    } else if (!remote) {
        GetSearcherErrorDescription(text, code, size);
        return 0;
    }
    ThreadData* data = nullptr;
    FindThreadData(&data, false);
    if (data) {
        if (data->errorCode == static_cast<unsigned>(code) && data->errorId == 0 && data->errorText[0] &&
            std::strlen(text) + std::strlen(data->errorText) + 2 < static_cast<size_t>(size)) {
            if (text[0]) std::strcat(text, ". ");
            std::strcat(text, data->errorText);
        }
        ClearFailure(data);
    }
    if (!text[0] && remote) GetErrorDescriptionViaSocket(text, code, size);
    return 0;
}
