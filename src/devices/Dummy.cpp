// Defines one writable global integer, starting at zero; its external linkage means no other
// linked source may define the same name.
int arvDummyD = 0;
