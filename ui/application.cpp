#include "application.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include "Unit1.h"
#include "command_line.h"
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

// The arguments as the system splits them (a quoted argument is one), less the program name.
std::vector<std::wstring> command_line_arguments() {
    std::vector<std::wstring> arguments;
    int count = 0;
    wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!split) return arguments;
    for (int i = 1; i < count; ++i) arguments.emplace_back(split[i]);
    LocalFree(split);
    return arguments;
}

// After a start-up sequence run with the window hidden: the click on the tile, without
// ever showing the window.
int play(const TForm1& form1, Platform& platform, const CommandLineRequest& request) {
    // The start-up sequence has shown its error already; a launch from half a start-up
    // could start the game with the wrong files.
    if (form1.startup_failed()) return kExitStartupFailed;
    return play_from_command_line(TForm1::launcher_state(), request, platform.ports);
}

}  // namespace

int run_windows(HINSTANCE instance, Platform& platform, const std::vector<std::wstring>& arguments) {
    CommandLineRequest request;
    if (!arguments.empty())
        request = read_command_line(arguments, platform.ports.system.screen_width(),
                                    platform.ports.system.screen_height());
    switch (request.kind) {
        case CommandLineRequest::Kind::Invalid:
            platform.ports.dialogs.message_box(request.text, MessageKind::Error);
            return kExitInvalidCommandLine;
        case CommandLineRequest::Kind::Help:
            MessageBoxW(nullptr, request.text.c_str(), L"Varnhold", MB_OK | MB_ICONINFORMATION);
            return kExitHelp;
        case CommandLineRequest::Kind::NoArguments:
        case CommandLineRequest::Kind::Play:
            break;
    }

    // The imaging component that decodes the artwork, and the shell's folder browser, are
    // COM objects of this (single, GUI) thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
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
                if (request.kind == CommandLineRequest::Kind::Play) {
                    code = play(form1, platform, request);
                    break;
                }
                form1.show();
                code = message_loop(form1.hwnd());
                break;
        }
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return code;
}

int run_application(HINSTANCE instance, win32::Win32Ports& platform) {
    Platform windows{platform.ports(), [&platform](HWND owner) { platform.set_owner(owner); }};
    return run_windows(instance, windows, command_line_arguments());
}

}  // namespace varnhold::ui
