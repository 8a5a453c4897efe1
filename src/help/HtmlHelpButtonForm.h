#pragma once
#include "help/HtmlHelpButtonSubForm.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class THtmlHelp;

// A small borderless button that stays on top of the screen. A click drops down its sub-form;
// after "window" or "control" the cursor becomes the help cursor and the next click on a window
// of the program asks for that window's or control's help.
class THelpButtonForm : public QWidget {
    Q_OBJECT
public:
    THelpButtonForm(QWidget* aParent, THtmlHelp& aHelp, int aLanguage);
    ~THelpButtonForm() override;

    // 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right corner of the screen.
    void SetScreenPos(int aValue);
    bool CanCloseFlag = false;
    bool CanCloseOnESC = false;
    bool CanOpenActive = false;
    bool HasCloseButton = false;
    bool SupportAllControls = true;
    std::function<void()> OnClosed;
    std::function<void()> OnWantClose;

    bool Active() const { return active; }
    void SetActive(bool aValue);
    THelpButtonSubForm* SubForm() const { return subForm; }
    // The button's share of the application's events; true when the event is consumed.
    bool FilterMessage(QWidget* aWidget, QEvent* aEvent);

    QFrame* Panel1;
    QLabel* Image1;

protected:
    void showEvent(QShowEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;

private:
    void OpenSubForm();
    void Choice(THelpButtonSubForm::TChoice aChoice);
    void HelpAt(QWidget* aWindow, bool aControlLevel);
    void WantClose();
    void SetHelpCursor(bool aOn);
    bool OnButton(QWidget* aWidget) const;

    THtmlHelp& help;
    int language;
    QPointer<THelpButtonSubForm> subForm;
    THelpButtonSubForm::TChoice choice = THelpButtonSubForm::None;
    QPoint clickPoint{-1, -1};
    bool active = false;
    bool subFormJustClosed = false;
    bool clickConsumed = false;
    bool helpCursor = false;
};
