/*
 * Adds two panels to a file save dialog: an options form that follows the chosen file type, and
 * the dither settings. The one-based filter index, compared with the index set for each type,
 * picks the form in ShowSubForm; the forms write changes straight back into PCMData, ACMData or
 * MP3Data, where the caller finds them. Those fields and the filter indices must be set before the
 * dialog is shown. accept() can refuse and leave the dialog open. LayoutPanels lines everything up
 * with the base dialog's own controls, which it finds by object name.
 */
#include "filedialogs/WavSaveDialog.h"

#include "controls/TxtRscAdapter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int OptionsPanelHeight = 120;
constexpr int DitherPanelHeight = 55;
constexpr int DitherBoxWidth = 125;

}   // namespace

TWavSaveDialog::TWavSaveDialog(QWidget* aParent) : TSaveDialogEx(aParent)
{
    setObjectName("WavSaveDialog");
    // The question comes from accept(), in the program's own words, once the extension that
    // is added to a bare name is known.
    setOption(QFileDialog::DontConfirmOverwrite);
    optionsPanel = new QWidget(this);
    optionsPanel->setObjectName("OptionsPanel");
    // Holds the space even when the chosen type has no form.
    optionsPanel->setMinimumHeight(OptionsPanelHeight);
    auto* fill = new QVBoxLayout(optionsPanel);
    fill->setContentsMargins(0, 0, 0, 0);
    // The panel spans the dialog's width, so its resize events tell when the columns must be laid
    // out again.
    optionsPanel->installEventFilter(this);

    ditherPanel = new QWidget(this);
    ditherPanel->setObjectName("DitherPanel");
    ditherPanel->setFixedHeight(DitherPanelHeight);
    ditherLabel = new QLabel(ditherPanel);
    ditherLabel->setObjectName("DitherLabel");
    cbDitherEnabled = new QCheckBox(ditherPanel);
    cbDitherEnabled->setObjectName("cbDitherEnabled");
    cbDitherNoiseShaping = new QCheckBox(ditherPanel);
    cbDitherNoiseShaping->setObjectName("cbDitherNoiseShaping");
    noiseTypeLabel = new QLabel(ditherPanel);
    noiseTypeLabel->setObjectName("NoiseTypeLabel");
    coboxNoiseType = new QComboBox(ditherPanel);
    coboxNoiseType->setObjectName("coboxNoiseType");
    noiseTypeLabel->setBuddy(coboxNoiseType);
    // Connected after all three controls exist, because DitherChanged reads every one of them on
    // any change.
    connect(cbDitherEnabled, &QCheckBox::toggled, this, &TWavSaveDialog::DitherChanged);
    connect(cbDitherNoiseShaping, &QCheckBox::toggled, this, &TWavSaveDialog::DitherChanged);
    connect(coboxNoiseType, &QComboBox::currentIndexChanged, this, &TWavSaveDialog::DitherChanged);

    // Below the folder list, across the whole width of the dialog's own controls.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        grid->addWidget(optionsPanel, grid->rowCount(), 0, 1, grid->columnCount());
        // The row count is read anew, so this lands below the options panel: in a grid of 4 rows
        // the options take row 4 and the dither panel row 5.
        grid->addWidget(ditherPanel, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (auto* types = findChild<QComboBox*>("fileTypeCombo"))
        connect(types, &QComboBox::currentIndexChanged, this, [this] {
            FollowFilterExtension();
            // Before the dialog is visible, showEvent takes care of the form; the extension has to
            // follow in any case.
            if (isVisible())
                ShowSubForm();
        });
    // SetLanguage returns early on an unchanged value, so the first texts must be set here.
    SetTexts();
}

TWavSaveDialog::~TWavSaveDialog() = default;

void TWavSaveDialog::SetLanguage(int aValue)
{
    if (aValue == language)
        return;
    language = aValue;
    texts.SetLanguage(aValue);
    SetTexts();
    // Built again, with the new texts, at the next showing.
    subForm.reset();
    // Kind and form are reset together, since LayoutPanels chooses its cast by subKind and then
    // uses subForm without a null test.
    subKind = TSubKind::None;
}

void TWavSaveDialog::SetTexts()
{
    SetPathHistoryPrompt(TxtRscToQString(texts.GetText("Folders")));
    ditherLabel->setText(TxtRscToQString(texts.GetText("AudioOptions")) + ":");
    noiseTypeLabel->setText(TxtRscToQString(texts.GetText("DitherNoiseType")) + ":");
    // These labels are placed by hand and not by a layout, so they must be fitted to a new caption
    // explicitly.
    ditherLabel->adjustSize();
    noiseTypeLabel->adjustSize();
}

// One-based; an unknown filter gives -1 + 1 = 0, which stands for none.
int TWavSaveDialog::FilterIndex() const { return int(nameFilters().indexOf(selectedNameFilter())) + 1; }

void TWavSaveDialog::SetFilterIndex(int aIndex)
{
    // With three filters, 3 selects the last one, while 0 and 4 leave the selection as it is.
    if (aIndex >= 1 && aIndex <= nameFilters().size())
        selectNameFilter(nameFilters().at(aIndex - 1));
}

int TWavSaveDialog::exec()
{
    // Forgets the choice of an earlier run; ShowSubForm sets it again if the codec form comes up.
    acmChosen = false;
    // The codec form writes into ACMData while the dialog is open, so a cancelled dialog needs
    // this copy to restore it.
    const TWavSaveDialogACMData kept = ACMData;
    const int result = TSaveDialogEx::exec();
    if (result != QDialog::Accepted)
        ACMData = kept;
    return result;
}

void TWavSaveDialog::accept()
{
    // The test for above zero matters: an unset index of 0 would otherwise equal the 0 that
    // FilterIndex returns for no filter.
    if (ACMFilterIndex > 0 && FilterIndex() == ACMFilterIndex && !acmChosen) {
        QMessageBox box(QMessageBox::Critical, TxtRscToQString(texts.GetText("Error")) + " " + windowTitle(),
                        TxtRscToQString(texts.GetText("ErrMsgAcmFormat")), QMessageBox::Ok, this);
        box.exec();
        return;
    }
    // Asked before the base class accepts, so that No returns to the open dialog with the name
    // still there.
    if (!MayReplaceChosenFile())
        return;
    TSaveDialogEx::accept();
}

void TWavSaveDialog::FollowFilterExtension()
{
    // A name typed without an extension gets the chosen entry's, so the name the dialog
    // hands back (and checks before replacing) is the one written.
    const QRegularExpressionMatch pattern = QRegularExpression(R"(\*\.(\w+))").match(selectedNameFilter());
    // The first pattern counts: "(*.wav *.bwf)" gives "wav". "*.*" does not match, as the star is
    // no word character, and so clears the suffix.
    setDefaultSuffix(pattern.hasMatch() ? pattern.captured(1) : QString());
}

bool TWavSaveDialog::MayReplaceChosenFile()
{
    const QStringList chosen = selectedFiles();
    // With nothing chosen there is nothing to ask about, and the base class decides what happens.
    if (chosen.isEmpty())
        return true;
    const QFileInfo target(chosen.front());
    // A folder is not a file to overwrite, so it goes on to the base class without a question.
    if (!target.exists() || target.isDir())
        return true;
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    "\"" + target.absoluteFilePath() + "\" " + TxtRscToQString(texts.GetText("AlreadyExist")) +
                        ".\n\n" + TxtRscToQString(texts.GetText("Overwrite")) + " ?",
                    QMessageBox::Yes | QMessageBox::No, this);
    // Return alone keeps the file.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void TWavSaveDialog::showEvent(QShowEvent* aEvent)
{
    // Settles whether the dither panel is visible before the base class shows the dialog. The form
    // comes afterwards, because its layout reads the positions of the dialog's controls.
    ShowDitherOptions();
    TSaveDialogEx::showEvent(aEvent);
    ShowSubForm();
}

bool TWavSaveDialog::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched == optionsPanel && aEvent->type() == QEvent::Resize)
        LayoutPanels();
    // The event is only watched; it still goes on to the base class and the panel.
    return TSaveDialogEx::eventFilter(aWatched, aEvent);
}

