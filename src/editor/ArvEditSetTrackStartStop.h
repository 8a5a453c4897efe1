#pragma once
// The question asked when a new track start or stop falls inside a track: move that track's
// boundary to the position, or split the track there.
#include "editor/TrackMarkRules.h"

#include <QDialog>

class QPoint;
class QPushButton;
class QRadioButton;
class TTxtRscAdapter;

class TArvEditSetTrackStartStopForm : public QDialog {
    Q_OBJECT
public:
    explicit TArvEditSetTrackStartStopForm(QWidget* aOwner);

    void SetStartForm();
    void SetStopForm();
    // 0: move the boundary, 1: split, 2: the spare choice, -1: none chosen.
    int GetChoice() const;
    // Limited to -1 .. 2; -1 leaves every choice open.
    void SetChoice(int aChoice);
    // Top-left corner at the screen point, moved left and up as far as needed to lie wholly on
    // the screen, never past its left or top edge.
    void PlaceAt(const QPoint& aScreenPoint);

    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QPushButton* Button1;
    QPushButton* Button2;

private:
    void SetForm(const char* aCaption, const char* aMove);

    TTxtRscAdapter* Texts;
};

// The question for a new start (Stop false) or stop inside a track, placed at the screen point and
// owned by Owner (a window that stays on top keeps its question on top as well): move that
// track's boundary, split the track, or, cancelled, neither.
TTrackInsideChoice AskTrackInsideChoice(QWidget& aOwner, bool aStop, const QPoint& aScreenPoint);
