// The server window's rows: the list's cells, the filters and sort, the providers, the status, the refreshes.
#include "ui/server_window.h"

#include <algorithm>
#include <utility>

#include "core/command_line/command_line.h"
#include "core/servers/server_text.h"
#include "ui/common_controls.h"
#include "ui/control_ids.h"
#include "ui/form/window_text.h"
#include "ui/server_refresh.h"

namespace varnhold::ui {

namespace {

constexpr std::uint64_t kRefreshAtMostEveryMs = 10'000;
// A closing window waits this long for its refresh to give up; the refresh promises 200 ms.
constexpr DWORD kCancelWaitMs = 250;

std::uint64_t now_ms() { return GetTickCount64(); }

bool is_checked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

}  // namespace

void ServerWindow::set_rows(std::vector<ServerRow> rows, bool from_cache) {
    show_rows(std::move(rows), from_cache, Scroll::ToSelection);
    friends_pass_ended(from_cache);
}

void ServerWindow::show_rows(std::vector<ServerRow> rows, bool from_cache, Scroll scroll) {
    // The selection is read off the rows it was made in, before they go.
    const std::optional<ServerAddress> selected = selected_address();
    rows_ = std::move(rows);
    find_friends();
    status_.found = rows_.size();
    status_.from_cache = from_cache;
    update_provider_choice();
    update_list(selected, scroll);
}

void ServerWindow::update_provider_choice() {
    if (!hwnd_) return;
    std::vector<std::wstring> names;
    for (const std::size_t i : providers_found(rows_, providers_)) names.push_back(text_from_utf8(providers_[i]));
    if (names != provider_choices_) {
        // Remade only when the providers found change: a list that is open keeps its place.
        provider_choices_ = std::move(names);
        HWND choice = child(ids::ServerProviderChoice);
        const bool was_updating = updating_;
        updating_ = true;
        SendMessageW(choice, CB_RESETCONTENT, 0, 0);
        SendMessageW(choice, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text(TextId::ServerEveryProvider, lang_)));
        int chosen = 0;
        for (std::size_t i = 0; i < provider_choices_.size(); ++i) {
            SendMessageW(choice, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(provider_choices_[i].c_str()));
            if (provider_choices_[i] == provider_chosen_) chosen = static_cast<int>(i) + 1;
        }
        SendMessageW(choice, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
        updating_ = was_updating;
        if (chosen == 0) provider_chosen_.clear();
    }
    // The bits are the refresh's own: the chosen name is looked up again in each refresh's names.
    filters_.providers = 0;
    for (std::size_t i = 0; i < providers_.size() && i < kMaxRefreshMasters; ++i)
        if (!provider_chosen_.empty() && text_from_utf8(providers_[i]) == provider_chosen_)
            filters_.providers |= static_cast<std::uint16_t>(1u << i);
}

std::optional<ServerAddress> ServerWindow::selected_address() const {
    const int i = selected_index();
    if (i < 0) return std::nullopt;
    return row_address(rows_[shown_[static_cast<std::size_t>(i)]]);
}

void ServerWindow::read_filters() {
    const bool players = is_checked(child(ids::ServerPlayersTab));
    if (players != finding_players_) set_finding_players(players);
    // While players are searched for, the search box is theirs, not the servers'.
    filters_.search = finding_players_ ? std::wstring() : window_text(child(ids::ServerSearch));
    filters_.hide_empty = is_checked(child(ids::ServerHideEmpty));
    filters_.hide_full = is_checked(child(ids::ServerHideFull));
    filters_.hide_password = is_checked(child(ids::ServerHidePassword));
    filters_.show_not_installed = is_checked(child(ids::ServerNotInstalled));
    filters_.tab = is_checked(child(ids::ServerFavouritesTab)) ? ServerTab::Favourites
                   : is_checked(child(ids::ServerHistoryTab)) ? ServerTab::History
                   : is_checked(child(ids::ServerFriendsTab)) ? ServerTab::Friends
                                                               : ServerTab::All;
    show_friends_column(filters_.tab == ServerTab::Friends);
    const auto provider = SendMessageW(child(ids::ServerProviderChoice), CB_GETCURSEL, 0, 0);
    provider_chosen_ = provider >= 1 && static_cast<std::size_t>(provider) <= provider_choices_.size()
                           ? provider_choices_[static_cast<std::size_t>(provider) - 1]
                           : std::wstring();
    update_provider_choice();
    const auto chosen = SendMessageW(child(ids::ServerTargetChoice), CB_GETCURSEL, 0, 0);
    if (chosen >= 0 && static_cast<std::size_t>(chosen) < kTiles.size())
        filters_.target = kTiles[static_cast<std::size_t>(chosen)].target;
    else
        filters_.target.reset();
}

void ServerWindow::update_list() { update_list(selected_address(), Scroll::ToSelection); }

void ServerWindow::update_list(const std::optional<ServerAddress>& selected, Scroll scroll) {
    if (!hwnd_) return;
    // The selection follows its server, not its place in the list.
    HWND list = child(ids::ServerList);
    // Where the selected row stood on the screen, to keep it there as rows come and go around it.
    const int top_before = ListView_GetTopIndex(list);
    const int selected_before = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    const int visible = ListView_GetCountPerPage(list);
    const bool selection_on_screen =
        selected_before >= top_before && selected_before < top_before + std::max(visible, 1);
    shown_ = shown_rows(rows_, filters_, sort_, tabs_);
    ListView_SetItemCountEx(list, static_cast<int>(shown_.size()), LVSICF_NOSCROLL);
    int select = shown_.empty() ? -1 : 0;
    if (selected)
        for (std::size_t i = 0; i < shown_.size(); ++i)
            if (row_has_address(rows_[shown_[i]], *selected)) select = static_cast<int>(i);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (select >= 0) {
        ListView_SetItemState(list, select, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        if (scroll == Scroll::ToSelection) ListView_EnsureVisible(list, select, FALSE);
    }
    if (scroll == Scroll::Keep && !shown_.empty()) {
        const int wanted_top = select >= 0 && selection_on_screen ? select - (selected_before - top_before) : top_before;
        const int lines = std::max(wanted_top, 0) - ListView_GetTopIndex(list);
        RECT item{};
        if (lines != 0 && ListView_GetItemRect(list, 0, &item, LVIR_BOUNDS))
            ListView_Scroll(list, 0, lines * (item.bottom - item.top));
    }
    InvalidateRect(list, nullptr, FALSE);
    update_status();
    update_found();
    details_due();
}

void ServerWindow::update_status() {
    status_.shown = shown_.size();
    // The news of the friends first: a long line loses its end, not them.
    // The watch's state before both: it is what the player waits for.
    std::wstring line = status_line(status_, lang_);
    if (!friends_news_.empty()) line = friends_news_ + L" \u00b7 " + line;
    if (!watch_text_.empty()) line = watch_text_ + L" \u00b7 " + line;
    SetDlgItemTextW(hwnd_, ids::ServerStatus, line.c_str());
    // The star shows whether the selected server is a favourite.
    const int i = selected_index();
    bool favourite = false;
    if (i >= 0)
        for (const ServerAddress& a : tabs_.favourites)
            if (row_has_address(rows_[shown_[static_cast<std::size_t>(i)]], a)) favourite = true;
    if (favourite == star_on_) return;
    star_on_ = favourite;
    SetDlgItemTextW(hwnd_, ids::ServerStar, text(favourite ? TextId::ServerStarOn : TextId::ServerStarOff, lang_));
    InvalidateRect(child(ids::ServerStar), nullptr, FALSE);
}

int ServerWindow::selected_index() const {
    if (!hwnd_) return -1;
    const int i = ListView_GetNextItem(child(ids::ServerList), -1, LVNI_SELECTED);
    return i >= 0 && static_cast<std::size_t>(i) < shown_.size() ? i : -1;
}

void ServerWindow::click_header(ServerColumn column) {
    sort_ = sort_after_click(sort_, column);
    update_list();
}

bool ServerWindow::start_job(const std::shared_ptr<RefreshJob>& job) {
    job->place = RefreshPlace{state_.settings_folder, state_.game_folder};
    job->network = platform_.network;
    job->files = &platform_.ports.files;
    job->window = hwnd_;
    if (!RefreshJob::start(job)) return false;
    job_ = job;
    return true;
}

void ServerWindow::refresh() {
    // A refresh running, or one that ended less than 10 s ago, is enough. Asking the shown
    // servers again takes at most a second and a half: the refresh follows it.
    if (job_) {
        if (job_->requery) refresh_after_requery_ = true;
        return;
    }
    if (refreshed_once_ && now_ms() - last_refresh_ms_ < kRefreshAtMostEveryMs) return;
    if (!platform_.network) return;
    auto job = std::make_shared<RefreshJob>();
    job->settings = settings_;
    if (!start_job(job)) return;
    last_refresh_ms_ = now_ms();
    refreshed_once_ = true;
    status_.refreshing = true;
    update_status();
}

void ServerWindow::requery_shown() {
    // Not while a refresh runs: it asks every server anyway.
    if (job_ || !platform_.network) return;
    auto job = std::make_shared<RefreshJob>();
    job->requery = true;
    for (const std::size_t i : shown_) {
        if (rows_[i].query_port == 0) continue;
        job->asked.push_back(rows_[i]);
        job->asked_at.push_back(i);
    }
    if (job->asked.empty()) return;
    start_job(job);
}

void ServerWindow::requery_ended(RefreshJob& done) {
    // The rows may have changed meanwhile (a list the tests set): an answer goes only to the
    // row it was asked for, still in its place.
    if (done.requeried.size() == done.asked.size()) {
        for (std::size_t k = 0; k < done.asked.size(); ++k) {
            const std::size_t i = done.asked_at[k];
            if (i >= rows_.size()) continue;
            const ServerRow& asked = done.asked[k];
            if (rows_[i].ip != asked.ip || rows_[i].port != asked.port || rows_[i].query_port != asked.query_port)
                continue;
            rows_[i] = std::move(done.requeried[k]);
        }
        find_friends();
        update_list();
        friends_pass_ended(false);
    }
    if (refresh_after_requery_) {
        refresh_after_requery_ = false;
        refresh();
    }
}

void ServerWindow::refresh_ended(std::uintptr_t job) {
    if (!job_ || reinterpret_cast<std::uintptr_t>(job_.get()) != job) return;
    const std::shared_ptr<RefreshJob> done = std::move(job_);
    WaitForSingleObject(done->thread, INFINITE);  // it has posted: only its return is left
    CloseHandle(done->thread);
    if (done->requery) {
        requery_ended(*done);
        return;
    }
    status_.refreshing = false;
    status_.asking.clear();
    status_.sources = done->result.sources;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    status_.refreshed = TimeOfDay{now.wHour, now.wMinute};
    // A refresh that found nothing keeps what the window shows.
    if (done->result.any_source_answered || !done->result.rows.empty()) {
        providers_ = std::move(done->result.providers);
        show_rows(std::move(done->result.rows), false, Scroll::Keep);
        friends_pass_ended(false);
    } else {
        update_status();
    }
    last_refresh_ms_ = now_ms();
}

void ServerWindow::refresh_rows(std::uintptr_t job) {
    if (!job_ || reinterpret_cast<std::uintptr_t>(job_.get()) != job || job_->requery) return;
    std::optional<RefreshRows> came = job_->take_rows();
    if (!came) return;
    status_.asking = sources_asked(came->asking, settings_.masters, came->providers, lang_);
    // Until a source has named a server the window keeps what it shows (the last good list).
    if (came->rows.empty()) {
        update_status();
        return;
    }
    providers_ = std::move(came->providers);
    // Where the player has scrolled to, and the server they chose, stay as the rows come.
    show_rows(std::move(came->rows), false, Scroll::Keep);
}

void ServerWindow::cancel_refresh() {
    if (!job_) return;
    const std::shared_ptr<RefreshJob> job = std::move(job_);
    job->cancel = true;
    // The refresh gives up within 200 ms; one that does not is left to end alone, holding
    // its own share of the job.
    WaitForSingleObject(job->thread, kCancelWaitMs);
    CloseHandle(job->thread);
}

LRESULT ServerWindow::notify(NMHDR& header) {
    if (header.idFrom == static_cast<UINT_PTR>(ids::ServerPlayerList)) return notify_players(header);
    if (header.idFrom == static_cast<UINT_PTR>(ids::ServerFoundList)) return notify_found(header);
    if (header.idFrom != static_cast<UINT_PTR>(ids::ServerList)) return 0;
    switch (header.code) {
        case LVN_GETDISPINFOW: {
            auto& info = reinterpret_cast<NMLVDISPINFOW&>(header);
            const auto item = static_cast<std::size_t>(info.item.iItem);
            if ((info.item.mask & LVIF_TEXT) && item < shown_.size() && info.item.cchTextMax > 0 &&
                info.item.iSubItem >= 0) {
                // The friends' column comes after the list's own while the Friends choice shows.
                const std::wstring cell =
                    static_cast<std::size_t>(info.item.iSubItem) >= kServerColumnCount
                        ? friends_cell(shown_[item])
                        : cell_text(rows_[shown_[item]], static_cast<ServerColumn>(info.item.iSubItem), lang_,
                                    &providers_);
                const std::size_t n = std::min(cell.size(), static_cast<std::size_t>(info.item.cchTextMax - 1));
                std::copy_n(cell.begin(), n, info.item.pszText);
                info.item.pszText[n] = L'\0';
            }
            return 0;
        }
        case LVN_COLUMNCLICK: {
            const int column = reinterpret_cast<NMLISTVIEW&>(header).iSubItem;
            if (column >= 0 && static_cast<std::size_t>(column) < kServerColumnCount)
                click_header(static_cast<ServerColumn>(column));
            return 0;
        }
        case LVN_ITEMACTIVATE: join_selected(); return 0;
        case LVN_ITEMCHANGED:
            update_status();
            details_due();
            return 0;
        case NM_CUSTOMDRAW: {
            auto& draw = reinterpret_cast<NMLVCUSTOMDRAW&>(header);
            if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
            if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
                const auto item = static_cast<std::size_t>(draw.nmcd.dwItemSpec);
                // The servers of a modification that is not installed: shown, greyed.
                if (item < shown_.size() && row_not_installed(rows_[shown_[item]]))
                    draw.clrText = GetSysColor(COLOR_GRAYTEXT);
            }
            return CDRF_DODEFAULT;
        }
    }
    return 0;
}

}  // namespace varnhold::ui
