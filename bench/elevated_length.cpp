// Encoded-command length of every elevated script of the product table, against the
// 30000-character limit of the packed launch. Uses the host's own packing, with a long
// argument object and result path such as a real user could give.
#include <cstdio>
#include <string>

#include "engine/launch_forms.hpp"
#include "engine/script_library.hpp"

int main() {
    using namespace kx;
    const char* elevated[] = {"startup_set", "junk_clean_admin", "disk_trim", "optimize", "dns_block"};
    json changes = json::array();
    for (int i = 1; i <= 20; ++i) changes.push_back({{"loc", "HKLM_Run"}, {"name", "Programa " + std::to_string(i)}, {"enable", false}});
    json args = {{"changes", changes}};
    const std::string result =
        "C:\\Users\\nombre.de.usuario.largo\\AppData\\Local\\ar.com.vorquel.mantenimiento\\tmp\\x-1718000000000.out.json";
    std::printf("%-18s %10s %10s %8s\n", "script", "text", "encoded", "of limit");
    for (const char* name : elevated) {
        const ScriptEntry* e = lookup_script(product_library(), name);
        if (!e) {
            std::printf("%-18s %10s\n", name, "(not in the table yet)");
            continue;
        }
        std::string full = packed_full_text(product_library(), *e, args, result);
        std::string encoded = packed_encoded_command(full);
        std::printf("%-18s %10zu %10zu %7.1f%%\n", name, full.size(), encoded.size(),
                    100.0 * static_cast<double>(encoded.size()) / kEncodedCommandLimit);
    }
}
