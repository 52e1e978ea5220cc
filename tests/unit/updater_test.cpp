// The updater's decisions on both machines: version triples, the signed manifest, the
// check's messages and pending slot, and an install that starts nothing it cannot prove.
#include <gtest/gtest.h>
#include <sodium.h>

#include <atomic>

#include "engine/crypto.hpp"
#include "scratch_folder.hpp"
#include "updater/manifest.hpp"
#include "updater/updater.hpp"
#include "updater/version_triple.hpp"

namespace kx {
namespace {

using nlohmann::json;

// Per these cases, parse_version reads up to three dot-separated fields as unsigned numbers.
// Leading white space and any run of lowercase 'v' are skipped, but an uppercase 'V' makes that
// field 0. Text after a field's digits ("-beta") and any fourth field are ignored. An empty,
// signed or non-digit field reads as 0, and missing fields are 0. The first large value is kept
// whole, while the value one above it reads as 0 instead of wrapping.
TEST(VersionTriple, ReadsNumbersNotText) {
    const struct {
        const char* text;
        VersionTriple want;
    } cases[] = {
        {"1.4.6", {1, 4, 6}},      {"1.4.10", {1, 4, 10}},   {"1.4", {1, 4, 0}},         {"v2.0", {2, 0, 0}},
        {"vv3", {3, 0, 0}},        {"V2.0", {0, 0, 0}},      {"1.5.0-beta", {1, 5, 0}},  {"1.4.6.9", {1, 4, 6}},
        {" \t1.2.3\n", {1, 2, 3}}, {"", {0, 0, 0}},          {"x.7.1", {0, 7, 1}},       {"1..3", {1, 0, 3}},
        {"01.002.0003", {1, 2, 3}}, {"18446744073709551615.1", {18446744073709551615u, 1, 0}},
        {"18446744073709551616.1", {0, 1, 0}}, {"1.-2.3", {1, 0, 3}}, {"\xD9\xA1.2.3", {0, 2, 3}},
    };
    // Streaming c.text labels a failing case with the text that produced it.
    for (const auto& c : cases) EXPECT_EQ(parse_version(c.text), c.want) << c.text;
    // Fields are compared as numbers, so 1.4.10 is above 1.4.6 even though it sorts lower as text.
    EXPECT_LT(parse_version("1.4.6"), parse_version("1.4.10"));
    EXPECT_EQ(parse_version("1.4"), parse_version("1.4.0"));
    EXPECT_LT(parse_version("1.9.9"), parse_version("2.0"));
    // The ignored suffix means "1.5.0-beta" ranks the same as 1.5.0, so it is still above 1.4.9.
    EXPECT_LT(parse_version("1.4.9"), parse_version("1.5.0-beta"));
}

// A signing key of the tests' own, and manifests signed with it.
struct TestKey {
    // Raw libsodium key material: each TestKey creates a fresh key pair, so two instances never
    // verify each other's signatures.
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    TestKey() {
        // sodium_init must succeed before any other libsodium call, so a failure throws instead of
        // producing a key pair.
        if (sodium_init() < 0) throw std::runtime_error("sodium_init");
        crypto_sign_keypair(pk, sk);
    }
    // verify_manifest takes the public key as base64 text, so tests pass it in that form.
    std::string public_b64() const { return base64_encode(std::string(reinterpret_cast<const char*>(pk), sizeof pk)); }
    std::string sign(const std::string& message) const {
        unsigned char sig[crypto_sign_BYTES];
        // A detached signature is crypto_sign_BYTES long with no message attached, and it is
        // returned as base64 like the manifest's "sig" field.
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(), sk);
        return base64_encode(std::string(reinterpret_cast<char*>(sig), sizeof sig));
    }
    // Only version, url and sha256 go into the signed message. notes and date are carried
    // unsigned, which OnlyVersionUrlAndDigestAreSigned depends on.
    json manifest(const std::string& version, const std::string& url, const std::string& sha256) const {
        return {{"version", version},
                {"url", url},
                {"sha256", sha256},
                {"notes", "Más rápido"},
                {"date", "2026-12-01"},
                {"sig", sign(signed_message(version, url, sha256))}};
    }
};

const std::string kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";  // of "test"

TEST(Manifest, SignedMessageIsVersionUrlAndLowerCaseDigest) {
    // The three fields are joined with newlines. The version keeps its trailing space and the URL
    // keeps its UTF-8 bytes, but the digest is lowercased, so "ABcd" is signed as "abcd".
    EXPECT_EQ(signed_message("v1.5.0 ", "https://x/ñ.exe", "ABcd"), "v1.5.0 \nhttps://x/\xC3\xB1.exe\nabcd");
}

TEST(Manifest, OnlyVersionUrlAndDigestAreSigned) {
    TestKey key;
    const json good = key.manifest("1.5.0", "https://example.test/Setup.exe", kDigest);
    // std::nullopt means the manifest verified with no fault.
    ASSERT_EQ(verify_manifest(good, key.public_b64()), std::nullopt);

    const struct {
        const char* what;
        const char* field;
        json value;
        bool still_valid;
    } changes[] = {
        {"version", "version", "1.5.1", false},
        {"version with a space", "version", "1.5.0 ", false},
        {"url", "url", "https://example.test/Setup2.exe", false},
        {"digest", "sha256", "0" + kDigest.substr(1), false},
        {"digest in capitals", "sha256", "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08", true},
        {"notes", "notes", "Más rápida", true},
        {"date", "date", 20261202, true},
        {"an extra field", "canal", "beta", true},
    };
    // Each case changes one field on a copy of the valid manifest. A digest in capitals still
    // verifies because signed_message lowercases it. Notes, date and any extra field lie outside
    // the signature, so changing them leaves it valid.
    for (const auto& c : changes) {
        json m = good;
        m[c.field] = c.value;
        auto fault = verify_manifest(m, key.public_b64());
        if (c.still_valid)
            EXPECT_EQ(fault, std::nullopt) << c.what;
        else
            EXPECT_EQ(fault, kBadSignature) << c.what;
    }
    // Another key signed nothing here.
    EXPECT_EQ(verify_manifest(good, TestKey().public_b64()), kBadSignature);
}

// The message names the first field that is missing or not a string, in the order version, url,
// sha256, sig. A manifest that is not an object fails at version.
TEST(Manifest, MalformedManifestsGetTheirMessage) {
    TestKey key;
    const json good = key.manifest("1.5.0", "https://example.test/Setup.exe", kDigest);
    auto with = [&](const char* field, json v) {
        json m = good;
        m[field] = std::move(v);
        return m;
    };
    auto without = [&](const char* field) {
        json m = good;
        m.erase(field);
        return m;
    };
    const std::string sig = good["sig"];
    const struct {
        const char* what;
        json manifest;
        const char* message;
    } cases[] = {
        {"an array", json::array({good}), "falta version"},
        {"a string", "1.5.0", "falta version"},
        {"null", nullptr, "falta version"},
        {"no version", without("version"), "falta version"},
        {"version a number", with("version", 1.5), "falta version"},
        {"no url", without("url"), "falta url"},
        {"url null", with("url", nullptr), "falta url"},
        {"no digest", without("sha256"), "falta sha256"},
        {"digest an array", with("sha256", json::array()), "falta sha256"},
        {"no signature", without("sig"), "falta sig"},
        {"signature an object", with("sig", json::object()), "falta sig"},
        {"signature not base64", with("sig", "!" + sig.substr(1)), "firma ilegible"},
        {"signature with white space", with("sig", sig.substr(0, 40) + "\n" + sig.substr(40)), "firma ilegible"},
        {"signature of 63 bytes", with("sig", base64_encode(base64_decode(sig)->substr(0, 63))), "firma ilegible"},
        {"signature of 65 bytes", with("sig", base64_encode(*base64_decode(sig) + "x")), "firma ilegible"},
        {"signature without padding", with("sig", sig.substr(0, sig.size() - 2)), "firma ilegible"},
    };
    // A sig that is a string but does not decode to exactly 64 bytes under strict base64 gives
    // "firma ilegible". Stray white space, a bad character, missing padding, 63 bytes and 65 bytes
    // all count.
    for (const auto& c : cases) EXPECT_EQ(verify_manifest(c.manifest, key.public_b64()), c.message) << c.what;
}

TEST(Manifest, AnUnusableBuiltInKeyIsSaidSo) {
    TestKey key;
    const json good = key.manifest("1.5.0", "https://example.test/Setup.exe", kDigest);
    // A 31-byte key is one byte short of crypto_sign_PUBLICKEYBYTES and yields exactly "clave
    // inválida". Key text that is not base64 yields a message that starts with it.
    EXPECT_EQ(verify_manifest(good, base64_encode(std::string(31, 'k'))), "clave inválida");
    auto not_base64 = verify_manifest(good, "not base64!");
    ASSERT_TRUE(not_base64);
    EXPECT_EQ(not_base64->rfind("clave inválida", 0), 0u) << *not_base64;
    // The neutral element: a "key" under which a small-order signature satisfies the equation.
    std::string identity(32, '\0');
    // The key is 32 bytes with only the first byte set to 1. The signature is that same value
    // followed by 32 zero bytes. The answer must be a key fault, not kBadSignature, so this key is
    // judged before any signature is checked.
    identity[0] = 1;
    json forged = good;
    forged["sig"] = base64_encode(identity + std::string(32, '\0'));
    auto small = verify_manifest(forged, base64_encode(identity));
    ASSERT_TRUE(small);
    EXPECT_NE(*small, kBadSignature);
    EXPECT_EQ(small->rfind("clave inválida", 0), 0u) << *small;
}

// The check and the install, with the `update` script stood in for.
struct Harness {
    // script_calls records every argument object the updater passes to its script runner. script
    // decides the outcome and is replaced per test. By default it returns a launch-failure text,
    // "unset".
    TestKey key;
    std::optional<json> pending;
    std::vector<json> script_calls;
    std::function<RunOutcome(const json&)> script = [](const json&) { return RunOutcome{std::string("unset")}; };

