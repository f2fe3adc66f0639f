// Start-up: the game folder from the registry, the settings file or the folder browser, and
// the errors when the registry value or the settings file cannot be used.
#include <windows.h>

#include <shlobj.h>

#include <cwctype>
#include <string>

#include "ui/control_ids.h"
#include "tests/e2e/case.h"
#include "tests/e2e/expect.h"
#include "tests/e2e/input.h"
#include "tests/e2e/machine.h"
#include "tests/e2e/player.h"
#include "tests/e2e/window_watch.h"
#include "tests/support/utf8.h"
#include "tests/support/window_text.h"

namespace varnhold::e2e {

using namespace varnhold::testing;

namespace {

// True when `text` holds `number` not run together with other digits.
bool has_number(const std::wstring& text, const std::wstring& number) {
    for (std::size_t at = text.find(number); at != std::wstring::npos; at = text.find(number, at + 1)) {
        const bool before = at > 0 && iswdigit(text[at - 1]);
        const bool after = at + number.size() < text.size() && iswdigit(text[at + number.size()]);
        if (!before && !after) return true;
    }
    return false;
}

}  // namespace

// With a registry value and no settings file: the file is made with the folder and no
// language, the language dialog comes, and no folder is asked for.
E2E_CASE(startup, registry_first_run) {
    set_install_dir(c.game);
    Launcher launcher(c.paths.launcher);
    WindowWatch watch(launcher);
    HWND dialog = watch.wait_class(ids::kLanguageClass);
    c.check.require(dialog != nullptr, L"the language dialog appears", L"windows seen: " + watch.seen_text());
    c.check.equal(L"the first window shown is the language dialog", L"TForm2",
                  watch.seen().empty() ? L"" : watch.seen().front());
    expect_settings(c, L"while the language dialog is open", record("C:\\game", ""));

    click_control(control(dialog, ids::LanguageOk));  // OK with "Inglese"
    HWND main = expect_main_window(c, watch);
    c.check.that(!watch.saw(L"folder browser") && !watch.saw(L"message box"),
                 L"no warning and no folder browser", L"windows seen: " + watch.seen_text());
    expect_settings(c, L"after choosing Inglese", record("C:\\game", "en"));
    close_main_window(c, launcher, main);
    expect_settings(c, L"after closing", record("C:\\game", "en"));
    c.check.that(!file_exists(c.stub_log()), L"closing the main window starts no game");
}

// The registry folder replaces a different stored one; the stored language survives.
E2E_CASE(startup, registry_replaces_stored_folder) {
    set_install_dir(c.game);
    write_settings(record("C:\\elsewhere\\bf2", "it"));
    Launcher launcher(c.paths.launcher);
    WindowWatch watch(launcher);
    HWND main = expect_main_window(c, watch);
    c.check.that(!watch.saw(L"TForm2"), L"no language dialog with a stored language",
                 L"windows seen: " + watch.seen_text());
    // The stored record is re-read before the folder is set: bytes of the old, longer path
    // past the new length stay as they were.
    std::string expected = record("C:\\elsewhere\\bf2", "it");
    expected[0] = 7;
    expected.replace(1, 7, "C:\\game");
    expect_settings(c, L"after start-up", expected);
    close_main_window(c, launcher, main);
}

// No registry value, a stored folder: no dialog at all, the main window opens.
E2E_CASE(startup, stored_folder) {
    const std::string stored = record(narrow(c.game), "en");
    write_settings(stored);
    Launcher launcher(c.paths.launcher);
    WindowWatch watch(launcher);
    HWND main = expect_main_window(c, watch);
    c.check.equal(L"windows seen before the main window", L"TForm1", watch.seen_text());
    c.check.equal(L"main window caption", L"Varnhold", text_of(main));
    close_main_window(c, launcher, main);
    expect_settings(c, L"after closing", stored);
}

// No registry value and no stored folder; the user cancels the folder browser.
E2E_CASE(startup, no_folder_cancel) {
    struct Row {
        const char* language;
        const wchar_t* warning;
        const wchar_t* prompt;
        const wchar_t* closing;
    };
    const Row rows[] = {
        {"en", kWarningEn, kPromptEn, kClosingEn},
        {"it", kWarningIt, kPromptIt, kClosingIt},
    };
    for (const Row& row : rows) {
        run_row(L"stored language " + from_utf8(row.language), [&] {
            const std::string stored = record("", row.language);
            write_settings(stored);
            Launcher launcher(c.paths.launcher);
            WindowWatch watch(launcher);
            HWND browser = expect_warning_then_browser(c, watch, row.warning, row.prompt);
            cancel_browser(c, browser);
            HWND box = watch.wait_message_box();
            c.check.require(box != nullptr, L"an error box follows the cancel", L"windows seen: " + watch.seen_text());
            c.check.equal(L"closing text", row.closing, message_text(box));
            dismiss_message_box(c, box);
            const auto code = launcher.wait_exit(kExitWait);
            c.check.that(code.has_value(), L"the launcher ends after the closing message");
            if (code) c.check.equal(L"exit code after cancelling", 0, *code);
            c.check.that(!watch.saw(L"TForm1"), L"the main window never shows", L"windows seen: " + watch.seen_text());
            expect_settings(c, L"after cancelling, nothing saved", stored);
        });
    }
}

// A registry value that is not text: an error naming the value and its type, the rest of
// the start-up is skipped (no language dialog even with no language stored, no texts
// applied, no backup, no settings file made or changed), and the main window still opens.
// The values hold the game folder in their own way, so a reader that ignored the type
// would find a folder.
E2E_CASE(startup, registry_wrong_type) {
    enum class Stored { None, NoLanguage, Italian };
    struct Row {
        const wchar_t* name;
        DWORD type;
        std::string data;
        Stored stored;
    };
    const DWORD number = 42;
    const std::wstring multi = L"C:\\game" + std::wstring(2, L'\0');
    const std::string as_dword(reinterpret_cast<const char*>(&number), sizeof number);
    const std::string as_binary = "C:\\game";
    const std::string as_multi(reinterpret_cast<const char*>(multi.data()), multi.size() * sizeof(wchar_t));
    const Row rows[] = {
        {L"REG_DWORD, no settings file", REG_DWORD, as_dword, Stored::None},
        {L"REG_DWORD, no language stored", REG_DWORD, as_dword, Stored::NoLanguage},
        {L"REG_BINARY, no settings file", REG_BINARY, as_binary, Stored::None},
        {L"REG_BINARY, Italian stored", REG_BINARY, as_binary, Stored::Italian},
        {L"REG_MULTI_SZ, no settings file", REG_MULTI_SZ, as_multi, Stored::None},
        {L"REG_MULTI_SZ, no language stored", REG_MULTI_SZ, as_multi, Stored::NoLanguage},
    };
    for (const Row& row : rows) {
        run_row(row.name, [&] {
            reset_machine(c.game);
            lay_out_game(c.paths, c.game);
            set_install_dir_raw(row.type, row.data.data(), static_cast<DWORD>(row.data.size()));
            std::string stored;
            if (row.stored != Stored::None) {
                stored = record(narrow(c.game), row.stored == Stored::Italian ? "it" : "") + "bytes after the record";
                write_settings(stored);
            }
            Launcher launcher(c.paths.launcher);
            WindowWatch watch(launcher);
            HWND box = watch.wait_message_box();
            c.check.require(box != nullptr, L"an error box appears", L"windows seen: " + watch.seen_text());
            const std::wstring text = message_text(box);
            c.check.that(text.find(L"InstallDir") != std::wstring::npos, L"the error names the value InstallDir",
                         L"text: " + shown(text));
            c.check.that(text.find(std::wstring(L"HKEY_LOCAL_MACHINE\\") + kGameKey) != std::wstring::npos,
                         L"the error names the registry key", L"text: " + shown(text));
            c.check.that(has_number(text, std::to_wstring(row.type)),
                         L"the error gives the type number " + std::to_wstring(row.type), L"text: " + shown(text));
            c.check.that(!watch.saw(L"TForm2") && !watch.saw(L"TForm1"), L"the error comes first",
                         L"windows seen: " + watch.seen_text());
            dismiss_message_box(c, box);
            HWND main = expect_main_window(c, watch);
            c.check.that(!watch.saw(L"TForm2") && !watch.saw(L"folder browser"),
                         L"no language dialog and no folder browser after the error",
                         L"windows seen: " + watch.seen_text());
            if (row.stored == Stored::Italian) {
                unfold(c, main);
                c.check.equal(L"WindowedLabel keeps its designed text (the language is never applied)", L"Windowed mode",
                              text_of(control(main, ids::WindowedLabel)));
            }
            close_main_window(c, launcher, main);
            if (row.stored == Stored::None) {
                c.check.that(!file_exists(settings_file()), L"no settings file is made", settings_file());
            } else {
                c.check.equal_bytes(L"the settings file is left as it was", stored, settings_bytes());
                c.check.that(!file_exists(backup_archive(c)), L"the backup step is skipped too",
                             backup_archive(c) + L" exists");
            }
        });
    }
}

// A registry folder longer than 100 characters is stored as its first 100.
E2E_CASE(startup, long_registry_folder) {
    const std::wstring folder = L"C:\\" + std::wstring(117, L'v');  // 120 characters
    set_install_dir(folder);
    Launcher launcher(c.paths.launcher);
    WindowWatch watch(launcher);
    HWND dialog = watch.wait_class(ids::kLanguageClass);
    c.check.require(dialog != nullptr, L"the language dialog appears", L"windows seen: " + watch.seen_text());
    expect_settings(c, L"with a 120-character registry folder", record(narrow(folder.substr(0, 100)), ""));
    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    HWND main = expect_main_window(c, watch);
    close_main_window(c, launcher, main);
}

// InstallDir in the other shapes a registry text can take. The record keeps the first
// 100 characters, but the start-up and the launch use the folder as read.
E2E_CASE(startup, registry_folder_forms) {
    const std::wstring game = c.game;

    run_row(L"5000 characters", [&] {
        reset_machine(game);
        const std::wstring folder = L"C:\\" + std::wstring(4997, L'w');
        set_install_dir(folder);
        const auto shape = install_dir_shape();
        c.check.require(shape && shape->first == REG_SZ && shape->second == 5001 * sizeof(wchar_t),
                        L"InstallDir holds 5000 characters and the NUL");
        Launcher launcher(c.paths.launcher);
        WindowWatch watch(launcher);
        HWND dialog = watch.wait_class(ids::kLanguageClass);
        c.check.require(dialog != nullptr, L"the language dialog appears", L"windows seen: " + watch.seen_text());
        expect_settings(c, L"with a 5000-character registry folder", record(narrow(folder.substr(0, 100)), ""));
        PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        HWND main = expect_main_window(c, watch);
        c.check.that(!watch.saw(L"message box") && !watch.saw(L"folder browser"), L"no error and no folder browser",
                     L"windows seen: " + watch.seen_text());
        close_main_window(c, launcher, main);
        expect_settings(c, L"after closing", record(narrow(folder.substr(0, 100)), ""));
    });

    // The terminator is the writer's business; the text ends where the data ends.
    run_row(L"stored without its terminating NUL", [&] {
        reset_machine(game);
        lay_out_game(c.paths, game);
        write_settings(record("", "en"));
        // The system adds the NUL a writer forgot when one follows the counted text in its
        // buffer; with other characters there, the value is stored as counted.
        const std::wstring buffer = game + L"JUNK";
        set_install_dir_raw(REG_SZ, buffer.data(), static_cast<DWORD>(game.size() * sizeof(wchar_t)));
        const auto shape = install_dir_shape();
        c.check.require(shape && shape->first == REG_SZ && shape->second == game.size() * sizeof(wchar_t),
                        L"InstallDir holds " + std::to_wstring(game.size()) + L" characters and no NUL",
                        shape ? L"it holds " + std::to_wstring(shape->second) + L" bytes" : L"no value");
        Launcher launcher(c.paths.launcher);
        WindowWatch watch(launcher);
        HWND main = expect_main_window(c, watch);
        c.check.equal(L"windows seen before the main window", L"TForm1", watch.seen_text());
        expect_settings(c, L"the folder is stored as registered", record(narrow(game), "en"));
        click_area(main, kStockGameTile);
        expect_game_started(c, launcher, L"stock game", L"bf2.exe", L" +fullscreen 1'");
    });

    // An expandable string counts as text (no error about its type) and is taken as stored:
    // "%SystemDrive%\game" unexpanded names no folder in full, so the player is asked for
    // the folder, and C:\game, where it would lead if it were expanded, is never used.
    run_row(L"REG_EXPAND_SZ is not expanded", [&] {
        reset_machine(game);
        lay_out_game(c.paths, game);
        write_settings(record("", "en"));
        const std::wstring folder = L"%SystemDrive%\\game";
        set_install_dir_raw(REG_EXPAND_SZ, folder.c_str(), static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
        Launcher launcher(c.paths.launcher);
        WindowWatch watch(launcher);
        HWND browser = expect_warning_then_browser(c, watch, kWarningEn, kPromptEn);
        expect_settings(c, L"nothing is stored from the unexpanded value", record("", "en"));
        c.check.that(!file_exists(backup_archive(c)), L"no backup is made in C:\\game",
                     L"the backup step used the expanded folder");
        cancel_browser(c, browser);
        HWND box = watch.wait_message_box();
        c.check.require(box != nullptr, L"an error box follows the cancel", L"windows seen: " + watch.seen_text());
        dismiss_message_box(c, box);
        c.check.that(launcher.wait_exit(10000).has_value(), L"the launcher ends after the closing box");
    });

    // Longer than the record, short enough for every path under it to stay below MAX_PATH.
    const std::wstring long_game = L"C:\\" + std::wstring(147, L'f');
    run_row(L"150 characters, launched from the whole folder", [&] {
        reset_machine(game);
        c.game = long_game;
        lay_out_game(c.paths, c.game);
        write_settings(record("", "en"));
        set_install_dir(c.game);
        Launcher launcher(c.paths.launcher);
        WindowWatch watch(launcher);
        HWND main = expect_main_window(c, watch);
        c.check.equal(L"windows seen before the main window", L"TForm1", watch.seen_text());
        expect_settings(c, L"the first 100 characters are stored", record(narrow(c.game.substr(0, 100)), "en"));
        c.check.equal_bytes(L"the backup is made in the whole folder", kStock, file_or_missing(backup_archive(c)));
        click_area(main, kProjectRealityTile);
        expect_game_started(c, launcher, L"Project Reality", L"pr.exe", L" +modPath mods/pr +restart 1 +fullscreen 1'");
        c.check.equal_bytes(L"stock archive", kPrArchive, file_or_missing(stock_archive(c)));
    });
    delete_tree(long_game);
    c.game = game;
}

namespace {

// Sends the browser to `folder` (BFFM_SETSELECTIONW needs the text inside the launcher's
// own memory) and confirms with a click on OK.
void choose_in_browser(Context& c, const Launcher& launcher, HWND browser, const std::wstring& folder) {
    const SIZE_T bytes = (folder.size() + 1) * sizeof(wchar_t);
    void* remote = VirtualAllocEx(launcher.process(), nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    c.check.require(remote != nullptr, L"room for the folder text in the launcher's memory");
    WriteProcessMemory(launcher.process(), remote, folder.c_str(), bytes, nullptr);
    SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(remote));
    HWND ok = visible_button(browser, IDOK);
    c.check.require(ok != nullptr && IsWindowEnabled(ok), L"the folder browser's OK button is usable");
    click_control(ok);
}

}  // namespace

E2E_CASE(startup, no_folder_choose) {
    lay_out_game(c.paths, c.game);
    write_settings(record("", "en"));
    Launcher launcher(c.paths.launcher);
    WindowWatch watch(launcher);
    HWND browser = expect_warning_then_browser(c, watch, kWarningEn, kPromptEn);
    choose_in_browser(c, launcher, browser, c.game);
    HWND main = expect_main_window(c, watch);
    expect_settings(c, L"after choosing " + c.game, record(narrow(c.game), "en"));
    // The chosen folder is the one the launch uses.
    click_area(main, kStockGameTile);
    expect_game_started(c, launcher, L"stock game after choosing the folder", L"bf2.exe", L" +fullscreen 1'");
}

// A registry value that names the folder only relative to the current one ("Games\BF2")
// would start whatever bf2.exe lies under the folder Varnhold was started from: it counts
// as no value, the player is asked, and the chosen folder is the one launched from.
E2E_CASE(startup, relative_registry_folder) {
    lay_out_game(c.paths, c.game);
    write_settings(record("", "en"));
    set_install_dir(L"game");
    Launcher launcher(c.paths.launcher);
    WindowWatch watch(launcher);
    HWND browser = expect_warning_then_browser(c, watch, kWarningEn, kPromptEn);
    choose_in_browser(c, launcher, browser, c.game);
    HWND main = expect_main_window(c, watch);
    expect_settings(c, L"only the chosen folder is stored", record(narrow(c.game), "en"));
    click_area(main, kStockGameTile);
    expect_game_started(c, launcher, L"stock game from the chosen folder", L"bf2.exe", L" +fullscreen 1'");
}

// A settings file shorter than a record: an error naming the file and code 100, then the
// main window still opens. With the registry value the read fails in the registry step,
// without it in the load step.
E2E_CASE(startup, short_settings_file) {
    for (bool registry : {false, true}) {
        run_row(registry ? L"with the registry value" : L"without the registry value", [&] {
            if (registry) set_install_dir(c.game);
            else remove_install_dir();
            const std::string short_file = record("C:\\game", "en").substr(0, 50);
            write_settings(short_file);
            Launcher launcher(c.paths.launcher);
            WindowWatch watch(launcher);
            HWND box = watch.wait_message_box();
            c.check.require(box != nullptr, L"an error box appears", L"windows seen: " + watch.seen_text());
            const std::wstring text = message_text(box);
            c.check.that(text.find(settings_file()) != std::wstring::npos, L"the error names the settings file",
                         L"text: " + shown(text));
            c.check.that(has_number(text, L"100"), L"the error gives code 100", L"text: " + shown(text));
            c.check.that(!watch.saw(L"TForm2") && !watch.saw(L"TForm1"),
                         L"the error comes first; no language dialog", L"windows seen: " + watch.seen_text());
            dismiss_message_box(c, box);
            HWND main = expect_main_window(c, watch);
            c.check.that(!watch.saw(L"folder browser"), L"no folder browser after the error");
            close_main_window(c, launcher, main);
            c.check.equal_bytes(L"the short file is left as it was", short_file, settings_bytes());
        });
    }
}

namespace {

// Expects the start-up error box about the settings file: it names the file and gives
// `code`; after OK the main window opens all the same, with nothing else asked.
HWND expect_settings_error_then_main(Context& c, WindowWatch& watch, DWORD code) {
    HWND box = watch.wait_message_box();
    c.check.require(box != nullptr, L"an error box appears", L"windows seen: " + watch.seen_text());
    const std::wstring text = message_text(box);
    c.check.that(text.find(settings_file()) != std::wstring::npos, L"the error names the settings file",
                 L"text: " + shown(text));
    c.check.that(has_number(text, std::to_wstring(code)), L"the error gives code " + std::to_wstring(code),
                 L"text: " + shown(text));
    c.check.that(!watch.saw(L"TForm2") && !watch.saw(L"TForm1"), L"the error comes first; no language dialog",
                 L"windows seen: " + watch.seen_text());
    dismiss_message_box(c, box);
    HWND main = expect_main_window(c, watch);
    c.check.that(!watch.saw(L"TForm2") && !watch.saw(L"folder browser"),
                 L"no language dialog and no folder browser after the error", L"windows seen: " + watch.seen_text());
    return main;
}

}  // namespace

// The settings file held open by another program that shares nothing: the open fails with
// a sharing violation (32), in the registry step with the registry value, in the load step
// without it. The file keeps every byte.
E2E_CASE(startup, settings_file_locked) {
    for (bool registry : {false, true}) {
        run_row(registry ? L"with the registry value" : L"without the registry value", [&] {
            if (registry) set_install_dir(c.game);
            else remove_install_dir();
            // No language stored: a start-up that went on past the error would ask for it.
            const std::string stored = record(narrow(c.game), "") + "bytes after the record";
            write_settings(stored);
            HeldFile held(settings_file());
            c.check.require(held.held(), L"the settings file is held open with no sharing");
            Launcher launcher(c.paths.launcher);
            WindowWatch watch(launcher);
            HWND main = expect_settings_error_then_main(c, watch, ERROR_SHARING_VIOLATION);
            close_main_window(c, launcher, main);
            held.release();
            c.check.equal_bytes(L"the settings file is left as it was", stored, settings_bytes());
        });
    }
}

// The settings folder's name taken by a plain file: the settings file cannot be made. The
// code is whatever the system gives for that path; the plain file stays as it was.
E2E_CASE(startup, settings_folder_is_file) {
    const std::string plain = "a plain file where the settings folder belongs";
    for (bool registry : {false, true}) {
        run_row(registry ? L"with the registry value" : L"without the registry value", [&] {
            delete_tree(settings_dir());
            make_folders(app_data());
            write_file(settings_dir(), plain);
            if (registry) set_install_dir(c.game);
            else remove_install_dir();
            // What the system answers to making the file there.
            HANDLE probe = CreateFileW(settings_file().c_str(), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
            const DWORD code = GetLastError();
            c.check.require(probe == INVALID_HANDLE_VALUE, L"no file can be made below a plain file");
            c.check.note(L"the system's code for that: " + std::to_wstring(code));
            Launcher launcher(c.paths.launcher);
            WindowWatch watch(launcher);
            HWND main = expect_settings_error_then_main(c, watch, code);
            close_main_window(c, launcher, main);
            c.check.that(file_exists(settings_dir()), L"the plain file is still a file");
            c.check.equal_bytes(L"the plain file is left as it was", plain, file_or_missing(settings_dir()));
        });
    }
}

// A read-only settings file. Whether the system refuses the write depends on who runs the
// launcher (Wine run by root writes anyway), so what must hold everywhere: it starts, any
// error names the file and access denied (5), and the stored folder and language survive.
E2E_CASE(startup, settings_file_read_only) {
    lay_out_game(c.paths, c.game);
    set_install_dir(c.game);
    const std::string stored = record(narrow(c.game), "it") + "bytes after the record";
    write_settings(stored);
    c.check.require(SetFileAttributesW(settings_file().c_str(), FILE_ATTRIBUTE_READONLY) != 0,
                    L"the settings file is made read-only");
    Launcher launcher(c.paths.launcher);
    WindowWatch watch(launcher);
    HWND first = watch.wait_for([](HWND h) { return is_message_box(h) || class_of(h) == ids::kMainClass; });
    c.check.require(first != nullptr, L"the launcher shows a window", L"windows seen: " + watch.seen_text());
    const bool refused = is_message_box(first);
    HWND main = nullptr;
    if (refused) {
        c.check.note(L"the write was refused");
        main = expect_settings_error_then_main(c, watch, ERROR_ACCESS_DENIED);
    } else {
        main = first;
        c.check.note(L"the write was allowed");
        c.check.that(!watch.saw(L"TForm2") && !watch.saw(L"folder browser"),
                     L"no language dialog and no folder browser", L"windows seen: " + watch.seen_text());
        unfold(c, main);
        c.check.equal(L"the stored language is applied (WindowedLabel)", L"Modalit\u00e0 finestra",
                      text_of(control(main, ids::WindowedLabel)));
    }
    const DWORD attributes = GetFileAttributesW(settings_file().c_str());
    c.check.that(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY),
                 L"the settings file is still read-only");
    c.check.equal_bytes(L"the folder, the language and the bytes after the record survive", stored, settings_bytes());
    if (refused) {
        close_main_window(c, launcher, main);
    } else {
        // The folder was found: the launch works from it.
        click_area(main, kStockGameTile);
        expect_game_started(c, launcher, L"stock game", L"bf2.exe", L" +fullscreen 1'");
    }
    SetFileAttributesW(settings_file().c_str(), FILE_ATTRIBUTE_NORMAL);
}

// InstallDir of the wrong type stops the start-up before the game folder is known. The
// error box says how to mend the value; a tile then starts nothing (not even the program
// lying at the root of the launcher's current drive, where the empty folder's paths lead),
// copies nothing, tells the player in the stored language, and the window stays open.
E2E_CASE(startup, wrong_type_tile_starts_nothing) {
    struct Row {
        const wchar_t* name;
        const char* stored;  // the settings file's language; nullptr: no settings file
        const wchar_t* text;
    };
    const Row rows[] = {
        {L"no settings file", nullptr,
         L"Varnhold does not know the game folder, so it cannot start anything: its start-up stopped before "
         L"finding the folder (see the message shown at start-up).\r\nClose Varnhold, fix the problem that "
         L"message names, and start Varnhold again."},
        {L"Italian stored", "it",
         L"Varnhold non conosce la cartella del gioco, quindi non pu\u00f2 avviare nulla: l'avvio di Varnhold si "
         L"\u00e8 fermato prima di trovarla (vedi il messaggio mostrato all'avvio).\r\nChiudi Varnhold, risolvi il "
         L"problema indicato da quel messaggio e avvia di nuovo Varnhold."},
    };
    // The launcher runs in C:\ (see Launcher), so "\bf2.exe" is this one.
    const std::wstring planted = L"C:\\bf2.exe";
    const std::wstring planted_log = L"C:\\varnhold_stub.log";
    for (const Row& row : rows) {
        run_row(row.name, [&] {
            reset_machine(c.game);
            DeleteFileW(planted_log.c_str());
            lay_out_game(c.paths, c.game);
            copy_stub(c.paths, planted);
            const DWORD number = 4;
            set_install_dir_raw(REG_DWORD, &number, sizeof number);
            std::string stored;
            if (row.stored) {
                stored = record(narrow(c.game), row.stored);
                write_settings(stored);
            }
            Launcher launcher(c.paths.launcher);
            WindowWatch watch(launcher);
            HWND error = watch.wait_message_box();
            c.check.require(error != nullptr, L"the registry error box appears", L"windows seen: " + watch.seen_text());
            const std::wstring error_text = message_text(error);
            c.check.note(L"registry error: " + shown(error_text));
            c.check.that(error_text.find(L"REG_DWORD") != std::wstring::npos, L"the error names the value's type",
                         L"text: " + shown(error_text));
            c.check.that(error_text.find(L"Reinstall") != std::wstring::npos &&
                             error_text.find(L"correct the value") != std::wstring::npos &&
                             error_text.find(L"delete it") != std::wstring::npos,
                         L"the error tells to reinstall, or to correct or delete the value", L"text: " + shown(error_text));
            c.check.that(error_text.find(L"when Varnhold asks") == std::wstring::npos,
                         L"the error no longer promises a question that never comes", L"text: " + shown(error_text));
            dismiss_message_box(c, error);
            HWND main = expect_main_window(c, watch);

            click_area(main, kStockGameTile);
            HWND box = watch.wait_message_box();
            c.check.require(box != nullptr, L"a box tells that the game folder is unknown",
                            L"windows seen: " + watch.seen_text() + L"; " + g_last_click);
            c.check.equal(L"unknown folder text", row.text, message_text(box));
            dismiss_message_box(c, box);
            Sleep(1000);  // a start, had there been one, would have been recorded by now
            c.check.that(launcher.running(), L"the launcher goes on after the box");
            c.check.that(!gone(main), L"the main window stays open");
            c.check.that(!file_exists(planted_log), L"the program at the drive's root was not started",
                         planted_log + L" exists");
            c.check.that(!file_exists(c.stub_log()), L"the game was not started either");
            c.check.that(!folder_exists(L"C:\\mods"), L"no copy under the drive's root");
            close_main_window(c, launcher, main);
            if (row.stored) c.check.equal_bytes(L"the settings file is left as it was", stored, settings_bytes());
            else c.check.that(!file_exists(settings_file()), L"no settings file is made", settings_file());
        });
    }
    DeleteFileW(planted.c_str());
    DeleteFileW(planted_log.c_str());
}

}  // namespace varnhold::e2e
