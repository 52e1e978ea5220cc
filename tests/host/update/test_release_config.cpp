// Linked into the test build of the host in place of the build's deployment values.
#include "test_release_key.hpp"
#include "updater/release_config.hpp"

namespace kx {

std::string_view manifest_url() { return "https://127.0.0.1/latest.json"; }
std::string_view release_key() {
    static const std::string key = test::TestReleaseKey().public_base64();
    return key;
}

}  // namespace kx
