#pragma once
// The editor's format and speed pages: a whole document converted to another rate, resolution
// or channel count, a record played at the wrong turntable speed brought back to its own, the
// document played as if it had another rate (its pitch held on request), a transposition by
// semitones and cents with undo, and the live preview of the speed page's choice. The
// conversions themselves are plain units; this helper moves values between the controls and
// them and runs them in the editor's frame.
#include <QString>

#include <chrono>
#include <memory>
#include <string>

class QGroupBox;
class QWidget;
class TIniFile;
class TSpeedPreviewPlayer;
class TSpeedPreviewSource;
class TEditorFrame;
class TWavTransposerBaseStereo;
struct TEditorControlEnables;

class TWavEditorFormatPages {
public:
    explicit TWavEditorFormatPages(TEditorFrame& aEditor);
    ~TWavEditorFormatPages();
    TWavEditorFormatPages(const TWavEditorFormatPages&) = delete;
    TWavEditorFormatPages& operator=(const TWavEditorFormatPages&) = delete;

    void BuildFormatPage();
    void BuildSpeedPage();
    // The [Editor] vinyl keys and the transposer's [Flags].
    void ReadSettings(const TIniFile& aIni);
    // The transposer choice and quality follow the settings record, changed elsewhere.
    void ApplyConfigAgain();
    // The source groups, the float box and the speed sheet follow the bound document.
    void FollowDocument();
    void EnableControls(const TEditorControlEnables& aEnables);
    // Entering the format or speed page.
    void PageEntered(bool aSpeedPage);

    bool PreviewRunning() const;
    // Releases the preview button: the preview stops and the controls come back.
    void StopSpeedPreview();

    // A mono document becomes stereo at its rate and resolution, as a format conversion chosen on
    // the format page; true when it is stereo afterwards.
    bool ConvertToStereo();

private:
    void rgDesBitsClick();
    void BtnFmtCvtStartClick();
    void BtnFmtVinylClick();
    void BtnFmtSpeedClick();
    // The speed sheet's rate label and the spin box's range follow the document's rate.
    void RefreshSpeedSheet();
    void BtnFmtPitchClick();
    void BtnFmtSpeedStartClick();
    void sedFmtSpeedSourceChange();
    void FmtSpeedTrackBarChange();
    void cbHoldPitchClick();
    void rgSrcVinylClick();
    void FmtPitchTrackBarChange();
    void FmtFinePitchTrackBarChange();
    void FmtCbFinePitchClick();
    void TransposerChoiceClick(int aMode);
    void FmtCbxTransposerQualityChange(int aIndex);
    // The radio buttons and the quality box show Mode and Quality.
    void ShowTransposerSettings(int aMode, int aQuality);
    // Writes the choice to the settings and tells the other editors.
    void StoreTransposerSettings(int aMode, int aQuality);
    void BtnFmtSpeedPreviewClick();

    // The visibility of the transposer choice on the speed and pitch sheets.
    void ShowTransposerChoice();
    void ShowSpeedLabel(double aPercent);
    // The preview goes on with the changed settings from where it is.
    void RestartRequest();

    void ConvertFormat();
    void ConvertVinylSpeed();
    void ConvertSpeed();
    void ConvertPitch();
    // Asks "QueryCanNotUndo1"; true to go on.
    bool ConfirmResample();
    // The frame around a resampling conversion: the question, the undo store cleared, the run,
    // and the document, view and main window told of what changed. Run answers Done, Cancelled
    // or Failed, and whether the format changed.
    template <class TRun>
    void RunResampling(const char* aCaptionKey, TRun&& aRun);
    void DocumentChanged(bool aFormatChanged);
    void EndConversion(std::chrono::steady_clock::time_point aStarted);

    int TransposerMode() const;
    int QualityIndex() const;
    std::unique_ptr<TWavTransposerBaseStereo> NewTransposer(int aQuality, double aRatio) const;
    int SpeedSource() const;
    int PitchCents() const;
    std::unique_ptr<TSpeedPreviewSource> NewPreviewSource(int64_t aPosition) const;
    void StartSpeedPreview();
    void PreviewFailed(const std::string& aReason);

    TEditorFrame& editor;
    std::unique_ptr<TSpeedPreviewPlayer> preview;
    bool settingsLoaded = false;
    bool speedSourceQuiet = false;   // the spin box is being set from the track bar
    bool speedBarQuiet = false;      // the track bar is being set from the spin box
    int speedSheetRefresh = 0;       // pgcSpeed's tag: 1 after a format conversion, 2 to show the speed sheet
    int qualityIndex = 0;            // the quality box's remembered index
};
