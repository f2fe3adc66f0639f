// The windows' one base, with a window of the test's own: the class registered once for
// two windows, the object found from its window and from the window's children only, and
// an exception in a handler stopped at the window procedure with the error box.
#include <stdexcept>

#include "tests/ui/harness.h"
#include "ui/window_base.h"

namespace varnhold::ui_test {

namespace {

constexpr wchar_t kTestClass[] = L"VarnholdWindowBaseTest";
constexpr UINT kFail = WM_APP + 1;
constexpr UINT kCount = WM_APP + 2;

class TestWindow : public ui::WindowBase<TestWindow> {
public:
    bool create() {
        WNDCLASSEXW description{};
        description.lpszClassName = kTestClass;
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        if (!register_class(instance, description)) return false;
        return CreateWindowExW(0, kTestClass, L"", WS_POPUP, 0, 0, 120, 80, nullptr, nullptr, instance, this) !=
               nullptr;
    }
    int counted = 0;
    int gone = 0;

private:
    friend class ui::WindowBase<TestWindow>;
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == kFail) throw std::runtime_error("a fault no handler expected");
        if (message == kCount) return ++counted;
        return DefWindowProcW(hwnd_, message, wparam, lparam);
    }
    void window_gone() { ++gone; }
};

}  // namespace

void window_base_finds_its_object_and_stops_exceptions() {
    TestWindow first, second;
    check(first.create(), "a window of a new class is made");
    check(second.create(), "a second window of that class is made, the class found registered");
    if (!first.hwnd() || !second.hwnd()) return;
    equal("messages reach the first window's object", 1, static_cast<int>(SendMessageW(first.hwnd(), kCount, 0, 0)));
    equal("and the second's their own", 1, static_cast<int>(SendMessageW(second.hwnd(), kCount, 0, 0)));

    HWND inside = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, first.hwnd(), nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    check(TestWindow::of(first.hwnd()) == &first, "its window gives back the object");
    check(TestWindow::of(inside) == &first, "so does a control inside it");
    check(TestWindow::of(second.hwnd()) == &second, "each window its own object");
    check(TestWindow::of(nullptr) == nullptr, "no window gives no object");
    // As the main window keeps its form there: a pointer in the user data of a window of
    // another class is no object of this one.
    HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(other, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&second));
    check(TestWindow::of(other) == nullptr, "a window of another class gives none, whatever its user data");
    DestroyWindow(other);

    std::wstring caption;
    const bool boxed = when_shown(
        L"#32770",
        [&](HWND box) {
            caption = text_of(box);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        },
        [&] { SendMessageW(first.hwnd(), kFail, 0, 0); });
    check(boxed, "a handler's unexpected exception shows the error box");
    equal("the box is the program's", std::wstring(L"Varnhold"), caption);
    equal("the window still answers after it", 2, static_cast<int>(SendMessageW(first.hwnd(), kCount, 0, 0)));

    HWND was = first.hwnd();
    DestroyWindow(was);
    check(first.hwnd() == nullptr, "a destroyed window leaves its object without a window");
    equal("the object hears once that its window is gone", 1, first.gone);
    check(TestWindow::of(was) == nullptr, "the gone window gives no object");
    check(second.hwnd() != nullptr && second.gone == 0, "the other window is untouched");
    DestroyWindow(second.hwnd());
}

}  // namespace varnhold::ui_test
