// SPDX-License-Identifier: MIT
// The fleet's workers: each makes its link on its own thread (the link's session runs its
// user-interface calls there) and takes, in this order, a unit's remainder that has come due, the
// next unit, or waits (on a condition, never polling) for the first of the two.

#include "Fleet.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace rv::cli {

Fleet::Fleet(SharedEndpoint& shared, const LinkTimings& timings, std::function<void(const std::string&)> progress,
             int parallel)
    : m_shared(shared), m_timings(timings), m_progress(std::move(progress)), m_parallel(std::max(parallel, 1))
{}

void Fleet::run(std::size_t count, const Job& job)
{
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;
    std::vector<Later> later; // a heap, earliest due on top
    std::size_t running = 0;  // jobs that may still leave something for later
    const auto laterFirst = [](const Later& a, const Later& b) { return a.due > b.due; };

    const auto work = [&] {
        UnitLink link(m_shared, m_timings, m_progress);
        std::unique_lock lock(mutex);
        for (;;) {
            if (!later.empty() && later.front().due <= Clock::now()) {
                std::pop_heap(later.begin(), later.end(), laterFirst);
                Later task = std::move(later.back());
                later.pop_back();
                lock.unlock();
                task.finish(link);
                lock.lock();
                continue;
            }
            if (next < count) {
                const std::size_t index = next++;
                ++running;
                lock.unlock();
                std::optional<Later> rest = job(link, index);
                if (rest && m_parallel == 1) {
                    // One unit after the other: this one is finished before the next is begun.
                    link.idleUntil(rest->due);
                    rest->finish(link);
                    rest.reset();
                }
                lock.lock();
                --running;
                if (rest) {
                    later.push_back(std::move(*rest));
                    std::push_heap(later.begin(), later.end(), laterFirst);
                }
                changed.notify_all();
                continue;
            }
            if (!later.empty()) {
                changed.wait_until(lock, later.front().due);
            } else if (running > 0) {
                changed.wait(lock); // a running job may still leave a remainder
            } else {
                break;
            }
        }
        changed.notify_all();
        lock.unlock();
        const std::uint64_t resends = link.resends();
        std::lock_guard countLock(mutex);
        m_resends += resends;
    };

    const std::size_t workers = std::min(count, static_cast<std::size_t>(m_parallel));
    std::vector<std::thread> threads;
    for (std::size_t w = 1; w < workers; ++w) {
        threads.emplace_back(work);
    }
    if (workers > 0) {
        work(); // the first worker is this thread
    }
    for (std::thread& t : threads) {
        t.join();
    }
}

} // namespace rv::cli
