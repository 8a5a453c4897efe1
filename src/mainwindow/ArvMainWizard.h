#pragma once
// The start wizard: a modal choice of the program's six main tasks, shown at start-up and from
// the File menu. It only chooses; the main window runs the task once the wizard has closed.
#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class TTxtRscAdapter;

enum class TArvMainWizardCommand { mwzNone = 0, mwzWizard, mwzRecorder, mwzTrack, mwzPlay, mwzEdit, mwzCD };

class TArvMainWizardForm : public QDialog {
    Q_OBJECT
public:
    explicit TArvMainWizardForm(QWidget* aOwner);

    bool GetShowOnStartup() const;
    void SetShowOnStartup(bool aValue);
    // The task chosen, after OK.
    TArvMainWizardCommand Command() const { return command; }

    QLabel* ImageTop;
    QLabel* TitleLabel;
    // VclxGlyphButton1 .. 6, in the order of the commands.
    std::array<QPushButton*, 6> Buttons{};
    QCheckBox* CheckBox1;
    QTimer* CloseTimer;

protected:
    void paintEvent(QPaintEvent* aEvent) override;

private:
    TTxtRscAdapter* texts;
    TArvMainWizardCommand command = TArvMainWizardCommand::mwzNone;
    int chosen = 0;
};
