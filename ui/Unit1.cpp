/*
 * Builds the launcher's main window from a table of controls and turns clicks on it into game
 * starts. create() makes the hidden window and then runs the start-up sequence, which fills the
 * shared state and calls back into the form for the language dialog, the texts and the resolution
 * choices; show() comes after that. From then on the resolution buttons write their choice into
 * the state as it is made, while the option boxes are read only when a tile is clicked. Both reach
 * launch() together through start().
 */
#include "ui/Unit1.h"

#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/control_ids.h"
#include "core/errors.h"
#include "core/language.h"
#include "core/resolution.h"
#include "ui/resource_ids.h"

namespace varnhold::ui {

namespace {

// Everything the launcher knows, for the life of the process.
LauncherState state;

// Position is meaning here: index i picks the flag in item_enabled and the argument to
// preset_fragment(), so the order has to stay that of the presets. Index 2, for example, is the
// 1280x1024 button.
constexpr form1::Control kItems[kPresetCount] = {form1::RadioGroup1Item0, form1::RadioGroup1Item1,
                                                form1::RadioGroup1Item2, form1::RadioGroup1Item3,
                                                form1::RadioGroup1Item4};

// Folding changes only the height. At 253 the client area ends where the advanced controls begin;
// at 426 it also takes in the lowest of them, such as Label5, which ends at 405 + 13 = 418.
constexpr Size kFolded{446, 253};
constexpr Size kUnfolded{446, 426};

// Without WS_VISIBLE the window starts hidden, which lets create() finish the start-up first.
// There is no sizing border or maximize box either, so the user can't drag it to another size than
// the two fold states.
const WindowDesign kWindow{
    ids::kMainClass,
    L"Varnhold",
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
    WS_EX_LAYERED | WS_EX_CONTROLPARENT,
    kFolded,
    {450, 271},
    {800, 600},
    Colour::InfoText,
    {11, false, false},
    true,
    IDI_APP,
};

// Counts from one, as the label names do: label_id(1) is ids::Label1 and label_id(4) is three
// above it. The label ids therefore have to be consecutive.
constexpr int label_id(int n) { return ids::Label1 - 1 + n; }

// Stacked in this order, each above those before it: the three click areas without a
// picture (Image3, Image19, Image25) lie over what they cover and take its clicks. The
// controls one works with follow, in their tab order.
constexpr ControlDesign kControls[] = {
    picture(form1::Image5, {202, 228, 345, 2}, IDR_LINE_H345),
    picture(form1::Image1, {-1, -3, 209, 260}, IDR_BOXART).proportional(),
    picture(form1::Image23, {207, 335, 3, 93}, IDR_LINE_V93),
    picture(form1::Image15, {215, 236, 49, 17}, IDR_TOGGLE_FOLD).hidden().on_click(on<&TForm1::Image15Click>),
    picture(form1::Image4, {339, -25, 2, 255}, IDR_LINE_V255),
    label(form1::Label4, label_id(4), {290, 236, 148, 13}, L"By Ferrobruno for the Ventara clan")
        .coloured(Colour::Window),
    label(form1::Label5, label_id(5), {8, 405, 98, 13}, kMakerWebAddressShown)
        .link()
        .coloured(Colour::Window)
        .on_click(on<&TForm1::Label5Click>),
    picture(form1::Image8, {215, 77, 120, 64}, IDR_TILE_FH2).hand_cursor().on_click(on<&TForm1::Image8Click>),
    picture(form1::Image9, {224, 4, 100, 63}, IDR_TILE_PR).hand_cursor().on_click(on<&TForm1::Image9Click>),
    picture(form1::Image10, {352, 5, 86, 64}, IDR_TILE_BF2).hand_cursor().on_click(on<&TForm1::Image10Click>),
    picture(form1::Image11, {347, 77, 93, 56}, IDR_TILE_SF).hand_cursor().on_click(on<&TForm1::Image11Click>),
    label(form1::Label7, label_id(7), {24, 255, 120, 24}, L"Varnhold").with_font(20).coloured(Colour::Window),
    picture(form1::Image14, {215, 236, 50, 15}, IDR_TOGGLE_UNFOLD)
        .hand_cursor()
        .with_hint(L"Opzioni avanzate")
        .on_click(on<&TForm1::Image14Click>),
    label(form1::Label1, label_id(1), {319, 336, 79, 13}, L"Windowed mode").coloured(Colour::Window),
    label(form1::Label3, label_id(3), {319, 273, 38, 13}, L"No intro").coloured(Colour::Window),
    label(form1::Label6, label_id(6), {319, 367, 65, 13}, L"Multi instance").coloured(Colour::Window),
    label(form1::Label9, label_id(9), {319, 307, 125, 13}, L"Starts playing immediately").coloured(Colour::Window),
    label(form1::Label11, label_id(11), {319, 397, 180, 13}, L"Specifies the network port to be used")
        .coloured(Colour::Window),
    picture(form1::Image16, {207, 358, 345, 2}, IDR_LINE_H345),
    picture(form1::Image17, {207, 389, 345, 2}, IDR_LINE_H345),
    picture(form1::Image18, {207, 295, 345, 2}, IDR_LINE_H345),
    picture(form1::Image20, {201, 150, 345, 2}, IDR_LINE_H345),
    picture(form1::Image22, {207, 327, 345, 2}, IDR_LINE_H345),
    picture(form1::Image6, {207, -18, 3, 353}, IDR_LINE_V353),
    picture(form1::Image24, {373, 180, 37, 35}, IDR_EMBLEM_SANDBOX).proportional(),
    label(form1::Label2, label_id(2), {363, 158, 55, 16}, L"Sandbox")
        .with_font(13, true)
        .coloured(Colour::InfoBk, Colour::Background),
    picture(form1::Image2, {207, 69, 345, 2}, IDR_LINE_H345),
    picture(form1::Image12, {-22, 253, 460, 2}, IDR_LINE_H460),
    click_area(form1::Image3, {176, 220, 33, 33}).hand_cursor().with_hint(L"Info").on_click(on<&TForm1::Image3Click>),
    picture(form1::Image7, {82, 253, 460, 2}, IDR_LINE_H460),
    label(form1::Label8, label_id(8), {240, 152, 64, 16}, L"Operation")
        .with_font(13, true)
        .coloured(Colour::InfoBk, Colour::Background),
    label(form1::Label10, label_id(10), {228, 166, 96, 16}, L"Peacekeeper 2")
        .with_font(13, true)
        .coloured(Colour::InfoBk, Colour::Background),
    picture(form1::Image13, {257, 187, 37, 35}, IDR_EMBLEM_OPK2).proportional(),
    click_area(form1::Image25, {347, 157, 97, 73}).hand_cursor().on_click(on<&TForm1::Image25Click>),
    click_area(form1::Image19, {216, 152, 121, 73}).hand_cursor().on_click(on<&TForm1::Image19Click>),

    group_box(form1::RadioGroup1, ids::RadioGroup1, {24, 285, 120, 114}, L"Resolution")
        .coloured(Colour::Window)
        .on_click(on<&TForm1::RadioGroup1Click>),
    radio_item(form1::RadioGroup1Item0, ids::RadioGroup1Item0 + 0, L"800x600"),
    radio_item(form1::RadioGroup1Item1, ids::RadioGroup1Item0 + 1, L"1024x768"),
    radio_item(form1::RadioGroup1Item2, ids::RadioGroup1Item0 + 2, L"1280x1024"),
    radio_item(form1::RadioGroup1Item3, ids::RadioGroup1Item0 + 3, L"1440x900"),
    radio_item(form1::RadioGroup1Item4, ids::RadioGroup1Item0 + 4, L"1680x1050"),
    radio_button(form1::RadioButton1, ids::RadioButton1, {96, 300, 105, 17}, L"")
        .hidden()
        .coloured(Colour::HighlightText, Colour::Black)
        .on_click(on<&TForm1::RadioButton1Click>),
    check_box(form1::CheckBox1, ids::CheckBox1 + 0, {216, 335, 97, 17}, L"+fullscreen 0").coloured(Colour::Window),
    check_box(form1::CheckBox2, ids::CheckBox1 + 1, {216, 272, 97, 17}, L"+restart").coloured(Colour::Window),
    check_box(form1::CheckBox3, ids::CheckBox1 + 2, {216, 366, 97, 17}, L"+multi").coloured(Colour::Window),
    check_box(form1::CheckBox4, ids::CheckBox1 + 3, {216, 303, 97, 24}, L"+playNow").coloured(Colour::Window),
    check_box(form1::CheckBox5, ids::CheckBox1 + 4, {216, 397, 97, 19}, L"+port").coloured(Colour::Window),
    edit_box(form1::Edit1, ids::Edit1, {266, 397, 49, 21}).digits(5),
};
// A new control needs its name and its row at the same position. Edit1 must stay the last name,
// because kControlCount is computed from it.
static_assert(rows_follow_names(kControls, form1::kControlCount), "one row per name, in the order of form1::Control");

}  // namespace

// No window exists yet after this; create() makes it. The platform is held by reference and has to
// outlive the form.
TForm1::TForm1(HINSTANCE instance, Platform& platform)
    : FormOf(instance, kWindow, kControls),
      platform_(platform) {}

// The flag is cleared first, so that a WM_DESTROY arriving during this teardown doesn't post a
// quit message. Destroying the window here, not in a base destructor, means messages still find
// this class's handle_message() and its members alive.
TForm1::~TForm1() {
    quits_on_destroy_ = false;
    destroy();
}

// Hands out the object itself, not a copy: what a caller changes is what the next click works
// with.
LauncherState& TForm1::launcher_state() { return state; }

TForm1::Created TForm1::create() {
    // Start-up fills in the texts and the choices one by one: the controls are placed once,
    // when it is over.
    const LayoutBatch once(*this);
    if (!Form::create(nullptr)) return Created::Failed;
    // From now on the message boxes, the folder browser and the started programs belong
    // to this window, even while it is still hidden.
    owner_.emplace(platform_, hwnd());
    // Has to follow the window's creation, since start-up sets texts and states on controls. Ready
    // is also the answer when start-up was abandoned by an error; startup_failed() tells the two
    // apart.
    return FormCreate() == StartupEnd::ProcessEnded ? Created::ProcessEnded : Created::Ready;
}

void TForm1::show() {
    ShowWindow(hwnd(), SW_SHOWNORMAL);
    UpdateWindow(hwnd());
}

// Passes the form itself as the front end, so run_startup() can call show_language_dialog(),
// apply_texts() and prepare_resolutions() while this call is still running. Only a LauncherError
// is handled here; another exception leaves through create().
StartupEnd TForm1::FormCreate() {
    try {
        return run_startup(state, platform_.ports, *this);
    } catch (const LauncherError& e) {
        // What the steps done so far prepared stays; the window opens all the same.
        startup_failed_ = true;
        platform_.ports.dialogs.message_box(e.message(), MessageKind::Error);
    }
    return StartupEnd::WindowOpens;
}

LRESULT TForm1::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    // Closing the window ends the message loop this way. The message still goes on to the base
    // class afterwards.
    if (message == WM_DESTROY && quits_on_destroy_) PostQuitMessage(0);
    return Form::handle_message(message, wparam, lparam);
}

