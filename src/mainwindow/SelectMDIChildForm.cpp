/*
 * Lets the user choose one subwindow of a document area. The caller fills the list, runs the
 * dialog and then reads the selection. The OK button follows the selection, and each line carries
 * a guarded pointer to its window, so the choice does not depend on captions being unique.
 */
#include "mainwindow/SelectMDIChildForm.h"

#include "controls/WindowOnScreen.h"
#include "controls/TxtRscAdapter.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// Lets the guarded pointer travel in a QVariant, as the item data needs.
Q_DECLARE_METATYPE(QPointer<QMdiSubWindow>)

TSelectMDIChildForm::TSelectMDIChildForm(QWidget* aMainForm) : QDialog(aMainForm)
{
    setObjectName("SelectMDIChildForm");
    setWindowTitle("#Caption");
    list = new QListWidget(this);
    list->setObjectName("ListBox");
    btnOk = new QPushButton("#Ok", this);
    btnOk->setObjectName("BtnOk");
    btnOk->setDefault(true);
    auto* btnCancel = new QPushButton("#Cancel", this);
    btnCancel->setObjectName("BtnCancel");
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(list, &QListWidget::itemSelectionChanged, this,
            [this] { btnOk->setEnabled(!list->selectedItems().isEmpty()); });
    connect(list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list);
    layout->addLayout(buttons);
    new TTxtRscAdapter(this, "arvselectmdichild.txr");   // translates the form; the form owns it
    if (aMainForm) {
        adjustSize();
        // Puts the dialog's centre on the main form's. A form of 1000 x 800 at 0,0 and a dialog of
        // 400 x 300 give 499 - 199 = 300 and 399 - 149 = 250. The size must be settled first, as
        // rect() enters the sum.
        PlaceWindowOnScreen(*this, aMainForm->geometry().center() - rect().center());
    }
}

void TSelectMDIChildForm::Fill(const QMdiArea& aArea)
{
    list->clear();
    // Set directly, so the button does not rely on clear() reporting a changed selection.
    btnOk->setEnabled(false);
    for (QMdiSubWindow* w : aArea.subWindowList()) {
        auto* item = new QListWidgetItem(w->windowTitle(), list);
        // The guarded pointer turns null if the window is destroyed while the list is open, so
        // GetSelected then returns null instead of a dangling pointer.
        item->setData(Qt::UserRole, QVariant::fromValue(QPointer<QMdiSubWindow>(w)));
    }
}

QMdiSubWindow* TSelectMDIChildForm::GetSelected() const
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first()->data(Qt::UserRole).value<QPointer<QMdiSubWindow>>();
}
