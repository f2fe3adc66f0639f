#include "ui/Unit2.h"

#include "ui/control_ids.h"
#include "core/errors.h"
#include "core/language.h"
#include "core/launcher_state.h"
#include "core/settings_file.h"

namespace varnhold::ui {

namespace {

// The dialog's own copy of the settings record, apart from the main window's: storing
// the language reads the file into it first, so the stored folder stays as it was.
TSettingsRecord language_record;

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
    combo_box(form2::ComboBox1, ids::Form2ComboBox1, {8, 16, 145, 21}).with_items(kLanguageItems, 2),
    push_button(form2::Button1, ids::Form2Button1, {39, 43, 75, 28}, L"OK").on_click(on<&TForm2::Button1Click>),
};
static_assert(rows_follow_names(kControls, form2::kControlCount), "one row per name, in the order of form2::Control");

}  // namespace

TForm2::TForm2(HINSTANCE instance, Platform& platform)
    : FormOf(instance, kWindow, kControls),
      platform_(platform) {}

TForm2::~TForm2() { destroy(); }

bool TForm2::create(HWND owner) {
    if (!Form::create(owner)) return false;
    FormCreate();
    return true;
}

void TForm2::FormCreate() { settings_file_ = settings_file_path(platform_.ports.system); }

void TForm2::Button1Click() {
    const auto item = static_cast<int>(SendMessageW(control(form2::ComboBox1), CB_GETCURSEL, 0, 0));
    try {
        store_language(platform_.ports.files, settings_file_, language_record,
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
