/*
 * Ties the profile controls of a window to its stored settings profiles. A name picked or typed in
 * the combo box goes through a short timer to SelectProfile, which loads the profile and lets the
 * OnLoad callback set the window's controls. Saving goes the other way through WriteProfile, after
 * which the combo list, its text and the profile in use are brought into line. While the user
 * types, the window's default button is held disabled, and several handlers share the duty of
 * giving it back. Loading, saving and listing do nothing until the profiles' Section is set, and
 * the combo takes part only after FindControls.
 */
#include "filters/base/ArvFilterCfgManager.h"

#include "controls/WindowOnScreen.h"
#include "foundation/ArvCfg.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"

#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

// Only the first "%s" is replaced, and a text without one comes back as it is: "Delete %s?" with
// "Bass" gives "Delete Bass?". The name goes in as plain text, so percent signs in it have no
// effect.
std::string ReplaceFirstS(std::string aText, const std::string& aName)
{
    const size_t at = aText.find("%s");
    if (at != std::string::npos)
        aText.replace(at, 2, aName);
    return aText;
}

QString Q(const std::string& s) { return TxtRscToQString(s); }

TTxtRsc LanguageFile(const char* aName) { return TTxtRsc(GetAppLanguage(), GetProgramFolder() + aName); }

}   // namespace

// The question texts are read once, in the language set at this moment; a later change of language
// does not reach them.
TFilterCfgManager::TFilterCfgManager(QWidget* aOwner) : QObject(aOwner), owner(aOwner)
{
    const TTxtRsc general = LanguageFile("arvgeneral.txr");
    queryOverwrite = general.GetText("QueryOverwriteUserProfile");
    queryDelete = general.GetText("QueryDeleteUserProfile");
    queryName = general.GetText("QueryUserProfileName");
    invalidName = LanguageFile("arvfiltercfgmanager.txr").GetText("ErrInvalidProfileName");
}

TFilterCfgManager::~TFilterCfgManager()
{
    // Gives the default button back in case the manager goes while the user is still typing. The
    // QPointers are null for controls already destroyed, which are then skipped.
    RestoreDefaultButton();
    Disconnect();
}

QComboBox* TFilterCfgManager::Combo() const { return combo; }

// Lets FindControls run more than once: with the old connections left in place, one click would
// run its handler twice.
void TFilterCfgManager::Disconnect()
{
    for (const QMetaObject::Connection& c : connections)
        QObject::disconnect(c);
    connections.clear();
    if (combo)
        combo->removeEventFilter(this);
}

void TFilterCfgManager::FindControls()
{
    Disconnect();
    if (!owner)
        return;
    combo = owner->findChild<QComboBox*>(QStringLiteral("coBoxUserCfg"));
    btnCfgDefault = owner->findChild<TVclxCustomButton*>(QStringLiteral("BtnCfgDefault"));
    btnUserCfgSave = owner->findChild<TVclxCustomButton*>(QStringLiteral("BtnUserCfgSave"));
    btnUserCfgDelete = owner->findChild<TVclxCustomButton*>(QStringLiteral("BtnUserCfgDelete"));
    // The first button that reports itself as default is remembered, because ComboTextEdited
    // disables it and RestoreDefaultButton has to find it again.
    defaultButton = nullptr;
    for (TVclxCustomButton* b : owner->findChildren<TVclxCustomButton*>())
        if (b->Default()) {
            defaultButton = b;
            break;
        }
    if (btnCfgDefault)
        connections.push_back(
            connect(btnCfgDefault, &QPushButton::clicked, this, &TFilterCfgManager::BtnCfgDefaultClick));
    if (btnUserCfgSave)
        connections.push_back(
            connect(btnUserCfgSave, &QPushButton::clicked, this, &TFilterCfgManager::BtnUserCfgSaveClick));
    if (btnUserCfgDelete)
        connections.push_back(
            connect(btnUserCfgDelete, &QPushButton::clicked, this, &TFilterCfgManager::BtnUserCfgDeleteClick));
    if (combo) {
        combo->setEditable(true);
        // Without NoInsert an editable combo box adds any text confirmed with Enter to its list,
        // and ComboHolds would then take it for a stored profile.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->installEventFilter(this);
        // Qt emits activated for a choice by the user only, so setting the index or text from code
        // starts no load.
        connections.push_back(connect(combo, &QComboBox::activated, this, [this] {
            RestoreDefaultButton();
            StartSelect();
        }));
        // Unlike activated, this signal also follows changes made from code, which is why the
        // methods that fill the combo block its signals and call UpdateButtons at their end.
        connections.push_back(connect(combo, &QComboBox::editTextChanged, this, [this] { UpdateButtons(); }));
        if (QLineEdit* edit = combo->lineEdit()) {
            edit->installEventFilter(this);
            connections.push_back(connect(edit, &QLineEdit::textEdited, this, &TFilterCfgManager::ComboTextEdited));
            // editingFinished also comes when the field merely loses the focus; the typing check
            // keeps an untouched field from starting a selection.
            connections.push_back(connect(edit, &QLineEdit::editingFinished, this, [this] {
                if (!typing)
                    return;
                RestoreDefaultButton();
                StartSelect();
            }));
        }
    }
    UpdateButtons();
}

