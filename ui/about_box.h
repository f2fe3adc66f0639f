#pragma once
// The about box, opened from the information badge of the main window.
#include <windows.h>

#include "ui/form/form.h"
#include "core/language.h"

namespace varnhold::ui {

// The about box's controls, in the order of its table.
namespace about_controls {
enum Control : int { Artwork, OkButton, TitleLabel, UtilityLine, AuthorLine, WebAddress };
inline constexpr int kControlCount = WebAddress + 1;
}  // namespace about_controls

class AboutBox : public FormOf<about_controls::Control> {
public:
    AboutBox(HINSTANCE instance, Lang lang);
    ~AboutBox() override;

    // Creates the (hidden) box over `owner`, with the lines of the stored language.
    bool create(HWND owner);
    void on_ok();

private:
    Lang lang_;
};

}  // namespace varnhold::ui
