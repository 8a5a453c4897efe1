#pragma once
// The window that reports an exception which reached the event loop: what was thrown, by which
// control's event, and the choice between ending the program and going on.
#include <QDialog>

#include <exception>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TExceptionForm : public QDialog {
    Q_OBJECT
public:
    explicit TExceptionForm(QWidget* aOwner = nullptr);

    // Fills the window for an exception raised while Sender (or none) handled an event.
    void ShowException(const QObject* aSender, const std::exception& aException);

    // "unknown", "TWinControl = Form.Control" for a widget, "TComponent.name = Name" otherwise.
    static QString SenderText(const QObject* aSender);

private:
    QLabel* label2;
    QLabel* senderLabel;
    QPlainTextEdit* exceptionMemo;
    QPushButton* button1;
    QPushButton* button2;
};

// Shows the window without waiting, unless one is showing already: a second exception while the
// first is on screen is only logged.
void ShowExceptionWindow(const QObject* aSender, const std::exception& aException);
