#include "language.h"

namespace varnhold {

const wchar_t* const kLanguageItems[2] = {L"Inglese", L"Italiano"};
const wchar_t kMakerWebAddress[] = L"https://ferrobruno.example.org/varnhold";
const wchar_t kMakerWebAddressShown[] = L"ferrobruno.example.org";

MainTexts main_texts(Lang lang) {
    if (lang == Lang::Italian)
        return {L"Risoluzione",
                L"Modalit\u00e0 finestra",
                L"Creato da Ferrobruno per il clan Ventara",
                267,
                L"Multi istanza",
                L"Inizia subito una partita",
                L"Specifica quale porta\r\ndi rete utilizzare"};
    return {L"Resolution",
            L"Windowed mode",
            L"By Ferrobruno for the Ventara clan",
            290,
            L"Multi instance",
            L"Starts playing immediately",
            L"Specifies the network\r\nport to be used"};
}

FolderTexts folder_texts(Lang lang) {
    if (lang == Lang::Italian)
        return {L"Battlefield 2 non \u00e8 installato oppure non \u00e8 installato in modo corretto,\r\n"
                L"Varnhold non \u00e8 riuscito a trovare la cartella di installazione del gioco, "
                L"dovrai selezionarla manualmente.",
                L"Seleziona la cartella di installazione di BF2 (Predefinita: C:\\Programmi\\EA "
                L"Games\\Battlefield 2)",
                L"Non hai selezionato la cartella di installazione, Varnhold verr\u00e0 chiuso"};
    return {L"Battlefield 2 is not installed or not installed properly, Varnhold was unable to find "
            L"the installation folder of the game, you need to select it manually.",
            L"Select the installation folder of BF2 (Default: C:\\Program Files\\EA Games\\Battlefield "
            L"2)",
            L"You did not select the installation folder, Varnhold will be closed"};
}

AboutTexts about_texts(Lang lang) {
    if (lang == Lang::Italian)
        return {L"Un'utility per Battlefield 2", 241, L"creata da Ferrobruno", 250};
    return {L"A Battlefield 2 utility created", 231, L"by Ferrobruno", 271};
}

std::wstring copy_denied_text(Lang lang, const std::wstring& from, const std::wstring& to) {
    if (lang == Lang::Italian)
        return L"Varnhold non \u00e8 riuscito a copiare \"" + from + L"\" in \"" + to +
               L"\": accesso negato, quindi il gioco potrebbe partire con i file sbagliati.\r\n"
               L"Avvia Varnhold come amministratore, oppure rendi scrivibile la cartella del gioco "
               L"per il tuo utente.";
    return L"Varnhold could not copy \"" + from + L"\" to \"" + to +
           L"\": access is denied, so the game may start with the wrong files.\r\n"
           L"Start Varnhold as administrator, or make the game folder writable for your user.";
}

std::wstring start_refused_text(Lang lang, const std::wstring& program, const std::wstring& folder,
                                const std::wstring& reason) {
    if (lang == Lang::Italian)
        return L"Varnhold non \u00e8 riuscito ad avviare \"" + program +
               L"\" nella cartella del gioco \"" + folder + L"\": " + reason +
               L"\r\nControlla che il gioco sia installato in questa cartella.";
    return L"Varnhold could not start \"" + program + L"\" in the game folder \"" + folder + L"\": " +
           reason + L"\r\nCheck that the game is installed in this folder.";
}

std::string language_code_for_item(int item_index) { return item_index == 1 ? "it" : "en"; }

}  // namespace varnhold
