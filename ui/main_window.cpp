#include "ui/main_window.h"

#include <windowsx.h>

#include "ui/language_dialog.h"
#include "ui/about_box.h"
#include "ui/control_ids.h"
#include "core/errors.h"
#include "core/language.h"
#include "core/game/resolution.h"
#include "ui/resource_ids.h"
#include "common/pending_input.h"
#include "ui/desktop_shortcut.h"
#include "ui/server_window.h"

namespace varnhold::ui {

namespace {

using namespace main_controls;

constexpr Control kPresetItems[kPresetCount] = {Preset800x600, Preset1024x768, Preset1280x1024, Preset1440x900,
                                                Preset1680x1050};

// The one place that says which tile starts which target.
template <Target target>
constexpr Handler launches = [](Form& form) { static_cast<MainWindow&>(form).on_tile(target); };

// A tile: its picture, or the click area over what it shows, starts `target`, and is named
// for screen readers by the target's title.
template <Target target>
constexpr ControlDesign tile(const ControlDesign& shown, int id) {
    return shown.with_id(id).named(target_title(target)).hand_cursor().on_click(launches<target>);
}

constexpr Control kTiles[] = {ForgottenHope2Tile, ProjectRealityTile, StockGameTile,
                              SpecialForcesTile,  SandboxTile,        Peacekeeper2Tile};
// The targets of kTiles, in its order: the tiles' menus start what their clicks start.
constexpr Target kTileTargets[] = {Target::ForgottenHope2, Target::ProjectReality, Target::StockGame,
                                   Target::SpecialForces,  Target::Sandbox,        Target::Peacekeeper2};

// The toggle's hint, and its name for screen readers whichever picture it shows.
constexpr wchar_t kAdvancedOptions[] = L"Opzioni avanzate";

// The credit line's left edge: the Italian line is longer and starts further left.
int credit_left(Lang lang) { return lang == Lang::Italian ? 267 : 290; }

constexpr Size kFolded{446, 253};
constexpr Size kUnfolded{446, 426};

const WindowDesign kWindow{
    ids::kMainClass,
    L"Varnhold",
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
    WS_EX_LAYERED | WS_EX_CONTROLPARENT,
    kFolded,
    {450, 271},
    {800, 600},
    Colour::InfoText,
    {11, false, false},
    true,
    IDI_APP,
};

// Stacked in this order, each above those before it: the three click areas without a
// picture (the info area and the two emblem tiles) lie over what they cover and take its clicks. The
// controls one works with follow, in their tab order among themselves.
constexpr ControlDesign kControls[] = {
    picture(LineBelowEmblems, {202, 228, 345, 2}, IDR_LINE_H345),
    picture(BoxArt, {-1, -3, 209, 260}, IDR_BOXART).proportional(),
    picture(LineBesideLowerOptions, {207, 335, 3, 93}, IDR_LINE_V93),
    picture(FoldToggle, {215, 236, 49, 17}, IDR_TOGGLE_FOLD)
        .hidden()
        .with_id(ids::FoldToggle)
        .named(kAdvancedOptions)
        .on_click(on<&MainWindow::on_fold>),
    picture(LineBetweenTileColumns, {339, -25, 2, 255}, IDR_LINE_V255),
    label(CreditLabel, ids::CreditLabel, {290, 236, 148, 13}, L"By Ferrobruno for the Ventara clan")
        .coloured(Colour::Window),
    label(WebLink, ids::WebLink, {8, 405, 98, 13}, kMakerWebAddressShown)
        .link()
        .coloured(Colour::Window)
        .on_click(on<&MainWindow::on_web_link>),
    tile<Target::ForgottenHope2>(picture(ForgottenHope2Tile, {215, 77, 120, 64}, IDR_TILE_FH2), ids::ForgottenHope2Tile),
    tile<Target::ProjectReality>(picture(ProjectRealityTile, {224, 4, 100, 63}, IDR_TILE_PR), ids::ProjectRealityTile),
    tile<Target::StockGame>(picture(StockGameTile, {352, 5, 86, 64}, IDR_TILE_BF2), ids::StockGameTile),
    tile<Target::SpecialForces>(picture(SpecialForcesTile, {347, 77, 93, 56}, IDR_TILE_SF), ids::SpecialForcesTile),
    label(TitleLabel, ids::TitleLabel, {24, 255, 120, 24}, L"Varnhold").with_font(20).coloured(Colour::Window),
    picture(UnfoldToggle, {215, 236, 50, 15}, IDR_TOGGLE_UNFOLD)
        .hand_cursor()
        .with_hint(kAdvancedOptions)
        .with_id(ids::UnfoldToggle)
        .on_click(on<&MainWindow::on_unfold>),
    label(WindowedLabel, ids::WindowedLabel, {319, 336, 79, 13}, L"Windowed mode").coloured(Colour::Window),
    label(SkipIntroLabel, ids::SkipIntroLabel, {319, 273, 38, 13}, L"No intro").coloured(Colour::Window),
    label(MultiInstanceLabel, ids::MultiInstanceLabel, {319, 367, 65, 13}, L"Multi instance").coloured(Colour::Window),
    label(PlayNowLabel, ids::PlayNowLabel, {319, 307, 125, 13}, L"Starts playing immediately").coloured(Colour::Window),
    label(PortLabel, ids::PortLabel, {319, 397, 180, 13}, L"Specifies the network port to be used")
        .coloured(Colour::Window),
    picture(LineBelowWindowed, {207, 358, 345, 2}, IDR_LINE_H345),
    picture(LineBelowMultiInstance, {207, 389, 345, 2}, IDR_LINE_H345),
    picture(LineBelowSkipIntro, {207, 295, 345, 2}, IDR_LINE_H345),
    picture(LineAboveEmblems, {201, 150, 345, 2}, IDR_LINE_H345),
    picture(LineBelowPlayNow, {207, 327, 345, 2}, IDR_LINE_H345),
    picture(LineBesideBoxArt, {207, -18, 3, 353}, IDR_LINE_V353),
    picture(SandboxEmblem, {373, 180, 37, 35}, IDR_EMBLEM_SANDBOX).proportional(),
    label(SandboxLabel, ids::SandboxLabel, {363, 158, 55, 16}, L"Sandbox")
        .with_font(13, true)
        .coloured(Colour::InfoBk, Colour::Background),
    picture(LineBetweenTileRows, {207, 69, 345, 2}, IDR_LINE_H345),
    picture(FoldLineLeft, {-22, 253, 460, 2}, IDR_LINE_H460),
    click_area(InfoArea, {176, 220, 33, 33})
        .hand_cursor()
        .with_hint(L"Info")
        .with_id(ids::InfoArea)
        .on_click(on<&MainWindow::on_about>),
    picture(FoldLineRight, {82, 253, 460, 2}, IDR_LINE_H460),
    label(OperationLabel, ids::OperationLabel, {240, 152, 64, 16}, L"Operation")
        .with_font(13, true)
        .coloured(Colour::InfoBk, Colour::Background),
    label(Peacekeeper2Label, ids::Peacekeeper2Label, {228, 166, 96, 16}, L"Peacekeeper 2")
        .with_font(13, true)
        .coloured(Colour::InfoBk, Colour::Background),
    picture(Peacekeeper2Emblem, {257, 187, 37, 35}, IDR_EMBLEM_OPK2).proportional(),
    tile<Target::Sandbox>(click_area(SandboxTile, {347, 157, 97, 73}), ids::SandboxTile),
    tile<Target::Peacekeeper2>(click_area(Peacekeeper2Tile, {216, 152, 121, 73}), ids::Peacekeeper2Tile),

    group_box(ResolutionGroup, ids::ResolutionGroup, {24, 285, 120, 114}, L"Resolution")
        .coloured(Colour::Window)
        .on_click(on<&MainWindow::on_preset>),
    radio_item(Preset800x600, ids::FirstPreset + 0, L"800x600"),
    radio_item(Preset1024x768, ids::FirstPreset + 1, L"1024x768"),
    radio_item(Preset1280x1024, ids::FirstPreset + 2, L"1280x1024"),
    radio_item(Preset1440x900, ids::FirstPreset + 3, L"1440x900"),
    radio_item(Preset1680x1050, ids::FirstPreset + 4, L"1680x1050"),
    radio_button(NativeResolution, ids::NativeResolution, {96, 300, 105, 17}, L"")
        .hidden()
        .coloured(Colour::HighlightText, Colour::Black)
        .on_click(on<&MainWindow::on_native_resolution>),
    check_box(WindowedBox, ids::WindowedBox, {216, 335, 97, 17}, L"+fullscreen 0").coloured(Colour::Window),
    check_box(SkipIntroBox, ids::SkipIntroBox, {216, 272, 97, 17}, L"+restart").coloured(Colour::Window),
    check_box(MultiInstanceBox, ids::MultiInstanceBox, {216, 366, 97, 17}, L"+multi").coloured(Colour::Window),
    check_box(PlayNowBox, ids::PlayNowBox, {216, 303, 97, 24}, L"+playNow").coloured(Colour::Window),
    check_box(UsePortBox, ids::UsePortBox, {216, 397, 97, 19}, L"+port").coloured(Colour::Window),
    edit_box(PortBox, ids::PortBox, {266, 397, 49, 21}).digits(5),
};
static_assert(rows_follow_names(kControls, kControlCount), "one row per name, in the order of Control");
static_assert(picture_buttons_have_ids(kControls), "what the keyboard presses has a window identifier");

// Tab goes through the six tiles in reading order (by their places: a row, left to right,
// then the next), the toggle, the info area and the link, then the options as designed.
std::vector<Control> designed_tab_order() {
    std::vector<Rect> places;
    for (const Control t : kTiles) places.push_back(kControls[t].rect);
    std::vector<Control> order;
    for (const std::size_t i : reading_order(places)) order.push_back(kTiles[i]);
    order.insert(order.end(), {UnfoldToggle, FoldToggle, InfoArea, WebLink, ResolutionGroup, NativeResolution,
                               WindowedBox, SkipIntroBox, MultiInstanceBox, PlayNowBox, UsePortBox, PortBox});
    return order;
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance, Platform& platform)
    : FormOf(instance, kWindow, kControls),
      platform_(platform) {
    set_tab_order(designed_tab_order());
}

MainWindow::~MainWindow() {
    quits_on_destroy_ = false;
    destroy();
}

MainWindow::Created MainWindow::create() {
    // Start-up fills in the texts and the choices one by one: the controls are placed once,
    // when it is over.
    const LayoutBatch once(*this);
    if (!Form::create(nullptr)) return Created::Failed;
    // From now on the message boxes, the folder browser and the started programs belong
    // to this window, even while it is still hidden.
    owner_.emplace(platform_, hwnd());
    return run_startup_steps() == StartupEnd::ProcessEnded ? Created::ProcessEnded : Created::Ready;
}

void MainWindow::show() {
    ShowWindow(hwnd(), SW_SHOWNORMAL);
    UpdateWindow(hwnd());
}

StartupEnd MainWindow::run_startup_steps() {
    try {
        return run_startup(state_, platform_.ports, *this);
    } catch (const LauncherError& e) {
        // What the steps done so far prepared stays; the window opens all the same.
        startup_failed_ = true;
        platform_.ports.dialogs.message_box(e.message(), MessageKind::Error);
    }
    return StartupEnd::WindowOpens;
}

LRESULT MainWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DESTROY && quits_on_destroy_) PostQuitMessage(0);
    if (message == WM_CONTEXTMENU) {
        const int index = context_control(reinterpret_cast<HWND>(wparam), lparam);
        for (std::size_t i = 0; i < std::size(kTiles); ++i) {
            if (kTiles[i] != index) continue;
            POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
            if (lparam == -1) {
                // From the keyboard: at the middle of the focused tile.
                RECT place{};
                GetWindowRect(control(kTiles[i]) ? control(kTiles[i]) : hwnd(), &place);
                at = {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
            }
            show_tile_menu(kTileTargets[i], at);
            return 0;
        }
    }
    return Form::handle(message, wparam, lparam);
}

void MainWindow::show_language_dialog() {
    LanguageDialog dialog(instance(), platform_);
    if (!dialog.create(hwnd())) return;
    dialog.show_modal(hwnd());
}

void MainWindow::apply_language(Lang lang) {
    static constexpr struct {
        Control control;
        TextId text;
    } kTexts[] = {
        {ResolutionGroup, TextId::ResolutionCaption}, {WindowedLabel, TextId::WindowedLabel},
        {CreditLabel, TextId::CreditLabel},           {MultiInstanceLabel, TextId::MultiInstanceLabel},
        {PlayNowLabel, TextId::PlayNowLabel},         {PortLabel, TextId::PortLabel},
    };
    for (const auto& row : kTexts) set_text(row.control, varnhold::text(row.text, lang));
    set_left(CreditLabel, credit_left(lang));
}

void MainWindow::prepare_resolutions(const ScreenChoices& choices) {
    for (int i = 0; i < kPresetCount; ++i)
        set_enabled(kPresetItems[i], choices.item_enabled[static_cast<std::size_t>(i)]);
    if (!choices.native_offered) return;
    // Wider, so that the native choice sits inside the frame beside the items.
    set_bounds(ResolutionGroup, {8, 285, 195, 114});
    set_text(NativeResolution, choices.native_caption);
    set_visible(NativeResolution, true);
}

LaunchOptions MainWindow::options() const {
    LaunchOptions o;
    o.windowed = checked(WindowedBox);
    o.skip_intro = checked(SkipIntroBox);
    o.multi_instance = checked(MultiInstanceBox);
    o.play_now = checked(PlayNowBox);
    o.use_port = checked(UsePortBox);
    o.port = text(PortBox);
    return o;
}

void MainWindow::on_tile(Target target) {
    // A launch shows its warnings in message boxes, whose loops still deliver what reaches
    // this window: a second tile meanwhile would start a second game.
    if (launching_) return;
    launching_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{launching_};
    const ScopedOwner owner(platform_, hwnd());
    launch(state_, target, options(), platform_.ports);
}

void MainWindow::show_tile_menu(Target target, POINT at) {
    const Lang lang = language_of(state_.settings);
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    AppendMenuW(menu, MF_STRING, ids::TileMenuPlay, varnhold::text(TextId::TileMenuPlay, lang));
    AppendMenuW(menu, MF_STRING, ids::TileMenuServers, varnhold::text(TextId::TileMenuServers, lang));
    AppendMenuW(menu, MF_STRING, ids::TileMenuShortcut, varnhold::text(TextId::TileMenuShortcut, lang));
    // Play is what a click does: the default, shown in bold.
    SetMenuDefaultItem(menu, ids::TileMenuPlay, FALSE);
    const int chosen = static_cast<int>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, hwnd(), nullptr));
    DestroyMenu(menu);
    switch (chosen) {
        case ids::TileMenuPlay: on_tile(target); break;
        case ids::TileMenuServers: open_servers(target); break;
        case ids::TileMenuShortcut: create_shortcut(target); break;
        default: break;
    }
}

