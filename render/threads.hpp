#pragma once
// The threads of a drawing.

#include <cstdint>
#include <functional>

namespace render {

// The processors this process may run on.
std::uint32_t ProcessorsAvailable();

// Runs work(t) for every t in [0, count): t = 0 on the calling thread, the others each on a
// thread of its own, made with every signal held off so that signals are handled on the calling
// thread. Where fewer threads can be made (a limit on processes or on memory for their stacks),
// the work of those left without one is not run: the works share what there is to draw, so the
// others draw it. Once its own work is done, the calling thread calls waiting() every 100 ms until
// every thread has ended. Exceptions are the works' own business: one that leaves a work ends the
// program.
void RunOnThreads(std::uint32_t count, const std::function<void(std::uint32_t)>& work,
                  const std::function<void()>& waiting);

}  // namespace render
