/*
 * Runs the scan or the processing of batch elements, several side by side if they are started so,
 * and shows their progress and log. StartElement creates a record, puts the window's handlers in
 * place of the element's own and begins the step from a short timer. The handlers find the record
 * by the element's address and update its log block, action and percentage. A step ends in
 * ElementEnded, which only marks the record and queues FinishElement; that call unhooks the
 * element, counts the step and reports through OnElementDone. Unhooking also stops the element and
 * gives its former handlers back.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchProcess.h"

#include "controls/ArvProgressBar.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchLayout.h"
#include "foundation/ArvCfg.h"
#include "platform/TaskProgress.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchElement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Lines of an element, and the lines the track processor sends about it.
const std::string ElementIndent(4, ' ');
const std::string ProcessorIndent(8, ' ');
// The scan or the processing starts once the wizard's call has returned.
constexpr int BatchStartDelayMs = 10;

}   // namespace

// One element from StartElement until it is unhooked. The records are held by unique_ptr, so a
// pointer from Find stays valid while others are added, but not once its own record is erased.
struct TTrackProcessorBatchProcessForm::TRunning {
    // What the element is known by in the window; never used to reach it.
    TTrackProcessorBatchElement* Key = nullptr;
    // Turns null when the element is destroyed or unhooked, while Key still finds the record.
    QPointer<TTrackProcessorBatchElement> Element;
    int Pass = 0;
    // This element's place in the shared log, from Open to Close, which keeps the lines of
    // elements running side by side apart.
    int64_t Block = 0;
    int Percent = 0;
    // Set once by ElementEnded. Until the queued FinishElement runs, it keeps out late progress
    // and a second end.
    bool Ended = false;
    // Cancelled before its step began: the step is not begun at all.
    bool Aborted = false;
    QString FileName, FileInfo, Action;
    // The element's events as they were before the window hooked them.
    decltype(TTrackProcessorBatchElement::OnProgress) SavedProgress;
    decltype(TTrackProcessorBatchElement::OnNumTracksCorrected) SavedNumTracksCorrected;
    decltype(TTrackProcessorBatchElement::OnScanDone) SavedScanDone;
    decltype(TTrackProcessorBatchElement::OnProcessDone) SavedProcessDone;
    decltype(TTrackProcessorBatchElement::OnAction) SavedAction;
    decltype(TTrackProcessorBatchElement::OnLog) SavedLog;
};

TTrackProcessorBatchProcessForm::TTrackProcessorBatchProcessForm(QWidget* aParent) : QWidget(aParent)
{
    setObjectName(QStringLiteral("TrackProcessorBatchProcessForm"));
    StatusLabel = NamedComponent(new QLabel(QStringLiteral("#Status"), this), "StatusLabel");
    Memo = NamedComponent(new QPlainTextEdit(this), "Memo");
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    ProgressLabel = NamedComponent(new QLabel(QStringLiteral("#Progress"), this), "ProgressLabel");
    FileNameLabel = NamedComponent(new QLabel(this), "FileNameLabel");
    FileInfoLabel = NamedComponent(new QLabel(this), "FileInfoLabel");
    Gauge = PercentGauge(this, "Gauge");
    ParallelPanel = NamedComponent(new QWidget(this), "ParallelPanel");
    // Not kept in a member: ShowRunning reaches it again through the panel to add rows.
    auto* parallel = new QVBoxLayout(ParallelPanel);
    parallel->setContentsMargins(0, 0, 0, 0);
    ParallelPanel->hide();
    ProgressTotalLabel = NamedComponent(new QLabel(QStringLiteral("#ProgressTotal"), this), "ProgressTotalLabel");
    TotalGauge = PercentGauge(this, "TotalGauge");
    ActionLabel = NamedComponent(new QLabel(QStringLiteral("#Action"), this), "ActionLabel");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StatusLabel);
    // The only widget with a stretch factor, so the log takes up the spare height.
    layout->addWidget(Memo, 1);
    layout->addWidget(ProgressLabel);
    layout->addWidget(FileNameLabel);
    layout->addWidget(FileInfoLabel);
    layout->addWidget(Gauge);
    layout->addWidget(ParallelPanel);
    layout->addWidget(ProgressTotalLabel);
    layout->addWidget(TotalGauge);
    layout->addWidget(ActionLabel);
}

// The handlers hooked into the elements capture this window, so they must be taken out before it
// is gone.
TTrackProcessorBatchProcessForm::~TTrackProcessorBatchProcessForm() { UnhookElement(); }

void TTrackProcessorBatchProcessForm::Initialise(const TTxtRscAbstract& aTexts, TTrackProcessorBatchCfg& aCfg)
{
    // Both objects are kept by address and must outlive their use by this window.
    texts = &aTexts;
    cfg = &aCfg;
    TranslateComponent(aTexts, this, true);
}

QString TTrackProcessorBatchProcessForm::Text(const char* aKey) const
{
    // Until Initialise has supplied the texts, the key itself is shown.
    return texts ? TxtRscToQString(texts->GetText(aKey)) : QString::fromLatin1(aKey);
}

void TTrackProcessorBatchProcessForm::ClearLog()
{
    Memo->clear();
    memoHasLines = false;
}

void TTrackProcessorBatchProcessForm::Log(const std::string& aLine)
{
    // An empty document already shows one empty line: the first line goes into it, so that a log
    // that begins with an empty line keeps it.
    QTextCursor end(Memo->document());
    end.movePosition(QTextCursor::End);
    if (memoHasLines)
        end.insertBlock();
    end.insertText(QString::fromStdString(aLine));
    memoHasLines = true;
    // Making the end the memo's own cursor position scrolls to the newest line, even if the user
    // had moved elsewhere.
    Memo->setTextCursor(end);
    Memo->ensureCursorVisible();
}

void TTrackProcessorBatchProcessForm::AppendLines(const std::vector<std::string>& aLines)
{
    for (const std::string& line : aLines)
        Log(line);
}

TTrackProcessorBatchProcessForm::TRunning*
TTrackProcessorBatchProcessForm::Find(const TTrackProcessorBatchElement* aElement)
{
    // Compares addresses only and never follows the pointer, so an element that has been destroyed
    // can still be looked up.
    const auto at = std::find_if(running.begin(), running.end(),
                                 [aElement](const std::unique_ptr<TRunning>& r) { return r->Key == aElement; });
    return at == running.end() ? nullptr : at->get();
}

void TTrackProcessorBatchProcessForm::StartElement(TTrackProcessorBatchElement* aElement, int aPass, int aTotalSteps,
                                                   int aStepsDone)
{
    // Starting an element that is already running is ignored. A second record would save the
    // window's own handlers as if they were the element's former ones.
    if (!aElement || Find(aElement))
        return;
    auto run = std::make_unique<TRunning>();
    run->Key = aElement;
    run->Element = aElement;
    run->Pass = aPass;
    run->Block = log.Open();
    run->FileName = QString::fromStdString(aElement->FileName());
    run->FileInfo = aElement->FileInfo();
    totalSteps = std::max(1, aTotalSteps);
    // Files started together all count the steps done before the first of them.
    stepsDone = std::max(stepsDone, aStepsDone);
    Hook(*run);
    running.push_back(std::move(run));
    ShowRunning();

    // Much can happen before the timer fires: the element may be destroyed, which the guarded
    // pointer shows, or unhooked, which Find shows. If the window itself goes, Qt drops the call,
    // as the window is its context object.
    QTimer::singleShot(BatchStartDelayMs, this, [this, element = QPointer(aElement), aPass] {
        if (!element || !Find(element))
            return;
        // A pass other than 1 or 2 does no work and ends at once, so the wizard still gets its
        // OnElementDone.
        if (aPass == 1)
            RunTrackScanPass(element);
        else if (aPass == 2)
            RunProcessPass(element);
        else
            ElementEnded(element, ElementIndent + "Ok");
    });
}

void TTrackProcessorBatchProcessForm::Hook(TRunning& aRun)
{
    TTrackProcessorBatchElement& e = *aRun.Element;
    // The former handlers are moved out, not chained: whoever set them hears nothing until Unhook
    // puts them back.
    aRun.SavedProgress = std::move(e.OnProgress);
    aRun.SavedNumTracksCorrected = std::move(e.OnNumTracksCorrected);
    aRun.SavedScanDone = std::move(e.OnScanDone);
    aRun.SavedProcessDone = std::move(e.OnProcessDone);
    aRun.SavedAction = std::move(e.OnAction);
    aRun.SavedLog = std::move(e.OnLog);

    // The handlers capture only the window and look the record up on each event, so an event for a
    // record already erased finds nothing instead of a dangling reference.
    e.OnNumTracksCorrected = [this](TTrackProcessorBatchElement* aSender) {
        if (TRunning* r = Find(aSender))
            log.Add(r->Block, ElementIndent + Text("LogTxtNumTracksCorrected").toStdString());
    };
    // The notes are added first because ElementEnded writes the line that closes the element's
    // block.
    e.OnScanDone = [this](TTrackProcessorBatchElement* aSender) {
        if (TRunning* r = Find(aSender))
            LogScanNotes(*r, *aSender);
        ElementEnded(aSender,
                     ElementIndent + std::to_string(aSender->NumTracks()) + " " + Text("Tracks").toStdString());
    };
    e.OnProcessDone = [this](TTrackProcessorBatchElement* aSender) {
        ElementEnded(aSender, ElementIndent + ProcessOutcome(aSender->ProcessResult()));
    };
    // Track numbers arrive counted from 0 and are shown from 1, so 0 reads as track 1. Kinds other
    // than the speed correction are taken as the processing of a track.
    e.OnAction = [this](TTrackProcessorBatchElement* aSender, int aKind, int aNumber) {
        TRunning* r = Find(aSender);
        if (!r)
            return;
        if (aKind == TTrackProcessorBatchElement::akSpeedCorrection)
            SetAction(*r, Text("LogTxtResampleInput"), true);
        else
            SetAction(*r, Text("LogTxtProcessTrack") + u' ' + QString::number(aNumber + 1), true);
    };
    e.OnLog = [this](TTrackProcessorBatchElement* aSender, const std::string& aText) {
        if (TRunning* r = Find(aSender))
            log.Add(r->Block, ProcessorIndent + aText);
    };
    e.OnProgress = [this](TTrackProcessorBatchElement* aSender, int aPercent) {
        TRunning* r = Find(aSender);
        // A late report must not pull an ended element back from 100 percent.
        if (!r || r->Ended)
            return;
        r->Percent = std::clamp(aPercent, 0, 100);
        ShowRunning();
        ShowTotal();
    };
}

void TTrackProcessorBatchProcessForm::Unhook(TRunning& aRun)
{
    // With the element destroyed there is nothing to stop and nobody to give the handlers back to.
    TTrackProcessorBatchElement* e = aRun.Element;
    if (!e)
        return;
    // Nothing of the element may reach the window while it stops.
    e->OnProgress = nullptr;
    e->OnScanDone = nullptr;
    e->OnProcessDone = nullptr;
    // Has to come before the former handlers return, or their owner would get the events of this
    // stop. OnLog, OnAction and OnNumTracksCorrected are still the window's here, and the record
    // still exists, so a line sent while stopping can reach the log.
    e->StopActivity(false);
    e->OnProgress = std::move(aRun.SavedProgress);
    e->OnNumTracksCorrected = std::move(aRun.SavedNumTracksCorrected);
    e->OnScanDone = std::move(aRun.SavedScanDone);
    e->OnProcessDone = std::move(aRun.SavedProcessDone);
    e->OnAction = std::move(aRun.SavedAction);
    e->OnLog = std::move(aRun.SavedLog);
    aRun.Element = nullptr;
}

void TTrackProcessorBatchProcessForm::UnhookElement(TTrackProcessorBatchElement* aElement)
{
    const auto at = std::find_if(running.begin(), running.end(),
                                 [aElement](const std::unique_ptr<TRunning>& r) { return r->Key == aElement; });
    if (at == running.end())
        return;
    Unhook(**at);
    // Copied first, as erasing destroys the record. The block is closed only after the element has
    // stopped and can add no more to it through the record.
    const int64_t block = (*at)->Block;
    running.erase(at);
    AppendLines(log.Close(block));
    ShowRunning();
}

void TTrackProcessorBatchProcessForm::UnhookElement()
{
    // Uses Key because Element may be null by now. Each round erases the front record, so the loop
    // comes to an end even if elements have been destroyed.
    while (!running.empty())
        UnhookElement(running.front()->Key);
}

void TTrackProcessorBatchProcessForm::AbortElement()
{
    // The elements are gathered first and aborted afterwards, so the list of records is not being
    // walked while the elements' handlers may call back into the window. The guarded pointers skip
    // an element that is destroyed on the way.
    std::vector<QPointer<TTrackProcessorBatchElement>> elements;
    for (const std::unique_ptr<TRunning>& r : running)
        if (!r->Ended) {
            r->Aborted = true;
            elements.emplace_back(r->Element);
        }
    for (const QPointer<TTrackProcessorBatchElement>& e : elements)
        if (e)
            e->AbortProcessing();
}

void TTrackProcessorBatchProcessForm::SetAction(TRunning& aRun, const QString& aAction, bool aLog)
{
    aRun.Action = aAction;
    // The two passes leave this out for their headings, as they log a time-stamped line of their
    // own.
    if (aLog)
        log.Add(aRun.Block, ElementIndent + aAction.toStdString());
    ShowRunning();
}

void TTrackProcessorBatchProcessForm::RunTrackScanPass(TTrackProcessorBatchElement* aElement)
{
    // Used without a test: the start timer has found the record just before the call. The same
    // holds in RunProcessPass.
    TRunning& r = *Find(aElement);
    SetAction(r, Text("Action") + QStringLiteral(" : ") + Text("TrackScan"), false);
    const bool defined = aElement->ScanOk();
    log.Add(r.Block, {});
    log.Add(r.Block, BatchLogTimeStamp() + ' ' +
                         Text(defined ? "LogTxtStartTrackAlreadyDefined" : "LogTxtStartTrackScan").toStdString());
    log.Add(r.Block, ElementIndent + aElement->FileName());
    // Tracks that are already defined, or a cancel during the start delay, end the step here with
    // the present number of tracks. Otherwise the end comes later through OnScanDone.
    if (defined || r.Aborted)
        ElementEnded(aElement,
                     ElementIndent + std::to_string(aElement->NumTracks()) + " " + Text("Tracks").toStdString());
    else
        aElement->StartBatchScan();
}

void TTrackProcessorBatchProcessForm::RunProcessPass(TTrackProcessorBatchElement* aElement)
{
    aElement->StopActivity(true);
    TRunning& r = *Find(aElement);
    SetAction(r, Text("Action") + QStringLiteral(" : ") + Text("TrackProcessing"), false);
    log.Add(r.Block, {});
    log.Add(r.Block, BatchLogTimeStamp() + ' ' + Text("LogTxtStartTrackProcess").toStdString());
    log.Add(r.Block, ElementIndent + aElement->FileName());
    // Processing is never started in this case, so no OnProcessDone follows and the step has to be
    // ended here. The file does not count as failed.
    if (r.Aborted) {
        ElementEnded(aElement, ElementIndent + Text("LogTxtCancelled").toStdString());
        return;
    }
    // The record is looked up for each line by its key, and lines that arrive after unhooking are
    // dropped. They are logged as they come, without the indent that OnLog adds.
    aElement->StartProcessing([this, key = r.Key](const std::string& aLine) {
        if (TRunning* run = Find(key))
            log.Add(run->Block, aLine);
    });
}

// Adds up to two notes: that the scan found no track, and which end part of the file no track
// covers. A negative Start means that there is no such part.
void TTrackProcessorBatchProcessForm::LogScanNotes(TRunning& aRun, const TTrackProcessorBatchElement& aElement)
{
    if (aElement.ScanFoundNoTrack())
        log.Add(aRun.Block, ElementIndent + Text("LogTxtScanFoundNoTrack").toStdString());
    // The files would silently miss what the tracks leave out.
    if (const TTrackSplit::TFrameRange tail = aElement.UncoveredTail(); tail.Start >= 0)
        log.Add(aRun.Block, ElementIndent + UncoveredTailText(Text("ScanUncoveredTail").toStdString(), tail,
                                                              aElement.FileRate() * aElement.SpeedRatio()));
}

std::string TTrackProcessorBatchProcessForm::ProcessOutcome(const TTaskResult& aResult)
{
    // A file without its tracks must not read as done: the user would look for them in vain.
    switch (aResult.Outcome()) {
    case TTaskOutcome::Done:
        return "Ok";
    case TTaskOutcome::Cancelled:
        return Text("LogTxtCancelled").toStdString();
    case TTaskOutcome::Failed:
        break;
    }
    // A side effect to mind: each call with a failed result raises the number that LogEnd reports,
    // so call this once per processed file.
    ++failedFiles;
    return Text("LogTxtFailed").toStdString();
}

void TTrackProcessorBatchProcessForm::ElementEnded(TTrackProcessorBatchElement* aElement, const std::string& aLastLine)
{
    TRunning* r = Find(aElement);
    if (!r || r->Ended)
        return;
    r->Ended = true;
    // Until FinishElement erases the record and counts its step in stepsDone, it adds a full 100
    // to the sum for the total.
    r->Percent = 100;
    log.Add(r->Block, aLastLine);
    ShowRunning();
    ShowTotal();
    // Queued because this mostly runs inside one of the element's own handlers. Unhooking replaces
    // those handlers, and doing so now would destroy the function that is still executing.
    QMetaObject::invokeMethod(
        this, [this, key = r->Key] { FinishElement(key); }, Qt::QueuedConnection);
}

void TTrackProcessorBatchProcessForm::FinishElement(TTrackProcessorBatchElement* aKey)
{
    TRunning* r = Find(aKey);
    if (!r)
        return;   // unhooked by the wizard meanwhile
    // Copied before unhooking erases the record. If the element has been destroyed, OnElementDone
    // gets a null pointer.
    const QPointer<TTrackProcessorBatchElement> element = r->Element;
    UnhookElement(aKey);
    // The record is gone and its step is counted before the total is shown, and OnElementDone
    // comes last, so a handler that starts the next element finds the counts up to date.
    ++stepsDone;
    ShowTotal();
    if (OnElementDone)
        OnElementDone(this, element.data());
}

void TTrackProcessorBatchProcessForm::ShowRunning()
{
    if (running.empty())
        return;   // the last file's lines stay until the next starts
    const TRunning& head = *running.front();
    FileNameLabel->setText(head.FileName);
    FileInfoLabel->setText(head.FileInfo);
    Gauge->setValue(head.Percent);
    ActionLabel->setText(head.Action);

    const size_t others = running.size() - 1;
    // The first record uses the main labels and gauge, the others one row each. Rows are added
    // when needed and then kept: with three elements running there are two rows, and when one
    // ends, the second row is only hidden.
    while (parallelRows.size() < others) {
        auto* row = new QWidget(ParallelPanel);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* label = NamedComponent(new QLabel(row), "ParallelLabel");
        auto* gauge = PercentGauge(row, "ParallelGauge");
        rowLayout->addWidget(label, 1);
        rowLayout->addWidget(gauge, 1);
        ParallelPanel->layout()->addWidget(row);
        parallelRows.emplace_back(label, gauge);
    }
    for (size_t i = 0; i < parallelRows.size(); ++i) {
        // Only the label and the gauge are stored; the row is the label's parent.
        QWidget* row = parallelRows[i].first->parentWidget();
        row->setVisible(i < others);
        if (i < others) {
            const TRunning& r = *running[i + 1];
            parallelRows[i].first->setText(r.FileName + QStringLiteral("   ") + r.Action);
            parallelRows[i].second->setValue(r.Percent);
        }
    }
    ParallelPanel->setVisible(others > 0);
}

void TTrackProcessorBatchProcessForm::ShowTotal()
{
    int sum = 0;
    for (const std::unique_ptr<TRunning>& r : running)
        sum += r->Percent;
    const int total = std::clamp(BatchTotalPercent(sum, stepsDone, totalSteps), 0, 100);
    // Progress arrives often, so the gauge and the title are touched only when the whole
    // percentage changes.
    if (total == TotalGauge->value())
        return;
    TotalGauge->setValue(total);
    SetApplicationTitle(total);
}

// At 0 and at 100 percent the plain product name is shown; LogEnd passes 0 to remove the
// percentage.
void TTrackProcessorBatchProcessForm::SetApplicationTitle(int aPercent)
{
    QString title = QString::fromStdString(ProductName());
    // The task bar shows one line: the percentage follows the name after a blank.
    if (aPercent > 0 && aPercent < 100)
        title += u' ' + QString::number(aPercent) + u'%';
    ::SetApplicationTitle(title);
}

void TTrackProcessorBatchProcessForm::LogEnd()
{
    // Lines the log still holds must be written before the closing lines, or they would be missing
    // above them.
    AppendLines(log.TakeAll());
    Log({});
    Log(BatchLogTimeStamp() + ' ' + Text("LogTxtDone").toStdString());
    if (failedFiles > 0)
        Log(ElementIndent + Text("LogTxtFilesFailed").toStdString() + ' ' + std::to_string(failedFiles));
    ActionLabel->setText(Text("Action") + QStringLiteral(" : ") + Text("Finished"));
    SetApplicationTitle(0);
}

void TTrackProcessorBatchProcessForm::closeEvent(QCloseEvent* aEvent)
{
    // Closing a widget does not by itself destroy it, so the elements are stopped and given their
    // handlers back here instead of waiting for the destructor.
    UnhookElement();
    QWidget::closeEvent(aEvent);
}
