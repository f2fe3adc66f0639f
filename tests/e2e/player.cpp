/*
 * Plays the user's part in the end-to-end tests: it clicks and types into the launcher's windows
 * and waits for the effect to show. Designed coordinates pass through px, which scales them by
 * g_dpi, so the density has to be set before a step clicks or compares sizes. start_to_main comes
 * first and yields the main window that other steps take. A step typically acts, then polls with
 * wait_until, because the launcher is another process and handles input in its own time; outcomes
 * go to the Context's checks.
 */
#include "tests/e2e/player.h"

#include "ui/control_ids.h"
#include "tests/e2e/expect.h"
#include "tests/e2e/input.h"
#include "tests/support/window_text.h"

namespace varnhold::e2e {

using namespace varnhold::testing;

// ---------------------------------------------------------------------------------------
// The main window, by the designed client coordinates

int g_dpi = 96;
// The product is taken in 64 bits so that it cannot overflow. A negative measure is negated,
// rounded and negated back, since integer division cuts toward zero: at 144, -253 gives -380,
// where adding 48 directly would give -379.
int px(int designed) {
    const long long product = static_cast<long long>(designed) * g_dpi;
    return static_cast<int>(product >= 0 ? (product + 48) / 96 : -((-product + 48) / 96));
}

bool click_area(HWND main, const Area& a) {
    return click_client(main, px(a.left + a.width / 2), px(a.top + a.height / 2));
}

// A RECT is two POINTs in a row, so a count of 2 converts both corners from screen coordinates in
// one call.
RECT client_rect_of(HWND ctl) {
    RECT r;
    GetWindowRect(ctl, &r);
    MapWindowPoints(HWND_DESKTOP, GetAncestor(ctl, GA_ROOT), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

SIZE client_size(HWND h) {
    RECT r;
    GetClientRect(h, &r);
    return {r.right - r.left, r.bottom - r.top};
}

bool checked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// GetFocus answers only for the calling thread's input queue, so the thread that owns the control
// is asked instead. A failed call or a thread without focus counts as false.
bool focus_within(HWND ctl) {
    GUITHREADINFO gi = {};
    gi.cbSize = sizeof gi;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(ctl, nullptr), &gi) || !gi.hwndFocus) return false;
    return gi.hwndFocus == ctl || IsChild(ctl, gi.hwndFocus);
}

// A timeout is not reported: the caller gets the text as it stands then, possibly still `before`.
std::wstring text_after_input(HWND ctl, const std::wstring& before) {
    wait_until(3000, [&] { return text_of(ctl) != before; });
    return text_of(ctl);
}

// ---------------------------------------------------------------------------------------
// Steps

Started start_to_main(Context& c, const std::string& language) {
    write_settings(record(narrow(c.game), language));
    Started s;
    s.launcher = std::make_unique<Launcher>(c.paths.launcher);
    s.watch = std::make_unique<WindowWatch>(*s.launcher);
    s.main = expect_main_window(c, *s.watch);
    return s;
}

void unfold(Context& c, HWND main) {
    click_area(main, kToggle);
    // 426 is the unfolded client height at 96 pixels per inch; at 144 the wait is for 639.
    const int height = px(426);
    c.check.require(wait_until(5000, [main, height] { return client_size(main).cy == height; }),
                    L"the options unfold (client height " + std::to_wstring(height) + L")",
                    L"client height " + std::to_wstring(client_size(main).cy));
}

// Call it on an unticked box: the wait looks only for the ticked state and could not tell this
// click's effect from a tick that was there before.
void tick(Context& c, HWND main, int id, const wchar_t* name) {
    HWND box = control(main, id);
    c.check.require(box != nullptr, std::wstring(name) + L" exists");
    const RECT r = client_rect_of(box);
    // On the box itself, near the left edge of the control.
    click_client(main, r.left + 7, (r.top + r.bottom) / 2);
    c.check.require(wait_until(5000, [box] { return checked(box); }),
                    std::wstring(name) + L" is ticked by a click");
}

void choose_preset(Context& c, HWND main, int item) {
    // Item 0 has the id FirstPreset itself, and the ids of the others follow it one by one.
    HWND radio = control(main, ids::FirstPreset + item);
    c.check.require(radio != nullptr, L"ResolutionGroup item " + std::to_wstring(item) + L" exists");
    click_control(radio);
    c.check.require(wait_until(5000, [radio] { return checked(radio); }),
                    L"ResolutionGroup item " + std::to_wstring(item) + L" is chosen by a click");
}

void type_port(Context& c, HWND main, const std::wstring& keys) {
    HWND edit = control(main, ids::PortBox);
    c.check.require(edit != nullptr, L"PortBox exists");
    click_control(edit);
    // type_keys is given no window, so the focus has to reach the box before the keys are sent.
    c.check.that(wait_until(3000, [edit] { return focus_within(edit); }), L"a click puts the focus in the port box");
    type_keys(keys);
}

void answer_language_dialog(Context& c, HWND dialog, int item) {
    HWND combo = control(dialog, ids::LanguageList);
    c.check.require(combo != nullptr, L"LanguageList exists");
    c.check.equal(L"the combo box starts on Inglese", L"Inglese", text_of(combo));
    bring_to_front(dialog);
    // The walk begins at the first entry, so the number of presses equals the index CB_GETCURSEL
    // should report. Item 0 needs no key and no check.
    for (int i = 0; i < item; ++i) press(VK_DOWN);
    if (item > 0)
        c.check.that(wait_until(3000, [combo, item] { return SendMessageW(combo, CB_GETCURSEL, 0, 0) == item; }),
                     L"the arrow key selects item " + std::to_wstring(item),
                     L"selected " + std::to_wstring(SendMessageW(combo, CB_GETCURSEL, 0, 0)));
    click_control(control(dialog, ids::LanguageOk));
    c.check.that(wait_until(kWindowWait, [dialog] { return gone(dialog); }), L"the language dialog closes on OK",
                 g_last_click);
}

namespace {

// The program's shown top-level windows, topmost first, with where they stand.
std::wstring stacking_of(HWND box) {
    const DWORD pid = [box] {
        DWORD id = 0;
        GetWindowThreadProcessId(box, &id);
        return id;
    }();
    std::wstring text;
    // GetTopWindow gives the top of the z-order and GW_HWNDNEXT steps down it, which yields the
    // topmost-first order.
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
        DWORD id = 0;
        GetWindowThreadProcessId(h, &id);
        if (id != pid || !IsWindowVisible(h)) continue;
        RECT r;
        GetWindowRect(h, &r);
        text += (text.empty() ? L"" : L" > ") + (h == box ? std::wstring(L"the box") : class_of(h)) + L" " +
                std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"-" + std::to_wstring(r.right) + L"," +
                std::to_wstring(r.bottom) + ((GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) ? L" topmost" : L"");
    }
    return text;
}

std::wstring input_state(HWND box) {
    POINT cursor{};
    GetCursorPos(&cursor);
    HWND foreground = GetForegroundWindow();
    return L"pointer at " + std::to_wstring(cursor.x) + L"," + std::to_wstring(cursor.y) + L", foreground " +
           (foreground == box ? std::wstring(L"the box") : class_of(foreground) + L" " + shown(text_of(foreground))) +
           (IsWindowEnabled(box) ? L"" : L", the box disabled") + L"; windows, top first: " + stacking_of(box);
}

}  // namespace

void dismiss_message_box(Context& c, HWND box) {
    HWND ok = visible_button(box);
    c.check.require(ok != nullptr, L"the message box has a button");
    click_control(ok);
    // Should the click be lost, the report says where the pointer was, what was in front
    // and how the program's windows stood.
    c.check.require(wait_until(kWindowWait, [box] { return gone(box); }),
                    L"the message box closes when its button is clicked", g_last_click + L"; " + input_state(box));
}

// Returns right after the click; a caller that needs the browser closed has to wait for that
// itself.
void cancel_browser(Context& c, HWND browser) {
    HWND cancel = visible_button(browser, IDCANCEL);
    c.check.require(cancel != nullptr, L"the folder browser has a Cancel button");
    click_control(cancel);
}

void close_main_window(Context& c, Launcher& launcher, HWND main) {
    // Posted, not sent, so the test does not block while the launcher closes; wait_exit does the
    // waiting, with a limit.
    PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    const auto code = launcher.wait_exit(kExitWait);
    c.check.that(code.has_value(), L"closing the main window ends the launcher");
    if (code) c.check.equal(L"exit code after closing the main window", 0, *code);
}

}  // namespace varnhold::e2e
