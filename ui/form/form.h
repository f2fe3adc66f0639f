#pragma once
// The window layer the three windows are built on: one Win32 window per Form, `this`
// handed over through WM_NCCREATE, one virtual message handler. The form turns its control
// table (control_table.h) into child windows, draws the pictures itself in their stacking
// order, finds which drawn control a click falls on (the topmost first), shows the hints,
// and scales everything to the density of the monitor it is on.
//
// One class, its work kept in rooms of one job each, all in this folder:
//   window_class.cpp         registration, creation and the messages' dispatch (the window
//                            procedure is WindowBase's, ui/window_base.h)
//   children.cpp             the child windows and the hints, created from the table: the
//                            labels at once, the rest when the client area shows them
//   label.cpp                the labels' own window class
//   picture_button.cpp       the see-through window that makes a picture a button for the
//                            keyboard and for screen readers
//   keyboard.cpp             Tab order, focus and its cues, Escape: the keyboard as in a
//                            dialog box
//   child_notifications.cpp  what the children report: clicks, and the colours they ask for
//   digits_edit.cpp          the port box that takes digits only, and the clipboard it reads
//   group_box.cpp            the group box drawn in the form's colours
//   gdi_cache.cpp            the fonts, brushes and pictures the form draws with
//   control_layout.cpp       where each control goes at the current density
//   window_placement.cpp     the window's size and its place on a monitor
//   paint_and_hit.cpp        drawing the pictures, which one the mouse is on, the hints
//   control_properties.cpp   a control's text, visibility, place and state, by its name
//   modal_loop.cpp           the message loop of a dialog
#include <windows.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "common/win32_handles.h"
#include "ui/form/control_table.h"
#include "ui/picture.h"
#include "ui/window_base.h"

namespace varnhold::ui {

// Maroon: what a colour-keyed window shows as see-through.
inline constexpr COLORREF kTransparentColour = RGB(128, 0, 0);

COLORREF system_colour(Colour colour);

class Form : public WindowBase<Form> {
public:
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    HINSTANCE instance() const { return instance_; }
    UINT dpi() const { return dpi_; }

    // Client area at 96 DPI; the outer size follows, kept within the window's limits, and
    // the window moves as far as it must to stay whole on its monitor.
    Size client_size() const { return client_; }
    void set_client_size(Size client);

    // Shows the window modally over `owner` (disabled meanwhile) with its own message loop,
    // until end_modal. A WM_QUIT met on the way is put back for the outer loop.
    void show_modal(HWND owner);
    void end_modal() { modal_ = false; }

    // A message of a message loop, with the keyboard handled as in a dialog box: Tab and
    // Shift+Tab through the controls in tab order, the arrow keys within a radio group,
    // Escape as the title bar's close button in a dialog; the focus rectangle shows once
    // Tab or an arrow key was pressed. False when it is not for this window.
    bool dialog_message(MSG& msg);

    void destroy();

    // While one lives, the controls are not placed again at each change: a window filled in
    // by many steps (texts, choices, a new density) is measured and placed once, when the
    // last one goes.
    class LayoutBatch {
    public:
        explicit LayoutBatch(Form& form) : form_(form) { ++form_.layout_batches_; }
        ~LayoutBatch();
        LayoutBatch(const LayoutBatch&) = delete;
        LayoutBatch& operator=(const LayoutBatch&) = delete;

    private:
        Form& form_;
    };

protected:
    Form(HINSTANCE instance, const WindowDesign& window, const ControlDesign* controls,
         std::size_t count);

    // Creates the window and its controls, centred on the work area of the primary monitor
    // (of the owner's, for a dialog), not shown yet.
    bool create(HWND owner);

    // One handler for every message. Forms handle what is theirs and pass the rest here.
    virtual LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
    // A control's click, after the layer worked out which control it was.
    virtual void clicked(int index);

    // Controls by their row in the table, which FormOf below names.
    HWND control(int index) const;
    std::wstring text(int index) const;
    // A label takes the size of its new text, like a label sized to its caption.
    void set_text(int index, const std::wstring& text);
    bool visible(int index) const;
    void set_visible(int index, bool visible);
    // Place and size at 96 DPI.
    Rect bounds(int index) const;
    void set_bounds(int index, const Rect& rect);
    void set_left(int index, int left);
    bool checked(int index) const;
    void set_checked(int index, bool checked);
    void set_enabled(int index, bool enabled);
    // Shows `to` in place of `from`, the focus going with it: one control for the keyboard
    // that shows another picture.
    void swap_shown(int from, int to);

    // The order Tab goes through the controls that take the focus (a group box stands for
    // its items); those not named follow in table order. Without it: the table order. The
    // window opens with the focus on the first.
    void set_tab_order(std::vector<int> order) { tab_order_ = std::move(order); }

    const ControlDesign& design(int index) const { return controls_[static_cast<std::size_t>(index)]; }

    // What a WM_CONTEXTMENU is for: the drawn control under the pointer's `screen` place, or
    // (from the keyboard, at -1,-1) the control whose window `from` is; -1 for none.
    int context_control(HWND from, LPARAM screen) const;

private:
    struct ControlState {
        HWND hwnd = nullptr;
        Rect rect;              // at 96 DPI
        Rect placed;            // in pixels at the current density
        bool visible = true;
        bool enabled = true;
        bool checked = false;  // kept for a control not made yet
        bool sized_to_text = false;
        std::wstring text;
        int group = -1;  // radio items: index of their group box
    };

    // window_class.cpp
    friend class WindowBase<Form>;
    // The window is gone: so are its controls, hints and pictures' buttons.
    void window_gone();

