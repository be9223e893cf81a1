// A line server for the remote-mode tests of libwendle. It listens on
// 127.0.0.1 (the port given, "0" for any), writes "PORT <n>" on standard
// output, appends every request line it reads to the log file given, and
// answers each request by running the export on its own copy of libwendle in
// local mode, one thread per connection. Ids belong to the connection that
// opened them and are closed when it ends.
//
// A request argument that begins with "#" drives the link for the tests:
// "#close" ends the connection without a reply, "#half" sends part of a reply
// and ends the connection, "#long" answers with a reply of 5000 characters,
// "#hello" and "#huge" with a reply whose code is no code ("hello", or a
// number too big for an int), "#nonumber" with "0" TAB "x", "#extra" with two
// reply lines, and "#silent" with nothing until the client ends the link.

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bindings/paflib/PafLibWrapper.h"
#include "standardiser/net/Sockets.h"
#include "standardiser/net/testlib/LineServing.h"

namespace {

PafLibWrapper gLib;
PafFormatAddressSProc* gFormatAddressS = nullptr;
std::mutex gLogLock;
std::string gLogPath;

void Log(const std::string& line) {
    std::lock_guard<std::mutex> lock(gLogLock);
    FILE* log = std::fopen(gLogPath.c_str(), "a");
    if (!log) return;
    std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
}

using lineserving::SplitFields;

class Connection {
  public:
    explicit Connection(int sock) : iSocket(sock) {}

    void Run() {
        lineserving::ServeLines(iSocket, [this](const std::string& request) {
            Log(request);
            return Answer(request);
        });
        for (int id : ids) gLib.pafClosePafId(id);
        close(iSocket);
    }

  private:
    bool Send(const std::string& reply) { return lineserving::SendLine(iSocket, reply); }
    bool Code(int code) { return Send(std::to_string(code)); }
    bool Text(int code, const char* text) { return Send(std::to_string(code) + "\t" + (code ? "" : text)); }
    // An id of this connection, else 0.
    int Id(const std::string& field) {
        int id = std::atoi(field.c_str());
        return ids.count(id) ? id : 0;
    }
    bool Opened(int code, int id) {
        if (code == 0) ids.insert(id);
        return Send(std::to_string(code) + "\t" + std::to_string(code ? 0 : id));
    }
    bool Answer(const std::string& request);

