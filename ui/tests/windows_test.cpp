// The three windows, built for real over Win32 and driven through their messages, with the
// ports replaced by the in-memory fakes of the unit tests. Runs on Windows or under Wine
// (a display is needed: Xvfb will do). Prints each failed check, then "N passed, N failed".
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Unit1.h"
#include "common/win32_handles.h"
#include "ui/control_ids.h"
#include "ui/dpi.h"
#include "tests/unit/fakes.h"
#include "core/language.h"
#include "ui/picture.h"
#include "core/resolution.h"
#include "ui/resource_ids.h"
#include "tests/support/check.h"
#include "tests/support/clipboard.h"
#include "tests/support/utf8.h"
#include "tests/support/window_text.h"

using namespace varnhold;
using varnhold::testing::clipboard_has_text;
using varnhold::testing::put_files_on_clipboard;
using varnhold::testing::put_on_clipboard;
using varnhold::testing::put_picture_on_clipboard;
using varnhold::testing::text_of;
using varnhold::ui::Rect;
using varnhold::ui::TForm1;

// How a check shows a Rect: the harness looks for it in the namespace of Rect.
namespace varnhold::ui {
// The text gives the left top corner and then the size, not the right and bottom edges: Rect{24,
// 285, 120, 114} becomes {24,285 120x114}. Keep that in mind when two printed boxes seem to
// disagree on their far edges.
std::wstring describe(const Rect& r) {
    return L"{" + std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L" " + std::to_wstring(r.width) + L"x" +
           std::to_wstring(r.height) + L"}";
}
}  // namespace varnhold::ui

