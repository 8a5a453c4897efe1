#pragma once
// Addresses the program hands to the desktop (QDesktopServices::openUrl), caught instead of opened.
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Takes every address of the given schemes while it lives.
class TOutsideUrls : public QObject {
    Q_OBJECT
public:
    explicit TOutsideUrls(QStringList aSchemes);
    ~TOutsideUrls() override;

    QList<QUrl> Urls;

public slots:
    void Open(const QUrl& aUrl);

private:
    QStringList schemes;
};
