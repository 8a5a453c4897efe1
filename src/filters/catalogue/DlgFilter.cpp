/*
 * Lists filters by category, makes the window of the one the user picks and drives that window
 * through set-up, preview and processing. A category click refills the list and drops the old
 * window; selecting a row makes a new one and gives it the document's rate and channels. Set-up,
 * preview and execution all work on that single window, held in selectedForm, and do nothing while
 * it is empty. Fade length changes are gathered by a timer and written to the settings file after
 * a pause or on destruction.
 */
#include "filters/catalogue/DlgFilter.h"

#include "controls/ActiveWindowKeeper.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxToolBarButton.h"
#include "filters/base/ArvFilterPreview.h"
#include "filters/catalogue/ArvFilter.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpDocument.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr char EditorSection[] = "Editor";
constexpr char FadingKey[] = "FilterFading";
constexpr int DefaultFadingMs = 50;
constexpr int MaxFadingMs = 9999;
// A changed fade length is written once the user has stopped changing it for this long.
constexpr int FadingWriteDelayMs = 1000;

// The parent passed in owns the button; adding it to a layout later only places it.
TVclxButton* Button(QWidget* aParent, const char* aName, const char* aCaption)
{
    auto* button = new TVclxButton(aParent);
    button->setObjectName(aName);
    button->setText(aCaption);
    return button;
}

QLabel* Label(QWidget* aParent, const char* aCaption) { return new QLabel(aCaption, aParent); }

}   // namespace

TDlgFilter::TDlgFilter(QWidget* aParent)
    : QWidget(aParent), texts(new TTxtRscAdapter(this, "arvfilter.txr")), fadingChangeTimer(new QTimer(this))
{
    setObjectName("DlgFilter");
    auto* column = new QVBoxLayout(this);
    auto* categories = new QHBoxLayout;
    // The order matters: the button at position 2 shows category 3, so moving a caption puts it
    // over the wrong filters.
    static constexpr std::array<const char*, 5> Captions = {"#caRepair", "#caNoise", "#caFrequency", "#caEffect",
                                                            "#caPlugin"};
    for (int tag = 0; tag < int(CategoryButtons.size()); ++tag) {
        auto* button = new TVclxToolBarButton(this);
        button->setObjectName(QString("Button%1").arg(tag + 1));
        button->setText(Captions[size_t(tag)]);
        button->SetGroupIndex(1);
        // The tag is captured by value because the loop variable is gone by the time the button is
        // clicked.
        connect(button, &QAbstractButton::clicked, this, [this, tag] { Button1Click(tag); });
        categories->addWidget(button, 1);
        CategoryButtons[size_t(tag)] = button;
    }
    column->addLayout(categories);

    lBoxFilter = new QListWidget(this);
    lBoxFilter->setObjectName("lBoxFilter");
    connect(lBoxFilter, &QListWidget::itemSelectionChanged, this, &TDlgFilter::SelectFilter);
    column->addWidget(lBoxFilter, 1);

    auto* buttons = new QHBoxLayout;
    BtnConfig = Button(this, "BtnConfig", "#BtnSetup");
    BtnApply = Button(this, "BtnApply", "#BtnApply");
    BtnApply->setDefault(true);
    BtnPreview = Button(this, "BtnPreview", "#BtnPreview");
    BtnPreview->setToolTip("#HintBtnPreview");
    for (TVclxButton* button : {BtnConfig, BtnApply, BtnPreview})
        buttons->addWidget(button);
    buttons->addStretch();
    column->addLayout(buttons);
    connect(BtnConfig, &QAbstractButton::clicked, this, &TDlgFilter::ConfigureFilter);
    // The callback is looked up at the click, so the owner may set or change it after
    // construction.
    connect(BtnApply, &QAbstractButton::clicked, this, [this] {
        if (OnApply)
            OnApply();
    });
    connect(BtnPreview, &QAbstractButton::clicked, this, &TDlgFilter::BtnPreviewClick);

    auto* fading = new QHBoxLayout;
    fading->addWidget(Label(this, "#Fading"));
    sedFading = new TVclxSpinEdit(this);
    sedFading->setObjectName("sedFading");
    sedFading->SetMinValue(0);
    sedFading->SetMaxValue(MaxFadingMs);
    sedFading->SetValue(ReadIntFromFile(ConfigFileName(), EditorSection, FadingKey, DefaultFadingMs));
    fading->addWidget(sedFading);
    fading->addWidget(Label(this, "ms"));
    fading->addWidget(Label(this, "#FadingAtStartAndEnd"), 1);
    column->addLayout(fading);
    cbFilterWindowsVisible = new QCheckBox("#cbFilterWindowsVisible", this);
    cbFilterWindowsVisible->setObjectName("cbFilterWindowsVisible");
    column->addWidget(cbFilterWindowsVisible);

    fadingChangeTimer->setObjectName("FadingChangeTimer");
    fadingChangeTimer->setSingleShot(true);
    fadingChangeTimer->setInterval(FadingWriteDelayMs);
    connect(fadingChangeTimer, &QTimer::timeout, this, &TDlgFilter::WriteFading);
    // Connected only after the stored value was put in the edit, so loading it does not count as a
    // change to be written back.
    connect(sedFading, &TVclxSpinEdit::OnChange, this, &TDlgFilter::FadingChanged);

    // Comes after all child widgets are made, because it replaces the captions that start with #
    // throughout the page.
    TranslateComponent(*texts, this, true);
    EnableControls(true);
}

