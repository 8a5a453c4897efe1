#pragma once
// Answering the modal windows that code under test opens, once they are up.
#include <QMessageBox>

#include <functional>

class QWidget;

// Calls Answer with the next modal window as soon as one is shown (polling every 5 ms).
void AnswerNextModal(std::function<void(QWidget*)> aAnswer);
// Calls Answer with the next message box as soon as one is shown, passing over other modal
// windows (a dialog the box will sit on).
void AnswerNextMessageBox(std::function<void(QMessageBox*)> aAnswer);
// Presses Button of W, which must be a message box.
void ClickMessageBox(QWidget* aW, QMessageBox::StandardButton aButton);