namespace {

// ---------------------------------------------------------------------------------------
// Checks

testing::Check checks(testing::Check::Passes::Counted);

// Every check of the file goes through the one `checks` object, since wmain tells a failed test by
// whether the object's failure count rose while the test ran. A failed check does not end the
// test, so code that needs the checked thing must test for it again.
void check(bool ok, const testing::Text& what) { checks.that(ok, what); }

// The expected value goes before the actual one. They are separate template types so that a
// literal such as L"Sandbox" can stand against a std::wstring without a cast at each call.
template <typename Expected, typename Actual>
void equal(const testing::Text& what, const Expected& expected, const Actual& actual) {
    checks.equal(what, expected, actual);
}

// The messages of the checks are put together from std::string, so the wide text of a Rect has to
// be turned into UTF-8 before it can be appended.
std::string show(const Rect& r) { return testing::utf8(ui::describe(r)); }

// ---------------------------------------------------------------------------------------
// Window helpers

// The density the windows run at: the designed measures are checked as scaled to it (at
// 96 DPI, as designed).
int dpi = 96;
// Whole boxes must go through this overload, since it scales edges and not sizes. At 120 DPI a box
// of left 13 and width 13 runs from 16 to 33 (26 * 1.25 = 32.5, rounded up), so it is 17 wide,
// while the width scaled alone would give 16.
Rect at_dpi(const Rect& r) { return ui::scale(r, dpi); }
// For single measures and points. It reads `dpi` at each call, so it gives right values only once
// wmain has stored the density of the system.
int at_dpi(int v) { return ui::scale(v, dpi); }

// A client area starts at 0,0, so the result can be compared directly with a designed Rect{0, 0,
// width, height}.
Rect client_rect(HWND h) {
    RECT r;
    GetClientRect(h, &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// Where a child window lies in its parent's client area.
Rect rect_in_parent(HWND child) {
    // GetWindowRect answers in screen coordinates. A RECT has the layout of two POINTs, so mapping
    // 2 points moves both corners into the parent's client area at once; width and height are then
    // taken from the mapped corners.
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// Null when the window has no direct child of that id.
HWND item(HWND top, int id) {
    HWND found = GetDlgItem(top, id);
    return found;
}

// Only a full check counts: an indeterminate button would read as not checked.
bool is_checked(HWND h) { return SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Handles what is queued, then goes on doing so until the time is over. With 0 it still empties
// the queue once, because the condition stands at the end of the loop. A WM_QUIT is taken out like
// the other messages and does not end the loop.
void pump(int milliseconds = 0) {
    // The sum may wrap past the end of the 32-bit tick count. The loop therefore looks at the
    // signed difference to the present tick, which stays right across the wrap, and not at which
    // number is larger.
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    MSG msg;
    do {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Waits in slices of at most 10 ms and wakes sooner when a message comes, so a long pump
        // neither spins nor holds up the windows it serves.
        if (milliseconds) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } while (static_cast<LONG>(end - GetTickCount()) > 0);
}

// A press and release of the left button at client coordinates, as the system sends them.
void click_at(HWND window, int x, int y) {
    // Takes coordinates at 96 DPI and scales them here, so callers must not scale them first. The
    // messages go straight to `window`, past any child lying at that point, and each is handled
    // before SendMessageW returns: a click that opens a modal box comes back only when the box is
    // closed.
    const LPARAM at = MAKELPARAM(at_dpi(x), at_dpi(y));
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(window, WM_LBUTTONUP, 0, at);
}

// A click with the real mouse, as the system routes it: through whatever child window
// lies at that point (a label lets it through, a link takes it).
bool on_screen(HWND window, int x, int y) {
    // Tells beforehand whether a real click can reach the point: the pointer cannot leave the
    // screen, so real_click would wait in vain for a point beyond it. The size asked for is that
    // of the real primary screen, not the one the fake system reports.
    POINT p{at_dpi(x), at_dpi(y)};
    ClientToScreen(window, &p);
    return p.x >= 0 && p.y >= 0 && p.x < GetSystemMetrics(SM_CXSCREEN) && p.y < GetSystemMetrics(SM_CYSCREEN);
}

// False means that the pointer did not reach the point and no button was pressed. True means that
// the press and release were sent and given time to be handled; what they set off is for the
// caller to check.
bool real_click(HWND window, int x, int y) {
    SetForegroundWindow(window);
    pump(100);
    POINT p{at_dpi(x), at_dpi(y)};
    ClientToScreen(window, &p);
    const LONG w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    INPUT in[3] = {};
    for (INPUT& i : in) i.type = INPUT_MOUSE;
    // Absolute moves count the screen as 65536 steps, and the division rounds up so that the way
    // back does not land one pixel short. On a screen 1680 wide, x = 100 gives 3901, which maps
    // back to 100; rounded down it would be 3900, which maps to 99. The LL keeps the product in 64
    // bits.
    in[0].mi.dx = static_cast<LONG>((p.x * 65536LL + w - 1) / w);
    in[0].mi.dy = static_cast<LONG>((p.y * 65536LL + h - 1) / h);
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    // Only the move is sent at first. If the press went along with it, it could act before the
    // pointer is known to be in place, and a click somewhere else would look like a fault of the
    // window.
    SendInput(1, &in[0], sizeof(INPUT));
    bool arrived = false;
    // Waits up to 200 rounds of about 10 ms, some two seconds, for the pointer to stand on exactly
    // the wanted pixel.
    for (int i = 0; i < 200 && !arrived; ++i) {
        pump(10);
        POINT now;
        arrived = GetCursorPos(&now) && now.x == p.x && now.y == p.y;
    }
    if (!arrived) return false;
    // Gives the window time to handle the move itself before the button goes down.
    pump(100);
    // Press and release go in one call, so no other input can come between them; the pump after it
    // lets the click travel through the queue to its handler.
    SendInput(2, &in[1], sizeof(INPUT));
    pump(300);
    return true;
}

// Runs `action` on the first visible top-level window of `window_class` once it appears,
// from a timer, so from inside whatever modal loop shows it. `action` must close it.
struct Waiter {
    // Only the pointer is kept, so the class name must outlive the wait; the callers pass
    // constants.
    const wchar_t* window_class;
    std::function<void(HWND)> action;
    // A tick count as GetTickCount gives it. It may have wrapped, so it is compared by signed
    // difference.
    DWORD deadline;
    // Set as soon as the window is found, before `action` runs. It says that the window was seen,
    // not that the action succeeded.
    bool done = false;
};
// A timer callback without a window gets no pointer of the caller's, so the waiter is reached
// through this variable. It points to a local of when_shown and is valid only while that call
// runs; one wait at a time is possible.
Waiter* waiter = nullptr;

// Called by whichever message loop is running, which is how it gets inside a modal dialog that has
// not returned yet. Each tick looks once and either goes on waiting or stops its own timer.
void CALLBACK poll_for_window(HWND, UINT, UINT_PTR id, DWORD) {
    // A timer may outlive its wait, for example when `run` returned without showing the window.
    // Its next tick finds no waiter, or one already served, and ends the timer without touching
    // the dead local.
    if (!waiter || waiter->done) {
        KillTimer(nullptr, id);
        return;
    }
    HWND found = FindWindowW(waiter->window_class, nullptr);
    // A window exists for a while before it is shown. Waiting until it is visible keeps the action
    // from looking at a dialog that is still being built.
    if (found && IsWindowVisible(found)) {
        // Marking it done and ending the timer must come before the action: the action may run
        // messages itself, and another tick in the middle of it would start the action a second
        // time.
        waiter->done = true;
        KillTimer(nullptr, id);
        waiter->action(found);
    } else if (static_cast<LONG>(GetTickCount() - waiter->deadline) > 0) {
        // Past the deadline it only stops looking. It does not close anything or make `run`
        // return.
        KillTimer(nullptr, id);
    }
}

// Arms the waiter; returns after `run` (which shows the window) has returned.
bool when_shown(const wchar_t* window_class, std::function<void(HWND)> action, const std::function<void()>& run) {
    // Ten seconds from now. `done` stays false unless a tick finds the window, so the return value
    // tells whether the action was started.
    Waiter w{window_class, std::move(action), GetTickCount() + 10000};
    // The waiter has to be in place before `run`, since `run` may not return until the action has
    // closed the window.
    waiter = &w;
    // With no window given, the system picks the timer's id and ignores the one passed. The id is
    // therefore not kept here: the callback gets it as an argument and ends the timer with it.
    SetTimer(nullptr, 0, 20, poll_for_window);
    run();
    // Must be cleared before `w` ends, or a late tick would read a local that is gone.
    waiter = nullptr;
    return w.done;
}

// ---------------------------------------------------------------------------------------
// A launcher over fakes

const std::wstring kGame = L"C:\\game";

// One launcher with its own fake files, registry, screen and shell. The order of the members
// matters: they end in reverse, so the form goes before the platform it refers to, and the
// platform before the fakes. The platform's callback holds `this`, so a Launcher must stay where
// it was made.
struct Launcher {
    testing::FakeWorld world;
    // The windows named as owner of the dialogs, in the order they were set. Tests read the order:
    // the first is the main window, and an error box of a dialog leaves the dialog and then the
    // main window at the end.
    std::vector<HWND> owners;
    std::unique_ptr<ui::Platform> platform;
    std::unique_ptr<TForm1> form;
    // Failed until create() has run, so a test that forgets to call it cannot pass a check for
    // Ready.
    TForm1::Created created = TForm1::Created::Failed;

    // A player with the game in the registry and a settings file with `language` ("" for none).
    explicit Launcher(const std::string& language, int screen_width = 1680, int screen_height = 1050,
                      bool registry = true) {
        // The launcher state is static in TForm1 and so outlives each form. It is emptied before
        // the form is made, or the resolution and options chosen in one test would show up in the
        // next.
        TForm1::launcher_state() = LauncherState{};
        world.files.add_folder(testing::kRoaming);
        world.files.add_folder(testing::kSettingsDir);
        // The record holds two texts, each after its length: 7 for the characters of C:\game, then
        // the length of the language. An empty language is stored with length 0, which makes
        // create() open the language dialog and wait in it; such tests must call create() inside
        // when_shown.
        world.files.put_file(testing::kSettingsFile,
                             testing::make_record(7, "C:\\game", static_cast<std::uint8_t>(language.size()), language));
        if (registry) world.registry.set_string(kGame);
        // This is the size the launcher is told. What is measured with GetSystemMetrics in this
        // file is the real screen, which may differ.
        world.system.width = screen_width;
        world.system.height = screen_height;
        platform = std::make_unique<ui::Platform>(
            ui::Platform{world.ports, [this](HWND owner) { owners.push_back(owner); }});
        // Only the object is made here; the window and the start-up steps come with create().
        // Between the two a test can still change the fake world, for example make a registry
        // value wrong or a write fail.
        form = std::make_unique<TForm1>(GetModuleHandleW(nullptr), *platform);
    }
    // Keeps the result, since with a language missing or an error at start-up the call sits inside
    // a lambda or is checked later.
    void create() { created = form->create(); }
    // The controls below the fold are made when the window first unfolds.
    void unfold() { form->Image14Click(); }
    HWND main() const { return form->hwnd(); }
    // Null for a control that is not made yet, which is what the controls below the fold are until
    // unfold().
    HWND control(int id) const { return GetDlgItem(form->hwnd(), id); }
    const LauncherState& state() const { return TForm1::launcher_state(); }
};

// The ids of the main window's labels follow each other, so label(1) is ids::Label1 itself and
// label(11) is ten above it.
int label(int n) { return ids::Label1 - 1 + n; }


// ---------------------------------------------------------------------------------------
// Tests

void main_window_as_designed() {
    // Uses the default fake screen of 1680x1050, on which all five presets fit and the native
    // choice is not offered.
    Launcher l("en");
    l.create();
    check(l.created == TForm1::Created::Ready, "the window is ready after start-up");
    HWND main = l.main();
    wchar_t cls[64] = {};
    GetClassNameW(main, cls, 64);
    equal("class", L"TForm1", std::wstring(cls));
    equal("caption", L"Varnhold", text_of(main));
    const LONG style = GetWindowLongW(main, GWL_STYLE);
    check((style & WS_CAPTION) == WS_CAPTION && (style & WS_SYSMENU), "title bar with system menu");
    check(!(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)), "fixed border, close button only");
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    // The attributes are read only when the window has the layered style. Otherwise `key` and
    // `flags` keep their zeros, and the colour check below fails as well.
    check((GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_LAYERED) && GetLayeredWindowAttributes(main, &key, &alpha, &flags),
          "layered window");
    check((flags & LWA_COLORKEY) && key == RGB(128, 0, 0), "maroon is the see-through colour");
    equal("client area, folded", at_dpi(Rect{0, 0, 446, 253}), client_rect(main));
    check(l.owners.size() >= 1 && l.owners.front() == main, "the main window owns the dialogs from its creation on");

    RECT outer;
    GetWindowRect(main, &outer);
    const int cx = (outer.left + outer.right) / 2, cy = (outer.top + outer.bottom) / 2;
    // Measured against the real desktop over all monitors. Both halves are cut to whole pixels, so
    // an odd width or height can move a middle by one; the tolerance takes that up.
    check(std::abs(cx - GetSystemMetrics(SM_CXVIRTUALSCREEN) / 2) <= 1 &&
              std::abs(cy - GetSystemMetrics(SM_CYVIRTUALSCREEN) / 2) <= 1,
          "centred on the desktop");

    struct Expected {
        int id;
        const char* name;
        Rect rect;
    };
    // Folded, the window shows no control of the common controls: none is made until the
    // window unfolds, so the first frame does without comctl32 and its theme.
    const int below_the_fold[] = {ids::RadioGroup1, ids::RadioGroup1Item0, ids::RadioGroup1Item0 + 4,
                                  ids::RadioButton1, ids::CheckBox1, ids::CheckBox1 + 4, ids::Edit1,
                                  label(1), label(5), label(7), label(11)};
    // Must run before unfold(), which makes these controls for good.
    for (int id : below_the_fold)
        check(l.control(id) == nullptr, "control " + std::to_string(id) + " is not made while the window is folded");
    // These four lie above the fold at 253, the lowest of them, Label4, from 236 to 249. They are
    // needed in the first frame and so cannot wait for the unfolding.
    for (int n : {2, 4, 8, 10})
        check(l.control(label(n)) != nullptr, "Label" + std::to_string(n) + " is made with the folded window");
    l.unfold();
    // These controls must match to the pixel, unlike the labels further down, which may grow with
    // the font. The rectangles are at 96 DPI and are scaled when compared.
    const Expected exact[] = {
        {ids::RadioGroup1, "RadioGroup1", {24, 285, 120, 114}},
        {ids::CheckBox1 + 0, "CheckBox1", {216, 335, 97, 17}},
        {ids::CheckBox1 + 1, "CheckBox2", {216, 272, 97, 17}},
        {ids::CheckBox1 + 2, "CheckBox3", {216, 366, 97, 17}},
        {ids::CheckBox1 + 3, "CheckBox4", {216, 303, 97, 24}},
        // Edit1 lies above CheckBox5's right part: the check box ends where it begins.
        {ids::CheckBox1 + 4, "CheckBox5", {216, 397, 50, 19}},  // 266 - 216
        {ids::Edit1, "Edit1", {266, 397, 49, 21}},
    };
    for (const Expected& e : exact) equal(std::string(e.name) + " place", at_dpi(e.rect), rect_in_parent(l.control(e.id)));

    // Left and top are exact here, while width and height are lower limits. Label11 is left to
    // texts_by_language, where its height is measured against its font.
    const Expected labels[] = {
        {label(1), "Label1", {319, 336, 79, 13}}, {label(2), "Label2", {363, 158, 55, 16}},
        {label(3), "Label3", {319, 273, 38, 13}}, {label(4), "Label4", {290, 236, 148, 13}},
        {label(5), "Label5", {8, 405, 98, 13}},   {label(6), "Label6", {319, 367, 65, 13}},
        {label(7), "Label7", {24, 255, 120, 24}}, {label(8), "Label8", {240, 152, 64, 16}},
        {label(9), "Label9", {319, 307, 125, 13}}, {label(10), "Label10", {228, 166, 96, 16}},
    };
    for (const Expected& e : labels) {
        HWND h = l.control(e.id);
        check(h != nullptr, std::string(e.name) + " is a window of its own");
        if (!h) continue;
        const Rect r = rect_in_parent(h);
        equal(std::string(e.name) + " left", at_dpi(e.rect).left, r.left);
        equal(std::string(e.name) + " top", at_dpi(e.rect).top, r.top);
        // Never smaller than designed; larger only where the system's font runs wider.
        check(r.width >= at_dpi(e.rect).width && r.height >= at_dpi(e.rect).height,
              std::string(e.name) + " keeps at least its designed size " + show(e.rect) + ", got " + show(r));
        // A static control without SS_NOTIFY lets the mouse through to the window beneath it, so a
        // tile under a label still gets its click. Label5 is the link and must have the style, or
        // it would not hear of its own clicks.
        const bool notify = (GetWindowLongW(h, GWL_STYLE) & SS_NOTIFY) != 0;
        equal(std::string(e.name) + " takes clicks itself", e.id == label(5), notify);
    }
    equal("Label7", L"Varnhold", text_of(l.control(label(7))));
    equal("Label8", L"Operation", text_of(l.control(label(8))));
    equal("Label10", L"Peacekeeper 2", text_of(l.control(label(10))));
    equal("Label2", L"Sandbox", text_of(l.control(label(2))));
    equal("Label3", L"No intro", text_of(l.control(label(3))));
    equal("Label5 shows the address", std::wstring(kMakerWebAddressShown), text_of(l.control(label(5))));
    equal("CheckBox1", L"+fullscreen 0", text_of(l.control(ids::CheckBox1)));
    equal("CheckBox5", L"+port", text_of(l.control(ids::CheckBox1 + 4)));

    // In the order of the ids from RadioGroup1Item0 on, which is also the index that
    // preset_fragment takes.
    const wchar_t* const items[] = {L"800x600", L"1024x768", L"1280x1024", L"1440x900", L"1680x1050"};
    for (int i = 0; i < 5; ++i) {
        HWND h = l.control(ids::RadioGroup1Item0 + i);
        equal("item " + std::to_string(i), items[i], text_of(h));
        check(!is_checked(h), "item " + std::to_string(i) + " starts unchecked");
        check(IsWindowEnabled(h), "item " + std::to_string(i) + " is enabled on a 1680x1050 screen");
        const Rect r = rect_in_parent(h);
        const Rect group = at_dpi(Rect{24, 285, 120, 114});
        // The items must be clear of the frame's left and top edges, while touching the right and
        // bottom ones is allowed.
        check(r.left > group.left && r.right() <= group.right() && r.top > group.top && r.bottom() <= group.bottom(),
              "item " + std::to_string(i) + " lies inside the group's frame, got " + show(r));
    }
    check(!IsWindowVisible(l.control(ids::RadioButton1)), "no native choice on a 1680x1050 screen");
    equal("no resolution fragment", std::wstring(), l.state().ResolutionArgs);
    // ES_NUMBER stops typed letters only, not pasted ones, so port_box_takes_digits_only checks
    // the other ways in. The limit of 5 fits the largest port, 65535.
    check(GetWindowLongW(l.control(ids::Edit1), GWL_STYLE) & ES_NUMBER, "the port box takes digits");
    equal("port box limit", 5, static_cast<int>(SendMessageW(l.control(ids::Edit1), EM_GETLIMITTEXT, 0, 0)));
}

void fold_and_unfold() {
    Launcher l("en");
    l.create();
    HWND main = l.main();
    // Three rounds, because the first unfolding also makes the controls and the later ones find
    // them there. The client area must come out the same each time.
    for (int round = 0; round < 3; ++round) {
        l.form->Image14Click();
        equal("client area, unfolded", at_dpi(Rect{0, 0, 446, 426}), client_rect(main));
        // Image14 unfolds and Image15 folds, and just one of them may be visible, as they share a
        // spot and a click there must have one meaning.
        check(!l.form->visible(ui::form1::Image14) && l.form->visible(ui::form1::Image15), "the fold toggle shows after unfolding");
        l.form->Image15Click();
        equal("client area, folded again", at_dpi(Rect{0, 0, 446, 253}), client_rect(main));
        check(l.form->visible(ui::form1::Image14) && !l.form->visible(ui::form1::Image15), "the unfold toggle shows after folding");
    }
    // By clicks on the toggle: the same spot unfolds, then folds (the other picture is there).
    click_at(main, 240, 243);
    equal("a click on the toggle unfolds", at_dpi(Rect{0, 0, 446, 426}), client_rect(main));
    // The same point as before, but the first click has swapped the pictures, so now Image15 takes
    // it.
    click_at(main, 240, 243);
    equal("a second click folds", at_dpi(Rect{0, 0, 446, 253}), client_rect(main));
}

// The tooltip control a window owns, if any.
HWND hints_of(HWND owner) {
    // A tooltip control is a top-level window owned by the main window, not its child, so
    // GetDlgItem cannot find it. The search goes through all tooltip windows, each the starting
    // point for the next, since other windows have tooltips too.
    for (HWND t = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); t;
         t = FindWindowExW(nullptr, t, TOOLTIPS_CLASSW, nullptr))
        if (GetWindow(t, GW_OWNER) == owner) return t;
    return nullptr;
}

// The hint the tooltip control shows at a point of the window (96 DPI), "" for none.
std::wstring hint_at(HWND hints, HWND owner, int x, int y) {
    // Asks in two steps: the hit test tells which tool lies at the point, then the text is fetched
    // by that tool's id. Without a hit the second step is skipped.
    TTHITTESTINFOW hit{};
    hit.hwnd = owner;
    hit.pt = {at_dpi(x), at_dpi(y)};
    // The size of the older structure is given on purpose: version 5 of the common controls
    // refuses the larger one, while version 6 takes both.
    hit.ti.cbSize = TTTOOLINFOW_V2_SIZE;
    if (!SendMessageW(hints, TTM_HITTESTW, 0, reinterpret_cast<LPARAM>(&hit))) return L"";
    wchar_t text[80] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = owner;
    tool.uId = hit.ti.uId;
    tool.lpszText = text;
    // The 80 is the length of `text` in characters and must change along with it.
    SendMessageW(hints, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
    return text;
}

void hints_come_with_the_pointer() {
    Launcher l("en");
    l.create();
    HWND main = l.main();
    check(hints_of(main) == nullptr, "no tooltip control before the pointer comes");
    // The pointer is moved by sent messages alone, so the real mouse plays no part. This first
    // move is over the box art and shows that movement by itself does not make the tooltip
    // control.
    SendMessageW(main, WM_MOUSEMOVE, 0, MAKELPARAM(at_dpi(100), at_dpi(100)));
    check(hints_of(main) == nullptr, "no tooltip control while the pointer is on what has no hint");
    SendMessageW(main, WM_MOUSEMOVE, 0, MAKELPARAM(at_dpi(192), at_dpi(236)));
    HWND hints = hints_of(main);
    check(hints != nullptr, "a tooltip control once the pointer comes onto the info badge");
    if (!hints) return;
    // One tool each for the information badge and the unfold toggle.
    equal("hints", 2, static_cast<int>(SendMessageW(hints, TTM_GETTOOLCOUNT, 0, 0)));
    equal("hint of the info badge", L"Info", hint_at(hints, main, 192, 236));
    equal("hint of the unfold toggle", L"Opzioni avanzate", hint_at(hints, main, 240, 243));
    equal("no hint on the box art", L"", hint_at(hints, main, 100, 100));
    SendMessageW(main, WM_MOUSEMOVE, 0, MAKELPARAM(at_dpi(101), at_dpi(100)));
    // The same handle as before: later moves must find the control that is there, not make another
    // one at each move.
    check(hints_of(main) == hints, "one tooltip control for the window's life");
    // Unfolded, the toggle there is the fold toggle, which has no hint.
    l.form->Image14Click();
    equal("no hint on a hidden toggle", L"", hint_at(hints, main, 240, 243));
    l.form->Image15Click();
    equal("the hint again once folded", L"Opzioni avanzate", hint_at(hints, main, 240, 243));
}

void tiles_take_their_clicks() {
    Launcher l("en");
    l.create();
    HWND main = l.main();
    struct Case {
        const char* name;
        int x, y;
        const wchar_t* program;
    };
    // The last three points lie where a click area covers a label or an emblem. They prove the
    // stacking order, since the lower one would otherwise take the click or nothing would start.
    const Case cases[] = {
        {"Image10", 395, 37, L"C:\\game\\bf2.exe"},
        {"Image9", 274, 35, L"C:\\game\\pr.exe"},
        {"Image8", 275, 109, L"C:\\game\\fh2.exe"},
        {"Image11", 393, 105, L"C:\\game\\bf2.exe"},
        // Over the labels and emblems they cover: the click areas lie above them.
        {"Image19 over Image13", 275, 204, L"C:\\game\\bf2.exe"},
        {"Image19 over Label8", 270, 160, L"C:\\game\\bf2.exe"},
        {"Image25 over Image24", 390, 197, L"C:\\game\\bf2.exe"},
    };
    for (const Case& c : cases) {
        // Both are emptied before each click: the calls add up in the list, and the option text
        // lives in the static state. Only then does a count of 1 speak for this click alone.
        l.world.system.shell_calls.clear();
        TForm1::launcher_state().OptionArgs.clear();
        click_at(main, c.x, c.y);
        check(l.world.system.shell_calls.size() == 1, std::string(c.name) + " starts one program");
        // The check above does not stop the test, so the first call is read only when there is
        // one.
        if (l.world.system.shell_calls.size() == 1) {
            equal(std::string(c.name) + " program", c.program, l.world.system.shell_calls[0].file);
            equal(std::string(c.name) + " folder", kGame, l.world.system.shell_calls[0].directory);
        }
    }
    l.world.system.shell_calls.clear();
    TForm1::launcher_state().OptionArgs.clear();
    click_at(main, 395, 37);
    // Compared to the character, with the blank in front and the apostrophe at the end. When
    // nothing was started, an empty text is compared, which fails the check without reading from
    // an empty list.
    equal("stock game arguments", L" +fullscreen 1'",
          l.world.system.shell_calls.empty() ? std::wstring() : l.world.system.shell_calls[0].parameters);
    l.world.system.shell_calls.clear();
    TForm1::launcher_state().OptionArgs.clear();
    click_at(main, 390, 197);
    // The mod's own part comes first, and the end is the same text the stock game gets. That is
    // why +fullscreen 1 stands in it twice, with two blanks between.
    equal("Sandbox arguments", L" +modPath mods/sandbox +fullscreen 1  +fullscreen 1'",
          l.world.system.shell_calls.empty() ? std::wstring() : l.world.system.shell_calls[0].parameters);

    // A press on one tile released on another, and clicks between the tiles, start nothing.
    l.world.system.shell_calls.clear();
    SendMessageW(main, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(395, 37));
    SendMessageW(main, WM_LBUTTONUP, 0, MAKELPARAM(274, 35));
    click_at(main, 342, 140);  // between the tiles
    click_at(main, 100, 100);  // the box art
    check(l.world.system.shell_calls.empty(), "no program starts without a whole click on one tile");

    // The hand cursor over the tiles and the click areas, the arrow elsewhere.
    const auto cursor_at = [&](int x, int y) {
        // WM_SETCURSOR carries no coordinates, so the real pointer has to be moved to the point
        // before the message is sent. The window sets its cursor while handling it, and GetCursor
        // then reads what was set.
        POINT p{at_dpi(x), at_dpi(y)};
        ClientToScreen(main, &p);
        SetCursorPos(p.x, p.y);
        SendMessageW(main, WM_SETCURSOR, reinterpret_cast<WPARAM>(main), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    };
    ShowWindow(main, SW_SHOWNORMAL);
    pump(50);
    // The system's cursors are shared, so loading the hand again gives the same handle the window
    // uses and the handles can be compared.
    HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    check(cursor_at(395, 37) == hand, "hand cursor over a tile");
    check(cursor_at(190, 235) == hand, "hand cursor over the information badge");
    check(cursor_at(275, 204) == hand, "hand cursor over the Operation Peacekeeper 2 area");
    check(cursor_at(100, 100) != hand, "no hand cursor over the box art");
}

void labels_let_clicks_through() {
    Launcher l("en");
    l.create();
    // Real clicks are routed by what is on the screen, so unlike the tests that send messages this
    // one must show the window. It is unfolded as well, because Label5 lies below the fold.
    l.form->show();
    l.form->Image14Click();
    struct Case {
        const char* name;
        int x, y;
        const wchar_t* file;
        const wchar_t* parameters;
    };
    // Each point lies inside the label's designed box: 272,160 is within Label8, which runs from
    // 240,152 to 304,168. The two Image19 rows must start the same mod, whichever label is hit.
    const Case cases[] = {
        {"Label8, over Image19", 272, 160, L"C:\\game\\bf2.exe", L" +modPath mods/opk2 +fullscreen 1  +fullscreen 1'"},
        {"Label10, over Image19", 262, 173, L"C:\\game\\bf2.exe", L" +modPath mods/opk2 +fullscreen 1  +fullscreen 1'"},
        {"Label2, over Image25", 385, 165, L"C:\\game\\bf2.exe", L" +modPath mods/sandbox +fullscreen 1  +fullscreen 1'"},
        // The link takes its own click.
        {"Label5", 20, 411, kMakerWebAddress, L""},
    };
    for (const Case& c : cases) {
        l.world.system.shell_calls.clear();
        TForm1::launcher_state().OptionArgs.clear();
        if (!on_screen(l.main(), c.x, c.y)) {
            // A high density on a small screen puts the bottom of the window below it.
            std::printf("     (%s lies off the screen here: not clicked)\n", c.name);
            continue;
        }
        // Tells a pointer that did not arrive from a click that was not understood; both would
        // otherwise show only as a missing start.
        check(real_click(l.main(), c.x, c.y), std::string(c.name) + ": the pointer reaches the point");
        check(l.world.system.shell_calls.size() == 1, std::string(c.name) + ": one start");
        if (l.world.system.shell_calls.size() != 1) continue;
        equal(std::string(c.name) + ": started", c.file, l.world.system.shell_calls[0].file);
        equal(std::string(c.name) + ": arguments", c.parameters, l.world.system.shell_calls[0].parameters);
    }
    // Clicks on plain labels with nothing beneath them start nothing.
    l.world.system.shell_calls.clear();
    // The point lies within Label3 (319,273 to 357,286), and the one below within Label7 (24,255
    // to 144,279). Neither label has a click area under it.
    real_click(l.main(), 330, 279);  // Label3
    real_click(l.main(), 60, 265);   // Label7, the title
    check(l.world.system.shell_calls.empty(), "plain labels start nothing");
}

void resolution_choices_on_a_small_screen() {
    Launcher l("en", 1024, 768);
    l.create();
    l.unfold();
    // 800x600 and 1024x768 fit this screen, so items 0 and 1 stay enabled and the three larger
    // ones do not.
    for (int i = 0; i < 5; ++i)
        equal("item " + std::to_string(i) + " enabled on 1024x768", i < 2,
              IsWindowEnabled(l.control(ids::RadioGroup1Item0 + i)) != FALSE);
    check(!IsWindowVisible(l.control(ids::RadioButton1)), "no native choice on a 1024x768 screen");
    equal("group keeps its place", at_dpi(Rect{24, 285, 120, 114}), rect_in_parent(l.control(ids::RadioGroup1)));
    // The screen is itself one of the presets, so no native choice is offered and the start leaves
    // the fragment empty, as on 1680x1050.
    equal("no resolution fragment", std::wstring(), l.state().ResolutionArgs);
}

void native_choice_and_presets() {
    // 1280x800 is none of the presets, which brings up the native choice. Items 2 to 4 are
    // disabled: 1280x1024 is wide enough for the screen but too tall, and the other two are too
    // wide.
    Launcher l("en", 1280, 800);
    l.create();
    l.unfold();
    HWND native = l.control(ids::RadioButton1);
    // Reads the style bit, since IsWindowVisible also asks whether the parents are visible and
    // this test does not show the window.
    check(GetWindowLongW(native, GWL_STYLE) & WS_VISIBLE, "native choice shown on a 1280x800 screen");
    equal("native caption", L"1280x800", text_of(native));
    equal("native place", at_dpi(Rect{96, 300, 105, 17}), rect_in_parent(native));
    check(!is_checked(native), "the native choice starts unchecked");
    // The frame grows on both sides, from 24..144 to 8..203, so that it also takes in the native
    // choice, which ends at 201.
    equal("group widened", at_dpi(Rect{8, 285, 195, 114}), rect_in_parent(l.control(ids::RadioGroup1)));
    for (int i = 0; i < 5; ++i) {
        HWND h = l.control(ids::RadioGroup1Item0 + i);
        equal("item " + std::to_string(i) + " enabled on 1280x800", i < 2, IsWindowEnabled(h) != FALSE);
        const Rect r = rect_in_parent(h);
        const Rect b = at_dpi(Rect{96, 300, 105, 17});
        // Two boxes meet when they overlap both across and down. The comparisons are strict, so
        // boxes that only touch at an edge do not count.
        const bool meets = r.left < b.right() && r.right() > b.left && r.top < b.bottom() && r.bottom() > b.top;
        check(!meets, "item " + std::to_string(i) + " leaves room for the native choice, got " + show(r));
    }
    // The fragment is already set although no button is checked: the screen's size decides it at
    // start-up, before the player has chosen anything.
    equal("start-up default", startup_default_fragment(1280, 800), l.state().ResolutionArgs);

    // Focus alone does not choose an item.
    SetFocus(l.control(ids::RadioGroup1Item0));
    // Lets whatever the change of focus has posted arrive before the fragment is read again.
    pump();
    equal("focus chooses nothing", startup_default_fragment(1280, 800), l.state().ResolutionArgs);

    // BM_CLICK presses and releases the button and returns after the parent was told, so the
    // fragment can be read on the next line.
    SendMessageW(l.control(ids::RadioGroup1Item0 + 1), BM_CLICK, 0, 0);
    equal("preset 1 chosen", preset_fragment(1), l.state().ResolutionArgs);
    SendMessageW(native, BM_CLICK, 0, 0);
    // A click on the native choice has its own rule, native_click_fragment, apart from the
    // start-up default. Both are compared through their functions so that the test does not repeat
    // their texts.
    equal("native chosen", native_click_fragment(1280, 800), l.state().ResolutionArgs);
    check(is_checked(native), "native checked");
    for (int i = 0; i < 5; ++i)
        check(!is_checked(l.control(ids::RadioGroup1Item0 + i)), "item " + std::to_string(i) + " unchecked by the native choice");
    // The other direction: the native choice is a button apart from the five items, so the
    // exclusion has to work from it to them and from them to it.
    SendMessageW(l.control(ids::RadioGroup1Item0), BM_CLICK, 0, 0);
    equal("preset 0 after native", preset_fragment(0), l.state().ResolutionArgs);
    check(!is_checked(native), "the native choice is unchecked by a preset");
    check(is_checked(l.control(ids::RadioGroup1Item0)), "preset 0 checked");
    SendMessageW(l.control(ids::RadioGroup1Item0 + 1), BM_CLICK, 0, 0);
    check(!is_checked(l.control(ids::RadioGroup1Item0)) && is_checked(l.control(ids::RadioGroup1Item0 + 1)),
          "the items exclude each other");
}

// Both lines show when the label is two lines of the font it really draws with. The face Wine
// puts in place of Tahoma differs from machine to machine, so its line height is measured,
// never assumed.
int line_height_of(HWND control) {
    const WindowDc dc(control);
    // A device context starts with the system's default font, so the control's own font must be
    // selected before measuring. `font` is declared after `dc` and so ends first, while the
    // context is still there to be given its old font back.
    const Selected font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.get(), &metrics);
    return metrics.tmHeight;
}

void check_shows_two_lines(HWND control, const std::string& name) {
    const int line = line_height_of(control);
    const int height = rect_in_parent(control).height;
    // The test for a line above 0 matters: if measuring failed, the metrics stay zero and any
    // height would pass as two lines. With a line of 13 pixels the label needs at least 26.
    check(line > 0 && height >= 2 * line, name + " shows both its lines: " + std::to_string(height) +
                                              " pixels for two lines of " + std::to_string(line));
}

void texts_by_language() {
    {
        // The block ends the Italian launcher before the English one is made, as both would use
        // the same static state.
        Launcher l("it");
        l.create();
        l.unfold();
        equal("RadioGroup1", L"Risoluzione", text_of(l.control(ids::RadioGroup1)));
        equal("Label1", L"Modalit\u00e0 finestra", text_of(l.control(label(1))));
        equal("Label4", L"Creato da Ferrobruno per il clan Ventara", text_of(l.control(label(4))));
        // The Italian text is longer and starts at 267, where the English one starts at 290. Only
        // the left edge moves with the language.
        equal("Label4 left", at_dpi(267), rect_in_parent(l.control(label(4))).left);
        equal("Label4 top", at_dpi(236), rect_in_parent(l.control(label(4))).top);
        equal("Label6", L"Multi istanza", text_of(l.control(label(6))));
        equal("Label9", L"Inizia subito una partita", text_of(l.control(label(9))));
        equal("Label11", L"Specifica quale porta\r\ndi rete utilizzare", text_of(l.control(label(11))));
        check_shows_two_lines(l.control(label(11)), "Label11");
        // The same in both languages, so switching must not touch it.
        equal("Label3 stays", L"No intro", text_of(l.control(label(3))));
    }
    {
        Launcher l("en");
        l.create();
        l.unfold();
        equal("RadioGroup1", L"Resolution", text_of(l.control(ids::RadioGroup1)));
        equal("Label4", L"By Ferrobruno for the Ventara clan", text_of(l.control(label(4))));
        equal("Label4 left", at_dpi(290), rect_in_parent(l.control(label(4))).left);
        equal("Label11", L"Specifies the network\r\nport to be used", text_of(l.control(label(11))));
        check_shows_two_lines(l.control(label(11)), "Label11");
    }
}

void port_box_takes_digits_only() {
    Launcher l("en");
    l.create();
    l.unfold();
    HWND edit = l.control(ids::Edit1);
    // Setting a text goes past both ES_NUMBER and the length limit of an edit control, so the box
    // needs a filter of its own here. A text with one wrong character is refused whole, not
    // stripped to 12.
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"12a"));
    equal("a set text with a letter is refused", L"", text_of(edit));
    // Six digits are too many for a set text, which is refused, whereas a paste that is too long
    // is cut at the limit further down.
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"123456"));
    equal("a set text of six digits is refused", L"", text_of(edit));
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"270"));
    equal("digits are taken", L"270", text_of(edit));
    // Setting the text leaves the caret at the start, so it is moved behind the third character
    // for the typing that follows.
    SendMessageW(edit, EM_SETSEL, 3, 3);
    SendMessageW(edit, WM_CHAR, L'x', 0);
    equal("a typed letter is refused", L"270", text_of(edit));
    SendMessageW(edit, WM_CHAR, L'1', 0);
    equal("a typed digit is taken", L"2701", text_of(edit));
    SendMessageW(edit, WM_CHAR, VK_BACK, 0);
    equal("backspace still works", L"270", text_of(edit));
    // The digits are not picked out of the paste: 1 5 with its blank is refused and does not
    // become 15.
    if (put_on_clipboard(L"1 5")) {
        SendMessageW(edit, WM_PASTE, 0, 0);
        equal("a paste with a non-digit is refused whole", L"270", text_of(edit));
    } else {
        check(false, "clipboard available");
    }
    // Put in behind 270, the two digits make 27015, which fills the box for the next step.
    if (put_on_clipboard(L"15")) {
        SendMessageW(edit, EM_SETSEL, 3, 3);
        SendMessageW(edit, WM_PASTE, 0, 0);
        equal("a paste of digits is taken", L"27015", text_of(edit));
    }
    if (put_on_clipboard(L"99")) {
        SendMessageW(edit, EM_SETSEL, 5, 5);
        SendMessageW(edit, WM_PASTE, 0, 0);
        equal("a paste beyond five characters is cut at five", L"27015", text_of(edit));
    }
    // All of the text is selected, so a replacement that was only half refused would leave the box
    // empty. The old text must survive as well.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"80;del"));
    equal("a replacement with other characters is refused", L"27015", text_of(edit));

    // Each click turns its box over, so CheckBox5 and CheckBox1 are now checked and the other
    // three are as they started.
    SendMessageW(l.control(ids::CheckBox1 + 4), BM_CLICK, 0, 0);
    SendMessageW(l.control(ids::CheckBox1), BM_CLICK, 0, 0);
    const LaunchOptions o = l.form->options();
    check(o.CheckBox1 && !o.CheckBox2 && !o.CheckBox3 && !o.CheckBox4 && o.CheckBox5, "options read from the boxes");
    equal("port read from the box", L"27015", o.Edit1);
    l.world.system.shell_calls.clear();
    click_at(l.main(), 395, 37);
    // The checked CheckBox1 turns +fullscreen 1 into +fullscreen 0, and CheckBox5 adds the port
    // from the box. Compare the stock game's arguments in tiles_take_their_clicks.
    equal("stock game with options", L" +fullscreen 0 +port 27015'",
          l.world.system.shell_calls.empty() ? std::wstring() : l.world.system.shell_calls[0].parameters);
}

