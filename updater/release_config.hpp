// The maker's deployment values for releases, fixed when the program is built
// (KX_MANIFEST_URL and KX_RELEASE_KEY in the CMake cache, written into the library
// kx_release). A test build of the host links values of its own in their place.
#pragma once

#include <string_view>

namespace kx {

// The https address of the release manifest, latest.json.
std::string_view manifest_url();
// Standard base64 of the maker's Ed25519 release public key; the signing key is kept
// away from the program and from this repository.
std::string_view release_key();

}  // namespace kx
