#include "core/game/resolution.h"

#include "core/game/launcher_state.h"
#include "core/text.h"

namespace varnhold {

const std::array<Preset, kPresetCount> kPresets = {{
    {800, 600, L"800x600"},
    {1024, 768, L"1024x768"},
    {1280, 1024, L"1280x1024"},
    {1440, 900, L"1440x900"},
    {1680, 1050, L"1680x1050"},
}};

std::wstring preset_fragment(int item) {
    const Preset& p = kPresets.at(static_cast<std::size_t>(item));
    return L"' +menu 1 +szx " + decimal_text(p.width) + L" +szy " + decimal_text(p.height);
}

std::wstring native_click_fragment(int width, int height) {
    return L"' +menu 1 +szx " + decimal_text(width) + L" +szy " + decimal_text(height);
}

std::wstring startup_default_fragment(int width, int height) {
    return L"' +menu 1 +fullscreen 1 +szx " + decimal_text(width) + L" +szy " +
           decimal_text(height);
}

bool preset_too_large(int x, int y, int screen_width, int screen_height) {
    return x > screen_width || y > screen_height;
}

bool native_choice_offered(int w, int h) {
    // The screens that already have a matching preset (and 1280x900, which the game's own
    // menu lists) get no extra native entry.
    static const int kCovered[][2] = {{1680, 1050}, {1440, 900}, {1280, 1024},
                                      {1280, 900},  {1024, 768}, {800, 600}};
    for (const auto& c : kCovered)
        if (c[0] == w && c[1] == h) return false;
    return true;
}

ScreenChoices screen_choices(int screen_width, int screen_height) {
    ScreenChoices choices;
    choices.item_enabled.fill(true);
    for (int item = kPresetCount - 1; item >= 1; --item) {
        const Preset& p = kPresets[static_cast<std::size_t>(item)];
        if (preset_too_large(p.width, p.height, screen_width, screen_height))
            choices.item_enabled[static_cast<std::size_t>(item)] = false;
    }
    if (native_choice_offered(screen_width, screen_height)) {
        choices.native_offered = true;
        choices.native_caption = decimal_text(screen_width) + L"x" + decimal_text(screen_height);
    }
    return choices;
}

ScreenChoices prepare_screen(LauncherState& state, System& system) {
    state.screen_width = system.screen_width();
    state.screen_height = system.screen_height();
    ScreenChoices choices = screen_choices(state.screen_width, state.screen_height);
    if (choices.native_offered)
        state.resolution_fragment = startup_default_fragment(state.screen_width, state.screen_height);
    return choices;
}

std::vector<ResolutionChoice> offered_resolutions(int width, int height) {
    const ScreenChoices choices = screen_choices(width, height);
    std::vector<ResolutionChoice> offered;
    for (int i = 0; i < kPresetCount; ++i)
        if (choices.item_enabled[static_cast<std::size_t>(i)])
            offered.push_back({kPresets[static_cast<std::size_t>(i)].caption, preset_fragment(i)});
    if (choices.native_offered) offered.push_back({choices.native_caption, native_click_fragment(width, height)});
    return offered;
}

std::wstring window_startup_fragment(int width, int height) {
    return screen_choices(width, height).native_offered ? startup_default_fragment(width, height)
                                                        : std::wstring();
}

}  // namespace varnhold
