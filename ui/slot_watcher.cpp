#include "ui/slot_watcher.h"

#include <utility>

namespace varnhold::ui {

struct SlotWatcher::Impl {
    Impl(HINSTANCE instance, Platform& platform) : instance(instance), platform(platform) {}
    HINSTANCE instance;
    Platform& platform;
    HWND observer = nullptr;
    std::function<void()> ended;
};

SlotWatcher::SlotWatcher(HINSTANCE instance, Platform& platform) : impl_(new Impl(instance, platform)) {}

SlotWatcher::~SlotWatcher() = default;

bool SlotWatcher::watch(ArmedJoin, const WatchedServer&, const WatchSettings&) { return false; }

bool SlotWatcher::watch_friend(const std::wstring&, std::vector<std::pair<ArmedJoin, WatchedServer>>,
                               const WatchSettings&) {
    return false;
}

void SlotWatcher::replace_friend_servers(std::vector<std::pair<ArmedJoin, WatchedServer>>) {}

void SlotWatcher::cancel() {}

bool SlotWatcher::running() const { return false; }

WatchStatus SlotWatcher::status() const { return WatchStatus(); }

void SlotWatcher::set_observer(HWND window) { impl_->observer = window; }

void SlotWatcher::on_ended(std::function<void()> ended) { impl_->ended = std::move(ended); }

namespace {
SlotWatcher* the_watcher = nullptr;
}  // namespace

SlotWatcher& slot_watcher(HINSTANCE instance, Platform& platform) {
    // Made at the first watch and kept until the process ends, like the apartment COM needs.
    static SlotWatcher watcher(instance, platform);
    the_watcher = &watcher;
    return watcher;
}

SlotWatcher* existing_slot_watcher() { return the_watcher; }

}  // namespace varnhold::ui
