/*
 * Answers TDS clients on a listening socket from a script and records what they send. Start binds
 * the socket and launches an accept thread, which gives each accepted client a thread running a
 * Connection. That loop reads one whole message, dispatches on its packet type and builds the
 * reply as token bytes, which Emit queues in packets and Flush sends off. The recorded logins,
 * statements, calls and counters live in TdsResponder and are reached by reference under its one
 * mutex. Stop therefore has to join the threads before those members go, which the destructor sees
 * to.
 */
#include "freetds/testlib/TdsResponder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// A connection that sends nothing for this long is dropped.
constexpr int kIdleLimitMs = 120000;
// ReadMessage counts the next packet's header as well when it compares with this limit.
constexpr size_t kMaxMessage = 16 << 20;
// Includes the 8-byte header, so a full packet carries 4088 bytes of tokens. Login7 announces this
// size to the client.
constexpr int kPacketSize = 4096;
const unsigned char kCollation[5] = {0x09, 0x04, 0xD0, 0x00, 0x34};  // Latin1_General, code page 1252

std::string Lower(std::string s) {
    for (char& c : s) c = (char)std::tolower((unsigned char)c);
    return s;
}

// The prefix has to be given in lower case, since only the text is lowered: "USE x" matches "use
// ", but a prefix "USE " would match nothing.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t n = std::strlen(prefix);
    return text.size() >= n && Lower(text.substr(0, n)) == prefix;
}

// Bytes of a reply, in the order and byte order TDS wants.
struct Out {
    std::string b;
    // Keeps the low 8 bits only, which lets the wider writers pass shifted values without masking
    // them.
    void U8(unsigned v) { b += (char)(v & 0xFF); }
    // Low byte first: 0x1234 goes out as 34 12. Fields that TDS wants high byte first are written
    // with single U8 calls instead.
    void U16(unsigned v) {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void U64(uint64_t v) {
        U32((uint32_t)v);
        U32((uint32_t)(v >> 32));
    }
    // Each byte becomes one character, which is right for ASCII and Latin-1 text only; UTF-8 text
    // goes through Utf8AsUcs2.
    void Ucs2(const std::string& s) {
        for (unsigned char c : s) U16(c);
    }
    // Characters as UCS-2 (one outside the basic plane becomes "?").
    void Utf8AsUcs2(const std::vector<unsigned>& characters) {
        for (unsigned c : characters) U16(c < 0x10000 ? c : '?');
    }
    // The prefix counts characters, not bytes, and is one byte wide, so the text may have at most
    // 255 characters.
    void BVarchar(const std::string& s) {
        U8((unsigned)s.size());
        Ucs2(s);
    }
    void UsVarchar(const std::string& s) {
        U16((unsigned)s.size());
        Ucs2(s);
    }
    void Bytes(const void* p, size_t n) { b.append(static_cast<const char*>(p), n); }
    // A token whose body follows its two-byte length.
    void Token(unsigned token, const Out& body) {
        U8(token);
        U16((unsigned)body.b.size());
        b += body.b;
    }
};

// Reads the bytes of a request, never past their end.
struct In {
    const std::string& b;
    size_t p = 0;
    // Once a read runs past the end this stays false and every later read gives 0 or an empty
    // string. Callers can thus read a run of fields and test it once at the end.
    bool ok = true;
    bool Has(size_t n) {
        if (p + n > b.size()) ok = false;
        return ok;
    }
    unsigned U8() { return Has(1) ? (unsigned char)b[p++] : 0; }
    unsigned U16() {
        // Read in a statement of its own because C++ does not fix the order in which the two
        // operands of | are evaluated.
        unsigned lo = U8();
        return lo | (U8() << 8);
    }
    uint32_t U32() {
        uint32_t lo = U16();
        return lo | ((uint32_t)U16() << 16);
    }
    uint64_t U64() {
        uint64_t lo = U32();
        return lo | ((uint64_t)U32() << 32);
    }
    std::string Take(size_t n) {
        if (!Has(n)) return std::string();
        std::string s = b.substr(p, n);
        p += n;
        return s;
    }
    void Skip(size_t n) {
        if (Has(n)) p += n;
    }
};

// The characters of UTF-8 text, at most limit of them; a byte that is no
// UTF-8 stands for itself (Latin-1), as scripts written in Latin-1 mean it.
std::vector<unsigned> Utf8Characters(const std::string& s, size_t limit = std::string::npos) {
    std::vector<unsigned> out;
    for (size_t i = 0; i < s.size() && out.size() < limit;) {
        const unsigned char b = (unsigned char)s[i];
        // Length of the sequence, told by its lead byte: 0xC3 >> 5 is 6, so 2 bytes. A stray
        // continuation byte such as 0xA9 matches no case and gives 0.
        const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        unsigned c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = n > 0 && i + n <= s.size();
        // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes (3 << 6) | 0x29 =
        // 0xE9.
        for (size_t k = 1; ok && k < n; ++k) {
            const unsigned char t = (unsigned char)s[i + k];
            ok = (t & 0xC0) == 0x80;
            c = (c << 6) | (t & 0x3F);
        }
        // A broken or cut-off sequence yields its first byte alone and moves on by one, so the
        // bytes after it are examined afresh.
        out.push_back(ok ? c : b);
        i += ok ? n : 1;
    }
    return out;
}

// UCS-2 little-endian text as single bytes (characters above 255 become "?").
std::string FromUcs2(const std::string& bytes) {
    std::string s;
    // Stopping at i + 1 leaves out an odd last byte instead of reading beyond the text.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        unsigned c = (unsigned char)bytes[i] | ((unsigned char)bytes[i + 1] << 8);
        s += c < 256 ? (char)c : '?';
    }
    return s;
}

