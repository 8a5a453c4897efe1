#pragma once
// The track identifier's window: lists the identification modules, starts the chosen one, loads
// the result file it writes (and comes to the front when a new one arrives), and lets the user
// tick, order and number the titles and shape their file names. The caller reads the outcome
// after Apply.
#include "foundation/ArvCfg.h"
#include "trackprocessor/ArvTrkProCDDBInfo.h"

#include <QDialog>

#include <array>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class TTxtRscAdapter;

class TArvTrkProCDDBForm : public QDialog {
    Q_OBJECT
public:
    // Modules are looked for in the program folder only; the result file lies in the
    // configuration folder.
    explicit TArvTrkProCDDBForm(QWidget* aOwner, std::string aProgramFolder = GetProgramFolder(),
                                std::string aConfigFolder = GetConfigFolder());

    // Before showing: the records' lengths may be preset; after Apply: the outcome.
    TArvTrkProCDDBInfo& Info() { return info; }
    const TArvTrkProCDDBInfo& Info() const { return info; }
    int FirstTrackNumber() const { return naming.FirstTrackNumber; }
    void SetFirstTrackNumber(int aNumber) { naming.FirstTrackNumber = aNumber; }
    int ReplaceChar() const { return naming.ReplaceChar; }
    void SetReplaceChar(int aValue) { naming.ReplaceChar = uint8_t(aValue); }
    bool GeneratorEnabled() const { return naming.Generator; }
    // Off: each title's file name is the pattern itself, for a caller that fills it in later.
    void SetExpand(bool aOn) { naming.Expand = aOn; }
    // The pattern of "#Default", also taken when the settings hold none and when the pattern is
    // empty.
    void SetDefaultPattern(const std::string& aPattern);
    // An identification was applied before: a result read then starts no module by itself.
    void SetReReadInfo(bool aOn) { reReadInfo = aOn; }
    const std::vector<std::string>& Modules() const { return modules; }

    // Components, named as in the layout.
    QTabWidget* PageControl;
    QWidget* TabStart;
    QWidget* TabTracks;
    QWidget* TabTrackFileNames;
    QWidget* TabSettings;
    QLabel* lblStart;
    QListWidget* lboxModules;
    QPushButton* BtnStartManu;
    QPushButton* BtnNewQuery;
    QCheckBox* cbAutoStart;
    QPlainTextEdit* MemoInfo;
    QListWidget* lboxTitles;
    QPushButton* BtnUp;
    QPushButton* BtnDown;
    QPushButton* BtnSelectAll;
    QPushButton* BtnSelectNone;
    QPlainTextEdit* MemoFileNames;
    QCheckBox* cbFileNameGenerator;
    QLineEdit* edFileNameGenerator;
    QPushButton* BtnDefault;
    std::array<QRadioButton*, 4> rbConvertChar;   // in the order of TCaseConversion
    QCheckBox* cbRemoveArtistFromAlbum;
    QSpinBox* sedReplaceChar;
    QLabel* PanelReplaceChar;
    QSpinBox* sedFirstTrack;
    QPushButton* BtnApply;
    QPushButton* BtnCancel;

protected:
    void showEvent(QShowEvent* aEvent) override;
    void hideEvent(QHideEvent* aEvent) override;
    bool eventFilter(QObject* aObject, QEvent* aEvent) override;

private:
    QWidget* BuildStartPage();
    QWidget* BuildTracksPage();
    QWidget* BuildSettingsPage();
    void FormCreate();
    void FormShow();
    void ResetResult();
    void PollTimer();
    void AutostartTimer();
    void ReadInfoFile();
    // Numbers, names and the three views as the records and settings now stand.
    void Refresh();
    void ShowInfo();
    void UpdatePageButtons();

    void cbFileNameGeneratorClick();
    void sedReplaceCharChange(int aValue);
    void ConvertCharClick(TCaseConversion aConversion);
    void TitleTicked(int aRow, bool aOn);
    void SelectAll(bool aOn);
    void MoveTitle(int aDirection);
    void BtnStartManuClick();
    void BtnNewQueryClick();
    void lboxModulesClick();
    void cbAutoStartClick();
    void BtnApplyClick();
    bool StartModule(int aIndex);
    // Empties the info memo, the title list and the names memo, or shows Text in all three.
    void ShowInViews(const QString& aText);

    // None deletes the key.
    void WriteSetting(const std::string& aKey, const std::optional<std::string>& aValue);
    void WriteAutostart(int aIndex);

    const std::string programFolder;
    TTxtRscAdapter* texts;
    QTimer* tmrPoll;
    QTimer* tmrAutostart;
    TTrackIdentifierResultWatch watch;
    TArvTrkProCDDBInfo info;
    TArvTrkProCDDBNaming naming;
    std::vector<std::string> modules;
    std::string defaultPattern{TrackIdentifierDefaultPattern};
    int autostartIndex = -1;
    bool reReadInfo = false;
    bool resultsPresent = false;
    // Settings are written only while the form shows.
    bool settingsLive = false;
    bool filling = false;
};
