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
    // junk_clean_admin: every category id there is, although only four of them are its own.
    json junk_args = {{"cats", {"temp", "browsers", "crash", "dx", "wintemp", "wu", "deliv", "syswer", "recycle"}}};
    // optimize "off" with the largest backup it makes: all 21 values existed (none recorded as
    // missing, which would be shorter), the eight-byte mask, a menu delay of four digits, and a plan GUID.
    const char* desk = "HKCU:\\Control Panel\\Desktop";
    const char* adv = "HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
    const char* cdm = "HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\ContentDeliveryManager";
    const char* dwm = "HKCU:\\Software\\Microsoft\\Windows\\DWM";
    const char* touched[][3] = {
        {"HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\VisualEffects", "VisualFXSetting", "DWord"},
        {desk, "UserPreferencesMask", "Binary"}, {desk, "DragFullWindows", "String"}, {desk, "FontSmoothing", "String"},
        {desk, "FontSmoothingType", "DWord"}, {desk, "MenuShowDelay", "String"},
        {"HKCU:\\Control Panel\\Desktop\\WindowMetrics", "MinAnimate", "String"}, {adv, "IconsOnly", "DWord"},
        {adv, "TaskbarAnimations", "DWord"}, {adv, "ListviewAlphaSelect", "DWord"}, {adv, "ListviewShadow", "DWord"},
        {dwm, "EnableAeroPeek", "DWord"}, {dwm, "AlwaysHibernateThumbnails", "DWord"},
        {"HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", "EnableTransparency", "DWord"},
        {cdm, "SystemPaneSuggestionsEnabled", "DWord"}, {cdm, "SubscribedContent-338388Enabled", "DWord"},
        {cdm, "SubscribedContent-338389Enabled", "DWord"}, {cdm, "SubscribedContent-353694Enabled", "DWord"},
        {cdm, "SubscribedContent-353696Enabled", "DWord"}, {cdm, "SoftLandingEnabled", "DWord"},
        {cdm, "SilentInstalledAppsEnabled", "DWord"}};
    json values = json::array();
    for (const auto& t : touched) {
        const std::string kind = t[2];
        const std::string n = t[1];
        const char* v = kind == "Binary" ? "9e3e078012000000" : n == "MenuShowDelay" ? "4000" : "1";
        values.push_back({{"p", t[0]}, {"n", t[1]}, {"k", kind}, {"exists", true}, {"v", v}});
    }
    json optimize_args = {{"on", false},
                          {"backup", {{"values", values}, {"powerScheme", "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c"}, {"at", 1718000000000LL}}}};
    const std::string result =
        "C:\\Users\\nombre.de.usuario.largo\\AppData\\Local\\ar.com.vorquel.mantenimiento\\tmp\\x-1718000000000.out.json";
    std::printf("%-18s %10s %10s %8s\n", "script", "text", "encoded", "of limit");
    for (const char* name : elevated) {
        const ScriptEntry* e = lookup_script(product_library(), name);
        if (!e) {
            std::printf("%-18s %10s\n", name, "(not in the table yet)");
            continue;
        }
        const std::string n = name;
        const json& a = n == "startup_set"        ? startup_args
                        : n == "optimize"         ? optimize_args
                        : n == "junk_clean_admin" ? junk_args
                        : n == "disk_trim"        ? json::object()
                                                  : args;
        std::string full = packed_full_text(product_library(), *e, a, result);
        std::string encoded = packed_encoded_command(full);
        // optimize only touches the user's own settings: the page and the uninstall clean-up run it in
        // the file form, which has no length limit; its packed figure is for comparison.
        std::printf("%-18s %10zu %10zu %7.1f%%%s\n", name, full.size(), encoded.size(),
                    100.0 * static_cast<double>(encoded.size()) / kEncodedCommandLimit,
                    n == "optimize" ? "  (run in the file form, never packed)" : "");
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
