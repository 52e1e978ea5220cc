// The release key of the test build of the host: a key pair from a fixed seed, so that
// the tests sign manifests that this host alone accepts. Never the product's key.
#pragma once

#include <sodium.h>

#include <stdexcept>
#include <string>

namespace kx::test {

struct TestReleaseKey {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    TestReleaseKey() {
        static const unsigned char seed[crypto_sign_SEEDBYTES] = "kx host update tests, not a key";
        if (sodium_init() < 0 || crypto_sign_seed_keypair(pk, sk, seed) != 0)
            throw std::runtime_error("no test release key");
    }
    std::string public_base64() const {
        char b64[sodium_base64_ENCODED_LEN(crypto_sign_PUBLICKEYBYTES, sodium_base64_VARIANT_ORIGINAL)];
        sodium_bin2base64(b64, sizeof b64, pk, sizeof pk, sodium_base64_VARIANT_ORIGINAL);
        return b64;
    }
};

}  // namespace kx::test
