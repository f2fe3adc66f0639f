#include "ui/password_dialog.h"

#include "common/pending_input.h"
#include "ui/control_ids.h"
#include "ui/dpi.h"
#include "ui/form/window_text.h"
#include "ui/plain_window.h"
#include "ui/window_base.h"

namespace varnhold::ui {

namespace {

// The box while it is open: what it was given to check, and the answer once there is one.
class PasswordDialog : public WindowBase<PasswordDialog> {
public:
    explicit PasswordDialog(const PasswordCheck& check) : check_(check) {}
    using WindowBase<PasswordDialog>::register_class;

    // Takes the password when the rule accepts it; otherwise tells why, in the box.
    void accept();

    HFONT font = nullptr;
    // Stays empty until accept succeeds; done without an answer is how a cancel is told.
    std::optional<PasswordAnswer> answer;
    bool done = false;

private:
    friend class WindowBase<PasswordDialog>;
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);

    const PasswordCheck& check_;
};

void PasswordDialog::accept() {
    std::wstring password = window_text(GetDlgItem(hwnd_, ids::PasswordBox));
    const std::wstring problem = check_(password);
    if (!problem.empty()) {
        wipe_password(password);
        SetDlgItemTextW(hwnd_, ids::PasswordProblem, problem.c_str());
        SetFocus(GetDlgItem(hwnd_, ids::PasswordBox));
        SendDlgItemMessageW(hwnd_, ids::PasswordBox, EM_SETSEL, 0, -1);
        return;
    }
    answer = PasswordAnswer{password,
                            SendDlgItemMessageW(hwnd_, ids::PasswordRemember, BM_GETCHECK, 0, 0) == BST_CHECKED};
    wipe_password(password);
    done = true;
}

// An edit box keeps its text in a buffer of its own, which an empty text only shortens:
// the password is first written over with as many blanks, in the same buffer, then taken out.
void wipe_edit_box(HWND box) {
    const int length = GetWindowTextLengthW(box);
    if (length > 0) {
        // A password of 9 characters is covered by 9 blanks: the length leaves out the closing
        // null, which SetWindowTextW writes itself.
        const std::wstring blanks(static_cast<std::size_t>(length), L' ');
        SetWindowTextW(box, blanks.c_str());
    }
    SetWindowTextW(box, L"");
}

LRESULT PasswordDialog::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wparam) == ids::PasswordOk || LOWORD(wparam) == IDOK) accept();
            if (LOWORD(wparam) == ids::PasswordCancel || LOWORD(wparam) == IDCANCEL) done = true;
            return 0;
        case WM_CLOSE:
            done = true;
            return 0;
        case WM_CTLCOLORSTATIC:
            if (reinterpret_cast<HWND>(lparam) == GetDlgItem(hwnd_, ids::PasswordProblem)) {
                SetTextColor(reinterpret_cast<HDC>(wparam), RGB(192, 0, 0));
                SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_BTNFACE));
                return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
            }
            break;
    }
    return DefWindowProcW(hwnd_, message, wparam, lparam);
}

}  // namespace

std::optional<PasswordAnswer> ask_server_password(HINSTANCE instance, HWND owner, Lang lang,
                                                  const std::wstring& server_name, const std::wstring& offered,
                                                  const PasswordCheck& check) {
    if (!PasswordDialog::register_class(instance, plain_window_class(ids::kPasswordClass, nullptr)))
        return std::nullopt;
    PasswordDialog d(check);
    const int dpi = static_cast<int>(dpi_for_system());
    auto px = [dpi](int v) { return MulDiv(v, dpi, 96); };
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const DWORD ex_style = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    RECT outer{0, 0, px(340), px(150)};
    AdjustWindowRectEx(&outer, style, FALSE, ex_style);
    RECT owner_place{};
    GetWindowRect(owner ? owner : GetDesktopWindow(), &owner_place);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    const int x = (owner_place.left + owner_place.right - width) / 2;
    const int y = (owner_place.top + owner_place.bottom - height) / 2;
    if (!CreateWindowExW(ex_style, ids::kPasswordClass, text(TextId::PasswordTitle, lang), style, x, y, width, height,
                         owner, nullptr, instance, &d))
        return std::nullopt;

    d.font = create_message_font();
    auto make = [&](const wchar_t* cls, const std::wstring& caption, DWORD more, int id, int left, int top, int w,
                    int h, DWORD ex = 0) {
        HWND c = CreateWindowExW(ex, cls, caption.c_str(), WS_CHILD | WS_VISIBLE | more, px(left), px(top), px(w),
                                 px(h), d.hwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(d.font), FALSE);
        return c;
    };
    make(L"STATIC", std::wstring(text(TextId::PasswordPrompt, lang)) + L"\r\n" + server_name,
         SS_NOPREFIX | SS_ENDELLIPSIS, ids::PasswordPrompt, 10, 8, 320, 30);
    HWND box = make(L"EDIT", offered, WS_TABSTOP | WS_GROUP | ES_PASSWORD | ES_AUTOHSCROLL, ids::PasswordBox, 10, 42,
                    320, 22, WS_EX_CLIENTEDGE);
    SendMessageW(box, EM_LIMITTEXT, 64, 0);
    HWND remember = make(L"BUTTON", text(TextId::PasswordRemember, lang), WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX,
                         ids::PasswordRemember, 10, 70, 320, 18);
    if (!offered.empty()) SendMessageW(remember, BM_SETCHECK, BST_CHECKED, 0);
    make(L"STATIC", L"", SS_NOPREFIX, ids::PasswordProblem, 10, 90, 320, 28);
    make(L"BUTTON", text(TextId::PasswordOk, lang), WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, ids::PasswordOk, 170,
         120, 75, 23);
    make(L"BUTTON", text(TextId::PasswordCancel, lang), WS_TABSTOP | BS_PUSHBUTTON, ids::PasswordCancel, 255, 120,
         75, 23);

    if (owner) EnableWindow(owner, FALSE);
    take_in_pending_input();
    ShowWindow(d.hwnd(), SW_SHOW);
    SetFocus(box);
    SendMessageW(box, EM_SETSEL, 0, -1);
    MSG msg;
    bool quit = false;
    while (!d.done) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            quit = true;
            break;
        }
        if (got == -1) break;
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE && (msg.hwnd == d.hwnd() || IsChild(d.hwnd(), msg.hwnd))) {
            d.done = true;
            continue;
        }
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN && (msg.hwnd == d.hwnd() || IsChild(d.hwnd(), msg.hwnd))) {
            d.accept();
            continue;
        }
        if (!IsDialogMessageW(d.hwnd(), &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // The password was in the edit box's memory: leave nothing of it there.
    wipe_edit_box(GetDlgItem(d.hwnd(), ids::PasswordBox));
    if (owner) EnableWindow(owner, TRUE);
    DestroyWindow(d.hwnd());
    DeleteObject(d.font);
    if (owner) SetForegroundWindow(owner);
    if (quit) PostQuitMessage(static_cast<int>(msg.wParam));
    return d.answer;
}

}  // namespace varnhold::ui
