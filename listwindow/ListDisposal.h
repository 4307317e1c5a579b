// Where the list window's run goes when the window is deleted: the run of a list of ten million
// lines holds that many names and rows, and freeing them is half a second to a second of work
// that the window's thread need not wait for. DisposeOffThread destroys an object on a thread of
// its own; WaitForDisposals waits for every such thread, and the program calls it before it ends
// (and the last of the static destructors calls it again), so that no thread is left freeing
// while the process exits.
//
// What is handed over must own everything it uses: no other object may refer to it any more.

#pragma once

#include <functional>
#include <memory>

// DisposeOffThread runs Dispose on a thread of its own, or here when no thread can be started.
void DisposeOffThread(std::function<void()> Dispose);

template <class Object> void DisposeOffThread(std::unique_ptr<Object> Doomed)
{
    Object *Raw = Doomed.release();
    DisposeOffThread([Raw] { delete Raw; });
}

// WaitForDisposals returns once every object handed over before it was called is destroyed.
void WaitForDisposals();
