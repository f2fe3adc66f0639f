#include "ui/server_window.h"

#include <algorithm>
#include <utility>

#include "core/command_line/command_line.h"
#include "core/command_line/play_from_command_line.h"
#include "core/command_line/row_join.h"
#include "core/servers/server_files.h"
#include "core/servers/server_passwords.h"
#include "core/servers/server_rows.h"
#include "core/servers/server_text.h"
#include "core/servers/server_window_settings.h"
#include "core/game/settings_file.h"
#include "ui/common_controls.h"
#include "ui/control_ids.h"
#include "ui/dpi.h"
#include "ui/form/window_text.h"
#include "ui/password_dialog.h"
#include "ui/plain_window.h"
#include "ui/resource_ids.h"
#include "ui/server_refresh.h"
#include "ui/server_window_layout.h"

namespace varnhold::ui {

namespace {

constexpr UINT_PTR kPingTimer = 1;
constexpr UINT kPingEveryMs = 30'000;
constexpr std::uint64_t kRefreshAtMostEveryMs = 10'000;
// A closing window waits this long for its refresh to give up; the refresh promises 200 ms.
constexpr DWORD kCancelWaitMs = 250;

constexpr int kColumnWidths[kServerColumnCount] = {70, 220, 120, 80, 110, 50, 110, 110};

std::uint64_t now_ms() { return GetTickCount64(); }

bool is_checked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

}  // namespace

ServerWindow::ServerWindow(HINSTANCE instance, Platform& platform, LauncherState& state,
                           std::function<LaunchOptions()> options, const ServerExportRequest& sources)
    : instance_(instance),
      platform_(platform),
      state_(state),
      options_(std::move(options)),
      settings_(export_settings(sources)),
      lang_(language_of(state.settings)) {
    // A tile's servers are the window's target choice: the refresh brings every target's,
    // so that another choice needs no new refresh.
    if (settings_.only && settings_.only->kind == RowTarget::Kind::Tile) {
        filters_.target = settings_.only->tile;
        settings_.only.reset();
    }
}

ServerWindow::~ServerWindow() {
    cancel_refresh();
    if (hwnd_) {
        quits_on_close_ = false;
        DestroyWindow(hwnd_);
    }
    if (font_) DeleteObject(font_);
}

bool ServerWindow::create(HWND owner, bool quits_on_close) {
    if (!register_class(instance_,
                        plain_window_class(ids::kServerClass, LoadIconW(instance_, MAKEINTRESOURCEW(IDI_APP)))))
        return false;
    dpi_ = static_cast<int>(dpi_for_system());
    // The choices of the last time; the target is always the one the window was opened for.
    ServerWindowSettings remembered;
    if (!state_.settings_folder.empty())
        remembered = read_server_window_settings(platform_.ports.files, state_.settings_folder);
    sort_ = remembered.sort;
    const std::optional<Target> target = filters_.target;
    filters_ = remembered.filters;
    filters_.search.clear();
    filters_.target = target;
    // Made at its size at once: under Wine every change of a top-level window's size is a
    // round trip to the display, and each one places every control again.
    const bool sized = remembered.width > 0 && remembered.height > 0;
    // Owned by the main window when opened from it, so that it stays above it; alone, a
    // window of the taskbar of its own.
    hwnd_ = CreateWindowExW(WS_EX_CONTROLPARENT | (owner ? 0 : WS_EX_APPWINDOW), ids::kServerClass, L"",
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                            sized ? remembered.width : px(kServerWindowFirstSize.width),
                            sized ? remembered.height : px(kServerWindowFirstSize.height), owner, nullptr, instance_,
                            this);
    if (!hwnd_) return false;
    // comctl32 may still be loading on its own thread: the window was made meanwhile.
    if (!load_common_controls()) {
        // Never shown: nothing to remember of it, and no loop for its closing to end.
        HWND made = hwnd_;
        detach();
        DestroyWindow(made);
        return false;
    }
    quits_on_close_ = quits_on_close;
    create_controls();
    // The buttons are made unchecked: only what is checked is told.
    for (const auto& [id, on] : {std::pair{ids::ServerHideEmpty, filters_.hide_empty},
                                 std::pair{ids::ServerHideFull, filters_.hide_full},
                                 std::pair{ids::ServerHidePassword, filters_.hide_password},
                                 std::pair{ids::ServerNotInstalled, filters_.show_not_installed},
                                 std::pair{ids::ServerAllTab, filters_.tab == ServerTab::All},
                                 std::pair{ids::ServerFavouritesTab, filters_.tab == ServerTab::Favourites},
                                 std::pair{ids::ServerHistoryTab, filters_.tab == ServerTab::History}})
        if (on) CheckDlgButton(hwnd_, id, BST_CHECKED);
    apply_texts();
    // The last good list at once, until the refresh brings a live one.
    if (!state_.settings_folder.empty()) {
        tabs_.favourites = read_favourites(platform_.ports.files, state_.settings_folder);
        tabs_.history = read_history(platform_.ports.files, state_.settings_folder);
        std::string problem;
        std::vector<ServerRow> cached = read_server_cache(platform_.ports.files, state_.settings_folder, &problem);
        // As a refresh gives its rows theirs: a tile's filter and Join need them.
        give_targets(cached, state_.game_folder, platform_.ports.files);
        set_rows(std::move(cached), true);
    } else {
        set_rows({}, true);
    }
    return true;
}

void ServerWindow::show() {
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    UpdateWindow(hwnd_);
    // Activation gave the list the focus, unless the system kept the window in the background.
    HWND focus = GetFocus();
    if (!focus || !IsChild(hwnd_, focus)) SetFocus(child(ids::ServerList));
    SetTimer(hwnd_, kPingTimer, kPingEveryMs, nullptr);
    refresh();
}

void ServerWindow::create_controls() {
    font_ = create_message_font();
    // In tab order.
    struct Child {
        const wchar_t* cls;
        DWORD style;
        DWORD ex_style;
        int id;
    } const children[] = {
        {WC_EDITW, WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, ids::ServerSearch},
        {WC_COMBOBOXW, WS_TABSTOP | WS_GROUP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, ids::ServerTargetChoice},
        {WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, ids::ServerAllTab},
        {WC_BUTTONW, BS_AUTORADIOBUTTON, 0, ids::ServerFavouritesTab},
        {WC_BUTTONW, BS_AUTORADIOBUTTON, 0, ids::ServerHistoryTab},
        {WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, ids::ServerHideEmpty},
        {WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, ids::ServerHideFull},
        {WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, ids::ServerHidePassword},
        {WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, ids::ServerNotInstalled},
        {WC_COMBOBOXW, WS_TABSTOP | WS_GROUP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, ids::ServerProviderChoice},
        {WC_LISTVIEWW,
         WS_TABSTOP | WS_GROUP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE,
         ids::ServerList},
        {WC_STATICW, SS_NOPREFIX | SS_ENDELLIPSIS | WS_GROUP, 0, ids::ServerStatus},
        {WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0, ids::ServerJoin},
        {WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0, ids::ServerRefresh},
        {WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0, ids::ServerStar},
    };
    // Made where they go, with their texts: a control moved or renamed after it is made is
    // another round of messages for each, and under Wine of requests to its server.
    RECT client{};
    GetClientRect(hwnd_, &client);
    laid_out_for_ = {client.right, client.bottom};
    const std::array<PlacedControl, kServerWindowControls> placed =
        server_window_places({client.right, client.bottom}, dpi_);
    for (const Child& c : children) {
        const Rect r =
            std::find_if(placed.begin(), placed.end(), [&](const PlacedControl& p) { return p.id == c.id; })->rect;
        HWND w = CreateWindowExW(c.ex_style, c.cls, initial_text(c.id), WS_CHILD | WS_VISIBLE | c.style, r.left, r.top,
                                 r.width, r.height, hwnd_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance_, nullptr);
        SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    }
    SendMessageW(child(ids::ServerSearch), EM_LIMITTEXT, 64, 0);
    HWND list = child(ids::ServerList);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    for (std::size_t i = 0; i < kServerColumnCount; ++i) {
        const auto c = static_cast<ServerColumn>(i);
        std::wstring title = column_title(c, lang_);
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_FMT;
        column.fmt = c == ServerColumn::Players || c == ServerColumn::Ping ? LVCFMT_RIGHT : LVCFMT_LEFT;
        column.cx = px(kColumnWidths[i]);
        column.pszText = title.data();
        // The first column of a list view is always left aligned: a right-aligned one is
        // inserted after it and never first.
        ListView_InsertColumn(list, static_cast<int>(i), &column);
    }
}

const wchar_t* ServerWindow::initial_text(int id) const {
    switch (id) {
        case ids::ServerHideEmpty: return text(TextId::ServerHideEmpty, lang_);
        case ids::ServerHideFull: return text(TextId::ServerHideFull, lang_);
        case ids::ServerHidePassword: return text(TextId::ServerHidePassword, lang_);
        case ids::ServerNotInstalled: return text(TextId::ServerNotInstalled, lang_);
        case ids::ServerAllTab: return text(TextId::ServerAllServers, lang_);
        case ids::ServerFavouritesTab: return text(TextId::ServerFavourites, lang_);
        case ids::ServerHistoryTab: return text(TextId::ServerHistory, lang_);
        case ids::ServerJoin: return text(TextId::ServerJoin, lang_);
        case ids::ServerRefresh: return text(TextId::ServerRefresh, lang_);
        case ids::ServerStar: return L"\u2606";
        default: return L"";
    }
}

void ServerWindow::apply_texts() {
    updating_ = true;
    SendMessageW(child(ids::ServerSearch), EM_SETCUEBANNER, TRUE,
                 reinterpret_cast<LPARAM>(text(TextId::ServerSearchCue, lang_)));
    HWND choice = child(ids::ServerTargetChoice);
    for (const Tile& t : kTiles)
        SendMessageW(choice, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.title));
    SendMessageW(choice, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text(TextId::ServerWindowAll, lang_)));
    int chosen = static_cast<int>(kTiles.size());
    for (std::size_t i = 0; i < kTiles.size(); ++i)
        if (filters_.target && kTiles[i].target == *filters_.target) chosen = static_cast<int>(i);
    SendMessageW(choice, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    update_title();
    updating_ = false;
}

