/*
 * Builds a frameless pop-up with a question, OK and Cancel, and closes it as soon as the user
 * turns elsewhere. ShowApplySettings creates, translates, places and activates it, then returns
 * while it is still open. The buttons, Esc, a loss of activation and a mouse press in another
 * window all end in close(); the mouse presses are seen through an event filter on the whole
 * application, which is in place only while the pop-up is shown. OK alone runs the callback.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchApply.h"

#include "controls/WindowOnScreen.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchLayout.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

TApplySettingsForm::TApplySettingsForm(QWidget* aOwner) : QWidget(aOwner, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ApplySettingsForm"));
    // Qt deletes the form through deleteLater(), so a handler that calls close() may still finish.
    // A pointer from ShowApplySettings must not be used once the form has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
    setPalette(colours);
    InfoLabel = NamedComponent(new QLabel(QStringLiteral("#ApplySettingsToAllFiles"), this), "InfoLabel");
    InfoLabel->setWordWrap(true);
    BtnOk = NamedComponent(new QPushButton(QStringLiteral("#Ok"), this), "BtnOk");
    BtnCancel = NamedComponent(new QPushButton(QStringLiteral("#Cancel"), this), "BtnCancel");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(InfoLabel);
    layout->addLayout(ButtonRow({BtnOk, BtnCancel}));
    connect(BtnOk, &QPushButton::clicked, this, &TApplySettingsForm::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QWidget::close);
}

void TApplySettingsForm::BtnOkClick()
{
    // Closed first: the callback may open windows of its own, which would take the focus.
    const std::function<void()> apply = std::move(OnApply);
    close();
    if (apply)
        apply();
}

void TApplySettingsForm::changeEvent(QEvent* aEvent)
{
    QWidget::changeEvent(aEvent);
    // Hiding a window can deactivate it too; isVisible() keeps that from leading to a second
    // close().
    if (aEvent->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        close();
}

void TApplySettingsForm::showEvent(QShowEvent* aEvent)
{
    QWidget::showEvent(aEvent);
    qApp->installEventFilter(this);
}

void TApplySettingsForm::hideEvent(QHideEvent* aEvent)
{
    qApp->removeEventFilter(this);
    QWidget::hideEvent(aEvent);
}

bool TApplySettingsForm::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    // A click on any other window takes the focus from the pop-up, whether or not the window
    // system says so.
    if (aEvent->type() == QEvent::MouseButtonPress)
        if (const auto* widget = qobject_cast<const QWidget*>(aWatched); widget && widget->window() != this)
            close();
    return QWidget::eventFilter(aWatched, aEvent);
}

void TApplySettingsForm::keyPressEvent(QKeyEvent* aEvent)
{
    if (aEvent->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(aEvent);
}

TApplySettingsForm* ShowApplySettings(QWidget* aOwner, const TTxtRscAbstract& aTexts, const QPoint& aPoint,
                                      const std::optional<QString>& aText, std::function<void()> aOnApply)
{
    auto* form = new TApplySettingsForm(aOwner);
    TranslateComponent(aTexts, form, true);
    if (aText)
        form->InfoLabel->setText(*aText);
    form->OnApply = std::move(aOnApply);
    // Sized after the translation and the optional replacement text, because both change the space
    // needed, and before the placing, which has to fit the final size on the screen.
    form->adjustSize();
    PlaceWindowOnScreen(*form, aPoint);
    form->show();
    form->activateWindow();
    form->BtnOk->setFocus();
    return form;
}
