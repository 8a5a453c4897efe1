#pragma once
// The program's open dialog for audio files: the folder list below the dialog's own controls,
// to their right a preview that describes the selected file and can play it, and under the
// preview an auto-play box. The preview opens a file only once the selection has rested for
// half a second, and it has let go of the file before the dialog returns.
#include "filedialogs/OpenDialogExUtils.h"
#include "filedialogs/WavOpenDialogWorker.h"

#include <QTimer>

#include <memory>

class QCheckBox;
class TWavOpenDialogPlayerFrame;

class TWavOpenDialog : public TOpenDialogEx {
    Q_OBJECT
public:
    explicit TWavOpenDialog(QWidget* aParent = nullptr);
    ~TWavOpenDialog() override;

    // 0 German, else English: the auto-play box, the folder label and the preview.
    int Language() const { return language; }
    void SetLanguage(int aValue);
    bool AutoPlay() const { return autoPlay; }
    void SetAutoPlay(bool aValue);
    // Both are called on the preview's worker thread; OnLoadFromThread in place of OnLoad when set.
    void SetOnLoadFromThread(TWavOpenDialogLoadEvent aValue);
    TWavIOFactoryType AudioDriverMode() const { return audioDriverMode; }
    void SetAudioDriverMode(TWavIOFactoryType aValue);
    int DevNr() const { return devNr; }
    void SetDevNr(int aValue);

    // The preview, while the dialog is shown; none otherwise.
    TWavOpenDialogPlayerFrame* Preview() const { return preview.get(); }
    QCheckBox* AutoPlayCheckBox() const { return autoPlayBox; }

    // Ends the preview's worker first, so the chosen file is free when the caller opens it.
    void done(int aResult) override;

protected:
    void showEvent(QShowEvent* aEvent) override;
    void resizeEvent(QResizeEvent* aEvent) override;

private:
    void SelectionChange(const QString& aPath);
    void SelectionTimerTimer();
    void AutoPlayClick(bool aChecked);
    void ApplyTexts();
    void LayoutPreview();
    void EndPreview();

    int language = 0;
    bool autoPlay = false;
    TWavOpenDialogLoadEvent onLoad;
    TWavOpenDialogLoadEvent onLoadFromThread;
    TWavIOFactoryType audioDriverMode = TWavIOFactoryType::Pcm;
    int devNr = -1;

    QWidget* previewPanel;
    QWidget* autoPlayPanel;
    QCheckBox* autoPlayBox;
    QTimer selectionTimer;
    QString lastPreviewed;
    int listToCancelGap = -1;   // measured once, on the first layout
    // Exists only while the dialog is shown; its parent is previewPanel.
    std::unique_ptr<TWavOpenDialogPlayerFrame> preview;
};
