/*
 * Fills a read-only list with the target name of each track, worked out from the current settings
 * and the chosen output format again at each showing, so that changes made on earlier pages are
 * picked up.
 */
#include "trackprocessor/ArvTrackProcessorReadyPage.h"

#include "audiofiles/ArvPluginManager.h"
#include "trackprocessor/ArvTrackProcessorNames.h"
#include "trackprocessor/ArvTrackProcessorSettings.h"
#include "trackprocessor/ArvTrackProcessorTrack.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <cstdio>

TTrackProcessorReadyPage::TTrackProcessorReadyPage(TTrackProcessorHost& aHost, QWidget* aParent)
    : TTrackProcessorPage(aHost, aParent)
{
    auto* layout = new QVBoxLayout(this);
    TargetFileMemo = new QPlainTextEdit(this);
    TargetFileMemo->setObjectName("TargetFileMemo");
    TargetFileMemo->setReadOnly(true);
    TargetFileMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(TargetFileMemo);
}

void TTrackProcessorReadyPage::PageShown()
{
    const TTrackProcessorSettings& settings = host.Settings();
    const std::string extension = SelectedOutputFormat(settings, CodecPluginManager()).Extension;
    QStringList lines;
    // Tracks count from 1, and the same number goes into the name and in front of it: track 7 gets
    // "0007 ", and past 9999 the number just grows wider.
    for (int i = 1; i <= host.Tracks().Count(); ++i) {
        char index[16];
        std::snprintf(index, sizeof index, "%04d ", i);
        lines << QString::fromStdString(index + TrackTargetFile(settings, *host.Tracks().Track(i), i, extension));
    }
    TargetFileMemo->setPlainText(lines.join('\n'));
}
