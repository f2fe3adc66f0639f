#pragma once
// Forms as data: each window lists its controls in one table of ControlDesign, in the order
// they are stacked (the first lies lowest). The table gives everything a reader needs to
// know about a control: its kind, identifier, place and size at 96 DPI, text, picture,
// font, colours, cursor and click handler. Form (form.h) turns the table into a window.
#include <cstddef>

#include "layout.h"

namespace varnhold::ui {

enum class Kind {
    Picture,      // drawn by the form, from an RCDATA picture
    ClickArea,    // drawn as nothing; only takes clicks
    Label,        // STATIC child window, lets clicks through unless it is a link
    GroupBox,     // frame and caption of a radio group; its items follow it in the table
    RadioItem,    // one item of the radio group listed before it; placed by the group
    RadioButton,  // a radio button of its own, excluded from any group
    CheckBox,
    Edit,
    ComboBox,
    Button,
};

enum class Fit { Clip, Proportional };

// Named system colours, resolved when drawn so that a change of the system scheme shows.
enum class Colour {
    Inherit,  // text: WindowText; background: the form's own colour
    Window,
    WindowText,
    InfoText,
    InfoBk,
    Background,  // the desktop's colour
    HighlightText,
    BtnText,
    BtnFace,
    Black,
};

struct FontStyle {
    int height = 0;  // character height in pixels at 96 DPI; 0 takes the form's font
    bool bold = false;
    bool underline = false;
};

class Form;
using Handler = void (Form::*)();
// A form's own method as a click handler.
template <class F>
constexpr Handler on(void (F::*method)()) {
    return static_cast<Handler>(method);
}

struct ControlDesign {
    const wchar_t* name = L"";
    Kind kind = Kind::Picture;
    int id = 0;  // child window identifier; 0 for what the form draws itself
    Rect rect;
    const wchar_t* text = L"";
    int picture = 0;  // RCDATA resource identifier
    Fit fit = Fit::Clip;
    FontStyle font;
    Colour colour = Colour::Inherit;
    Colour background = Colour::Inherit;
    bool hand = false;
    bool visible = true;
    bool takes_clicks = false;  // a label that is a link
    const wchar_t* hint = nullptr;
    Handler click = nullptr;
    int max_length = 0;
    bool digits_only = false;
    const wchar_t* const* items = nullptr;  // combo box list
    int item_count = 0;

    constexpr ControlDesign proportional() const {
        ControlDesign c = *this;
        c.fit = Fit::Proportional;
        return c;
    }
    constexpr ControlDesign hand_cursor() const {
        ControlDesign c = *this;
        c.hand = true;
        return c;
    }
    constexpr ControlDesign hidden() const {
        ControlDesign c = *this;
        c.visible = false;
        return c;
    }
    constexpr ControlDesign with_hint(const wchar_t* text_shown) const {
        ControlDesign c = *this;
        c.hint = text_shown;
        return c;
    }
    constexpr ControlDesign on_click(Handler handler) const {
        ControlDesign c = *this;
        c.click = handler;
        return c;
    }
    constexpr ControlDesign with_font(int height, bool bold = false, bool underline = false) const {
        ControlDesign c = *this;
        c.font = {height, bold, underline};
        return c;
    }
    constexpr ControlDesign coloured(Colour text_colour, Colour back = Colour::Inherit) const {
        ControlDesign c = *this;
        c.colour = text_colour;
        c.background = back;
        return c;
    }
    // Underlined, hand cursor, and it takes clicks itself.
    constexpr ControlDesign link() const {
        ControlDesign c = *this;
        c.takes_clicks = true;
        c.hand = true;
        c.font.underline = true;
        return c;
    }
    constexpr ControlDesign digits(int length) const {
        ControlDesign c = *this;
        c.digits_only = true;
        c.max_length = length;
        return c;
    }
    constexpr ControlDesign with_items(const wchar_t* const* list, int count) const {
        ControlDesign c = *this;
        c.items = list;
        c.item_count = count;
        return c;
    }
};

constexpr ControlDesign make(const wchar_t* name, Kind kind, int id, Rect rect, const wchar_t* text) {
    ControlDesign c;
    c.name = name;
    c.kind = kind;
    c.id = id;
    c.rect = rect;
    c.text = text;
    return c;
}

constexpr ControlDesign picture(const wchar_t* name, Rect rect, int resource) {
    ControlDesign c = make(name, Kind::Picture, 0, rect, L"");
    c.picture = resource;
    return c;
}
constexpr ControlDesign click_area(const wchar_t* name, Rect rect) {
    return make(name, Kind::ClickArea, 0, rect, L"");
}
constexpr ControlDesign label(const wchar_t* name, int id, Rect rect, const wchar_t* text) {
    return make(name, Kind::Label, id, rect, text);
}
constexpr ControlDesign group_box(const wchar_t* name, int id, Rect rect, const wchar_t* caption) {
    return make(name, Kind::GroupBox, id, rect, caption);
}
constexpr ControlDesign radio_item(const wchar_t* name, int id, const wchar_t* caption) {
    return make(name, Kind::RadioItem, id, Rect{}, caption);
}
constexpr ControlDesign radio_button(const wchar_t* name, int id, Rect rect, const wchar_t* caption) {
    return make(name, Kind::RadioButton, id, rect, caption);
}
constexpr ControlDesign check_box(const wchar_t* name, int id, Rect rect, const wchar_t* caption) {
    return make(name, Kind::CheckBox, id, rect, caption);
}
constexpr ControlDesign edit_box(const wchar_t* name, int id, Rect rect) {
    return make(name, Kind::Edit, id, rect, L"");
}
constexpr ControlDesign combo_box(const wchar_t* name, int id, Rect rect) {
    return make(name, Kind::ComboBox, id, rect, L"");
}
constexpr ControlDesign push_button(const wchar_t* name, int id, Rect rect, const wchar_t* caption) {
    return make(name, Kind::Button, id, rect, caption);
}

// What a window is, apart from its controls.
struct WindowDesign {
    const wchar_t* class_name;
    const wchar_t* caption;
    unsigned long style;
    unsigned long ex_style;
    Size client;     // at 96 DPI
    Size min_outer;  // limits of the outer size at 96 DPI; zero for none
    Size max_outer;
    Colour background;
    FontStyle font;
    bool colour_keyed = false;  // pixels of kTransparentColour are see-through
    int icon = 0;               // resource identifier of the caption's icon, 0 for none
};

}  // namespace varnhold::ui