    int iSocket;
    std::set<int> ids;
};

bool Connection::Answer(const std::string& request) {
    std::string call = request.substr(0, request.find('\t'));
    auto f2 = SplitFields(request, 2), f3 = SplitFields(request, 3), f4 = SplitFields(request, 4),
         f5 = SplitFields(request, 5), f6 = SplitFields(request, 6);
    for (const auto& field : f6)
        if (int goOn = lineserving::Misbehave(iSocket, field, 5000); goOn >= 0) return goOn != 0;
    PafLibWrapper& L = gLib;
    static thread_local char text[2048];
    text[0] = 0;
    int id = 0;
    if (call == "version") return Send("0\twendle line server");
    if (call == "pafOpenArfId") {
        int code = L.pafOpenArfId(&id, std::atoi(f3[1].c_str()), f3[2].c_str());
        return Opened(code, id);
    }
    if (call == "pafOpenPafMemId") {
        int code = L.pafOpenPafMemId(&id, std::atoi(f2[1].c_str()));
        return Opened(code, id);
    }
    if (call == "pafClosePafId") {
        int h = Id(f2[1]);
        ids.erase(h);
        return Code(L.pafClosePafId(h));
    }
    if (call == "pafGetDpidId" || call == "pafGetDpidNonAmasId" || call == "pafFixLastLineId" ||
        call == "pafValidatePartialAddressId") {
        std::snprintf(text, sizeof text, "%s", f3[2].c_str());
        auto f = call == "pafGetDpidId"          ? L.pafGetDpidId
                 : call == "pafGetDpidNonAmasId" ? L.pafGetDpidNonAmasId
                 : call == "pafFixLastLineId"    ? L.pafFixLastLineId
                                                 : L.pafValidatePartialAddressId;
        return Text(f(Id(f3[1]), text, sizeof text), text);
    }
    if (call == "pafGetAddressId") return Text(L.pafGetAddressId(Id(f3[1]), f3[2].c_str(), text, sizeof text), text);
    if (call == "pafGetNextAddressId") return Text(L.pafGetNextAddressId(Id(f2[1]), text, sizeof text), text);
    if (call == "pafGetNextPopupHintId") return Text(L.pafGetNextPopupHintId(Id(f2[1]), text, sizeof text), text);
    if (call == "pafGetNextAddressHintId")
        return Text(L.pafGetNextAddressHintId(Id(f2[1]), text, sizeof text), text);
    if (call == "pafGetParsedInputId") return Text(L.pafGetParsedInputId(Id(f2[1]), text, sizeof text), text);
    if (call == "pafGetNextAddressInPolygon")
        return Text(L.pafGetNextAddressInPolygon(Id(f2[1]), text, sizeof text), text);
    if (call == "pafGetPopupHintId")
        return Text(L.pafGetPopupHintId(Id(f5[1]), f5[2].c_str(), f5[3].c_str(), std::atoi(f5[4].c_str()), text,
                                        sizeof text),
                    text);
    if (call == "pafDpidToAddressId")
        return Text(L.pafDpidToAddressId(Id(f3[1]), std::atol(f3[2].c_str()), text, sizeof text), text);
    if (call == "pafGetAddressHintId")
        return Text(L.pafGetAddressHintId(Id(f4[1]), f4[2].c_str(), f4[3].c_str(), text, sizeof text), text);
    if (call == "pafGetFindStatusId") return Code(L.pafGetFindStatusId(Id(f2[1])));
    if (call == "pafGetPropertiesId")
        return Text(L.pafGetPropertiesId(Id(f3[1]), f3[2].c_str(), text, sizeof text), text);
    if (call == "pafSetPropertiesId") return Code(L.pafSetPropertiesId(Id(f4[1]), f4[2].c_str(), f4[3].c_str()));
    if (call == "pafValidateFullAddressId") {
        char error[256] = "";
        int code = L.pafValidateFullAddressId(Id(f4[1]), f4[3].c_str(), text, sizeof text, std::atoi(f4[2].c_str()),
                                              error);
        return Send(std::to_string(code) + "\t" + (code ? error : text));
    }
    if (call == "pafFormatAddressId")
        return Text(L.pafFormatAddressId(Id(f4[1]), f4[3].c_str(), text, std::atol(f4[2].c_str()), sizeof text),
                    text);
    if (call == "pafFormatAddressS") {
        std::snprintf(text, 1024, "%s", f2[1].c_str());
        return Text(gFormatAddressS(text, 1023), text);
    }
    if (call == "pafSetGeographicalCodesId") return Code(L.pafSetGeographicalCodesId(Id(f3[1]), f3[2].c_str()));
    if (call == "pafBeginPolygonSearch") {
        std::string point = f5[2].empty() && f5[3].empty() ? "" : f5[2] + "," + f5[3];
        return Code(L.pafBeginPolygonSearch(Id(f5[1]), f5[4].c_str(), point.c_str()));
    }
    if (call == "pafGetSearchStatistics")
        return Text(L.pafGetSearchStatistics(Id(f6[1]), f6[2].c_str(), f6[3].c_str(), f6[4].c_str(), f6[5].c_str(),
                                             text, sizeof text),
                    text);
    if (call == "pafGetErrorDescription") {
        L.pafGetErrorDescription(text, std::atoi(f2[1].c_str()), sizeof text);
        return Send(std::string("0\t") + text);
    }
    return Send("4500\tCall not recognised");
}

}  // namespace

int main(int argc, char** argv) {
    const char* port = argc > 1 ? argv[1] : "0";
    gLogPath = argc > 2 ? argv[2] : "/dev/null";
    char error[256] = "";
    if (gLib.Load(error) != 0) {
        std::fprintf(stderr, "cannot load libwendle: %s\n", error);
        return 1;
    }
    gFormatAddressS = gLib.pafFormatAddressS;
    gLib.pafSetPropertiesId(0, "UseSockets", "False");
    return lineserving::RunLineServer(port, [](int sock) { Connection(sock).Run(); });
}
