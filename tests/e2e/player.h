#pragma once
// What a player does with the launcher's windows: the tiles and click areas at their
// designed places (scaled to the case's density), the options ticked and typed, the
// language dialog answered, the boxes dismissed and the main window closed. Each step
// checks that it took.
#include <windows.h>

#include <memory>
#include <string>

#include "tests/e2e/case.h"
#include "tests/e2e/launcher_process.h"
#include "tests/e2e/window_watch.h"

namespace varnhold::e2e {

// ---------------------------------------------------------------------------------------
// The main window, by the designed client coordinates

struct Area {
    const wchar_t* name;
    int left, top, width, height;
};
// Tiles and click areas of the main window: the window draws them and takes their clicks
// (their own windows, for the keyboard, let the mouse through).
inline constexpr Area kStockGameTile{L"stock game tile", 352, 5, 86, 64};
inline constexpr Area kSpecialForcesTile{L"Special Forces tile", 347, 77, 93, 56};
inline constexpr Area kProjectRealityTile{L"Project Reality tile", 224, 4, 100, 63};
inline constexpr Area kForgottenHope2Tile{L"Forgotten Hope 2 tile", 215, 77, 120, 64};
inline constexpr Area kPeacekeeper2Tile{L"Operation Peacekeeper 2 tile", 216, 152, 121, 73};
inline constexpr Area kSandboxTile{L"Sandbox tile", 347, 157, 97, 73};
inline constexpr Area kInfoArea{L"info area", 176, 220, 33, 33};
inline constexpr Area kToggle{L"fold toggle", 215, 236, 49, 15};

// The pixel density the case expects the launcher's windows at (the case table's), and a
// designed measure at that density: the launcher scales from 96 pixels per inch and rounds
// halves away from zero, so 253 becomes 380 at 144.
extern int g_dpi;
int px(int designed);

bool click_area(HWND main, const Area& a);
// Position of a control in its top-level window's client coordinates.
RECT client_rect_of(HWND ctl);
SIZE client_size(HWND h);
bool checked(HWND button);
// True when the keyboard focus of the window's thread is `ctl` or inside it (a combo box's
// edit part).
bool focus_within(HWND ctl);
// Waits until a control's text settles on something other than `before` (input is
// processed asynchronously) or the deadline passes.
std::wstring text_after_input(HWND ctl, const std::wstring& before);

// ---------------------------------------------------------------------------------------
// Steps

// Starts the launcher with a known folder and "en" stored, and waits for its main window.
struct Started {
    std::unique_ptr<Launcher> launcher;
    std::unique_ptr<WindowWatch> watch;
    HWND main = nullptr;
};
Started start_to_main(Context& c, const std::string& language = "en");

void unfold(Context& c, HWND main);
void tick(Context& c, HWND main, int id, const wchar_t* name);
void choose_preset(Context& c, HWND main, int item);
// Clicks into the port box and types `keys`.
void type_port(Context& c, HWND main, const std::wstring& keys);
// Chooses item `item` of the language dialog's combo box with the keyboard, then OK.
void answer_language_dialog(Context& c, HWND dialog, int item);
void dismiss_message_box(Context& c, HWND box);
void cancel_browser(Context& c, HWND browser);
// Closes the main window as the title-bar button does, and expects a quiet end.
void close_main_window(Context& c, Launcher& launcher, HWND main);

}  // namespace varnhold::e2e