// The top byte holds the version as two hex digits: 0x74000004 gives 0x74 and so "7.4". 7.0 is
// accepted in both of its spellings, 0x70 and 0x07.
std::string VersionText(uint32_t version) {
    unsigned major = version >> 24;
    if (major == 0x70 || major == 7) return "7.0";
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u", major >> 4, major & 0x0F);
    return text;
}

// Days since 1900-01-01 and three-hundredths of a second, from "YYYY-MM-DD hh:mm:ss".
void DateTimeValue(const std::string& text, int32_t& days, uint32_t& ticks) {
    // Parts that sscanf does not reach keep these values, so a date alone means midnight and an
    // empty text means 1900-01-01, day 0.
    int y = 1900, mo = 1, d = 1, h = 0, mi = 0, s = 0;
    std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    auto civil = [](int yy, int mm, int dd) {  // days from 1970-01-01
        // Years are counted from March, which puts the leap day at the end of a year. 1900-01-01
        // becomes year 1899, era 4, year 299 of the era, day 306, and comes out as -25567.
        yy -= mm <= 2;
        int era = (yy >= 0 ? yy : yy - 399) / 400;
        int yoe = yy - era * 400;
        int doy = (153 * (mm + (mm > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
        int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe - 719468;
    };
    days = civil(y, mo, d) - civil(1900, 1, 1);
    // 300 ticks a second: 12:00:00 is 43200 seconds and gives 12960000.
    ticks = (uint32_t)((h * 3600 + mi * 60 + s) * 300);
}

// The dialogue with one client, run by one thread. Its own fields need no lock; what it holds by
// reference belongs to the responder, is shared with the other connections and must outlive Run.
// Handlers that can end the link return false to do so.
class Connection {
  public:
    Connection(int socket, const TdsScript& script, std::atomic<bool>& stopping, std::mutex& mutex,
               std::vector<std::string>& versions, std::vector<std::string>& users,
               std::vector<std::string>& statements, std::vector<TdsRpcCall>& calls, int& prelogins, int& login7s)
        : fd(socket), script(script), stopping(stopping), mutex(mutex), versions(versions), users(users),
          statements(statements), calls(calls), prelogins(prelogins), login7s(login7s) {}

    // Leaves the socket open on return: Serve shuts it down afterwards and Stop closes it.
    void Run() {
        int type = 0;
        std::string payload;
        while (!stopping && ReadMessage(type, payload)) {
            if (silent) continue;  // a silent server reads and never answers
            bool keep = true;
            switch (type) {
                case 0x12: Prelogin(); break;
                case 0x10: keep = Login7(payload); break;
                case 0x02: keep = Login42(); break;
                case 0x01: keep = Batch(payload); break;
                case 0x03: keep = Rpc(payload); break;
                // An attention request. Each request is answered to its end before the next is
                // read, so nothing is left to cancel and the acknowledgement is the whole answer.
                case 0x06: Done(0xFD, 0x20, 0); Flush(true); break;
                default: keep = false;
            }
            if (!keep) break;
        }
    }

  private:
    // Reads one whole message (packets up to the last); false at the end of
    // the link, on a malformed packet, on Stop, or after the idle limit.
    bool ReadMessage(int& type, std::string& payload) {
        payload.clear();
        for (;;) {
            unsigned char header[8];
            if (!ReadExactly(header, 8)) return false;
            // The packet length is sent high byte first, unlike the fields inside a message, and
            // includes the 8 header bytes.
            unsigned length = (header[2] << 8) | header[3];
            // A length below 8 has to be refused before the subtraction below, which is unsigned
            // and would wrap to a huge size.
            if (length < 8 || payload.size() + length > kMaxMessage) return false;
            std::string part(length - 8, '\0');
            if (length > 8 && !ReadExactly(part.data(), part.size())) return false;
            payload += part;
            type = header[0];
            // Bit 0 marks the last packet of a message; until it comes, the payloads are joined.
            if (header[1] & 0x01) return true;
        }
    }

    bool ReadExactly(void* buffer, size_t n) {
        char* p = static_cast<char*>(buffer);
        int idle = 0;
        while (n > 0) {
            if (stopping) return false;
            pollfd pfd{fd, POLLIN, 0};
            // Waiting in slices of 100 ms lets the loop notice stopping without any traffic. 1200
            // empty slices in a row reach the idle limit; any byte received starts the count
            // again.
            int ready = poll(&pfd, 1, 100);
            if (ready == 0) {
                if ((idle += 100) >= kIdleLimitMs) return false;
                continue;
            }
            if (ready < 0) return false;
            ssize_t got = recv(fd, p, n, 0);
            if (got <= 0) return false;
            p += got;
            n -= (size_t)got;
            idle = 0;
        }
        return true;
    }

    // Reply bytes go out in packets of the negotiated size as they fill.
    void Emit(const std::string& bytes) {
        // The loop below sends only while more than 4088 bytes wait, so a reply of exactly one
        // packet is held back for Flush to mark as the last. Of 9000 bytes, two packets go out and
        // 824 bytes remain.
        pending += bytes;
        while (pending.size() > (size_t)kPacketSize - 8) SendPacket(pending.substr(0, kPacketSize - 8), false);
    }
    // What Emit leaves behind fits in one packet. Every complete reply must end with Flush(true);
    // with false the client goes on waiting for the rest of the message.
    void Flush(bool last) { SendPacket(pending, last); }
    // The body is taken by value because Flush passes pending itself, which the first line then
    // erases.
    void SendPacket(std::string body, bool last) {
        pending.erase(0, body.size());
        unsigned length = (unsigned)body.size() + 8;
        // Length high byte first, header included. The packet number wraps from 255 to 0 by its
        // type.
        unsigned char header[8] = {0x04, (unsigned char)(last ? 1 : 0), (unsigned char)(length >> 8),
                                   (unsigned char)length, 0, 0, packetId++, 0};
        std::string packet((const char*)header, 8);
        packet += body;
        const char* p = packet.data();
        size_t n = packet.size();
        while (n > 0) {
            // Without MSG_NOSIGNAL, writing to a client that has gone would raise SIGPIPE, which
            // by default ends the whole process.
            ssize_t sent = send(fd, p, n, MSG_NOSIGNAL);
            if (sent <= 0) return;
            p += sent;
            n -= (size_t)sent;
        }
    }

    // Version numbers of TDS 7 grow with the release, so one comparison covers it and all later
    // ones. These two tests choose the field widths of the replies; a wrong choice would shift
    // every byte after it.
    bool V71() const { return version >= 0x71000000u; }
    bool V72() const { return version >= 0x72000000u; }

    // A server message: token 0xAA for an error, 0xAB for information, with cls as its severity.
    // The line number at the end, fixed at 1, takes four bytes from 7.2 on and two before.
    void Message(unsigned token, uint32_t number, unsigned cls, const std::string& text) {
        Out t;
        t.U32(number);
        t.U8(1);
        t.U8(cls);
        t.UsVarchar(text);
        t.BVarchar("corvane-responder");
        t.BVarchar("");
        if (V72())
            t.U32(1);
        else
            t.U16(1);
        Out o;
        o.Token(token, t);
        Emit(o.b);
    }
    // Ends a result or a reply. The row count takes eight bytes from 7.2 on and four before.
    void Done(unsigned token, unsigned status, uint64_t count) {
        Out o;
        o.U8(token);
        o.U16(status);
        o.U16(0xC1);
        if (V72())
            o.U64(count);
        else
            o.U32((uint32_t)count);
        Emit(o.b);
    }
    // Tells the client of a changed setting, the new value first and then the old one.
    void EnvChange(unsigned type, const std::string& now, const std::string& before) {
        Out t;
        t.U8(type);
        t.BVarchar(now);
        t.BVarchar(before);
        Out o;
        o.Token(0xE3, t);
        Emit(o.b);
    }

    void Prelogin() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++prelogins;
        }
        // VERSION, ENCRYPTION (not supported), INSTOPT, THREADID, MARS.
        Out o;
        // Each of the five entries takes 5 bytes (number, offset, length) and one byte ends the
        // table, so the data starts at 26. The offsets come out as 26, 32, 33, 34 and 34, as
        // THREADID is empty. The data below must follow in the same order and with the same
        // lengths.
        const unsigned dataStart = 5 * 5 + 1;
        const unsigned lengths[5] = {6, 1, 1, 0, 1};
        unsigned offset = dataStart;
        for (unsigned i = 0; i < 5; ++i) {
            o.U8(i);
            // Offsets and lengths in this table go high byte first, so U16 does not fit here.
            o.U8(offset >> 8);
            o.U8(offset & 0xFF);
            o.U8(lengths[i] >> 8);
            o.U8(lengths[i] & 0xFF);
            offset += lengths[i];
        }
        o.U8(0xFF);
        const unsigned char version[6] = {0x0F, 0x00, 0x07, 0xD0, 0x00, 0x00};
        o.Bytes(version, 6);
        o.U8(0x02);
        o.U8(0x00);
        o.U8(0x00);
        Emit(o.b);
        Flush(true);
    }

    bool Login7(const std::string& payload) {
        In in{payload};
        in.Skip(4);
        // Has to be set before any reply is built, as V71 and V72 decide the layout from it.
        version = in.U32();
        // Reads the text whose offset and character count stand at the given place. Offsets count
        // from the start of the payload, and characters are two bytes each. A field that reaches
        // past the end reads as empty.
        auto field = [&](size_t at) {
            In f{payload};
            f.p = at;
            unsigned offset = f.U16(), chars = f.U16();
            In s{payload};
            s.p = offset;
            return f.ok ? s.Take((size_t)chars * 2) : std::string();
        };
        std::string user = FromUcs2(field(40));
        // Kept as raw bytes for now: the scrambling covers both bytes of each character, and
        // FromUcs2 would turn most scrambled characters into "?".
        std::string password = field(44);
        for (char& c : password) {
            // The client swaps the two halves of each byte and then XORs with 0xA5, so this undoes
            // the steps in reverse. "a" is 0x61, arrives as 0xB3, and gives 0x16 and then 0x61
            // again.
            unsigned char b = (unsigned char)c ^ 0xA5;
            c = (char)(((b >> 4) | (b << 4)) & 0xFF);
        }
        password = FromUcs2(password);
        {
            // Recorded before the password is checked, so refused logins are counted and listed
            // too.
            std::lock_guard<std::mutex> lock(mutex);
            ++login7s;
            versions.push_back(VersionText(version));
            users.push_back(user);
        }
        auto login = script.logins.find(user);
        // A script without logins accepts any user and password. Names and passwords are compared
        // with regard to case.
        if (!script.logins.empty() && (login == script.logins.end() || login->second != password)) {
            Message(0xAA, 18456, 14, "Login failed for user '" + user + "'.");
            Done(0xFD, 0x02, 0);
            Flush(true);
            return true;
        }
        EnvChange(1, database, "");
        Message(0xAB, 5701, 0, "Changed database context to '" + database + "'.");
        if (V71()) {
            // Built by hand because the values are raw bytes, which EnvChange would widen to
            // characters. The length of 8 covers the type, the length byte, the five collation
            // bytes and the empty old value.
            Out o;
            o.U8(0xE3);
            o.U16(1 + 1 + 5 + 1);
            o.U8(7);
            o.U8(5);
            o.Bytes(kCollation, 5);
            o.U8(0);
            Emit(o.b);
        }
        EnvChange(2, "us_english", "");
        Message(0xAB, 5703, 0, "Changed language setting to us_english.");
        Out t;
        t.U8(1);
        // The version is echoed to the client, except that 7.0 is acknowledged in its other
        // spelling, 0x07000000. It goes out high byte first, the reverse of how it was read.
        uint32_t ack = version == 0x70000000u ? 0x07000000u : version;
        t.U8(ack >> 24);
        t.U8(ack >> 16);
        t.U8(ack >> 8);
        t.U8(ack);
        t.BVarchar("Corvane TDS responder");
        t.U8(15);
        t.U8(0);
        t.U8(0x07);
        t.U8(0xD0);
        Out o;
        o.Token(0xAD, t);
        Emit(o.b);
        EnvChange(4, std::to_string(kPacketSize), std::to_string(kPacketSize));
        Done(0xFD, 0, 0);
        Flush(true);
        return true;
    }

    // TDS 4.2 logins are refused with a server message.
    bool Login42() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            versions.push_back("4.2");
        }
        // Strings in TDS 4.2 are single bytes, so this reply is put together without Message and
        // BVarchar, which write two bytes a character.
        const std::string text = "Login refused: this server accepts TDS 7 logins only";
        const std::string server = "corvane-responder";
        Out t;
        t.U32(4002);
        t.U8(1);
        t.U8(14);
        t.U16((unsigned)text.size());
        t.b += text;
        t.U8((unsigned)server.size());
        t.b += server;
        t.U8(0);
        t.U16(1);
        Out o;
        o.Token(0xAA, t);
        const std::string name = "Corvane TDS responder";
        Out a;
        a.U8(6);
        a.U8(4);
        a.U8(2);
        a.U8(0);
        a.U8(0);
        a.U8((unsigned)name.size());
        a.b += name;
        a.U32(0);
        o.Token(0xAD, a);
        // Done is not used because version still has its 7.4 default here, which would give an
        // eight-byte count where 4.2 expects four.
        o.U8(0xFD);
        o.U16(0x02);
        o.U16(0);
        o.U32(0);
        Emit(o.b);
        Flush(true);
        return false;
    }

    // The statement text of a SQL batch, after its headers.
    std::string BatchText(const std::string& payload) {
        size_t start = 0;
        if (V72() && payload.size() >= 4) {
            In in{payload};
            // From 7.2 on a batch begins with headers, and their total length, which counts its
            // own four bytes, is the offset of the text: 22 means the text starts at byte 22.
            start = in.U32();
            // Needed because substr throws when the start lies beyond the end.
            if (start > payload.size()) start = payload.size();
        }
        return FromUcs2(payload.substr(start));
    }

    bool Batch(const std::string& payload) {
        std::string text = BatchText(payload);
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Recorded before the lookup, so statements that end in an error are listed as well,
            // and so are USE and SET.
            statements.push_back(text);
        }
        auto found = script.statements.find(text);
        // The whole text must match the script, case and spaces included. Coming first, it lets a
        // script give its own answer to a USE or SET statement.
        if (found != script.statements.end()) return Answer(found->second, 0xFD, {});
        if (StartsWithNoCase(text, "use ")) {
            std::string name = text.substr(4);
            name.erase(0, name.find_first_not_of(' '));
            // Strips one pair of brackets or double quotes: "use [other]" names other. The size
            // test keeps a lone quote from counting as both ends of a pair.
            if (name.size() >= 2 && ((name.front() == '[' && name.back() == ']') ||
                                     (name.front() == '"' && name.back() == '"')))
                name = name.substr(1, name.size() - 2);
            bool known = Lower(name) == "master";
            for (const std::string& db : script.databases) known = known || Lower(db) == Lower(name);
            if (!known) {
                Message(0xAA, 911, 16, "Database '" + name + "' does not exist. Make sure that the name is entered correctly.");
                Done(0xFD, 0x02, 0);
            } else {
                // Sent before database is replaced, since the message carries the old name as
                // well.
                EnvChange(1, name, database);
                database = name;
                Message(0xAB, 5701, 0, "Changed database context to '" + name + "'.");
                Done(0xFD, 0, 0);
            }
            Flush(true);
            return true;
        }
        // Session options are accepted and have no effect on later answers.
        if (StartsWithNoCase(text, "set ")) {
            Done(0xFD, 0, 0);
            Flush(true);
            return true;
        }
        std::string object = text;
        // Lower keeps the length, so a position found in the lowered copy holds in text. "SELECT a
        // FROM [Foo] WHERE b" gives Foo; without "from [" the message quotes the whole statement.
        size_t from = Lower(text).find("from [");
        if (from != std::string::npos) {
            size_t end = text.find("] ", from + 6);
            object = text.substr(from + 6, end == std::string::npos ? std::string::npos : end - from - 6);
        }
        Message(0xAA, 208, 16, "Invalid object name '" + object + "'.");
        Done(0xFD, 0x02, 0);
        Flush(true);
        return true;
    }

    // Reads one parameter value of an RPC as text; false on a type it does not know.
    bool ParamValue(In& in, std::string& value) {
        // Types that are skipped, not decoded, leave the value empty, but their bytes must still
        // be consumed exactly or the next parameter would be read from the wrong place.
        unsigned type = in.U8();
        value.clear();
        // Low byte first, so the value is built from the last byte down. The top bit then makes it
        // negative: FE FF gives 65534 and, less 65536, -2. Eight bytes already fill the type and
        // skip that step.
        auto number = [](const std::string& bytes) {
            int64_t v = 0;
            for (size_t i = bytes.size(); i-- > 0;) v = (v << 8) | (unsigned char)bytes[i];
            if (!bytes.empty() && bytes.size() < 8 && ((unsigned char)bytes.back() & 0x80)) v -= (int64_t)1 << (8 * bytes.size());
            return std::to_string(v);
        };
        switch (type) {
            case 0x30: value = number(in.Take(1)); return in.ok;
            case 0x32: value = number(in.Take(1)); return in.ok;
            case 0x34: value = number(in.Take(2)); return in.ok;
            case 0x38: value = number(in.Take(4)); return in.ok;
            case 0x7F: value = number(in.Take(8)); return in.ok;
            case 0x3B: case 0x3A: case 0x7A: in.Skip(4); return in.ok;
            case 0x3E: case 0x3C: case 0x3D: in.Skip(8); return in.ok;
            case 0x26: case 0x68: case 0x6D: case 0x6E: case 0x6F: case 0x24: {
                // The first byte is the declared size and the next the length of this value. Only
                // integers are turned into text here; the other types of this group are passed
                // over.
                in.U8();
                std::string bytes = in.Take(in.U8());
                if (type == 0x26) value = number(bytes);
                return in.ok;
            }
            case 0x6A: case 0x6C:
                // Maximum size, precision and scale come before the value's own length.
                in.Skip(3);
                in.Skip(in.U8());
                return in.ok;
            case 0x27: case 0x2F: case 0x25: case 0x2D:
                in.U8();
                value = in.Take(in.U8());
                return in.ok;
            case 0xA7: case 0xAF: case 0xA5: case 0xAD: case 0xE7: case 0xEF: {
                unsigned maxlen = in.U16();
                bool chars = type != 0xA5 && type != 0xAD;
                // Character types carry a 5-byte collation from 7.1 on; binary types do not.
                if (chars && V71()) in.Skip(5);
                std::string bytes;
                if (maxlen == 0xFFFF) {  // a value in chunks
                    uint64_t total = in.U64();
                    // The total serves only to detect NULL, which is all ones and has no chunks.
                    // Otherwise chunks follow, each with its own length, until one of length 0.
                    if (total != ~0ull)
                        for (uint32_t chunk; in.ok && (chunk = in.U32()) != 0;) bytes += in.Take(chunk);
                } else {
                    unsigned length = in.U16();
                    // 0xFFFF is the length of a NULL, which is recorded as an empty text.
                    if (length != 0xFFFF) bytes = in.Take(length);
                }
                value = type == 0xE7 || type == 0xEF ? FromUcs2(bytes) : bytes;
                return in.ok;
            }
            case 0x23: case 0x63: case 0x22: {
                in.U32();
                if (type != 0x22 && V71()) in.Skip(5);
                uint32_t length = in.U32();
                if (length != 0xFFFFFFFFu) value = in.Take(length);
                if (type == 0x63) value = FromUcs2(value);
                return in.ok;
            }
            // Without knowing the type there is no telling how many bytes to skip, so Rpc stops
            // there and keeps the parameters read so far.
            default: return false;
        }
    }

    bool Rpc(const std::string& payload) {
        In in{payload};
        if (V72()) {
            uint32_t headers = in.U32();
            // The header length counts its own four bytes, so it is a position from the start of
            // the payload and not a distance from here.
            in.p = headers;
        }
        TdsRpcCall call;
        unsigned nameLength = in.U16();
        // In place of a name length, 0xFFFF says that a procedure number follows: number 10 is
        // recorded and looked up as "#10".
        if (nameLength == 0xFFFF)
            call.name = "#" + std::to_string(in.U16());
        else
            call.name = FromUcs2(in.Take((size_t)nameLength * 2));
        in.U16();
        while (in.ok && in.p < payload.size()) {
            unsigned next = (unsigned char)payload[in.p];
            // These bytes separate a further call in the same message; only the first call is read
            // and answered.
            if (next == 0x80 || next == 0xFF) break;
            in.Take((size_t)in.U8() * 2);
            unsigned status = in.U8();
            std::string value;
            if (!ParamValue(in, value)) break;
            // Bit 0 marks an output parameter, which is counted without keeping its value. The
            // inputs are therefore numbered without them: in the order input, output, input, $2 in
            // a script means the third parameter.
            if (status & 0x01)
                ++call.outputSlots;
            else
                call.inputs.push_back(value);
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            calls.push_back(call);
        }
        // The name is lowered for the lookup, so the procedures of the script must be keyed in
        // lower case.
        auto found = script.procedures.find(Lower(call.name));
        if (found == script.procedures.end()) {
            Message(0xAA, 2812, 16, "Could not find stored procedure '" + call.name + "'.");
            Done(0xFE, 0x02, 0);
            Flush(true);
            return true;
        }
        return Answer(found->second, 0xFF, call.inputs);
    }

    // TYPE_INFO of a column.
    void TypeInfo(Out& o, const TdsColumn& c) {
        // What is announced here must agree with what Value writes, in length prefix and size, or
        // the client loses its place in the rows.
        const std::string& t = c.type;
        auto collation = [&] {
            if (V71()) o.Bytes(kCollation, 5);
        };
        if (t == "INT" || t == "SMALLINT" || t == "TINYINT" || t == "BIGINT") {
            // The nullable form of the type serves all integer columns, so that Value can send
            // NULL as a length of 0.
            o.U8(0x26);
            o.U8(t == "INT" ? 4 : t == "SMALLINT" ? 2 : t == "TINYINT" ? 1 : 8);
        } else if (t == "BIT") {
            o.U8(0x68);
            o.U8(1);
        } else if (t == "FLOAT" || t == "REAL") {
            o.U8(0x6D);
            o.U8(t == "FLOAT" ? 8 : 4);
        } else if (t == "MONEY") {
            o.U8(0x6E);
            o.U8(8);
        } else if (t == "DATETIME") {
            o.U8(0x6F);
            o.U8(8);
        } else if (t == "DECIMAL") {
            o.U8(0x6A);
            o.U8(DecimalBytes(c));
            o.U8(c.length);
            o.U8(c.scale);
        } else if (t == "CHAR" || t == "VARCHAR") {
            o.U8(t == "CHAR" ? 0xAF : 0xA7);
            o.U16(c.length);
            collation();
        } else if (t == "NVARCHAR") {
            o.U8(0xE7);
            // The size is announced in bytes: NVARCHAR(20) gives 40.
            o.U16(c.length * 2);
            collation();
        } else {  // TEXT, NTEXT
            o.U8(t == "TEXT" ? 0x23 : 0x63);
            o.U32(0x7FFFFFFF);
            collation();
            // These types also name their table; from 7.2 on the name is preceded by the number of
            // its parts.
            if (V72()) {
                o.U8(1);
                o.UsVarchar("t");
            } else {
                o.UsVarchar("t");
            }
        }
    }

    static unsigned DecimalBytes(const TdsColumn& c) {
        // One sign byte plus 4, 8, 12 or 16 bytes of digits, chosen by the precision, which a
        // DECIMAL column holds in length: precision 18 gives 9.
        return c.length <= 9 ? 5 : c.length <= 19 ? 9 : c.length <= 28 ? 13 : 17;
    }

    void Value(Out& o, const TdsColumn& c, const std::optional<std::string>& value) {
        const std::string& t = c.type;
        bool isNull = !value.has_value();
        const std::string v = value.value_or("");
        if (t == "INT" || t == "SMALLINT" || t == "TINYINT" || t == "BIGINT") {
            unsigned n = t == "INT" ? 4 : t == "SMALLINT" ? 2 : t == "TINYINT" ? 1 : 8;
            if (isNull) return o.U8(0);
            o.U8(n);
            int64_t x = std::strtoll(v.c_str(), nullptr, 10);
            for (unsigned i = 0; i < n; ++i) o.U8((unsigned)((uint64_t)x >> (8 * i)));
        } else if (t == "BIT") {
            if (isNull) return o.U8(0);
            o.U8(1);
            o.U8(std::atoi(v.c_str()) ? 1 : 0);
        } else if (t == "FLOAT" || t == "REAL") {
            if (isNull) return o.U8(0);
            if (t == "FLOAT") {
                double d = std::strtod(v.c_str(), nullptr);
                o.U8(8);
                // The bytes go out as they lie in memory, which is the order TDS wants on a
                // little-endian host.
                o.Bytes(&d, 8);
            } else {
                float f = std::strtof(v.c_str(), nullptr);
                o.U8(4);
                o.Bytes(&f, 4);
            }
        } else if (t == "MONEY") {
            if (isNull) return o.U8(0);
            // MONEY counts ten-thousandths, and its high half goes first: 1.5 becomes 15000, sent
            // as 0 and then 15000.
            int64_t x = (int64_t)std::llround(std::strtod(v.c_str(), nullptr) * 10000);
            o.U8(8);
            o.U32((uint32_t)((uint64_t)x >> 32));
            o.U32((uint32_t)x);
        } else if (t == "DATETIME") {
            if (isNull) return o.U8(0);
            int32_t days;
            uint32_t ticks;
            DateTimeValue(v, days, ticks);
            o.U8(8);
            o.U32((uint32_t)days);
            o.U32(ticks);
        } else if (t == "DECIMAL") {
            if (isNull) return o.U8(0);
            double d = std::strtod(v.c_str(), nullptr);
            // The digits without point or sign: -12.34 with scale 2 gives 1234, and the sign byte
            // below is 0.
            uint64_t magnitude = (uint64_t)std::llround(std::fabs(d) * std::pow(10.0, c.scale));
            unsigned n = DecimalBytes(c);
            o.U8(n);
            o.U8(d < 0 ? 0 : 1);
            // n includes the sign byte, hence one byte fewer here. Bytes beyond the eighth are
            // written as 0, since shifting a 64-bit value by 64 or more is undefined.
            for (unsigned i = 0; i + 1 < n; ++i) o.U8(i < 8 ? (unsigned)(magnitude >> (8 * i)) : 0);
        } else if (t == "CHAR" || t == "VARCHAR") {
            if (isNull) return o.U16(0xFFFF);
            // Longer text is cut to the declared length; CHAR is then filled with spaces to
            // exactly that length.
            std::string s = v.substr(0, (size_t)c.length);
            if (t == "CHAR") s.resize((size_t)c.length, ' ');
            o.U16((unsigned)s.size());
            o.b += s;
        } else if (t == "NVARCHAR") {
            if (isNull) return o.U16(0xFFFF);
            // Cut by characters before encoding, so a multi-byte character is not split. The
            // length written next is in bytes.
            const std::vector<unsigned> s = Utf8Characters(v, (size_t)c.length);
            o.U16((unsigned)s.size() * 2);
            o.Utf8AsUcs2(s);
        } else {  // TEXT, NTEXT
            if (isNull) return o.U8(0);
            o.U8(16);
            // A text value is preceded by a 16-byte pointer and an 8-byte timestamp, whose
            // contents are fillers here. A pointer length of 0 stands for NULL.
            o.b.append(16, '\x01');
            o.b.append(8, '\0');
            if (t == "TEXT") {
                o.U32((uint32_t)v.size());
                o.b += v;
            } else {
                const std::vector<unsigned> s = Utf8Characters(v);
                o.U32((uint32_t)s.size() * 2);
                o.Utf8AsUcs2(s);
            }
        }
    }

    void ColumnMetadata(const TdsResultSet& set) {
        Out o;
        o.U8(0x81);
        o.U16((unsigned)set.columns.size());
        for (const TdsColumn& c : set.columns) {
            if (V72())
                o.U32(0);
            else
                o.U16(0);
            o.U16(0x0009);  // nullable, updatable
            TypeInfo(o, c);
            o.BVarchar(c.name);
        }
        Emit(o.b);
    }

    // Values depend on row and column alone, so a test can work out what to expect. Row 1 of the
    // first column gives "R1C1xx" for VARCHAR(6); text longer than the column is cut later by
    // Value. BIT and TINYINT wrap to stay within their range.
    static std::string Generated(const TdsColumn& c, long row, size_t column) {
        if (c.type == "INT" || c.type == "SMALLINT" || c.type == "TINYINT" || c.type == "BIGINT" ||
            c.type == "BIT" || c.type == "FLOAT" || c.type == "REAL" || c.type == "MONEY" || c.type == "DECIMAL")
            return std::to_string(c.type == "BIT" ? row % 2 : c.type == "TINYINT" ? row % 256 : row);
        if (c.type == "DATETIME") return "2024-01-01 00:00:00";
        std::string s = "R" + std::to_string(row) + "C" + std::to_string(column + 1);
        size_t width = c.length > 0 ? (size_t)c.length : 40;
        if (s.size() < width) s.resize(width, 'x');
        return s;
    }

    // A reply of result sets, an error or a fault. doneToken: DONE for a batch,
    // DONEINPROC for a procedure (which ends with DONEPROC).
    bool Answer(const TdsReply& reply, unsigned doneToken, const std::vector<std::string>& inputs) {
        bool procedure = doneToken == 0xFF;
        for (size_t s = 0; s < reply.sets.size(); ++s) {
            const TdsResultSet& set = reply.sets[s];
            ColumnMetadata(set);
            long count = 0;
            auto row = [&](const std::vector<std::optional<std::string>>& values) {
                Out o;
                o.U8(0xD1);
                // A scripted row with fewer values than columns is filled up with NULLs.
                for (size_t c = 0; c < set.columns.size(); ++c)
                    Value(o, set.columns[c], c < values.size() ? values[c] : std::nullopt);
                // Half of the first row goes out in a packet not marked as last; returning false
                // then ends Run, and Serve shuts the link down. A set without rows does not
                // trigger this.
                if (reply.fault == TdsFault::DropMidRow) {
                    Emit(o.b.substr(0, o.b.size() / 2));
                    Flush(false);
                    return false;
                }
                if (reply.fault == TdsFault::WrongToken) {
                    // The length is given because the text holds zero bytes, at which a plain C
                    // string would end.
                    Emit(std::string("\x02\x00\x00", 3));
                    Flush(true);
                    return false;
                }
                Emit(o.b);
                ++count;
                return true;
            };
            for (const auto& values : set.rows)
                if (!row(values)) return false;
            std::vector<std::optional<std::string>> values(set.columns.size());
            for (long r = 1; r <= set.generated; ++r) {
                for (size_t c = 0; c < set.columns.size(); ++c) values[c] = Generated(set.columns[c], r, c);
                if (!row(values)) return false;
            }
            // Tells the client to read on when another set, an error or a procedure's status
            // follows. Without it the client would take the reply as finished.
            bool more = procedure || s + 1 < reply.sets.size() || reply.errorNumber != 0;
            Done(doneToken, 0x10 | (more ? 0x01 : 0), (uint64_t)count);
        }
        // No Flush, so what is still pending stays unsent. Returning true keeps the link open, and
        // from now on Run reads requests without answering.
        if (reply.fault == TdsFault::Silent) {
            silent = true;
            return true;
        }
        if (reply.errorNumber) Message(0xAA, (uint32_t)reply.errorNumber, 16, reply.errorText);
        if (procedure) {
            Out o;
            o.U8(0x79);
            o.U32((uint32_t)reply.status.value_or(0));
            for (size_t i = 0; i < reply.outputs.size(); ++i) {
                std::string value = reply.outputs[i];
                // Replaces $1 to $9 with the call's inputs; one digit only, hence the 2 characters
                // replaced. "$2$1" with the inputs a and b becomes "$2a" and then "ba". Marks
                // beyond the given inputs stay as they are.
                for (size_t k = 0; k < inputs.size() && k < 9; ++k) {
                    std::string mark = "$" + std::to_string(k + 1);
                    for (size_t at; (at = value.find(mark)) != std::string::npos;) value.replace(at, 2, inputs[k]);
                }
                o.U8(0xAC);
                o.U16((unsigned)i + 1);
                o.BVarchar("");
                o.U8(0x01);
                if (V72())
                    o.U32(0);
                else
                    o.U16(0);
                o.U16(0x0001);
                o.U8(0xA7);
                o.U16(8000);
                if (V71()) o.Bytes(kCollation, 5);
                o.U16((unsigned)value.size());
                o.b += value;
            }
            Emit(o.b);
            Done(0xFE, reply.errorNumber ? 0x02 : 0, 0);
        } else if (reply.errorNumber || reply.sets.empty()) {
            // Needed only for an error or a reply without sets, such as an UPDATE; otherwise the
            // last set has already sent the closing DONE.
            Done(0xFD, reply.errorNumber ? 0x02 : 0, 0);
        }
        Flush(true);
        return true;
    }

    // Borrowed: Stop closes it after this connection's thread has ended.
    int fd;
    const TdsScript& script;
    std::atomic<bool>& stopping;
    // Guards the lists and counters declared below it, which the connections share. The script
    // needs no lock, as it is only read.
    std::mutex& mutex;
    std::vector<std::string>& versions;
    std::vector<std::string>& users;
    std::vector<std::string>& statements;
    std::vector<TdsRpcCall>& calls;
    int& prelogins;
    int& login7s;

    // Holds until a login brings the client's own version.
    uint32_t version = 0x74000004u;
    std::string database = "master";
    std::string pending;
    unsigned char packetId = 1;
    // Once set it stays set for the rest of the connection.
    bool silent = false;
};

}  // namespace

