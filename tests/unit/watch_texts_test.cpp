// The watch's tooltip: what is watched and for how long, within what the notification area shows.
#include <gtest/gtest.h>

#include "core/command_line/watch_texts.h"

namespace varnhold {
namespace {

TEST(WatchTexts, DurationsInSecondsThenMinutesThenHours) {
    struct Case {
        std::uint64_t ms;
        Lang lang;
        const wchar_t* text;
    } const cases[] = {
        {0, Lang::English, L"0 s"},          {59999, Lang::English, L"59 s"},
        {60000, Lang::English, L"1 min"},    {3599999, Lang::English, L"59 min"},
        {3600000, Lang::English, L"1 h 0 min"}, {(25 * 60 + 7) * 60000ull, Lang::Italian, L"25 h 7 min"},
    };
    for (const Case& c : cases) EXPECT_EQ(watch_duration_text(c.lang, c.ms), c.text) << c.ms;
}

TEST(WatchTexts, TheTooltipSaysWhatIsWatchedAndForHowLong) {
    WatchSummary one;
    one.names = {L"=AO= Karkand 24/7"};
    one.watching_for_ms = 125000;
    WatchSummary three = one;
    three.names = {L"=AO= Karkand 24/7", L"Second", L"Third"};
    WatchSummary friendly = one;
    friendly.friend_name = L"Bravo";
    WatchSummary verifying = three;
    verifying.phase = WatchPhase::Verifying;
    verifying.started = 1;
    WatchSummary waiting = verifying;
    waiting.phase = WatchPhase::WaitingForGame;
    struct Case {
        const char* name;
        WatchSummary summary;
        Lang lang;
        const wchar_t* tip;
    } const cases[] = {
        {"one server", one, Lang::English, L"Varnhold: watching =AO= Karkand 24/7 for 2 min"},
        {"one server, Italian", one, Lang::Italian, L"Varnhold: sorveglia =AO= Karkand 24/7 da 2 min"},
        {"three servers", three, Lang::English, L"Varnhold: watching =AO= Karkand 24/7 and 2 more for 2 min"},
        {"a friend", friendly, Lang::English, L"Varnhold: joining Bravo when there is room, for 2 min"},
        {"the started one while verifying", verifying, Lang::English,
         L"Varnhold: game started for Second, looking for your name"},
        {"after a lost race", waiting, Lang::English, L"Varnhold: race lost on Second, watching again after the game"},
    };
    for (const Case& c : cases) EXPECT_EQ(watch_tooltip(c.lang, c.summary), c.tip) << c.name;
}

TEST(WatchTexts, ALongNameIsCutSoTheTooltipKeepsTheCountAndTheTime) {
    WatchSummary s;
    s.names = {std::wstring(300, L'N'), L"Other"};
    s.watching_for_ms = 45000;
    for (const Lang lang : {Lang::English, Lang::Italian}) {
        const std::wstring tip = watch_tooltip(lang, s);
        EXPECT_LE(tip.size(), kTooltipLimit);
        const std::wstring end = lang == Lang::English ? L"... and 1 more for 45 s" : L"... e altri 1 da 45 s";
        ASSERT_GE(tip.size(), end.size());
        EXPECT_EQ(tip.substr(tip.size() - end.size()), end) << ::testing::PrintToString(tip);
    }
}

}  // namespace
}  // namespace varnhold
