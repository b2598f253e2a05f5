#pragma once
// Loading the GL driver's libraries on a helper thread while the game starts.
//
// On a machine without a GPU the driver is Mesa's software renderer, whose libraries
// (with LLVM, over a hundred megabytes of code to map and relocate) are loaded when the
// first window asks for GL. Opening the same files on a helper thread from the start of
// the run lets that work go on beside the display connection and the game's own set-up;
// the window's GL start then finds them loaded. With the software renderer, while the
// main thread is still busy with its own start, the helper also makes and drops one
// screen of the driver on a display of its own with no window system (EGL's surfaceless
// platform), so the driver's once-a-process start (CPU probing, LLVM) is done before the
// window asks for GL. The libraries stay loaded for the whole run, as the window's GL
// library does. Nothing is loaded when a GPU is present (its own driver is another file),
// and a file that is missing is skipped: the window's GL start then loads, or fails to
// load, exactly as without this.

namespace eng::gl_preload {

/// Starts loading on a helper thread (once; later calls do nothing), for the window that
/// SDL's video driver will open: GLX's libraries on X11, EGL's on the offscreen driver
/// and Wayland. Call it after the video driver is chosen, from the thread that will start
/// SDL's video (it starts SDL's events first, see gl_preload.cpp).
void start();
/// Lets the helper load the driver itself. Until then it loads only the small GL front
/// libraries: while it loads the driver it holds the dynamic loader's lock for tens of
/// milliseconds, and the calling thread's own start takes that lock too (a thread's first
/// thread-local object with a destructor registers it there). Call it once that start is
/// done; finish() lets it as well.
void release();
/// Waits until the helper thread is done (at once when it never started). A helper still
/// loading then skips its warm-up: the window's GL start, which follows, does that work.
void finish();

}  // namespace eng::gl_preload
