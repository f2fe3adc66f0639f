// The watch's notification-area icon: shown while a watch runs, its tooltip kept to what is
// watched, the balloons that tell what the run did, and the menu of the icon. Apart from
// slot_watcher.cpp, which runs the watch and answers its thread, so that each stays one
// thing to read.
#include "ui/slot_watcher_impl.h"

#include "common/system_library.h"
#include "core/command_line/watch_texts.h"
#include "core/language.h"
#include "core/text.h"
#include "ui/resource_ids.h"

namespace varnhold::ui {

namespace {

constexpr UINT kIconId = 1;
constexpr int kMenuCancel = 1;
constexpr int kMenuOpenServers = 2;

void copy_text(wchar_t* to, std::size_t size, const std::wstring& text) {
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    for (std::size_t i = 0; i < n; ++i) to[i] = text[i];
    to[n] = L'\0';
}

}  // namespace

void SlotWatcher::Impl::tell(const WatchAction& action, const WatchSnapshot& snapshot) {
    const std::wstring name = name_of(action.server, snapshot);
    switch (action.kind) {
        case WatchAction::Kind::Alert:
            balloon(fill(text(TextId::TrayAlert, lang), {name}));
            MessageBeep(MB_ICONASTERISK);
            if (observer) platform.flash_window(observer);
            break;
        case WatchAction::Kind::Joined:
            balloon(fill(text(TextId::TrayJoined, lang), {decimal_text(action.seconds)}));
            break;
        case WatchAction::Kind::LostRace:
            balloon(fill(text(TextId::TrayLostRace, lang), {name, decimal_text(snapshot.settings.verify_seconds)}));
            break;
        case WatchAction::Kind::Rearmed: balloon(fill(text(TextId::TrayRearmed, lang), {name})); break;
        case WatchAction::Kind::Unchecked: balloon(fill(text(TextId::TrayUnchecked, lang), {name})); break;
        case WatchAction::Kind::Ended:
            switch (snapshot.end) {
                case WatchEnd::NickSeen: {
                    // The server the name was seen on is not told: the first watched stands for it.
                    std::wstring where = name_of(action.server, snapshot);
                    balloon(fill(text(TextId::TrayNickSeen, lang), {where}));
                    break;
                }
                case WatchEnd::GameStartedElsewhere: balloon(text(TextId::TrayGameElsewhere, lang)); break;
                // The player's own Cancel needs no word, and a refused start had its box.
                case WatchEnd::ByPlayer:
                case WatchEnd::StartFailed:
                case WatchEnd::None: break;
            }
            break;
        case WatchAction::Kind::None:
        case WatchAction::Kind::StartGame: break;
    }
}

NOTIFYICONDATAW SlotWatcher::Impl::icon_data() const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = hwnd_;
    data.uID = kIconId;
    return data;
}

void SlotWatcher::Impl::show_icon() {
    // Looked up now, not imported: the exe's imports stay those of a run without a watch.
    if (!notify_icon) notify_icon = system_function<NotifyIconFn>(L"shell32.dll", "Shell_NotifyIconW");
    tooltip.clear();
    if (!notify_icon) {
        update_tooltip();
        return;
    }
    NOTIFYICONDATAW data = icon_data();
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kTrayMessage;
    data.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                               LR_SHARED));
    copy_text(data.szTip, sizeof data.szTip / sizeof data.szTip[0], L"Varnhold");
    if (icon_shown) notify_icon(NIM_DELETE, &data);
    icon_shown = notify_icon(NIM_ADD, &data) != FALSE;
    if (!icon_shown) {
        update_tooltip();
        return;
    }
    // The menu key and Shift+F10 on the icon send WM_CONTEXTMENU, Enter and Space NIN_KEYSELECT.
    data.uVersion = NOTIFYICON_VERSION;
    icon_versioned = notify_icon(NIM_SETVERSION, &data) != FALSE;
    update_tooltip();
}

void SlotWatcher::Impl::update_tooltip() {
    WatchSummary summary;
    summary.phase = shown.phase;
    for (const WatchSnapshot::Server& s : shown.servers) summary.names.push_back(name_of(s));
    summary.started = shown.started_server;
    summary.friend_name = friend_name;
    summary.watching_for_ms = shown.watching_for_ms;
    const std::wstring tip = watch_tooltip(lang, summary);
    if (tip == tooltip) return;
    tooltip = tip;
    if (!icon_shown) return;
    NOTIFYICONDATAW data = icon_data();
    data.uFlags = NIF_TIP;
    copy_text(data.szTip, sizeof data.szTip / sizeof data.szTip[0], tip);
    notify_icon(NIM_MODIFY, &data);
}

void SlotWatcher::Impl::balloon(const std::wstring& said) {
    if (!icon_shown) return;
    balloon_at = GetTickCount64();
    NOTIFYICONDATAW data = icon_data();
    data.uFlags = NIF_INFO;
    copy_text(data.szInfo, sizeof data.szInfo / sizeof data.szInfo[0], said);
    copy_text(data.szInfoTitle, sizeof data.szInfoTitle / sizeof data.szInfoTitle[0], L"Varnhold");
    data.dwInfoFlags = NIIF_INFO;
    notify_icon(NIM_MODIFY, &data);
}

void SlotWatcher::Impl::remove_icon() {
    if (!icon_shown || !notify_icon) return;
    NOTIFYICONDATAW data = icon_data();
    notify_icon(NIM_DELETE, &data);
    icon_shown = false;
}

void SlotWatcher::Impl::menu() {
    HMENU popup = CreatePopupMenu();
    if (!popup) return;
    AppendMenuW(popup, MF_STRING | (on ? 0 : MF_GRAYED), kMenuCancel, text(TextId::TrayMenuCancel, lang));
    if (open_servers) AppendMenuW(popup, MF_STRING, kMenuOpenServers, text(TextId::TrayMenuOpenServers, lang));
    POINT at{};
    GetCursorPos(&at);
    // The menu closes when the player clicks elsewhere only when its window is in front.
    SetForegroundWindow(hwnd_);
    const int chosen =
        static_cast<int>(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, hwnd_,
                                        nullptr));
    PostMessageW(hwnd_, WM_NULL, 0, 0);
    DestroyMenu(popup);
    if (chosen == kMenuCancel) {
        cancel_watch();
    } else if (chosen == kMenuOpenServers && open_servers) {
        open_servers();
    }
}

}  // namespace varnhold::ui
