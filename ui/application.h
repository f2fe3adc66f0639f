#pragma once
// Entry into the windows: reads the command line, creates the main window (which runs the
// start-up sequence), shows it and runs the message loop. Returns the process exit code.
#include <windows.h>

namespace varnhold::win32 {
class Win32Ports;
}

namespace varnhold::ui {

int run_application(HINSTANCE instance, win32::Win32Ports& platform);

}  // namespace varnhold::ui
