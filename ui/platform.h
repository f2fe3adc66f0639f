#pragma once
// What the windows need from the rest of the program: the ports through which the core
// reaches the system, and a way to make the main window the owner of the message boxes,
// the folder browser and the shell starts. The real program passes the Win32 ports;
// the window tests pass fakes.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ports.h"

namespace varnhold::ui {

struct Platform {
    Ports& ports;
    std::function<void(HWND)> set_owner;
};

// Creates the main window (which runs the start-up sequence), shows it and runs the
// message loop until it closes. Returns the process exit code. With command-line
// `arguments` (less the program name) it may instead show the usage or refuse them, or
// start a target as its tile would without ever showing the window.
int run_windows(HINSTANCE instance, Platform& platform, const std::vector<std::wstring>& arguments = {});

}  // namespace varnhold::ui
