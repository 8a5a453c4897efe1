#pragma once
// The save-as dialog for audio: the file dialog with the folder list, below it the options of
// the chosen file type (PCM, codec or MP3) and, when wanted, the dither choice. The option
// objects keep the user's choices from one showing to the next; a cancelled dialog leaves the
// codec format as it was.

#include "audiofiles/ArvLoadSave.h"
#include "filedialogs/OpenDialogExUtils.h"
#include "filedialogs/WavDialogTexts.h"
#include "filedialogs/WavSaveDialogACM.h"
#include "filedialogs/WavSaveDialogMP3.h"
#include "filedialogs/WavSaveDialogPCM.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;

class TWavSaveDialog : public TSaveDialogEx {
    Q_OBJECT
public:
    explicit TWavSaveDialog(QWidget* aParent = nullptr);
    ~TWavSaveDialog() override;

    // 0 German, 1 English; a change rebuilds the option panel at the next showing.
    int Language() const { return language; }
    void SetLanguage(int aValue);

    // The file-type entries (1-based) that show the PCM, codec and MP3 options; 0: none.
    int PCMFilterIndex = 0;
    int ACMFilterIndex = 0;
    int MP3FilterIndex = 0;

    TWavSaveDialogPCMData PCMData;
    TWavSaveDialogACMData ACMData;
    TWavSaveDialogMP3Data MP3Data;
    TWavSaveDialogDitherOptions DitherOptions;

    // The chosen file-type entry: its place in nameFilters() plus 1; 0 when none.
    int FilterIndex() const;
    void SetFilterIndex(int aIndex);
    // True when the user confirmed a file name.
    bool Execute() { return exec() == QDialog::Accepted; }
    // A cancelled showing restores the codec format it began with.
    int exec() override;
    // Refuses to close on the codec entry while no codec format is chosen, and on a file that
    // exists unless the user agrees to replace it.
    void accept() override;

    // The option panel shown now; none for entries without options.
    QWidget* SubForm() const { return subForm.get(); }

protected:
    void showEvent(QShowEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    enum class TSubKind { None, PCM, ACM, MP3 };
    void SetTexts();
    void ShowDitherOptions();
    void ShowSubForm();
    void LayoutPanels();
    void DitherChanged();
    void FollowFilterExtension();
    bool MayReplaceChosenFile();

    TWavSaveDialogTxtRsc texts;
    int language = 0;
    bool acmChosen = false;
    QWidget* optionsPanel;
    QWidget* ditherPanel;
    QLabel* ditherLabel;
    QCheckBox* cbDitherEnabled;
    QCheckBox* cbDitherNoiseShaping;
    QLabel* noiseTypeLabel;
    QComboBox* coboxNoiseType;
    // Destroyed before the panel that shows it.
    std::unique_ptr<QWidget> subForm;
    TSubKind subKind = TSubKind::None;
};
