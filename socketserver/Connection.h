#pragma once

// One client connection: the ids and handles it opened, and the replies
// waiting to be sent. Replies are collected and sent together when no
// further request line is waiting, each whole (or the connection ends).

#include <set>
#include <string>

class Connection {
  public:
    explicit Connection(int socket) : iSocket(socket) {}

    int Socket() const { return iSocket; }

    // One reply line: the text with every line feed as a TAB, then a line feed.
    void Reply(const char* text);
    void Reply(const std::string& text) { Reply(text.c_str()); }
    // The code alone.
    void ReplyCode(int code);
    // The code, TAB and the text; the text only when the code is 0.
    void ReplyText(int code, const char* text);
    // The code, TAB and the text, also when the code is not 0.
    void ReplyCodeAndText(int code, const std::string& text);
    // The code, then each number behind a TAB (0 when the code is not 0).
    void ReplyNumbers(int code, long long first);
    void ReplyNumbers(int code, long long first, long long second);
    // The code and the id that a call opened (0 on failure); a successful
    // open joins the id to the connection's set, to be closed with it.
    void ReplyOpened(std::set<int>& ids, int code, int id);

    // Sends the collected replies: false when the send failed.
    bool Flush();
    bool HasPendingReplies() const { return !sPending.empty(); }
    // The replies not sent yet (the tests and the fuzz target read them).
    std::string& Pending() { return sPending; }

    // The id if this connection opened it, else 0.
    static int Own(const std::set<int>& set, int id) { return set.count(id) ? id : 0; }

    std::set<int> pafIds;
    std::set<int> stanHandles;
    std::set<int> matchIds;

  private:
    int iSocket;
    std::string sPending;
};

// Runs one request line (changed in place): false when the line ends the connection.
bool DispatchLine(Connection& c, char* line);

// The dispatchers of the three prefixes; recognised is cleared for a name
// that the library's table does not hold.
void DispatchPafCall(Connection& c, const char* name, char* args, bool& recognised);
void DispatchStanCall(Connection& c, const char* name, char* args, bool& recognised);
void DispatchMatchCall(Connection& c, const char* name, char* args, bool& recognised);

// True for a socket setting of the libraries ("UseSockets", "TcpHost",
// "TcpPort", in any case): the server's libraries stay local, so these are
// not the client's to change.
bool IsLocalOnlySetting(const char* name);

// Whether a client may name this reference file: any name but a "DLL:" one,
// which is taken only for the plug-ins of libwendle's plug-in table and the
// base names of Carrowd/AllowedPlugins, so that no client makes the server
// load (and run the start-up code of) any other library on its path.
bool IsAllowedRemoteArf(const char* name);

// Closes, once each, what the connection left open.
void CloseLeftOpen(Connection& c);
