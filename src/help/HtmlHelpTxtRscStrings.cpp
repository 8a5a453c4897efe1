/*
 * Builds the help's table from rows of a key, a German and an English text. Each call returns a
 * fresh table owned by the caller, so changing one leaves the others as they are.
 */
#include "help/HtmlHelpTxtRsc.h"

namespace HtmlHelp {

std::unique_ptr<TTxtRscAdapter> CreateHelpTexts(int aLanguage)
{
    struct TRow {
        const char* Key;
        const char* German;
        const char* English;
    };
    // German is language 0 and English 1, the order in which the loop passes them to AddText. An
    // "&" in a button caption marks the letter that works as its shortcut.
    static const TRow rows[] = {
        {"HelpSelectCaption", "Kontext Sensitive Hilfe", "Context Sensitive Help"},
        {"HelpContent", "Inhalts&verzeichnis", "&Content"},
        {"HelpContextControl", "Hilfe zum aktuellen &Steuerelement", "Help for current control &element"},
        {"HelpContextWindow", "Hilfe zum aktuellen &Fenster", "Context sensitive help for current &window"},
        {"HelpIndex", "&Index", "Help &index"},
        {"Help", "Hilfe", "Help"},
        {"BtnIndex", "Inde&x", "Inde&x"},
        {"BtnContent", "&Inhalt", "&Content"},
        {"Reference", "Referenz", "Reference"},
        {"BtnSearch", "&Suchen", "&Search"},
        {"Search", "Suchen", "Search"},
        {"CreatingSearchIndex", "Hilfe Suchindex erstellen...", "Creating help search index..."},
        {"back", "zurück", "back"},
        {"forward", "vorwärts", "forward"},
        {"home", "Startseite", "home"},
        {"refresh", "Neu zeichnen", "refresh display"},
        {"print", "Drucken", "Print"},
        {"BtnStayOnTop", "Immer im Vordergrund", "Stay always on top"},
        {"Error", "Fehler", "Error"},
        {"HintClose", "Fenster schließen", "Close Window"},
        {"ErrorHelpTopicNotFound", "Das Hilfethema wurde nicht gefunden.", "Help topic not found."},
        {"ErrorActiveXWebBrowser", "Die HTML-Anzeige ist nicht verfügbar.", "The HTML viewer is not available."},
        {"HintBtnHelpContent", "Hilfeinhalt anzeigen", "Show help content"},
        {"HintBtnHelpWindow", "Hilfe für ein Fenster anzeigen", "Get help for a window"},
        {"HintBtnHelpCtrl", "Hilfe für ein Steuerelement anzeigen", "Get help for a control"},
        {"HintBtnHelpExit", "Hilfefunktion ausschalten", "Close help function"},
    };
    auto table = std::make_unique<TTxtRscAdapter>();
    table->SetLanguage(aLanguage);
    // Just the first two of the ten texts are filled; the rest are empty strings. With aLanguage 2
    // a lookup of "HelpIndex" therefore gives nothing and a "#HelpIndex" caption stays as it is. A
    // key repeated in the rows would keep only its last texts.
    for (const TRow& r : rows)
        table->AddText(r.Key, {r.German, r.English});
    return table;
}

}   // namespace HtmlHelp
