#pragma once
// The main window's audio-CD commands: the audio-CD button and the File entry run the import
// wizard and carry out what the user chose there (the whole disc loaded, played, saved as one file
// or handed to the track processor; ticked tracks into editors, files or the track processor),
// and the CD-burner button and Tools entry start the burner program.
#include "mainwindow/AudioCDImport.h"

#include <QObject>

#include <array>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QHBoxLayout;
class QMenu;
class QWidget;
class TMainDocuments;
class TMainPlayback;
class TMainWindowLink;
class TVclxToolBarButton;
class TWavLoad;
struct TCfg;

class TMainAudioCD : public QObject {
public:
    TMainAudioCD(TMainWindowLink& aWindow, TMainDocuments& aDocuments, TMainPlayback& aPlayback, TCfg& aCfg);
    ~TMainAudioCD() override;

    // The two buttons go into Bar beside the button Beside, sharing its place.
    void BuildButtons(QHBoxLayout* aBar, QWidget* aBeside, QWidget* aParent);
    void AddFileItem(QMenu* aFile);
    void AddToolsItem(QMenu* aTools);
    void Enable(bool aFileOpen, bool aCDBurn);

    void MnuFileOpenCDROMClick();
    // The start wizard's audio-CD task, as a click on the button.
    void ClickAudioCDButton();
    void BtnCDBurnClick();
    // Carries out an accepted wizard's choice.
    void ImportChoice(TCDImportChoice& aChoice);
    bool ImportCDToTrackProcessor(TCDImportChoice& aChoice, bool aWholeCD);
    bool SaveCDAsOneFile(TCDImportChoice& aChoice);

    // The output names of the disc's tracks after the last accepted wizard.
    const std::array<std::string, 100>& CDTrackNames() const { return cdTrackNames; }
    std::optional<int> Genre() const { return genre; }
    int Year() const { return year; }

private:
    void ImportTracksToEditors(TCDImportChoice& aChoice);
    void ImportTracksToFiles(TCDImportChoice& aChoice);
    // The whole disc as the current document, for editing or playing.
    void LoadWholeDisc(TCDImportChoice& aChoice);
    // Says which tracks held sectors that the drive could not read, once the import is over.
    void ReportUnreadable(const std::vector<std::string>& aLines);
    QString Text(const char* aKey) const;

    TMainWindowLink& window;
    TMainDocuments& documents;
    TMainPlayback& playback;
    TCfg& cfg;
    TVclxToolBarButton* btnAudioCD = nullptr;
    TVclxToolBarButton* btnCDBurn = nullptr;
    QAction* mnuFileOpenCDROM = nullptr;
    QAction* mnuToolsCDBurn = nullptr;
    std::array<std::string, 100> cdTrackNames;
    std::optional<int> genre;
    int year = 0;
};
