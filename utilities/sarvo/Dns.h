#pragma once

// One DNS query through the system resolver, and the whole reply decoded into
// plain records (RFC 1035 message format: names with compression, big-endian
// fields), with text dumps for diagnosis.

#include <cstdint>
#include <string>
#include <vector>

struct DnsQuestionRec {
    std::string sName;
    int iType = 0;
    int iClass = 0;

    static std::string sType(int type);
    static std::string sClass(int cls);
};

struct DnsResourceRec {
    std::string sName;
    uint16_t iType = 0;
    uint16_t iClass = 0;
    uint32_t iTtl = 0;
    uint16_t iDataLength = 0;
    unsigned char aAddress[4] = {0, 0, 0, 0};  // A, WKS (network order)
    uint8_t iProtocol = 0;                     // WKS; A records of data length 7
    uint16_t iPort = 0;                        // A records of data length 7
    std::string sTarget;                       // NS, CNAME, MB, MG, MR, PTR
    std::string sCpu, sOs;                     // HINFO
    std::string sZoneOrigin, sZoneMailbox;     // SOA
    uint32_t iSerial = 0, iRefresh = 0, iRetry = 0, iExpire = 0, iMinimum = 0;
    uint32_t iPreference = 0;  // MX
    std::string sExchange;     // MX
    std::vector<std::string> vTexts;                    // TXT
    std::string sResponsibleMailbox, sErrorMailbox;     // MINFO
    std::vector<unsigned char> vBitmap;                 // WKS

    // Decodes the record at pos (moved past it) of the message of length
    // bytes: 0, 3 (a name that cannot be expanded) or 4 (data not ending where
    // its length says, or a read past the message).
    int InterpretRecord(const unsigned char*& pos, const unsigned char* message, int length);
    void DebugOut() const;
    static std::string sType(int type);
};

struct DnsResultRec {
    int iOpcode = 0;
    int iQueryId = 0;
    int iResponseCode = 0;
    unsigned char bQR = 0, bAA = 0, bTC = 0, bRD = 0, bRA = 0, bAD = 0, bCD = 0;
    int iQuestionCount = 0, iAnswerCount = 0, iAuthorityCount = 0, iAdditionalCount = 0;
    std::vector<DnsQuestionRec> vQuestions;
    std::vector<DnsResourceRec> vAnswers, vAuthority, vAdditional;

    void Clear();
    // Decodes a whole reply: 0, 3 or 4 (the reply may then be partly decoded).
    int Decode(const unsigned char* message, int length);
    void DebugOut() const;
    static std::string sOpcode(int opcode);
    static std::string sResultcode(int code);
};

std::string DnsTypeName(int type);
std::string DnsClassName(int cls);
// The query types accepted by name (no case); 0 for any other name.
int DnsTypeFromName(const char* name);
// "0 secs", "1 sec", "1 hour 1 min 1 sec", ...
std::string TimeToString(unsigned long seconds);

// Sends one query of the named type (class any) and decodes the reply: 0
// decoded (or no reply: "No results" in error when the system gave no
// reason), 1 a type name outside the table ("Invalid Type: " and the name),
// 3 or 4 a malformed reply.
int DnsResolveQuery(const char* name, const char* type, DnsResultRec& result, std::string& error);

// For tests: every query goes to this IPv4 address and UDP port (an empty
// address goes back to the system's name servers).
void SetDnsServerForTests(const char* address, int port);
