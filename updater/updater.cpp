/*
 * Runs the two update commands through the `update` script and the pending slot. update_check has
 * the script fetch the manifest, then parses and verifies it, and stores it in the slot only when
 * its version is newer than the running one. update_install reads the slot and verifies that
 * manifest again. It has the script download the file, then checks the script's digest and then
 * its own digest over a held handle. Last, it starts the installer and schedules a delayed exit.
 * Every failure returns a message string instead of a JSON answer.
 */
#include "updater.hpp"

#include <thread>

#include "engine/crypto.hpp"
#include "manifest.hpp"
#include "platform/held_file.hpp"
#include "platform/window_shell.hpp"
#include "version_triple.hpp"

namespace kx {

using nlohmann::json;

namespace {

// The script's failure: its own `error` text when it gave one, else the fallback.
std::string script_failure(const json& result, const char* fallback) {
    if (result.is_object()) {
        auto it = result.find("error");
        if (it != result.end() && it->is_string()) return it->get<std::string>();
    }
    return fallback;
}

// Only a JSON boolean true counts; a missing ok, the string "true" or the number 1 all count as
// failure.
bool ok_true(const json& result) {
    if (!result.is_object()) return false;
    auto it = result.find("ok");
    return it != result.end() && it->is_boolean() && it->get<bool>();
}

const std::string* string_member(const json& o, const char* name) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(name);
    return it != o.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

json member_or_null(const json& o, const char* name) {
    auto it = o.find(name);
    return it == o.end() ? json(nullptr) : *it;
}

// The file's SHA-256 read through the held handle, or nothing when reading fails.
std::optional<std::string> digest_of(platform::HeldFile& file) {
    Sha256 hash;
    // Reads in 65536-byte chunks; a zero-length read marks the end and yields the digest, while a
    // failed read discards the partial hash.
    std::string buf(1 << 16, '\0');
    for (;;) {
        auto n = file.read(buf.data(), buf.size());
        if (!n) return std::nullopt;
        if (*n == 0) return hash.hex();
        hash.update(std::string_view(buf.data(), *n));
    }
}

void delete_quietly(const std::string& path) {
    std::error_code ec;
    // The error_code overload keeps a failed or missing delete from throwing, and the outcome is
    // ignored.
    std::filesystem::remove(platform::path_from_utf8(path), ec);
}

}  // namespace

UpdateAnswer update_check(const UpdaterSetup& setup, const PendingSlot& slot) {
    RunOutcome run = setup.run_update(json{{"mode", "fetch"}, {"url", setup.manifest_url}});
    if (!run.ok()) return run.message();
    const json& result = run.value();
    if (!ok_true(result)) return script_failure(result, "sin conexión");
    const std::string* body = string_member(result, "body");
    if (!body) return std::string("respuesta vacía");

    std::string_view text = *body;
    // Every leading kBom copy is stripped, not just the first, before the text is parsed.
    static constexpr std::string_view kBom = "\xEF\xBB\xBF";
    while (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    // The page-call reader: strict JSON, and a text nested beyond any manifest's depth is
    // refused rather than built (copying it would recurse once per level).
    auto parsed = platform::read_call_json(text);
    if (parsed.too_deep || parsed.value.is_discarded()) return std::string("respuesta inválida");
    const json& manifest = parsed.value;

    // A fault returns before slot.set, so a failed check leaves any earlier pending update in
    // place.
    if (auto fault = verify_manifest(manifest, setup.key_base64)) return *fault;

    const std::string& version = manifest["version"].get_ref<const std::string&>();
    // For example, a manifest at 1.4.10 against a running 1.4.6 compares (1,4,10) > (1,4,6), so it
    // is available; an equal or older version empties the slot.
    const bool available = parse_version(version) > parse_version(setup.running_version);
    slot.set(available ? std::optional<json>(manifest) : std::nullopt);
    return json{{"available", available},
                {"current", setup.running_version},
                {"version", version},
                {"notes", member_or_null(manifest, "notes")},
                {"date", member_or_null(manifest, "date")}};
}

platform::ProcessSpec installer_launch(const std::string& path, bool automatic) {
    platform::ProcessSpec launch;
    launch.program = path;
    launch.args = {"/S", "/RELAUNCH"};
    if (automatic) launch.args.push_back("/TRAY");
    launch.detached = true;
    return launch;
}

UpdateAnswer update_install(const UpdaterSetup& setup, const PendingSlot& slot, const InstallRequest& request) {
    // An automatic install answers kInUse while the window is on screen, before the slot is even
    // read.
    if (request.automatic && request.window_on_screen) return std::string(kInUse);
    std::optional<json> manifest = slot.get();
    if (!manifest) return std::string(kNoPendingUpdate);
    // The slot's manifest is verified again here, so installing does not depend on the check that
    // stored it.
    if (auto fault = verify_manifest(*manifest, setup.key_base64)) return *fault;
    const std::string url = (*manifest)["url"].get<std::string>();
    if (url.size() < 8 || url.compare(0, 8, "https://") != 0) return std::string(kUnsafeAddress);
    const std::string expected = ascii_lower((*manifest)["sha256"].get<std::string>());

    RunOutcome run = setup.run_update(json{{"mode", "download"}, {"url", url}});
    if (!run.ok()) return run.message();
    const json& result = run.value();
    if (!ok_true(result)) return script_failure(result, "no se pudo descargar");

    const std::string* path = string_member(result, "path");
    const std::string* reported = string_member(result, "sha256");
    // A missing, empty or differing reported digest deletes any file the script named; both sides
    // are lowered, so letter case does not matter.
    if (!reported || reported->empty() || ascii_lower(*reported) != expected) {
        if (path) delete_quietly(*path);
        return std::string(kDigestMismatch);
    }
    if (!path) return std::string(kNoFile);

    // The script's digest only says what it saw. The file is hashed again here, through
    // a handle that keeps anyone from changing it until the installer has started from it.
    auto held = platform::hold_for_reading(platform::path_from_utf8(*path));
    if (std::holds_alternative<platform::SystemError>(held)) return std::string(kNoFile);
    auto file = std::move(std::get<0>(held));
    auto digest = digest_of(*file);
    if (!digest) return std::string(kNoFile);
    if (*digest != expected) {
        file.reset();  // Windows deletes no file that is held open
        delete_quietly(*path);
        return std::string(kDigestMismatch);
    }
    auto started = platform::run_process(installer_launch(*path, request.automatic));
    // The handle is released only after run_process returns, whether or not the start succeeded.
    file.reset();
    if (auto* e = std::get_if<platform::SystemError>(&started))
        return "no se pudo abrir el instalador: " + e->text();

    // The exit waits kExitDelay on a detached thread, so this answer returns without waiting; an
    // empty request_exit makes the thread do nothing.
    std::thread([exit = request.request_exit] {
        std::this_thread::sleep_for(kExitDelay);
        if (exit) exit();
    }).detach();
    return json{{"ok", true}};
}

}  // namespace kx