// What an input method or the clipboard brings that is not plain ASCII text: full-width
// digits count as digits, and a clipboard without text changes nothing.
void port_box_ime_digits_and_pastes_without_text() {
    Launcher l("en");
    l.create();
    l.unfold();
    HWND edit = l.control(ids::Edit1);
    const auto reset = [&](const wchar_t* text) {
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
        SendMessageW(edit, EM_SETSEL, 0, -1);  // all of it selected, as a paste over it would have
    };

    struct Paste {
        const char* name;
        std::function<bool()> fill;
        const wchar_t* before;
        const wchar_t* after;
    };
    // In each row `before` is fully selected when the paste comes. Five full-width digits replace
    // the 1 and give 27016, not 127016; a full-width letter refuses the whole paste, with the good
    // digit beside it, and leaves 80.
    const Paste pastes[] = {
        {"a picture", put_picture_on_clipboard, L"27015", L"27015"},
        {"files", [] { return put_files_on_clipboard({L"C:\\game\\bf2.exe"}); }, L"27015", L"27015"},
        {"full-width digits", [] { return put_on_clipboard(L"\uff12\uff17\uff10\uff11\uff16"); }, L"1", L"27016"},
        {"full-width and ASCII digits", [] { return put_on_clipboard(L"2\uff13" L"5"); }, L"", L"235"},
        {"a full-width letter", [] { return put_on_clipboard(L"2\uff21"); }, L"80", L"80"},
    };
    for (const Paste& p : pastes) {
        reset(p.before);
        if (!p.fill()) {
            check(false, std::string("clipboard holds ") + p.name);
            continue;
        }
        // Makes sure these two rows test what they claim: with text on the clipboard as well, the
        // paste would be an ordinary one.
        if (std::string(p.name) == "a picture" || std::string(p.name) == "files")
            check(!clipboard_has_text(), std::string("the clipboard offers no text with ") + p.name);
        SendMessageW(edit, WM_PASTE, 0, 0);
        equal(std::string("a paste of ") + p.name, p.after, text_of(edit));
    }

    struct Typed {
        const char* name;
        UINT message;
        wchar_t character;
        const wchar_t* after;
    };
    // Full-width digits run from 0xFF10 to 0xFF19, so 0xFF18 stands for 8 and turns 27 into 278.
    // 0xFF41 is a letter outside that range and changes nothing.
    const Typed typed[] = {
        {"full-width 8 typed", WM_CHAR, 0xFF18, L"278"},
        {"full-width 0 from the input method", WM_IME_CHAR, 0xFF10, L"270"},
        {"full-width 9 typed", WM_CHAR, 0xFF19, L"279"},
        {"full-width letter typed", WM_CHAR, 0xFF41, L"27"},
    };
    for (const Typed& t : typed) {
        reset(L"27");
        // Undoes the selection that reset() leaves, so that the character is added behind 27 and
        // does not replace it.
        SendMessageW(edit, EM_SETSEL, 2, 2);
        SendMessageW(edit, t.message, t.character, 1);
        pump();  // the input method's character may come back as a posted WM_CHAR
        equal(t.name, t.after, text_of(edit));
    }

    // An input method may put its result into the box itself, past the filter: the box's
    // own window procedure, called directly, does the same.
    WNDCLASSEXW edit_class{};
    edit_class.cbSize = sizeof edit_class;
    check(GetClassInfoExW(nullptr, L"EDIT", &edit_class) != FALSE, "the edit class is known");
    if (edit_class.lpfnWndProc) {
        reset(L"27");
        SendMessageW(edit, EM_SETSEL, 2, 2);
        // The text is in the box before any filter has seen it, so it can only be put right after
        // the change. 27 with three full-width digits behind it must read as plain 27015.
        CallWindowProcW(edit_class.lpfnWndProc, edit, EM_REPLACESEL, TRUE,
                        reinterpret_cast<LPARAM>(L"\uff10\uff11\uff15"));
        equal("full-width digits put in directly", L"27015", text_of(edit));
    }
}

