#include "tests/e2e/window_watch.h"

#include <cwchar>

#include <commctrl.h>

#include "tests/support/window_text.h"
#include "ui/control_ids.h"

namespace varnhold::e2e {

using namespace varnhold::testing;

// Polls `condition` until it holds or the deadline passes.
bool wait_until(DWORD ms, const std::function<bool()>& condition) {
    Deadline deadline(ms);
    for (;;) {
        // The condition is tested before the deadline, so it runs at least once and once more
        // after the last sleep.
        if (condition()) return true;
        if (deadline.passed()) return false;
        Sleep(kPoll);
    }
}

std::wstring class_of(HWND h) {
    // The zeroed buffer makes the name empty when the window no longer exists.
    wchar_t buf[256] = {};
    GetClassNameW(h, buf, 256);
    return buf;
}

namespace {

struct WindowSearch {
    DWORD pid;
    std::vector<HWND> found;
};

BOOL CALLBACK collect_visible(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<WindowSearch*>(lp);
    DWORD owner = 0;
    GetWindowThreadProcessId(h, &owner);
    if (owner == s->pid && IsWindowVisible(h)) s->found.push_back(h);
    // TRUE keeps the enumeration going; FALSE would end it at this window.
    return TRUE;
}

BOOL CALLBACK collect_child(HWND h, LPARAM lp) {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
    return TRUE;
}

std::vector<HWND> visible_windows(DWORD pid) {
    WindowSearch search{pid, {}};
    EnumWindows(collect_visible, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

// EnumChildWindows also goes into children of children, so nested controls are included.
std::vector<HWND> descendants(HWND top) {
    std::vector<HWND> found;
    EnumChildWindows(top, collect_child, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::wstring list_cell(HWND list, int item, int column) {
    DWORD pid = 0;
    GetWindowThreadProcessId(list, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process) return L"(not opened)";
    constexpr int kChars = 260;
    void* remote = VirtualAllocEx(process, nullptr, sizeof(LVITEMW) + kChars * sizeof(wchar_t), MEM_COMMIT,
                                  PAGE_READWRITE);
    std::wstring text = L"(not read)";
    if (remote) {
        LVITEMW asked{};
        asked.iSubItem = column;
        asked.cchTextMax = kChars;
        asked.pszText = reinterpret_cast<wchar_t*>(static_cast<char*>(remote) + sizeof(LVITEMW));
        wchar_t buffer[kChars] = L"";
        if (WriteProcessMemory(process, remote, &asked, sizeof asked, nullptr)) {
            const auto length = SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item),
                                             reinterpret_cast<LPARAM>(remote));
            if (length >= 0 && length < kChars &&
                ReadProcessMemory(process, asked.pszText, buffer, sizeof buffer, nullptr))
                text.assign(buffer, static_cast<std::size_t>(length));
        }
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return text;
}

namespace {

std::optional<RECT> cell_on_screen(HWND list, int item, int column) {
    DWORD pid = 0;
    GetWindowThreadProcessId(list, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process) return std::nullopt;
    std::optional<RECT> out;
    void* remote = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
    if (remote) {
        RECT r = {LVIR_BOUNDS, column, 0, 0};
        if (WriteProcessMemory(process, remote, &r, sizeof r, nullptr) &&
            SendMessageW(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(remote)) &&
            ReadProcessMemory(process, remote, &r, sizeof r, nullptr)) {
            MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
            out = r;
        }
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return out;
}

}  // namespace

std::optional<POINT> cell_centre(HWND list, int item, int column) {
    const std::optional<RECT> cell = cell_on_screen(list, item, column);
    if (!cell) return std::nullopt;
    return POINT{(cell->left + cell->right) / 2, (cell->top + cell->bottom) / 2};
}

HWND visible_window(const wchar_t* cls, DWORD pid) {
    for (HWND h = FindWindowW(cls, nullptr); h; h = FindWindowExW(nullptr, h, cls, nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(h, &owner);
        if (owner == pid && IsWindowVisible(h)) return h;
    }
    return nullptr;
}

std::optional<DWORD> handed_watch_process(DWORD first_pid, DWORD ms) {
    std::optional<DWORD> handed;
    wait_until(ms, [&] {
        for (HWND h = FindWindowW(ids::kWatchClass, nullptr); h; h = FindWindowExW(nullptr, h, ids::kWatchClass, nullptr)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            if (owner != 0 && owner != first_pid && parent_of(owner) == first_pid) {
                handed = owner;
                return true;
            }
        }
        return false;
    });
    return handed;
}

bool menu_shown() {
    HWND menu = FindWindowW(L"#32768", nullptr);
    return menu && IsWindowVisible(menu);
}

HWND control(HWND top, int id) {
    for (HWND h : descendants(top))
        if (GetDlgCtrlID(h) == id) return h;
    return nullptr;
}

namespace {

bool has_descendant_of_class(HWND top, const wchar_t* cls) {
    for (HWND h : descendants(top))
        if (class_of(h) == cls) return true;
    return false;
}

}  // namespace

// Both kinds of box are standard dialogs with the class #32770; the tree view inside tells the
// folder browser apart. A message box is then any such dialog without one.
bool is_folder_browser(HWND h) {
    return class_of(h) == L"#32770" && has_descendant_of_class(h, L"SysTreeView32");
}
bool is_message_box(HWND h) { return class_of(h) == L"#32770" && !is_folder_browser(h); }

std::wstring kind_of(HWND h) {
    const std::wstring cls = class_of(h);
    if (cls == L"#32770") return is_folder_browser(h) ? L"folder browser" : L"message box";
    return cls;
}

HWND WindowWatch::wait_for(const std::function<bool(HWND)>& want, DWORD ms) {
    Deadline deadline(ms);
    for (;;) {
        HWND hit = nullptr;
        // The pass goes on after a hit so that every window shown at that moment is recorded. The
        // set drops repeats, while the vector keeps the order of first sight.
        for (HWND h : visible_windows(launcher_.pid())) {
            const std::wstring kind = kind_of(h);
            if (seen_set_.insert(kind).second) seen_.push_back(kind);
            if (!hit && want(h)) hit = h;
        }
        if (hit) return hit;
        // Checked after a full pass, so an ended launcher stops the wait early but not before one
        // look.
        if (deadline.passed() || !launcher_.running()) return nullptr;
        Sleep(kPoll);
    }
}

HWND WindowWatch::wait_class(const wchar_t* cls, DWORD ms) {
    return wait_for([cls](HWND h) { return class_of(h) == cls; }, ms);
}

HWND WindowWatch::wait_message_box(DWORD ms) {
    return wait_for([](HWND h) { return is_message_box(h); }, ms);
}

HWND WindowWatch::wait_folder_browser(DWORD ms) {
    return wait_for([](HWND h) { return is_folder_browser(h); }, ms);
}

std::wstring WindowWatch::seen_text() const {
    std::wstring t;
    for (const auto& k : seen_) t += (t.empty() ? L"" : L", ") + k;
    return t.empty() ? L"(none)" : t;
}

// A window that is only hidden counts as gone, even though its handle is still valid.
bool gone(HWND h) { return !IsWindow(h) || !IsWindowVisible(h); }

std::wstring message_text(HWND box) {
    // A standard message box gives its text control this id. Without it, the longest static text
    // is taken, which passes over an icon's empty one.
    if (HWND t = GetDlgItem(box, 0xFFFF)) return text_of(t);
    std::wstring best;
    for (HWND h : descendants(box))
        if (_wcsicmp(class_of(h).c_str(), L"Static") == 0) {
            const std::wstring t = text_of(h);
            if (t.size() > best.size()) best = t;
        }
    return best;
}

std::vector<std::wstring> static_texts(HWND box) {
    std::vector<std::wstring> texts;
    for (HWND h : descendants(box))
        if (_wcsicmp(class_of(h).c_str(), L"Static") == 0) texts.push_back(text_of(h));
    return texts;
}

// A negative id accepts any visible button, and the first one found is returned.
HWND visible_button(HWND box, int id) {
    for (HWND h : descendants(box))
        if (_wcsicmp(class_of(h).c_str(), L"Button") == 0 && IsWindowVisible(h) &&
            (id < 0 || GetDlgCtrlID(h) == id))
            return h;
    return nullptr;
}

}  // namespace varnhold::e2e
