#pragma once
// The about box, opened from the information badge of the main window.
#include <windows.h>

#include "form.h"
#include "language.h"

namespace varnhold::ui {

class TForm3 : public Form {
public:
    TForm3(HINSTANCE instance, Lang lang);
    ~TForm3() override;

    // Creates the (hidden) box over `owner`, with the lines of the stored language.
    bool create(HWND owner);
    void Button1Click();

private:
    Lang lang_;
};

}  // namespace varnhold::ui
