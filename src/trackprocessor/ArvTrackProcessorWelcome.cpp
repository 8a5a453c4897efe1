// The start-method forms share one layout: a picture, the wizard's caption, what to choose, and
// per choice a button with its caption and a hint that tells what follows.
#include "trackprocessor/ArvTrackProcessorWelcome.h"

#include "controls/DrawingRoutines.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <array>
#include <string>

namespace {

// One row of texts and keys per form. Choices is the number of buttons built and so also the
// highest digit a key press can choose.
struct TWelcomeForm {
    const char* Name;
    const char* Caption;
    const char* Selection;
    int Choices;
    const char* Table;   // the table's two digits in the choices' caption and hint keys
};
// Indexed by the value of TTrackProcessorWelcomeKind, so the rows must keep the enum's order.
// Table and the choice's number complete the text keys: choice 2 of Welcome3 reads itmSelect022
// and HintMethod022.
constexpr std::array<TWelcomeForm, 4> WelcomeForms{{
    {"TrackProcessorWelcome", "#CaptionWelcome", "#CapSelection", 2, "00"},
    {"TrackProcessorWelcome2", "#CaptionWelcome2", "#CapSelection2", 3, "01"},
    {"TrackProcessorWelcome3", "#CaptionWelcome3", "#CapSelection3", 2, "02"},
    {"TrackProcessorWelcome4", "#CaptionWelcome4", "#CapSelection4", 2, "03"},
}};

constexpr int ButtonSize = 40;
constexpr int HintIndent = 10;   // a choice's hint label is Label + (10 + i)

}   // namespace

TTrackProcessorWelcome::TTrackProcessorWelcome(TTrackProcessorWelcomeKind aKind, QWidget* aOwner)
    : QDialog(aOwner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    const TWelcomeForm& form = WelcomeForms[size_t(aKind)];
    setObjectName(form.Name);
    setWindowTitle(form.Caption);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto* column = new QVBoxLayout(this);
    Image1 = NamedComponent(new QLabel(this), "Image1");
    column->addWidget(Image1);
    ShowProgramPicture(Image1, "top.jpg");
    WizardCaptionLabel = NamedComponent(new QLabel("#WizardCaption", this), "WizardCaptionLabel");
    QFont bold = WizardCaptionLabel->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 4);
    WizardCaptionLabel->setFont(bold);
    column->addWidget(WizardCaptionLabel);
    SelectionLabel = NamedComponent(new QLabel(form.Selection, this), "SelectionLabel");
    column->addWidget(SelectionLabel);

    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    TTxtRscAdapter texts(this, "arvtrackprocessor.txr");
    for (int i = 1; i <= form.Choices; ++i) {
        const std::string n = std::to_string(i);
        auto* button = new TVclxToolBarButton(this);
        button->setObjectName(QString::fromStdString("BitBtn" + n));
        button->setText(QString::fromStdString(n));
        button->setFixedSize(ButtonSize, ButtonSize);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setProperty("Tag", i);
        // The focused button gets a key press before the dialog does, so the digits are caught at
        // each button.
        button->installEventFilter(this);
        connect(button, &QAbstractButton::clicked, this, [this, i] { Choose(i); });
        auto* caption = new QLabel(texts.Text(std::string("itmSelect") + form.Table + n), this);
        caption->setObjectName(QString::fromStdString("Label" + n));
        QFont strong = caption->font();
        strong.setBold(true);
        caption->setFont(strong);
        auto* hint = new QLabel(texts.Text(std::string("HintMethod") + form.Table + n), this);
        hint->setObjectName(QString("Label%1").arg(HintIndent + i));
        hint->setWordWrap(true);
        // Choice i takes rows 2i and 2i + 1: choice 1 has its caption in row 2 and its hint in row
        // 3, with the button spanning both. Rows 0 and 1 stay empty.
        grid->addWidget(button, 2 * i, 0, 2, 1, Qt::AlignTop);
        grid->addWidget(caption, 2 * i, 1);
        grid->addWidget(hint, 2 * i + 1, 1);
        Buttons.push_back(button);
    }
    // Comes after the loop so that the buttons and labels exist when the form is handed over.
    TranslateComponent(texts, this, true);
    // Needs at least one button; each row of WelcomeForms has two or more choices. The focus also
    // makes the digit keys work at once.
    Buttons.front()->setFocus();
}

// Choice is set before accept ends the modal loop, because AskTrackProcessorWelcome reads it as
// soon as exec returns.
void TTrackProcessorWelcome::Choose(int aChoice)
{
    Choice = aChoice;
    accept();
}

bool TTrackProcessorWelcome::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    // The digit of a choice on a focused button chooses it; other digits do nothing.
    if (aEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(aEvent)->key();
        if (key >= Qt::Key_1 && key <= Qt::Key_9) {
            if (const int choice = key - Qt::Key_0; choice <= int(Buttons.size()))
                Choose(choice);
            // A digit beyond the last button is swallowed too: 3 on a form with two choices ends
            // here. 0 lies outside the range and goes on to the dialog.
            return true;
        }
    }
    return QDialog::eventFilter(aWatched, aEvent);
}

int AskTrackProcessorWelcome(TTrackProcessorWelcomeKind aKind, QWidget* aOwner)
{
    TTrackProcessorWelcome form(aKind, aOwner);
    // Closing the form or pressing Escape rejects it, which gives the 0 that ChooseStartMethod
    // takes as giving up.
    return form.exec() == QDialog::Accepted ? form.Choice : 0;
}

// Each answer decides which form is asked next, so a form off the chosen path is not shown. The
// answers 1, 1, 2 lead to method 3, the answers 1, 3 to method 4 and 2, 2 to method 6. A 0 or an
// unlisted number at any step ends the chain with no method.
std::optional<int> ChooseStartMethod(const std::function<int(TTrackProcessorWelcomeKind)>& aAsk)
{
    using enum TTrackProcessorWelcomeKind;
    switch (aAsk(Welcome)) {
    case 1:
        switch (aAsk(Welcome2)) {
        case 1:
            switch (aAsk(Welcome3)) {
            case 1:
                return 1;   // load or append source files, then scan
            case 2:
                return 3;   // every file is a track
            }
            return std::nullopt;
        case 2:
            return 2;   // a saved session
        case 3:
            return 4;   // the session list
        }
        return std::nullopt;
    case 2:
        switch (aAsk(Welcome4)) {
        case 1:
            return 5;   // a new batch
        case 2:
            return 6;   // a saved batch
        }
        return std::nullopt;
    }
    return std::nullopt;
}
