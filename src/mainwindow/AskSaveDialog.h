#pragma once
// Asks whether to save the whole document or only its selected region.
#include <QDialog>

class TAskSaveDialog : public QDialog {
    Q_OBJECT
public:
    // What exec() returns besides Rejected (Cancel).
    enum TResult { SaveAll = 1, SaveRegion = 2 };

    // Centred on the main window when one is given.
    explicit TAskSaveDialog(QWidget* aMainForm);
};
