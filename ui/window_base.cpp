#include "ui/window_base.h"

namespace varnhold::ui {

void tell_unexpected_error(HWND window) {
    MessageBoxW(window, L"Varnhold met an unexpected error and could not finish this action.", L"Varnhold",
                MB_OK | MB_ICONERROR);
}

}  // namespace varnhold::ui
