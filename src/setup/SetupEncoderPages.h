#pragma once
// The encoder pages of the settings dialog: the MP3 encoder library, the external encoder program
// with its command lines, and the own ZOD codec. Every control writes its change straight into
// the settings copy; the test buttons play the document's file through the encoder as set.
#include <QWidget>

#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TTxtRscAdapter;
class TVclxSpinEdit;
struct TCfg;

class TSetupEncoderPages : public QWidget {
    Q_OBJECT
public:
    // The ZOD codec's bit rates, as the page offers them.
    static constexpr int ZodRates[] = {64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240, 256, 288, 320};

    TSetupEncoderPages(TCfg& aCopy, QWidget* aParent);

    // Fills every control from the copy and notes the encoder library's kind.
    void Fill();
    // The sample file of both listening tests.
    void SetDocumentFileName(const std::string& aFileName) { documentFileName = aFileName; }
    const std::string& DocumentFileName() const { return documentFileName; }
    // Binds the encoder library of the kind noted at Fill again: a test may have bound another.
    void Closing();

    QTabWidget* pgcCodecs;
    QWidget* TabMP3;
    QWidget* TabExMp3;
    QWidget* TabZOD;

    QComboBox* coboxMP3kbps;
    QCheckBox* cbMP3crc;
    QCheckBox* cbMP3vbr;
    QWidget* mp3vbrPanel;
    QComboBox* coboxMP3vbrQuality;
    QComboBox* coboxMP3vbrMaxBitrate;
    QLabel* MP3QualityLabel;
    QComboBox* coboxMP3quality;
    QLabel* MP3ResampleLabel;
    QComboBox* coboxMP3resample;
    QCheckBox* cbMP3jointstereo;
    QPushButton* BtnMP3studio;
    QPushButton* BtnMP3high;
    QPushButton* BtnMP3medium;
    QPushButton* BtnMP3low;
    QPushButton* BtnMP3adaptive;
    QPushButton* BtnMP3test;
    QLabel* lblMP3mono;
    QLabel* lblMP3light;
    QLabel* MP3DLLVersion1;
    QLabel* MP3DLLVersion2;
    QLabel* MP3DLLVersion3;
    QLabel* MP3BladeWarning;

    QLineEdit* edExMp3FileName;
    QLineEdit* edExMP3ParamsMono;
    QLineEdit* edExMP3ParamsStereo;
    QLineEdit* edExMP3ParamsSongInfo;
    QLineEdit* edExMP3ParamsOptions;
    QCheckBox* cbExMP3Visible;
    QCheckBox* cbExMP3AsDefault;
    QPushButton* BtnExMp3;
    QPushButton* BtnDefExMP3;
    QPushButton* BtnExMP3Wizard;
    QFileDialog* dlgExMp3;   // chooses the external program

    QGroupBox* rgUACkbps;
    QButtonGroup* rgUACkbpsItems;   // ids are the entries' indices
    QCheckBox* cbUACvbr;
    QCheckBox* cbUACfull;
    TVclxSpinEdit* sedUAClowpass;
    QCheckBox* cbZODLowpassAuto;
    QPushButton* BtnUACstudio;
    QPushButton* BtnUAChigh;
    QPushButton* BtnUACmedium;
    QPushButton* BtnUACadaptive;
    QPushButton* BtnUAClow;
    QPushButton* BtnUACtest;
    QLabel* lblUACmono;
    QFileDialog* odlg;   // chooses a sample file when the document has none

private:
    void BuildMP3Page();
    void BuildExMp3Page();
    void BuildZodPage();
    void FillMP3Page();
    void FillExMp3Page();
    void FillZodPage();
    void ShowEncoderLibrary();
    void ShowEncoderMissing();
    std::string GetSampleFile();

    void coboxMP3kbpsChange();
    void cbMP3vbrClick();
    void SelectMP3Preset(const char* aEntry);
    void BtnMP3adaptiveClick();
    void coboxMP3qualityChange();
    void coboxMP3resampleChange();
    void BtnMP3testClick();
    void BtnExMp3Click();
    void BtnDefExMP3Click();
    void BtnExMP3WizardClick();
    void ShowExternParams();
    void rgUACkbpsClick();
    void cbUACvbrClick();
    void cbUACfullClick();
    void cbZODLowpassAutoClick();
    void SelectZodPreset(int aKbps, bool aVBR);
    void BtnZODTestClick();

    TCfg& cfg;
    TTxtRscAdapter* texts;
    std::string documentFileName;
    int libraryKind = 0;       // the encoder library bound when the page was filled
    int rememberedKbps = -1;   // the last fixed-rate entry of coboxMP3kbps
    int rememberedQuality = -1;
    bool loaded = false;   // false while filling: the handlers that signals run do nothing
};
