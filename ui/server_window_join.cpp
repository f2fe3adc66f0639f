// Joining the server window's selected row, with its password, and its star, and why a file was not changed.
#include "ui/server_window.h"

#include <utility>

#include "core/command_line/play_from_command_line.h"
#include "core/command_line/row_join.h"
#include "core/servers/server_files.h"
#include "core/servers/server_passwords.h"
#include "ui/password_dialog.h"

namespace varnhold::ui {

void ServerWindow::join_selected() {
    // Among the players found, the selected player's server.
    if (finding_players_) {
        const int f = selected_found();
        if (f >= 0) join_row(found_[static_cast<std::size_t>(f)].row);
        return;
    }
    int i = selected_index();
    if (i < 0 && !shown_.empty()) i = 0;
    if (i < 0) return;
    join_row(shown_[static_cast<std::size_t>(i)]);
}

void ServerWindow::join_row(std::size_t index) {
    // A copy: the password dialog runs messages, and a refresh ending among them replaces
    // rows_. The join goes to the server the player chose, whatever the list holds by then.
    const ServerRow row = rows_[index];
    std::optional<CommandLineRequest> request = request_for_row(row, true);
    if (!request) return;
    const ScopedOwner owner(platform_, hwnd_);
    // A join that starts the game ends the process; one that starts nothing told why.
    play_from_command_line(state_, *request, platform_.ports);
    if (request->join) wipe_password(request->join->password);
}

std::optional<CommandLineRequest> ServerWindow::request_for_row(const ServerRow& row, bool may_ask) {
    const std::wstring problem = join_problem(row, lang_);
    if (!problem.empty()) {
        if (may_ask) {
            const ScopedOwner owner(platform_, hwnd_);
            platform_.ports.dialogs.message_box(problem, MessageKind::Error);
        }
        return std::nullopt;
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
        if (!may_ask) {
            // Nobody to ask: a remembered password that the rule takes, or no join.
            if (offered.empty() || !check(offered).empty()) {
                wipe_password(offered);
                return std::nullopt;
            }
            password = offered;
            wipe_password(offered);
        } else {
            auto answer = ask_server_password(instance_, hwnd_, lang_, row.name, offered, check);
            const bool had_offer = !offered.empty();
            wipe_password(offered);
            if (!answer) return std::nullopt;
            password = answer->password;
            wipe_password(answer->password);
            if (!state_.settings_folder.empty()) {
                FileChangeProblem not_remembered = FileChangeProblem::None;
                if (answer->remember &&
                    !remember_password(platform_.ports.files, platform_.ports.system, state_.settings_folder,
                                       address, password, &not_remembered))
                    // The join goes on: the player is told that next time it will ask again.
                    tell_file_problem(TextId::PasswordNotRemembered, not_remembered, kServerPasswordsFile,
                                      kMaxRememberedPasswords);
                else if (!answer->remember && had_offer)
                    forget_password(platform_.ports.files, state_.settings_folder, address);
            }
        }
    }
    RowJoin join = join_request(row, options, state_.resolution_fragment, password, lang_);
    wipe_password(password);
    if (!join.request) {
        if (may_ask) {
            const ScopedOwner owner(platform_, hwnd_);
            platform_.ports.dialogs.message_box(join.problem, MessageKind::Error);
        }
        return std::nullopt;
    }
    return std::move(join.request);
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

}  // namespace varnhold::ui
