// Help on each window of the batch element finds its section of the batch help page, in German
// and in English, and the section says something.
#include "trackprocessor/batch/ArvTrackProcessorBatchApply.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchDlgCopySongInfo.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchElement.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchNoTracks.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchPreview.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchProcess.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchScan.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTemplateForm.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrack.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormEdit.h"

#include "foundation/ArvCfg.h"
#include "help/HtmlHelpContext.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Follows the help lookup from end to end: a window's object name is the key, the context file
// turns it into a page and anchor, and the page must hold that anchor with text under its heading.
// Renaming a window, a key or an anchor on one side only breaks the chain.
TEST(BatchHelp, EveryWindowHasItsSection)
{
    // The windows are built without a parent and only asked for their object names, so the keys
    // below come from the real forms instead of copied strings.
    const TTrackProcessorBatchProcessForm run(nullptr);
    const TTrackProcessorBatchPreviewForm preview(nullptr);
    const TTrackProcessorBatchTrack track(nullptr);
    const TCopySongInfoDialog copy(nullptr);
    const TApplySettingsForm apply(nullptr);
    const TTrackProcessorBatchNoTracksForm noTracks(nullptr);
    const TTrackProcessorBatchTemplateForm templates(nullptr);
    const TTrackProcessorBatchWaveFormEditor trackEditor(nullptr);
    const TTrackProcessorBatchScanForm scan(nullptr);
    const TTrackProcessorBatchElement element(nullptr);
    // TemplateNamePrompt is written out because no window built here supplies it; it shares the
    // template section with the template form. A new window with help needs its own entry here, or
    // this test won't cover it.
    const std::vector<std::pair<QString, std::string>> keys{{run.objectName(), "batchrun"},
                                                            {preview.objectName(), "preview"},
                                                            {track.objectName(), "track"},
                                                            {copy.objectName(), "copysonginfo"},
                                                            {apply.objectName(), "applysettings"},
                                                            {noTracks.objectName(), "notracks"},
                                                            {templates.objectName(), "template"},
                                                            {"TemplateNamePrompt", "template"},
                                                            {trackEditor.objectName(), "trackeditor"},
                                                            {scan.objectName(), "trackscan"},
                                                            {element.objectName(), "element"}};
    for (const char* folder : {"Help00/", "Help01/"}) {
        // The folder name is appended directly, so GetProgramFolder has to end with a path
        // separator.
        const QString base = QString::fromStdString(GetProgramFolder()) + folder;
        const THelpContextFiles context(base + "helpcontext.hcx", base + "no-user-file.hcx");
        const std::string html = ReadFileBytes((base + "trackprocessorbatch.htm").toStdString());
        for (const auto& [key, anchor] : keys) {
            // A wrong mapping is recorded and the loop goes on, so one run can show several bad
            // keys.
            EXPECT_EQ(context.Page(key).toStdString(), "trackprocessorbatch.htm#" + anchor)
                << folder << key.toStdString();
            // The closing quote is part of the search, so "track" cannot match the "trackscan" or
            // "trackeditor" anchors. A missing anchor ends the test, since the next search starts
            // from this position.
            const size_t at = html.find("<a name=\"" + anchor + "\"></a>");
            ASSERT_NE(at, std::string::npos) << folder << anchor;
            // Adding 5, the length of the closing heading tag, gives the position just behind the
            // first heading that ends after the anchor.
            const size_t text = html.find("</h2>", at) + 5;
            // The paragraph must follow the heading after exactly one line feed; a blank line, a
            // carriage return or another element in between fails the comparison.
            EXPECT_EQ(html.compare(text, 4, "\n<p>"), 0) << folder << anchor;
        }
    }
}

}   // namespace
