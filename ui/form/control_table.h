#pragma once
// Forms as data: each window lists its controls in one table of ControlDesign, in the order
// they are stacked (the first lies lowest). The table gives everything a reader needs to
// know about a control: its name, kind, identifier, place and size at 96 DPI, text, picture,
// font, colours, cursor and click handler. Form (form.h) turns the table into a window.
//
// A window names its controls with an enumeration of its designer names, listed in the
// order of its table; each row starts with its name, and the window checks when compiled
// that row i is the control named i (rows_follow_names). Code addresses a control by that
// name, so a misspelt or foreign one does not compile.
#include <cstddef>

#include "ui/layout.h"

namespace varnhold::ui {

enum class Kind {
    Picture,      // drawn by the form, from an RCDATA picture
    ClickArea,    // drawn as nothing; only takes clicks
    Label,        // child window drawn as STATIC, lets clicks through unless it is a link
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
// A click handler. A plain function, not a pointer to a member of Form, so that a table of
// them is a constant the compiler can check.
using Handler = void (*)(Form&);

template <typename F, void (F::*Method)()>
void call_method(Form& form) {
    (static_cast<F&>(form).*Method)();
}
template <typename Method>
struct MethodOf;
template <typename F>
struct MethodOf<void (F::*)()> {
    using Class = F;
};

// A form's own method as a click handler: on<&MainWindow::on_about>.
template <auto Method>
inline constexpr Handler on = &call_method<typename MethodOf<decltype(Method)>::Class, Method>;

struct ControlDesign {
    int name = -1;  // the window's enumerator for the control, which is also its row
    Kind kind = Kind::Picture;
    int id = 0;  // child window identifier; 0 for a picture without a window
    Rect rect;
    // A picture's or click area's text is its name for screen readers (its hint when empty).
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
    // A picture or click area that takes clicks is also a button for the keyboard and for
    // screen readers: a window of its own, which needs an identifier.
    constexpr ControlDesign with_id(int identifier) const {
        ControlDesign c = *this;
        c.id = identifier;
        return c;
    }
    constexpr ControlDesign named(const wchar_t* name) const {
        ControlDesign c = *this;
        c.text = name;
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

constexpr ControlDesign make(int name, Kind kind, int id, Rect rect, const wchar_t* text) {
    ControlDesign c;
    c.name = name;
    c.kind = kind;
    c.id = id;
    c.rect = rect;
    c.text = text;
    return c;
}

constexpr ControlDesign picture(int name, Rect rect, int resource) {
    ControlDesign c = make(name, Kind::Picture, 0, rect, L"");
    c.picture = resource;
    return c;
}
constexpr ControlDesign click_area(int name, Rect rect) {
    return make(name, Kind::ClickArea, 0, rect, L"");
}
constexpr ControlDesign label(int name, int id, Rect rect, const wchar_t* text) {
    return make(name, Kind::Label, id, rect, text);
}
constexpr ControlDesign group_box(int name, int id, Rect rect, const wchar_t* caption) {
    return make(name, Kind::GroupBox, id, rect, caption);
}
constexpr ControlDesign radio_item(int name, int id, const wchar_t* caption) {
    return make(name, Kind::RadioItem, id, Rect{}, caption);
}
constexpr ControlDesign radio_button(int name, int id, Rect rect, const wchar_t* caption) {
    return make(name, Kind::RadioButton, id, rect, caption);
}
constexpr ControlDesign check_box(int name, int id, Rect rect, const wchar_t* caption) {
    return make(name, Kind::CheckBox, id, rect, caption);
}
constexpr ControlDesign edit_box(int name, int id, Rect rect) {
    return make(name, Kind::Edit, id, rect, L"");
}
constexpr ControlDesign combo_box(int name, int id, Rect rect) {
    return make(name, Kind::ComboBox, id, rect, L"");
}
constexpr ControlDesign push_button(int name, int id, Rect rect, const wchar_t* caption) {
    return make(name, Kind::Button, id, rect, caption);
}

// True when row i of `table` is the control named i, and every name up to `count` has its
// row: the table and the window's names cannot drift apart.
template <std::size_t N>
constexpr bool rows_follow_names(const ControlDesign (&table)[N], int count) {
    if (static_cast<int>(N) != count) return false;
    for (std::size_t i = 0; i < N; ++i)
        if (table[i].name != static_cast<int>(i)) return false;
    return true;
}

// Pictures and click areas are drawn by the form itself; every other kind is a child window.
constexpr bool is_windowed(Kind kind) { return kind != Kind::Picture && kind != Kind::ClickArea; }

// A picture or click area that takes clicks gets a window of its own as well, which draws
// nothing but the focus: the keyboard reaches it, and screen readers meet it as a button.
// The form still draws it and takes its mouse clicks.
constexpr bool is_picture_button(const ControlDesign& c) { return !is_windowed(c.kind) && c.click; }

// A label that is a link with something to do.
constexpr bool is_link(const ControlDesign& c) { return c.kind == Kind::Label && c.takes_clicks && c.click; }

constexpr bool has_window(const ControlDesign& c) { return is_windowed(c.kind) || is_picture_button(c); }

// What Tab stops at (a radio group: at its items).
constexpr bool takes_focus(const ControlDesign& c) {
    return is_picture_button(c) || is_link(c) ||
           (is_windowed(c.kind) && c.kind != Kind::Label && c.kind != Kind::GroupBox);
}

// True when every picture button of `table` has its window identifier, which its clicks
// from the keyboard name.
template <std::size_t N>
constexpr bool picture_buttons_have_ids(const ControlDesign (&table)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (is_picture_button(table[i]) && table[i].id == 0) return false;
    return true;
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
