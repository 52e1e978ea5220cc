// Product scripts end to end through the real host on real pwsh. On Linux nearly every
// Windows source is missing, so these show the complete shape with its fallbacks.
#include <gtest/gtest.h>

#include "host_process.hpp"

namespace kx {
namespace {

using test::HostProcess;
using json = nlohmann::json;

// Runs the health script through the host's ps command and checks only the shape of its answer,
// never the values, so it passes even where the sources behind most fields are absent.
TEST(ProductScripts, HealthAnswersTheWholeShape) {
    HostProcess host;
    json r = host.invoke("ps", {{"name", "health"}});
    ASSERT_TRUE(r.contains("ok")) << r;
    const json& h = r["ok"];
    EXPECT_EQ(h["ok"], true);
    // Each expected top-level key of the health object, with the exact JSON type it must carry; a
    // nullable field may hold null instead.
    struct Field {
        const char* name;
        json::value_t type;
        bool nullable;
    } fields[] = {
        {"at", json::value_t::number_unsigned, false},     {"pc", json::value_t::object, false},
        {"disk", json::value_t::object, false},            {"sysDrive", json::value_t::object, false},
        {"otherDrives", json::value_t::array, false},      {"battery", json::value_t::object, true},
        {"av", json::value_t::array, false},               {"defender", json::value_t::object, true},
        {"lastUpdate", json::value_t::number_unsigned, true}, {"rebootPending", json::value_t::boolean, false},
        {"storageSense", json::value_t::boolean, false},   {"fastStartup", json::value_t::boolean, false},
        {"startupOn", json::value_t::number_unsigned, false}, {"startupTotal", json::value_t::number_unsigned, false},
        {"lastBoot", json::value_t::number_unsigned, true}, {"powerScheme", json::value_t::string, false},
    };
    for (const auto& f : fields) {
        ASSERT_TRUE(h.contains(f.name)) << f.name;
        const json& v = h[f.name];
        // Null is accepted only for nullable fields; any other value, or null in a field not
        // marked nullable, must match the listed type exactly.
        if (f.nullable && v.is_null()) continue;
        EXPECT_EQ(v.type(), f.type) << f.name << " = " << v;
    }
    // Beyond its type, at must exceed a fixed lower bound, so a zero or small placeholder
    // timestamp fails.
    EXPECT_GT(h["at"].get<std::uint64_t>(), 1700000000000u);
    for (const char* k : {"maker", "model", "cpu", "gpu", "os", "version", "user", "name"})
        EXPECT_TRUE(h["pc"][k].is_string()) << k << " = " << h["pc"][k];
    for (const char* k : {"cores", "threads", "ramBytes", "ramModules", "ramSlots", "ramSpeed", "build"})
        EXPECT_TRUE(h["pc"][k].is_number_integer()) << k << " = " << h["pc"][k];
    EXPECT_TRUE(h["pc"]["isLaptop"].is_boolean());
    for (const char* k : {"name", "media", "bus", "health"}) EXPECT_TRUE(h["disk"][k].is_string()) << k;
    EXPECT_TRUE(h["disk"]["sizeBytes"].is_number_integer());
    for (const char* k : {"letter"}) EXPECT_TRUE(h["sysDrive"][k].is_string()) << k;
    for (const char* k : {"size", "free"}) EXPECT_TRUE(h["sysDrive"][k].is_number_integer()) << k;
}

// Where no elevation can happen, ps_admin must still succeed, answering the cancelled object
// inside ok rather than an err.
TEST(ProductScripts, ElevatedDiskTrimIsCancelledWhereNoElevationExists) {
    HostProcess host;
    EXPECT_EQ(host.invoke("ps_admin", {{"name", "disk_trim"}}), json({{"ok", {{"cancelled", true}, {"ok", false}}}}));
}

}  // namespace
}  // namespace kx