TdsResponder::TdsResponder(TdsScript script) : oScript(std::move(script)) {}

// A std::thread destroyed while still joinable terminates the program, so the threads must be
// joined first.
TdsResponder::~TdsResponder() { Stop(); }

// On failure error holds the reason and iListener is -1 again, so a later Stop has nothing to do.
bool TdsResponder::Start(const std::string& host, int port, std::string& error) {
    iListener = socket(AF_INET, SOCK_STREAM, 0);
    if (iListener < 0) {
        error = std::strerror(errno);
        return false;
    }
    int one = 1;
    // Lets a fixed port be bound again while connections of an earlier run still linger in the
    // system.
    setsockopt(iListener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)port);
    // Takes numeric addresses only; a name such as "localhost" is refused, not resolved.
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        error = "not an IPv4 address: " + host;
        close(iListener);
        iListener = -1;
        return false;
    }
    if (bind(iListener, (sockaddr*)&address, sizeof address) != 0 || listen(iListener, 64) != 0) {
        error = std::string("cannot listen on ") + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
        close(iListener);
        iListener = -1;
        return false;
    }
    socklen_t length = sizeof address;
    // With port 0 the system chooses a free port, which is read back here. The thread starts last,
    // when host and port are already set.
    getsockname(iListener, (sockaddr*)&address, &length);
    sHost = host;
    iPort = ntohs(address.sin_port);
    oAcceptThread = std::thread([this] { AcceptLoop(); });
    return true;
}

