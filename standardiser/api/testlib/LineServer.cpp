// A line server for the remote-mode tests of libmarrel. It listens on
// 127.0.0.1 (the port given, "0" for any), writes "PORT <n>" on standard
// output, and answers each request line by running the call on its own copy of
// libmarrel in local mode, one thread per connection. Handles belong to the
// connection that opened them and are closed when it ends.
//
// Inputs of stanStan that begin with "#" drive the link for the tests:
// "#close" ends the connection without a reply, "#half" sends part of a reply
// and ends the connection, "#long" answers with a reply of 3000 characters,
// "#hello" and "#huge" with a reply whose code is no code ("hello", or a
// number too big for one), "#extra" with two reply lines, and "#silent" with
// nothing at all (the connection stays open until the client ends it).

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bindings/stanlib/StanLibWrapper.h"
#include "common/text/CharSets.h"
#include "standardiser/net/Sockets.h"
#include "standardiser/net/testlib/LineServing.h"

namespace {

StanLibWrapper gLib;

using lineserving::SendLine;
using lineserving::SplitFields;

class Connection {
  public:
    explicit Connection(int sock) : iSocket(sock) {}

    void Run() {
        lineserving::ServeLines(iSocket, [this](const std::string& request) { return Answer(request); });
        for (int h : handles) gLib.stanClose(h);
        close(iSocket);
    }

  private:
    bool Send(const std::string& reply) { return SendLine(iSocket, reply); }

    bool Reply(int code, const std::string& text) {
        return Send(std::to_string(code) + "\t" + (code == 0 ? text : std::string()));
    }

    int Handle(const std::string& field) {
        int h = std::atoi(field.c_str());
        return handles.count(h) ? h : 0;
    }

    bool Answer(const std::string& request);

