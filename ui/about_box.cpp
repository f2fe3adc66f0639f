#include "ui/about_box.h"

#include "ui/control_ids.h"
#include "ui/resource_ids.h"

namespace varnhold::ui {

namespace {

// The box's title as the window has always had it; tools that find the box by its title
// rely on it.
constexpr wchar_t kAboutTitle[] = L"Form3";

const WindowDesign kWindow{
    ids::kAboutClass,
    kAboutTitle,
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

// The two lines' left edges: each language's lines are centred under the title by hand.
struct LineLefts {
    int utility;
    int author;
};
LineLefts line_lefts(Lang lang) { return lang == Lang::Italian ? LineLefts{241, 250} : LineLefts{231, 271}; }

constexpr ControlDesign kControls[] = {
    picture(about_controls::Artwork, {0, 0, 225, 153}, IDR_ABOUT_ART).proportional(),
    push_button(about_controls::OkButton, ids::AboutOk, {276, 120, 75, 25}, L"OK").on_click(on<&AboutBox::on_ok>),
    label(about_controls::TitleLabel, ids::AboutTitle, {226, 8, 171, 33}, L"Varnhold")
        .with_font(27, true)
        .coloured(Colour::HighlightText),
    label(about_controls::UtilityLine, ids::AboutUtilityLine, {231, 47, 160, 16}, L"A Battlefield 2 utility created")
        .with_font(13)
        .coloured(Colour::HighlightText),
    label(about_controls::AuthorLine, ids::AboutAuthorLine, {271, 63, 80, 16}, L"by Ferrobruno").with_font(13).coloured(Colour::HighlightText),
    // Shows the address only: it has the look of a link, and clicking it does nothing.
    label(about_controls::WebAddress, ids::AboutWebAddress, {255, 85, 114, 16}, kMakerWebAddressShown)
        .with_font(13)
        .link()
        .coloured(Colour::Window),
};
static_assert(rows_follow_names(kControls, about_controls::kControlCount), "one row per name, in the order of about_controls::Control");

}  // namespace

AboutBox::AboutBox(HINSTANCE instance, Lang lang)
    : FormOf(instance, kWindow, kControls), lang_(lang) {}

AboutBox::~AboutBox() { destroy(); }

bool AboutBox::create(HWND owner) {
    if (!Form::create(owner)) return false;
    const LineLefts lefts = line_lefts(lang_);
    set_text(about_controls::UtilityLine, varnhold::text(TextId::UtilityLine, lang_));
    set_left(about_controls::UtilityLine, lefts.utility);
    set_text(about_controls::AuthorLine, varnhold::text(TextId::AuthorLine, lang_));
    set_left(about_controls::AuthorLine, lefts.author);
    return true;
}

// The title bar's close button ends the box the same way.
void AboutBox::on_ok() { end_modal(); }

}  // namespace varnhold::ui
