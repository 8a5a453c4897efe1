/*
 * Guides the user through recording in a small tool window: welcome, level, recording, saving and
 * what to do next. The form does none of the work itself; it asks for it through OnAction, and the
 * answer decides whether recording, saving and some of the closing buttons go on. Page changes go
 * through GoTo and PageChanged, which set the buttons and queue the switching of level monitoring
 * and mixer. Closing turns both off, calls OnClose and then cuts the link to OnAction.
 */
#include "mainwindow/ArvWizard.h"

#include "controls/WindowOnScreen.h"
#include "controls/DrawingRoutines.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Page numbers are positions in pgc: 0 is the welcome page, 3 the save page.
constexpr int LevelPage = 1;
constexpr int RecordPage = 2;
constexpr int LastPage = TArvWizardForm::PageCount - 1;

// Adds one wrapped text to a page. The key serves both as caption, with "#" in front, and as the
// label's object name.
QLabel* StepText(QWidget* aPage, QVBoxLayout* aColumn, const char* aKey, bool aHeading = false)
{
    auto* label = NamedComponent(new QLabel(QString("#") + aKey, aPage), aKey);
    label->setWordWrap(true);
    if (aHeading) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }
    aColumn->addWidget(label);
    return label;
}

QPushButton* StepButton(QWidget* aPage, QVBoxLayout* aColumn, const char* aName, const char* aCaptionKey)
{
    auto* button = NamedComponent(new QPushButton(QString("#") + aCaptionKey, aPage), aName);
    aColumn->addWidget(button);
    return button;
}

}   // namespace

