#pragma once
// The only way an editor reaches the main window: optional callbacks, set by the main window
// when it creates the editor. An editor without a callback assigned simply skips it.
#include <cstdint>
#include <functional>
#include <vector>

class TTrackSplit;
class TWavEditor;

struct TEditorCallbacks {
    using TNotify = std::function<void(TWavEditor& aSender)>;

    TNotify OnEditorClose;
    std::function<void(TWavEditor& aSender, int aChannel, bool aSelected)> OnChannelSelectChanged;
    std::function<void(TWavEditor& aSender, int64_t aPosition)> OnPositionChanged;
    TNotify OnLengthChanged;
    std::function<void(TWavEditor& aSender, bool aEnabled)> OnBusyChanged;
    TNotify OnBeginLongOperation;
    TNotify OnEndLongOperation;
    TNotify OnTrackProcessorOpened;
    TNotify OnTrackProcessorClosed;
    TNotify OnEditorActivated;
    TNotify OnStopPlayback;
    TNotify OnStartPlayback;
    // Cancel: the close is refused; KeepChanges false: the changes are dropped unsaved.
    std::function<void(TWavEditor& aSender, bool& aCancel, bool& aKeepChanges)> OnQuerySave;
    std::function<void(TWavEditor& aSender, bool& aSuccess)> OnSave;
    std::function<void(TWavEditor& aSender, bool aStereoDocuments, bool aMonoDiff)> OnSplitChannels;
    std::function<void(TWavEditor& aSender, TTrackSplit& aTracks)> OnSplitTracks;
    TNotify OnUpdateMainControls;
    TNotify OnFormatChanged;
    TNotify OnSaveDocument;
    TNotify OnSaveDocumentAs;
    TNotify OnReleaseAll;
    TNotify OnColorsChanged;
    TNotify OnSettingsChanged;
    // The settings dialog on its editor page, every other page locked.
    TNotify OnShowSettings;
    // The other open editors, whose selections can be inserted or laid over.
    std::function<std::vector<TWavEditor*>(const TWavEditor& aSender)> OnOtherEditors;
};
