#include "utilities/sarvo/Dns.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "common/ByteOrder.h"

namespace {

constexpr int kReplySize = 4096;

std::mutex gTestServerMutex;
bool gTestServerSet = false;
sockaddr_in gTestServer;

// Reads of fixed fields stay within the message.
struct Cursor {
    const unsigned char* p;
    const unsigned char* end;
    bool Has(long n) const { return n >= 0 && end - p >= n; }
    unsigned U8() { return *p++; }
    unsigned U16() {
        unsigned v = ReadBigEndian16(p);
        p += 2;
        return v;
    }
    uint32_t U32() {
        uint32_t v = ReadBigEndian32(p);
        p += 4;
        return v;
    }
};

// Expands the name at pos into out and moves past it: false when it cannot.
bool ExpandName(const unsigned char* message, const unsigned char* end, const unsigned char*& pos, std::string& out) {
    if (pos >= end) return false;
    char name[1025];
    int n = dn_expand(message, end, pos, name, sizeof name);
    if (n < 0) return false;
    out = name;
    pos += n;
    return true;
}

const char* const kTypeNames[] = {
    "",      "A",     "NS",     "MD",     "MF",       "CNAME", "SOA", "MB",  "MG",   "MR",   "NULL",
    "WKS",   "PTR",   "HINFO",  "MINFO",  "MX",       "TXT",   "RP",  "AFSDB", "X25", "ISDN", "RT",
    "NSAP",  "NSAP_PTR", "SIG", "KEY",    "PX",       "GPOS",  "AAAA", "LOC", "NXT",  "EID",  "NIMLOC",
    "SRV",   "ATMA",  "NAPTR"};

// The types whose data is one domain name (NS, CNAME, MB, MG, MR, PTR).
bool IsNameType(int type) {
    return type == 2 || type == 5 || type == 7 || type == 8 || type == 9 || type == 12;
}

std::string DottedAddress(const unsigned char* a) {
    char text[32];
    snprintf(text, sizeof text, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    return text;
}

}  // namespace

std::string DnsTypeName(int type) {
    if (type >= 1 && type <= 35) return kTypeNames[type];
    switch (type) {
        case 250: return "TSIG";
        case 251: return "IXFR";
        case 252: return "AXFR";
        case 253: return "MAILB";
        case 254: return "MAILA";
        case 255: return "ANY";
    }
    return "";
}

std::string DnsClassName(int cls) {
    switch (cls) {
        case 1: return "IN";
        case 3: return "CHAOS";
        case 4: return "HS";
        case 254: return "NONE";
        case 255: return "ANY";
    }
    return "";
}

std::string DnsQuestionRec::sType(int type) {
    return DnsTypeName(type);
}
std::string DnsQuestionRec::sClass(int cls) {
    return DnsClassName(cls);
}
std::string DnsResourceRec::sType(int type) {
    return DnsTypeName(type);
}

std::string DnsResultRec::sOpcode(int opcode) {
    static const char* const names[] = {"QUERY",   "IQUERY",   "CQUERYM",  "CQUERYU", "4",        "5",
                                        "6",       "7",        "8",        "UPDATEA", "UPDATED",  "UPDATEDA",
                                        "UPDATEM", "UPDATEMA", "ZONEINIT", "ZONEREF"};
    return opcode >= 0 && opcode < 16 ? names[opcode] : "";
}

std::string DnsResultRec::sResultcode(int code) {
    static const char* const names[] = {"NOERROR", "FORMERR", "SERVFAIL", "NXDOMAIN", "NOTIMP", "REFUSED",
                                        "6",       "7",       "8",        "9",        "10",     "11",
                                        "12",      "13",      "14",       "NOCHANGE"};
    return code >= 0 && code < 16 ? names[code] : "";
}

int DnsTypeFromName(const char* name) {
    static const struct {
        const char* name;
        int type;
    } types[] = {{"A", 1},   {"NS", 2},     {"CNAME", 5}, {"SOA", 6},    {"MB", 7},  {"MG", 8},   {"MR", 9},
                 {"WKS", 11}, {"PTR", 12}, {"HINFO", 13}, {"MINFO", 14}, {"MX", 15}, {"AXFR", 252}};
    for (const auto& t : types)
        if (strcasecmp(name, t.name) == 0) return t.type;
    return 0;
}

std::string TimeToString(unsigned long seconds) {
    if (seconds == 0) return "0 secs";
    const struct {
        unsigned long size;
        const char* word;
    } units[] = {{86400, " day"}, {3600, " hour"}, {60, " min"}, {1, " sec"}};
    std::string out;
    for (const auto& u : units) {
        unsigned long n = seconds / u.size;
        seconds %= u.size;
        if (n == 0) continue;
        if (!out.empty()) out += ' ';
        out += std::to_string(n) + u.word;
        if (n != 1) out += 's';
    }
    return out;
}

void DnsResultRec::Clear() {
    *this = DnsResultRec();
}

int DnsResourceRec::InterpretRecord(const unsigned char*& pos, const unsigned char* message, int length) {
    const unsigned char* end = message + length;
    if (!ExpandName(message, end, pos, sName)) return 3;
    Cursor c{pos, end};
    if (!c.Has(10)) return 4;
    iType = (uint16_t)c.U16();
    iClass = (uint16_t)c.U16();
    iTtl = c.U32();
    iDataLength = (uint16_t)c.U16();
    const unsigned char* data = c.p;
    if (!c.Has(iDataLength)) return 4;
    const unsigned char* dataEnd = data + iDataLength;
    // Reads inside the record's data.
    Cursor d{data, dataEnd};
    if (IsNameType(iType)) {
        if (!ExpandName(message, end, d.p, sTarget)) return 3;
        pos = d.p;
        return d.p == dataEnd ? 0 : 4;
    }
    switch (iType) {
        case 1:  // A
            if (iClass == 1 || iClass == 4) {
                if (!d.Has(4)) return 4;
                memcpy(aAddress, d.p, 4);
                if (iDataLength == 7) {
                    iProtocol = (uint8_t)data[4];
                    iPort = ReadBigEndian16(data + 5);
                }
            }
            d.p = dataEnd;
            break;
        case 6:  // SOA
            if (!ExpandName(message, end, d.p, sZoneOrigin) || !ExpandName(message, end, d.p, sZoneMailbox)) return 3;
            if (!d.Has(20)) return 4;
            iSerial = d.U32();
            iRefresh = d.U32();
            iRetry = d.U32();
            iExpire = d.U32();
            iMinimum = d.U32();
            break;
        case 11:  // WKS
            if (iDataLength <= 4) break;
            memcpy(aAddress, d.p, 4);
            d.p += 4;
            iProtocol = (uint8_t)d.U8();
            vBitmap.assign(d.p, dataEnd);
            d.p = dataEnd;
            break;
        case 13: {  // HINFO
            for (std::string* s : {&sCpu, &sOs}) {
                if (!d.Has(1)) return 4;
                unsigned n = d.U8();
                if (!d.Has(n)) return 4;
                s->assign((const char*)d.p, n);
                d.p += n;
            }
            break;
        }
        case 14:  // MINFO
            if (!ExpandName(message, end, d.p, sResponsibleMailbox) || !ExpandName(message, end, d.p, sErrorMailbox))
                return 3;
            break;
        case 15:  // MX
            if (!d.Has(2)) return 4;
            iPreference = d.U16();
            if (!ExpandName(message, end, d.p, sExchange)) return 3;
            break;
        case 16:  // TXT
            while (d.p < dataEnd) {
                unsigned n = d.U8();
                if (n > (unsigned)(dataEnd - d.p)) n = (unsigned)(dataEnd - d.p);
                if (n > 0) vTexts.emplace_back((const char*)d.p, n);
                d.p += n;
            }
            break;
        default:
            d.p = dataEnd;
            break;
    }
    pos = d.p;
    return d.p == dataEnd ? 0 : 4;
}

int DnsResultRec::Decode(const unsigned char* message, int length) {
    if (length < 12) return 4;
    const unsigned char* h = message;
    iQueryId = ReadBigEndian16(h);
    bQR = (h[2] >> 7) & 1;
    iOpcode = (h[2] >> 3) & 0x0F;
    bAA = (h[2] >> 2) & 1;
    bTC = (h[2] >> 1) & 1;
    bRD = h[2] & 1;
    bRA = (h[3] >> 7) & 1;
    bAD = (h[3] >> 5) & 1;
    bCD = (h[3] >> 4) & 1;
    iResponseCode = h[3] & 0x0F;
    iQuestionCount = ReadBigEndian16(h + 4);
    iAnswerCount = ReadBigEndian16(h + 6);
    iAuthorityCount = ReadBigEndian16(h + 8);
    iAdditionalCount = ReadBigEndian16(h + 10);
    const unsigned char* end = message + length;
    const unsigned char* pos = message + 12;
    // Records are appended as they are decoded, so that counts that the
    // message cannot hold cost nothing.
    for (int i = 0; i < iQuestionCount; ++i) {
        DnsQuestionRec q;
        if (!ExpandName(message, end, pos, q.sName)) return 3;
        Cursor c{pos, end};
        if (!c.Has(4)) return 4;
        q.iType = (int)c.U16();
        q.iClass = (int)c.U16();
        pos = c.p;
        vQuestions.push_back(q);
    }
    const struct {
        int count;
        std::vector<DnsResourceRec>* records;
    } sections[] = {{iAnswerCount, &vAnswers}, {iAuthorityCount, &vAuthority}, {iAdditionalCount, &vAdditional}};
    for (const auto& s : sections)
        for (int i = 0; i < s.count; ++i) {
            s.records->emplace_back();
            int rc = s.records->back().InterpretRecord(pos, message, length);
            if (rc != 0) return rc;
        }
    return 0;
}

void SetDnsServerForTests(const char* address, int port) {
    std::lock_guard<std::mutex> lock(gTestServerMutex);
    gTestServerSet = address && *address;
    memset(&gTestServer, 0, sizeof gTestServer);
    if (!gTestServerSet) return;
    gTestServer.sin_family = AF_INET;
    gTestServer.sin_port = htons((uint16_t)port);
    inet_pton(AF_INET, address, &gTestServer.sin_addr);
}

int DnsResolveQuery(const char* name, const char* type, DnsResultRec& result, std::string& error) {
    result.Clear();
    int typeNumber = DnsTypeFromName(type);
    if (typeNumber == 0) {
        error = std::string("Invalid Type: ") + type;
        return 1;
    }
    struct __res_state state;
    memset(&state, 0, sizeof state);
    if (res_ninit(&state) != 0) {
        res_nclose(&state);
        if (errno == 0) error = "No results";
        return 0;
    }
    // The system's count of name servers: closing frees the addresses of that
    // many (the resolver keeps IPv6 ones apart from the list).
    const int systemServers = state.nscount;
    {
        std::lock_guard<std::mutex> lock(gTestServerMutex);
        if (gTestServerSet) {
            state.nscount = 1;
            state.nsaddr_list[0] = gTestServer;
            state.retrans = 1;
            state.retry = 1;
        }
    }
    unsigned char reply[kReplySize];
    errno = 0;
    int length = res_nquery(&state, name, 255, typeNumber, reply, sizeof reply);
    int savedErrno = errno;
    if (state.nscount < systemServers) state.nscount = systemServers;
    res_nclose(&state);
    if (length < 0) {
        if (savedErrno == 0) error = "No results";
        return 0;
    }
    // A reply longer than the buffer was cut to it.
    if (length > kReplySize) length = kReplySize;
    return result.Decode(reply, length);
}

void DnsResourceRec::DebugOut() const {
    printf("\t%s  %s  %s  %s  (len=%d)\n", sName.c_str(), DnsTypeName(iType).c_str(), DnsClassName(iClass).c_str(),
           TimeToString(iTtl).c_str(), iDataLength);
    if (IsNameType(iType)) printf("\t%s;\n", sTarget.c_str());
    switch (iType) {
        case 1:
            printf("\tIP:%s; Protocol:%d; Port:%d;\n", DottedAddress(aAddress).c_str(), iProtocol, iPort);
            break;
        case 6:
            printf("\tOrigin:%s; MainAddress:%s; SerialNum:%d;\n", sZoneOrigin.c_str(), sZoneMailbox.c_str(),
                   (int)iSerial);
            printf("\tRefresh:%s; Retry:%s; Expire:%s; Min:%s;\n", TimeToString(iRefresh).c_str(),
                   TimeToString(iRetry).c_str(), TimeToString(iExpire).c_str(), TimeToString(iMinimum).c_str());
            break;
        case 11:
            printf("\tIP:%s;\n", DottedAddress(aAddress).c_str());
            for (unsigned char b : vBitmap) printf("%x ", b);
            printf("\n");
            break;
        case 13:
            printf("\tCPU:%s; OS:%s;\n", sCpu.c_str(), sOs.c_str());
            break;
        case 14:
            printf("\t%s\n", sResponsibleMailbox.c_str());
            printf("\t%s\n", sErrorMailbox.c_str());
            break;
        case 15:
            printf("\t%d\t%s\n", (int)iPreference, sExchange.c_str());
            break;
        case 16:
            for (const std::string& t : vTexts) printf("\t%s\n", t.c_str());
            break;
    }
}

void DnsResultRec::DebugOut() const {
    printf("\tOpcode: (%d) %s\n", iOpcode, sOpcode(iOpcode).c_str());
    printf("\tQuery Id: %d\n", iQueryId);
    printf("\tResponse code: (%d) %s\n", iResponseCode, sResultcode(iResponseCode).c_str());
    printf("\tFlags:");
    const struct {
        unsigned char set;
        const char* name;
    } flags[] = {{bQR, " QR"}, {bAA, " AA"}, {bTC, " TC"}, {bRD, " RD"}, {bRA, " RA"}, {bAD, " AD"}, {bCD, " CD"}};
    for (const auto& f : flags)
        if (f.set) printf("%s", f.name);
    printf("\n");
    printf("QUESTIONS (%d):\n", iQuestionCount);
    for (const DnsQuestionRec& q : vQuestions)
        printf("\n%s  %s  %s\n", q.sName.c_str(), DnsTypeName(q.iType).c_str(), DnsClassName(q.iClass).c_str());
    printf("ANSWERS (%d):\n", iAnswerCount);
    for (const DnsResourceRec& r : vAnswers) r.DebugOut();
    printf("NAME SERVERS (%d):\n", iAuthorityCount);
    for (const DnsResourceRec& r : vAuthority) r.DebugOut();
    printf("ADDITIONAL RECORDS (%d):\n", iAdditionalCount);
    for (const DnsResourceRec& r : vAdditional) r.DebugOut();
}
