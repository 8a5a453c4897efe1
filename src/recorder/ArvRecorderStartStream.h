#pragma once
// The dialog before an internet-stream recording: the address of the stream.
#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class TArvRecorderStartStreamForm : public QDialog {
    Q_OBJECT
public:
    explicit TArvRecorderStartStreamForm(QWidget* aOwner);

    // The address, trimmed both ways.
    void SetURL(const std::string& aText);
    std::string GetURL() const;

    QLabel* lblFileName;
    QLineEdit* edFileName;
    QPushButton* BtnStart;
    QPushButton* BtnCancel;
    QPushButton* BtnHelp;

protected:
    void showEvent(QShowEvent* aEvent) override;

private:
    void BtnHelpClick();
};
