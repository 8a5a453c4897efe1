/*
 * Adds an audio preview to the open dialog and ties its life to the time the dialog is shown.
 * showEvent creates the player frame and gives it the stored settings, a selected file starts a
 * timer whose timeout loads it, and done destroys the frame before the dialog closes. The dialog
 * keeps its own copy of the settings, so the setters also work while no frame exists and the next
 * one picks the values up.
 */
#include "filedialogs/WavOpenDialog.h"

#include "controls/TxtRscAdapter.h"
#include "filedialogs/WavDialogTexts.h"
#include "filedialogs/WavOpenDialogPlayer.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int SelectionRestMs = 500;
constexpr int PreviewGap = 4;          // between the dialog's controls and the preview
constexpr int PreviewRightInset = 6;   // between the preview and the dialog's right edge

}   // namespace

TWavOpenDialog::TWavOpenDialog(QWidget* aParent) : TOpenDialogEx(aParent)
{
    setObjectName("WavOpenDialog");
    setFileMode(QFileDialog::ExistingFiles);

    auto* grid = qobject_cast<QGridLayout*>(layout());
    // The base constructor added the folder list as the last row. If the grid then has 5 rows,
    // this is row 4: the preview spans rows 0 to 3 and the auto-play box takes row 4, both in a
    // new column on the right.
    const int folderRow = grid->rowCount() - 1;   // the folder list's row, below the standard area
    const int column = grid->columnCount();
    previewPanel = new QWidget(this);
    previewPanel->setObjectName("PreviewPanel");
    // The preview follows the dialog's own controls and never sizes them.
    previewPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    previewPanel->setContentsMargins(PreviewGap, 0, PreviewRightInset, 0);
    auto* previewLayout = new QVBoxLayout(previewPanel);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(previewPanel, 0, column, folderRow, 1);

    autoPlayPanel = new QWidget(this);
    autoPlayPanel->setObjectName("AutoPlayPanel");
    autoPlayPanel->setContentsMargins(PreviewGap, 0, PreviewRightInset, 0);
    auto* autoPlayLayout = new QVBoxLayout(autoPlayPanel);
    autoPlayLayout->setContentsMargins(0, 0, 0, 0);
    autoPlayBox = new QCheckBox(autoPlayPanel);
    autoPlayBox->setObjectName("AutoPlayCheckBox");
    autoPlayLayout->addWidget(autoPlayBox);
    grid->addWidget(autoPlayPanel, folderRow, column);

    selectionTimer.setSingleShot(true);
    selectionTimer.setInterval(SelectionRestMs);
    connect(&selectionTimer, &QTimer::timeout, this, &TWavOpenDialog::SelectionTimerTimer);
    connect(this, &QFileDialog::currentChanged, this, &TWavOpenDialog::SelectionChange);
    // Uses clicked, not toggled, so that setChecked in SetAutoPlay does not run AutoPlayClick and
    // start playback.
    connect(autoPlayBox, &QCheckBox::clicked, this, &TWavOpenDialog::AutoPlayClick);
    ApplyTexts();
}

// Defined here because the header only declares the frame class, and unique_ptr needs the full
// type to delete it. The member goes before the base class deletes its child widgets, so the frame
// is deleted once.
TWavOpenDialog::~TWavOpenDialog() = default;

void TWavOpenDialog::SetLanguage(int aValue)
{
    language = aValue;
    ApplyTexts();
}

void TWavOpenDialog::SetAutoPlay(bool aValue)
{
    autoPlay = aValue;
    autoPlayBox->setChecked(aValue);
    if (preview)
        preview->AutoPlay = aValue;
}

void TWavOpenDialog::SetOnLoadFromThread(TWavOpenDialogLoadEvent aValue)
{
    onLoadFromThread = std::move(aValue);
    // Passes on the member, since aValue has been moved from.
    if (preview)
        preview->OnLoadFromThread = onLoadFromThread;
}

void TWavOpenDialog::SetAudioDriverMode(TWavIOFactoryType aValue)
{
    audioDriverMode = aValue;
    if (preview)
        preview->AudioDriverMode = aValue;
}

