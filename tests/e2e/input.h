#pragma once
// Real input, as a player gives it: mouse clicks and key presses sent with SendInput, the
// pointer checked to have arrived before a button goes down.
#include <windows.h>

#include <string>

namespace varnhold::e2e {

// Set by --verbose: every click is reported with where it went.
extern bool g_verbose;
// What the last click hit, for reports of a click that had no effect.
extern std::wstring g_last_click;

// Brings the window's top-level window to the foreground.
void bring_to_front(HWND h);
// Where the pointer waits between clicks: a corner no window of the launcher covers
// (they are centred), so no window is ever mapped under it.
void park_pointer();
bool click_screen(POINT p);
// The same with the right button, for a context menu.
bool right_click_screen(POINT p);
// A click at client coordinates of a top-level window (how the pictures and click areas,
// which have no window of their own, are reached).
bool click_client(HWND window, int x, int y);
// A click in the middle of a control.
bool click_control(HWND ctl);

void press(WORD vk);
void press_with(WORD modifier, WORD vk);
// Types plain letters and digits as key presses (as a player would).
void type_keys(const std::wstring& text);

}  // namespace varnhold::e2e
