#pragma once
// What the cases expect to see, shared by several areas: the main window, the settings
// file's bytes, the game started as the stub recorded it, and the folder warning and
// browser with their texts.
#include <windows.h>

#include <optional>
#include <string>

#include "tests/e2e/case.h"
#include "tests/e2e/launcher_process.h"
#include "tests/e2e/machine.h"
#include "tests/e2e/window_watch.h"

namespace varnhold::e2e {

// A game folder and settings that know it, in English: a start-up with no question.
// Returns the settings' bytes.
std::string lay_out_player(Context& c);

// Waits for the main window; fails the case when it does not come.
HWND expect_main_window(Context& c, WindowWatch& watch);

// Expects the settings file to hold exactly `expected`.
void expect_settings(Context& c, const std::wstring& what, const std::string& expected);

// Two paths naming the same place: full forms, doubled separators and a trailing
// separator (except a drive root's) do not count.
bool same_path(const std::wstring& a, const std::wstring& b);

// The parameters the game received: what follows the program name, less the one blank
// that separates them from it.
std::wstring received_arguments(const StubStart& s);

// After a tile click: the launcher ends with code 0 and the stub recorded one start of
// `program` in the game folder with exactly `arguments`.
void expect_game_started(Context& c, Launcher& launcher, const std::wstring& what, const std::wstring& program,
                         const std::wstring& arguments);

// Watches the launcher's windows until it ends by itself (or the wait runs out), so that
// any window it shows on the way is seen. Returns its exit code.
std::optional<DWORD> watch_until_exit(Launcher& launcher, WindowWatch& watch);

void expect_no_main_window(Context& c, const WindowWatch& watch);

// A start-up that the registry value's wrong type abandons, for a run with no window to
// open: the error box names InstallDir, and once it is dismissed the launcher ends with a
// code other than 0.
void expect_install_dir_error_then_exit(Context& c, Launcher& launcher, WindowWatch& watch);

// The profiles folder is the case's to make: one that is there already (Wine may link
// Documents to a real home folder) is a player's, and no case overwrites it.
void start_without_profiles(Context& c);

// Nothing was started, copied or written: no game start, the archives and the settings as
// they were.
void expect_nothing_started(Context& c, const std::string& settings_before);

std::wstring stock_archive(const Context& c);
std::wstring backup_archive(const Context& c);

// The folder warning, the browser's prompt and the closing message, in both languages.
extern const wchar_t kWarningEn[];
extern const wchar_t kWarningIt[];
extern const wchar_t kPromptEn[];
extern const wchar_t kPromptIt[];
extern const wchar_t kClosingEn[];
extern const wchar_t kClosingIt[];

// Expects the folder warning, then the folder browser; returns the browser.
HWND expect_warning_then_browser(Context& c, WindowWatch& watch, const wchar_t* warning, const wchar_t* prompt);

}  // namespace varnhold::e2e
