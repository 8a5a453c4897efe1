#pragma once
// The control panel of a low-latency server: its name, sample rate, period and ports, the
// channel assignment of each direction, and the server's own control program when one is
// installed.
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class TTxtRscAdapter;

class TLowLatencyServerPanel : public QDialog {
    Q_OBJECT
public:
    explicit TLowLatencyServerPanel(QWidget* aOwner = nullptr);

    // Shows the server DriverIndex of the low-latency server list; one that is not there or does
    // not answer is said in place of its figures, and its channels cannot be assigned.
    void Setup(int aDriverIndex);

    QLabel* ServerNameLabel;
    QLabel* SampleRateLabel;
    QLabel* PeriodLabel;
    QListWidget* OutputPortList;
    QListWidget* InputPortList;
    QPushButton* BtnOutputChannels;
    QPushButton* BtnInputChannels;
    QPushButton* BtnControlProgram;
    QPushButton* BtnClose;

private:
    void ChannelsClick(bool aInputs);
    void BtnControlProgramClick();

    TTxtRscAdapter* texts;
    int driverIndex = -1;
};
