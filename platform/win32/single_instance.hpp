// Pieces of the single-instance facility that its tests reach directly: the object
// names and the hand-over message.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "../single_instance.hpp"

namespace kx::platform::win32 {

// Largest message a running instance accepts. A command line and a working directory
// fit many times over even with every character escaped; anything bigger is not ours.
inline constexpr std::size_t kMaxLaunchBytes = 512 * 1024;

struct InstanceNames {
    std::wstring mutex;  // Local\ : one per logon session
    std::wstring pipe;   // pipes have no session namespace, so the session is in the name
};

// Names for `key` and the current user (by SID); nothing when the user's token cannot
// be read.
std::optional<InstanceNames> instance_names(std::string_view key);

// The message body: {"args":[...],"cwd":"..."} as UTF-8 JSON. A message travels as a
// 4-byte little-endian length followed by the body; the receiver answers one byte.
std::string encode_launch(const LaunchRequest& request);
// Nothing unless the bytes are exactly one JSON object of that form in valid UTF-8.
std::optional<LaunchRequest> decode_launch(std::string_view body);

}  // namespace kx::platform::win32
