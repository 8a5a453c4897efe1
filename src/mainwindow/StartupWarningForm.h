#pragma once
// The warning shown at start-up until the user asks not to see it again.
#include <QDialog>

class QCheckBox;
class QPlainTextEdit;

class TStartupWarningForm : public QDialog {
    Q_OBJECT
public:
    explicit TStartupWarningForm(QWidget* aOwner = nullptr);

    bool DontShowAgain() const;

private:
    QPlainTextEdit* memo;
    QCheckBox* rbDontShowAgain;
};

// Shows the warning modally; whether to show it again next time (true unless OK was pressed with
// the check box ticked).
bool ShowStartupWarning(QWidget* aOwner = nullptr);
