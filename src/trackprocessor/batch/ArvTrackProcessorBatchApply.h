#pragma once
// The small pop-up of a batch element that offers to apply a setting just changed to every file
// of the batch. It runs its callback on OK only, closes on any other answer or when it loses the
// focus (a click elsewhere, Esc), and frees itself once closed.
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class TTxtRscAbstract;

class TApplySettingsForm : public QWidget {
    Q_OBJECT
public:
    explicit TApplySettingsForm(QWidget* aOwner);

    // Components, named as in the layout.
    QLabel* InfoLabel;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

    std::function<void()> OnApply;

protected:
    void changeEvent(QEvent* aEvent) override;
    void showEvent(QShowEvent* aEvent) override;
    void hideEvent(QHideEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
    void keyPressEvent(QKeyEvent* aEvent) override;

private:
    void BtnOkClick();
};

// Opens the pop-up at Point (screen coordinates) without waiting, translated with Texts; Text,
// when given, replaces the question. The pop-up belongs to Owner until it closes.
TApplySettingsForm* ShowApplySettings(QWidget* aOwner, const TTxtRscAbstract& aTexts, const QPoint& aPoint,
                                      const std::optional<QString>& aText, std::function<void()> aOnApply);
