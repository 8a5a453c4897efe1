/*
 * Writes the editor's keys to their section of the settings file, and gives the window's pages
 * their named tabs and buttons and a shared handling of Enter.
 */
#include "editor/EditorFrame.h"

#include "controls/NamedComponent.h"
#include "controls/VclxButton.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"

#include <QKeyEvent>
#include <QTabWidget>

bool WriteEditorInt(const std::string& aName, int aValue)
{
    return WriteIntToFile(ConfigFileName(), EditorSection, aName, aValue);
}

bool WriteEditorBool(const std::string& aName, bool aValue)
{
    return WriteBoolToFile(ConfigFileName(), EditorSection, aName, aValue);
}

TVclxButton* PageButton(QWidget* aParent, const char* aName, const char* aCaption)
{
    auto* button = NamedComponent(new TVclxButton(aParent), aName);
    button->setText(aCaption);
    return button;
}

QWidget* NewPage(QTabWidget* aPages, const char* aName, const char* aCaption)
{
    auto* page = NamedComponent(new QWidget(aPages), aName);
    aPages->addTab(page, aCaption);
    return page;
}

// Enter in a field presses the button it belongs to; the key goes no further.
bool PressOnEnter(const QEvent& aEvent, QAbstractButton* aButton)
{
    // The cast below is valid only for key events, so the type is tested first.
    if (aEvent.type() != QEvent::KeyPress)
        return false;
    // Key_Return is the main key, Key_Enter the keypad's.
    const int key = static_cast<const QKeyEvent&>(aEvent).key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // A disabled button ignores click(), yet the key still counts as handled.
    aButton->click();
    return true;
}