void TWavOpenDialog::SetDevNr(int aValue)
{
    devNr = aValue;
    if (preview)
        preview->DevNr = aValue;
}

void TWavOpenDialog::done(int aResult)
{
    // Must come before the base call, which sends the signals that report the result; a slot may
    // open the chosen file at once.
    EndPreview();
    TOpenDialogEx::done(aResult);
}

void TWavOpenDialog::EndPreview()
{
    // A timer left running could fire into the preview of a dialog shown again within the half
    // second.
    selectionTimer.stop();
    preview.reset();   // the frame ends its worker as it goes
}

void TWavOpenDialog::showEvent(QShowEvent* aEvent)
{
    // A show event can also come without done before it, as after a plain hide; the existing
    // preview is then kept.
    const bool newPreview = !preview;
    if (newPreview) {
        preview = std::make_unique<TWavOpenDialogPlayerFrame>(previewPanel);
        previewPanel->layout()->addWidget(preview.get());
        preview->DevNr = devNr;
        preview->AudioDriverMode = audioDriverMode;
        preview->AutoPlay = autoPlay;
        preview->OnLoad = onLoad;
        preview->OnLoadFromThread = onLoadFromThread;
        lastPreviewed.clear();   // a new preview shows the same file again
    }
    // A new frame gets its language only through this call.
    ApplyTexts();
    TOpenDialogEx::showEvent(aEvent);
    LayoutPreview();
    // A file still selected from the last time is described again: selecting it anew changes
    // nothing the list would report.
    if (const QStringList chosen = selectedFiles(); newPreview && !chosen.isEmpty())
        SelectionChange(chosen.front());
}

void TWavOpenDialog::resizeEvent(QResizeEvent* aEvent)
{
    TOpenDialogEx::resizeEvent(aEvent);
    LayoutPreview();
}

void TWavOpenDialog::ApplyTexts()
{
    const TWavOpenDialogTxtRsc table(language);
    autoPlayBox->setText(TxtRscToQString(table.GetText("AutoPlay")));
    SetPathHistoryPrompt(TxtRscToQString(table.GetText("Folders")));
    if (preview)
        preview->SetLanguage(language);
}

void TWavOpenDialog::LayoutPreview()
{
    // These are the object names Qt gives the parts of its own dialog. If one is not found, the
    // preview is left as it is.
    auto* list = findChild<QStackedWidget*>("stackedWidget");
    auto* buttons = findChild<QDialogButtonBox*>("buttonBox");
    QPushButton* cancel = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
    if (!preview || !list || !cancel || !isVisible())
        return;
    // Applies pending layout changes first, so the positions below are current.
    layout()->activate();
    const int listTop = list->mapTo(this, QPoint(0, 0)).y();
    const int cancelTop = cancel->mapTo(this, QPoint(0, 0)).y();
    // With the list at 40, 300 high, and Cancel at 352, the gap is 12. If Cancel later moves to
    // 452, the description ends at 440.
    if (listToCancelGap < 0)
        listToCancelGap = cancelTop - (listTop + list->height());
    // The description lines up with the file list; the player sits beside the name and type rows.
    const int frameTop = preview->mapTo(this, QPoint(0, 0)).y();
    preview->LayoutDetails(listTop - frameTop, cancelTop - listToCancelGap - frameTop);
}

void TWavOpenDialog::SelectionChange(const QString& aPath)
{
    const QFileInfo info(aPath);
    // A folder or a repeated path leaves a running timer alone, so the file selected before it is
    // still loaded.
    if (!info.isFile() || aPath == lastPreviewed)
        return;
    lastPreviewed = aPath;
    selectionTimer.start();   // afresh: only the file the selection rests on is opened
}

void TWavOpenDialog::SelectionTimerTimer()
{
    if (preview)
        preview->LoadFile(lastPreviewed);
}

void TWavOpenDialog::AutoPlayClick(bool aChecked)
{
    autoPlay = aChecked;
    if (!preview)
        return;
    preview->AutoPlay = aChecked;
    // Ticking the box acts on the current file at once; unticking only passes the setting on.
    if (aChecked)
        preview->StartIfLoaded();
}
