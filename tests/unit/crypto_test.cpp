// Base64, SHA-256 and Ed25519 through libsodium, on both machines: RFC vectors, the
// strict forms the update check relies on, and what must be refused.
#include <gtest/gtest.h>
#include <sodium.h>

#include "engine/crypto.hpp"

namespace kx {
namespace {

std::string unhex(std::string_view hex) {
    std::string out(hex.size() / 2, '\0');
    size_t len = 0;
    EXPECT_EQ(sodium_hex2bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), hex.data(), hex.size(),
                             nullptr, &len, nullptr),
              0);
    out.resize(len);
    return out;
}

TEST(Base64, KnownVectorsAndRoundTrip) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}, {std::string("\xFB\xFF", 2), "+/8="}};
    for (const auto& [raw, enc] : vectors) {
        EXPECT_EQ(base64_encode(raw), enc);
        EXPECT_EQ(base64_decode(enc), raw);
    }
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    EXPECT_EQ(base64_decode(base64_encode(all)), all);
}

TEST(Base64, RejectsWhatIsNotCanonical) {
    // Missing or short padding, bits set past the last byte ("Zh==", "Zm9="), another
    // alphabet, text after the padding, white space anywhere.
    for (const char* bad : {"Zg=", "Zg", "Z===", "Zh==", "Zm9=", "Zm9v!A==", "=Zm9", "Zg==Zg==", "Zm 9v", "Zm9v\n",
                            " Zm9v", "Zm-_", "Zm9v===="})
        EXPECT_FALSE(base64_decode(bad).has_value()) << bad;
}

TEST(Sha256, KnownDigestsAndPieces) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::string long_text(100000, 'a');
    Sha256 pieces;
    for (size_t i = 0; i < long_text.size(); i += 4097) pieces.update(std::string_view(long_text).substr(i, 4097));
    EXPECT_EQ(pieces.hex(), sha256_hex(long_text));
}

struct Rfc8032Case {
    const char *seed, *public_key, *message, *signature;
};
// RFC 8032 section 7.1, tests 1 to 3.
const Rfc8032Case kRfc8032[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe"
     "24655141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302a"
     "eeb00d291612bb0c00"},
    {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed2"
     "8dc027beceea1ec40a"},
};

TEST(Ed25519, Rfc8032VectorsVerifyAndAnyChangeBreaksThem) {
    for (const auto& c : kRfc8032) {
        const std::string pk = unhex(c.public_key), msg = unhex(c.message), sig = unhex(c.signature);
        EXPECT_TRUE(ed25519_key_usable(pk)) << c.public_key;
        EXPECT_TRUE(ed25519_verify(sig, msg, pk)) << c.public_key;
        std::string other_msg = msg + "x";
        EXPECT_FALSE(ed25519_verify(sig, other_msg, pk)) << c.public_key;
        for (size_t at : {size_t{0}, size_t{31}, size_t{32}, size_t{63}}) {
            std::string bad = sig;
            bad[at] = static_cast<char>(bad[at] ^ 0x01);
            EXPECT_FALSE(ed25519_verify(bad, msg, pk)) << c.public_key << " byte " << at;
        }
        EXPECT_FALSE(ed25519_verify(sig.substr(0, 63), msg, pk));
        EXPECT_FALSE(ed25519_verify(sig, msg, pk.substr(0, 31)));
    }
    // The vectors are signatures of the same library: the seed gives the key and the
    // deterministic signature given above.
    const auto& c = kRfc8032[1];
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES], sig[crypto_sign_BYTES];
    ASSERT_EQ(crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char*>(unhex(c.seed).data())), 0);
    const std::string msg = unhex(c.message);
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(msg.data()), msg.size(), sk);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pk), sizeof pk), unhex(c.public_key));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sig), sizeof sig), unhex(c.signature));
}

// The neutral element and the point of order 2: no secret stands behind them.
const std::string kIdentity = unhex("0100000000000000000000000000000000000000000000000000000000000000");
const std::string kOrderTwo = unhex("ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");

TEST(Ed25519, KeysThatAreNotUsablePoints) {
    const struct {
        const char* what;
        std::string key;
    } cases[] = {
        {"neutral element", kIdentity},
        {"order 2", kOrderTwo},
        {"not on the curve", unhex("0200000000000000000000000000000000000000000000000000000000000000")},
        {"y not below p", unhex("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f")},
        {"31 bytes", unhex(kRfc8032[0].public_key).substr(0, 31)},
        {"empty", ""},
    };
    for (const auto& c : cases) EXPECT_FALSE(ed25519_key_usable(c.key)) << c.what;
}

TEST(Ed25519, SmallOrderKeyWithSmallOrderSignatureIsRefused) {
    // R = neutral, S = 0 under the neutral key satisfies the equation [S]B = R + [k]A for
    // every message; only the small-order rule refuses it.
    const std::string sig = kIdentity + std::string(32, '\0');
    for (const std::string& key : {kIdentity, kOrderTwo}) {
        EXPECT_FALSE(ed25519_verify(sig, "1.5.0\nhttps://x/y.exe\nabc", key));
        EXPECT_FALSE(ed25519_verify(sig, "", key));
    }
}

// S + L: the same point [S]B, so a verifier that does not require S below the group
// order L accepts it.
std::string add_group_order(std::string sig) {
    static const std::string order = unhex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    unsigned carry = 0;
    for (size_t i = 0; i < 32; ++i) {
        unsigned sum = static_cast<unsigned char>(sig[32 + i]) + static_cast<unsigned char>(order[i]) + carry;
        sig[32 + i] = static_cast<char>(sum & 0xFF);
        carry = sum >> 8;
    }
    EXPECT_EQ(carry, 0u);
    return sig;
}

TEST(Ed25519, SmallOrderRAndNonCanonicalSAreRefused) {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    const std::string key(reinterpret_cast<char*>(pk), sizeof pk);
    const std::string msg = "1.5.0\nhttps://example.test/setup.exe\n00ff";

    // A signature whose R is the neutral element made with the real secret scalar a:
    // S = k*a with k = H(R || A || M), so [S]B = R + [k]A holds and only the rule on R refuses it.
    unsigned char h[crypto_hash_sha512_BYTES];
    crypto_hash_sha512(h, sk, 32);
    h[0] &= 248;
    h[31] &= 127;
    h[31] |= 64;
    std::string ram = kIdentity + key + msg;
    unsigned char k_wide[crypto_hash_sha512_BYTES], k[32], s[32];
    crypto_hash_sha512(k_wide, reinterpret_cast<const unsigned char*>(ram.data()), ram.size());
    crypto_core_ed25519_scalar_reduce(k, k_wide);
    crypto_core_ed25519_scalar_mul(s, k, h);
    const std::string small_r = kIdentity + std::string(reinterpret_cast<char*>(s), 32);
    EXPECT_FALSE(ed25519_verify(small_r, msg, key));

    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(msg.data()), msg.size(), sk);
    const std::string good(reinterpret_cast<char*>(sig), sizeof sig);
    ASSERT_TRUE(ed25519_verify(good, msg, key));
    EXPECT_FALSE(ed25519_verify(add_group_order(good), msg, key));
}

}  // namespace
}  // namespace kx
