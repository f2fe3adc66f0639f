#pragma once
// Resolution presets, the screen-size rules and the native-resolution choice.
#include <array>
#include <string>
#include <vector>

namespace varnhold {

struct LauncherState;
class System;

constexpr int kPresetCount = 5;
struct Preset {
    int width;
    int height;
    const wchar_t* caption;
};
extern const std::array<Preset, kPresetCount> kPresets;

std::wstring preset_fragment(int item);
std::wstring native_click_fragment(int width, int height);
std::wstring startup_default_fragment(int width, int height);

// True when the preset of x by y pixels must be disabled on a screen of this size (the
// caller knows which item that preset is).
bool preset_too_large(int x, int y, int screen_width, int screen_height);
bool native_choice_offered(int screen_width, int screen_height);

struct ScreenChoices {
    std::array<bool, kPresetCount> item_enabled{};
    bool native_offered = false;
    std::wstring native_caption;
};

// What the window offers on a screen of this size: the enabled presets and the native choice.
ScreenChoices screen_choices(int screen_width, int screen_height);

// A resolution choice the window offers enabled on a screen, by caption, with the fragment a
// click on it sets.
struct ResolutionChoice {
    std::wstring caption;
    std::wstring fragment;
};
std::vector<ResolutionChoice> offered_resolutions(int screen_width, int screen_height);

// The fragment the window holds on a screen of this size when nothing is clicked.
std::wstring window_startup_fragment(int screen_width, int screen_height);

// Start-up step 8: takes the screen size into `state`, sets the start-up default.
ScreenChoices prepare_screen(LauncherState& state, System& system);

}  // namespace varnhold
