// Resolution presets, the items a screen is too small for, and the native-resolution choice.
#include <gtest/gtest.h>

#include "tests/unit/fakes.h"
#include "core/game/launcher_state.h"
#include "core/game/resolution.h"

namespace varnhold {
namespace {

// Walks the presets by item index, so their order counts as well as their text. The apostrophe at
// the start belongs to the fragment and is compared with the rest.
TEST(ResolutionFragments, PresetItems) {
    const wchar_t* const expected[kPresetCount] = {
        L"' +menu 1 +szx 800 +szy 600",   L"' +menu 1 +szx 1024 +szy 768", L"' +menu 1 +szx 1280 +szy 1024",
        L"' +menu 1 +szx 1440 +szy 900",  L"' +menu 1 +szx 1680 +szy 1050",
    };
    // Kept as literals and not built from the fragments, so that a caption and a size that drift
    // apart are noticed.
    const wchar_t* const captions[kPresetCount] = {L"800x600", L"1024x768", L"1280x1024", L"1440x900",
                                                   L"1680x1050"};
    for (int item = 0; item < kPresetCount; ++item) {
        SCOPED_TRACE(item);
        EXPECT_EQ(preset_fragment(item), expected[item]);
        // Wrapped in a string so that the characters are compared and not two pointers.
        EXPECT_EQ(std::wstring(kPresets[static_cast<std::size_t>(item)].caption), captions[item]);
    }
}

// Both take the screen's own size, but the start-up default also carries "+fullscreen 1", placed
// before the size. A click on the native choice leaves it out.
TEST(ResolutionFragments, NativeClickAndStartUpDefault) {
    EXPECT_EQ(native_click_fragment(1280, 800), L"' +menu 1 +szx 1280 +szy 800");
    EXPECT_EQ(native_click_fragment(3840, 2160), L"' +menu 1 +szx 3840 +szy 2160");
    EXPECT_EQ(startup_default_fragment(1280, 800), L"' +menu 1 +fullscreen 1 +szx 1280 +szy 800");
    EXPECT_EQ(startup_default_fragment(1366, 768), L"' +menu 1 +fullscreen 1 +szx 1366 +szy 768");
}

// A preset as large as the screen still fits: 1024x768 is fine on 1024x768 and too large once
// either side is one pixel short. The sides are not swapped to make it fit, so 1440x900 is refused
// on 1050x1680 although the screen has more pixels.
TEST(Risoluzione, DisablesWhenEitherSideIsLargerThanTheScreen) {
    struct Case {
        int x, y, sw, sh;
        bool disabled;
    } const cases[] = {
        {1024, 768, 1024, 768, false},  {1024, 768, 1023, 768, true},  {1024, 768, 1024, 767, true},
        {1680, 1050, 1920, 1080, false}, {1280, 1024, 1280, 800, true}, {1440, 900, 1050, 1680, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "x" << c.y << " on " << c.sw << "x" << c.sh);
        EXPECT_EQ(preset_too_large(c.x, c.y, c.sw, c.sh), c.disabled);
    }
}

// The five presets and 1280x900, which is no preset but is treated as covered too.
TEST(NativeChoice, NotOfferedOnTheCoveredSizes) {
    const int covered[][2] = {{1680, 1050}, {1440, 900}, {1280, 1024}, {1280, 900}, {1024, 768}, {800, 600}};
    for (const auto& s : covered) {
        SCOPED_TRACE(::testing::Message() << s[0] << "x" << s[1]);
        EXPECT_FALSE(native_choice_offered(s[0], s[1]));
    }
}

// The pair has to match exactly and in order. 1281x1024 and 1680x1051 miss a covered size by one
// pixel, and 1050x1680 is a covered size turned on its side; all three get the native choice.
TEST(NativeChoice, OfferedOnEveryOtherSize) {
    const int others[][2] = {{1280, 800}, {1366, 768}, {1920, 1080}, {1600, 900}, {2560, 1440}, {1050, 1680},
                             {768, 1024}, {1024, 600}, {640, 480},   {1281, 1024}, {1680, 1051}, {900, 1440}};
    for (const auto& s : others) {
        SCOPED_TRACE(::testing::Message() << s[0] << "x" << s[1]);
        EXPECT_TRUE(native_choice_offered(s[0], s[1]));
    }
}

struct ScreenCase {
    int width, height;
    // In the order of the presets, from 800x600 to 1680x1050.
    std::array<bool, kPresetCount> enabled;
    bool native;
    // Compared just when the native choice is offered.
    std::wstring caption;
    // Empty when the native choice is not offered: start-up then sets no resolution of its own.
    std::wstring resolution_args;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScreenCase. Without it a failing case would be printed as raw bytes.
inline void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.width << 'x' << c.height; }

class PrepareScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(PrepareScreen, DisablesItemsAndOffersTheNativeChoice) {
    const ScreenCase& c = GetParam();
    testing::FakeSystem system;
    // The size has to be set before prepare_screen, which asks the system for it and copies it
    // into the state.
    system.width = c.width;
    system.height = c.height;
    LauncherState state;

    const ScreenChoices got = prepare_screen(state, system);

    EXPECT_EQ(state.screen_width, c.width);
    EXPECT_EQ(state.screen_height, c.height);
    EXPECT_EQ(got.item_enabled, c.enabled);
    EXPECT_EQ(got.native_offered, c.native);
    if (c.native) {
        EXPECT_EQ(got.native_caption, c.caption);
    }
    // Checked for all screens, so a covered size also proves that the fragment of a new state is
    // left empty.
    EXPECT_EQ(state.resolution_fragment, c.resolution_args);
}

// On 1280x800 the first two presets fit, 1280x1024 is too tall and the last two are too wide. The
// size is not a covered one, so the native choice appears and its full-screen fragment becomes the
// default.
INSTANTIATE_TEST_SUITE_P(
    Screens, PrepareScreen,
    ::testing::Values(
        ScreenCase{1024, 768, {true, true, false, false, false}, false, L"", L""},
        ScreenCase{1280, 800, {true, true, false, false, false}, true, L"1280x800",
                   L"' +menu 1 +fullscreen 1 +szx 1280 +szy 800"},
        ScreenCase{1680, 1050, {true, true, true, true, true}, false, L"", L""},
        ScreenCase{1920, 1080, {true, true, true, true, true}, true, L"1920x1080",
                   L"' +menu 1 +fullscreen 1 +szx 1920 +szy 1080"},
        ScreenCase{1440, 900, {true, true, false, true, false}, false, L"", L""},
        ScreenCase{1280, 1024, {true, true, true, false, false}, false, L"", L""},
        ScreenCase{1280, 900, {true, true, false, false, false}, false, L"", L""},
        ScreenCase{800, 600, {true, false, false, false, false}, false, L"", L""},
        // Item 0 stays available even on a screen smaller than 800x600.
        ScreenCase{640, 480, {true, false, false, false, false}, true, L"640x480",
                   L"' +menu 1 +fullscreen 1 +szx 640 +szy 480"},
        ScreenCase{1600, 1200, {true, true, true, true, false}, true, L"1600x1200",
                   L"' +menu 1 +fullscreen 1 +szx 1600 +szy 1200"},
        ScreenCase{1050, 1680, {true, true, false, false, false}, true, L"1050x1680",
                   L"' +menu 1 +fullscreen 1 +szx 1050 +szy 1680"}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) {
        // Test names have to be unique and may hold no punctuation, hence the plain "1280x800".
        // Two cases with the same size would clash.
        return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

}  // namespace
}  // namespace varnhold
