#pragma once
// The small window that stays above the editor while its manual click button is down: it chooses
// the channels and whether pops are mended too, and its Repair runs one repair in three queued
// steps (wait cursor, the repair, the button back), during which it cannot be closed.
#include <QCursor>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class TTxtRscAdapter;
class TVclxButton;

class TWavEditorManualClickRepairForm : public QWidget {
    Q_OBJECT
public:
    explicit TWavEditorManualClickRepairForm(QWidget* aOwner);

    // Raised when the window closes, and by Repair's middle step.
    std::function<void(TWavEditorManualClickRepairForm&)> OnCloseNotify;
    std::function<void(TWavEditorManualClickRepairForm&)> OnRepairClick;

    // Below the button's bottom-left corner, moved as far as needed to lie wholly on its screen.
    void PlaceBelow(const QWidget& aButton);
    // While a repair runs these three change nothing.
    void SetRepairEnabled(bool aOn);
    void SetChannelEnabled(int aChannel, bool aOn);
    void SetRepairPops(bool aOn);
    bool IsChannelChecked(int aChannel) const;
    bool RepairPops() const;
    void SetErrorText(const QString& aText);
    bool RepairRunning() const { return repairRunning; }
    const TTxtRscAdapter& Texts() const { return *texts; }

    QLabel* ErrorLabel;
    QCheckBox* cbLeft;
    QCheckBox* cbRight;
    QCheckBox* cbPop;
    TVclxButton* BtnRepair;

protected:
    void closeEvent(QCloseEvent* aEvent) override;

private:
    void BtnRepairClick();
    void RepairStep1();
    void RepairStep2();
    void RepairStep3();
    QCheckBox* ChannelBox(int aChannel) const;

    TTxtRscAdapter* texts;
    bool repairRunning = false;
    QCursor savedCursor;
};
