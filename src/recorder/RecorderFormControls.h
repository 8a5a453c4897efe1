#pragma once
// The controls the recorder's start dialog and its wizard share, working on the settings record
// they are handed: the format lists, the file name with its check and its choice in a file
// dialog, and the record-playback loop that lets the user hear the input.
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TArvPlayBackLoop;
class TTxtRscAdapter;
struct TCfg;

class TRecorderFormControls {
public:
    // The components are made with Owner as their parent.
    explicit TRecorderFormControls(QWidget* aOwner);
    // The owner's language table, made once all its components exist, gives the messages.
    void TakeTexts(const TTxtRscAdapter& aTexts);

    // Shows Cfg's rate, bits, channels, target and format; a codec plug-in's type or format that
    // does not match its item is corrected in Cfg (the answer: it was).
    bool Load(TCfg& aCfg);
    bool FileTarget() const;
    // The user chose a format item or a target: Cfg follows.
    void FormatChosen(TCfg& aCfg);
    void TargetChosen(TCfg& aCfg);
    // A rate or bits item chosen: the number of its text goes into Setting.
    void NumberChosen(const QComboBox* aBox, const char* aUnit, int& aSetting) const;
    // The CD format: 44100 Hz, 16 bits, stereo, WAVE.
    static void SetCDFormat(TCfg& aCfg);

    // The name as typed, without blanks at its ends.
    std::string FileName() const;
    // Colours the name and sets its hint and Tag (1: refused); a good name's full file name, or
    // the reason it is refused, goes into Full. True for a good name.
    bool CheckFileName(const TCfg& aCfg, QLabel* aFull) const;
    // The name's folder and name chosen in a file dialog; true when Cfg's folder changed.
    bool SelectFileName(TCfg& aCfg);
    // Asked once a name ends in digits while the files are numbered: Yes takes the digits off.
    void AskEnumWarning();

    // The loop may not play on the very low-latency device the recording uses.
    static bool LoopAllowed(const TCfg& aCfg);
    // The device choice when the user ticks the loop box, placed below it; false when cancelled
    // or refused for the recording's device (a box says so).
    static bool ChooseLoopDevice(QWidget* aOwner, const QCheckBox* aBelow, TCfg& aCfg);
    // The loop on Cfg's devices; null when they did not start (it then stays silent).
    static std::unique_ptr<TArvPlayBackLoop> StartLoop(QWidget* aWindow, const TCfg& aCfg);

    QComboBox* coboxFrequency;
    QComboBox* coboxStereo;
    QComboBox* coboxBits;
    QComboBox* coboxTarget;
    QComboBox* coboxFileFormat;
    QLineEdit* edFileName;
    QPushButton* BtnSelectFileName;
    QString CapSelectFileName, ErrorEmptyFileName, ErrorInvalidFileName, ErrorWrongFileExt, ErrorFileEnum;

private:
    void AddPluginFormats();
    void FormatSelected(TCfg& aCfg, int aItem);
    void SelectNumberItem(QComboBox* aBox, int aNumber, const char* aUnit) const;

    QWidget* owner;
    std::vector<int> pluginOfItem;   // the codec plug-in of each item after the fixed ones
};
