/*
 * Checks that tokens made by GenerateAuthenToken come back through ValidateAuthenToken with the
 * same user and limit, that damaged, expired or wrongly addressed ones are refused, and that the
 * HTTP endpoint wraps tokens and errors in the asked reply form. Tokens come from the real
 * generator or from records laid out byte by byte, digested with TokenDigest and sealed with
 * SealTokenRecord, which lets a test choose times and versions. The key, server id and lifetimes
 * are process-wide settings, so the fixture sets them anew before each of its tests. The endpoint
 * tests drive ReplyToGenerateToken with an in-memory request and services, then feed the replied
 * token to the real validator.
 */
#include "service/auth/AuthenToken.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/auth/TokenEndpoint.h"

namespace {

// 32 hexadecimal digits; the second half repeats the first in upper case, so both letter cases
// have to be read.
const char kKey[] = "0123456789abcdef0123456789ABCDEF";

class AuthenTokenTest : public testing::Test {
  protected:
    // Needed before each test because some tests change the server id or the key, and a failed
    // assertion can leave such a change behind. Both lifetimes are in minutes.
    void SetUp() override {
        ASSERT_TRUE(SetTokenKey(kKey));
        gsServerId = "server-one";
        miMaxTokenExpiration = 120;
        miDefaultTokenExpiration = 10;
    }

    // The defaults give a token without a query limit, bound to no address and lasting five
    // minutes. The expectation inside marks the calling test as failed if generation does not
    // answer 0.
    static std::string Token(const std::string& name, int limit = -1, const std::string& ip = "", int minutes = 5) {
        UserInfo user;
        user.UserId = name;
        user.QueryLimit = limit;
        uint32_t expiry = 0;
        EXPECT_EQ(GenerateAuthenToken(user, minutes, ip, expiry), 0);
        return user.Token;
    }

    // Appends the low bytes of the value, highest first: Put(r, 89, 2) shifts by 8 and then by 0,
    // adding 0x00 and 0x59.
    static void Put(std::vector<unsigned char>& r, uint32_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) r.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }

    // A record of the older layout: version, 62-byte name, issue, expiry, address.
    static std::string OldLayoutToken(int version, const std::string& name) {
        // The fields take 2 + 62 + 4 + 4 + 4 = 76 bytes; with 20 for the digest that is 96,
        // already a multiple of 12, so no padding loop is needed here.
        std::vector<unsigned char> r;
        Put(r, static_cast<uint32_t>(version), 2);
        std::string field = name;
        // Shorter names are filled up with zero bytes; a name of exactly 62 characters leaves no
        // zero at the end of the field.
        field.resize(62, '\0');
        r.insert(r.end(), field.begin(), field.end());
        uint32_t now = static_cast<uint32_t>(time(nullptr) - kTokenEpoch);
        Put(r, now - 10, 4);
        Put(r, now + 600, 4);
        Put(r, 0, 4);
        std::vector<unsigned char> digest = TokenDigest(r);
        r.insert(r.end(), digest.begin(), digest.end());
        return SealTokenRecord(r);
    }

    // A current-layout record with chosen times (seconds from now).
    static std::string TimedToken(int issueFromNow, int expiryFromNow) {
        std::vector<unsigned char> r;
        Put(r, 89, 2);
        uint32_t now = static_cast<uint32_t>(time(nullptr) - kTokenEpoch);
        // A negative offset turns into a large unsigned number, and the addition wraps modulo 2^32
        // back to the wanted time: -100 gives now - 100.
        Put(r, now + static_cast<uint32_t>(issueFromNow), 4);
        Put(r, now + static_cast<uint32_t>(expiryFromNow), 4);
        Put(r, 0, 4);
        // With all bits set the field equals -1 as a signed 32-bit number, the value that means no
        // query limit.
        Put(r, 0xFFFFFFFFu, 4);
        // The length byte ends the 19 fixed bytes. The three letters make 22, and the padding adds
        // six more, because 28 + 20 = 48 is the next multiple of 12.
        r.push_back(3);
        r.insert(r.end(), {'a', 'n', 'n'});
        while ((r.size() + 20) % 12 != 0) r.push_back(0x5A);
        // The digest is taken after the padding so that it covers it; padding added later would no
        // longer match the digest.
        std::vector<unsigned char> digest = TokenDigest(r);
        r.insert(r.end(), digest.begin(), digest.end());
        return SealTokenRecord(r);
    }
};

