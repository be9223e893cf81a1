#pragma once

// The service's own authentication tokens. A token carries the user name, the
// issue and expiry times, an optional client IPv4 address and a query limit;
// it is sealed with a SHA-1 digest that also covers the server id, enciphered
// with the service's 128-bit token key (XXTEA over big-endian words) and
// written as Base64 with "-" and "." in place of "+" and "/". Every server that
// holds the same server id and key accepts the tokens of the others.
//
// Token record, big-endian: version (16 bits, the service's release number),
// issue and expiry (32 bits, seconds since 2015-01-01 00:00:00 UTC), client
// address (32 bits, 0 = any), query limit (signed 32 bits, -1 = none), name
// length (8 bits) and name, pseudo-random padding to a multiple of 12 bytes
// with the digest, and the 20-byte digest of the server-id prefix and all that
// precedes it. Records of versions 63 to 79 hold a fixed 62-byte name after
// the version and no query limit; they are still accepted.

#include <cstdint>
#include <string>
#include <vector>

#include "service/auth/UserInfo.h"

// Unix time of 2015-01-01 00:00:00 UTC, the epoch of token times.
inline constexpr int64_t kTokenEpoch = 1420070400;
// Tokens longer than this are refused before they are decoded.
inline constexpr size_t kMaxTokenLength = 512;

// Settings of the tokens, read at start-up.
extern std::string gsServerId;
extern int miMaxTokenExpiration;      // minutes, at most 10080
extern int miDefaultTokenExpiration;  // minutes, at most miMaxTokenExpiration

// The token key: 32 hexadecimal digits. False, leaving the key as it was,
// when the text is not exactly that.
bool SetTokenKey(const std::string& hexDigits);
// A key drawn at random (tokens then last until the service ends, and other
// servers refuse them).
void SetRandomTokenKey();

// Writes the token of the record's UserId and QueryLimit into its Token; the
// lifetime in minutes (below 1: the default; cut to the maximum); a dotted
// IPv4 address binds the token to it, anything else leaves it unbound. The
// expiry goes to expiry as Unix seconds. Always 0.
int GenerateAuthenToken(UserInfo& user, int minutes, const std::string& clientAddress, uint32_t& expiry);

// Checks a token for a request from clientIp. Empties UserId, Password and
// Message and sets QueryLimit to -1 first; a valid token fills UserId,
// QueryLimit and Expiry. Message is set only for the time, expiry and address
// checks ("Authentication token time invalid", "Authentication token expired",
// "Authentication token invalid for this IP").
bool ValidateAuthenToken(const std::string& clientIp, std::string token, UserInfo& user);

// a.b.c.d as (a << 24) | (b << 16) | (c << 8) | d; 0 unless the text has
// exactly four non-empty parts.
uint32_t StringToIp(const std::string& text);

// The sealing steps, for tests that build records of their own: the digest
// over the server-id prefix and the record, and the enciphered text form.
std::vector<unsigned char> TokenDigest(const std::vector<unsigned char>& record);
std::string SealTokenRecord(std::vector<unsigned char> recordWithDigest);