void TWavSaveDialog::ShowDitherOptions()
{
    ditherPanel->setVisible(DitherOptions.Visible);
    if (!DitherOptions.Visible)
        return;
    // Without this, filling the controls would call DitherChanged, which writes them back into
    // DitherOptions half set: clear() alone would turn a stored triangle noise into white before
    // it is read below.
    const QSignalBlocker quietList(coboxNoiseType), quietDither(cbDitherEnabled), quietShaping(cbDitherNoiseShaping);
    coboxNoiseType->clear();
    coboxNoiseType->addItem(TxtRscToQString(texts.GetText("DitherNoiseTypeWhite")));
    coboxNoiseType->addItem(TxtRscToQString(texts.GetText("DitherNoiseTypeTriangle")));
    // Item 0 is white and item 1 triangle; DitherChanged relies on the same order.
    coboxNoiseType->setCurrentIndex(DitherOptions.NoiseType == TWavQuantizerNoiseType::ntTriangleNoise ? 1 : 0);
    cbDitherEnabled->setText(TxtRscToQString(texts.GetText("DitherEnabled")));
    cbDitherNoiseShaping->setText(TxtRscToQString(texts.GetText("DitherNoiseShaping")));
    cbDitherEnabled->setChecked(DitherOptions.Enabled);
    cbDitherNoiseShaping->setChecked(DitherOptions.NoiseShaping);
    // Set by hand, as DitherChanged, which normally does this, is blocked here.
    cbDitherNoiseShaping->setEnabled(DitherOptions.Enabled);
    coboxNoiseType->setEnabled(DitherOptions.Enabled);
}

