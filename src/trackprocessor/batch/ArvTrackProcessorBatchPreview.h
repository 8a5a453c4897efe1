#pragma once
// The batch wizard's preview: before a run the user hears where the tracks of every ticked file
// begin and end, file after file, over and over, until the window closes. The lists and gauges
// follow what is heard. Playing is TBatchPreviewPlayer's; the window feeds the output device from
// a timer, shows what has become due and keeps the space bar from pressing a button meanwhile.
#include "trackprocessor/batch/ArvTrackProcessorBatchPreviewPlay.h"

#include <QDialog>
#include <QString>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class TTrackProcessorBatchCfg;
class TTxtRscAbstract;
class TVclxSpinEdit;
class TWavOut;

// The ticked files as the window lists them beside playing them.
class TBatchPreviewList : public TBatchPreviewFiles {
public:
    // File I's line in the file list.
    virtual QString FileText(int aIndex) const = 0;
    // The output names of file I's tracks, in list order.
    virtual std::vector<std::string> TrackNames(int aIndex) const = 0;
};

class TTrackProcessorBatchPreviewForm : public QDialog {
public:
    explicit TTrackProcessorBatchPreviewForm(QWidget* aParent);
    ~TTrackProcessorBatchPreviewForm() override;

    // Keeps the texts and the configuration (both must outlive the window), translates it and
    // lists the files (the wizard's ticked ones: TBatchElementPreviewList).
    void Initialise(const TTxtRscAbstract& aTexts, TTrackProcessorBatchCfg& aCfg,
                    std::unique_ptr<TBatchPreviewList> aFiles);
    // Why the output device did not play; empty while it plays or before it was opened.
    const QString& DeviceFailure() const { return deviceFailure; }

    // Components, named as in the layout.
    QLabel* BatchListLabel;
    QListWidget* BatchListBox;
    QLabel* TrackListLabel;
    QListWidget* TrackListBox;
    QLabel* SecondsLabel;
    TVclxSpinEdit* sedPlaySeconds;
    QLabel* StartGaugeLabel;
    QProgressBar* StartGauge;
    QLabel* StopGaugeLabel;
    QProgressBar* StopGauge;
    QPushButton* BtnClose;
    QTimer PlayTimer;

protected:
    void showEvent(QShowEvent* aEvent) override;
    void hideEvent(QHideEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    QString Text(const char* aKey) const;
    void StartPreview();
    void StopPreview();
    bool OpenDevice();
    void PlayTimerTick();
    void ShowDue();
    void FillTrackList();

    const TTxtRscAbstract* texts = nullptr;
    TTrackProcessorBatchCfg* cfg = nullptr;
    std::unique_ptr<TBatchPreviewList> files;
    std::unique_ptr<TBatchPreviewPlayer> player;
    std::unique_ptr<TWavOut> device;
    bool keyHook = false;
    QString deviceFailure;
};
