#pragma once

// Waits about this many milliseconds while the event loop goes on: input,
// painting and timers are handled meanwhile, and the wait sleeps until the
// next event or the deadline instead of using the processor. A wait of 0 or
// less handles what is pending and returns.
void WaitInEventLoop(int milliseconds);