void link_opens_the_web_page() {
    Launcher l("en");
    l.create();
    // Calls the handler directly, without the mouse; labels_let_clicks_through shows that a real
    // click reaches it.
    l.form->Label5Click();
    check(l.world.system.shell_calls.size() == 1, "one shell call");
    if (!l.world.system.shell_calls.empty()) {
        equal("address", std::wstring(kMakerWebAddress), l.world.system.shell_calls[0].file);
        equal("no parameters", L"", l.world.system.shell_calls[0].parameters);
        equal("no folder", L"", l.world.system.shell_calls[0].directory);
    }
}

void startup_error_still_opens() {
    Launcher l("en");
    // Has to come before create(), which is where the registry is read.
    l.world.registry.set_wrong_type(4);
    l.create();
    l.unfold();
    check(l.created == TForm1::Created::Ready, "the window opens after a start-up error");
    // Exactly one message, so a single cause must not be reported again by a later step of the
    // start.
    check(l.world.dialogs.messages.size() == 1 && l.world.dialogs.messages[0].kind == MessageKind::Error,
          "the error is shown in one error box");
    equal("texts stay as designed", L"Resolution", text_of(l.control(ids::RadioGroup1)));
    // The designed text is one line, without the break that the English text has once a language
    // is applied. This shows that the error came before the texts were set.
    equal("Label11 stays as designed", L"Specifies the network port to be used", text_of(l.control(label(11))));
}

