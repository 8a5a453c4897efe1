#pragma once
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include <functional>
#include <map>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

// The program's web-browser control: shows local pages and static HTML fetched over http or
// https (no scripts, no plug-ins, no pictures from the network), with its own history, stop,
// refresh and printing. Links go through a policy that decides what is shown here, what the
// desktop's browser opens and what is refused; nothing is ever started as a program.
class TWebBrowserControl : public QTextBrowser {
    Q_OBJECT
public:
    enum class TLinkAction { Show, OpenOutside, Refuse };
    // Decides for an address, given the page it is reached from (empty when typed or set by code).
    using TLinkPolicy = std::function<TLinkAction(const QUrl& aTarget, const QUrl& aFrom)>;

    explicit TWebBrowserControl(QWidget* aOwner);
    ~TWebBrowserControl() override;

    void SetLinkPolicy(TLinkPolicy aPolicy) { linkPolicy = std::move(aPolicy); }
    // Starts going to the address; false when the policy refuses it (NavigateError follows).
    bool Navigate(const QUrl& aUrl);
    void GoBack();
    void GoForward();
    // Ends a page that is still loading; what is on display stays.
    void Stop();
    void Refresh();
    // The scheme of the addresses of pages made by the program.
    static QString GeneratedScheme() { return QStringLiteral("aurivestra"); }
    // A page made by the program, shown under its address (a scheme of the program's own).
    void SetGeneratedPage(const QUrl& aAddress, const QString& aHtml);

    QUrl LocationURL() const { return historyPos >= 0 ? history[size_t(historyPos)] : QUrl(); }
    bool Busy() const { return !reply.isNull(); }
    const std::vector<QUrl>& History() const { return history; }

    // The default policy: http and https are shown; a local page only when typed or reached
    // from a local page; everything else is refused.
    static TLinkAction DefaultLinkPolicy(const QUrl& aTarget, const QUrl& aFrom);

signals:
    void StatusTextChange(const QString& aText);
    // Bytes received of the expected total; -1 when loading ends.
    void ProgressChange(qint64 aProgress, qint64 aProgressMax);
    void NavigateComplete(const QUrl& aAddress);
    // The page on display, the history and the address are left as they were.
    void NavigateError(const QUrl& aAddress, const QString& aReason);

protected:
    // Pictures and style sheets only from local files of a local page.
    QVariant loadResource(int aType, const QUrl& aName) override;

private:
    // Where a finished load goes in the history: a new entry, or a move to an existing one.
    struct TTarget {
        QUrl Url;
        int HistoryIndex = -1;   // -1: append after the current entry
    };
    void Start(const TTarget& aTarget);
    void LoadLocal(const TTarget& aTarget);
    void ShowText(const QUrl& aAddress, const QString& aText, bool aHtml);
    void RemoteFinished(QNetworkReply* aReply, const TTarget& aTarget);
    void Completed(const TTarget& aTarget);
    void LinkClicked(const QUrl& aLink);

    std::map<QString, QString> generatedPages;   // address without fragment -> page
    TLinkPolicy linkPolicy = DefaultLinkPolicy;
    QNetworkAccessManager* network = nullptr;
    QPointer<QNetworkReply> reply;
    std::vector<QUrl> history;
    int historyPos = -1;
    bool remotePage = false;   // what is on display came over the network
};

// The print dialog, then the page of the browser on the chosen printer.
void PrintWithDialog(QTextBrowser* aBrowser);
