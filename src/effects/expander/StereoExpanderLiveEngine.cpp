/*
 * Runs the expander block by block; a newly handed-over slider position takes effect between
 * blocks, not inside one.
 */
#include "effects/expander/StereoExpanderLiveEngine.h"

TStereoExpanderLiveEngine::TStereoExpanderLiveEngine(int aPosition) : TSettingsLiveEngine(aPosition)
{
    expander.SetPosition(aPosition);
}

void TStereoExpanderLiveEngine::ProcessBlock(std::span<TStereoSample> aFrames)
{
    if (const int* fresh = FreshSettings())
        expander.SetPosition(*fresh);
    expander.ProcessBlock(aFrames);
}
