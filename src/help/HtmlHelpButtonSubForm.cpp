/*
 * Builds a small frameless tool window with a column of icon buttons and reports which one was
 * chosen. A click or Escape reaches OnSelect first and OnCloseNotify after it, so the owner hears
 * the choice before the closing. The window deletes itself on closing, so a plain pointer to it
 * does not stay valid.
 */
#include "help/HtmlHelpButtonSubForm.h"

#include "controls/NamedComponent.h"
#include "controls/VclxToolBarButton.h"
#include "help/HtmlHelpTranslate.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QVBoxLayout>

THelpButtonSubForm::THelpButtonSubForm(QWidget* aParent, int aLanguage, bool aHasCloseButton)
    : QWidget(aParent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("HelpButtonSubForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    const auto button = [this, layout](const char* aName, const char* aHint, QStyle::StandardPixmap aGlyph,
                                       TChoice aChoice) {
        auto* b = NamedComponent(new TVclxToolBarButton(this), aName);
        b->setToolTip(QString::fromLatin1(aHint));
        b->SetGlyph(style()->standardIcon(aGlyph).pixmap(16, 16).toImage());
        b->setFixedSize(28, 28);
        layout->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, aChoice] { Select(aChoice); });
        return b;
    };
    BtnHelpContent = button("BtnHelpContent", "#HintBtnHelpContent", QStyle::SP_DialogHelpButton, Content);
    BtnHelpWindow = button("BtnHelpWindow", "#HintBtnHelpWindow", QStyle::SP_TitleBarNormalButton, Window);
    BtnHelpCtrl = button("BtnHelpCtrl", "#HintBtnHelpCtrl", QStyle::SP_TitleBarContextHelpButton, Control);
    BtnHelpExit = button("BtnHelpExit", "#HintBtnHelpExit", QStyle::SP_TitleBarCloseButton, Exit);
    BtnHelpExit->setVisible(aHasCloseButton);
    const auto texts = HtmlHelp::CreateHelpTexts(aLanguage);
    // The hints set above are still keys such as "#HintBtnHelpExit", so the buttons must exist
    // before this runs.
    HtmlHelp::TranslateHelpComponent(*texts, this, true);
    // Comes last, since a hidden exit button takes no room in the layout.
    adjustSize();
}

// The close is queued before OnSelect runs, so it also takes place when OnSelect starts an event
// loop of its own.
void THelpButtonSubForm::Select(TChoice aChoice)
{
    // Closing waits until the click that chose has finished.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    if (OnSelect)
        OnSelect(aChoice);
}

void THelpButtonSubForm::keyPressEvent(QKeyEvent* aEvent)
{
    if (aEvent->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(aEvent);
        return;
    }
    // None tells the owner that the menu was left without a choice.
    if (OnSelect)
        OnSelect(None);
    close();
}

void THelpButtonSubForm::closeEvent(QCloseEvent* aEvent)
{
    QWidget::closeEvent(aEvent);
    if (OnCloseNotify)
        OnCloseNotify();
}
