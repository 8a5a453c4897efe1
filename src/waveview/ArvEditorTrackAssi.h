#pragma once
// The track assistant: a small tool window above the editor that lists the tracks (number,
// start, length) and offers Start, Stop, Split, Delete, Clear and Back. It keeps no tracks of
// its own: every button and every choice in the list goes to its owner through one callback,
// and the owner fills the list again.
#include <QWidget>

#include <cstdint>
#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class TTxtRscAdapter;

class TArvEditorTrackAssistentForm : public QWidget {
    Q_OBJECT
public:
    // The codes sent through OnTrackAction; ListClick comes with the chosen line + 1 (0: none).
    enum TAction { ActStart = 0, ActStop, ActSplit, ActDelete, ActClear, ActBack, ActListClick };
    using TTrackActionEvent = std::function<void(TArvEditorTrackAssistentForm& aSender, int aAction, int aTrack)>;
    using TAssistantCloseEvent = std::function<void(TArvEditorTrackAssistentForm& aSender)>;

    // Placed and sized as it was last closed ([Window] TrackWizard), centred when it never was.
    explicit TArvEditorTrackAssistentForm(QWidget* aOwner);

    TTrackActionEvent OnTrackAction;
    TAssistantCloseEvent OnAssistantClose;

    // The number of lines; lines beyond it go from the top, new ones are empty.
    void SetTrackCount(int aCount);
    // Line I (1 .. count): number, start and length, from times in milliseconds.
    void SetTrackLine(int aIndex, int64_t aStartMs, int64_t aStopMs);
    // The same from frames at the rate, each to the nearest millisecond.
    void SetTrackLineOfFrames(int aIndex, int64_t aStart, int64_t aStop, int aFrequency);
    // Line I becomes the chosen one; outside 1 .. count none is.
    void SelectTrack(int aIndex);
    // The end of the recording that no track covers, too short for one: shown below the list
    // with its start and length, so that it is not lost unnoticed. Start below 0: none.
    void SetUncoveredTail(int64_t aStartMs, int64_t aStopMs);
    int FirstTrackNumber() const { return firstTrackNumber; }
    // The number shown on line 1; the lines present are numbered again.
    void SetFirstTrackNumber(int aNumber);
    void HideBackAndAuto();
    // Back splits the tracks into documents; Auto is not offered.
    void SetExpressForm();
    bool IsAuto() const;
    // Moved as little as needed to lie wholly on its screen.
    void KeepOnScreen();

    int DesignedWidth() const { return designedWidth; }
    int DesignedHeight() const { return designedHeight; }

    QWidget* TopPanel;
    QLabel* LabelTracks;
    QLabel* LabelPosition;
    QLabel* LabelLength;
    QListWidget* ListBox;
    QLabel* LabelUncovered;
    QWidget* BottomPanel;
    QPushButton* BtnStart;
    QPushButton* BtnStop;
    QPushButton* BtnSplit;
    QPushButton* BtnDelete;
    QPushButton* BtnClear;
    QPushButton* BtnBack;
    QCheckBox* cbAuto;

protected:
    void closeEvent(QCloseEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void SendAction(int aAction, int aTrack);
    void ListBoxClick();
    void ListRowChanged();
    void ReadPlacement();

    TTxtRscAdapter* Texts;
    int designedWidth = 0;
    int designedHeight = 0;
    int firstTrackNumber = 1;
    // Set while the window changes its own list, so that no choice of the user is reported.
    int listTag = 0;
    // The press of the current click changed the chosen line, which was reported then.
    bool rowChangedByPress = false;
};
