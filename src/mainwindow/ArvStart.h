#pragma once

// Sets the process-wide switches of the configuration from the parsed command line:
// -H help-only mode (no settings written), -DEBUG, -HELPDEBUG and -Z1 .. -Z99 (editor zoom divisor).
void ApplyStartupSwitches();
