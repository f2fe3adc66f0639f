#pragma once
// The main window: box art, the six tiles, and the advanced options below the fold.
#include <windows.h>

#include "form.h"
#include "launch.h"
#include "launcher_state.h"
#include "platform.h"

namespace varnhold::ui {

class TForm1 : public Form, public FrontEnd {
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
    bool quits_on_destroy_ = true;
    bool startup_failed_ = false;
};

}  // namespace varnhold::ui
