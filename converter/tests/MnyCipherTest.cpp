// Money file ciphers: RC4 vectors, the password block and both password schemes, and files that are not Money files.
#include "converter/MnyCipher.h"
#include "converter/MnyError.h"
#include "converter/MnyHeader.h"
#include "converter/Rc4.h"
#include "MnyTestFile.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

using namespace fvd;
using namespace fvd::test;

namespace {

Bytes Hex(const std::string& hex) {
    Bytes b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return b;
}

Bytes Sha1First16(const Bytes& data) {
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned len = 0;
    EVP_Digest(data.data(), data.size(), out.data(), &len, EVP_sha1(), nullptr);
    out.resize(16);
    return out;
}

}  // namespace

TEST(Rc4, KnownVectorsAndHeaderMask) {
    struct Case { const char* key; const char* plain; const char* cipherHex; };
    const Case cases[] = {{"Key", "Plaintext", "bbf316e8d940af0ad3"}, {"Wiki", "pedia", "1021bf0420"}};
    for (const auto& c : cases) {
        Bytes data(c.plain, c.plain + std::strlen(c.plain));
        Rc4Apply(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(c.key), std::strlen(c.key)), data);
        EXPECT_EQ(data, Hex(c.cipherHex)) << c.key;
    }
    // The key stream that masks the header region.
    Bytes stream(16, 0);
    const uint8_t maskKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
    Rc4Apply(maskKey, stream);
    EXPECT_EQ(stream, Hex("b56f03626108c255eba96772433f009c"));
}

TEST(MnyCipher, PasswordBlockIsUpperCasedUtf16PaddedTo40Bytes) {
    Bytes expected = Hex("5400450053005400310032003300340035000000");
    expected.resize(40, 0);
    EXPECT_EQ(MnyPasswordBlock("Test12345"), expected);
    EXPECT_EQ(MnyPasswordBlock("test12345"), expected);
    EXPECT_EQ(Sha1First16(expected), Hex("ec6cc250ce16d2f66b5d72fd9236a62b"));
    EXPECT_EQ(Sha1First16(MnyPasswordBlock("")), Hex("b80de5d138758541c5f05265ad144ab9"));
    // Accented letters upper-case one for one; a long password is cut at 20 characters.
    Bytes accented = MnyPasswordBlock("é€");
    EXPECT_EQ(accented[0], 0xC9);
    EXPECT_EQ(accented[2], 0xAC);
    EXPECT_EQ(accented[3], 0x20);
    EXPECT_EQ(MnyPasswordBlock(std::string(30, 'a')).size(), 40u);
    EXPECT_EQ(MnyPasswordBlock(std::string(30, 'a'))[38], 'A');
}

// The worked example of a SHA-1 file protected by "Test12345": its header check and the
// first bytes of its page 1, stored and deciphered.
TEST(MnyCipher, DigestSchemeChecksPasswordAndDeciphersPages) {
    Bytes salt = Hex("73cb979632c4e340");
    MnyHeader header = ParseMnyHeader(HeaderPage(0x3D, salt, Hex("d9de64ed")));
    EXPECT_EQ(header.scheme, MnyCipherScheme::DigestSha1);
    EXPECT_EQ(Bytes(header.salt.begin(), header.salt.end()), salt);

    for (const char* accepted : {"Test12345", "TEST12345", "test12345"}) {
        MnyCipher cipher = MnyCipher::Open(header, accepted);
        EXPECT_FALSE(cipher.needsPageCheck());
        Bytes page1 = Hex("21adecd0e2f8bcd6");
        cipher.DecipherPage(1, page1);
        EXPECT_EQ(page1, Hex("01013c0f01000000")) << accepted;
        Bytes page15 = Hex("21adecd0e2f8bcd6");
        cipher.DecipherPage(15, page15);  // pages past 14 are stored in the clear
        EXPECT_EQ(page15, Hex("21adecd0e2f8bcd6"));
    }
    for (const char* refused : {"", "Test1234", "Test123456", "x"}) {
        try {
            MnyCipher::Open(header, refused);
            ADD_FAILURE() << "accepted " << refused;
        } catch (const MnyError& e) {
            EXPECT_EQ(e.kind(), MnyError::Kind::WrongPassword) << refused;
        }
    }
    // The same check bytes read as MD5 fail: the flags choose the digest.
    EXPECT_THROW(MnyCipher::Open(ParseMnyHeader(HeaderPage(0x1D, salt, Hex("d9de64ed"))), "Test12345"), MnyError);
}

TEST(MnyHeader, RefusesWhatIsNotAMoneyFile) {
    Bytes salt(8, 1);
    Bytes access = HeaderPage(0x05, salt);
    std::memcpy(access.data() + 4, "Standard Jet DB", 15);
    Bytes garbage(kMnyPageSize, 0x41);
    Bytes oldVersion = HeaderPage(0x05, salt);
    oldVersion[0x14] = 0x00;
    Bytes shortFile(100, 0);
    for (const Bytes* page : {&access, &garbage, &oldVersion, &shortFile}) {
        try {
            ParseMnyHeader(*page);
            ADD_FAILURE() << "accepted a foreign header";
        } catch (const MnyError& e) {
            EXPECT_EQ(e.kind(), MnyError::Kind::NotMoneyFile) << e.what();
        }
    }
}

// Money 2001 keeps the password (masked by the creation date) in the header; the page key
// does not depend on what the user types.
TEST(MnyCipher, StoredPasswordSchemeComparesWithoutRegardToCase) {
    Bytes salt = Hex("0000000000f0e140");  // creation date 36736.0
    Bytes page = HeaderPage(0x01, salt);
    // Unmask, store "TEST12345" XORed with the truncated date, mask again.
    const uint8_t maskKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
    Rc4Apply(maskKey, std::span<uint8_t>(page.data() + 0x18, 128));
    int32_t m = 36736;
    uint8_t mb[4] = {static_cast<uint8_t>(m), static_cast<uint8_t>(m >> 8), 0, 0};
    Bytes stored = Utf16(u"TEST12345");
    stored.resize(40, 0);
    for (size_t i = 0; i < 40; ++i) page[0x42 + i] = stored[i] ^ mb[i % 4];
    for (size_t i = 0; i < 20; ++i) page[0x42 + 60 + i] = mb[i % 4];
    Rc4Apply(maskKey, std::span<uint8_t>(page.data() + 0x18, 128));

    MnyHeader header = ParseMnyHeader(page);
    EXPECT_EQ(header.scheme, MnyCipherScheme::StoredPassword);
    EXPECT_DOUBLE_EQ(header.creationDate, 36736.0);
    Bytes a(8, 0), b(8, 0);
    MnyCipher::Open(header, "TEST12345").DecipherPage(3, a);
    MnyCipher::Open(header, "test12345").DecipherPage(3, b);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, Bytes(8, 0));
    EXPECT_THROW(MnyCipher::Open(header, "TEST1234"), MnyError);
    EXPECT_THROW(MnyCipher::Open(header, ""), MnyError);
}
