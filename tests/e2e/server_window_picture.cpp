/*
 * Turns a fixed table of servers into fake ones, points a real launcher at them and saves what its
 * server window shows. The rows of kShown become FakeServer values, which feed both the game
 * servers that answer queries and the HTTP list that names them. The launcher gets the list's
 * address on its command line, so the fakes have to be up before it starts and stay up until the
 * picture is taken. The pixels are copied from the screen before the window is told to close.
 */
#include "tests/e2e/server_window_picture.h"

#include <windows.h>

#include <string>

#include "tests/e2e/fake_network.h"
#include "tests/e2e/launcher_process.h"
#include "tests/e2e/window_watch.h"
#include "tests/support/check.h"
#include "ui/control_ids.h"

namespace varnhold::e2e {

using testing::say;

namespace {

// Handed to both fakes. It has to outlast the opening of the window, the pause for the answers and
// the capture.
constexpr DWORD kFakeLifetimeMs = 60000;

// One row of the table, holding what differs between the servers. The game port is derived from
// the row's position and the ranked flag from the variant, so neither is kept here.
struct Shown {
    const char* name;
    const char* variant;
    const char* map;
    const char* game_type;
    int map_size;
    int humans;
    int bots;
    int max_players;
    bool password;
    int delay_ms;
};

// Servers as a player might find them: several games, full and empty, one with a password,
// answering after different delays so that the pings differ.
const Shown kShown[] = {
    {"=PRT= Public Reality | Tactical | Mumble", "pr", "muttrah_city_2", "gpm_cq", 64, 96, 0, 100, false, 38},
    {"[DIVSUL] Infantry Only #1", "pr", "fallujah_west", "gpm_insurgency", 32, 71, 0, 100, false, 52},
    {"Forgotten Hope 2 | Normandy 24/7", "fh2", "omaha_beach", "gpm_cq", 64, 41, 0, 64, false, 61},
    {"BF2 Classic | Karkand & Oman 24/7", "bf2", "strike_at_karkand", "gpm_cq", 64, 58, 0, 64, false, 24},
    {"Wake Island 2007 - noob friendly", "bf2", "wake_island_2007", "gpm_cq", 64, 12, 20, 64, false, 79},
    {"FH2 Eastern Front Coop", "fh2", "kursk", "gpm_coop", 64, 9, 30, 48, false, 118},
    {"[EU] Reality Training Server", "pr", "kashan_desert", "gpm_cq", 64, 0, 0, 100, true, 45},
    {"Old school 16p infantry", "bf2", "dalian_plant", "gpm_cq", 16, 14, 0, 16, false, 96},
    {"PR Skirmish league", "pr", "sunset_city", "gpm_skirmish", 16, 20, 0, 32, true, 67},
    {"FH2 Mediterranean Rotation", "fh2", "tobruk", "gpm_cq", 64, 33, 0, 64, false, 132},
};
constexpr int kShownCount = sizeof kShown / sizeof kShown[0];

// The window's pixels as they are on the screen, top row first, as a binary PPM.
bool write_window_picture(HWND window, const std::wstring& path) {
    RECT r{};
    if (!GetWindowRect(window, &r)) return false;
    const int width = r.right - r.left, height = r.bottom - r.top;
    // An empty rectangle has nothing to copy. The upper limit keeps the bitmap to 8192 * 8192 * 4
    // = 268435456 bytes, so the int pixel index times four cannot overflow below.
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return false;
    // The source is the screen, not the window, so anything lying over the window ends up in the
    // picture too.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows need no padding, so pixel i starts at byte 4 * i throughout.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool taken = false;
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        taken = BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY) != 0;
        // GDI may batch its drawing; the flush makes sure the copy has reached `bits` before they
        // are read directly.
        GdiFlush();
        // A bitmap has to be out of its device context before DeleteObject can free it.
        SelectObject(memory, old);
    }
    std::string ppm;
    if (taken) {
        ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        const auto* pixels = static_cast<const unsigned char*>(bits);
        for (int i = 0; i < width * height; ++i) {
            // The bitmap stores blue, green, red and an unused byte, while PPM wants red, green,
            // blue: bytes 10 20 30 00 are written as 30 20 10.
            ppm += static_cast<char>(pixels[4 * i + 2]);
            ppm += static_cast<char>(pixels[4 * i + 1]);
            ppm += static_cast<char>(pixels[4 * i + 0]);
        }
    }
    // This frees the memory behind `bits` as well, so the picture text has to be complete by now.
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (!taken) return false;
    write_file(path, ppm);
    return true;
}

}  // namespace

// Gives 2 for wrong usage, 1 when the window does not open, its pixels cannot be taken or the
// launcher does not end, and 0 otherwise.
std::optional<int> run_server_window_picture(const std::vector<std::wstring>& arguments, const Paths& paths) {
    if (arguments.empty() || arguments[0] != L"picture-servers") return std::nullopt;
    if (arguments.size() != 2) {
        say(L"usage: e2e_driver.exe picture-servers <file.ppm>");
        return 2;
    }
    std::vector<FakeServer> servers;
    for (int i = 0; i < kShownCount; ++i) {
        const Shown& s = kShown[i];
        FakeServer f;
        f.name = s.name;
        f.variant = s.variant;
        f.map = s.map;
        f.game_type = s.game_type;
        f.map_size = s.map_size;
        f.humans = s.humans;
        f.bots = s.bots;
        f.max_players = s.max_players;
        f.password = s.password;
        f.ranked = s.variant == std::string("bf2");
        f.delay_ms = s.delay_ms;
        // Each server needs a port of its own on the one address: the ten rows take 16567 to
        // 16576.
        f.game_port = static_cast<std::uint16_t>(16567 + i);
        // A hundred players do not fit one packet: a real server splits its answer.
        if (s.humans + s.bots > 64) f.answer = FakeServer::Answer::Split;
        servers.push_back(f);
    }
    FakeGameServers game_servers(servers, kFakeLifetimeMs);
    // The handler keeps a reference to `servers` and builds the page on each request, so the
    // vector has to outlive this object.
    FakeHttpServer list([&servers](const std::string&, int) { return HttpAnswer{200, list_page(servers, "", false)}; },
                        kFakeLifetimeMs);
    Launcher launcher(paths.launcher, L"--servers --master none --list-url http://127.0.0.1:" +
                                          std::to_wstring(list.port()) + L"/");
    WindowWatch watch(launcher);
    HWND window = watch.wait_class(ids::kServerClass);
    if (!window) {
        say(L"FAIL the server window did not open; seen: " + watch.seen_text());
        return 1;
    }
    // A refresh waits at most a few hundred milliseconds for the slowest server; this leaves
    // it ample time on a busy machine, and the list time to show the answers.
    Sleep(4000);
    const bool written = write_window_picture(window, arguments[1]);
    PostMessageW(window, WM_CLOSE, 0, 0);
    const auto code = launcher.wait_exit(kExitWait);
    if (!written) say(L"FAIL the window's pixels could not be taken");
    if (!code) say(L"FAIL the launcher did not end after its window was closed");
    return written && code ? 0 : 1;
}

}  // namespace varnhold::e2e
