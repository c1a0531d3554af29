// Start-up timings on stderr, for finding what stands between launch and the first
// picture. Off unless AMBREL_TRACE_STARTUP=1; each mark is one line:
//   ambrel: startup <step> <ms since Create> ms (wall <unix seconds>)
// The wall clock lets a launcher subtract its own launch time.
#pragma once

namespace plat::sdl::trace {

bool Enabled();
// Restarts the millisecond count (Create calls it first).
void Begin();
void Mark(const char* step);

}  // namespace plat::sdl::trace
