/*
 * Shows a dialog with one button per task and keeps the chosen task as a command. A click only
 * notes the task's number and starts a short one-shot timer; when that runs out, the command is
 * set and the dialog accepted. The show-on-startup choice lives in the check box alone, and two
 * accessors read and set it.
 */
#include "mainwindow/ArvMainWizard.h"

#include "controls/DrawingRoutines.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int CloseDelayMs = 300;
constexpr int ButtonSize = 150;

struct TTask {
    const char* Caption;
    const char* Hint;
};
// The place in this table decides the command: entry n becomes number n + 1, which is later cast
// to TArvMainWizardCommand, so "#Recorder" is 2. A new order here must match that type.
constexpr std::array<TTask, 6> Tasks{{
    {"#Wizard", "#HintWizard"},
    {"#Recorder", "#HintRecorder"},
    {"#Track", "#HintTrack"},
    {"#Play", "#HintPlay"},
    {"#Edit", "#HintEdit"},
    {"#CDROM", "#HintCDROM"},
}};

}   // namespace

TArvMainWizardForm::TArvMainWizardForm(QWidget* aOwner)
    : QDialog(aOwner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ArvMainWizardForm"));
    setWindowTitle(QStringLiteral("#WizardCap"));
    auto* column = new QVBoxLayout(this);
    ImageTop = NamedComponent(new QLabel(this), "ImageTop");
    ShowProgramPicture(ImageTop, "wizard.jpg");
    column->addWidget(ImageTop);
    TitleLabel = NamedComponent(new QLabel(QStringLiteral("#WizardCap"), this), "TitleLabel");
    QFont bold = TitleLabel->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 4);
    TitleLabel->setFont(bold);
    column->addWidget(TitleLabel);
    auto* grid = new QGridLayout;
    CloseTimer = new QTimer(this);
    CloseTimer->setObjectName(QStringLiteral("CloseTimer"));
    CloseTimer->setSingleShot(true);
    CloseTimer->setInterval(CloseDelayMs);
    for (size_t n = 0; n < Buttons.size(); ++n) {
        auto* button = new QPushButton(Tasks[n].Caption, this);
        button->setObjectName(QString("VclxGlyphButton%1").arg(n + 1));
        button->setFixedSize(ButtonSize, ButtonSize / 2);
        button->setToolTip(Tasks[n].Hint);
        button->setProperty("Tag", int(n) + 1);
        connect(button, &QPushButton::clicked, this, [this, n] {
            // A second click before the 300 ms are over replaces the number and restarts the
            // timer, so the last click counts.
            chosen = int(n) + 1;
            CloseTimer->start();
        });
        // Three buttons to a row: n = 4 lands in row 1, column 1.
        grid->addWidget(button, int(n) / 3, int(n) % 3);
        Buttons[n] = button;
    }
    column->addLayout(grid);
    CheckBox1 = NamedComponent(new QCheckBox(QStringLiteral("#ShowWizardOnStartup"), this), "CheckBox1");
    column->addWidget(CheckBox1);
    connect(CloseTimer, &QTimer::timeout, this, [this] {
        command = TArvMainWizardCommand(chosen);
        accept();
    });
    texts = new TTxtRscAdapter(this, "arvmainwizard.txr");
}

bool TArvMainWizardForm::GetShowOnStartup() const { return CheckBox1->isChecked(); }

void TArvMainWizardForm::SetShowOnStartup(bool aValue) { CheckBox1->setChecked(aValue); }

void TArvMainWizardForm::paintEvent(QPaintEvent* aEvent)
{
    QPainter canvas(this);
    // The child widgets are painted after their parent, so they lie on top of the gradient.
    PaintGreyGradient(canvas, width(), height(), 221, 255);
    QDialog::paintEvent(aEvent);
}