void TWavSaveDialog::DitherChanged()
{
    DitherOptions.Enabled = cbDitherEnabled->isChecked();
    DitherOptions.NoiseShaping = cbDitherNoiseShaping->isChecked();
    // Anything but item 1 counts as white, including the -1 of an empty list.
    DitherOptions.NoiseType = coboxNoiseType->currentIndex() == 1 ? TWavQuantizerNoiseType::ntTriangleNoise
                                                                  : TWavQuantizerNoiseType::ntWhiteNoise;
    cbDitherNoiseShaping->setEnabled(DitherOptions.Enabled);
    coboxNoiseType->setEnabled(DitherOptions.Enabled);
}

void TWavSaveDialog::ShowSubForm()
{
    const int index = FilterIndex();
    // No filter is ruled out first, so a type whose index was left at 0 cannot match it. A filter
    // that belongs to none of the three types shows no form.
    const TSubKind kind = index <= 0                ? TSubKind::None
                          : index == PCMFilterIndex ? TSubKind::PCM
                          : index == ACMFilterIndex ? TSubKind::ACM
                          : index == MP3FilterIndex ? TSubKind::MP3
                                                    : TSubKind::None;
    // A form of the same kind is kept and only gets its values refreshed. Dropping it on a change
    // of kind is also what makes the static casts below valid: a form that is still there has the
    // type of its case.
    if (kind != subKind) {
        subForm.reset();
        subKind = kind;
    }
    switch (kind) {
    case TSubKind::PCM: {
        auto* form = static_cast<TWavSaveDialogPCMForm*>(subForm.get());
        if (!form) {
            form = new TWavSaveDialogPCMForm(optionsPanel);
            subForm.reset(form);
            form->SetTexts(texts);
            // Each change is stored at once, so it outlives the form when another file type is
            // chosen.
            form->OnOptionsChange = [this, form] { PCMData.SetWaveFormat(form->Format); };
        }
        form->Format = PCMData.Format;
        form->ShowValues();
        break;
    }
    case TSubKind::ACM: {
        auto* form = static_cast<TWavSaveDialogACMForm*>(subForm.get());
        if (!form) {
            form = new TWavSaveDialogACMForm(optionsPanel);
            subForm.reset(form);
            form->Texts = &texts;
            // Keeps the data and the flag that accept() tests in step with each change in the
            // form.
            form->OnChanged = [this](TWavSaveDialogACMForm* aForm) {
                ACMData = aForm->Data;
                acmChosen = ACMData.FormatChosen();
            };
        }
        form->Data = ACMData;
        form->ShowChoice();
        // A stored format that no codec offers shows as none chosen, and is refused as none.
        acmChosen = form->Data.FormatChosen();
        break;
    }
    case TSubKind::MP3: {
        auto* form = static_cast<TWavSaveDialogMP3Form*>(subForm.get());
        if (!form) {
            form = new TWavSaveDialogMP3Form(optionsPanel);
            subForm.reset(form);
            form->SetTexts(texts);
            form->OnOptionsChange = [this, form] { MP3Data = form->Values; };
        }
        form->Values = MP3Data;
        form->ShowValues();
        break;
    }
    case TSubKind::None:
        break;
    }
    if (subForm) {
        optionsPanel->layout()->addWidget(subForm.get());
        // Needed because Qt keeps a child hidden when it is created under a parent that is already
        // visible.
        subForm->show();
    }
    // Also runs without a form, since the folder label and the dither controls depend on it too.
    LayoutPanels();
}

