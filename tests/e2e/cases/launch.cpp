// Launching from the main window: the tiles, the options, the port box, the shader archives
// copied and backed up, and a game folder that is not as expected.
#include <windows.h>

#include <cwctype>
#include <string>
#include <vector>

#include "ui/control_ids.h"
#include "tests/e2e/case.h"
#include "tests/e2e/expect.h"
#include "tests/e2e/input.h"
#include "tests/e2e/machine.h"
#include "tests/e2e/player.h"
#include "tests/e2e/window_watch.h"
#include "tests/support/clipboard.h"
#include "tests/support/window_text.h"

namespace varnhold::e2e {

using namespace varnhold::testing;

namespace {

struct TileRow {
    Area tile;
    const wchar_t* program;
    const wchar_t* arguments;  // on a 1680x1050 screen, nothing chosen
    const char* stock_after;   // content of mods\bf2\shaders_client.zip afterwards
};

// The backup holds "BACKUP", so a copy from it shows; the modification archives show
// their own names.
const TileRow kTiles[] = {
    {kStockGameTile, L"bf2.exe", L" +fullscreen 1'", kBackup},
    {kSpecialForcesTile, L"bf2.exe", L" +modPath mods/xpack +ignoreAsserts 1  +fullscreen 1'", kBackup},
    {kProjectRealityTile, L"pr.exe", L" +modPath mods/pr +restart 1 +fullscreen 1'", kPrArchive},
    {kForgottenHope2Tile, L"fh2.exe", L" +restart 1 +fullscreen 1'", kFh2Archive},
    {kPeacekeeper2Tile, L"bf2.exe", L" +modPath mods/opk2 +fullscreen 1  +fullscreen 1'", kOpk2Archive},
    {kSandboxTile, L"bf2.exe", L" +modPath mods/sandbox +fullscreen 1  +fullscreen 1'", kBackup},
};

}  // namespace

namespace {

// Each tile in turn, from a fresh layout of the case's game folder with a backup: its
// program gets its line and its copies are made.
void launch_every_tile(Context& c) {
    for (const TileRow& row : kTiles) {
        run_row(row.tile.name, [&] {
            Layout layout;
            layout.backup = kBackup;
            lay_out_game(c.paths, c.game, layout);
            Started s = start_to_main(c);
            click_area(s.main, row.tile);
            expect_game_started(c, *s.launcher, row.tile.name, row.program, row.arguments);
            c.check.equal_bytes(std::wstring(row.tile.name) + L": stock archive afterwards", row.stock_after,
                                file_or_missing(stock_archive(c)));
            c.check.equal_bytes(std::wstring(row.tile.name) + L": backup untouched", kBackup,
                                file_or_missing(backup_archive(c)));
            const bool pr = std::wstring(row.program) == L"pr.exe";
            if (pr)
                c.check.that(read_file(c.game + L"\\pr.exe") == read_file(c.game + L"\\mods\\pr\\pr.exe"),
                             L"mods\\pr\\pr.exe was copied to the game folder");
            else
                c.check.that(!file_exists(c.game + L"\\pr.exe"), L"pr.exe is copied only for Project Reality");
        });
    }
}

}  // namespace

E2E_CASE(launch, tiles) { launch_every_tile(c); }

// A game folder of 225 characters: the destinations fit in MAX_PATH, the temporary files
// beside them (14 characters longer) and the backup do not. Every tile still gets its
// copies and starts its program.
E2E_CASE(launch, long_game_folder) {
    c.game = L"C:\\long\\" + std::wstring(100, L'a') + L"\\" + std::wstring(225 - 8 - 100 - 1, L'b');
    c.check.equal(L"the game folder's length", static_cast<std::size_t>(225), c.game.size());
    set_install_dir(c.game);
    launch_every_tile(c);
    delete_tree(L"C:\\long");
}

// A read-only modification archive makes a read-only copy; in the stock archive's place it
// would refuse every later copy, and the stock game would start with the modification's
// shaders for good. The copy is made writable before it takes the place.
E2E_CASE(launch, read_only_mod_archive) {
    Layout layout;
    layout.backup = kBackup;
    lay_out_game(c.paths, c.game, layout);
    const std::wstring pr_archive = c.game + L"\\mods\\pr\\shaders_client.zip";
    c.check.require(SetFileAttributesW(pr_archive.c_str(), FILE_ATTRIBUTE_READONLY) != 0,
                    L"the Project Reality archive is made read-only");
    {
        Started s = start_to_main(c);
        click_area(s.main, kProjectRealityTile);
        expect_game_started(c, *s.launcher, L"Project Reality", L"pr.exe", L" +modPath mods/pr +restart 1 +fullscreen 1'");
        c.check.equal_bytes(L"stock archive after Project Reality", kPrArchive, file_or_missing(stock_archive(c)));
        const DWORD attributes = GetFileAttributesW(stock_archive(c).c_str());
        c.check.that(attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY),
                     L"the stock archive is left writable");
    }
    DeleteFileW(c.stub_log().c_str());
    {
        Started s = start_to_main(c);
        click_area(s.main, kStockGameTile);
        c.check.that(s.watch->wait_message_box(1500) == nullptr, L"no warning on the stock game's launch",
                     L"windows seen: " + s.watch->seen_text());
        expect_game_started(c, *s.launcher, L"stock game", L"bf2.exe", L" +fullscreen 1'");
        c.check.equal_bytes(L"the stock archive comes back", kBackup, file_or_missing(stock_archive(c)));
    }
    SetFileAttributesW(pr_archive.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The backup is made at the first start and then never refreshed.
E2E_CASE(launch, backup_made_once) {
    lay_out_game(c.paths, c.game);
    {
        Started s = start_to_main(c);
        c.check.equal_bytes(L"the first start backs up the stock archive", kStock,
                            file_or_missing(backup_archive(c)));
        click_area(s.main, kProjectRealityTile);
        expect_game_started(c, *s.launcher, L"Project Reality", L"pr.exe",
                            L" +modPath mods/pr +restart 1 +fullscreen 1'");
        c.check.equal_bytes(L"stock archive after Project Reality", kPrArchive, file_or_missing(stock_archive(c)));
    }
    DeleteFileW(c.stub_log().c_str());
    write_file(stock_archive(c), "CHANGED");
    {
        Started s = start_to_main(c);
        c.check.equal_bytes(L"the second start leaves the backup as it was", kStock,
                            file_or_missing(backup_archive(c)));
        click_area(s.main, kStockGameTile);
        expect_game_started(c, *s.launcher, L"stock game", L"bf2.exe", L" +fullscreen 1'");
        c.check.equal_bytes(L"the stock game gets the backed-up archive back", kStock,
                            file_or_missing(stock_archive(c)));
        c.check.equal_bytes(L"backup still holds the first content", kStock, file_or_missing(backup_archive(c)));
    }
}

// Without mods\bf2\shaders there is no backup, and the stock tiles leave the archive as the
// last modification left it.
E2E_CASE(launch, no_backup_folder) {
    Layout layout;
    layout.shaders_folder = false;
    lay_out_game(c.paths, c.game, layout);
    {
        Started s = start_to_main(c);
        click_area(s.main, kForgottenHope2Tile);
        expect_game_started(c, *s.launcher, L"Forgotten Hope 2", L"fh2.exe", L" +restart 1 +fullscreen 1'");
    }
    c.check.that(!folder_exists(c.game + L"\\mods\\bf2\\shaders"), L"the backup folder is not created");
    DeleteFileW(c.stub_log().c_str());
    {
        Started s = start_to_main(c);
        click_area(s.main, kStockGameTile);
        expect_game_started(c, *s.launcher, L"stock game", L"bf2.exe", L" +fullscreen 1'");
    }
    c.check.equal_bytes(L"the stock archive keeps the last modification's", kFh2Archive,
                        file_or_missing(stock_archive(c)));
    c.check.that(!file_exists(backup_archive(c)), L"no backup exists");
}

namespace {

// Options: what the player sets in the unfolded part, and the arguments that follow.
struct OptionRow {
    const wchar_t* name;
    std::vector<int> boxes;  // check box ids, ticked in this order
    const wchar_t* port_keys;  // typed into the port box (nullptr: untouched)
    int preset;                // resolution preset to click, -1 for none
    Area tile;
    const wchar_t* program;
    const wchar_t* arguments;
};

const OptionRow kOptionRows[] = {
    {L"windowed, preset 1280x1024, stock game", {ids::WindowedBox}, nullptr, 2, kStockGameTile, L"bf2.exe",
     L"' +menu 1 +szx 1280 +szy 1024 +fullscreen 0'"},
    {L"windowed, preset 1280x1024, Project Reality", {ids::WindowedBox}, nullptr, 2, kProjectRealityTile, L"pr.exe",
     L" +modPath mods/pr +restart 1' +menu 1 +szx 1280 +szy 1024 +fullscreen 0'"},
    {L"every box and a port, stock game",
     {ids::WindowedBox, ids::SkipIntroBox, ids::MultiInstanceBox, ids::PlayNowBox, ids::UsePortBox},
     L"12345", -1, kStockGameTile, L"bf2.exe", L" +fullscreen 0 +restart 1 +multi 1 +playNow 1 +port 12345'"},
    {L"no intro and multi instance, Forgotten Hope 2", {ids::SkipIntroBox, ids::MultiInstanceBox}, nullptr, -1,
     kForgottenHope2Tile, L"fh2.exe", L" +restart 1 +fullscreen 1 +restart 1 +multi 1'"},
    {L"play now, preset 800x600, Operation Peacekeeper 2", {ids::PlayNowBox}, nullptr, 0, kPeacekeeper2Tile,
     L"bf2.exe", L" +modPath mods/opk2 +fullscreen 1 ' +menu 1 +szx 800 +szy 600 +fullscreen 1 +playNow 1'"},
    {L"windowed, preset 1680x1050, Sandbox", {ids::WindowedBox}, nullptr, 4, kSandboxTile, L"bf2.exe",
     L" +modPath mods/sandbox +fullscreen 1 ' +menu 1 +szx 1680 +szy 1050 +fullscreen 0'"},
    {L"preset 1440x900, Special Forces", {}, nullptr, 3, kSpecialForcesTile, L"bf2.exe",
     L" +modPath mods/xpack +ignoreAsserts 1 ' +menu 1 +szx 1440 +szy 900 +fullscreen 1'"},
    {L"preset 1024x768, stock game", {}, nullptr, 1, kStockGameTile, L"bf2.exe",
     L"' +menu 1 +szx 1024 +szy 768 +fullscreen 1'"},
    {L"port box ticked but empty", {ids::UsePortBox}, nullptr, -1, kStockGameTile, L"bf2.exe",
     L" +fullscreen 1 +port '"},
    {L"port typed with seven digits keeps five", {ids::UsePortBox}, L"1234567", -1, kStockGameTile, L"bf2.exe",
     L" +fullscreen 1 +port 12345'"},
    {L"a typed letter does not enter the port", {ids::UsePortBox}, L"12a45", -1, kStockGameTile, L"bf2.exe",
     L" +fullscreen 1 +port 1245'"},
    {L"a port typed but its box not ticked", {}, L"27015", -1, kStockGameTile, L"bf2.exe", L" +fullscreen 1'"},
};

const wchar_t* box_name(int id) {
    static const wchar_t* names[] = {L"WindowedBox", L"SkipIntroBox", L"MultiInstanceBox", L"PlayNowBox", L"UsePortBox"};
    return names[id - ids::WindowedBox];
}

}  // namespace

E2E_CASE(launch, options) {
    for (const OptionRow& row : kOptionRows) {
        run_row(row.name, [&] {
            lay_out_game(c.paths, c.game);
            Started s = start_to_main(c);
            unfold(c, s.main);
            if (row.preset >= 0) choose_preset(c, s.main, row.preset);
            for (int id : row.boxes) tick(c, s.main, id, box_name(id));
            if (row.port_keys) {
                type_port(c, s.main, row.port_keys);
                HWND edit = control(s.main, ids::PortBox);
                // Wait for the typing to be processed before the tile click reads the box.
                wait_until(3000, [&] {
                    const std::wstring t = text_of(edit);
                    std::wstring digits;
                    for (wchar_t ch : std::wstring(row.port_keys))
                        if (iswdigit(ch)) digits += ch;
                    return t == digits.substr(0, 5);
                });
                c.check.note(L"PortBox holds " + shown(text_of(edit)));
            }
            click_area(s.main, row.tile);
            expect_game_started(c, *s.launcher, row.name, row.program, row.arguments);
        });
    }
}

// A pasted text with a letter: the port must reach the game as digits only.
E2E_CASE(launch, port_paste) {
    lay_out_game(c.paths, c.game);
    Started s = start_to_main(c);
    unfold(c, s.main);
    tick(c, s.main, ids::UsePortBox, L"UsePortBox");
    c.check.require(put_on_clipboard(L"12a45"), L"\"12a45\" is on the clipboard");
    type_port(c, s.main, L"");
    HWND edit = control(s.main, ids::PortBox);
    press_with(VK_CONTROL, 'V');
    const std::wstring port = text_after_input(edit, L"");
    c.check.note(L"PortBox after the paste: " + shown(port));
    click_area(s.main, kStockGameTile);
    const auto code = s.launcher->wait_exit(kExitWait);
    c.check.that(code && *code == 0, L"the launcher ends with code 0 after the click");
    c.check.require(wait_until(kExitWait, [&] { return !read_stub_log(c.stub_log()).empty(); }),
                    L"the game was started");
    const std::wstring args = received_arguments(read_stub_log(c.stub_log()).front());
    const std::wstring head = L" +fullscreen 1 +port ";
    const bool shape = args.size() > head.size() && args.compare(0, head.size(), head) == 0 && args.back() == L'\'';
    c.check.require(shape, L"the arguments carry the port", L"arguments " + shown(args));
    const std::wstring sent = args.substr(head.size(), args.size() - head.size() - 1);
    bool digits = sent.size() <= 5;
    for (wchar_t ch : sent) digits = digits && iswdigit(ch);
    c.check.that(digits, L"the game gets only digits as the port (at most five)", L"port " + shown(sent));
}

// A missing program: an error naming it and the folder, and a non-zero exit code.
E2E_CASE(launch, missing_program) {
    Layout layout;
    layout.bf2 = false;
    lay_out_game(c.paths, c.game, layout);
    Started s = start_to_main(c);
    click_area(s.main, kStockGameTile);
    HWND box = s.watch->wait_message_box();
    c.check.require(box != nullptr, L"an error box tells the start failed", L"windows seen: " + s.watch->seen_text());
    const std::wstring text = message_text(box);
    c.check.that(text.find(L"bf2.exe") != std::wstring::npos, L"the error names bf2.exe", L"text: " + shown(text));
    c.check.that(text.find(c.game) != std::wstring::npos, L"the error names the game folder", L"text: " + shown(text));
    dismiss_message_box(c, box);
    const auto code = s.launcher->wait_exit(kExitWait);
    c.check.that(code.has_value(), L"the launcher ends after the error");
    if (code) c.check.that(*code != 0, L"the exit code is not 0", L"exit code " + std::to_wstring(*code));
    c.check.that(!file_exists(c.stub_log()), L"nothing was started");
}

// A game folder with blanks in its name is started and used as it is.
E2E_CASE(launch, folder_with_spaces) {
    c.game = L"C:\\EA Games\\Battlefield 2";
    lay_out_game(c.paths, c.game);
    set_install_dir(c.game);
    Started s = start_to_main(c);
    click_area(s.main, kProjectRealityTile);
    expect_game_started(c, *s.launcher, L"Project Reality in a folder with blanks", L"pr.exe",
                        L" +modPath mods/pr +restart 1 +fullscreen 1'");
    c.check.equal_bytes(L"stock archive", kPrArchive, file_or_missing(stock_archive(c)));
    delete_tree(L"C:\\EA Games");
}

// A game folder registered with a trailing backslash: every path gets a doubled backslash,
// which the file system takes as one.
E2E_CASE(launch, folder_trailing_backslash) {
    c.game = L"C:\\game\\";
    lay_out_game(c.paths, c.game);
    set_install_dir(c.game);
    Started s = start_to_main(c);
    expect_settings(c, L"the folder is stored as registered", record("C:\\game\\", "en"));
    click_area(s.main, kProjectRealityTile);
    expect_game_started(c, *s.launcher, L"Project Reality from C:\\game\\", L"pr.exe",
                        L" +modPath mods/pr +restart 1 +fullscreen 1'");
    c.check.equal_bytes(L"stock archive", kPrArchive, file_or_missing(stock_archive(c)));
    c.check.equal_bytes(L"the first start made the backup", kStock, file_or_missing(backup_archive(c)));
}

// A modification folder without its archive: its launch leaves the stock archive alone.
E2E_CASE(launch, mod_without_archive) {
    lay_out_game(c.paths, c.game);
    DeleteFileW((c.game + L"\\mods\\opk2\\shaders_client.zip").c_str());
    Started s = start_to_main(c);
    click_area(s.main, kPeacekeeper2Tile);
    expect_game_started(c, *s.launcher, L"Operation Peacekeeper 2 without its archive", L"bf2.exe",
                        L" +modPath mods/opk2 +fullscreen 1  +fullscreen 1'");
    c.check.equal_bytes(L"the stock archive is unchanged", kStock, file_or_missing(stock_archive(c)));
}

namespace {

// Waits until the launcher either shows a message box or ends; returns the box, if any.
HWND box_before_exit(WindowWatch& watch) { return watch.wait_message_box(kExitWait); }

}  // namespace

// An archive held open with no sharing by another program when the tile is clicked: that
// copy fails for a reason other than rights, which is not reported; the game starts as
// always and the held file keeps its content.
E2E_CASE(launch, archive_locked) {
    struct Row {
        const wchar_t* name;
        const wchar_t* held;  // below the game folder
        Area tile;
        const wchar_t* program;
        const wchar_t* arguments;
        const char* held_content;
        const char* stock_after;
    };
    const Row rows[] = {
        {L"stock archive held, Project Reality", L"\\mods\\bf2\\shaders_client.zip", kProjectRealityTile, L"pr.exe",
         L" +modPath mods/pr +restart 1 +fullscreen 1'", kStock, kStock},
        {L"stock archive held, stock game", L"\\mods\\bf2\\shaders_client.zip", kStockGameTile, L"bf2.exe",
         L" +fullscreen 1'", kStock, kStock},
        {L"Project Reality archive held", L"\\mods\\pr\\shaders_client.zip", kProjectRealityTile, L"pr.exe",
         L" +modPath mods/pr +restart 1 +fullscreen 1'", kPrArchive, kStock},
        {L"backup held, Special Forces", L"\\mods\\bf2\\shaders\\shaders_client.zip", kSpecialForcesTile, L"bf2.exe",
         L" +modPath mods/xpack +ignoreAsserts 1  +fullscreen 1'", kBackup, kStock},
    };
    for (const Row& row : rows) {
        run_row(row.name, [&] {
            Layout layout;
            layout.backup = kBackup;  // a copy from the backup shows
            lay_out_game(c.paths, c.game, layout);
            Started s = start_to_main(c);
            const std::wstring held_path = c.game + row.held;
            HeldFile held(held_path);
            c.check.require(held.held(), std::wstring(L"the file is held open with no sharing: ") + row.held);
            click_area(s.main, row.tile);
            HWND box = box_before_exit(*s.watch);
            c.check.that(box == nullptr, L"no message box", box ? L"text: " + shown(message_text(box)) : L"");
            if (box) dismiss_message_box(c, box);
            expect_game_started(c, *s.launcher, row.name, row.program, row.arguments);
            held.release();
            c.check.equal_bytes(L"the held file is unchanged", row.held_content, file_or_missing(held_path));
            c.check.equal_bytes(L"stock archive afterwards", row.stock_after, file_or_missing(stock_archive(c)));
        });
    }
}

// A copy refused for lack of rights: the destination is a folder, which the copy may not
// replace (access denied whoever runs it). A warning names both files and tells what to do;
// after OK the game starts as always.
E2E_CASE(launch, archive_copy_denied) {
    struct Row {
        const wchar_t* name;
        Area tile;
        const wchar_t* from;  // below the game folder
        const char* from_content;
        const wchar_t* program;
        const wchar_t* arguments;
    };
    const Row rows[] = {
        {L"Project Reality", kProjectRealityTile, L"\\mods\\pr\\shaders_client.zip", kPrArchive, L"pr.exe",
         L" +modPath mods/pr +restart 1 +fullscreen 1'"},
        {L"stock game", kStockGameTile, L"\\mods\\bf2\\shaders\\shaders_client.zip", kBackup, L"bf2.exe",
         L" +fullscreen 1'"},
        {L"Forgotten Hope 2", kForgottenHope2Tile, L"\\mods\\fh2\\shaders_client.zip", kFh2Archive, L"fh2.exe",
         L" +restart 1 +fullscreen 1'"},
    };
    for (const Row& row : rows) {
        run_row(row.name, [&] {
            Layout layout;
            layout.backup = kBackup;  // so the start-up backup step leaves the folder alone
            lay_out_game(c.paths, c.game, layout);
            const std::wstring to = stock_archive(c);
            DeleteFileW(to.c_str());
            c.check.require(CreateDirectoryW(to.c_str(), nullptr) != 0, L"a folder takes the stock archive's name");
            const std::wstring from = c.game + row.from;
            Started s = start_to_main(c);
            click_area(s.main, row.tile);
            HWND box = box_before_exit(*s.watch);
            c.check.require(box != nullptr, L"a warning box appears", L"windows seen: " + s.watch->seen_text());
            const std::wstring text = message_text(box);
            c.check.note(L"text: " + shown(text));
            c.check.that(text.find(L"\"" + from + L"\"") != std::wstring::npos, L"the warning names the source " + from,
                         L"text: " + shown(text));
            c.check.that(text.find(L"\"" + to + L"\"") != std::wstring::npos, L"the warning names the destination " + to,
                         L"text: " + shown(text));
            c.check.that(text.find(L"administrator") != std::wstring::npos,
                         L"the warning tells to start Varnhold as administrator", L"text: " + shown(text));
            c.check.that(text.find(L"writable") != std::wstring::npos,
                         L"the warning tells to make the game folder writable", L"text: " + shown(text));
            c.check.that(!file_exists(c.stub_log()), L"the game is not started before the warning is answered");
            dismiss_message_box(c, box);
            expect_game_started(c, *s.launcher, row.name, row.program, row.arguments);
            c.check.that(folder_exists(to), L"the folder in the stock archive's place is left as it was");
            c.check.equal_bytes(L"the source is left as it was", row.from_content, file_or_missing(from));
            RemoveDirectoryW(to.c_str());
        });
    }
}

// The game on a nearly full drive: X:, a small RAM drive that small_drive.sh mounts and
// maps for this case. The Project Reality archive does not fit; the stock archive must
// come through whole (it was lost when copies overwrote in place), the temporary copy must
// go, a warning must name the file and the reason, and the game still starts.
E2E_CASE(launch, disk_full_copy) {
    const std::wstring drive = L"X:\\";
    ULARGE_INTEGER free_bytes = {}, total = {}, total_free = {};
    c.check.require(GetDiskFreeSpaceExW(drive.c_str(), &free_bytes, &total, &total_free) != 0,
                    L"drive X: exists (the case runs through small_drive.sh, which maps it)",
                    L"error " + std::to_wstring(GetLastError()));
    c.check.require(total.QuadPart < 256ull * 1024 * 1024, L"drive X: is a small drive",
                    std::to_wstring(total.QuadPart) + L" bytes");
    const std::wstring game = c.game;
    c.game = L"X:\\game";
    Layout layout;
    layout.shaders_folder = false;  // as measured: no backup folder, so no backup either
    lay_out_game(c.paths, c.game, layout);
    std::string stock(1024 * 1024, '\0');
    for (std::size_t i = 0; i < stock.size(); ++i) stock[i] = kStock[i % 5];
    const std::string pr_archive(3 * 1024 * 1024, 'R');
    write_file(stock_archive(c), stock);
    write_file(c.game + L"\\mods\\pr\\shaders_client.zip", pr_archive);
    copy_stub(c.paths, c.game + L"\\pr.exe");
    const std::string program = read_file(c.paths.stub).value_or(std::string());

    // Leave room for the program copy (it goes first and fits) and 300 KiB more.
    GetDiskFreeSpaceExW(drive.c_str(), &free_bytes, &total, &total_free);
    const unsigned long long keep = program.size() + 300 * 1024;
    c.check.require(free_bytes.QuadPart > keep, L"the drive has room for the game",
                    std::to_wstring(free_bytes.QuadPart) + L" bytes free");
    write_file(drive + L"filler", std::string(static_cast<std::size_t>(free_bytes.QuadPart - keep), 'F'));
    GetDiskFreeSpaceExW(drive.c_str(), &free_bytes, &total, &total_free);
    c.check.note(L"free on X: before the click: " + std::to_wstring(free_bytes.QuadPart / 1024) + L" KiB");
    c.check.require(free_bytes.QuadPart < 1024 * 1024, L"less room is left than the stock archive takes");

    write_settings(record(narrow(c.game), "en"));
    {
        Launcher launcher(c.paths.launcher);
        WindowWatch watch(launcher);
        HWND main = expect_main_window(c, watch);
        click_area(main, kProjectRealityTile);
        HWND box = box_before_exit(watch);
        c.check.require(box != nullptr, L"a warning box appears", L"windows seen: " + watch.seen_text());
        const std::wstring text = message_text(box);
        c.check.note(L"text: " + shown(text));
        c.check.that(text.find(L"\"" + stock_archive(c) + L"\"") != std::wstring::npos,
                     L"the warning names the stock archive", L"text: " + shown(text));
        c.check.that(text.find(L"\"" + c.game + L"\\mods\\pr\\shaders_client.zip\"") != std::wstring::npos,
                     L"the warning names the Project Reality archive", L"text: " + shown(text));
        c.check.that(text.find(L"not enough free space") != std::wstring::npos,
                     L"the warning gives the lack of space as the reason", L"text: " + shown(text));
        c.check.that(!file_exists(c.stub_log()), L"the game is not started before the warning is answered");
        dismiss_message_box(c, box);
        expect_game_started(c, launcher, L"Project Reality on a full drive", L"pr.exe",
                            L" +modPath mods/pr +restart 1 +fullscreen 1'");
    }
    const std::string after = file_or_missing(stock_archive(c));
    c.check.that(after == stock, L"the stock archive is byte for byte as it was (1 MiB)",
                 L"it now holds " + std::to_wstring(after.size()) + L" bytes");
    c.check.equal_bytes(L"the program copy went through", program, file_or_missing(c.game + L"\\pr.exe"));
    std::vector<std::wstring> left;
    for (const wchar_t* folder : {L"\\mods\\bf2", L"", L"\\mods\\pr"}) {
        WIN32_FIND_DATAW found;
        HANDLE h = FindFirstFileW((c.game + folder + L"\\*").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) continue;
        do {
            const std::wstring name = found.cFileName;
            if (name.find(L"varnhold-copy") != std::wstring::npos || name.find(L".tmp") != std::wstring::npos)
                left.push_back(c.game + folder + L"\\" + name);
        } while (FindNextFileW(h, &found));
        FindClose(h);
    }
    std::wstring names;
    for (const auto& n : left) names += n + L" ";
    c.check.that(left.empty(), L"no temporary file is left", names);
    delete_tree(c.game);
    DeleteFileW((drive + L"filler").c_str());
    c.game = game;
}

// A read-only stock archive: the warning calls it read-only (rights or an administrator
// would not help), the archive and its attribute stay as they were, and the game starts.
E2E_CASE(launch, archive_read_only) {
    Layout layout;
    layout.backup = kBackup;
    lay_out_game(c.paths, c.game, layout);
    const std::wstring to = stock_archive(c);
    c.check.require(SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_READONLY) != 0, L"the stock archive is made read-only");
    Started s = start_to_main(c, "it");
    click_area(s.main, kProjectRealityTile);
    HWND box = box_before_exit(*s.watch);
    c.check.require(box != nullptr, L"a warning box appears", L"windows seen: " + s.watch->seen_text());
    const std::wstring text = message_text(box);
    c.check.note(L"text: " + shown(text));
    c.check.that(text.find(L"\"" + to + L"\"") != std::wstring::npos, L"the warning names the stock archive",
                 L"text: " + shown(text));
    c.check.that(text.find(L"sola lettura") != std::wstring::npos, L"the warning, in Italian, calls it read-only",
                 L"text: " + shown(text));
    c.check.that(text.find(L"amministratore") == std::wstring::npos, L"the warning does not send to an administrator",
                 L"text: " + shown(text));
    dismiss_message_box(c, box);
    expect_game_started(c, *s.launcher, L"Project Reality", L"pr.exe", L" +modPath mods/pr +restart 1 +fullscreen 1'");
    c.check.equal_bytes(L"the stock archive is unchanged", kStock, file_or_missing(to));
    const DWORD attributes = GetFileAttributesW(to.c_str());
    c.check.that(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY),
                 L"the stock archive is still read-only");
    c.check.that(!file_exists(to + L".varnhold-copy") && !file_exists(c.game + L"\\mods\\bf2\\shaders_client.varnhold-copy.zip"),
                 L"no temporary file is left");
    SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace varnhold::e2e
