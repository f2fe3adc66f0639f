#pragma once
// The window layer the three windows are built on: one Win32 window per Form, `this`
// handed over through WM_NCCREATE, one virtual message handler. The form turns its control
// table (controls.h) into child windows, draws the pictures itself in their stacking order,
// finds which drawn control a click falls on (the topmost first), shows the hints, and
// scales everything to the density of the monitor it is on.
#include <windows.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "controls.h"
#include "handles.h"
#include "picture.h"

namespace varnhold::ui {

// Maroon: what a colour-keyed window shows as see-through.
inline constexpr COLORREF kTransparentColour = RGB(128, 0, 0);

COLORREF system_colour(Colour colour);

class Form {
public:
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    HWND hwnd() const { return hwnd_; }
    HINSTANCE instance() const { return instance_; }
    UINT dpi() const { return dpi_; }

    // Controls by their table name.
    HWND control(const wchar_t* name) const;
    std::wstring text(const wchar_t* name) const;
    // A label takes the size of its new text, like a label sized to its caption.
    void set_text(const wchar_t* name, const std::wstring& text);
    bool visible(const wchar_t* name) const;
    void set_visible(const wchar_t* name, bool visible);
    // Place and size at 96 DPI.
    Rect bounds(const wchar_t* name) const;
    void set_bounds(const wchar_t* name, const Rect& rect);
    void set_left(const wchar_t* name, int left);
    bool checked(const wchar_t* name) const;
    void set_checked(const wchar_t* name, bool checked);
    void set_enabled(const wchar_t* name, bool enabled);

    // Client area at 96 DPI; the outer size follows, kept within the window's limits.
    Size client_size() const { return client_; }
    void set_client_size(Size client);

    // Shows the window modally over `owner` (disabled meanwhile) with its own message loop,
    // until end_modal. A WM_QUIT met on the way is put back for the outer loop.
    void show_modal(HWND owner);
    void end_modal() { modal_ = false; }
    bool in_modal_loop() const { return modal_; }

    void destroy();

protected:
    Form(HINSTANCE instance, const WindowDesign& window, const ControlDesign* controls,
         std::size_t count);

    // Creates the window and its controls, centred on the desktop, not shown yet.
    bool create(HWND owner);
    // The control that has the focus when the window is first shown; none (-1): the window.
    void set_initial_focus(const wchar_t* name) { initial_focus_ = index_of(name); }

    // One handler for every message. Forms handle what is theirs and pass the rest here.
    virtual LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
    // A control's click, after the layer worked out which control it was.
    virtual void clicked(int index);

    int index_of(const wchar_t* name) const;
    const ControlDesign& design(int index) const { return controls_[static_cast<std::size_t>(index)]; }

private:
    struct ControlState {
        HWND hwnd = nullptr;
        Rect rect;              // at 96 DPI
        Rect placed;            // in pixels at the current density
        bool visible = true;
        bool sized_to_text = false;
        std::wstring text;
        int group = -1;  // radio items: index of their group box
    };

    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    static ATOM register_class(HINSTANCE instance, const WindowDesign& window);

    void create_controls();
    void create_child(int index);
    void create_tooltips();
    // Decoded on first need, once per resource: the seven separators of one kind share one
    // picture, and what lies below the fold costs nothing until the window unfolds.
    const Picture& picture_of(int index);
    void layout();
    void make_room_for_later_controls();
    Rect place(int index, HDC measure_dc);
    Size text_size(int index, HDC dc);
    void update_tooltips();
    void resize_to_client();
    void paint(HDC dc, const RECT& area);
    int hit(int x, int y) const;
    int index_of_window(HWND child) const;
    HFONT font(const FontStyle& style);
    FontStyle font_of(int index) const;
    HBRUSH brush(COLORREF colour);
    std::map<int, Picture> pictures_;  // by resource id
    LRESULT control_colour(HDC dc, HWND child);
    void command(int id, int code, HWND child);
    void sanitize_digits(int index);

    HINSTANCE instance_;
    WindowDesign window_;
    std::vector<ControlDesign> controls_;
    std::vector<ControlState> state_;
    HWND hwnd_ = nullptr;
    HWND tooltip_ = nullptr;
    bool hints_created_ = false;  // on the first move of the pointer over the window
    UINT dpi_ = 96;
    Size client_;
    int pressed_ = -1;
    int initial_focus_ = -1;
    HWND saved_focus_ = nullptr;
    bool modal_ = false;
    std::map<std::tuple<int, bool, bool>, Font> fonts_;  // per FontStyle, at dpi_
    std::map<COLORREF, Brush> brushes_;
};

}  // namespace varnhold::ui