// Returns once the dialog is closed, or at once if it can't be created. The choice is written to
// the settings file through the dialog's own record, so state.Settings is not changed by this
// call.
void TForm1::show_language_dialog() {
    TForm2 form2(instance(), platform_);
    if (!form2.create(hwnd())) return;
    form2.show_modal(hwnd());
}

// Label4 is the one text that also brings its own left edge. Controls not named here, such as
// Label3, keep the text from the table.
void TForm1::apply_texts(const MainTexts& texts) {
    set_text(form1::RadioGroup1, texts.RadioGroup1);
    set_text(form1::Label1, texts.Label1);
    set_text(form1::Label4, texts.Label4);
    set_left(form1::Label4, texts.Label4Left);
    set_text(form1::Label6, texts.Label6);
    set_text(form1::Label9, texts.Label9);
    set_text(form1::Label11, texts.Label11);
}

void TForm1::prepare_resolutions(const ScreenChoices& choices) {
    for (int i = 0; i < kPresetCount; ++i)
        set_enabled(kItems[i], choices.item_enabled[static_cast<std::size_t>(i)]);
    // Without a native choice RadioButton1 stays hidden, as the table has it. With one, the button
    // covers x 96 to 201, past the frame's original right edge of 144; the new frame runs from 8
    // to 203.
    if (!choices.native_offered) return;
    // Wider, so that the native choice sits inside the frame beside the items.
    set_bounds(form1::RadioGroup1, {8, 285, 195, 114});
    set_text(form1::RadioButton1, choices.native_caption);
    set_visible(form1::RadioButton1, true);
}

