#pragma once
// The editor of the external encoder's four parameter texts (mono, stereo, tags, options): it
// reads the options it knows into its controls and writes every change of a control straight
// back into the texts, leaving the rest of them as they are. The settings dialog sets Language
// and the four texts, runs it with exec() and, when that gives mrOk (the OK button), takes the
// texts back.
#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TTxtRscAdapter;
class TVclxButton;
class TVclxSpinEdit;

class TArvSetupLameExeForm : public QDialog {
    Q_OBJECT
public:
    explicit TArvSetupLameExeForm(QWidget* aOwner = nullptr);

    // The language the window's texts are shown in; takes effect when the window is shown.
    int32_t Language() const { return language; }
    void SetLanguage(int32_t aValue) { language = aValue; }
    const std::string& CmdLineMono() const { return mono.Line; }
    // Also reads the mono options into the controls at once.
    void SetCmdLineMono(const std::string& aValue);
    const std::string& CmdLineStereo() const { return stereo.Line; }
    void SetCmdLineStereo(const std::string& aValue);
    const std::string& CmdLineID3() const { return id3Line; }
    void SetCmdLineID3(const std::string& aValue);
    const std::string& CmdLineOptions() const { return optionsLine; }
    void SetCmdLineOptions(const std::string& aValue);

    QGroupBox* gbBitrate;
    QComboBox* coBoxBitrateMono;
    QComboBox* coBoxBitrateStereo;
    QLabel* lblQualityMono;
    QLabel* lblQualityStereo;
    QComboBox* coboxVBRMono;
    QComboBox* coboxVBRStereo;
    QLabel* lblPercentMono;
    QLabel* lblPercentStereo;
    QRadioButton* rbAutoStereo;
    QRadioButton* rbStereo;
    QRadioButton* rbJointStereo;
    QGroupBox* gbID3;
    QCheckBox* cbTitle;
    QCheckBox* cbArtist;
    QCheckBox* cbAlbum;
    QCheckBox* cbYear;
    QCheckBox* cbComment;
    QCheckBox* cbGenre;
    QCheckBox* cbTrack;
    QCheckBox* cbID3v2;
    QGroupBox* gbOptions;
    QCheckBox* cbCopyright;
    QCheckBox* cbNonOriginal;
    QCheckBox* cbChecksum;
    QCheckBox* cbLowpass;
    TVclxSpinEdit* sedLowpass;
    QLabel* lblKHz;
    QGroupBox* gbCmdLineParams;
    QLineEdit* edCmdLineMono;
    QLineEdit* edCmdLineStereo;
    QLineEdit* edCmdLineID3;
    QLineEdit* edCmdLineOptions;
    TVclxButton* BtnOk;
    TVclxButton* BtnCancel;

protected:
    void showEvent(QShowEvent* aEvent) override;

private:
    // The controls of one parameter text with a bit rate (mono or stereo) and that text.
    struct TChannel {
        QComboBox* Bitrate;
        QComboBox* Quality;
        QLabel* QualityLabel;
        QLabel* Percent;
        const char* DefaultBitrate;
        std::string Line;
    };
    // A box that switches one option, with the placeholder it carries, if any.
    struct TSwitchBox {
        QCheckBox* Box;
        const char* Option;
        const char* Argument;
        std::string* Line;
    };
    // Raises the updating counter for its lifetime; while it is above 0 no control writes.
    class TUpdating {
    public:
        explicit TUpdating(int& aCounter) : counter(aCounter) { ++counter; }
        ~TUpdating() { --counter; }
        TUpdating(const TUpdating&) = delete;
        TUpdating& operator=(const TUpdating&) = delete;

    private:
        int& counter;
    };

    void BuildBitrateGroup();
    void BuildID3Group();
    void BuildOptionsGroup();
    void BuildCmdLineGroup();
    void AddChannelRow(TChannel& aChannel, int aRow, const char* aCaption, const char* aQualityLabelName,
                       const char* aPercentName);
    QCheckBox* AddSwitchBox(QWidget* aGroup, const char* aName, const char* aCaption, const char* aOption,
                            const char* aArgument, std::string& aLine);
    void FormShow();
    void ReadChannel(TChannel& aChannel);
    void ReadMono();
    void ReadStereo();
    void ReadSwitchBoxes();
    void ReadLowpass();
    void ShowTexts();
    static void ShowQualityControls(TChannel& aChannel);
    static void ShowPercent(TChannel& aChannel);
    void ShowLowpassControls();
    void BitrateChange(TChannel& aChannel);
    void QualityChange(TChannel& aChannel);
    void ModeClick();
    void SwitchBoxClick(const TSwitchBox& aSwitch);
    void LowpassChange();

    int32_t language;
    TChannel mono{}, stereo{};
    std::string id3Line, optionsLine;
    std::vector<TSwitchBox> switchBoxes;
    TTxtRscAdapter* texts = nullptr;   // made on showing
    int updating = 0;
};
