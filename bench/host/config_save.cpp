// Time of one config_set as the host does it: seal the ID digits, write the pretty
// sorted form to config.json.tmp, flush it to the disk and move it over config.json.
// The document is a realistic 20 KB settings document (a full boot and speed history,
// a health result with its disks and startup items).
//
//   bench_config_save [saves]     (default 200; the data folder is a fresh temporary one)
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "host/settings_store.hpp"
#include "platform/platform.hpp"

using kx::json;

// Builds the document the benchmark saves: fixed top-level settings plus generated arrays of 20
// boot records, 10 speed samples, 3 disks, 45 startup items and 12 service entries, which supply
// most of its bytes.
static json realistic_document() {
    json d = {{"theme", "dark"}, {"mode", "cliente"}, {"order", "104233"}, {"cliente", "María José Pérez"},
              {"vinculo", "provisorio"}, {"dni4", "4821"}, {"lastService", 1746000000000}, {"autostart", true},
              {"reminders", true}, {"autoPerf", true}, {"optimizado", true}, {"navMini", false},
              {"installedAt", 1740000000000}, {"lastMaint", 1746500000000}, {"planMbps", 300}};
    d["optBackup"] = {{"powerScheme", "381b4222-f694-41f0-9685-ff5bb260df2e"}, {"visualFx", 0},
                      {"gameDvr", 1}, {"menuShowDelay", "400"}};
    d["adblock"] = {{"on", true}, {"backup", {{"Ethernet", {"192.168.0.1"}}, {"Wi-Fi", json::array()}}}, {"dohAdded", true},
                    {"at", 1746100000000}};
    d["stats"] = {{"firstScore", 54}, {"firstScoreAt", 1740000000000}, {"lastScore", 88}, {"bestScore", 93},
                  {"freedBytes", 48123456789}, {"cleanCount", 37}, {"startupDisabled", 6}, {"optimizedAt", 1746000000000}};
    // Indexing a missing key yields null, and push_back on null turns it into an array, so no
    // empty array is set first; each record is one day (86400000 ms) later and sec cycles through
    // 31 to 39.
    for (int i = 0; i < 20; ++i)
        d["bootHistory"].push_back({{"at", 1746000000000 + i * 86400000LL}, {"sec", 31 + i % 9}, {"boot", 1745990000000 + i * 86400000LL}});
    for (int i = 0; i < 10; ++i)
        d["speedHist"].push_back({{"down", 287.4 + i}, {"up", 94.25 - i * 0.5}, {"ping", 12 + i}, {"at", 1746000000000 + i * 3600000LL}});
    // A copy of the last sample, i = 9: down 296.4, up 89.75, ping 21.
    d["lastSpeed"] = d["speedHist"].back();
    json health = {{"ok", true}, {"at", 1746500000000}, {"ramGb", 15.8}, {"ramUsedPct", 47.5}, {"storageSense", false},
                   {"startupOn", 9}, {"uptimeSec", 201234}, {"os", "Windows 11 Pro 23H2"}, {"cpu", "AMD Ryzen 5 5600G"}};
    for (int i = 0; i < 3; ++i)
        health["disks"].push_back({{"letter", std::string(1, static_cast<char>('C' + i))}, {"sizeBytes", 512110190592LL},
                                   {"freeBytes", 120000000000LL - i}, {"media", "SSD"}, {"health", "Healthy"}});
    // enabled is false where i is a multiple of 3, so 15 of the 45 items are off.
    for (int i = 0; i < 45; ++i)
        health["startup"].push_back({{"id", "HKCU|Run|Item" + std::to_string(i)}, {"loc", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
                                     {"scope", "user"}, {"name", "Programa de inicio " + std::to_string(i)},
                                     {"command", "\"C:\\Program Files\\Vendor " + std::to_string(i) + "\\app.exe\" --minimized --tray"},
                                     {"exe", "C:\\Program Files\\Vendor\\app.exe"}, {"enabled", i % 3 != 0}});
    d["health"] = health;
    for (int i = 0; i < 12; ++i) d["serviceHistory"].push_back({{"order", std::to_string(104000 + i)}, {"at", 1740000000000 + i}});
    return d;
}

int main(int argc, char** argv) {
    // atoi gives 0 for non-numeric text and max raises that, or any negative count, to 1, so the
    // loops and percentile indices always have data.
    int saves = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "kx-bench-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, which the writable data() buffer allows;
    // failing to create the folder ends the run with status 1.
    if (!::mkdtemp(tmpl.data())) return 1;
    ::setenv("LOCALAPPDATA", tmpl.c_str(), 1);
    const fs::path folder = kx::platform::data_folder();

    json doc = realistic_document();
    // Reports the sealed, pretty form that reaches disk, which can differ in size from the
    // unsealed document timed further down.
    std::printf("document: %zu bytes stored\n", kx::settings_text(kx::seal_private_fields(doc).value()).size());
    std::vector<double> ms;
    for (int i = 0; i < saves; ++i) {
        // Each iteration changes lastMaint, so every save writes different content.
        doc["lastMaint"] = 1746500000000LL + i;
        auto t0 = std::chrono::steady_clock::now();
        // A returned message means the save failed; nothing means config.json was replaced.
        if (auto err = kx::save_settings(folder, doc)) {
            std::fprintf(stderr, "save failed: %s\n", err->c_str());
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    // Sorting lets percentiles be read by index: with 200 saves the median is ms[100], p95 is
    // ms[190] and the maximum is ms[199].
    std::sort(ms.begin(), ms.end());
    double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
    std::printf("config_set x%d: mean %.3f ms, median %.3f ms, p95 %.3f ms, max %.3f ms (with fsync)\n", saves, mean,
                ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back());
    // The serialising part alone, to tell the disk's share from ours.
    auto t0 = std::chrono::steady_clock::now();
    size_t total = 0;
    // Summing the sizes uses every result, and total divided by saves is the average length
    // printed below.
    for (int i = 0; i < saves; ++i) total += kx::settings_text(doc).size();
    double ser = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / saves;
    std::printf("pretty sorted form alone: %.3f ms a document (%zu bytes)\n", ser, total / static_cast<size_t>(saves));
    // Deletes the whole temporary tree, including the config.json the saves wrote.
    fs::remove_all(tmpl);
    return 0;
}
