#pragma once
// Interface language rules and every text the launcher shows in either language.
#include <string>

#include "core/ports.h"

namespace varnhold {

enum class Lang { English, Italian };

// Texts of the main window that depend on the language. English gives the designed texts.
struct MainTexts {
    const wchar_t* RadioGroup1;
    const wchar_t* Label1;
    const wchar_t* Label4;
    int Label4Left;
    const wchar_t* Label6;
    const wchar_t* Label9;
    const wchar_t* Label11;
};
MainTexts main_texts(Lang lang);

struct FolderTexts {
    const wchar_t* not_installed;
    const wchar_t* select_folder;
    const wchar_t* closing;
};
FolderTexts folder_texts(Lang lang);

struct AboutTexts {
    const wchar_t* Label2;
    int Label2Left;
    const wchar_t* Label3;
    int Label3Left;
};
AboutTexts about_texts(Lang lang);

// Messages of a launch that goes wrong: a copy refused for lack of rights, and a start the
// system refused (with the system's own reason).
std::wstring copy_denied_text(Lang lang, const std::wstring& from, const std::wstring& to);
std::wstring start_refused_text(Lang lang, const std::wstring& program, const std::wstring& folder,
                                const std::wstring& reason);
// The warning for a copy that ended with `result`, naming its cause and what to do; empty
// for a copy that needs none (done, or failed for a reason the player need not hear of).
std::wstring copy_failed_text(Lang lang, CopyResult result, const std::wstring& from,
                              const std::wstring& to);
// A tile clicked while the game folder is unknown (start-up stopped before finding it).
std::wstring no_game_folder_text(Lang lang);

// Why a folder chosen in the browser cannot be stored in the settings file.
enum class FolderNotStored { TooLong, Characters };
std::wstring folder_not_stored_text(Lang lang, FolderNotStored reason, const std::wstring& folder);

// Language dialog: the combo box items, and the code that OK stores for a selection
// (item index, -1 when the typed text matches no item).
extern const wchar_t* const kLanguageItems[2];
std::string language_code_for_item(int item_index);

// The maker's web page, opened by the main window's link and shown in the about box.
extern const wchar_t kMakerWebAddress[];
extern const wchar_t kMakerWebAddressShown[];

}  // namespace varnhold
