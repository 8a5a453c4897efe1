// Defines one global integer, set to zero, and nothing else.
int arvDummyF = 0;
