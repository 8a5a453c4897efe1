#include "trackprocessor/ArvTrackProcessorSortFiles.h"

#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

constexpr int NumberWidth = 4;   // the digits before the blank of every line

QString NumberedLine(int aNumber, const QString& aFile)
{
    return QStringLiteral("%1 %2").arg(aNumber, NumberWidth, 10, QLatin1Char('0')).arg(aFile);
}

QString FileOfLine(const QString& aLine) { return aLine.mid(NumberWidth + 1); }

}   // namespace

TArvTrkProSortFiles::TArvTrkProSortFiles(QWidget* aOwner, TAddFilesEvent aAddFiles)
    : QDialog(aOwner), addFiles(std::move(aAddFiles))
{
    setObjectName(QStringLiteral("ArvTrkProSortFiles"));
    setWindowTitle(QStringLiteral("#Caption"));
    setModal(true);
    ListBox = NamedComponent(new QListWidget(this), "ListBox");
    for (auto [button, name] : {std::pair{&BtnAdd, "BtnAdd"},
                                {&BtnRemove, "BtnRemove"},
                                {&BtnClear, "BtnClear"},
                                {&BtnUp, "BtnUp"},
                                {&BtnDown, "BtnDown"},
                                {&BtnOk, "BtnOk"},
                                {&BtnCancel, "BtnCancel"}})
        *button = NamedComponent(new QPushButton('#' + QString::fromLatin1(name), this), name);
    BtnOk->setDefault(true);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {BtnAdd, BtnRemove, BtnClear})
        side->addWidget(b);
    side->addSpacing(16);
    side->addWidget(BtnUp);
    side->addWidget(BtnDown);
    side->addStretch();
    side->addWidget(BtnOk);
    side->addWidget(BtnCancel);
    auto* layout = new QGridLayout(this);
    layout->addWidget(ListBox, 0, 0);
    layout->addLayout(side, 0, 1);
    layout->setColumnStretch(0, 1);

    texts = new TTxtRscAdapter(this, "arvtrackprocessorsortfiles.txr");
    texts->Load();
    // The design size is the least the window keeps, so that every button stays readable.
    resize(520, 340);
    setMinimumSize(size().expandedTo(minimumSizeHint()));

    ListBox->installEventFilter(this);
    connect(BtnAdd, &QPushButton::clicked, this, &TArvTrkProSortFiles::BtnAddClick);
    connect(BtnRemove, &QPushButton::clicked, this, &TArvTrkProSortFiles::BtnRemoveClick);
    connect(BtnClear, &QPushButton::clicked, this, &TArvTrkProSortFiles::BtnClearClick);
    connect(BtnUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(BtnDown, &QPushButton::clicked, this, [this] { MoveSelected(+1); });
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    UpdateOk();
}

std::vector<std::string> TArvTrkProSortFiles::Files() const
{
    std::vector<std::string> files;
    for (int i = 0; i < ListBox->count(); ++i)
        files.push_back(FileOfLine(ListBox->item(i)->text()).toStdString());
    return files;
}

void TArvTrkProSortFiles::BtnAddClick()
{
    if (!addFiles)
        return;
    std::vector<std::string> files;
    addFiles(files);
    const int count = ListBox->count();
    int number = count > 0 ? ListBox->item(count - 1)->text().left(NumberWidth).toInt() : 0;
    for (const std::string& f : files)
        ListBox->addItem(NumberedLine(++number, QString::fromStdString(f)));
    UpdateOk();
}

void TArvTrkProSortFiles::BtnRemoveClick()
{
    const int row = ListBox->currentRow();
    if (row < 0)
        return;
    delete ListBox->takeItem(row);
    if (ListBox->count() > 0)
        ListBox->setCurrentRow(std::min(row, ListBox->count() - 1));
    UpdateOk();
}

void TArvTrkProSortFiles::BtnClearClick()
{
    ListBox->clear();
    UpdateOk();
}

void TArvTrkProSortFiles::MoveSelected(int aStep)
{
    const int row = ListBox->currentRow();
    const int other = row + aStep;
    if (row < 0 || other < 0 || other >= ListBox->count())
        return;
    QListWidgetItem* a = ListBox->item(row);
    QListWidgetItem* b = ListBox->item(other);
    const QString line = a->text();
    a->setText(b->text());
    b->setText(line);
    for (int i = std::min(row, other); i < ListBox->count(); ++i)
        ListBox->item(i)->setText(NumberedLine(i + 1, FileOfLine(ListBox->item(i)->text())));
    ListBox->setCurrentRow(other);
}

void TArvTrkProSortFiles::UpdateOk() { BtnOk->setEnabled(ListBox->count() > 0); }

bool TArvTrkProSortFiles::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched == ListBox && aEvent->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(aEvent);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool shift = modifiers == Qt::ShiftModifier;
        if (shift && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            MoveSelected(key->key() == Qt::Key_Up ? -1 : +1);
            return true;
        }
        if (key->key() == Qt::Key_Delete && modifiers == Qt::NoModifier) {
            BtnRemoveClick();
            return true;
        }
    }
    return QDialog::eventFilter(aWatched, aEvent);
}