TEST_F(AuthenTokenTest, TokenLengthsFollowTheLayout) {
    const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.-";
    // Name length and expected token length. An empty name gives 19 bytes, padded to 28, plus 20
    // of digest: 48 bytes, or 64 Base64 characters. With 62 characters the 81 bytes become 88 + 20
    // = 108, so 144. A name of 300 gives the same length as one of 255, the most a single length
    // byte can state.
    const std::pair<size_t, size_t> cases[] = {{0, 64}, {5, 64}, {62, 144}, {255, 400}, {300, 400}};
    for (const auto& c : cases) {
        std::string token = Token(std::string(c.first, 'u'));
        EXPECT_EQ(token.size(), c.second) << c.first;
        EXPECT_EQ(token.find_first_not_of(kAlphabet), std::string::npos) << token;
    }
}

TEST_F(AuthenTokenTest, RoundTripsTheUserAndLimit) {
    UserInfo user;
    user.UserId = "alice";
    user.Password = "secret";
    user.QueryLimit = 42;
    uint32_t expiry = 0;
    time_t before = time(nullptr);
    GenerateAuthenToken(user, 0, "", expiry);  // below 1: the default lifetime
    EXPECT_NEAR(static_cast<double>(expiry), static_cast<double>(before + 10 * 60), 2);

    UserInfo checked;
    // Filled with other values beforehand, to show that validation replaces the user id and
    // empties the password instead of leaving what the caller had.
    checked.UserId = "someone else";
    checked.Password = "pw";
    ASSERT_TRUE(ValidateAuthenToken("1.2.3.4", user.Token, checked));
    EXPECT_EQ(checked.UserId, "alice");
    EXPECT_EQ(checked.Password, "");
    EXPECT_EQ(checked.QueryLimit, 42);
    EXPECT_EQ(checked.Expiry, static_cast<time_t>(expiry));
    EXPECT_EQ(checked.Message, "");

    // The standard Base64 alphabet is read as well.
    std::string standard = user.Token;
    for (char& c : standard) c = c == '-' ? '+' : c == '.' ? '/' : c;
    EXPECT_TRUE(ValidateAuthenToken("1.2.3.4", standard, checked));

    uint32_t capped = 0;
    // 100000 minutes is over the maximum of 120 set in SetUp, so the expiry lands two hours from
    // now.
    GenerateAuthenToken(user, 100000, "", capped);
    EXPECT_NEAR(static_cast<double>(capped), static_cast<double>(time(nullptr) + 120 * 60), 2);
}

TEST_F(AuthenTokenTest, RefusesOtherKeysServersAndDamage) {
    std::string token = Token("bob");
    UserInfo user;
    gsServerId = "server-two";
    EXPECT_FALSE(ValidateAuthenToken("", token, user));
    // No message is set when the record itself is not accepted; Authenticate relies on this to
    // fill in its general text. The time and address refusals do set one.
    EXPECT_EQ(user.Message, "");
    EXPECT_EQ(user.UserId, "");
    gsServerId = "server-one";
    ASSERT_TRUE(SetTokenKey("ffffffffffffffffffffffffffffffff"));
    EXPECT_FALSE(ValidateAuthenToken("", token, user));
    ASSERT_TRUE(SetTokenKey(kKey));
    EXPECT_TRUE(ValidateAuthenToken("", token, user));

    std::string flipped = token;
    // The choice between two letters makes sure the character really changes, whatever the token
    // holds at that place.
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(ValidateAuthenToken("", flipped, user));
    // 48 of the 64 characters are 36 of the 48 bytes, so the end of the sealed record is gone.
    EXPECT_FALSE(ValidateAuthenToken("", token.substr(0, 48), user));
    EXPECT_FALSE(ValidateAuthenToken("", "", user));
    EXPECT_FALSE(ValidateAuthenToken("", std::string(513, 'A'), user));
    EXPECT_FALSE(ValidateAuthenToken("", std::string(512, 'A'), user));  // decoded, then refused

    // A malformed key setting leaves the key as it was.
    EXPECT_FALSE(SetTokenKey("0123"));
    // This one has the right length, but its last character is not a hexadecimal digit.
    EXPECT_FALSE(SetTokenKey("0123456789abcdef0123456789abcdeg"));
    EXPECT_TRUE(ValidateAuthenToken("", token, user));
}

