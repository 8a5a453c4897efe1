#pragma once
// How long a test waits for something that must come (a window, a box, a helper program's answer,
// a sound server's frames): only a hang reaches it, also on a machine whose every core is busy
// with other work. A test that asserts how soon something comes, or that it does not come, says
// its own time.
inline constexpr int PatienceMs = 120000;
