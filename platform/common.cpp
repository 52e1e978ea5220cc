/*
 * Turns standard-library and numeric error codes into SystemError values and formats them as the
 * text every host command reports.
 */
#include "platform.hpp"

namespace kx::platform {

std::string SystemError::text() const {
    return message + " (os error " + std::to_string(code) + ")";
}

SystemError system_error(const std::error_code& ec) {
    const auto code = static_cast<std::uint32_t>(ec.value());
    if (ec.category() == std::system_category()) return system_error(code);
    std::string message = ec.message();
    // Trailing spaces, tabs and line ends are dropped so text() puts " (os error N)" straight
    // after the words; an all-blank message ends empty.
    while (!message.empty() && (message.back() == ' ' || message.back() == '\n' || message.back() == '\r' ||
                                message.back() == '\t'))
        message.pop_back();
    return SystemError{code, message};
}

}  // namespace kx::platform
