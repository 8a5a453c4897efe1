/*
 * Shows the live plug-ins as a list with check marks, mirrored by menu actions, and holds the
 * engines of the entries that are on. Checking an entry makes its engine without a window; the
 * form that edits the engine is made when its set-up is first opened. The paths, forms, engines,
 * list rows and menu actions share one index. Rate, channels, store and length are remembered here
 * and handed to the forms and engines, also to those made later. A form works on its entry's
 * engine, so it is dropped before that engine.
 */
#include "filters/catalogue/ArvMainPlugins.h"

#include "controls/WindowOnScreen.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/ArvFilterProcessBlock.h"
#include "filters/plugin/ArvFilterPlugin.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"

#include <QAction>
#include <QCloseEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr char WindowSection[] = "Window";
constexpr char RectKey[] = "Plugins";

}   // namespace

TPluginListForm::TPluginListForm(QWidget* aParent)
    : QWidget(aParent, Qt::FramelessWindowHint), texts(new TTxtRscAdapter(this, "arvmain.txr"))
{
    setObjectName("PluginListForm");
    // Closing deletes this window, and with it go its forms and its hold on the engines.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("#Plugins");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PluginCheckListBox = new QListWidget(this);
    PluginCheckListBox->setObjectName("PluginCheckListBox");
    PluginCheckListBox->setToolTip("#HintPluginCheckListBox");
    layout->addWidget(PluginCheckListBox);

    std::vector<std::string> names;
    GetRealTimePlugins(paths, names, true);
    // The slots start empty and are filled by SwitchEntry and OpenForm; their number must match
    // the paths, since one index serves them all.
    forms.resize(paths.size());
    engines.resize(paths.size());
    ConfigMenu = new QMenu(this);
    ConfigMenu->setObjectName("ConfigMenu");
    for (size_t i = 0; i < names.size(); ++i) {
        const QString name = QString::fromStdString(names[i]);
        auto* item = new QListWidgetItem(name, PluginCheckListBox);   // the list owns it
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        const int index = int(i);
        QAction* toggle = new QAction(name, this);
        toggle->setCheckable(true);
        // The new state is taken from the list row, not from the action. SetCheck sends no signal,
        // so SwitchEntry is called here once. Its later setChecked on the action does not come
        // back here, because triggered is not emitted for changes made by code.
        connect(toggle, &QAction::triggered, this, [this, index] {
            PluginCheckListBox->setCurrentRow(index);
            const bool on = PluginCheckListBox->item(index)->checkState() != Qt::Checked;
            SetCheck(index, on);
            SwitchEntry(index);
        });
        ToggleItems.push_back(toggle);
        QAction* config = ConfigMenu->addAction(name);
        connect(config, &QAction::triggered, this, [this, index] {
            PluginCheckListBox->setCurrentRow(index);
            OpenSetup(index);
        });
        ConfigItems.push_back(config);
    }
    Separator = new QAction(this);
    Separator->setSeparator(true);
    // Connected after the rows are filled: setting their flags and check states would otherwise
    // emit itemChanged and run SwitchEntry while the lists are half built.
    connect(PluginCheckListBox, &QListWidget::itemChanged, this, &TPluginListForm::PluginCheckListBoxClickCheck);
    connect(PluginCheckListBox, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* aItem) { OpenSetup(PluginCheckListBox->row(aItem)); });
    // Mouse events of an item view arrive at its viewport, so the filter sits there and not on the
    // list.
    PluginCheckListBox->viewport()->installEventFilter(this);

    TranslateComponent(*texts, this, true);
    ConfigMenu->setTitle(texts->Text("MnuToolsPluginsConfig"));

    // The list is as tall as its entries.
    const int rowHeight = PluginCheckListBox->sizeHintForRow(0) > 0 ? PluginCheckListBox->sizeHintForRow(0)
                                                                    : PluginCheckListBox->fontMetrics().height();
    // Three rows of 18 pixels give 3 * 18 + 8 = 62. For an empty list sizeHintForRow gives -1, the
    // font height stands in, and 8 pixels remain.
    PluginCheckListBox->setFixedHeight(Count() * rowHeight + 8);
    adjustSize();
    const TCfgRect rect = ReadRectFromFile(ConfigFileName(), WindowSection, RectKey);
    // A width below 20 counts as no stored place: Left 100 and Right 110 give 10. Otherwise the
    // position alone is restored, as the size follows from the entries.
    if (rect.Right - rect.Left < 20)
        move(-1, -1);
    else
        PlaceWindowOnScreen(*this, {rect.Left, rect.Top});
}

