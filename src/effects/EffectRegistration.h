#pragma once
// Hands the filter catalogue the makers of every effect of this library, so that the filter
// list, the effects rack and the recorder's live slots offer them. Called once at start, before
// any of them is used; calling it again changes nothing.
void RegisterEffects();
