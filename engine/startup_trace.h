// Start-up timings on stderr, for finding what stands between launch and the first
// picture. Off unless AMBREL_TRACE_STARTUP=1; each mark is one line:
//   ambrel: startup <step> <ms since the process began its work> ms (wall <unix seconds>)
// The wall clock lets a launcher subtract its own launch time. The executable and the SDL
// module each hold a copy of this clock: the executable hands its origin to the module.
#pragma once

namespace eng::startup {

bool Enabled();
// The clock's origin, in seconds of the steady clock (set when the program is loaded).
double Origin();
// Counts from another origin (the executable's, in the module).
void SetOrigin(double steadySeconds);
void Mark(const char* step);

}  // namespace eng::startup
