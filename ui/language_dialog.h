#pragma once
// The language dialog, shown at start-up while no language is stored.
#include <windows.h>

#include <string>

#include "core/game/settings_file.h"
#include "ui/form/form.h"
#include "ui/platform.h"

namespace varnhold::ui {

// The language dialog's controls, in the order of its table.
namespace language_controls {
enum Control : int { LanguageList, OkButton };
inline constexpr int kControlCount = OkButton + 1;
}  // namespace language_controls

class LanguageDialog : public FormOf<language_controls::Control> {
public:
    LanguageDialog(HINSTANCE instance, Platform& platform);
    ~LanguageDialog() override;

    // Creates the (hidden) dialog over `owner`; it finds the settings file for itself.
    bool create(HWND owner);
    void on_ok();

    const std::wstring& settings_file() const { return settings_file_; }

private:
    Platform& platform_;
    std::wstring settings_file_;
    // Its own copy of the settings record, apart from the main window's: storing the
    // language reads the file into it first, so the stored folder stays as it was.
    SettingsRecord record_;
};

}  // namespace varnhold::ui
