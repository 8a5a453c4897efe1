/*
 * Puts a web page on a given panel, or a framed notice with a button when the browser control is
 * switched off or does not accept the address. Two flags held for the whole process steer this:
 * one decides whether the browser is tried, the other limits the warning box to one showing. The
 * browser is tried first and the notice is built when that attempt yields null, so the panel is
 * filled once either way.
 */
#include "help/ArvWebBrowser.h"

#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "foundation/ArvCfg.h"
#include "help/WebBrowserControl.h"

#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

namespace {

bool webBrowserAllowed = true;
bool activeXWarningPending = true;

// The single child that fills panel.
void FillPanel(QWidget* aPanel, QWidget* aChild)
{
    // The layout installs itself on the panel, and a widget holds one layout at a time, so the
    // panel must come without one.
    auto* layout = new QVBoxLayout(aPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(aChild);
}

}   // namespace

bool WebBrowserAllowed() { return webBrowserAllowed; }

void SetWebBrowserAllowed(bool aValue) { webBrowserAllowed = aValue; }

bool ActiveXWarningPending() { return activeXWarningPending; }

QWidget* CreateWebBrowserOnPanel(QWidget* aPanel, const QString& aUrl, const QString& aWarningCaption,
                                 const QString& aText1, const QString& aText2, const QString& aText3)
{
    // Without a parent the control belongs to the unique_ptr: when Navigate fails it is deleted on
    // return and the panel is still untouched, ready for the fallback.
    auto browser = std::make_unique<TWebBrowserControl>(nullptr);
    browser->setObjectName(QStringLiteral("WebBrowser"));
    if (browser->Navigate(QUrl::fromUserInput(aUrl))) {
        TWebBrowserControl* shown = browser.release();
        FillPanel(aPanel, shown);
        shown->show();
        return shown;
    }
    if (activeXWarningPending) {
        // Cleared before the box opens, since the modal box runs an event loop in which another
        // call could get here.
        activeXWarningPending = false;
        QMessageBox::warning(aPanel, aWarningCaption, aText1 + "\n" + aText2 + "\n\n" + aText3);
    }
    return nullptr;
}

QWidget* CreateWebPanel(QWidget* aPanel, const QString& aUrl, const std::function<void()>& aOnClick)
{
    const TTxtRsc texts(GetAppLanguage(), GetProgramFolder() + "arvgeneral.txr");
    const auto text = [&texts](const char* aKey) { return TxtRscToQString(texts.GetText(aKey)); };
    const QString missing = text("ErrorActiveXWebBrowser");
    if (webBrowserAllowed) {
        if (QWidget* browser = CreateWebBrowserOnPanel(aPanel, aUrl, missing, text("ErrorActiveXtext1"),
                                                       text("ErrorActiveXtext2"), text("ErrorActiveXtext3")))
            return browser;
    }
    auto* panel = NamedComponent(new QFrame(aPanel), "WebPanel");
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    QFont font(QStringLiteral("Arial"), 10);
    font.setBold(true);
    panel->setFont(font);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* caption = NamedComponent(new QLabel(missing, panel), "WebPanelCaption");
    caption->setAlignment(Qt::AlignCenter);
    caption->setWordWrap(true);
    layout->addWidget(caption, 1);
    auto* button = NamedComponent(new TVclxButton(panel), "WebPanelButton");
    button->setText(aUrl.toLower());
    // An empty function would throw when called, so it is not connected. The panel as context ends
    // the connection together with the panel.
    if (aOnClick)
        QObject::connect(button, &QPushButton::clicked, panel, [aOnClick] { aOnClick(); });
    layout->addWidget(button);
    FillPanel(aPanel, panel);
    panel->show();
    return panel;
}
