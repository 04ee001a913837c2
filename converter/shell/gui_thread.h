#pragma once
// Calls handed from a worker thread to the user-interface thread. A call made on the
// user-interface thread runs at once; from another thread it is queued and run by the
// user-interface thread's event loop (a modal dialog's loop serves it too).
//
// The calls wait in a queue of our own, guarded by a standard mutex and woken by a
// condition variable, so that every hand-over is visible to a thread checker; Qt
// only carries a bare "run the queue" wake-up.
#include <functional>

namespace tabulon {

// True on the thread of the application object.
bool OnGuiThread();

// Runs fn on the user-interface thread and waits until it has run. An exception fn
// throws there is thrown again here.
void RunOnGuiThread(const std::function<void()>& fn);

// Queues fn for the user-interface thread and returns at once (on that thread: runs it).
void PostToGuiThread(std::function<void()> fn);

} // namespace tabulon
