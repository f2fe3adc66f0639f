/*
 * Shows a small modal box built from two constant tables, one for the window and one for its
 * controls, which the constructor hands to the base form. create() makes the window with the
 * English lines from the table, then puts two lines in the given language and moves their left
 * edges to suit. The OK button's handler ends the modal run.
 */
#include "ui/Unit3.h"

#include "ui/control_ids.h"
#include "ui/resource_ids.h"

namespace varnhold::ui {

namespace {

const WindowDesign kWindow{
    ids::kAboutClass,
    L"Form3",
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
    WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT,
    {405, 159},
    {},
    {},
    Colour::Background,
    {11, false, false},
    false,
    0,
};

// The identifier follows the number in the label's name, so label_id(5) is Form3Label1 + 4 and the
// unused 4 stays a gap.
constexpr int label_id(int n) { return ids::Form3Label1 - 1 + n; }

constexpr ControlDesign kControls[] = {
    picture(form3::Image1, {0, 0, 225, 153}, IDR_ABOUT_ART).proportional(),
    push_button(form3::Button1, ids::Form3Button1, {276, 120, 75, 25}, L"OK").on_click(on<&TForm3::Button1Click>),
    label(form3::Label1, label_id(1), {226, 8, 171, 33}, L"Varnhold")
        .with_font(27, true)
        .coloured(Colour::HighlightText),
    label(form3::Label2, label_id(2), {231, 47, 160, 16}, L"A Battlefield 2 utility created")
        .with_font(13)
        .coloured(Colour::HighlightText),
    label(form3::Label3, label_id(3), {271, 63, 80, 16}, L"by Ferrobruno").with_font(13).coloured(Colour::HighlightText),
    // Shows the address only: it has the look of a link, and clicking it does nothing.
    label(form3::Label5, label_id(5), {255, 85, 114, 16}, kMakerWebAddressShown)
        .with_font(13)
        .link()
        .coloured(Colour::Window),
};
static_assert(rows_follow_names(kControls, form3::kControlCount), "one row per name, in the order of form3::Control");

}  // namespace

TForm3::TForm3(HINSTANCE instance, Lang lang)
    : FormOf(instance, kWindow, kControls), lang_(lang) {}

// Destroyed here, while the object is still a whole TForm3: from the base destructor, virtual
// calls would no longer reach this class.
TForm3::~TForm3() { destroy(); }

bool TForm3::create(HWND owner) {
    if (!Form::create(owner)) return false;
    const AboutTexts texts = about_texts(lang_);
    set_text(form3::Label2, texts.Label2);
    set_left(form3::Label2, texts.Label2Left);
    set_text(form3::Label3, texts.Label3);
    set_left(form3::Label3, texts.Label3Left);
    return true;
}

// The title bar's close button ends the box the same way.
void TForm3::Button1Click() { end_modal(); }

}  // namespace varnhold::ui