// A snapshot of the controls at the moment of the call. The text of Edit1 is taken along even when
// it is empty or CheckBox5 is clear.
LaunchOptions TForm1::options() const {
    LaunchOptions o;
    o.CheckBox1 = checked(form1::CheckBox1);
    o.CheckBox2 = checked(form1::CheckBox2);
    o.CheckBox3 = checked(form1::CheckBox3);
    o.CheckBox4 = checked(form1::CheckBox4);
    o.CheckBox5 = checked(form1::CheckBox5);
    o.Edit1 = text(form1::Edit1);
    return o;
}

// The resolution is not among the options: it travels in state.ResolutionArgs, set by the radio
// button handlers or before them.
void TForm1::start(Tile tile) {
    const ScopedOwner owner(platform_, hwnd());
    launch(state, tile, options(), platform_.ports);
}

void TForm1::Image10Click() { start(Tile::Image10); }
void TForm1::Image11Click() { start(Tile::Image11); }
void TForm1::Image9Click() { start(Tile::Image9); }
void TForm1::Image8Click() { start(Tile::Image8); }
// Image19 and Image25 are click areas lying over an emblem and its labels, so a click on those
// pictures or words lands here too.
void TForm1::Image19Click() { start(Tile::Image19); }
void TForm1::Image25Click() { start(Tile::Image25); }

