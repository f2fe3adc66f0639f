#include "core/command_line/watch_texts.h"

#include "core/text.h"

namespace varnhold {

std::wstring watch_duration_text(Lang lang, std::uint64_t ms) {
    const std::uint64_t seconds = ms / 1000;
    if (seconds < 60) return fill(text(TextId::TraySeconds, lang), {decimal_text(seconds)});
    const std::uint64_t minutes = seconds / 60;
    if (minutes < 60) return fill(text(TextId::TrayMinutes, lang), {decimal_text(minutes)});
    return fill(text(TextId::TrayHours, lang), {decimal_text(minutes / 60), decimal_text(minutes % 60)});
}

namespace {

// A name cut to `limit` characters, an ellipsis in place of the rest.
std::wstring cut(const std::wstring& name, std::size_t limit) {
    if (name.size() <= limit) return name;
    return name.substr(0, limit > 3 ? limit - 3 : 0) + L"...";
}

std::wstring filled(TextId id, Lang lang, const std::wstring& what, const std::wstring& duration) {
    return fill(text(id, lang), {what, duration});
}

}  // namespace

std::wstring watch_tooltip(Lang lang, const WatchSummary& s) {
    const std::wstring duration = watch_duration_text(lang, s.watching_for_ms);
    TextId id = TextId::TrayTipWatching;
    std::wstring what;
    std::size_t more = 0;
    if (s.phase == WatchPhase::Verifying || s.phase == WatchPhase::WaitingForGame) {
        id = s.phase == WatchPhase::Verifying ? TextId::TrayTipVerifying : TextId::TrayTipWaitingForGame;
        if (s.started && *s.started < s.names.size()) what = s.names[*s.started];
    } else if (!s.friend_name.empty()) {
        id = TextId::TrayTipFriend;
        what = s.friend_name;
    } else if (!s.names.empty()) {
        what = s.names.front();
        more = s.names.size() - 1;
    }
    // The room the name has: what the text takes without it, the count of the others included.
    const std::wstring count = decimal_text(more);
    const std::wstring frame = more ? fill(text(TextId::TrayTipMore, lang), {L"", count}) : std::wstring();
    const std::size_t without = filled(id, lang, frame, duration).size();
    const std::size_t room = without < kTooltipLimit ? kTooltipLimit - without : 0;
    what = cut(what, room);
    if (more) what = fill(text(TextId::TrayTipMore, lang), {what, count});
    return cut(filled(id, lang, what, duration), kTooltipLimit);
}

}  // namespace varnhold