// The timer callback below cannot capture a local, so its finding is left here. The test sets it
// to false before the dialog opens.
bool open_after_keys_seen = false;

void CALLBACK pick_italian_after_keys(HWND dialog, UINT, UINT_PTR id, DWORD) {
    // The timer would go on firing every 200 ms, so it is ended before the click that closes the
    // dialog.
    KillTimer(dialog, id);
    open_after_keys_seen = IsWindowVisible(dialog) != FALSE;
    // CB_SETCURSEL does not tell the parent about the change, so the dialog can learn of the
    // choice only by reading the combo box when OK is clicked.
    SendMessageW(GetDlgItem(dialog, ids::Form2ComboBox1), CB_SETCURSEL, 1, 0);
    SendMessageW(GetDlgItem(dialog, ids::Form2Button1), BM_CLICK, 0, 0);
}

void language_dialog_stores_the_choice() {
    Launcher l("");
    std::wstring caption, combo_text, items[2];
    Rect client{}, combo{}, button{};
    // The starting values are ones no check accepts: -2 is neither an item nor the -1 of an empty
    // selection. If the dialog is not shown, the checks fail and do not pass by accident;
    // `default_button` starts as true for the same reason.
    int selected = -2, count = 0;
    bool focus_in_combo = false, default_button = true, owner_disabled = false;
    open_after_keys_seen = false;
    const bool shown = when_shown(
        ids::kLanguageClass,
        [&](HWND dialog) {
            caption = text_of(dialog);
            client = client_rect(dialog);
            HWND c = item(dialog, ids::Form2ComboBox1);
            HWND b = item(dialog, ids::Form2Button1);
            combo = rect_in_parent(c);
            button = rect_in_parent(b);
            combo_text = text_of(c);
            selected = static_cast<int>(SendMessageW(c, CB_GETCURSEL, 0, 0));
            count = static_cast<int>(SendMessageW(c, CB_GETCOUNT, 0, 0));
            // Bounded by both the array and the real count, so a dialog with fewer items gives
            // empty texts and failed checks.
            for (int i = 0; i < 2 && i < count; ++i) {
                wchar_t t[64] = {};
                SendMessageW(c, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t));
                items[i] = t;
            }
            HWND focus = GetFocus();
            // A combo box may hand the focus to the edit field inside it, so its child counts too.
            focus_in_combo = focus == c || GetParent(focus) == c;
            // The low four bits of the style hold the kind of button; the other bits must be
            // masked off before comparing.
            default_button = (GetWindowLongW(b, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
            owner_disabled = !IsWindowEnabled(GetWindow(dialog, GW_OWNER));
            // Enter and Esc, as typed into the combo box, through the dialog's own loop.
            PostMessageW(focus, WM_KEYDOWN, VK_RETURN, 0);
            // The keys are posted, not sent, because only a message that passes through the
            // dialog's loop is seen by its key handling. They are dealt with before the timer set
            // below, as timer messages come only when the queue holds no posted ones.
            PostMessageW(focus, WM_KEYUP, VK_RETURN, 0);
            PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 0);
            PostMessageW(focus, WM_KEYUP, VK_ESCAPE, 0);
            // Looked at again once those keys were handled; then the player picks Italiano.
            SetTimer(dialog, 77, 200, pick_italian_after_keys);
        },
        [&] { l.create(); });
    check(shown, "the language dialog is shown when no language is stored");
    equal("caption", L"Select language", caption);
    equal("client area", at_dpi(Rect{0, 0, 162, 79}), client);
    // The height is set to 0 on both sides and so left out. The width is the difference of two
    // scaled edges, 8 and 153, which at 96 DPI is 145.
    equal("ComboBox1 left/top/width", (Rect{at_dpi(8), at_dpi(16), at_dpi(153) - at_dpi(8), 0}), (Rect{combo.left, combo.top, combo.width, 0}));
    equal("Button1", at_dpi(Rect{39, 43, 75, 28}), button);
    equal("items", 2, count);
    equal("item 0", L"Inglese", items[0]);
    equal("item 1", L"Italiano", items[1]);
    equal("item 0 selected", 0, selected);
    equal("combo text", L"Inglese", combo_text);
    check(focus_in_combo, "the combo box has the focus");
    check(!default_button, "OK is not a default button");
    check(owner_disabled, "the main window is disabled while the dialog is up");
    check(open_after_keys_seen, "Enter and Esc leave the dialog open");
    const std::string bytes = l.world.files.bytes(testing::kSettingsFile);
    // In the stored record byte 101 is the length of the language and its letters start at 102.
    // The size is tested first, so that a short file fails the check and is not read past its end.
    check(bytes.size() >= 104 && bytes[101] == 2 && bytes.substr(102, 2) == "it", "Italiano stores \"it\"");
    // The folder stands in front, its length in byte 0 and its 7 characters in 1 to 7. Storing a
    // language rewrites the record and must carry these over.
    check(bytes.size() >= 104 && bytes[0] == 7 && bytes.substr(1, 7) == "C:\\game", "the stored folder stays");
    // RadioGroup1 does not exist until now, so this also shows that controls made late get the
    // chosen language.
    l.unfold();
    equal("Italian texts applied", L"Risoluzione", text_of(l.control(ids::RadioGroup1)));
    check(IsWindowEnabled(l.main()), "the main window is enabled again");
    check(FindWindowW(ids::kLanguageClass, nullptr) == nullptr, "the dialog is gone");
}