TArvWizardForm::TArvWizardForm(QWidget* aOwner)
    : QWidget(aOwner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ArvWizardForm"));
    setWindowTitle(QStringLiteral("#Wizard"));
    // Closing also destroys the form, so whoever keeps a pointer must drop it by then; OnClose
    // gives the occasion.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    Image1 = NamedComponent(new QLabel(this), "Image1");
    ShowProgramPicture(Image1, "wizardsmall.jpg");
    head->addWidget(Image1);
    TitleLabel = NamedComponent(new QLabel(QStringLiteral("#Wizard"), this), "TitleLabel");
    QFont bold = TitleLabel->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    TitleLabel->setFont(bold);
    head->addWidget(TitleLabel, 1);
    column->addLayout(head);

    pgc = NamedComponent(new QStackedWidget(this), "pgc");
    // Holds the layout of each sheet under its page number, so pages[n] and pgc->widget(n) must be
    // used with the same n.
    std::array<QVBoxLayout*, PageCount> pages{};
    for (int n = 0; n < PageCount; ++n) {
        auto* sheet = new QWidget(pgc);
        sheet->setObjectName(QString("TabSheet%1").arg(n + 1));
        pages[size_t(n)] = new QVBoxLayout(sheet);
        pgc->addWidget(sheet);
    }
    QWidget* sheet = pgc->widget(0);
    StepText(sheet, pages[0], "Welcome", true);
    StepText(sheet, pages[0], "WelcomeText");
    StepText(sheet, pages[0], "WelcomeText2");
    sheet = pgc->widget(LevelPage);
    StepText(sheet, pages[1], "Step1", true);
    for (const char* key : {"Step1Info", "Step1a", "Step1b", "Step1c", "Step1d", "Step1e", "Step1f"})
        StepText(sheet, pages[1], key);
    sheet = pgc->widget(RecordPage);
    StepText(sheet, pages[2], "Step2", true);
    // The instructions share one container, so ShowRecordingState can swap them for the running
    // notice with a single call.
    Step2Texts = new QWidget(sheet);
    Step2Texts->setObjectName(QStringLiteral("Step2Texts"));
    auto* texts2 = new QVBoxLayout(Step2Texts);
    texts2->setContentsMargins(0, 0, 0, 0);
    for (const char* key : {"Step2Info", "Step2Info2", "Step2a"})
        StepText(Step2Texts, texts2, key);
    pages[2]->addWidget(Step2Texts);
    RecorderIsRunning = StepText(sheet, pages[2], "RecorderIsRunning", true);
    RecorderIsRunning->hide();
    BtnRecord = StepButton(sheet, pages[2], "BtnRecord", "StartRecording");
    sheet = pgc->widget(3);
    StepText(sheet, pages[3], "Step3", true);
    StepText(sheet, pages[3], "Step3Info");
    StepText(sheet, pages[3], "Step3a");
    BtnSave = StepButton(sheet, pages[3], "BtnSave", "Save");
    sheet = pgc->widget(LastPage);
    StepText(sheet, pages[4], "Step4", true);
    StepText(sheet, pages[4], "Step4Info");
    Button1 = StepButton(sheet, pages[4], "Button1", "Step4a");
    Button2 = StepButton(sheet, pages[4], "Button2", "Step4b");
    Button3 = StepButton(sheet, pages[4], "Button3", "Step4c");
    Button4 = StepButton(sheet, pages[4], "Button4", "Step4d");
    for (QVBoxLayout* page : pages)
        page->addStretch();
    column->addWidget(pgc, 1);

    auto* buttons = new QHBoxLayout;
    BtnHelp = NamedComponent(new QPushButton(QStringLiteral("#Help"), this), "BtnHelp");
    BtnPrev = NamedComponent(new QPushButton(QStringLiteral("#Prev"), this), "BtnPrev");
    BtnNext = NamedComponent(new QPushButton(QStringLiteral("#Next"), this), "BtnNext");
    buttons->addWidget(BtnHelp);
    buttons->addStretch();
    buttons->addWidget(BtnPrev);
    buttons->addWidget(BtnNext);
    column->addLayout(buttons);
    BtnPrev->setEnabled(false);

    texts = new TTxtRscAdapter(this, "arvwizard.txr");
    // The tooltip repeats the caption without the mark of its shortcut key: "&Save" gives "Save".
    for (QPushButton* b : {BtnRecord, BtnSave})
        b->setToolTip(QString(b->text()).remove('&'));

    connect(BtnNext, &QPushButton::clicked, this, [this] {
        if (page < LastPage)
            GoTo(page + 1);
    });
    connect(BtnPrev, &QPushButton::clicked, this, [this] {
        if (page > 0)
            GoTo(page - 1);
    });
    connect(BtnHelp, &QPushButton::clicked, this, [this] {
        // The context help answers F1 on the window.
        QApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
        QApplication::postEvent(this, new QKeyEvent(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier));
    });
    connect(BtnRecord, &QPushButton::clicked, this, &TArvWizardForm::BtnRecordClick);
    connect(BtnSave, &QPushButton::clicked, this, &TArvWizardForm::BtnSaveClick);
    connect(Button1, &QPushButton::clicked, this, [this] {
        if (Action(TArvWizardAction::Edit, 1))
            close();
    });
    // Edit is asked for only if loading succeeded; if either fails, the wizard stays open for
    // another choice.
    connect(Button3, &QPushButton::clicked, this, [this] {
        if (Action(TArvWizardAction::Load, 1) && Action(TArvWizardAction::Edit, 1))
            close();
    });
    // Unlike the two editing buttons, both track buttons close the wizard whatever the action
    // returns; they differ only in the parameter, 1 here and 0 for Button4.
    connect(Button2, &QPushButton::clicked, this, [this] {
        Action(TArvWizardAction::TrackProcessor, 1);
        close();
    });
    connect(Button4, &QPushButton::clicked, this, [this] {
        Action(TArvWizardAction::TrackProcessor, 0);
        close();
    });

    // The size must be settled before it is used to reach the lower right corner. QRect::right is
    // the last column inside, hence the + 1: with a work area 1920 wide from 0 and a form of 400,
    // x is 1919 + 1 - 400 = 1520.
    adjustSize();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    PlaceWindowOnScreen(*this,
                        {work.right() + 1 - frameGeometry().width(), work.bottom() + 1 - frameGeometry().height()});
}

int TArvWizardForm::Page() const { return page; }

// Passes a request to the owner and returns its answer. Without a handler it counts as done, so
// the pages can still be walked through.
bool TArvWizardForm::Action(TArvWizardAction aAction, int aParameter)
{
    return !OnAction || OnAction(aAction, aParameter);
}

// Runs the action from the event loop, after the page change has finished; the call is dropped if
// the form is destroyed before. aFocus above 0 then puts the focus on Next, below 0 on Prev, and 0
// leaves it alone.
void TArvWizardForm::PostAction(TArvWizardAction aAction, int aParameter, int aFocus)
{
    QMetaObject::invokeMethod(
        this,
        [this, aAction, aParameter, aFocus] {
            Action(aAction, aParameter);
            QPushButton* focus = aFocus > 0 ? BtnNext : aFocus < 0 ? BtnPrev : nullptr;
            if (focus && focus->isEnabled())
                focus->setFocus();
        },
        Qt::QueuedConnection);
}

