// Writing and checking the service's authentication tokens.

#include "service/auth/AuthenToken.h"

#include <sys/random.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/checksums/Sha1.h"
#include "common/sealing/Base64.h"
#include "common/sealing/Tea.h"
#include "common/strings/NumberText.h"
#include "common/strings/StringTemplates.h"
#include "service/core/RequestStrings.h"
#include "service/core/ServiceVersion.h"

// Issues and checks sealed user tokens. GenerateAuthenToken packs the fields into a record, pads
// it, appends the digest and has SealTokenRecord encipher and encode it; ValidateAuthenToken
// undoes these steps in reverse and compares the digest before it believes a field. Both sides
// depend on the server id and the token key, which have to be set before the first token is
// written: a change of either makes earlier tokens fail. The two layouts of the record are told
// apart by the version at its start.
std::string gsServerId;
int miMaxTokenExpiration = 120;
int miDefaultTokenExpiration = 10;

namespace {

unsigned int gTokenKey[4] = {0, 0, 0, 0};

constexpr size_t kDigestSize = 20;
constexpr size_t kOldNameSize = 62;

// The server id with its terminator, at most 32 bytes.
std::vector<unsigned char> ServerIdPrefix() {
    size_t n = gsServerId.size() + 1;
    if (n > 32) n = 32;
    std::vector<unsigned char> prefix(n, 0);
    // "abc" gives four bytes, the last one 0; an id of 40 characters gives its first 32 and no
    // terminator.
    memcpy(prefix.data(), gsServerId.data(), gsServerId.size() < n ? gsServerId.size() : n);
    return prefix;
}

void Put16(std::vector<unsigned char>& v, uint32_t x) {
    v.push_back(static_cast<unsigned char>(x >> 8));
    v.push_back(static_cast<unsigned char>(x));
}

void Put32(std::vector<unsigned char>& v, uint32_t x) {
    for (int shift = 24; shift >= 0; shift -= 8) v.push_back(static_cast<unsigned char>(x >> shift));
}

// Signed 32-bit seconds from the token epoch last until 2083.
int32_t TokenNow() {
    return static_cast<int32_t>(static_cast<int64_t>(time(nullptr)) - kTokenEpoch);
}

uint32_t RotateRight(uint32_t w, int n) {
    return (w >> n) | (w << (32 - n));
}

// Runs through all n bytes without an early exit, so the time taken does not tell where the first
// difference is.
bool SameBytes(const unsigned char* a, const unsigned char* b, size_t n) {
    unsigned char difference = 0;
    for (size_t i = 0; i < n; ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// Bounded reads of a deciphered record: a number needs at least one byte
// beyond it (the digest always follows).
class RecordReader {
  public:
    explicit RecordReader(const std::vector<unsigned char>& r) : record(r) {}
    bool Read(int bytes, uint32_t& value) {
        if (pos + static_cast<size_t>(bytes) >= record.size()) return false;
        value = 0;
        for (int i = 0; i < bytes; ++i) value = (value << 8) | record[pos++];
        return true;
    }
    bool ReadName(std::string& name) {
        if (pos >= record.size()) return false;
        size_t n = record[pos];
        if (pos + 1 + n > record.size()) return false;
        name.assign(reinterpret_cast<const char*>(&record[pos + 1]), n);
        pos += 1 + n;
        return true;
    }
    bool ReadFixedName(std::string& name) {
        if (pos + kOldNameSize >= record.size()) return false;
        const char* p = reinterpret_cast<const char*>(&record[pos]);
        // A name that fills all 62 bytes has no terminator, so the search for one is bounded.
        name.assign(p, strnlen(p, kOldNameSize));
        pos += kOldNameSize;
        return true;
    }
    // Public because ValidateAuthenToken moves it over the padding and takes the digest from where
    // it stops.
    size_t pos = 0;

  private:
    const std::vector<unsigned char>& record;
};

}  // namespace

bool SetTokenKey(const std::string& hexDigits) {
    if (hexDigits.size() != 32) return false;
    unsigned int key[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 32; ++i) {
        char c = hexDigits[i];
        int d = HexDigitValue(c);
        if (d < 0) return false;
        // Eight digits fill one word, the highest first. The key is built in a local array so that
        // a bad digit leaves the current key untouched.
        key[i / 8] = (key[i / 8] << 4) | static_cast<unsigned int>(d);
    }
    memcpy(gTokenKey, key, sizeof key);
    return true;
}

void SetRandomTokenKey() {
    unsigned int key[4];
    size_t got = 0;
    while (got < sizeof key) {
        // getrandom may be interrupted or give fewer bytes than asked, so the loop asks for the
        // rest.
        ssize_t n = getrandom(reinterpret_cast<char*>(key) + got, sizeof key - got, 0);
        if (n > 0) got += static_cast<size_t>(n);
    }
    memcpy(gTokenKey, key, sizeof key);
}

uint32_t StringToIp(const std::string& text) {
    std::vector<std::string> parts = SplitWithTrimNoEmpties(text, '.');
    if (parts.size() != 4) return 0;
    uint32_t ip = 0;
    for (const std::string& p : parts) ip = (ip << 8) | (static_cast<uint32_t>(atoi(p.c_str())) & 0xFF);
    return ip;
}

std::vector<unsigned char> TokenDigest(const std::vector<unsigned char>& record) {
    // The server id goes into the hash but not into the record, so another server can check the
    // digest only if it has the same id.
    std::vector<unsigned char> data = ServerIdPrefix();
    data.insert(data.end(), record.begin(), record.end());
    std::vector<unsigned char> digest(kDigestSize);
    HashSha1(data.data(), data.size(), digest.data(), digest.size());
    return digest;
}

std::string SealTokenRecord(std::vector<unsigned char> record) {
    TeaEncryptB(gTokenKey, record.data(), record.size());
    std::string text = Base64Encode(record, false);
    for (char& c : text) {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '.';
    }
    return text;
}

int GenerateAuthenToken(UserInfo& user, int minutes, const std::string& clientAddress, uint32_t& expiry) {
    int32_t now = TokenNow();
    if (minutes < 1) minutes = miDefaultTokenExpiration;
    // Comes after the default is filled in, so the maximum limits that too: with the initial
    // settings 0 gives 10 minutes and 500 gives 120.
    if (minutes > miMaxTokenExpiration) minutes = miMaxTokenExpiration;
    uint32_t end = static_cast<uint32_t>(now) + static_cast<uint32_t>(minutes) * 60u;

    std::vector<unsigned char> record;
    // Tells the reader which layout follows; the fields below are read back in this order only for
    // a version above 79.
    Put16(record, static_cast<uint32_t>(kServiceVersionRelease));
    Put32(record, static_cast<uint32_t>(now));
    Put32(record, end);
    Put32(record, StringToIp(clientAddress));
    Put32(record, static_cast<uint32_t>(user.QueryLimit));
    // The length has one byte, so a longer name is cut to 255.
    size_t nameLength = user.UserId.size() > 255 ? 255 : user.UserId.size();
    record.push_back(static_cast<unsigned char>(nameLength));
    record.insert(record.end(), user.UserId.begin(), user.UserId.begin() + static_cast<long>(nameLength));

    uint32_t w = static_cast<uint32_t>(clock()) * static_cast<uint32_t>(rand() + 1);
    uint32_t p = w;
    // Twelve is a multiple of 4, for the cipher's whole words, and of 3, so that Base64 needs no
    // "=". A name of 5 bytes makes 24 bytes, 44 with the digest; 4 bytes of padding give 48, or 64
    // characters. The longest name ends at 300 bytes, or 400 characters, within kMaxTokenLength.
    while ((record.size() + kDigestSize) % 12 != 0) {
        int k = static_cast<int>((record.size() + kDigestSize) % 4);
        record.push_back(static_cast<unsigned char>((w >> (8 * k)) & 0xFF));
        if (k == 3) {
            uint32_t t = w;
            w = RotateRight(w, 7) + p;
            p = t;
        }
    }
    // Taken after the padding, because the reader hashes everything before the digest.
    std::vector<unsigned char> digest = TokenDigest(record);
    record.insert(record.end(), digest.begin(), digest.end());
    user.Token = SealTokenRecord(record);
    expiry = static_cast<uint32_t>(static_cast<int64_t>(end) + kTokenEpoch);
    return 0;
}

bool ValidateAuthenToken(const std::string& clientIp, std::string token, UserInfo& user) {
    user.UserId.clear();
    user.Password.clear();
    user.Message.clear();
    user.QueryLimit = -1;
    if (token.empty() || token.size() > kMaxTokenLength) return false;
    for (char& c : token) {
        if (c == '-')
            c = '+';
        else if (c == '.')
            c = '/';
    }
    std::vector<unsigned char> record = Base64Decode(token.c_str());
    // The older layout meets this too: 76 bytes of fields and 20 of digest make 96.
    if (record.empty() || record.size() % 12 != 0) return false;
    TeaDecryptB(gTokenKey, record.data(), record.size());

    RecordReader r(record);
    // The older layout has no limit field, so this start value stays and becomes -1, no limit.
    uint32_t version, issue, expiry, address, limit = static_cast<uint32_t>(-1);
    std::string name;
    if (!r.Read(2, version)) return false;
    if (version <= 79) {
        if (!r.ReadFixedName(name) || !r.Read(4, issue) || !r.Read(4, expiry) || !r.Read(4, address)) return false;
    } else {
        if (!r.Read(4, issue) || !r.Read(4, expiry) || !r.Read(4, address) || !r.Read(4, limit) ||
            !r.ReadName(name))
            return false;
        while ((r.pos + kDigestSize) % 12 != 0) ++r.pos;
        // Repeats the writer's padding rule: fields that end at 24 move on to 28, and 28 + 20 must
        // be the whole record.
        if (r.pos + kDigestSize != record.size()) return false;
    }
    if (record.size() - r.pos < kDigestSize) return false;
    std::vector<unsigned char> body(record.begin(), record.begin() + static_cast<long>(r.pos));
    std::vector<unsigned char> digest = TokenDigest(body);
    if (!SameBytes(digest.data(), &record[r.pos], kDigestSize)) return false;

    // Filled before the time and address checks, so an expired token returns false with its name,
    // limit and expiry in place; callers must go by the return value.
    user.UserId = name;
    user.QueryLimit = static_cast<int32_t>(limit);
    user.Expiry = static_cast<time_t>(static_cast<int64_t>(expiry) + kTokenEpoch);

    int32_t now = TokenNow();
    // Leaves no tolerance: a token from a server whose clock runs ahead is refused until this
    // clock catches up.
    if (static_cast<int32_t>(issue) > now) {
        user.Message = "Authentication token time invalid";
        return false;
    }
    // The second of expiry itself still counts as valid.
    if (now > static_cast<int32_t>(expiry)) {
        user.Message = "Authentication token expired";
        return false;
    }
    // Compared as text, so clientIp has to be written just as IpToString writes it.
    if (address != 0 && IpToString(address) != clientIp) {
        user.Message = "Authentication token invalid for this IP";
        return false;
    }
    // An older version or an empty name fails here without a message.
    return version > 62 && !user.UserId.empty();
}
