#pragma once
#include <QDialog>
#include <QPointer>

#include <functional>

class TVclxButton;

// The small choice pop-up of the help: help for the window, help for the control, the content
// or the index. Escape or losing the activation closes it; closing only hides it.
class TArvHelpSelectForm : public QDialog {
    Q_OBJECT
public:
    explicit TArvHelpSelectForm(QWidget* aOwner);

    int Language = 0;
    // The window the choice is about, and whether its help is to be shown modally.
    QPointer<QWidget> Window;
    bool Modal = false;

    std::function<void(QWidget* aWindow, bool aModal)> OnWindowHelp;
    std::function<void(QWidget* aWindow, bool aModal)> OnControlHelp;
    std::function<void()> OnContent;
    std::function<void()> OnIndex;

    TVclxButton* BtnWindow;
    TVclxButton* BtnControl;
    TVclxButton* BtnContent;
    TVclxButton* BtnIndex;

protected:
    void showEvent(QShowEvent* aEvent) override;
    void changeEvent(QEvent* aEvent) override;

private:
    // Closes the pop-up first, then does the chosen thing.
    void Choose(const std::function<void()>& aAction);
};
