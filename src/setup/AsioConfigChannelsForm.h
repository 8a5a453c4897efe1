#pragma once
// Chooses, for one low-latency server and one side (recording or playback), which physical
// ports carry the program's left and right channel: a column of check boxes per channel, one
// ticked box each. The choice is stored through the channel mapper when confirmed.
#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class TTxtRscAdapter;

class TAsioConfigChannelsForm : public QDialog {
    Q_OBJECT
public:
    explicit TAsioConfigChannelsForm(QWidget* aOwner = nullptr);

    // Builds the rows for the server DriverIndex of the low-latency server list and the side
    // (Inputs: recording). Without such a server, or when it does not answer (within a few
    // seconds), there are no rows and BtnOk stays disabled; ReasonLabel then says why.
    void Setup(int aDriverIndex, bool aInputs);
    // Reads the boxes into the chosen pair; BtnOk is enabled for two different channels.
    void UpdateSelection();

    int ChosenLeft() const { return left; }
    int ChosenRight() const { return right; }
    int Channels() const { return channels; }
    // The left (Right false) or right box of a channel; null beyond the rows.
    QCheckBox* ChannelBox(int aChannel, bool aRight) const;

    QLabel* AsioDriverLabel;
    QLabel* LabelLeft;
    QLabel* LabelRight;
    QLabel* ReasonLabel;   // in place of the column heads when the server gives no rows
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

private:
    void ChannelBoxClick(QCheckBox* aBox);
    void BtnOkClick();
    void ShowReason(const std::string& aWhy);

    TTxtRscAdapter* Texts;
    std::string server;
    bool inputs = false;
    std::vector<std::string> ports;   // the server's physical ports of the side, one per row
    int channels = 0;
    int left = -1, right = -1;
    int initialLeft = -1, initialRight = -1;
    std::vector<QCheckBox*> boxes;   // left and right box of each channel, in turn
};
