#pragma once
// The settings dialog's filter page: the filter catalogue, embedded on first entry, for setting
// up filters without a document. It works on an empty stereo document of 16 bits at 44.1 kHz and
// offers neither apply nor preview.
#include "samplestore/WavTmpDocument.h"

#include <QWidget>

class TDlgFilter;
struct TCfg;

class TSetupFilterPage : public QWidget {
    Q_OBJECT
public:
    // Copy: the dialog's settings copy; the catalogue keeps its own settings.
    TSetupFilterPage(TCfg& aCopy, QWidget* aParent);

    // Nothing to fill: the catalogue reads what it needs when it is embedded.
    void Fill() {}
    // The page became the active tab: the catalogue is embedded the first time.
    void Entered();
    // Before another audio page is chosen: a filter being set up is given up.
    void Leaving();
    // The dialog closes: the catalogue goes.
    void Closing();

    TDlgFilter* Catalogue() const { return catalogue; }
    const TWav& Document() const { return document; }

    QWidget* AudioFilterPanel;

private:
    TWav document;
    TDlgFilter* catalogue = nullptr;
};