void ServerWindow::update_title() {
    const std::wstring name = filters_.target ? std::wstring(target_title(*filters_.target))
                              : settings_.only   ? settings_.only->mod
                                                 : std::wstring(text(TextId::ServerWindowAll, lang_));
    SetWindowTextW(hwnd_, fill(text(TextId::ServerWindowTitle, lang_), {name}).c_str());
}

int ServerWindow::px(int v) const { return MulDiv(v, dpi_, 96); }

void ServerWindow::layout() {
    if (!hwnd_) return;
    RECT client{};
    GetClientRect(hwnd_, &client);
    if (client.right == laid_out_for_.cx && client.bottom == laid_out_for_.cy) return;
    laid_out_for_ = {client.right, client.bottom};
    HDWP moves = BeginDeferWindowPos(kServerWindowControls);
    for (const PlacedControl& p : server_window_places({client.right, client.bottom}, dpi_))
        moves = DeferWindowPos(moves, child(p.id), nullptr, p.rect.left, p.rect.top, p.rect.width, p.rect.height,
                               SWP_NOZORDER | SWP_NOACTIVATE);
    EndDeferWindowPos(moves);
}

void ServerWindow::set_rows(std::vector<ServerRow> rows, bool from_cache) {
    show_rows(std::move(rows), from_cache, Scroll::ToSelection);
}

