#pragma once
// HTTP streams in the main window: the File menu's command that opens one, the panel at the
// bottom that shows how far it has arrived (with its cancel button), and the housekeeping that
// lets the document follow the stream while it grows.

#include <QObject>
#include <QString>

class QBoxLayout;
class QLabel;
class QProgressBar;
class QWidget;
class TMainDocuments;
class TMainPlayback;
class TMainWindowLink;
class TWavLoadStream;

// An address the stream reader can fetch: http:// or https://, a server, and nothing but the
// characters a web address is written in (no blank or control character).
bool HttpStreamAddressAccepted(const QString& aUrl);

class TMainStream : public QObject {
public:
    // The panel goes at the end of Column, in Parent, hidden until a stream arrives.
    TMainStream(TMainWindowLink& aWindow, TMainDocuments& aDocuments, TMainPlayback& aPlayback, QWidget* aParent,
                QBoxLayout* aColumn);

    // Asks for an address (the last one offered again) and opens it as the current document.
    void MnuFileOpenHttpClick();
    // Housekeeping: the document takes the stream's length, format and size so far, the panel
    // its progress and rate; once the stream is in (or has ended early, which is said), streaming
    // ends and the panel hides.
    void TmrCheckTimer();

private:
    void BtnCancelLoadingStreamClick();
    // The current document's stream while it still counts as arriving; null otherwise.
    TWavLoadStream* LoadingStream() const;
    // The stream ended before it was complete: what arrived stays, unless nothing did.
    void ReportEarlyEnd(const TWavLoadStream& aStream);

    TMainWindowLink& window;
    TMainDocuments& documents;
    TMainPlayback& playback;
    QWidget* wavLoadStreamProgressPanel;
    QProgressBar* wavLoadStreamProgressGauge;
    QLabel* wavLoadStreamBitrateLabel;
};