bool TFilterCfgManager::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    // Both widgets are watched because the key press reaches the inner line edit first and may be
    // passed on to the combo box.
    if (aEvent->type() == QEvent::KeyPress && combo && (aWatched == combo || aWatched == combo->lineEdit())) {
        const int key = static_cast<QKeyEvent*>(aEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter picks the typed profile; it must not close the window through its default button.
            const bool select = defaultButton != nullptr;
            RestoreDefaultButton();
            if (select)
                StartSelect();
            return true;
        }
    }
    return QObject::eventFilter(aWatched, aEvent);
}

void TFilterCfgManager::ComboTextEdited()
{
    // The button's state is saved at the first edit only. At the second one the button is already
    // disabled, and saving again would store false and leave it disabled after typing ends.
    if (!typing) {
        typing = true;
        if (defaultButton) {
            defaultButtonEnabled = defaultButton->isEnabled();
            defaultButton->setEnabled(false);
        }
    }
    UpdateButtons();
}

// Does nothing unless typing is set, so a second call cannot put an outdated state over one the
// window has set since.
void TFilterCfgManager::RestoreDefaultButton()
{
    if (!typing)
        return;
    typing = false;
    if (defaultButton)
        defaultButton->setEnabled(defaultButtonEnabled);
}

// Each call restarts the 20 ms, so several signals from one user action end in a single load. The
// load also runs from the event loop, after the control's own signal handling has returned.
void TFilterCfgManager::StartSelect()
{
    if (!selectTimer) {
        selectTimer = new QTimer(this);
        selectTimer->setObjectName(QStringLiteral("SelectTimer"));
        selectTimer->setSingleShot(true);
        selectTimer->setInterval(20);
        connect(selectTimer, &QTimer::timeout, this, &TFilterCfgManager::SelectTimerTimer);
    }
    selectTimer->start();
}

void TFilterCfgManager::SelectTimerTimer()
{
    if (selectTimer)
        selectTimer->stop();
    // A name that is not in the list, such as one half typed, loads nothing. The profile already
    // in use is not loaded again either, as that would overwrite settings changed since.
    if (combo && ComboHolds(ComboName())) {
        const std::string name = ComboName();
        if (!SameProfileName(name, profiles.UserProfile()))
            SelectProfile(name, false);
    }
    UpdateButtons();
}

// Trimming also removes the marks of a preset caption, so "# Voice #" comes back as "Voice", the
// form the profile methods compare. Without a combo box the name is empty.
std::string TFilterCfgManager::ComboName() const
{
    return combo ? TrimProfileName(combo->currentText().toStdString()) : std::string();
}

bool TFilterCfgManager::ComboHolds(const std::string& aName) const
{
    if (!combo || aName.empty())
        return false;
    // The items are trimmed like the name looked for; otherwise the caption "# Voice #" would not
    // match "Voice".
    for (int i = 0; i < combo->count(); ++i)
        if (SameProfileName(TrimProfileName(combo->itemText(i).toStdString()), aName))
            return true;
    return false;
}

// The blocked signals keep editTextChanged from reaching UpdateButtons, so callers update the
// buttons themselves once their other changes are done.
void TFilterCfgManager::ShowInCombo(const std::string& aName)
{
    if (!combo)
        return;
    const QSignalBlocker block(combo);
    combo->setEditText(QString::fromStdString(aName));
}

void TFilterCfgManager::AddToCombo(const std::string& aName)
{
    // MatchFixedString ignores case, so "bass" is not added next to "Bass".
    if (combo && combo->findText(QString::fromStdString(aName), Qt::MatchFixedString) < 0) {
        // Adding must not change the text the combo shows.
        const QSignalBlocker block(combo);
        const QString text = combo->currentText();
        combo->addItem(QString::fromStdString(aName));
        // Adding to an empty combo box makes the new item current. Setting the index to -1 clears
        // the edit text, so the saved text has to be put back last.
        combo->setCurrentIndex(-1);
        combo->setEditText(text);
    }
}

