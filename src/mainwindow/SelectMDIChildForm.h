#pragma once
// Picks one of the document windows of the main window's document area from a list.
#include <QDialog>

class QListWidget;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;

class TSelectMDIChildForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectMDIChildForm(QWidget* aMainForm);

    // Lists the caption of every document window of the area.
    void Fill(const QMdiArea& aArea);
    // The window of the selected line; none when nothing is selected.
    QMdiSubWindow* GetSelected() const;

private:
    QListWidget* list;
    QPushButton* btnOk;
};
