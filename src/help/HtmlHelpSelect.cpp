/*
 * Builds a pop-up of four buttons and hands the chosen one to a callback. Captions start as "#"
 * keys and become texts when the form is shown, so Language has to be set before that. Each click
 * goes through Choose, which closes the form and then calls the callback, if one is set.
 */
#include "help/HtmlHelpSelect.h"

#include "controls/NamedComponent.h"
#include "controls/VclxButton.h"
#include "help/HtmlHelpTranslate.h"

#include <QEvent>
#include <QVBoxLayout>

TArvHelpSelectForm::TArvHelpSelectForm(QWidget* aOwner) : QDialog(aOwner)
{
    setObjectName(QStringLiteral("ArvHelpSelectForm"));
    setWindowTitle(QStringLiteral("#HelpSelectCaption"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    const auto button = [this, layout](const char* aName, const char* aCaption) {
        auto* b = NamedComponent(new TVclxButton(this), aName);
        b->setText(QString::fromLatin1(aCaption));
        layout->addWidget(b);
        return b;
    };
    BtnWindow = button("BtnWindow", "#HelpContextWindow");
    BtnControl = button("BtnControl", "#HelpContextControl");
    BtnContent = button("BtnContent", "#HelpContent");
    BtnIndex = button("BtnIndex", "#HelpIndex");
    // Window and Modal are read at the click, not when the form is built; Window is null if that
    // widget has been destroyed meanwhile.
    connect(BtnWindow, &QPushButton::clicked, this, [this] {
        Choose([this] {
            if (OnWindowHelp)
                OnWindowHelp(Window, Modal);
        });
    });
    connect(BtnControl, &QPushButton::clicked, this, [this] {
        Choose([this] {
            if (OnControlHelp)
                OnControlHelp(Window, Modal);
        });
    });
    connect(BtnContent, &QPushButton::clicked, this, [this] {
        Choose([this] {
            if (OnContent)
                OnContent();
        });
    });
    connect(BtnIndex, &QPushButton::clicked, this, [this] {
        Choose([this] {
            if (OnIndex)
                OnIndex();
        });
    });
}

void TArvHelpSelectForm::showEvent(QShowEvent* aEvent)
{
    const auto texts = HtmlHelp::CreateHelpTexts(Language);
    HtmlHelp::TranslateHelpComponent(*texts, this, true);
    QDialog::showEvent(aEvent);
}

void TArvHelpSelectForm::changeEvent(QEvent* aEvent)
{
    QDialog::changeEvent(aEvent);
    // The visibility test keeps a form that Choose has already hidden from being rejected a second
    // time.
    if (aEvent->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        reject();
}

void TArvHelpSelectForm::Choose(const std::function<void()>& aAction)
{
    // Hiding comes first, so a window the action opens does not meet this stay-on-top form.
    reject();
    aAction();
}
