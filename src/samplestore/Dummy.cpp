// Defines one integer with external linkage, zero at program start.
int arvDummyS = 0;
