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

// The components of the encoder pages, named as in the layout: the pages create them, with
// themselves or one of them as their Qt parent, and reach them as ui.Name.
struct TSetupEncoderComponents {
    QTabWidget* pgcCodecs = nullptr;
    QWidget* TabMP3 = nullptr;
    QWidget* TabExMp3 = nullptr;
    QWidget* TabZOD = nullptr;

    QComboBox* coboxMP3kbps = nullptr;
    QCheckBox* cbMP3crc = nullptr;
    QCheckBox* cbMP3vbr = nullptr;
    QWidget* mp3vbrPanel = nullptr;
    QComboBox* coboxMP3vbrQuality = nullptr;
    QComboBox* coboxMP3vbrMaxBitrate = nullptr;
    QLabel* MP3QualityLabel = nullptr;
    QComboBox* coboxMP3quality = nullptr;
    QLabel* MP3ResampleLabel = nullptr;
    QComboBox* coboxMP3resample = nullptr;
    QCheckBox* cbMP3jointstereo = nullptr;
    QPushButton* BtnMP3studio = nullptr;
    QPushButton* BtnMP3high = nullptr;
    QPushButton* BtnMP3medium = nullptr;
    QPushButton* BtnMP3low = nullptr;
    QPushButton* BtnMP3adaptive = nullptr;
    QPushButton* BtnMP3test = nullptr;
    QLabel* lblMP3mono = nullptr;
    QLabel* lblMP3light = nullptr;
    QLabel* MP3DLLVersion1 = nullptr;
    QLabel* MP3DLLVersion2 = nullptr;
    QLabel* MP3DLLVersion3 = nullptr;
    QLabel* MP3BladeWarning = nullptr;

    QLineEdit* edExMp3FileName = nullptr;
    QLineEdit* edExMP3ParamsMono = nullptr;
    QLineEdit* edExMP3ParamsStereo = nullptr;
    QLineEdit* edExMP3ParamsSongInfo = nullptr;
    QLineEdit* edExMP3ParamsOptions = nullptr;
    QCheckBox* cbExMP3Visible = nullptr;
    QCheckBox* cbExMP3AsDefault = nullptr;
    QPushButton* BtnExMp3 = nullptr;
    QPushButton* BtnDefExMP3 = nullptr;
    QPushButton* BtnExMP3Wizard = nullptr;
    QFileDialog* dlgExMp3 = nullptr;   // chooses the external program

    QGroupBox* rgUACkbps = nullptr;
    QButtonGroup* rgUACkbpsItems = nullptr;   // ids are the entries' indices
    QCheckBox* cbUACvbr = nullptr;
    QCheckBox* cbUACfull = nullptr;
    TVclxSpinEdit* sedUAClowpass = nullptr;
    QCheckBox* cbZODLowpassAuto = nullptr;
    QPushButton* BtnUACstudio = nullptr;
    QPushButton* BtnUAChigh = nullptr;
    QPushButton* BtnUACmedium = nullptr;
    QPushButton* BtnUACadaptive = nullptr;
    QPushButton* BtnUAClow = nullptr;
    QPushButton* BtnUACtest = nullptr;
    QLabel* lblUACmono = nullptr;
    QFileDialog* odlg = nullptr;   // chooses a sample file when the document has none
};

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

    // The components, named as in the layout.
    TSetupEncoderComponents ui;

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
