/*
 * Asks a question with a check box and keeps the box's state, and if wanted the answer, in an ini
 * file. RememberedMessageBox hands an unticked default to IniCheckBoxMessageBox, which reads the
 * stored state and either answers at once or shows the box through CheckBoxMessageBox and stores
 * the outcome.
 */
#include "controls/CheckBoxMessageBox.h"

#include "controls/SettingsNotWritten.h"
#include "foundation/CacheIniFile.h"

#include <QCheckBox>

QMessageBox::StandardButton CheckBoxMessageBox(QWidget* aOwner, const TCheckBoxMessage& aMessage, bool& aChecked)
{
    QMessageBox box(aMessage.Icon, aMessage.Caption, aMessage.Text, aMessage.Buttons, aOwner);
    auto* check = new QCheckBox(aMessage.CheckBoxText, &box);   // the box owns it
    check->setObjectName("CheckBox");
    check->setChecked(aChecked);
    box.setCheckBox(check);
    const auto result = QMessageBox::StandardButton(box.exec());
    // Taken over whichever button closed the box, Cancel included; the caller decides whether to
    // keep it.
    aChecked = check->isChecked();
    return result;
}

QMessageBox::StandardButton IniCheckBoxMessageBox(QWidget* aOwner, const TCheckBoxMessage& aMessage,
                                                  const TRememberedKey& aKey,
                                                  QMessageBox::StandardButton aDefaultResult, bool aSkip,
                                                  bool& aChecked)
{
    const TIniFile stored(aKey.IniFileName);
    aChecked = stored.ReadBool(aKey.Section, aKey.Key, aChecked);
    if (aChecked == aSkip) {
        if (aKey.AnswerKey.empty())
            return aDefaultResult;
        // A question the shared box was ticked on elsewhere is asked until it has an answer.
        const int answer = stored.ReadInteger(aKey.Section, aKey.AnswerKey, QMessageBox::NoButton);
        if (answer != QMessageBox::NoButton)
            return QMessageBox::StandardButton(answer);
    }
    const bool before = aChecked;
    const QMessageBox::StandardButton result = CheckBoxMessageBox(aOwner, aMessage, aChecked);
    // With aSkip true, a tick and No store both the tick and No, so the next call returns No
    // without a box.
    const bool remembersAnswer = !aKey.AnswerKey.empty() && aChecked == aSkip;
    // Undoes the tick for the caller too. Without an AnswerKey this branch is not taken, and a
    // tick given with Cancel is stored.
    if (remembersAnswer && result == QMessageBox::Cancel) {
        aChecked = before;
        return result;
    }
    // The second condition matters when the shared box was already ticked: the state is unchanged,
    // yet this question's answer is new.
    if (aChecked != before || remembersAnswer) {
        TCacheIniFile ini(aKey.IniFileName);
        ini.WriteBool(aKey.Section, aKey.Key, aChecked);
        if (remembersAnswer)
            ini.WriteInteger(aKey.Section, aKey.AnswerKey, result);
        // A failed write does not alter the answer, which is still returned.
        if (!ini.UpdateFile())
            ShowSettingsNotWritten(aOwner, aMessage.Caption, aKey.IniFileName);
    }
    return result;
}

QMessageBox::StandardButton RememberedMessageBox(QWidget* aOwner, const TCheckBoxMessage& aMessage,
                                                 const TRememberedKey& aKey, QMessageBox::StandardButton aDefaultResult,
                                                 bool aSkip)
{
    bool checked = false;
    return IniCheckBoxMessageBox(aOwner, aMessage, aKey, aDefaultResult, aSkip, checked);
}