TPluginListForm::~TPluginListForm()
{
    // Forms go first because they may still be bound to the engines.
    forms.clear();
    engines.clear();
    if (!closed)
        WriteRect();   // as the program ends, with no window left to report a failure
}

void TPluginListForm::AttachMenu(QMenu* aItem)
{
    if (!aItem)
        return;
    // The actions and the set-up menu remain children of this window; when it is destroyed, Qt
    // takes them out of aItem as well.
    for (QAction* toggle : ToggleItems)
        aItem->addAction(toggle);
    aItem->addAction(Separator);
    aItem->addMenu(ConfigMenu);
}

// Null for an entry without a form and also for a form of another type. An index out of range
// throws.
TPluginFilterForm* TPluginListForm::Form(int aIndex) const
{
    return dynamic_cast<TPluginFilterForm*>(forms.at(size_t(aIndex)).get());
}

void TPluginListForm::GiveDocument(int aIndex) const
{
    // Form and engine are served separately, since an entry that is on may have an engine and no
    // form yet.
    if (TFilterForm* form = forms[size_t(aIndex)].get()) {
        form->Job.Store = store;
        form->SetSampleRate(sampleRate);
        form->SetStereo(stereo);
        form->Job.DocumentLength = documentLength;
    }
    if (TLiveEngine* engine = Engine(aIndex).get()) {
        engine->SetSampleRate(sampleRate);
        engine->SetStereo(stereo);
    }
}

void TPluginListForm::GiveDocumentToAll() const
{
    for (int i = 0; i < Count(); ++i)
        GiveDocument(i);
}

void TPluginListForm::SetFrequency(int32_t aRate)
{
    // Remembered as well as passed on, because an entry switched on later gets its values from
    // these members.
    sampleRate = aRate;
    GiveDocumentToAll();
}

void TPluginListForm::SetStereo(bool aValue)
{
    stereo = aValue;
    GiveDocumentToAll();
}

void TPluginListForm::SetWavTmp(TWavTmp* aStore)
{
    store = aStore;
    GiveDocumentToAll();
}

void TPluginListForm::SetWaveLength(int64_t aFrames)
{
    documentLength = aFrames;
    GiveDocumentToAll();
}

int32_t TPluginListForm::GetSampleDelay() const
{
    int32_t delay = 0;
    // Entries that are off have no engine and add nothing: delays of 64 and 32 with an off entry
    // between them give 96.
    for (const auto& engine : engines)
        if (engine)
            delay += engine->GetSampleDelay();
    return delay;
}

void TPluginListForm::SetCheck(int aIndex, bool aOn)
{
    // Without the blocker, itemChanged would call SwitchEntry from here. Callers that want the
    // entry switched do that themselves.
    const QSignalBlocker quiet(PluginCheckListBox);
    PluginCheckListBox->item(aIndex)->setCheckState(aOn ? Qt::Checked : Qt::Unchecked);
}

void TPluginListForm::PluginCheckListBoxClickCheck(QListWidgetItem* aItem)
{
    SwitchEntry(PluginCheckListBox->row(aItem));
}