void ServerWindow::show_rows(std::vector<ServerRow> rows, bool from_cache, Scroll scroll) {
    // The selection is read off the rows it was made in, before they go.
    const std::optional<ServerAddress> selected = selected_address();
    rows_ = std::move(rows);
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
    filters_.search = window_text(child(ids::ServerSearch));
    filters_.hide_empty = is_checked(child(ids::ServerHideEmpty));
    filters_.hide_full = is_checked(child(ids::ServerHideFull));
    filters_.hide_password = is_checked(child(ids::ServerHidePassword));
    filters_.show_not_installed = is_checked(child(ids::ServerNotInstalled));
    filters_.tab = is_checked(child(ids::ServerFavouritesTab)) ? ServerTab::Favourites
                   : is_checked(child(ids::ServerHistoryTab)) ? ServerTab::History
                                                               : ServerTab::All;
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
}

void ServerWindow::update_status() {
    status_.shown = shown_.size();
    SetDlgItemTextW(hwnd_, ids::ServerStatus, status_line(status_, lang_).c_str());
    // The star shows whether the selected server is a favourite.
    const int i = selected_index();
    bool favourite = false;
    if (i >= 0)
        for (const ServerAddress& a : tabs_.favourites)
            if (row_has_address(rows_[shown_[static_cast<std::size_t>(i)]], a)) favourite = true;
    SetDlgItemTextW(hwnd_, ids::ServerStar, favourite ? L"\u2605" : L"\u2606");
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
        update_list();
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

void ServerWindow::join_selected() {
    int i = selected_index();
    if (i < 0 && !shown_.empty()) i = 0;
    if (i < 0) return;
    // A copy: the password dialog runs messages, and a refresh ending among them replaces
    // rows_. The join goes to the server the player chose, whatever the list holds by then.
    const ServerRow row = rows_[shown_[static_cast<std::size_t>(i)]];
    const std::wstring problem = join_problem(row, lang_);
    if (!problem.empty()) {
        const ScopedOwner owner(platform_, hwnd_);
        platform_.ports.dialogs.message_box(problem, MessageKind::Error);
        return;
    }
    const LaunchOptions options = options_();
    std::wstring password;
    if (row.password) {
        const auto check = [&](const std::wstring& p) {
            RowJoin join = join_request(row, options, state_.resolution_fragment, p, lang_);
            if (!join.request) return join.problem;
            if (join.request->join) wipe_password(join.request->join->password);
            return std::wstring();
        };
        const ServerAddress address = row_address(row);
        std::wstring offered;
        if (!state_.settings_folder.empty()) {
            bool dropped = false;
            offered = remembered_password(platform_.ports.files, platform_.ports.system, state_.settings_folder,
                                          address, &dropped)
                          .value_or(L"");
            if (dropped) {
                status_.foreign_password_dropped = true;
                update_status();
            }
        }
        auto answer = ask_server_password(instance_, hwnd_, lang_, row.name, offered, check);
        const bool had_offer = !offered.empty();
        wipe_password(offered);
        if (!answer) return;
        password = answer->password;
        wipe_password(answer->password);
        if (!state_.settings_folder.empty()) {
            FileChangeProblem not_remembered = FileChangeProblem::None;
            if (answer->remember &&
                !remember_password(platform_.ports.files, platform_.ports.system, state_.settings_folder, address,
                                   password, &not_remembered))
                // The join goes on: the player is told that next time it will ask again.
                tell_file_problem(TextId::PasswordNotRemembered, not_remembered, kServerPasswordsFile,
                                  kMaxRememberedPasswords);
            else if (!answer->remember && had_offer)
                forget_password(platform_.ports.files, state_.settings_folder, address);
        }
    }
    RowJoin join = join_request(row, options, state_.resolution_fragment, password, lang_);
    wipe_password(password);
    if (!join.request) {
        const ScopedOwner owner(platform_, hwnd_);
        platform_.ports.dialogs.message_box(join.problem, MessageKind::Error);
        return;
    }
    const ScopedOwner owner(platform_, hwnd_);
    // A join that starts the game ends the process; one that starts nothing told why.
    play_from_command_line(state_, *join.request, platform_.ports);
    if (join.request->join) wipe_password(join.request->join->password);
}

void ServerWindow::toggle_favourite() {
    const int i = selected_index();
    if (i < 0 || state_.settings_folder.empty()) return;
    const ServerRow& row = rows_[shown_[static_cast<std::size_t>(i)]];
    if (row.port == 0) return;
    FileChangeProblem problem = FileChangeProblem::None;
    if (auto favourites =
            varnhold::toggle_favourite(platform_.ports.files, state_.settings_folder, row_address(row), &problem))
        tabs_.favourites = std::move(*favourites);
    else
        tell_file_problem(TextId::StarNotChanged, problem, kFavouritesFile, kMaxFavourites);
    update_list();
}

void ServerWindow::tell_file_problem(TextId lead, FileChangeProblem problem, const wchar_t* file,
                                     std::size_t entries) {
    const std::wstring told =
        file_change_problem_text(lead, problem, state_.settings_folder + L"\\" + file, entries, lang_);
    if (told.empty()) return;
    const ScopedOwner owner(platform_, hwnd_);
    platform_.ports.dialogs.message_box(told, MessageKind::Warning);
}

void ServerWindow::command(int id, int code) {
    if (updating_) return;
    switch (id) {
        case ids::ServerSearch:
            if (code == EN_CHANGE) {
                read_filters();
                update_list();
            }
            break;
        case ids::ServerTargetChoice:
            if (code == CBN_SELCHANGE) {
                read_filters();
                update_title();
                update_list();
            }
            break;
        case ids::ServerProviderChoice:
            if (code == CBN_SELCHANGE && !updating_) {
                read_filters();
                update_list();
            }
            break;
        case ids::ServerAllTab:
        case ids::ServerFavouritesTab:
        case ids::ServerHistoryTab:
        case ids::ServerHideEmpty:
        case ids::ServerHideFull:
        case ids::ServerHidePassword:
        case ids::ServerNotInstalled:
            if (code == BN_CLICKED) {
                read_filters();
                update_list();
            }
            break;
        case ids::ServerJoin:
            if (code == BN_CLICKED) join_selected();
            break;
        case ids::ServerRefresh:
            if (code == BN_CLICKED) refresh();
            break;
        case ids::ServerStar:
            if (code == BN_CLICKED) toggle_favourite();
            break;
        case IDCANCEL: DestroyWindow(hwnd_); break;
    }
}

LRESULT ServerWindow::notify(NMHDR& header) {
    if (header.idFrom != static_cast<UINT_PTR>(ids::ServerList)) return 0;
    switch (header.code) {
        case LVN_GETDISPINFOW: {
            auto& info = reinterpret_cast<NMLVDISPINFOW&>(header);
            const auto item = static_cast<std::size_t>(info.item.iItem);
            if ((info.item.mask & LVIF_TEXT) && item < shown_.size() && info.item.cchTextMax > 0) {
                const std::wstring cell =
                    cell_text(rows_[shown_[item]], static_cast<ServerColumn>(info.item.iSubItem), lang_, &providers_);
                const std::size_t n = std::min(cell.size(), static_cast<std::size_t>(info.item.cchTextMax - 1));
                std::copy_n(cell.begin(), n, info.item.pszText);
                info.item.pszText[n] = L'\0';
            }
            return 0;
        }
        case LVN_COLUMNCLICK:
            click_header(static_cast<ServerColumn>(reinterpret_cast<NMLISTVIEW&>(header).iSubItem));
            return 0;
        case LVN_ITEMACTIVATE: join_selected(); return 0;
        case LVN_ITEMCHANGED: update_status(); return 0;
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

bool ServerWindow::dialog_message(MSG& msg) {
    if (!hwnd_ || (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd))) return false;
    if (msg.message == WM_KEYDOWN) {
        const bool control = GetKeyState(VK_CONTROL) < 0;
        const bool in_choice = GetDlgCtrlID(msg.hwnd) == ids::ServerTargetChoice ||
                               GetParent(msg.hwnd) == child(ids::ServerTargetChoice);
        switch (msg.wParam) {
            case VK_F5: refresh(); return true;
            case 'F':
                if (!control) break;
                SetFocus(child(ids::ServerSearch));
                SendMessageW(child(ids::ServerSearch), EM_SETSEL, 0, -1);
                return true;
            case VK_RETURN: {
                // Enter on a button presses it; in the list or the search box it joins.
                const int id = GetDlgCtrlID(msg.hwnd);
                if (id == ids::ServerList || id == ids::ServerSearch || id == ids::ServerJoin) {
                    join_selected();
                    return true;
                }
                break;
            }
            case VK_ESCAPE:
                if (in_choice && SendMessageW(child(ids::ServerTargetChoice), CB_GETDROPPEDSTATE, 0, 0)) break;
                DestroyWindow(hwnd_);
                return true;
            case VK_DOWN:
            case VK_UP:
            case VK_NEXT:
            case VK_PRIOR:
                // From the search box, the arrows move through the rows without leaving it.
                if (GetDlgCtrlID(msg.hwnd) == ids::ServerSearch) {
                    SendMessageW(child(ids::ServerList), WM_KEYDOWN, msg.wParam, msg.lParam);
                    return true;
                }
                break;
        }
    }
    return IsDialogMessageW(hwnd_, &msg) != FALSE;
}

LRESULT ServerWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_SIZE: layout(); return 0;
        case WM_GETMINMAXINFO: {
            auto& info = *reinterpret_cast<MINMAXINFO*>(lparam);
            info.ptMinTrackSize.x = px(kServerWindowLeastSize.width);
            info.ptMinTrackSize.y = px(kServerWindowLeastSize.height);
            return 0;
        }
        case WM_COMMAND: command(LOWORD(wparam), HIWORD(wparam)); return 0;
        case WM_NOTIFY: return notify(*reinterpret_cast<NMHDR*>(lparam));
        case WM_TIMER:
            if (wparam == kPingTimer) requery_shown();
            return 0;
        case kRefreshEnded: refresh_ended(static_cast<std::uintptr_t>(lparam)); return 0;
        case kRefreshRows: refresh_rows(static_cast<std::uintptr_t>(lparam)); return 0;
        case WM_ACTIVATE:
            // As a dialog does: the focus goes back to the control that had it, the list at
            // first. The default handling would give it to the window itself, where no key
            // does anything, and take it from the list on the first show.
            if (LOWORD(wparam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                focus_before_deactivation_ = focus && IsChild(hwnd_, focus) ? focus : nullptr;
                return 0;
            }
            if (HIWORD(wparam)) return 0;  // minimized
            SetFocus(focus_before_deactivation_ && IsWindow(focus_before_deactivation_) &&
                             IsChild(hwnd_, focus_before_deactivation_)
                         ? focus_before_deactivation_
                         : child(ids::ServerList));
            return 0;
        case WM_DESTROY: {
            cancel_refresh();
            if (!state_.settings_folder.empty()) {
                ServerWindowSettings remembered;
                remembered.sort = sort_;
                remembered.filters = filters_;
                remembered.filters.search.clear();
                WINDOWPLACEMENT place{};
                place.length = sizeof place;
                GetWindowPlacement(hwnd_, &place);
                remembered.width = place.rcNormalPosition.right - place.rcNormalPosition.left;
                remembered.height = place.rcNormalPosition.bottom - place.rcNormalPosition.top;
                write_server_window_settings(platform_.ports.files, state_.settings_folder, remembered);
            }
            KillTimer(hwnd_, kPingTimer);
            const bool quits = quits_on_close_;
            HWND owner = GetWindow(hwnd_, GW_OWNER);
            detach();
            if (quits) PostQuitMessage(0);
            if (owner) SetForegroundWindow(owner);
            return 0;
        }
    }
    return DefWindowProcW(hwnd_, message, wparam, lparam);
}

}  // namespace varnhold::ui