TDlgFilter::~TDlgFilter()
{
    // The spin edit can still be read here: the child widgets are deleted later, by the base class
    // destructor.
    if (fadingPending)
        WriteFading();
}

void TDlgFilter::showEvent(QShowEvent* aEvent)
{
    // The five category buttons share the width of the widest caption.
    int widest = 0;
    for (TVclxToolBarButton* button : CategoryButtons)
        widest = std::max(widest, button->sizeHint().width());
    for (TVclxToolBarButton* button : CategoryButtons)
        button->setMinimumWidth(widest);
    EnableControls(true);
    QWidget::showEvent(aEvent);
}

void TDlgFilter::Button1Click(int aTag)
{
    // Set before the list is filled, because SelectFilter uses it to decide whether a row is
    // looked up by its path or by its caption.
    pluginCategory = aTag + 1 == PluginFilterCategory;
    SelectCategory(aTag);
}

void TDlgFilter::SelectCategory(int aIndex)
{
    // The category starts at -2, which matches no button, so the first call always fills the list.
    if (aIndex == category)
        return;
    // FillFilterList blocks the list's signals, so SelectFilter does not run when the rows vanish;
    // the old window has to be dropped here.
    selectedForm.reset();
    CategoryButtons.at(size_t(aIndex))->SetDown(true);
    FillFilterList(aIndex + 1);
    category = aIndex;
    EnableControls(true);
}

void TDlgFilter::FillFilterList(int aCategory)
{
    // Clearing a list with a selected row would otherwise call SelectFilter in the middle of the
    // refill.
    const QSignalBlocker quiet(lBoxFilter);
    lBoxFilter->clear();
    if (aCategory == PluginFilterCategory) {
        for (const TFilterPluginEntry& entry : FilterPluginEntries()) {
            auto* item = new QListWidgetItem(QString::fromStdString(entry.Name), lBoxFilter);   // the list owns it
            item->setData(Qt::UserRole, QString::fromStdString(entry.Path));
            if (!entry.Failure.empty()) {
                // Listed so the user learns why it is missing, but it cannot be chosen.
                item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
                item->setToolTip(texts->Text("PluginUnavailable") + u'\n' + QString::fromStdString(entry.Failure));
            }
        }
        return;
    }
    // Every filter of the category gets a row in catalogue order, even one that cannot be made;
    // ChooseFilter relies on this to compute its row.
    for (int i = 0; i < BuiltInFilterCount; ++i) {
        const TFilterCatalogueEntry& entry = BuiltInFilter(i);
        if (entry.Category != aCategory)
            continue;
        auto* item = new QListWidgetItem(texts->Text(entry.Id), lBoxFilter);   // the list owns it
        if (!CanMakeFilter(entry)) {
            // Listed so the user knows of it, but it cannot be chosen; the hint says why.
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            if (*entry.MissingKey)
                item->setToolTip(texts->Text(entry.MissingKey));
        }
    }
}

void TDlgFilter::SelectFilter()
{
    // The old window goes first, so an emptied selection leaves none and two never exist side by
    // side.
    selectedForm.reset();
    const QList<QListWidgetItem*> chosen = lBoxFilter->selectedItems();
    if (!chosen.isEmpty()) {
        // The page owns the filter's window but is not its parent: the page, the editor and the
        // main window are disabled while a filter is set up, previewed or run, and a child
        // window would be disabled with them, its OK, Pause and Cancel included. As a dialog
        // without a parent it still stays above the program's windows.
        // A plug-in's row carries its path: two plug-ins may share a name.
        selectedForm = pluginCategory
                           ? CreatePluginFilter(nullptr, chosen.front()->data(Qt::UserRole).toString().toStdString())
                           : CreateBuiltInFilter(nullptr, *texts, chosen.front()->text().toStdString());
        GiveDocumentFormat();
    }
    EnableControls(true);
}