TEST_F(AuthenTokenTest, TimeAndAddressChecks) {
    struct Case {
        std::string token;
        std::string ip;
        bool valid;
        std::string message;
    };
    // The last case binds to a text that is no address: the token is then accepted from another
    // address, like one bound to none.
    const Case cases[] = {
        {TimedToken(-100, -1), "", false, "Authentication token expired"},
        {TimedToken(-100, 60), "", true, ""},
        {TimedToken(100, 200), "", false, "Authentication token time invalid"},
        {Token("carol", -1, "10.1.2.3"), "10.1.2.3", true, ""},
        {Token("carol", -1, "10.1.2.3"), "10.1.2.4", false, "Authentication token invalid for this IP"},
        {Token("carol", -1, "not an address"), "10.9.9.9", true, ""},
    };
    for (const Case& c : cases) {
        UserInfo user;
        EXPECT_EQ(ValidateAuthenToken(c.ip, c.token, user), c.valid) << c.message;
        EXPECT_EQ(user.Message, c.message);
        // The expiry is filled in for the refused cases too, since these records were opened
        // before their time or address was judged.
        EXPECT_NE(user.Expiry, 0);
    }
}

TEST_F(AuthenTokenTest, OlderLayoutAndVersions) {
    UserInfo user;
    ASSERT_TRUE(ValidateAuthenToken("", OldLayoutToken(70, "legacy user"), user));
    EXPECT_EQ(user.UserId, "legacy user");
    // The older layout has no field for a limit, so the user gets -1, no limit.
    EXPECT_EQ(user.QueryLimit, -1);
    // A name filling the whole field must be read by the field's width, as no zero byte ends it.
    EXPECT_TRUE(ValidateAuthenToken("", OldLayoutToken(79, std::string(62, 'x')), user));
    EXPECT_EQ(user.UserId, std::string(62, 'x'));
    EXPECT_FALSE(ValidateAuthenToken("", OldLayoutToken(62, "too old"), user));
    EXPECT_FALSE(ValidateAuthenToken("", OldLayoutToken(70, ""), user));
}

TEST(StringToIpTest, FourPartsOnly) {
    EXPECT_EQ(StringToIp("10.1.2.3"), 0x0A010203u);
    // Spaces around the numbers are ignored and a part keeps its low eight bits: 259 - 256 = 3.
    // Below, an empty part is skipped, while fewer than four parts give 0.
    EXPECT_EQ(StringToIp(" 10 . 1 .2. 259"), 0x0A010203u);
    EXPECT_EQ(StringToIp("10.1.2"), 0u);
    EXPECT_EQ(StringToIp("10..1.2.3"), 0x0A010203u);
    EXPECT_EQ(StringToIp(""), 0u);
}

// --- the token endpoint through a fake request --------------------------------

class FakeRequest : public RequestContext {
  public:
    explicit FakeRequest(std::string body) : body(std::move(body)) {}
    std::string Method() override { return "POST"; }
    std::string Path() override { return "/rest/generateToken"; }
    // The cast keeps bytes from 0x80 up positive, so that 0xFF in a body is not taken for the -1
    // that marks the end.
    int ReadBodyByte() override { return at < body.size() ? static_cast<unsigned char>(body[at++]) : -1; }
    std::string ClientIp() override { return "192.168.7.9"; }
    int SendReply(int httpStatus, const char* contentType, const std::string& text) override {
        status = httpStatus;
        type = contentType;
        reply = text;
        // An arbitrary code that the tests expect back from ReplyToGenerateToken, proving that the
        // transport's answer is passed on.
        return 1000;
    }
    std::string body;
    size_t at = 0;
    int status = 0;
    std::string type, reply;
};

