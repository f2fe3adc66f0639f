#pragma once
// The language dialog, shown at start-up while no language is stored.
#include <windows.h>

#include <string>

#include "form.h"
#include "platform.h"

namespace varnhold::ui {

class TForm2 : public Form {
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
    HWND owner_ = nullptr;
    std::wstring settings_file_;
};

}  // namespace varnhold::ui