// Delete needs a listed user profile, while Save is content with any name that is not empty. A
// preset switches both off, since its values do not come from the user.
void TFilterCfgManager::UpdateButtons()
{
    const std::string name = ComboName();
    const bool preset = profiles.IsPreset(name);
    if (btnUserCfgDelete)
        btnUserCfgDelete->setEnabled(!preset && ComboHolds(name));
    if (btnUserCfgSave)
        btnUserCfgSave->setEnabled(!preset && !name.empty());
}

void TFilterCfgManager::Load(const std::string& aName)
{
    if (!profiles.Section.empty())
        SelectProfile(aName, true);
}

// With aFillCombo the list is rebuilt and the text set from the result. Without it the list and
// text stay alone, because the user has just chosen the name there.
void TFilterCfgManager::SelectProfile(const std::string& aName, bool aFillCombo)
{
    const std::string name = TrimProfileName(aName);
    if (aFillCombo && combo) {
        const std::vector<std::string> names = profiles.ProfileNames();
        const QSignalBlocker block(combo);
        combo->clear();
        for (const std::string& n : names)
            combo->addItem(QString::fromStdString(n));
        for (const std::string& p : profiles.PresetNames())
            combo->addItem(QString::fromStdString(PresetCaption(p)));
        // The popup shows between 1 and 25 rows: an empty list gives 1, a list of 40 gives 25.
        combo->setMaxVisibleItems(std::clamp(combo->count(), 1, 25));
        // Filling selects the first item; the text names a profile only once one is loaded.
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
    }
    if (aFillCombo)
        profiles.LoadChosenProfile(name, combo != nullptr);
    else
        profiles.LoadProfile(name);
    // The text comes from UserProfile() and not from aName, since loading can settle on another
    // name: for an empty one ReadProfile looks up the section's "User" key.
    if (aFillCombo && !profiles.UserProfile().empty())
        ShowInCombo(profiles.IsPreset(profiles.UserProfile()) ? PresetCaption(profiles.UserProfile())
                                                              : profiles.UserProfile());
    UpdateButtons();
}

void TFilterCfgManager::Save(const std::string& aName)
{
    if (profiles.Section.empty())
        return;
    saveComboProfile = false;
    const std::string n = ComboName();
    // With "Bass" in the combo, this call writes the settings to the profile's own section, and
    // the second call below finds nothing more to store than the "User" key. With an empty combo
    // only the second call runs and puts the settings into the section itself.
    if (!n.empty() && profiles.WriteProfile(n, {}, true, true)) {
        const int preset = profiles.PresetIndex(n);
        const std::string name = preset >= 0 ? profiles.PresetNames()[size_t(preset)] : n;
        const std::string shown = preset >= 0 ? PresetCaption(name) : name;
        AddToCombo(shown);
        ShowInCombo(shown);
        profiles.SetUserProfile(name);
        saveComboProfile = true;
    }
    // After a successful first write HandlePreset is false here; otherwise this call would delete
    // the "Preset" key just written.
    profiles.WriteProfile(aName, {}, saveComboProfile, !saveComboProfile);
    UpdateButtons();
}

void TFilterCfgManager::ClearUserProfile()
{
    // OnLoad sets controls whose change handlers can end up here; the name being loaded must
    // outlast them.
    if (profiles.Loading())
        return;
    profiles.ClearUserProfile();
    ShowInCombo("");
    UpdateButtons();
}

void TFilterCfgManager::LoadDefaults()
{
    if (!profiles.OnLoad)
        return;
    profiles.LoadDefaults();
    ShowInCombo("");
    UpdateButtons();
}

std::vector<std::string> TFilterCfgManager::GetProfileNames(bool aWithPresets) const
{
    std::vector<std::string> list;
    if (profiles.Section.empty())
        return list;
    if (aWithPresets)
        for (const std::string& p : profiles.PresetNames())
            list.push_back(PresetCaption(p));
    // User profiles follow the presets here, the reverse of their order in the combo box.
    for (const std::string& n : profiles.ProfileNames())
        list.push_back(n);
    return list;
}

// The index is the one SetPresetValue takes. A name already used by a preset gives -1 and adds
// nothing to the combo box.
int TFilterCfgManager::AddPreset(const std::string& aName)
{
    const int index = profiles.AddPreset(aName);
    if (index >= 0)
        AddToCombo(PresetCaption(TrimProfileName(aName)));
    return index;
}

void TFilterCfgManager::SetPresetValue(int aIndex, const std::string& aKey, const std::string& aValue)
{
    profiles.SetPresetValue(aIndex, aKey, aValue);
}

QString TFilterCfgManager::DialogCaption() const
{
    const QWidget* window = owner ? owner->window() : nullptr;
    return window ? window->windowTitle() : QString::fromStdString(ProductName());
}