class FakeServices : public TokenEndpointServices {
  public:
    bool AuthenticationRequired() override { return required; }
    // Records the credentials as the endpoint decoded them. A non-zero refuse becomes the error
    // code, with a message whose brackets, ampersand and quotes need escaping in XML or JSON.
    int Authenticate(RequestContext&, UserInfo& user) override {
        seenUser = user.UserId;
        seenPassword = user.Password;
        if (refuse) user.Message = "Bad <password> & \"name\"";
        return refuse;
    }
    void EndRequestLog(RequestContext&, UserInfo&, const std::string& input, int code,
                       const std::string& message) override {
        logged = input + "|" + std::to_string(code) + "|" + message;
    }
    bool Debug() override { return false; }
    bool required = true;
    int refuse = 0;
    std::string seenUser, seenPassword, logged;
};

TEST_F(AuthenTokenTest, EndpointRepliesInTheAskedForm) {
    struct Case {
        std::string form;
        int refuse;
        std::string type;
        std::string reply;  // "TOKEN" stands for a valid token, "MS" for its expiry in milliseconds
    };
    const Case cases[] = {
        {"password=x", 0, "application/json",
         "{\"error\":{\"code\":26017,\"message\":\"Unable to generate token.\",\"details\":\"Username not provided\"}}"},
        {"password=x&f=XML", 0, "application/xml",
         "<GenerateTokenResult><ErrorCode>26017</ErrorCode><ErrorMessage>Username not provided</ErrorMessage>"
         "</GenerateTokenResult>"},
        {"username=" + std::string(63, 'n'), 0, "application/json",
         "{\"error\":{\"code\":26020,\"message\":\"Unable to generate token.\",\"details\":\"Username too long.\"}}"},
        {"username=a&password=b", 26000, "application/json",
         "{\"error\":{\"code\":26000,\"message\":\"Unable to generate token.\",\"details\":\"Bad <password> & "
         "\\\"name\\\"\"}}"},
        {"username=a&password=b&f=xml", 26000, "application/xml",
         "<GenerateTokenResult><ErrorCode>26000</ErrorCode><ErrorMessage>Bad &lt;password&gt; &amp; "
         "&quot;name&quot;</ErrorMessage></GenerateTokenResult>"},
        {"username=a&password=b", 0, "text/plain;charset=utf-8", "TOKEN"},
        {"userid=a&password=b&f=JSON", 0, "application/json", "{\"token\":\"TOKEN\",\"expires\":MS,\"ssl\":false}"},
        {"username=a&f=xml", 0, "application/xml",
         "<GenerateTokenResult><token>TOKEN</token><expires>MS</expires></GenerateTokenResult>"},
    };
    for (const Case& c : cases) {
        FakeRequest request(c.form);
        FakeServices services;
        services.refuse = c.refuse;
        EXPECT_EQ(ReplyToGenerateToken(request, services), 1000);
        EXPECT_EQ(request.status, 200);
        EXPECT_EQ(request.type, c.type) << c.form;
        std::string expected = c.reply;
        if (expected.find("TOKEN") != std::string::npos) {
            // The token is the 64 characters where TOKEN stands (MS, the expiry, comes after it).
            std::string token = request.reply.substr(expected.find("TOKEN"), 64);
            UserInfo user;
            EXPECT_TRUE(ValidateAuthenToken("", token, user)) << request.reply;
            EXPECT_EQ(user.UserId, "a");
            // MS is replaced before TOKEN because it stands further right: putting in the
            // 64-character token first would move it by 59 places and make this position wrong.
            size_t ms = expected.find("MS");
            if (ms != std::string::npos)
                expected.replace(ms, 2, std::to_string(static_cast<long long>(user.Expiry) * 1000));
            expected.replace(expected.find("TOKEN"), 5, token);
        }
        EXPECT_EQ(request.reply, expected) << c.form;
    }
}

