/*
 * Collects URLs of the given schemes in Urls instead of letting the desktop open them, for as long
 * as the object lives.
 */
#include "support/OutsideUrls.h"

#include <QDesktopServices>

TOutsideUrls::TOutsideUrls(QStringList aSchemes) : schemes(std::move(aSchemes))
{
    for (const QString& scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, this, "Open");
}

TOutsideUrls::~TOutsideUrls()
{
    for (const QString& scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void TOutsideUrls::Open(const QUrl& aUrl) { Urls.append(aUrl); }