// Queued as well, so the window comes to the front after the actions posted before it, such as
// opening the mixer.
void TArvWizardForm::PostRaise()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            raise();
            activateWindow();
        },
        Qt::QueuedConnection);
}

// Does not check aPage; callers must keep it between 0 and LastPage.
void TArvWizardForm::GoTo(int aPage)
{
    const int from = page;
    page = aPage;
    pgc->setCurrentIndex(aPage);
    PageChanged(from);
}

// Sets the buttons for the new page and switches monitoring and mixer when the level page is
// entered or left.
void TArvWizardForm::PageChanged(int aFrom)
{
    BtnNext->setEnabled(page < LastPage);
    BtnPrev->setEnabled(page > 0);
    if (OnAction) {
        // Level monitoring and the mixer dialog are on exactly while the level page shows.
        if (aFrom == LevelPage && page != LevelPage) {
            PostAction(TArvWizardAction::Mixer, 0);
            PostAction(TArvWizardAction::Monitoring, 0);
        }
        if (page == LevelPage && aFrom != LevelPage) {
            // The focus keeps the direction of travel: coming from page 0 it goes to Next, coming
            // back from page 2 to Prev.
            PostAction(TArvWizardAction::Monitoring, 1, aFrom > LevelPage ? -1 : 1);
            PostAction(TArvWizardAction::Mixer, 1);
        }
    }
    if (page == 0 && BtnNext->isEnabled())
        BtnNext->setFocus();
    PostRaise();
}

// Switches the record page between its two looks. While recording, neither Prev nor Next can be
// used, so the page with the stop button stays in view.
void TArvWizardForm::ShowRecordingState(bool aRecording)
{
    BtnRecord->setText(texts->Text(aRecording ? "StopRecording" : "StartRecording"));
    BtnRecord->setToolTip(QString(BtnRecord->text()).remove('&'));
    RecorderIsRunning->setVisible(aRecording);
    Step2Texts->setVisible(!aRecording);
    BtnPrev->setEnabled(!aRecording);
    BtnNext->setEnabled(!aRecording);
}

// One button starts and stops. Its Tag is 0 when idle, also when never set, and 1 while recording,
// so 1 - tag is the state asked for. If the action fails, Tag and page stay as they are.
void TArvWizardForm::BtnRecordClick()
{
    const int tag = BtnRecord->property("Tag").toInt();
    if (!Action(TArvWizardAction::Record, 1 - tag))
        return;
    BtnRecord->setProperty("Tag", 1 - tag);
    if (tag == 0) {
        ShowRecordingState(true);
        return;
    }
    // Must precede GoTo: it enables both arrow buttons, and PageChanged then disables Next again
    // if the last page is reached.
    ShowRecordingState(false);
    GoTo(page + 1);
    // A recording into a file needs no saving: the save page is passed over.
    if (ReadIntFromFile(ConfigFileName(), "Default", "FileType", 0) > 0)
        GoTo(page + 1);
}

// Moves on only after a successful save; otherwise the page stays for another try.
void TArvWizardForm::BtnSaveClick()
{
    if (Action(TArvWizardAction::SaveAs, 0))
        GoTo(page + 1);
}

void TArvWizardForm::showEvent(QShowEvent* aEvent)
{
    QWidget::showEvent(aEvent);
    BtnNext->setFocus();
}

void TArvWizardForm::paintEvent(QPaintEvent* aEvent)
{
    QPainter canvas(this);
    PaintGreyGradient(canvas, width(), height(), 221, 255);
    QWidget::paintEvent(aEvent);
}

// The actions are called directly here, not posted, because the handler is cleared below and the
// form is about to be destroyed. They are sent whichever page is showing.
void TArvWizardForm::closeEvent(QCloseEvent* aEvent)
{
    Action(TArvWizardAction::Mixer, 0);
    Action(TArvWizardAction::Monitoring, 0);
    if (OnClose)
        OnClose();
    // Page actions still waiting in the queue now find no handler and do nothing.
    OnAction = nullptr;
    aEvent->accept();
}
