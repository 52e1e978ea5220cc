// The tray icon on Linux: a model with the product layer's rules. The picture must
// decode as a PNG, like the icon Windows is given; a right click opens the menu (the
// platform's own handling) and reaches the program only as an ignored event, as on
// Windows; choosing an entry closes the menu and calls the menu handler.
#include <sodium.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>

#include "../png.hpp"
#include "../tray.hpp"
#include "desktop_model.hpp"

namespace kx::platform {

namespace {

using json = nlohmann::json;

// Hashes the raw PNG bytes with SHA-256 and returns the 64 lowercase hex digits. The extra byte in
// `hex` holds the terminating NUL that sodium_bin2hex writes. state() reports this value, so the
// model can show which picture is set without carrying the picture itself.
std::string digest_hex(std::string_view bytes) {
    unsigned char h[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char hex[2 * crypto_hash_sha256_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, h, sizeof h);
    return hex;
}

// Any name other than these three gives nothing, and act() then refuses the whole action rather
// than guessing a button.
std::optional<TrayButton> button_named(const std::string& s) {
    if (s == "left") return TrayButton::left;
    if (s == "right") return TrayButton::right;
    if (s == "middle") return TrayButton::middle;
    return std::nullopt;
}

class ModelTray final : public TrayIcon {
public:
    // sodium_init must succeed before set_image, because set_image hashes the bytes. A picture
    // that fails to decode throws, so no tray exists without a valid image. The model part is
    // registered last, so the bridge can reach state() and act() only once the image and tooltip
    // are in place; until then no other thread can see the fields, which is why the tooltip is set
    // without the lock.
    ModelTray(WindowShell& shell, const TraySpec& request, TrayHandlers handlers)
        : shell_(shell), id_(request.id), menu_(request.menu), menu_on_left_(request.menu_on_left_click), handlers_(std::move(handlers)) {
        if (sodium_init() < 0) throw std::runtime_error("libsodium no pudo iniciarse");
        if (auto err = set_image(request.png)) throw std::runtime_error("icono de bandeja inválido: " + err->text());
        tooltip_ = request.tooltip;
        posix::register_model_part("tray", {[this] { return state(); }, [this](const json& a) { return act(a); }});
    }
    // Removes the "tray" part, so the bridge stops calling state() and act() on this object.
    ~ModelTray() override { posix::unregister_model_part("tray"); }

    const std::string& id() const override { return id_; }

    // Decoding happens before the lock is taken, so a bad picture returns EINVAL and leaves the
    // previous digest, width and height untouched.
    std::optional<SystemError> set_image(std::string_view png) override {
        auto img = decode_png(png);
        if (!img) return system_error(EINVAL);
        std::lock_guard lock(mu_);
        image_sha256_ = digest_hex(png);
        width_ = img->width;
        height_ = img->height;
        return std::nullopt;
    }

    std::optional<SystemError> set_tooltip(const std::string& text) override {
        std::lock_guard lock(mu_);
        tooltip_ = text;
        return std::nullopt;
    }

private:
    // Takes a snapshot under mu_, so the image fields, tooltip and menuOpen are read together;
    // menu entries keep their TraySpec order.
    json state() const {
        std::lock_guard lock(mu_);
        json menu = json::array();
        for (const auto& e : menu_) menu.push_back({{"id", e.id}, {"label", e.label}});
        return {{"id", id_},
                {"imageSha256", image_sha256_},
                {"width", width_},
                {"height", height_},
                {"tooltip", tooltip_},
                {"menu", menu},
                {"menuOnLeftClick", menu_on_left_},
                {"menuOpen", menu_open_}};
    }

    // {"menu": id} chooses an entry of the open menu; {"event": kind, "button": b,
    // "state": "up"|"down"} is something done on the icon.
    bool act(const json& a) {
        // Returns false for any malformed or refused action, and true once a handler call has been
        // posted.
        if (!a.is_object()) return false;
        if (a.contains("menu") && a["menu"].is_string()) {
            std::string id = a["menu"];
            {
                std::lock_guard lock(mu_);
                // A choice counts only while the model's menu is open. The flag is cleared inside
                // the same lock, so a second choice for the same opening is refused.
                if (!menu_open_) return false;
                menu_open_ = false;
            }
            shell_.post([this, id] {
                if (handlers_.menu) handlers_.menu(id);
            });
            return true;
        }
        if (!a.contains("event") || !a["event"].is_string()) return false;
        const std::string kind = a["event"];
        TrayEvent ev;
        if (kind == "click") ev.kind = TrayEvent::Kind::click;
        else if (kind == "double_click") ev.kind = TrayEvent::Kind::double_click;
        else if (kind == "enter") ev.kind = TrayEvent::Kind::enter;
        else if (kind == "move") ev.kind = TrayEvent::Kind::move;
        else if (kind == "leave") ev.kind = TrayEvent::Kind::leave;
        else return false;
        // Defaults: no "button" means left and no "state" means up, so {"event":"click"} is a
        // left-button release.
        auto button = button_named(a.value("button", "left"));
        if (!button) return false;
        ev.button = *button;
        ev.released = a.value("state", "up") == "up";
        // Only a release opens the menu: a right-button up always does, and a left-button up does
        // so only with menu_on_left_. The event is still posted afterwards, so the program sees
        // the click either way.
        if (ev.kind == TrayEvent::Kind::click && ev.released &&
            (ev.button == TrayButton::right || (ev.button == TrayButton::left && menu_on_left_))) {
            std::lock_guard lock(mu_);
            menu_open_ = true;
        }
        shell_.post([this, ev] {
            if (handlers_.event) handlers_.event(ev);
        });
        return true;
    }

    WindowShell& shell_;
    const std::string id_;
    const std::vector<TrayMenuEntry> menu_;
    const bool menu_on_left_;
    TrayHandlers handlers_;
    // Mutable so that the const state() can lock it. It guards the picture fields, the tooltip and
    // menu_open_; id_, menu_ and menu_on_left_ are const and need no lock.
    mutable std::mutex mu_;
    std::string image_sha256_, tooltip_;
    int width_ = 0, height_ = 0;
    bool menu_open_ = false;
};

}  // namespace

// Throws std::runtime_error, as the constructor does, when libsodium cannot start or the picture
// is not a PNG.
std::unique_ptr<TrayIcon> make_tray_icon(WindowShell& shell, const TraySpec& request, TrayHandlers handlers) {
    return std::make_unique<ModelTray>(shell, request, std::move(handlers));
}

}  // namespace kx::platform
