#pragma once
#include <QString>

#include <functional>

class QWidget;

// Pages inside other windows (the about box's news, contact and package pages): a web-browser
// control on a panel, or a text panel with a link-like button when that control is switched
// off or cannot show the page.

// True until the command line's -X switches the web-browser control off.
bool WebBrowserAllowed();
void SetWebBrowserAllowed(bool aValue);
// True until the warning about the missing web-browser control has been shown once.
bool ActiveXWarningPending();

// A web-browser control filling panel, showing url; none when that fails, and then, the first
// time in the run, a warning box with warningCaption and the three texts.
QWidget* CreateWebBrowserOnPanel(QWidget* aPanel, const QString& aUrl, const QString& aWarningCaption,
                                 const QString& aText1, const QString& aText2, const QString& aText3);
// The web-browser control when it is allowed and works, else the fallback panel: the text of
// ErrorActiveXWebBrowser above a button captioned with url in lower case, whose click calls
// onClick (when set). The texts come from "arvgeneral.txr" in the program's language.
QWidget* CreateWebPanel(QWidget* aPanel, const QString& aUrl, const std::function<void()>& aOnClick);
