/*
 * Lets the user pick one filter from a tree that groups the filter catalogue by category. Filling
 * the tree happens once, in the constructor; after that each change of the current node decides
 * both the chosen name and whether OK is enabled. Button and double click accept under the same
 * condition, so an accepted dialog has a filter node chosen.
 */
#include "trackprocessor/ArvTrackProcessorSelectFilter.h"

#include "controls/WindowOnScreen.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "filters/catalogue/ArvFilter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TTrackProcessorSelectFilterForm::TTrackProcessorSelectFilterForm(QWidget* aOwner) : QDialog(aOwner)
{
    setObjectName(QStringLiteral("TrackProcessorSelectFilterForm"));
    setWindowTitle(QStringLiteral("#Caption"));
    setModal(true);
    resize(320, 400);
    auto* label = NamedComponent(new QLabel(QStringLiteral("#AvailableFilters"), this), "LblAvailableFilters");
    Tree = NamedComponent(new QTreeWidget(this), "Tree");
    Tree->setHeaderHidden(true);
    Tree->setIndentation(19);
    Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BtnOk = NamedComponent(new QPushButton(QStringLiteral("#Ok"), this), "BtnOk");
    BtnCancel = NamedComponent(new QPushButton(QStringLiteral("#Cancel"), this), "BtnCancel");
    BtnOk->setDefault(true);
    BtnOk->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(Tree, 1);
    layout->addLayout(buttons);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* aNode) { TreeChange(aNode); });
    connect(Tree, &QTreeWidget::itemDoubleClicked, this, [this] { TreeDblClick(); });
    // Comes last, since it needs the finished tree.
    FormCreate();
}

void TTrackProcessorSelectFilterForm::FormCreate()
{
    texts = new TTxtRscAdapter(this, "arvtrackproselfilter.txr");
    texts->Load();
    // Categories appear in the order of their first filter, and equal ones needn't be neighbours:
    // A/x, B/y, A/z gives A with x and z, then B with y.
    for (int i = 0; i < GetFilterCount(); ++i) {
        std::string category, name;
        GetFilterEntry(i, category, name);
        const QString categoryText = QString::fromStdString(category);
        QTreeWidgetItem* node = nullptr;
        for (int n = 0; n < Tree->topLevelItemCount() && !node; ++n)
            if (Tree->topLevelItem(n)->text(0) == categoryText)
                node = Tree->topLevelItem(n);
        if (!node)
            node = new QTreeWidgetItem(Tree, QStringList(categoryText));
        new QTreeWidgetItem(node, QStringList(QString::fromStdString(name)));
    }
    Tree->expandAll();
}

// Only filters have a parent node. A category, or no node at all, empties the name and disables
// OK.
void TTrackProcessorSelectFilterForm::TreeChange(QTreeWidgetItem* aNode)
{
    const bool filter = aNode && aNode->parent();
    filterName = filter ? aNode->text(0).toStdString() : std::string();
    BtnOk->setEnabled(filter);
}

// A double click on a category must not close the dialog; the disabled button tells the two apart.
void TTrackProcessorSelectFilterForm::TreeDblClick()
{
    if (BtnOk->isEnabled())
        accept();
}

// The window's top left corner is its owner's centre less half its own size: a centre of (800,
// 500) and a size of 320 by 400 give (641, 301), as rect().center() is (159, 199).
void TTrackProcessorSelectFilterForm::showEvent(QShowEvent* aEvent)
{
    // Centred on the main window, whichever page asked for it.
    if (const QWidget* owner = parentWidget())
        PlaceWindowOnScreen(*this, owner->window()->frameGeometry().center() - rect().center());
    QDialog::showEvent(aEvent);
}