    // children.cpp
    void create_controls();
    // Makes the controls the client area has grown to show; true when it made any.
    bool create_shown_controls();
    // The picture buttons are for the keyboard and screen readers and show nothing but the
    // focus rectangle, so all but the one that takes the focus first wait for the first
    // frame (the first WM_PAINT starts kPictureButtonsTimer), and come without a redraw; a
    // key that comes sooner (typed ahead while the program started) brings them at once.
    void make_picture_buttons();
    static constexpr UINT_PTR kPictureButtonsTimer = 0x5642;
    bool shown_in_client(int index) const;
    // A control's window is shown while the control is visible and the client area shows
    // it: Tab reaches nothing the window does not show.
    bool window_shown(int index) const;
    void show_windows_in_client(bool showing);
    void create_child(int index);
    void create_tooltips();

    // keyboard.cpp
    std::vector<int> tab_order() const;
    // The window order is the tab order: the controls that take the focus on top, in tab
    // order; a group box under its items.
    // `redraw`: SWP_NOREDRAW where nothing shown changes.
    void arrange_in_tab_order(UINT redraw = 0);
    // WM_NEXTDLGCTL, which the dialog manager sends for the arrow keys.
    void next_control(WPARAM which, LPARAM by_handle);
    // The focus comes back to the control that had it when the window was last left; the
    // first time, to the first control in tab order. False when there is none.
    bool track_focus(WPARAM activation);

    // child_notifications.cpp
    LRESULT control_colour(HDC dc, HWND child);
    void command(int id, int code, HWND child);
    int index_of_window(HWND child) const;

    // gdi_cache.cpp
    // Decoded on first need, once per resource: the seven separators of one kind share one
    // picture, and what lies below the fold costs nothing until the window unfolds.
    const Picture& picture_of(int index);
    HFONT font(const FontStyle& style);
    FontStyle font_of(int index) const;
    HBRUSH brush(COLORREF colour);
    // A new density: fonts are made again at their new size.
    void forget_fonts() { fonts_.clear(); }

    // control_layout.cpp
    void layout();
    void make_room_for_later_controls();
    Rect place(int index, HDC measure_dc);
    Size text_size(int index, HDC dc);
    void update_tooltips();

    // window_placement.cpp
    // Outer size for client_ at dpi_, within the window's limits.
    SIZE outer_size() const;
    // Where a window of that size stands centred on the monitor's work area.
    Rect centred_place(HMONITOR monitor) const;
    void resize_to_client();
    void centre_on(HMONITOR monitor);
    // Moves the window the least that keeps it whole inside its monitor's work area.
    void keep_on_monitor();
    void limit_tracking_size(MINMAXINFO& info) const;

    // paint_and_hit.cpp
    void paint(HDC dc, const RECT& area);
    int hit(int x, int y) const;
    void mouse_down(int x, int y);
    void mouse_up(int x, int y);
    // The pointer's first move onto a control with a hint brings the hints.
    void mouse_move(WPARAM keys, LPARAM position);
    // True when the cursor was set: the hand over what takes clicks.
    bool set_cursor(HWND target, UINT hit_area);

    HINSTANCE instance_;
    WindowDesign window_;
    std::vector<ControlDesign> controls_;
    std::vector<ControlState> state_;
    HWND tooltip_ = nullptr;
    bool hints_created_ = false;  // when the pointer first reaches a control with a hint
    bool picture_buttons_due_ = false;    // all made, or made as they come into view
    bool picture_buttons_timer_ = false;  // started by the first frame
    UINT dpi_ = 96;
    Size client_;
    int pressed_ = -1;
    std::vector<int> tab_order_;
    HWND saved_focus_ = nullptr;
    HWND opening_focus_ = nullptr;  // where activation put the focus, having none to bring back
    bool modal_ = false;
    int layout_batches_ = 0;
    bool layout_pending_ = false;
    std::map<int, Picture> pictures_;  // by resource id
    std::map<std::tuple<int, bool, bool>, Font> fonts_;  // per FontStyle, at dpi_
    std::map<COLORREF, Brush> brushes_;
};

// A form whose controls are named by `Control`, the enumeration of its designer names in the
// order of its table. Controls are addressed by those names only: a misspelt name, or one
// of another window, does not compile.
template <typename Control>
class FormOf : public Form {
public:
    HWND control(Control c) const { return Form::control(c); }
    std::wstring text(Control c) const { return Form::text(c); }
    void set_text(Control c, const std::wstring& value) { Form::set_text(c, value); }
    bool visible(Control c) const { return Form::visible(c); }
    void set_visible(Control c, bool value) { Form::set_visible(c, value); }
    Rect bounds(Control c) const { return Form::bounds(c); }
    void set_bounds(Control c, const Rect& rect) { Form::set_bounds(c, rect); }
    void set_left(Control c, int left) { Form::set_left(c, left); }
    bool checked(Control c) const { return Form::checked(c); }
    void set_checked(Control c, bool value) { Form::set_checked(c, value); }
    void set_enabled(Control c, bool value) { Form::set_enabled(c, value); }
    void swap_shown(Control from, Control to) { Form::swap_shown(from, to); }

protected:
    template <std::size_t N>
    FormOf(HINSTANCE instance, const WindowDesign& window, const ControlDesign (&controls)[N])
        : Form(instance, window, controls, N) {}

    void set_tab_order(const std::vector<Control>& order) {
        Form::set_tab_order(std::vector<int>(order.begin(), order.end()));
    }
};

}  // namespace varnhold::ui
