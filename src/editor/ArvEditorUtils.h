#pragma once
// An amplitude 0..32767 shown in a spin edit as percent or as dB. The amplitude itself is kept
// with the edit (its "Tag" property), so that switching the mode loses nothing.
class TVclxSpinEdit;

enum TVolumeMode { volPercent, volDB };

// Amplitude >= 0 is kept first; -1 shows the kept one in the new mode.
void SetVolumeSpinEdit(TVclxSpinEdit& aEdit, TVolumeMode aMode, int aAmplitude);
// The amplitude of the shown value, kept with the edit and returned.
int GetVolumeSpinEdit(TVclxSpinEdit& aEdit, TVolumeMode aMode);
// The amplitude of a value shown in the mode, limited to -32767 .. 32767.
int VolumeOfShown(int aValue, TVolumeMode aMode);
// The amplitude last kept with the edit (0 when none was).
int VolumeSpinEditTag(const TVclxSpinEdit& aEdit);