bool TDlgFilter::ChooseFilter(const std::string& aId)
{
    // The id is compared exactly, letter case included; an index equal to the count means it was
    // not found.
    int index = 0;
    while (index < BuiltInFilterCount && BuiltInFilter(index).Id != aId)
        ++index;
    if (index == BuiltInFilterCount || !CanMakeFilter(BuiltInFilter(index)))
        return false;
    const int category = BuiltInFilter(index).Category;
    int row = 0;
    // Counts the earlier filters of the same category. If catalogue entries 0, 2 and 5 share a
    // category, entry 5 gets row 2.
    for (int i = 0; i < index; ++i)
        row += BuiltInFilter(i).Category == category ? 1 : 0;
    pluginCategory = false;
    SelectCategory(category - 1);
    {
        // Without the blocker, selecting the row would make a window through SelectFilter, only
        // for it to be replaced by the one made below.
        const QSignalBlocker quiet(lBoxFilter);
        lBoxFilter->setCurrentRow(row);
    }
    selectedForm = CreateFilterFormById(nullptr, aId);
    GiveDocumentFormat();
    EnableControls(true);
    return selectedForm != nullptr;
}

void TDlgFilter::GiveDocumentFormat()
{
    // A page without a document is allowed; the form then keeps the format it was made with.
    if (!selectedForm || !Document)
        return;
    selectedForm->SetSampleRate(Document->Frequency);
    selectedForm->SetStereo(Document->Stereo);
}

void TDlgFilter::EnableControls(bool aOn)
{
    // The three action buttons need a chosen filter as well, so passing true alone does not enable
    // them.
    const bool chosen = aOn && selectedForm;
    for (TVclxButton* button : {BtnApply, BtnConfig, BtnPreview})
        button->setEnabled(chosen);
    for (TVclxToolBarButton* button : CategoryButtons)
        button->setEnabled(aOn);
    lBoxFilter->setEnabled(aOn);
}

void TDlgFilter::ConfigureFilter()
{
    if (!selectedForm)
        return;
    // Repeated here because the document may have changed since the filter was selected.
    GiveDocumentFormat();
    const TActiveWindowKeeper keeper;
    selectedForm->BtnCancel->setEnabled(false);
    setEnabled(false);
    configuring = true;
    selectedForm->Configure();
    configuring = false;
    setEnabled(true);
    // Configure lets events run, so the form is tested again before its Cancel button is restored.
    if (selectedForm)
        selectedForm->BtnCancel->setEnabled(true);
}

void TDlgFilter::CancelConfigure()
{
    // Acts only while ConfigureFilter is inside Configure; rejecting the dialog makes that call
    // return.
    if (!configuring || !selectedForm)
        return;
    selectedForm->AbortProcessing();
    selectedForm->reject();
}

bool TDlgFilter::ExecuteFilter()
{
    if (!selectedForm)
        return false;
    executing = true;
    TFilterForm& form = *selectedForm;
    // The job calls back through the page, so the handler that is set at the moment of the call is
    // used, and an empty one is skipped.
    form.Job.OnSelectAll = [this](TFilterForm&) {
        if (OnSelectAll)
            OnSelectAll();
    };
    // The caller must have put a store in the job; without one, Execute is not called and the
    // result is false.
    const bool done = form.Job.Store && form.Execute();
    executing = false;
    return done;
}

void TDlgFilter::BtnPreviewClick()
{
    // The previewing flag stops a second preview from starting while the first is still inside
    // StartPreview.
    if (!selectedForm || !Document || !Document->Store || previewing)
        return;
    // The page waits while the preview plays; the filter's own window ends it.
    previewing = true;
    const TActiveWindowKeeper keeper;
    EnableControls(false);
    setEnabled(false);
    TCfg cfg;
    LoadConfig(cfg);
    TFilterForm& form = *selectedForm;
    const Qt::WindowFlags flags = form.windowFlags();
    form.setWindowFlag(Qt::WindowStaysOnTopHint);
    GiveDocumentFormat();
    // Removes the handler an earlier ExecuteFilter may have left, so a preview cannot change the
    // editor's selection.
    form.Job.OnSelectAll = nullptr;
    // A plain pointer: the document keeps ownership and must outlive the preview.
    form.Job.Store = Document->Store.get();
    TFilterPreview(form).StartPreview(Document->Position, cfg.PlaybackDevice);
    form.close();
    // Restores the flags from before the stay-on-top setting. Qt hides a window when its flags
    // change, so this follows the close.
    form.setWindowFlags(flags);
    setEnabled(true);
    previewing = false;
    EnableControls(true);
    // Comes last because a disabled button cannot take the focus.
    BtnPreview->setFocus();
}

bool TDlgFilter::GetFilterWindowsVisible() const { return cbFilterWindowsVisible->isChecked(); }

void TDlgFilter::SetFilterWindowsVisible(bool aValue) { cbFilterWindowsVisible->setChecked(aValue); }

int TDlgFilter::FadingMs() const { return sedFading->Value(); }

void TDlgFilter::FadingChanged()
{
    fadingPending = true;
    // Starting a running timer begins its interval again: changes at 0, 400 and 900 ms cause one
    // write, at about 1900 ms.
    fadingChangeTimer->start();
}

void TDlgFilter::WriteFading()
{
    // Also stops a countdown still running when the destructor calls this, so the value is not
    // written twice.
    fadingChangeTimer->stop();
    fadingPending = false;
    WriteIntToFile(ConfigFileName(), EditorSection, FadingKey, sedFading->Value());
}
