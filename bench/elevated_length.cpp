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
    // startup_set: "Aplicar" with every machine-wide entry of a crowded PC switched at once.
    const char* machine_entries[][2] = {
        {"HKLM_Run", "SecurityHealth"}, {"HKLM_Run", "RtkAudUService"}, {"HKLM_Run", "Adobe Acrobat Synchronizer"},
        {"HKLM_Run", "AdobeGCInvoker-1.0"}, {"HKLM_Run", "Logitech Download Assistant"}, {"HKLM_Run", "iTunesHelper"},
        {"HKLM_Run", "NvBackend"}, {"HKLM_Run", "ShadowPlay"}, {"HKLM_Run", "Dropbox Update Service"},
        {"HKLM_Run", "Steam Client Bootstrapper"}, {"HKLM_Run", "EpicGamesLauncher"}, {"HKLM_Run", "Zoom Meetings Updater"},
        {"HKLM_Run32", "SunJavaUpdateSched"}, {"HKLM_Run32", "Adobe Creative Cloud"}, {"HKLM_Run32", "CCXProcess"},
        {"HKLM_Run32", "QuickTime Task"}, {"HKLM_Run32", "Battle.net Update Agent"}, {"HKLM_Run32", "TeamViewer Host"},
        {"HKLM_Run32", "AnyDesk Service Tray"}, {"HKLM_Run32", "Corsair iCUE 5 Software"},
        {"Common_Folder", "Adobe Creative Cloud.lnk"}, {"Common_Folder", "Microsoft Teams (trabajo o escuela).lnk"},
        {"Common_Folder", "Actualizador de controladores de impresión.lnk"}, {"Common_Folder", "OneDrive para la empresa.lnk"},
        {"Common_Folder", "Panel de control de gráficos Intel®.lnk"}, {"Common_Folder", "Razer Synapse 3.lnk"},
        {"Common_Folder", "VMware Tools Tray.lnk"}, {"Common_Folder", "Asistente de descarga de Logitech.lnk"},
        {"Common_Folder", "Herramienta de sincronización de Google Drive.lnk"}, {"Common_Folder", "Overwolf Launcher.lnk"}};
    json startup_changes = json::array();
    for (const auto& m : machine_entries) startup_changes.push_back({{"loc", m[0]}, {"name", m[1]}, {"enable", false}});
    json startup_args = {{"changes", startup_changes}};
    const std::string result =
        "C:\\Users\\nombre.de.usuario.largo\\AppData\\Local\\ar.com.vorquel.mantenimiento\\tmp\\x-1718000000000.out.json";
    std::printf("%-18s %10s %10s %8s\n", "script", "text", "encoded", "of limit");
    for (const char* name : elevated) {
        const ScriptEntry* e = lookup_script(product_library(), name);
        if (!e) {
            std::printf("%-18s %10s\n", name, "(not in the table yet)");
            continue;
        }
        const json& a = std::string(name) == "startup_set" ? startup_args : args;
        std::string full = packed_full_text(product_library(), *e, a, result);
        std::string encoded = packed_encoded_command(full);
        std::printf("%-18s %10zu %10zu %7.1f%%\n", name, full.size(), encoded.size(),
                    100.0 * static_cast<double>(encoded.size()) / kEncodedCommandLimit);
    }
    // dns_block "off" from the uninstall clean-up or the page: a backup of four adapters with static
    // servers of both families, and the four encrypted-DNS registrations it made.
    if (const ScriptEntry* e = lookup_script(product_library(), "dns_block")) {
        json backup = json::array();
        backup.push_back({{"guid", "{3F1A2B4C-5D6E-4F70-8192-A3B4C5D6E7F8}"}, {"name", "Ethernet"},
                          {"v4", "192.168.1.10,8.8.8.8"}, {"v6", "2001:4860:4860::8888"}});
        backup.push_back({{"guid", "{9C8B7A6D-5E4F-4321-ABCD-EF0123456789}"}, {"name", "Wi-Fi"}, {"v4", ""}, {"v6", ""}});
        backup.push_back({{"guid", "{0A1B2C3D-4E5F-4A6B-9C8D-7E6F5A4B3C2D}"}, {"name", "Ethernet 2"},
                          {"v4", "1.1.1.1,1.0.0.1"}, {"v6", ""}});
        backup.push_back({{"guid", "{F0E1D2C3-B4A5-4968-8776-655443322110}"}, {"name", "Wi-Fi 2"},
                          {"v4", "208.67.222.222,208.67.220.220"}, {"v6", "2620:119:35::35,2620:119:53::53"}});
        json dns_args = {{"mode", "off"},
                         {"backup", backup},
                         {"dohAdded", {"94.140.14.14", "94.140.15.15", "2a10:50c0::ad1:ff", "2a10:50c0::ad2:ff"}}};
        std::string encoded = packed_encoded_command(packed_full_text(product_library(), *e, dns_args, result));
        std::printf("%-18s %10s %10zu %7.1f%%  (4 adapters, 4 dohAdded; at most 90%%)\n", "dns_block off", "",
                    encoded.size(), 100.0 * static_cast<double>(encoded.size()) / kEncodedCommandLimit);
    }
}
