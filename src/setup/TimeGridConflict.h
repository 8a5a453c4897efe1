#pragma once
// The editor's time grid and snapping the cursor to zero crossings exclude each other; the
// settings dialog asks which one to keep when the user switches on the second.
#include <QMessageBox>

class QWidget;
class TTxtRscAdapter;

// A warning below Anchor's left edge with the conflict and Question (a key of Texts): Yes, No
// or Cancel.
QMessageBox::StandardButton AskTimeGridConflict(QWidget* aAnchor, const TTxtRscAdapter& aTexts,
                                                const char* aQuestionKey);
