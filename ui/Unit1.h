#pragma once
// The main window: box art, the six tiles, and the advanced options below the fold.
#include <windows.h>

#include <optional>

#include "ui/form/form.h"
#include "core/launch.h"
#include "core/launcher_state.h"
#include "ui/platform.h"

namespace varnhold::ui {

// The main window's controls by their designer names, in the order of its table (the
// stacking order, lowest first).
namespace form1 {
enum Control : int {
    Image5, Image1, Image23, Image15, Image4, Label4, Label5, Image8, Image9, Image10, Image11,
    Label7, Image14, Label1, Label3, Label6, Label9, Label11, Image16, Image17, Image18, Image20,
    Image22, Image6, Image24, Label2, Image2, Image12, Image3, Image7, Label8, Label10, Image13,
    Image25, Image19,
    RadioGroup1, RadioGroup1Item0, RadioGroup1Item1, RadioGroup1Item2, RadioGroup1Item3,
    RadioGroup1Item4, RadioButton1, CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, Edit1,
};
inline constexpr int kControlCount = Edit1 + 1;
}  // namespace form1

class TForm1 : public FormOf<form1::Control>, public FrontEnd {
public:
    TForm1(HINSTANCE instance, Platform& platform);
    ~TForm1() override;

    enum class Created { Failed, ProcessEnded, Ready };
    // Creates the window and runs the start-up sequence (FormCreate) before it is shown.
    Created create();
    void show();

    // The launcher state of this unit, which lives as long as the process.
    static LauncherState& launcher_state();

    // Start-up sequence; an error is shown and the window still opens.
    StartupEnd FormCreate();
    // True when an error abandoned the start-up sequence.
    bool startup_failed() const { return startup_failed_; }

    // What the start-up sequence asks of the window.
    void show_language_dialog() override;
    void apply_texts(const MainTexts& texts) override;
    void prepare_resolutions(const ScreenChoices& choices) override;

    void Image3Click();
    void Image8Click();
    void Image9Click();
    void Image10Click();
    void Image11Click();
    void Image19Click();
    void Image25Click();
    void Image14Click();
    void Image15Click();
    void Label5Click();
    void RadioGroup1Click();
    void RadioButton1Click();

    // The option boxes and the port box as they are now.
    LaunchOptions options() const;

protected:
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    void start(Tile tile);

    Platform& platform_;
    // From its creation on, this window owns the message boxes and what the ports start.
    std::optional<ScopedOwner> owner_;
    bool quits_on_destroy_ = true;
    bool startup_failed_ = false;
};

}  // namespace varnhold::ui
