#pragma once
// The texts of a watch away from the window: the notification-area icon's tooltip, which
// says what is watched and for how long, and the durations in it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/language.h"
#include "core/watch/slot_watch.h"

namespace varnhold {

// The longest tooltip the notification area shows, less its ending NUL.
inline constexpr std::size_t kTooltipLimit = 127;

// A duration as the texts give it: seconds under a minute, whole minutes under an hour, then
// hours and minutes.
std::wstring watch_duration_text(Lang lang, std::uint64_t ms);

// What a watch is about, for its tooltip: `names` the watched servers as the player knows
// them (their list names, or their addresses), `started` the one the game was started for.
struct WatchSummary {
    WatchPhase phase = WatchPhase::Watching;
    std::vector<std::wstring> names;
    std::optional<std::size_t> started;
    std::wstring friend_name;
    std::uint64_t watching_for_ms = 0;
};

// At most kTooltipLimit characters: a long server name is cut, and several servers are the
// first and how many more.
std::wstring watch_tooltip(Lang lang, const WatchSummary& summary);

}  // namespace varnhold
