// One running instance per user: the first process to claim the application's key
// keeps it, and every later launch hands its arguments and working directory to that
// process and ends. Windows uses a named mutex under Local\ and a named pipe, both
// named after the key and the user; the Linux stand-in uses a lock file and a Unix
// socket in the data folder.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform.hpp"

namespace kx::platform {

struct LaunchRequest {
    std::vector<std::string> args;  // UTF-8, the program name not included
    std::string cwd;                // UTF-8
};

// Held by the process that owns the instance; destroying it gives the key up and stops
// listening.
class InstanceClaim {
public:
    virtual ~InstanceClaim() = default;
};

// Another process owned the key and has received `mine`.
struct HandedOver {};

// Claims `key` for this user. The claim comes back when no other process holds it; from
// then on every later launch's request is passed to `on_launch`, one at a time, on a
// thread of the facility (hop to the window thread from there). Requests that are too
// large, not UTF-8 or not of the expected form are dropped unseen. When another process
// holds the key, `mine` is delivered to it and HandedOver comes back; a SystemError when
// that delivery (or the claim itself) failed.
std::variant<std::unique_ptr<InstanceClaim>, HandedOver, SystemError> claim_single_instance(
    const std::string& key, const LaunchRequest& mine, std::function<void(LaunchRequest)> on_launch);

}  // namespace kx::platform
