#pragma once
// The language dialog, shown at start-up while no language is stored.
#include <windows.h>

#include <string>

#include "ui/form/form.h"
#include "ui/platform.h"

namespace varnhold::ui {

// The language dialog's controls by their designer names, in the order of its table.
namespace form2 {
enum Control : int { ComboBox1, Button1 };
inline constexpr int kControlCount = Button1 + 1;
}  // namespace form2

class TForm2 : public FormOf<form2::Control> {
public:
    TForm2(HINSTANCE instance, Platform& platform);
    ~TForm2() override;

    // Creates the (hidden) dialog over `owner` and runs FormCreate.
    bool create(HWND owner);
    void FormCreate();
    void Button1Click();

    const std::wstring& settings_file() const { return settings_file_; }

private:
    Platform& platform_;
    std::wstring settings_file_;
};

}  // namespace varnhold::ui