// The advanced controls are not shown or hidden one by one; they lie outside the folded client
// area. The two toggle pictures share one spot, and just one of them is visible at a time.
void TForm1::Image14Click() {
    set_client_size(kUnfolded);
    set_visible(form1::Image14, false);
    set_visible(form1::Image15, true);
}

// Folding leaves the boxes as they are, so options ticked before still count for the next start.
void TForm1::Image15Click() {
    set_client_size(kFolded);
    set_visible(form1::Image15, false);
    set_visible(form1::Image14, true);
}

void TForm1::Label5Click() {
    const ScopedOwner owner(platform_, hwnd());
    platform_.ports.system.shell_open(kMakerWebAddress, L"", L"");
}

void TForm1::Image3Click() {
    // The language is read at each click, so the box follows the settings as they stand then.
    TForm3 form3(instance(), language_of(state.Settings));
    if (!form3.create(hwnd())) return;
    form3.show_modal(hwnd());
}

// RadioButton1 is separate from the five items and has to be cleared by hand, or two choices would
// appear selected. The first checked item decides: 1024x768 gives preset_fragment(1). If none is
// checked, the earlier ResolutionArgs stays.
void TForm1::RadioGroup1Click() {
    if (checked(form1::RadioButton1)) set_checked(form1::RadioButton1, false);
    for (int i = 0; i < kPresetCount; ++i)
        if (checked(kItems[i])) {
            state.ResolutionArgs = preset_fragment(i);
            return;
        }
}

// The counterpart of RadioGroup1Click(): it takes the screen size held in the state and clears all
// five items. Whichever of the two handlers ran last has set ResolutionArgs.
void TForm1::RadioButton1Click() {
    state.ResolutionArgs = native_click_fragment(state.ScreenWidth, state.ScreenHeight);
    for (const form1::Control item : kItems) set_checked(item, false);
}

}  // namespace varnhold::ui
