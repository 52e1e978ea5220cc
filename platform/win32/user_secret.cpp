// The user's data protection (DPAPI): Windows keys the seal to the user's logon
// secret, so the bytes are useless to other users and on other machines.
#include <windows.h>
#include <dpapi.h>

#include "../user_secret.hpp"

namespace kx::platform {

namespace {

std::optional<std::string> crypt(std::string_view in, bool protect) {
    if (in.size() > 0x7FFFFFFF) return std::nullopt;
    DATA_BLOB input{static_cast<DWORD>(in.size()),
                    reinterpret_cast<BYTE*>(const_cast<char*>(in.data()))};
    DATA_BLOB output{};
    // UI_FORBIDDEN: a background program must never raise a prompt about its own file.
    BOOL ok = protect ? ::CryptProtectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output)
                      : ::CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                                             &output);
    if (!ok) return std::nullopt;
    std::string out(reinterpret_cast<const char*>(output.pbData), output.cbData);
    ::SecureZeroMemory(output.pbData, output.cbData);
    ::LocalFree(output.pbData);
    return out;
}

}  // namespace

std::optional<std::string> protect_for_user(std::string_view plain) { return crypt(plain, true); }

std::optional<std::string> unprotect_for_user(std::string_view sealed) { return crypt(sealed, false); }

}  // namespace kx::platform