    int iSocket;
    char error[256] = "";
    std::set<int> handles;
};

bool Connection::Answer(const std::string& request) {
    std::string call = request.substr(0, request.find('\t'));
    auto f = SplitFields(request, 4);
    auto f3 = SplitFields(request, 3);
    StanLibWrapper& L = gLib;
    char text[2048] = "";
    if (call == "version") return Send("0\tline server");
    if (call == "stanOpen") {
        int h = 0;
        int code = L.stanOpen(f3[2].c_str(), std::atoi(f3[1].c_str()), &h);
        if (code == 0) handles.insert(h);
        return Send(std::to_string(code) + "\t" + std::to_string(code == 0 ? h : 0));
    }
    if (call == "stanClose") {
        int h = Handle(f[1]);
        int code = L.stanClose(h);
        handles.erase(h);
        return Send(std::to_string(code));
    }
    if (call == "stanStan") {
        const std::string& input = f3[2];
        if (int goOn = lineserving::Misbehave(iSocket, input, 3000); goOn >= 0) return goOn != 0;
        int code = L.stanStan(Handle(f3[1]), input.c_str(), text, 2048);
        return Reply(code, text);
    }
    if (call == "stanStanUtf8") {
        std::wstring input;
        ReadUtf8StringTolerant(input, f3[2].c_str());
        std::vector<wchar_t> out(2048, 0);
        int h = Handle(f3[1]);
        int code = L.stanStanW(h, input.c_str(), out.data(), 2048);
        short type = 0;
        L.stanGet_OutputFormatType(h, &type);
        char size[32] = "";
        if (code == 0 && type == 3 && L.stanGetProperty(h, "FixedLengthOutputSize", size, sizeof size) == 0) {
            int n = std::atoi(size);
            for (int i = 0; i + 1 < n && i < 2047; ++i) {
                if (out[static_cast<size_t>(i)] == 0)
                    out[static_cast<size_t>(i)] = 30;
                else if (out[static_cast<size_t>(i)] == 30)
                    out[static_cast<size_t>(i)] = L' ';
            }
        }
        return Reply(code, WideToUtf8(out.data()));
    }
    if (call == "stanGetDescription") {
        int code = L.stanGet_Description(Handle(f[1]), text);
        return Reply(code, text);
    }
    if (call == "stanGetOutputDelimiter" || call == "stanGetOutputQualifier" ||
        call == "stanGetSuggestedDivider") {
        char c = 0;
        int h = Handle(f[1]);
        int code = call == "stanGetOutputDelimiter"   ? L.stanGet_OutputDelimiter(h, &c)
                   : call == "stanGetOutputQualifier" ? L.stanGet_OutputQualifier(h, &c)
                                                      : L.stanGet_SuggestedDivider(h, &c);
        return Send(std::to_string(code) + "\t" +
                    std::to_string(static_cast<int>(static_cast<signed char>(c))));
    }
    if (call == "stanPutOutputDelimiter" || call == "stanPutOutputQualifier") {
        // Bytes travel as signed chars: anything else is refused, so that a
        // client sending bytes above 127 unsigned is caught.
        char* end = nullptr;
        long value = std::strtol(f[2].c_str(), &end, 10);
        if (f[2].empty() || *end || value < -128 || value > 127) return Send("1101");
        char c = static_cast<char>(value);
        int h = Handle(f[1]);
        int code = call == "stanPutOutputDelimiter" ? L.stanPut_OutputDelimiter(h, c)
                                                    : L.stanPut_OutputQualifier(h, c);
        return Send(std::to_string(code));
    }
    if (call == "stanGetOutputFieldCount" || call == "stanGetOutputFormatType") {
        int n = 0;
        int code;
        if (call == "stanGetOutputFieldCount") {
            code = L.stanGet_OutputFieldCount(Handle(f[1]), &n);
        } else {
            short t = 0;
            code = L.stanGet_OutputFormatType(Handle(f[1]), &t);
            n = t;
        }
        return Send(std::to_string(code) + "\t" + std::to_string(n));
    }
    if (call == "stanPutOutputFormatType")
        return Send(std::to_string(
            L.stanPut_OutputFormatType(Handle(f[1]), static_cast<short>(std::atoi(f[2].c_str())))));
    if (call == "stanGetOutputFieldDescriptions") {
        int code = L.stanGetOutputFieldDescription(Handle(f[1]), std::atoi(f[2].c_str()), text, 256);
        return Reply(code, text);
    }
    if (call == "stanGetOutputFieldNames") {
        int code = L.stanGet_OutputFieldNames(Handle(f[1]), std::atoi(f[2].c_str()), text);
        return Reply(code, text);
    }
    if (call == "stanGetOutputFieldSizes") {
        int n = 0;
        int code = L.stanGet_OutputFieldSizes(Handle(f[1]), std::atoi(f[2].c_str()), &n);
        return Send(std::to_string(code) + "\t" + std::to_string(n));
    }
    if (call == "stanPutProperty")
        return Send(std::to_string(L.stanPutProperty(Handle(f[1]), f[2].c_str(), f[3].c_str())));
    if (call == "stanGetProperties") {
        std::string name = f3[1] + (request.size() > call.size() + 1 + f3[1].size() ? "\t" + f3[2] : "");
        size_t colon = name.find(':');
        if (colon != std::string::npos && colon > 0 && name.find_first_not_of("0123456789") == colon)
            name = std::to_string(Handle(name.substr(0, colon))) + name.substr(colon);
        int code = L.stanGet_Properties(name.c_str(), text, sizeof text);
        return code == 0 ? Reply(0, text) : Send("4102\t");
    }
    if (call == "stanPutProperties")
        return Send(std::to_string(L.stanPut_Properties(f3[1].c_str(), f3[2].c_str())));
    if (call == "stanKeepLoaded") return Send(std::to_string(L.stanKeepLoaded(f3[1].c_str())));
    if (call == "stanDontKeepLoaded") return Send(std::to_string(L.stanDontKeepLoaded(f3[1].c_str())));
    if (call == "stanUpdate") return Send(std::to_string(L.stanUpdate(f3[1].c_str())));
    if (call == "stanGetDefaultDirectory") {
        int code = L.stanGet_DefaultDirectory(text, sizeof text);
        return Reply(code, text);
    }
    if (call == "stanPutDefaultDirectory")
        return Send(std::to_string(L.stanPut_DefaultDirectory(f3[1].c_str())));
    if (call == "stanGetDefaultProcesses") {
        int code = L.stanGet_DefaultProcesses(std::atoi(f3[1].c_str()), text, sizeof text);
        return Reply(code, text);
    }
    if (call == "stanGetErrorMessage") {
        L.stanGetErrorMessage(std::atoi(f3[1].c_str()), text);
        return Send(text);
    }
    return Send("4500\tCall not recognised");
}

}  // namespace

int main(int argc, char** argv) {
    const char* port = argc > 1 ? argv[1] : "0";
    char error[256] = "";
    if (gLib.Load(error) != 0) {
        std::fprintf(stderr, "cannot load libmarrel: %s\n", error);
        return 1;
    }
    gLib.stanPut_Properties("UseSockets", "False");
    return lineserving::RunLineServer(port, [](int sock) { Connection(sock).Run(); });
}