bool TFilterCfgManager::AskYesNo(const std::string& aQuestion, const std::string& aName) const
{
    // No is the preselected button, so a hasty Enter neither overwrites nor deletes.
    return QMessageBox::question(owner, DialogCaption(), Q(ReplaceFirstS(aQuestion, aName)),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TFilterCfgManager::BtnCfgDefaultClick()
{
    LoadDefaults();
    // Without an OnLoad callback LoadDefaults changes nothing, and the combo text returns to the
    // profile in use. With one the name is empty by now.
    ShowInCombo(profiles.UserProfile());
    UpdateButtons();
}

void TFilterCfgManager::BtnUserCfgSaveClick()
{
    QString edited = QString::fromStdString(ComboName());
    if (!QueryProfileName(owner, DialogCaption(), Q(queryName), edited))
        return;
    const std::string name = TrimProfileName(edited.toStdString());
    if (name.empty())
        return;
    // WriteProfile would refuse such a name with a bare false; checking first lets the user see
    // why. A preset's name passes, because only the name is stored for it.
    if (!profiles.IsPreset(name) && !ProfileNameUsable(profiles.Section, name)) {
        QMessageBox::critical(owner, DialogCaption(), Q(ReplaceFirstS(invalidName, name)));
        return;
    }
    const auto ask = [this](const std::string& n) { return AskYesNo(queryOverwrite, n); };
    // False also means that the user declined to overwrite or that the file could not be updated;
    // the combo box and the profile in use then stay as they were.
    if (!profiles.WriteProfile(name, ask, true, true))
        return;
    const int preset = profiles.PresetIndex(name);
    const std::string shown = preset >= 0 ? PresetCaption(profiles.PresetNames()[size_t(preset)]) : name;
    AddToCombo(shown);
    ShowInCombo(shown);
    profiles.SetUserProfile(preset >= 0 ? profiles.PresetNames()[size_t(preset)] : name);
    UpdateButtons();
}

void TFilterCfgManager::BtnUserCfgDeleteClick()
{
    const std::string name = ComboName();
    if (!name.empty() && AskYesNo(queryDelete, name)) {
        profiles.DeleteProfile(name);
        if (combo) {
            const QSignalBlocker block(combo);
            // Runs backwards so that removing an item does not shift those still to be checked.
            for (int i = combo->count() - 1; i >= 0; --i)
                if (SameProfileName(TrimProfileName(combo->itemText(i).toStdString()), name))
                    combo->removeItem(i);
        }
        // Empties the name and the combo text, as the next Save would otherwise create the deleted
        // profile again under the name still shown.
        ClearUserProfile();
    }
    UpdateButtons();
}

// aName is both the proposal and the result; it is written on OK alone, so a cancelled dialog
// leaves the caller's text unchanged.
bool QueryProfileName(QWidget* aOwner, const QString& aCaption, const QString& aPrompt, QString& aName)
{
    QDialog dialog(aOwner, Qt::Dialog | Qt::WindowStaysOnTopHint);
    dialog.setObjectName(QStringLiteral("QueryProfileNameDialog"));
    dialog.setWindowTitle(aCaption);
    dialog.setFont(QFont(QStringLiteral("Arial")));
    dialog.setFixedSize(300, 100);
    auto* prompt = new QLabel(aPrompt, &dialog);
    prompt->setObjectName(QStringLiteral("lblPrompt"));
    prompt->setGeometry(8, 8, 300 - 16, 16);
    auto* edit = new QLineEdit(aName, &dialog);
    edit->setObjectName(QStringLiteral("edName"));
    edit->setGeometry(8, 24, 300 - 16, edit->sizeHint().height());
    edit->selectAll();
    const TTxtRsc texts = LanguageFile("arvfiltercfgmanager.txr");
    const auto button = [&](const char* aName, const char* aKey, int aLeft, TModalResult aResult) {
        auto* b = new TVclxButton(&dialog);
        b->setObjectName(QString::fromLatin1(aName));
        b->setText(Q(texts.GetText(aKey)));
        b->setGeometry(aLeft, 70, 80, 25);
        b->SetModalResult(aResult);
        return b;
    };
    button("BtnOk", "ok", 8, mrOk)->SetDefault(true);
    button("BtnCancel", "cancel", 100, mrCancel)->SetCancel(true);
    // The offset is half of the fixed 300 by 100 size, which puts the dialog's centre on that of
    // the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        PlaceWindowOnScreen(dialog, screen->availableGeometry().center() - QPoint(150, 50));
    edit->setFocus();
    if (dialog.exec() != mrOk)
        return false;
    aName = edit->text();
    return true;
}