void language_dialog_error_keeps_it_open() {
    Launcher l("");
    // The registry step's write goes through; the dialog's write fails.
    l.world.files.fail(testing::FileOp::Write, testing::kSettingsFile, ERROR_ACCESS_DENIED, 1);
    bool open_after_error = false;
    std::vector<HWND> owners_during;
    HWND dialog_seen = nullptr;
    when_shown(
        ids::kLanguageClass,
        [&](HWND dialog) {
            dialog_seen = dialog;
            // The click is handled, error box of the fake included, before the call returns, so
            // the next line can look at once whether the dialog is still there.
            SendMessageW(GetDlgItem(dialog, ids::Form2Button1), BM_CLICK, 0, 0);
            open_after_error = IsWindow(dialog) && IsWindowVisible(dialog);
            // Copied while the dialog is open, because closing it may add further owners to the
            // list.
            owners_during = l.owners;
            // The title bar's close button: nothing more is stored.
            PostMessageW(dialog, WM_CLOSE, 0, 0);
        },
        [&] { l.create(); });
    check(l.world.dialogs.messages.size() == 1 && l.world.dialogs.messages[0].kind == MessageKind::Error,
          "the failed store is shown in an error box");
    check(open_after_error, "the dialog stays open after the error");
    // The size is tested first because the last two entries are read.
    check(owners_during.size() >= 2 && owners_during[owners_during.size() - 2] == dialog_seen &&
              owners_during.back() == l.main(),
          "the error box belongs to the dialog, and the main window owns again after it");
    const std::string bytes = l.world.files.bytes(testing::kSettingsFile);
    // A language length of 0: neither the failed write nor the closing stored anything.
    check(bytes.size() >= 104 && bytes[101] == 0, "no language stored");
    l.unfold();
    // Closed without a stored choice, the window falls back to English and still opens.
    equal("English texts", L"Specifies the network\r\nport to be used", text_of(l.control(label(11))));
    check(l.created == TForm1::Created::Ready, "the main window opens");
}

