// The about box in each language.
#include "tests/ui/harness.h"

namespace varnhold::ui_test {

struct AboutSeen {
    bool shown = false;
    std::wstring caption, label1, label2, label3, label5;
    Rect client{}, l2{}, l3{}, button{};
    bool focus_on_button = false;
};

AboutSeen open_about(Launcher& l, bool by_title_bar) {
    AboutSeen seen;
    seen.shown = when_shown(
        ids::kAboutClass,
        [&](HWND box) {
            seen.caption = text_of(box);
            seen.client = client_rect(box);
            seen.label1 = text_of(GetDlgItem(box, ids::AboutTitle));
            seen.label2 = text_of(GetDlgItem(box, ids::AboutUtilityLine));
            seen.label3 = text_of(GetDlgItem(box, ids::AboutAuthorLine));
            seen.label5 = text_of(GetDlgItem(box, ids::AboutTitle + 4));
            seen.l2 = rect_in_parent(GetDlgItem(box, ids::AboutUtilityLine));
            seen.l3 = rect_in_parent(GetDlgItem(box, ids::AboutAuthorLine));
            seen.button = rect_in_parent(GetDlgItem(box, ids::AboutOk));
            seen.focus_on_button = GetFocus() == GetDlgItem(box, ids::AboutOk);
            if (by_title_bar) PostMessageW(box, WM_CLOSE, 0, 0);
            else SendMessageW(GetDlgItem(box, ids::AboutOk), BM_CLICK, 0, 0);
        },
        [&] { click_at(l.main(), 190, 235); });  // the information badge, over the box art
    return seen;
}

void about_box() {
    Launcher it("it");
    it.create();
    ShowWindow(it.main(), SW_SHOWNORMAL);
    for (int round = 0; round < 2; ++round) {
        const AboutSeen a = open_about(it, round == 1);
        check(a.shown, "the badge opens the about box");
        equal("caption", L"Form3", a.caption);
        equal("client area", at_dpi(Rect{0, 0, 405, 159}), a.client);
        equal("WindowedLabel", L"Varnhold", a.label1);
        equal("SandboxLabel (it)", L"Un'utility per Battlefield 2", a.label2);
        equal("SandboxLabel left (it)", at_dpi(241), a.l2.left);
        equal("SkipIntroLabel (it)", L"creata da Ferrobruno", a.label3);
        equal("SkipIntroLabel left (it)", at_dpi(250), a.l3.left);
        equal("WebLink", std::wstring(kMakerWebAddressShown), a.label5);
        equal("OkButton", at_dpi(Rect{276, 120, 75, 25}), a.button);
        check(a.focus_on_button, "OK has the focus");
        check(FindWindowW(ids::kAboutClass, nullptr) == nullptr, "the box is gone after closing");
        check(IsWindowEnabled(it.main()), "the main window is enabled again");
    }
    Launcher en("en");
    en.create();
    const AboutSeen a = open_about(en, false);
    equal("SandboxLabel (en)", L"A Battlefield 2 utility created", a.label2);
    equal("SandboxLabel left (en)", at_dpi(231), a.l2.left);
    equal("SkipIntroLabel (en)", L"by Ferrobruno", a.label3);
    equal("SkipIntroLabel left (en)", at_dpi(271), a.l3.left);
    check(en.world.system.shell_calls.empty(), "the badge starts nothing");
}


namespace {

// Which of two top-level windows lies above the other.
bool lies_above_window(HWND upper, HWND lower) {
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (h == upper) return true;
        if (h == lower) return false;
    }
    return false;
}

}  // namespace

// The pointer comes onto the main window where the box will open, and the click that opens
// the box is handled before the thread has read the system's report of that move: the box
// must still lie above its window, and take the mouse, once the report is read.
void a_box_lies_above_its_window() {
    Launcher l("en");
    l.create();
    l.form->show();
    pump(300);
    RECT frame;
    GetWindowRect(l.main(), &frame);
    const POINT middle{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
    for (int round = 0; round < 3; ++round) {
        SetForegroundWindow(l.main());
        pump(100);
        // From outside the window onto its middle, with nothing read meanwhile.
        const LONG w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
        for (const POINT p : {POINT{1, 1}, middle}) {
            INPUT move{};
            move.type = INPUT_MOUSE;
            move.mi.dx = static_cast<LONG>((p.x * 65536LL + w - 1) / w);
            move.mi.dy = static_cast<LONG>((p.y * 65536LL + h - 1) / h);
            move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
            SendInput(1, &move, sizeof move);
            Sleep(60);
        }
        bool above = false, under_pointer = false, shown = false;
        shown = when_shown(
            ids::kAboutClass,
            [&](HWND box) {
                pump(100);  // every report there was has been read by now
                above = lies_above_window(box, l.main());
                under_pointer = GetAncestor(WindowFromPoint(middle), GA_ROOT) == box;
                PostMessageW(box, WM_CLOSE, 0, 0);
            },
            [&] { l.form->on_about(); });
        check(shown, "the about box opens (round " + std::to_string(round) + ")");
        check(above, "the about box lies above the main window (round " + std::to_string(round) + ")");
        check(under_pointer, "the about box is the window under the pointer (round " + std::to_string(round) + ")");
    }
}

}  // namespace varnhold::ui_test
