#include "application.h"

#include <commctrl.h>

#include "Unit1.h"
#include "platform.h"
#include "win32_ports.h"

namespace varnhold::ui {

namespace {

int message_loop(HWND main_window) {
    MSG msg;
    BOOL got;
    while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0) {
        if (got == -1) return 1;
        // Tab and the arrow keys move between the main window's controls as in a dialog.
        if (!IsDialogMessageW(main_window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return static_cast<int>(msg.wParam);
}

}  // namespace

int run_windows(HINSTANCE instance, Platform& platform) {
    // No COM here: the ports set it up when the folder browser or a launch first needs it.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    int code = 0;
    {
        TForm1 form1(instance, platform);
        switch (form1.create()) {
            case TForm1::Created::Failed:
                MessageBoxW(nullptr, L"Varnhold could not create its window.", L"Varnhold",
                            MB_OK | MB_ICONERROR);
                code = 1;
                break;
            case TForm1::Created::ProcessEnded:
                break;
            case TForm1::Created::Ready:
                form1.show();
                code = message_loop(form1.hwnd());
                break;
        }
    }
    return code;
}

int run_application(HINSTANCE instance, win32::Win32Ports& platform) {
    Platform windows{platform.ports(), [&platform](HWND owner) { platform.set_owner(owner); }};
    return run_windows(instance, windows);
}

}  // namespace varnhold::ui
