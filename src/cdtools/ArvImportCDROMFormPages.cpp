/*
 * Decides the wizard's page changes from the state passed in, without keeping any of its own. The
 * caller carries out the returned step and passes fresh state next time.
 */
#include "cdtools/ArvImportCDROMFormPages.h"

namespace {

TImportCDROMStep GoTo(int aPage) { return {TImportCDROMStep::TKind::Go, aPage}; }

}   // namespace

TImportCDROMStep ImportCDROMNext(const TImportCDROMFlowState& aState)
{
    // Tested before RequestRunning, so the last page can close while a request runs.
    if (aState.Page == pgOptions)
        return {TImportCDROMStep::TKind::Close, aState.Page};
    if (aState.RequestRunning)
        return {};
    switch (aState.Page) {
    case pgSelectDrive:
        // An uncounted disc, -1, is treated like an empty one.
        return aState.TrackCount >= 1 ? GoTo(pgServer)
                                      : TImportCDROMStep{TImportCDROMStep::TKind::NoTracks, aState.Page};
    case pgServer:
        return aState.Matches ? TImportCDROMStep{TImportCDROMStep::TKind::ReadMatch, pgResults} : GoTo(pgTrackFormat);
    case pgSelectMode:
        return GoTo(aState.OneTrack ? pgOptions : pgSelectTrack);
    default:
        return GoTo(aState.Page + 1);
    }
}

TImportCDROMStep ImportCDROMPrev(const TImportCDROMFlowState& aState)
{
    if (aState.RequestRunning || !ImportCDROMPrevOffered(aState.Page))
        return {};
    // Mirrors the pages Next skips: no results without matches, no track selection for one track.
    if (aState.Page == pgTrackFormat && !aState.Matches)
        return GoTo(pgServer);
    if (aState.Page == pgOptions && aState.OneTrack)
        return GoTo(pgSelectMode);
    return GoTo(aState.Page - 1);
}

bool ImportCDROMPrevOffered(int aPage) { return aPage >= pgServer && aPage < ImportCDROMPageCount; }
