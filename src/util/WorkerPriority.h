#pragma once

// Workers that decode and read ahead give way to the window thread when the
// cores are all busy: on a two-core machine two decodes and the window would
// otherwise share the cores evenly, and a key press or a repaint would wait
// for a decode's time slice to end.

namespace velkar {

// Lowers the calling thread's scheduling weight a little (nice +4 on Linux),
// once per thread; it still runs at full speed on an idle core. Does
// nothing where threads have no weight of their own.
void yieldToWindowThread();

} // namespace velkar
