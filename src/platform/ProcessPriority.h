#pragma once
// The priority of the whole process, on the scale of [Default] Priority and PriorityAudio:
// 0 idle, 1 normal, 2 high, 3 real time (any other value means normal).
//
// It is the niceness of every thread of the process (threads started later inherit it from the
// thread that starts them). "Real time" is only the highest niceness step: a real-time scheduling
// class would let a busy window thread starve the rest of the machine, sound server included.
// Raising the priority needs the right to do so (CAP_SYS_NICE or an RLIMIT_NICE allowance); once
// lowered, an unprivileged process cannot go back up. Refused steps leave the priority as it was.
#include <string>

// The niceness a priority choice stands for.
int NicenessOfPriority(int aPriority);

// Sets the priority; false with Why when it could not be set for every thread.
bool SetProcessPriority(int aPriority, std::string& aWhy);

// The niceness of the calling thread.
int CurrentNiceness();

// Sets the niceness of the calling thread alone; false with Why when it was refused, e.g. a
// raise without the right to it.
bool SetCurrentThreadNiceness(int aNiceness, std::string& aWhy);