// Texts and places are copied out while the box is open, as its windows are gone by the time the
// checks run.
struct AboutSeen {
    bool shown = false;
    std::wstring caption, label1, label2, label3, label5;
    Rect client{}, l2{}, l3{}, button{};
    bool focus_on_button = false;
};

// Opens the about box with a click on the badge, reads it from inside its modal loop and closes
// it, by the title bar or by OK. If the box does not come up, `shown` is false and the rest stays
// empty.
AboutSeen open_about(Launcher& l, bool by_title_bar) {
    AboutSeen seen;
    seen.shown = when_shown(
        ids::kAboutClass,
        [&](HWND box) {
            seen.caption = text_of(box);
            seen.client = client_rect(box);
            seen.label1 = text_of(GetDlgItem(box, ids::Form3Label1));
            seen.label2 = text_of(GetDlgItem(box, ids::Form3Label1 + 1));
            seen.label3 = text_of(GetDlgItem(box, ids::Form3Label1 + 2));
            seen.label5 = text_of(GetDlgItem(box, ids::Form3Label1 + 4));
            seen.l2 = rect_in_parent(GetDlgItem(box, ids::Form3Label1 + 1));
            seen.l3 = rect_in_parent(GetDlgItem(box, ids::Form3Label1 + 2));
            seen.button = rect_in_parent(GetDlgItem(box, ids::Form3Button1));
            seen.focus_on_button = GetFocus() == GetDlgItem(box, ids::Form3Button1);
            // WM_CLOSE is posted, so the box closes after the action has returned to its loop; the
            // click on OK is carried out on the spot.
            if (by_title_bar) PostMessageW(box, WM_CLOSE, 0, 0);
            else SendMessageW(GetDlgItem(box, ids::Form3Button1), BM_CLICK, 0, 0);
        },
        [&] { click_at(l.main(), 190, 235); });  // the information badge, over the box art
    return seen;
}