void TPluginListForm::SwitchEntry(int aIndex)
{
    // Also catches the -1 that row gives for an item not in the list.
    if (aIndex < 0 || aIndex >= Count())
        return;
    std::shared_ptr<TLiveEngine>& engine = engines[size_t(aIndex)];
    if (PluginCheckListBox->item(aIndex)->checkState() == Qt::Checked) {
        std::string why;
        // An entry that is already on keeps its running engine, as itemChanged also reports
        // changes other than the check mark.
        if (!engine)
            engine = PluginLiveEngineAt(paths[size_t(aIndex)], sampleRate, stereo, &why);
        if (engine) {
            GiveDocument(aIndex);
        } else {
            SetCheck(aIndex, false);   // the plug-in no longer loads
            if (OnFailure)
                OnFailure(why);
        }
        // The menu action follows the outcome, so it is unchecked again when the plug-in did not
        // load.
        ToggleItems[size_t(aIndex)]->setChecked(engine != nullptr);
    } else {
        // The set-up is closed first, then the form is freed, and the engine last, so that the
        // form does not outlive what it edits. A TRealTimeFilterRun that still lists the engine
        // passes over it once it is freed.
        if (TPluginFilterForm* plugin = Form(aIndex))
            plugin->ConfigRTClose();
        forms[size_t(aIndex)].reset();
        engine.reset();
        ToggleItems[size_t(aIndex)]->setChecked(false);
    }
    // Called after a failed switch too, not just after a change that took effect.
    if (OnChange)
        OnChange();
}

TPluginFilterForm* TPluginListForm::OpenForm(int aIndex)
{
    std::unique_ptr<TFilterForm>& form = forms[size_t(aIndex)];
    const std::shared_ptr<TLiveEngine>& engine = engines[size_t(aIndex)];
    // A form needs a running engine to edit, so an entry that is off gets none; a form made before
    // is used again.
    if (!form && engine) {
        std::string why;
        form = CreatePluginFilterForm(this, paths[size_t(aIndex)], &why);
        // A form that will not take the engine is dropped at once, so a kept form is bound to the
        // entry's engine.
        if (form && !form->EditRunning(*engine)) {
            why = paths[size_t(aIndex)] + " cannot edit its live engine";
            form.reset();
        }
        if (form)
            GiveDocument(aIndex);
        else if (OnFailure)
            OnFailure(why);
    }
    return Form(aIndex);
}

void TPluginListForm::OpenSetup(int aIndex)
{
    if (aIndex < 0 || aIndex >= Count())
        return;
    // Opening the set-up of an entry that is off switches it on first. If the plug-in does not
    // load, OpenForm finds no engine and returns null, and nothing opens.
    if (PluginCheckListBox->item(aIndex)->checkState() != Qt::Checked) {
        SetCheck(aIndex, true);
        SwitchEntry(aIndex);
    }
    TPluginFilterForm* plugin = OpenForm(aIndex);
    // OnSetup is asked first; when it returns true it has dealt with the set-up and ConfigRT is
    // not called.
    if (plugin && !(OnSetup && OnSetup(*plugin, paths[size_t(aIndex)])))
        plugin->ConfigRT();
}

bool TPluginListForm::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    // A right-button release over a selected entry opens its set-up, as a double click does.
    if (aWatched == PluginCheckListBox->viewport() && aEvent->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(aEvent);
        if (mouse->button() == Qt::RightButton)
            if (QListWidgetItem* item = PluginCheckListBox->itemAt(mouse->position().toPoint());
                item && item->isSelected())
                OpenSetup(PluginCheckListBox->row(item));
    }
    return QWidget::eventFilter(aWatched, aEvent);
}

bool TPluginListForm::WriteRect() const
{
    // The right and bottom edges are stored inclusive: x 100 with width 200 gives 299.
    return WriteRectToFile(ConfigFileName(), WindowSection, RectKey, {x(), y(), x() + width() - 1, y() + height() - 1});
}

void TPluginListForm::showEvent(QShowEvent* aEvent)
{
    // Shown again, the window may move, so the destructor must store its place once more unless
    // another close does so.
    closed = false;
    QWidget::showEvent(aEvent);
}

void TPluginListForm::closeEvent(QCloseEvent* aEvent)
{
    // A failed write is reported, but the window closes all the same.
    if (!WriteRect())
        ShowSettingsNotWritten(this, windowTitle(), ConfigFileName());
    // Keeps the destructor from writing the place a second time.
    closed = true;
    if (OnClose)
        OnClose();
    QWidget::closeEvent(aEvent);
}
