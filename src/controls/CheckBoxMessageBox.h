#pragma once
// Message boxes with a check box below the text ("don't ask again"), and the questions whose
// check box is remembered in an ini file, so that once ticked they are answered silently.
#include <QMessageBox>

#include <string>

class QWidget;

struct TCheckBoxMessage {
    QString Text;
    QString Caption;
    QMessageBox::Icon Icon = QMessageBox::Question;
    QMessageBox::StandardButtons Buttons = QMessageBox::Yes | QMessageBox::No;
    QString CheckBoxText;
};

// Shows the box with the check box ticked as Checked says, and leaves its final state there.
QMessageBox::StandardButton CheckBoxMessageBox(QWidget* aOwner, const TCheckBoxMessage& aMessage, bool& aChecked);

// Where a question's check box is remembered, and (AnswerKey, in the same section) the answer
// given with it: questions that share one check box each keep their own answer.
struct TRememberedKey {
    std::string IniFileName, Section, Key;
    std::string AnswerKey{};   // empty: no answer is remembered
};

// Reads the check state from the ini file (Checked is the default); when it equals Skip, gives
// without showing anything DefaultResult, or with an AnswerKey the answer remembered there (a
// question without one yet is shown). Else shows the box and writes a changed state back, with the
// answer under AnswerKey; a Cancel stops only this time and is not remembered.
QMessageBox::StandardButton IniCheckBoxMessageBox(QWidget* aOwner, const TCheckBoxMessage& aMessage,
                                                  const TRememberedKey& aKey,
                                                  QMessageBox::StandardButton aDefaultResult, bool aSkip,
                                                  bool& aChecked);
// IniCheckBoxMessageBox starting from an unticked box.
QMessageBox::StandardButton RememberedMessageBox(QWidget* aOwner, const TCheckBoxMessage& aMessage,
                                                 const TRememberedKey& aKey, QMessageBox::StandardButton aDefaultResult,
                                                 bool aSkip);