void about_box() {
    Launcher it("it");
    it.create();
    ShowWindow(it.main(), SW_SHOWNORMAL);
    // The first round closes with OK, the second with the title bar. The second also shows that
    // the main window can open the box again.
    for (int round = 0; round < 2; ++round) {
        const AboutSeen a = open_about(it, round == 1);
        check(a.shown, "the badge opens the about box");
        equal("caption", L"Form3", a.caption);
        equal("client area", at_dpi(Rect{0, 0, 405, 159}), a.client);
        equal("Label1", L"Varnhold", a.label1);
        equal("Label2 (it)", L"Un'utility per Battlefield 2", a.label2);
        equal("Label2 left (it)", at_dpi(241), a.l2.left);
        equal("Label3 (it)", L"creata da Ferrobruno", a.label3);
        equal("Label3 left (it)", at_dpi(250), a.l3.left);
        equal("Label5", std::wstring(kMakerWebAddressShown), a.label5);
        equal("Button1", at_dpi(Rect{276, 120, 75, 25}), a.button);
        check(a.focus_on_button, "OK has the focus");
        check(FindWindowW(ids::kAboutClass, nullptr) == nullptr, "the box is gone after closing");
        check(IsWindowEnabled(it.main()), "the main window is enabled again");
    }
    Launcher en("en");
    en.create();
    const AboutSeen a = open_about(en, false);
    equal("Label2 (en)", L"A Battlefield 2 utility created", a.label2);
    // The place of both labels depends on the language: Label2 starts at 231 here and at 241 in
    // Italian, Label3 at 271 and at 250.
    equal("Label2 left (en)", at_dpi(231), a.l2.left);
    equal("Label3 (en)", L"by Ferrobruno", a.label3);
    equal("Label3 left (en)", at_dpi(271), a.l3.left);
    check(en.world.system.shell_calls.empty(), "the badge starts nothing");
}

void artwork_decodes() {
    struct Art {
        int id;
        const char* name;
        int width, height;
    };
    // These are the pictures' own sizes in pixels, so they are not scaled by the density as the
    // places of controls are.
    const Art art[] = {
        {IDR_BOXART, "box art", 209, 260},        {IDR_LINE_H345, "line 345", 345, 2},
        {IDR_LINE_H460, "line 460", 460, 2},      {IDR_LINE_V255, "line 255", 2, 255},
        {IDR_LINE_V353, "line 353", 3, 353},      {IDR_LINE_V93, "line 93", 3, 93},
        {IDR_TILE_PR, "PR tile", 100, 63},        {IDR_TILE_BF2, "BF2 tile", 86, 64},
        {IDR_TILE_FH2, "FH2 tile", 120, 64},      {IDR_TILE_SF, "SF tile", 93, 56},
        {IDR_EMBLEM_OPK2, "OPK2 emblem", 48, 48}, {IDR_EMBLEM_SANDBOX, "Sandbox emblem", 37, 35},
        {IDR_TOGGLE_UNFOLD, "unfold", 50, 15},    {IDR_TOGGLE_FOLD, "fold", 49, 17},
        {IDR_ABOUT_ART, "about art", 225, 153},
    };
    for (const Art& a : art) {
        const ui::Picture p = ui::Picture::from_resource(GetModuleHandleW(nullptr), a.id);
        check(!p.empty(), std::string(a.name) + " decodes");
        // The sizes are wrapped in a Rect because that is the type a failed check can print here.
        equal(std::string(a.name) + " size", (Rect{0, 0, a.width, a.height}), (Rect{0, 0, p.size().width, p.size().height}));
    }
    check(ui::Picture::from_resource(GetModuleHandleW(nullptr), 9999).empty(), "a missing picture is empty");
    const char junk[] = "not a picture";
    // sizeof takes in the closing zero, so 14 bytes are given. They must lead to an empty picture
    // and not to an error that ends the run.
    check(ui::Picture::from_memory(junk, sizeof junk).empty(), "junk decodes to nothing");
}

}  // namespace

int wmain() {
    // COM has to be started on the thread that runs the tests. It is ended only after the last
    // one, when the launchers, which are locals of the tests, are gone.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Must come before the first test, since every designed measure is scaled by it.
    dpi = static_cast<int>(ui::dpi_for_system());
    std::printf("windows at %d DPI\n", dpi);

    // A test runs only when it is listed here, and in this order. The name is what the report
    // prints.
    const struct {
        const char* name;
        void (*run)();
    } tests[] = {
        {"main_window_as_designed", main_window_as_designed},
        {"fold_and_unfold", fold_and_unfold},
        {"hints_come_with_the_pointer", hints_come_with_the_pointer},
        {"tiles_take_their_clicks", tiles_take_their_clicks},
        {"labels_let_clicks_through", labels_let_clicks_through},
        {"resolution_choices_on_a_small_screen", resolution_choices_on_a_small_screen},
        {"native_choice_and_presets", native_choice_and_presets},
        {"texts_by_language", texts_by_language},
        {"port_box_takes_digits_only", port_box_takes_digits_only},
        {"link_opens_the_web_page", link_opens_the_web_page},
        {"startup_error_still_opens", startup_error_still_opens},
        {"language_dialog_stores_the_choice", language_dialog_stores_the_choice},
        {"language_dialog_error_keeps_it_open", language_dialog_error_keeps_it_open},
        {"about_box", about_box},
        {"artwork_decodes", artwork_decodes},
        {"port_box_ime_digits_and_pastes_without_text", port_box_ime_digits_and_pastes_without_text},
    };
    for (const auto& t : tests) {
        // Failures are counted over the whole run, so the count from before the test tells whether
        // this one added any.
        const int before = checks.failures();
        t.run();
        // Clears away what the closed windows and unfinished timers have left in the queue, so
        // that it does not reach the next test.
        pump();
        std::printf("%s %s\n", checks.failures() == before ? "ok  " : "FAIL", t.name);
        // Written out at once, so that if the next test crashes the report still shows how far the
        // run came.
        std::fflush(stdout);
    }
    // These are numbers of checks, not of tests: one test adds many.
    std::printf("%d passed, %d failed\n", checks.passes(), checks.failures());
    CoUninitialize();
    return checks.failures() == 0 ? 0 : 1;
}
