#pragma once
// The about box, opened from the information badge of the main window.
#include <windows.h>

#include "ui/form/form.h"
#include "core/language.h"

namespace varnhold::ui {

// The about box's controls by their designer names, in the order of its table.
namespace form3 {
enum Control : int { Image1, Button1, Label1, Label2, Label3, Label5 };
inline constexpr int kControlCount = Label5 + 1;
}  // namespace form3

class TForm3 : public FormOf<form3::Control> {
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
