#pragma once
#include <QWidget>

#include <functional>

class TVclxToolBarButton;

// The drop-down of the floating help button: content, help for a window, help for a control
// and, when offered, switching the button off.
class THelpButtonSubForm : public QWidget {
    Q_OBJECT
public:
    enum TChoice { None = -1, Content = 0, Window = 1, Control = 2, Exit = 3 };

    THelpButtonSubForm(QWidget* aParent, int aLanguage, bool aHasCloseButton);

    std::function<void(TChoice)> OnSelect;
    std::function<void()> OnCloseNotify;

    TVclxToolBarButton* BtnHelpContent;
    TVclxToolBarButton* BtnHelpWindow;
    TVclxToolBarButton* BtnHelpCtrl;
    TVclxToolBarButton* BtnHelpExit;

protected:
    void keyPressEvent(QKeyEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;

private:
    void Select(TChoice aChoice);
};
