#pragma once
// The main window: box art, the six tiles, and the advanced options below the fold.
#include <windows.h>

#include <memory>
#include <optional>

#include "ui/form/form.h"
#include "core/game/launch.h"
#include "core/game/launcher_state.h"
#include "core/servers/server_export.h"
#include "ui/platform.h"

namespace varnhold::ui {

class ServerWindow;

// The main window's controls, in the order of its table (the stacking order, lowest first).
namespace main_controls {
enum Control : int {
    LineBelowEmblems, BoxArt, LineBesideLowerOptions, FoldToggle, LineBetweenTileColumns, CreditLabel,
    WebLink, ForgottenHope2Tile, ProjectRealityTile, StockGameTile, SpecialForcesTile, TitleLabel,
    UnfoldToggle, WindowedLabel, SkipIntroLabel, MultiInstanceLabel, PlayNowLabel, PortLabel,
    LineBelowWindowed, LineBelowMultiInstance, LineBelowSkipIntro, LineAboveEmblems, LineBelowPlayNow,
    LineBesideBoxArt, SandboxEmblem, SandboxLabel, LineBetweenTileRows, FoldLineLeft, InfoArea,
    FoldLineRight, OperationLabel, Peacekeeper2Label, Peacekeeper2Emblem, SandboxTile, Peacekeeper2Tile,
    ResolutionGroup, Preset800x600, Preset1024x768, Preset1280x1024, Preset1440x900, Preset1680x1050,
    NativeResolution, WindowedBox, SkipIntroBox, MultiInstanceBox, PlayNowBox, UsePortBox, PortBox,
};
inline constexpr int kControlCount = PortBox + 1;
}  // namespace main_controls

class MainWindow : public FormOf<main_controls::Control>, public FrontEnd {
public:
    MainWindow(HINSTANCE instance, Platform& platform);
    ~MainWindow() override;

    enum class Created { Failed, ProcessEnded, Ready };
    // Creates the window and runs the start-up sequence before it is shown.
    Created create();
    void show();

    // What the launcher knows: filled by the start-up sequence, used by the launch.
    LauncherState& launcher_state() { return state_; }
    const LauncherState& launcher_state() const { return state_; }

    // Start-up sequence; an error is shown and the window still opens.
    StartupEnd run_startup_steps();
    // True when an error abandoned the start-up sequence.
    bool startup_failed() const { return startup_failed_; }

    // What the start-up sequence asks of the window.
    void show_language_dialog() override;
    void apply_language(Lang lang) override;
    void prepare_resolutions(const ScreenChoices& choices) override;

    void on_tile(Target target);
    // The tile's menu: Play (what a click does), Servers…, Create a desktop shortcut.
    // `at`: the screen place to open it; the tile's centre when from the keyboard.
    void show_tile_menu(Target target, POINT at);
    void open_servers(Target target);
    void create_shortcut(Target target);
    ServerWindow* server_window() const { return servers_.get(); }
    void on_about();
    void on_unfold();
    void on_fold();
    void on_web_link();
    void on_preset();
    void on_native_resolution();

    // The option boxes and the port box as they are now.
    LaunchOptions options() const;

protected:
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    Platform& platform_;
    LauncherState state_;
    // From its creation on, this window owns the message boxes and what the ports start.
    std::optional<ScopedOwner> owner_;
    bool quits_on_destroy_ = true;
    bool startup_failed_ = false;
    bool launching_ = false;
    std::unique_ptr<ServerWindow> servers_;
    // The list and the masters the tiles' server lists ask (the command line's, or the
    // defaults).
    ServerExportRequest server_sources_;

public:
    void set_server_sources(const ServerExportRequest& sources) { server_sources_ = sources; }
};

}  // namespace varnhold::ui