void MainWindow::open_servers(Target target) {
    if (servers_ && servers_->open()) {
        SetForegroundWindow(servers_->hwnd());
        return;
    }
    servers_.reset();
    take_in_pending_input();
    ServerExportRequest sources = server_sources_;
    sources.only = RowTarget{RowTarget::Kind::Tile, target, L"", true};
    auto window = std::make_unique<ServerWindow>(instance(), platform_, state_, [this] { return options(); }, sources);
    if (!window->create(hwnd(), false)) return;
    window->show();
    servers_ = std::move(window);
}

void MainWindow::create_shortcut(Target target) {
    const ShortcutMade made = create_desktop_shortcut(target, platform_.ports.system.own_program_path());
    const Lang lang = language_of(state_.settings);
    const ScopedOwner owner(platform_, hwnd());
    if (made.made) {
        take_in_pending_input();
        MessageBoxW(hwnd(), fill(varnhold::text(TextId::ShortcutMade, lang), {made.path}).c_str(), L"Varnhold",
                    MB_OK | MB_ICONINFORMATION);
    } else {
        platform_.ports.dialogs.message_box(fill(varnhold::text(TextId::ShortcutFailed, lang), {made.path, made.error}),
                                            MessageKind::Error);
    }
}

// The toggle shows the picture of what it does next; the focus stays on it.
void MainWindow::on_unfold() {
    set_client_size(kUnfolded);
    swap_shown(UnfoldToggle, FoldToggle);
}

void MainWindow::on_fold() {
    set_client_size(kFolded);
    swap_shown(FoldToggle, UnfoldToggle);
}

void MainWindow::on_web_link() {
    const ScopedOwner owner(platform_, hwnd());
    platform_.ports.system.shell_open(kMakerWebAddress, L"", L"");
}

void MainWindow::on_about() {
    AboutBox about(instance(), language_of(state_.settings));
    if (!about.create(hwnd())) return;
    about.show_modal(hwnd());
}

void MainWindow::on_preset() {
    if (checked(NativeResolution)) set_checked(NativeResolution, false);
    for (int i = 0; i < kPresetCount; ++i)
        if (checked(kPresetItems[i])) {
            state_.resolution_fragment = preset_fragment(i);
            return;
        }
}

void MainWindow::on_native_resolution() {
    state_.resolution_fragment = native_click_fragment(state_.screen_width, state_.screen_height);
    for (const Control item : kPresetItems) set_checked(item, false);
}

}  // namespace varnhold::ui
