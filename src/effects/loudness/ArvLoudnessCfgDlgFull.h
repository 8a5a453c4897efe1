#pragma once
// The loudness settings as a modal dialog with OK and Cancel.
#include "effects/loudness/ArvLoudnessCfgDlg.h"

class QPushButton;

class TArvLoudnessConfigDialogFull : public TArvLoudnessConfigDialog {
    Q_OBJECT
public:
    explicit TArvLoudnessConfigDialogFull(QWidget* aOwner = nullptr);

    QPushButton* BtnOk;
    QPushButton* BtnCancel;
};
