// What the form draws with, made once and kept: fonts per style at the current density,
// brushes per colour, pictures per resource; and the system's named colours.
#include "ui/form/form.h"

namespace varnhold::ui {

// Inherit shares WindowText's answer, so a control without a colour of its own gets the system's
// text colour. Values are read afresh on each call and never kept here.
COLORREF system_colour(Colour colour) {
    switch (colour) {
        case Colour::Window: return GetSysColor(COLOR_WINDOW);
        case Colour::Inherit:
        case Colour::WindowText: return GetSysColor(COLOR_WINDOWTEXT);
        case Colour::InfoText: return GetSysColor(COLOR_INFOTEXT);
        case Colour::InfoBk: return GetSysColor(COLOR_INFOBK);
        case Colour::Background: return GetSysColor(COLOR_BACKGROUND);
        case Colour::HighlightText: return GetSysColor(COLOR_HIGHLIGHTTEXT);
        case Colour::BtnText: return GetSysColor(COLOR_BTNTEXT);
        case Colour::BtnFace: return GetSysColor(COLOR_BTNFACE);
        case Colour::Black: return RGB(0, 0, 0);
    }
    return GetSysColor(COLOR_WINDOWTEXT);
}

// A resource is loaded at the first request and stored whatever comes back, so an empty picture is
// kept too and not loaded again; paint skips it.
const Picture& Form::picture_of(int index) {
    const ControlDesign& d = design(index);
    auto found = pictures_.find(d.picture);
    if (found == pictures_.end())
        found = pictures_.emplace(d.picture, Picture::from_resource(instance_, d.picture)).first;
    return found->second;
}

// A height of 0 means the window's own. Bold and underline can only be added: in a bold window, a
// control that is not marked bold still comes out bold.
FontStyle Form::font_of(int index) const {
    const ControlDesign& s = design(index);
    FontStyle f = window_.font;
    if (s.font.height) f.height = s.font.height;
    f.bold = f.bold || s.font.bold;
    f.underline = f.underline || s.font.underline;
    return f;
}

HFONT Form::font(const FontStyle& f) {
    // The key holds the unscaled height and no density, so forget_fonts has to follow every change
    // of dpi_ once fonts were made, or text keeps its old size.
    const auto key = std::make_tuple(f.height, f.bold, f.underline);
    auto found = fonts_.find(key);
    if (found != fonts_.end()) return found->second.get();
    // A negative height asks for the character height, as the measures give it.
    Font created(CreateFontW(-scale(f.height, static_cast<int>(dpi_)), 0, 0, 0,
                             f.bold ? FW_BOLD : FW_NORMAL, FALSE, f.underline ? TRUE : FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, L"Tahoma"));
    // Taken before the move, which leaves created without the handle. The cache owns the font;
    // callers only borrow it.
    HFONT handle = created.get();
    fonts_.emplace(key, std::move(created));
    return handle;
}

// Keyed by the colour's value, so two names that resolve to the same colour share one brush.
HBRUSH Form::brush(COLORREF colour) {
    auto found = brushes_.find(colour);
    if (found != brushes_.end()) return found->second.get();
    Brush created(CreateSolidBrush(colour));
    HBRUSH handle = created.get();
    brushes_.emplace(colour, std::move(created));
    return handle;
}

}  // namespace varnhold::ui