    // The setup's runner logs each call and then delegates to the current script. It carries the
    // running version, the manifest address and the harness key as base64.
    UpdaterSetup setup(const std::string& running = "1.4.6") {
        return {[this](const json& args) {
                    script_calls.push_back(args);
                    return script(args);
                },
                running, "https://example.test/latest.json", key.public_b64()};
    }
    // The slot is a getter and setter over pending, so a test can seed a kept manifest before a
    // call and inspect what the updater stored or cleared.
    PendingSlot slot() {
        return {[this] { return pending; }, [this](std::optional<json> m) { pending = std::move(m); }};
    }
    void serve_body(const std::string& body) {
        // Every script call now succeeds, with body as the fetched text.
        script = [body](const json&) { return RunOutcome{json{{"ok", true}, {"body", body}}}; };
    }
};

TEST(UpdateCheck, KeepsANewerVerifiedReleaseAndAnswersTheNotice) {
    Harness h;
    const json m = h.key.manifest("1.4.10", "https://example.test/Setup.exe", kDigest);
    // The body is prefixed with two copies of the same three bytes and a space, and ends with a
    // newline. The check still accepts it, so this leading and trailing matter is removed before
    // parsing.
    h.serve_body("\xEF\xBB\xBF\xEF\xBB\xBF " + m.dump() + "\n");
    UpdateAnswer a = update_check(h.setup("1.4.6"), h.slot());
    // Index 0 holds the JSON answer and index 1 the error text. On failure, the text is printed.
    ASSERT_EQ(a.index(), 0u) << std::get<1>(a);
    EXPECT_EQ(std::get<0>(a), (json{{"available", true},
                                    {"current", "1.4.6"},
                                    {"version", "1.4.10"},
                                    {"notes", "Más rápido"},
                                    {"date", "2026-12-01"}}));
    ASSERT_EQ(h.script_calls.size(), 1u);
    // A check makes exactly one script call: mode "fetch" with the manifest address from the
    // setup.
    EXPECT_EQ(h.script_calls[0], (json{{"mode", "fetch"}, {"url", "https://example.test/latest.json"}}));
    ASSERT_TRUE(h.pending);
    // The whole verified manifest, signature included, is kept in the slot for a later install.
    EXPECT_EQ(*h.pending, m);
}

TEST(UpdateCheck, SameOrOlderVersionEmptiesTheSlotAndAbsentNotesAreNull) {
    // "1.4" and "v1.4.6" equal 1.4.6, and "V9.9.9" reads as 0.0.0, so none of them is newer. The
    // answer says unavailable and the slot is emptied even though it held a manifest. Notes and
    // date that are absent come back as null.
    for (const char* version : {"1.4.6", "1.4", "v1.4.6", "V9.9.9"}) {
        Harness h;
        h.pending = json{{"version", "old"}};
        json m = h.key.manifest(version, "https://example.test/Setup.exe", kDigest);
        m.erase("notes");
        m.erase("date");
        h.serve_body(m.dump());
        UpdateAnswer a = update_check(h.setup("1.4.6"), h.slot());
        ASSERT_EQ(a.index(), 0u) << version << ": " << std::get<1>(a);
        EXPECT_EQ(std::get<0>(a)["available"], false) << version;
        EXPECT_EQ(std::get<0>(a)["notes"], nullptr);
        EXPECT_EQ(std::get<0>(a)["date"], nullptr);
        EXPECT_FALSE(h.pending) << version;
    }
}

TEST(UpdateCheck, FailuresAnswerTheirMessageAndLeaveTheSlotAlone) {
    TestKey other;
    const json foreign = other.manifest("9.0.0", "https://example.test/Setup.exe", kDigest);
    const struct {
        const char* what;
        RunOutcome outcome;
        const char* message;
    } cases[] = {
        {"launch failed", RunOutcome{std::string("respuesta inválida (update): boom")},
         "respuesta inválida (update): boom"},
        {"script error", RunOutcome{json{{"ok", false}, {"error", "dirección no segura"}}}, "dirección no segura"},
        {"script error without text", RunOutcome{json{{"ok", false}, {"error", 5}}}, "sin conexión"},
        {"ok not a boolean", RunOutcome{json{{"ok", "true"}, {"body", "{}"}}}, "sin conexión"},
        {"result an array", RunOutcome{json::array()}, "sin conexión"},
        {"no body", RunOutcome{json{{"ok", true}}}, "respuesta vacía"},
        {"body not text", RunOutcome{json{{"ok", true}, {"body", json::object()}}}, "respuesta vacía"},
        {"body not JSON", RunOutcome{json{{"ok", true}, {"body", "<html>"}}}, "respuesta inválida"},
        {"two values", RunOutcome{json{{"ok", true}, {"body", "{} {}"}}}, "respuesta inválida"},
        {"empty body", RunOutcome{json{{"ok", true}, {"body", ""}}}, "respuesta inválida"},
        {"nested past any manifest", RunOutcome{json{{"ok", true}, {"body", std::string(100000, '[')}}},
         "respuesta inválida"},
        {"an array", RunOutcome{json{{"ok", true}, {"body", "[]"}}}, "falta version"},
        {"signed by another key", RunOutcome{json{{"ok", true}, {"body", foreign.dump()}}}, kBadSignature},
    };
    for (const auto& c : cases) {
        Harness h;
        const json earlier = h.key.manifest("1.5.0", "https://example.test/Setup.exe", kDigest);
        h.pending = earlier;
        // Capturing c by reference is fine because the call finishes within the same iteration.
        h.script = [&](const json&) { return c.outcome; };
        UpdateAnswer a = update_check(h.setup(), h.slot());
        ASSERT_EQ(a.index(), 1u) << c.what;
        EXPECT_EQ(std::get<1>(a), c.message) << c.what;
        // Every failure keeps the earlier manifest. A string outcome is passed through unchanged.
        // ok false with a string error passes that error on. A non-string error, a non-boolean ok
        // or a non-object result gives "sin conexión". A missing or non-text body gives "respuesta
        // vacía". An empty, non-JSON, doubled or deeply nested body gives "respuesta inválida". A
        // parsed body then meets verify_manifest's own messages.
        EXPECT_EQ(h.pending, earlier) << c.what;
    }
}

// The install: the script stood in for by one that writes the "download" itself.
struct InstallCase : Harness {
    test::ScratchFolder dir{"kx-install"};
    std::filesystem::path file = dir.path() / "VorquelMantenimiento-Setup.exe";
    // Counts calls to the request's exit callback. Every failure case expects it to stay 0.
    std::atomic<int> exits{0};