void TdsResponder::AcceptLoop() {
    while (!bStopping) {
        pollfd pfd{iListener, POLLIN, 0};
        // The wait of at most 100 ms bounds how long Stop waits for this thread.
        if (poll(&pfd, 1, 100) <= 0) continue;
        int client = accept(iListener, nullptr, nullptr);
        if (client < 0) continue;
        // Count, socket and thread are added under one lock, so Stop finds either all of them or
        // none.
        std::lock_guard<std::mutex> lock(oMutex);
        ++iConnections;
        vSockets.push_back(client);
        vThreads.emplace_back([this, client] { Serve(client); });
    }
}

void TdsResponder::Serve(int socket) {
    Connection connection(socket, oScript, bStopping, oMutex, vVersions, vUsers, vStatements, vCalls, iPrelogins,
                          iLogin7s);
    connection.Run();
    // Shut down but not closed, because the number is still in vSockets. Closed here, it could be
    // given to another file, which Stop would then shut down and close.
    shutdown(socket, SHUT_RDWR);
}

void TdsResponder::Stop() {
    // Covers a second call as well as a responder that was not started.
    if (iListener < 0) return;
    bStopping = true;
    // The accept thread has to end first; otherwise it could add a connection after the list of
    // threads has been taken below.
    if (oAcceptThread.joinable()) oAcceptThread.join();
    close(iListener);
    iListener = -1;
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(oMutex);
        // Wakes connections waiting in poll or send, so that the joins below do not wait long.
        for (int s : vSockets) shutdown(s, SHUT_RDWR);
        threads.swap(vThreads);
    }
    // Joined without the lock, since a connection may need oMutex to record a request before it
    // can end; holding it here could block both for good.
    for (std::thread& t : threads) t.join();
    std::lock_guard<std::mutex> lock(oMutex);
    // Only now is no thread using these descriptors any more.
    for (int s : vSockets) close(s);
    vSockets.clear();
}

// Like the other getters, returns a copy made under the lock, so it can be called while clients
// are connected. A 4.2 login adds a version but no user, so entries here and in LoginUsers need
// not line up.
std::vector<std::string> TdsResponder::LoginVersions() const {
    std::lock_guard<std::mutex> lock(oMutex);
    return vVersions;
}
std::vector<std::string> TdsResponder::LoginUsers() const {
    std::lock_guard<std::mutex> lock(oMutex);
    return vUsers;
}
int TdsResponder::PreloginCount() const {
    std::lock_guard<std::mutex> lock(oMutex);
    return iPrelogins;
}
int TdsResponder::Login7Count() const {
    std::lock_guard<std::mutex> lock(oMutex);
    return iLogin7s;
}
std::vector<std::string> TdsResponder::Statements() const {
    std::lock_guard<std::mutex> lock(oMutex);
    return vStatements;
}
std::vector<TdsRpcCall> TdsResponder::Calls() const {
    std::lock_guard<std::mutex> lock(oMutex);
    return vCalls;
}
// Counts accepted sockets, including those that did not log in or were refused.
int TdsResponder::Connections() const {
    std::lock_guard<std::mutex> lock(oMutex);
    return iConnections;
}
