#pragma once
// The small window in which the track processor's user picks a filter for a track's chain: the
// filter catalogue as a tree of categories, each with its filters in catalogue order.
#include <QDialog>

#include <string>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TTxtRscAdapter;

class TTrackProcessorSelectFilterForm : public QDialog {
    Q_OBJECT
public:
    explicit TTrackProcessorSelectFilterForm(QWidget* aOwner);

    // The display name of the chosen filter; empty while a category or nothing is chosen.
    const std::string& FilterName() const { return filterName; }

    // Components, named as in the layout.
    QTreeWidget* Tree;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

protected:
    void showEvent(QShowEvent* aEvent) override;

private:
    void FormCreate();
    void TreeChange(QTreeWidgetItem* aNode);
    void TreeDblClick();

    TTxtRscAdapter* texts;
    std::string filterName;
};