    void download(const std::string& bytes, std::optional<std::string> reported) {
        script = [this, bytes, reported](const json&) {
            test::spit(file, bytes);
            json r{{"ok", true}, {"path", test::text(file)}, {"bytes", bytes.size()}};
            if (reported) r["sha256"] = *reported;
            return RunOutcome{r};
        };
    }
    InstallRequest request(bool automatic, bool on_screen) {
        // The order is automatic, on_screen, then the exit callback.
        return {automatic, on_screen, [this] { ++exits; }};
    }
};

TEST(UpdateInstall, RefusesBeforeDownloadingWhatCannotBeInstalled) {
    TestKey key;
    const struct {
        const char* what;
        bool automatic, on_screen, has_pending;
        std::string url;
        const char* message;
    } cases[] = {
        {"automatic while the window is on screen", true, true, true, "https://example.test/S.exe", kInUse},
        {"nothing pending", false, false, false, "", kNoPendingUpdate},
        {"capital HTTPS", false, false, true, "HTTPS://example.test/S.exe", kUnsafeAddress},
        {"plain http", false, false, true, "http://example.test/S.exe", kUnsafeAddress},
        {"just the scheme", false, false, true, "https:/", kUnsafeAddress},
    };
    for (const auto& c : cases) {
        InstallCase h;
        if (c.has_pending) h.pending = h.key.manifest("1.5.0", c.url, kDigest);
        h.download("test", kDigest);
        UpdateAnswer a = update_install(h.setup(), h.slot(), h.request(c.automatic, c.on_screen));
        ASSERT_EQ(a.index(), 1u) << c.what;
        EXPECT_EQ(std::get<1>(a), c.message) << c.what;
        // No recorded script call proves nothing was downloaded.
        EXPECT_TRUE(h.script_calls.empty()) << c.what;
    }
    // A kept manifest that no longer verifies (the key changed) is not installed either.
    InstallCase h;
    // This manifest is signed by a separate TestKey while the harness checks with its own key. The
    // kept manifest is verified again at install time and fails with kBadSignature before any
    // download.
    h.pending = key.manifest("1.5.0", "https://example.test/S.exe", kDigest);
    UpdateAnswer a = update_install(h.setup(), h.slot(), h.request(false, false));
    EXPECT_EQ(std::get<1>(a), kBadSignature);
    EXPECT_TRUE(h.script_calls.empty());
}

TEST(UpdateInstall, AFileThatIsNotTheSignedOneIsDeletedAndNothingStarts) {
    const struct {
        const char* what;
        std::string bytes;
        std::optional<std::string> reported;
    } cases[] = {
        // The script's digest differs, or is missing: refused without reading the file.
        {"reported digest differs", "test", std::string(64, '0')},
        {"no reported digest", "test", std::nullopt},
        {"empty reported digest", "test", std::string()},
        // The script says the right digest of a file that is not the signed one: the host's own reading refuses it.
        {"reported digest is not the file's", "tampered", kDigest},
    };
    for (const auto& c : cases) {
        InstallCase h;
        h.pending = h.key.manifest("1.5.0", "https://example.test/S.exe", kDigest);
        h.download(c.bytes, c.reported);
        UpdateAnswer a = update_install(h.setup(), h.slot(), h.request(false, false));
        ASSERT_EQ(a.index(), 1u) << c.what;
        EXPECT_EQ(std::get<1>(a), kDigestMismatch) << c.what;
        // On every mismatch, whether from the reported digest or from the host's own hash of the
        // file, the downloaded file is deleted.
        EXPECT_FALSE(std::filesystem::exists(h.file)) << c.what;
        ASSERT_EQ(h.script_calls.size(), 1u);
        // The download call carries only mode "download" and the manifest's url.
        EXPECT_EQ(h.script_calls[0], (json{{"mode", "download"}, {"url", "https://example.test/S.exe"}}));
        EXPECT_TRUE(h.pending) << "the pending update stays for a retry";
        // No exit means the installer was never started.
        EXPECT_EQ(h.exits, 0);
    }
}

TEST(UpdateInstall, DownloadFailuresAnswerTheirMessage) {
    const struct {
        const char* what;
        RunOutcome outcome;
        const char* message;
    } cases[] = {
        {"launch failed", RunOutcome{std::string("script desconocido")}, "script desconocido"},
        {"cut off", RunOutcome{json{{"ok", false}, {"error", "La conexión se cerró"}}}, "La conexión se cerró"},
        {"failed without text", RunOutcome{json{{"ok", false}}}, "no se pudo descargar"},
        {"no path", RunOutcome{json{{"ok", true}, {"sha256", kDigest}}}, kNoFile},
        {"path that does not exist", RunOutcome{json{{"ok", true}, {"sha256", kDigest}, {"path", "/nonexistent/x.exe"}}},
         kNoFile},
    };
    for (const auto& c : cases) {
        InstallCase h;
        h.pending = h.key.manifest("1.5.0", "https://example.test/S.exe", kDigest);
        h.script = [&](const json&) { return c.outcome; };
        // automatic true with on_screen false gets past the kInUse refusal, so these cases reach
        // the download. A string outcome is passed through. ok false without an error gives "no se
        // pudo descargar". A missing or nonexistent path gives kNoFile.
        UpdateAnswer a = update_install(h.setup(), h.slot(), h.request(true, false));
        ASSERT_EQ(a.index(), 1u) << c.what;
        EXPECT_EQ(std::get<1>(a), c.message) << c.what;
        EXPECT_EQ(h.exits, 0);
    }
}

TEST(UpdateInstall, InstallerSwitches) {
    for (bool automatic : {false, true}) {
        auto launch = installer_launch("C:\\Temp\\Setup.exe", automatic);
        EXPECT_EQ(launch.program, "C:\\Temp\\Setup.exe");
        EXPECT_TRUE(launch.detached);
        EXPECT_FALSE(launch.verbatim_args);
        EXPECT_TRUE(launch.extra_env.empty());
        std::vector<std::string> want{"/S", "/RELAUNCH"};
        if (automatic) want.push_back("/TRAY");
        // The launch is always detached, with no extra environment and no verbatim argument
        // string. "/S" and "/RELAUNCH" are always passed, and "/TRAY" is added only for an
        // automatic install.
        EXPECT_EQ(launch.args, want);
    }
}

}  // namespace
}  // namespace kx