void TWavSaveDialog::LayoutPanels()
{
    auto* nameLabel = findChild<QLabel*>("fileNameLabel");
    auto* nameEdit = findChild<QLineEdit*>("fileNameEdit");
    auto* buttons = findChild<QDialogButtonBox*>("buttonBox");
    QPushButton* cancel = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
    // The controls are known by their object names in Qt's own dialog; if one is not found, the
    // layout is left as it is.
    if (!nameLabel || !nameEdit || !cancel)
        return;
    // The columns of the dialog's own controls, in the options panel's coordinates.
    const int origin = optionsPanel->mapTo(this, QPoint(0, 0)).x();
    // With the panel at 10, the name label at 10 and the name field at 90 with a width of 300, x0
    // is 0, x1 is 80 and x2 is 380.
    const int x0 = nameLabel->mapTo(this, QPoint(0, 0)).x() - origin;
    const int x1 = nameEdit->mapTo(this, QPoint(0, 0)).x() - origin;
    const int x2 = x1 + nameEdit->width();
    const int xc = cancel->mapTo(this, QPoint(0, 0)).x() - origin;
    const int xr = xc + cancel->width();

    // Makes the field after the folder label start in the column of the name field: with x0 0, x1
    // 80 and a spacing of 6 the label gets 74.
    FolderPanel()->Label()->setMinimumWidth(std::max(0, x1 - x0 - FolderPanel()->layout()->spacing()));
    switch (subKind) {
    case TSubKind::PCM:
        static_cast<TWavSaveDialogPCMForm*>(subForm.get())->LayoutColumns(x0, x1, x2 - x1, xc, xr - xc);
        break;
    case TSubKind::ACM:
        static_cast<TWavSaveDialogACMForm*>(subForm.get())->LayoutColumns(x0, x1, xr - x1, x2 - x1);
        break;
    case TSubKind::MP3:
        // This form takes the right edge as its last value, where the PCM form takes the width of
        // the button column.
        static_cast<TWavSaveDialogMP3Form*>(subForm.get())->LayoutColumns(x0, x1, x2 - x1, xc, xr);
        break;
    case TSubKind::None:
        break;
    }
    if (!DitherOptions.Visible)
        return;
    // The x values were worked out for the options panel but fit here too, because both panels
    // span the same grid columns.
    ditherLabel->move(x0, 10);
    // Wide enough for the longer caption of the two boxes.
    const int boxWidth =
        std::max({DitherBoxWidth, cbDitherEnabled->sizeHint().width(), cbDitherNoiseShaping->sizeHint().width()});
    cbDitherEnabled->setGeometry(x1, 10, boxWidth, cbDitherEnabled->sizeHint().height());
    cbDitherNoiseShaping->setGeometry(x1, 28, boxWidth, cbDitherNoiseShaping->sizeHint().height());
    const int typeLeft = x1 + boxWidth;
    noiseTypeLabel->move(typeLeft, 10);
    // Takes what the check boxes leave up to the right end of the name field: with x1 80, boxes of
    // 125 and x2 380 it starts at 205 and is 175 wide. Long captions can use up that space, hence
    // the lower limit of 0.
    coboxNoiseType->setGeometry(typeLeft, 10 + noiseTypeLabel->sizeHint().height() + 2, std::max(0, x2 - typeLeft),
                                coboxNoiseType->sizeHint().height());
}
