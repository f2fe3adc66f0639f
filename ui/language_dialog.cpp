#include "ui/language_dialog.h"

#include "ui/control_ids.h"
#include "core/errors.h"
#include "core/language.h"
#include "core/game/launcher_state.h"

namespace varnhold::ui {

namespace {

const WindowDesign kWindow{
    ids::kLanguageClass,
    L"Select language",
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
    // Its owner, the main window, is not shown yet: the dialog gets its own taskbar button.
    WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | WS_EX_APPWINDOW,
    {162, 79},
    {},
    {},
    Colour::BtnText,
    {11, false, false},
    false,
    0,
};

// Neither the default nor the cancel button: Enter and Esc leave the dialog open.
constexpr ControlDesign kControls[] = {
    combo_box(language_controls::LanguageList, ids::LanguageList, {8, 16, 145, 21}).with_items(kLanguageItems, 2),
    push_button(language_controls::OkButton, ids::LanguageOk, {39, 43, 75, 28}, L"OK").on_click(on<&LanguageDialog::on_ok>),
};
static_assert(rows_follow_names(kControls, language_controls::kControlCount), "one row per name, in the order of language_controls::Control");

}  // namespace

LanguageDialog::LanguageDialog(HINSTANCE instance, Platform& platform)
    : FormOf(instance, kWindow, kControls),
      platform_(platform) {}

LanguageDialog::~LanguageDialog() { destroy(); }

bool LanguageDialog::create(HWND owner) {
    if (!Form::create(owner)) return false;
    settings_file_ = settings_file_path(platform_.ports.system);
    return true;
}

void LanguageDialog::on_ok() {
    const auto item = static_cast<int>(SendMessageW(control(language_controls::LanguageList), CB_GETCURSEL, 0, 0));
    try {
        store_language(platform_.ports.files, settings_file_, record_,
                       language_code_for_item(item));
    } catch (const LauncherError& e) {
        // The box belongs to this dialog, which stays open for another try or a close.
        const ScopedOwner owner(platform_, hwnd());
        platform_.ports.dialogs.message_box(e.message(), MessageKind::Error);
        return;
    }
    end_modal();
}

}  // namespace varnhold::ui
