#include "platform.hpp"

namespace kx::platform {

std::string SystemError::text() const {
    return message + " (os error " + std::to_string(code) + ")";
}

}  // namespace kx::platform
