#pragma once
// What the windows need from the rest of the program: the ports through which the core
// reaches the system, and a way to make a window the owner of the message boxes, the
// folder browser and the shell starts. The program passes the Win32 ports (app/ builds
// them); the window tests pass fakes.
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/servers/network_ports.h"
#include "core/ports.h"

namespace varnhold::ui {

class ScopedOwner;

// Flashes `window`'s caption and taskbar button a few times, and on until it is brought
// forward when it is in the background.
void flash_in_taskbar(HWND window);

class Platform {
public:
    // `set_owner` tells the ports which window owns what they show (null: none).
    Platform(Ports& ports, std::function<void(HWND)> set_owner)
        : ports(ports), set_owner_(std::move(set_owner)) {}
    Ports& ports;
    // The network, for the server list; null where there is none (the window tests).
    NetworkPorts* network = nullptr;
    // The network of a watch of full servers: its socket is its own, since a refresh reading
    // the same socket would take the watch's answers. Null where there is none.
    NetworkPorts* watch_network = nullptr;
    // Draws the player's eye to a window (a friend came online): flash_in_taskbar; the
    // window tests count the calls instead, since a flash leaves nothing to read back.
    std::function<void(HWND)> flash_window = flash_in_taskbar;

private:
    friend class ScopedOwner;
    std::function<void(HWND)> set_owner_;
    HWND owner_ = nullptr;
};

// `window` owns the message boxes, the folder browser and the shell starts for one scope;
// the owner before it is back at the end of the scope, however the scope ends.
class ScopedOwner {
public:
    ScopedOwner(Platform& platform, HWND window) : platform_(platform), before_(platform.owner_) {
        set(window);
    }
    ~ScopedOwner() { set(before_); }
    ScopedOwner(const ScopedOwner&) = delete;
    ScopedOwner& operator=(const ScopedOwner&) = delete;

private:
    void set(HWND window) {
        platform_.owner_ = window;
        platform_.set_owner_(window);
    }

    Platform& platform_;
    HWND before_;
};

// Creates the main window (which runs the start-up sequence), shows it and runs the
// message loop until it closes. Returns the process exit code. With command-line
// `arguments` (less the program name) it may instead show the usage or refuse them, or
// start a target as its tile would without ever showing the window. COM and the common
// controls are set up where they are first needed (win32/com_apartment.h,
// ui/common_controls.h), so the caller sets up neither.
int run_windows(HINSTANCE instance, Platform& platform, const std::vector<std::wstring>& arguments = {});

}  // namespace varnhold::ui
