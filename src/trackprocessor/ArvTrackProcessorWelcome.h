#pragma once
// The small forms that ask how a new track processor starts: one recording or a batch, then
// where the recording comes from or which batch. The main window shows them one after another
// and opens an empty document's track processor with the start method they lead to.
#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class TVclxToolBarButton;

// The four forms, in the order of the chain.
enum class TTrackProcessorWelcomeKind { Welcome, Welcome2, Welcome3, Welcome4 };

class TTrackProcessorWelcome : public QDialog {
    Q_OBJECT
public:
    TTrackProcessorWelcome(TTrackProcessorWelcomeKind aKind, QWidget* aOwner);

    // The chosen number from 1; 0 while none is chosen.
    int Choice = 0;

    // Components, named as in the layout; Buttons[i] is BitBtn + (i + 1).
    QLabel* Image1 = nullptr;
    QLabel* WizardCaptionLabel = nullptr;
    QLabel* SelectionLabel = nullptr;
    std::vector<TVclxToolBarButton*> Buttons;

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void Choose(int aChoice);
};

// The form of Kind shown modally over Owner: its choice, 0 when it was cancelled.
int AskTrackProcessorWelcome(TTrackProcessorWelcomeKind aKind, QWidget* aOwner);

// The chain of the forms, each asked through Ask (its choice, 0 for a cancel): the start method
// it leads to, none when the user gave up on the way.
std::optional<int> ChooseStartMethod(const std::function<int(TTrackProcessorWelcomeKind)>& aAsk);
