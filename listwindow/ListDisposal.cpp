#include "listwindow/ListDisposal.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct Disposal {
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Done;
};

struct Disposals {
    std::mutex Lock;
    std::vector<Disposal> Running;
    // Joined on this object itself: the static that All() returns is being destroyed by now.
    ~Disposals() { WaitFor(*this); }

    static void WaitFor(Disposals &Each)
    {
        std::vector<Disposal> Ended;
        {
            const std::lock_guard Held(Each.Lock);
            Ended.swap(Each.Running);
        }
        for (Disposal &Old : Ended)
            Old.Thread.join();
    }
};

Disposals &All()
{
    static Disposals Each;
    return Each;
}

} // namespace

void DisposeOffThread(std::function<void()> Dispose)
{
    Disposals &Each = All();
    const std::lock_guard Lock(Each.Lock);
    // The threads that have ended are joined here, so that a program that closes many windows
    // keeps no more of them than are still freeing.
    std::erase_if(Each.Running, [](Disposal &Old) {
        if (!Old.Done->load(std::memory_order_acquire))
            return false;
        Old.Thread.join();
        return true;
    });
    auto Done = std::make_shared<std::atomic<bool>>(false);
    try {
        std::thread Thread([Dispose, Done] {
            Dispose();
            Done->store(true, std::memory_order_release);
        });
        Each.Running.push_back({std::move(Thread), std::move(Done)});
    } catch (const std::system_error &) {
        Dispose(); // no thread to spare: the window waits instead
    }
}

void WaitForDisposals()
{
    Disposals::WaitFor(All());
}