TEST_F(AuthenTokenTest, EndpointFormFields) {
    // URL-decoding, a later user field winning, "=" after the first dropped,
    // the requester's address bound, the lifetime capped and logged.
    FakeRequest request("userid=first&username=a%20b=c+d&password=p%26w&expiration=100000&querylimit=7&"
                        "client=RequestIP");
    FakeServices services;
    ReplyToGenerateToken(request, services);
    // The second "=" is dropped while the pair is read, leaving "a%20bc+d", which decodes to this.
    EXPECT_EQ(services.seenUser, "a bc d");
    // Decoding comes after the split into pairs, so an escaped "&" stays inside the password.
    EXPECT_EQ(services.seenPassword, "p&w");
    // The log holds address, requested minutes, code and message; the minutes are those asked for,
    // not the capped ones.
    EXPECT_EQ(services.logged, "192.168.7.9|100000|0|");
    UserInfo user;
    EXPECT_FALSE(ValidateAuthenToken("10.0.0.1", request.reply, user));
    EXPECT_EQ(user.Message, "Authentication token invalid for this IP");
    ASSERT_TRUE(ValidateAuthenToken("192.168.7.9", request.reply, user));
    EXPECT_EQ(user.QueryLimit, 7);
    EXPECT_NEAR(static_cast<double>(user.Expiry), static_cast<double>(time(nullptr) + 120 * 60), 2);

    FakeRequest notRequired("username=a");
    FakeServices open;
    open.required = false;
    ReplyToGenerateToken(notRequired, open);
    EXPECT_EQ(notRequired.reply,
              "{\"error\":{\"code\":26018,\"message\":\"Unable to generate token.\",\"details\":\"Token not "
              "required.\"}}");
    EXPECT_EQ(open.logged, "|0|26018|Token not required.");

    // Reading stops after 5000 characters; the pair then open is dropped.
    FakeRequest longForm("username=a&f=" + std::string(6000, 'x'));
    FakeServices services2;
    ReplyToGenerateToken(longForm, services2);
    // "username=a&f=" takes 13 characters, so 4987 of the x's are read before the stop. The
    // unfinished f pair is lost, and the reply takes the default form.
    EXPECT_EQ(longForm.type, "text/plain;charset=utf-8");
    EXPECT_EQ(longForm.at, 5000u);

    EXPECT_TRUE(IsTokenPath("/arcgis/tokens/"));
    // Paths are compared whole and with regard to case.
    EXPECT_FALSE(IsTokenPath("/arcgis/tokens/x"));
    EXPECT_FALSE(IsTokenPath("/REST/generateToken"));
}

TEST(UserInfoTest, CredentialsFromProperties) {
    // GetCredentials needs no particular class here, just Count, Name and Value. The pairs include
    // a null name, which is skipped, and names in differing case.
    struct View {
        std::vector<std::pair<const char*, const char*>> pairs;
        int Count() const { return static_cast<int>(pairs.size()); }
        const char* Name(int i) const { return pairs[static_cast<size_t>(i)].first; }
        const char* Value(int i) const { return pairs[static_cast<size_t>(i)].second; }
    };
    UserInfo user;
    EXPECT_EQ(user.QueriesLeft, -1);
    EXPECT_EQ(user.QueryLimit, -1);
    EXPECT_EQ(user.Expiry, 0);
    View view{{{"userid", "u1"}, {"TOKEN", "t1"}, {nullptr, "x"}, {"Token", nullptr}, {"password", "p"},
               {"GeographicalCodes", "G"}, {"Other", "o"}}};
    std::string geocodes = "unchanged";
    GetCredentials(view, user);
    EXPECT_EQ(user.UserId, "u1");
    EXPECT_EQ(user.Token, "");  // the later, null value wins
    EXPECT_EQ(user.Password, "p");
    EXPECT_EQ(geocodes, "unchanged");
    GetCredentials(view, user, &geocodes);
    EXPECT_EQ(geocodes, "G");
}

}  // namespace
