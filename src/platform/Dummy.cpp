// Defines one global integer, set to zero, and no functions.
int arvDummyP = 0;
