// State shared by every command, callback and thread for the life of the process.
// Each changeable slot has its own lock, held only to copy, set or take its content;
// no code holds two of them at once.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/tray.hpp"

namespace kx {

struct BootRecord {
    std::optional<std::uint64_t> ready_ms;
    std::uint64_t app_start_ms = 0;
    bool timed_out = false;
};

// The boot record is shared with the boot monitor thread, which may outlive a caller.
class SharedBootRecord {
public:
    explicit SharedBootRecord(std::uint64_t app_start_ms) { rec_.app_start_ms = app_start_ms; }
    BootRecord get() const {
        std::lock_guard lock(mu_);
        return rec_;
    }
    void set_ready(std::uint64_t ready_ms, bool timed_out) {
        std::lock_guard lock(mu_);
        rec_.ready_ms = ready_ms;
        rec_.timed_out = timed_out;
    }

private:
    mutable std::mutex mu_;
    BootRecord rec_;
};

// The notification-area icons of the process, found by identifier. The lock is held only
// for the lookup; the icon is changed after it is released.
class TrayList {
public:
    void add(std::shared_ptr<platform::TrayIcon> icon) {
        std::lock_guard lock(mu_);
        icons_.push_back(std::move(icon));
    }
    std::shared_ptr<platform::TrayIcon> find(const std::string& id) const {
        std::lock_guard lock(mu_);
        for (const auto& i : icons_)
            if (i->id() == id) return i;
        return nullptr;
    }

private:
    mutable std::mutex mu_;
    std::vector<std::shared_ptr<platform::TrayIcon>> icons_;
};

class AppState {
public:
    AppState(bool launched_at_login, std::uint64_t app_start_ms, std::optional<std::string> pending_page)
        : launched_at_login(launched_at_login),
          boot(std::make_shared<SharedBootRecord>(app_start_ms)),
          page_(std::move(pending_page)) {}

    const bool launched_at_login;
    const std::shared_ptr<SharedBootRecord> boot;
    TrayList trays;

    void set_pending_page(std::string page) {
        std::lock_guard lock(page_mu_);
        page_ = std::move(page);
    }
    std::optional<std::string> take_page() {
        std::lock_guard lock(page_mu_);
        std::optional<std::string> out = std::move(page_);
        page_.reset();
        return out;
    }

    void set_pending_update(std::optional<nlohmann::json> notice) {
        std::lock_guard lock(update_mu_);
        update_ = std::move(notice);
    }
    std::optional<nlohmann::json> pending_update() const {
        std::lock_guard lock(update_mu_);
        return update_;
    }

private:
    mutable std::mutex page_mu_;
    std::optional<std::string> page_;
    mutable std::mutex update_mu_;
    std::optional<nlohmann::json> update_;
};

}  // namespace kx
