// The windows' side of a run: the command line's answer, or the main window and its
// message loop.
#include "ui/main_window.h"
#include "core/command_line/command_line.h"
#include "core/command_line/play_from_command_line.h"
#include "core/errors.h"
#include "core/join/link_registration.h"
#include "core/servers/server_export.h"
#include "ui/common_controls.h"
#include "ui/language_dialog.h"
#include "ui/platform.h"
#include "ui/server_window.h"

namespace varnhold::ui {

namespace {

int message_loop(Form* main_window) {
    MSG msg;
    BOOL got;
    while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0) {
        if (got == -1) return 1;
        // Tab and the arrow keys move between the main window's controls as in a dialog;
        // the server window, when open, has its own keys.
        ServerWindow* servers = ServerWindow::of(msg.hwnd);
        if (servers && servers->dialog_message(msg)) continue;
        if (!main_window || !main_window->dialog_message(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return static_cast<int>(msg.wParam);
}

// After a start-up sequence run with the window hidden: the click on the tile, without
// ever showing the window.
int play(MainWindow& window, Platform& platform, const CommandLineRequest& request) {
    // The start-up sequence has shown its error already; a launch from half a start-up
    // could start the game with the wrong files.
    if (window.startup_failed()) return kExitStartupFailed;
    return play_from_command_line(window.launcher_state(), request, platform.ports);
}

// The start-up sequence for a run that shows no main window: the language question on its
// own, nothing else to fill in. A main window made only to stay hidden would be work the
// server window's first frame waits for.
class StartupWithoutWindow : public FrontEnd {
public:
    StartupWithoutWindow(HINSTANCE instance, Platform& platform) : instance_(instance), platform_(platform) {}
    void show_language_dialog() override {
        LanguageDialog dialog(instance_, platform_);
        if (dialog.create(nullptr)) dialog.show_modal(nullptr);
    }
    void apply_language(Lang) override {}
    void prepare_resolutions(const ScreenChoices&) override {}

private:
    HINSTANCE instance_;
    Platform& platform_;
};

// The server window alone: the start-up sequence as --play runs it, then the window, whose
// joins use what --play would.
int servers_alone(HINSTANCE instance, Platform& platform, const CommandLineRequest& request) {
    start_loading_common_controls();
    LauncherState state;
    StartupWithoutWindow front(instance, platform);
    try {
        if (run_startup(state, platform.ports, front) == StartupEnd::ProcessEnded) return 0;
    } catch (const LauncherError& e) {
        // Half a start-up could join with the wrong files.
        platform.ports.dialogs.message_box(e.message(), MessageKind::Error);
        return kExitStartupFailed;
    }
    ServerWindow servers(instance, platform, state, [&request] { return request.options; }, request.servers);
    if (!servers.create(nullptr, true)) {
        MessageBoxW(nullptr, L"Varnhold could not create its server window.", L"Varnhold", MB_OK | MB_ICONERROR);
        return 1;
    }
    servers.show();
    return message_loop(nullptr);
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
        case CommandLineRequest::Kind::RegisterLinks:
        case CommandLineRequest::Kind::UnregisterLinks: {
            const std::wstring program = platform.ports.system.own_program_path();
            const LinkRegistration done = request.kind == CommandLineRequest::Kind::RegisterLinks
                                              ? register_links(platform.ports.registry, program)
                                              : unregister_links(platform.ports.registry, program);
            if (!done.done) {
                platform.ports.dialogs.message_box(done.text, MessageKind::Error);
                return 1;
            }
            MessageBoxW(nullptr, done.text.c_str(), L"Varnhold", MB_OK | MB_ICONINFORMATION);
            return 0;
        }
        case CommandLineRequest::Kind::Servers: {
            // No window: the refresh runs on this thread, which has none to keep responsive.
            if (!platform.network) return kExitNoSourceAnswered;
            const CancelFlag never(false);
            return export_servers(request.servers, platform.ports, *platform.network, never);
        }
        case CommandLineRequest::Kind::ServerWindow:
            return servers_alone(instance, platform, request);
        case CommandLineRequest::Kind::NoArguments:
        case CommandLineRequest::Kind::Play:
            break;
    }

    MainWindow window(instance, platform);
    switch (window.create()) {
        case MainWindow::Created::Failed:
            MessageBoxW(nullptr, L"Varnhold could not create its window.", L"Varnhold",
                        MB_OK | MB_ICONERROR);
            return 1;
        case MainWindow::Created::ProcessEnded:
            return 0;
        case MainWindow::Created::Ready:
            break;
    }
    if (request.kind == CommandLineRequest::Kind::Play) return play(window, platform, request);
    window.set_server_sources(request.servers);
    window.show();
    return message_loop(&window);
}

}  // namespace varnhold::ui
