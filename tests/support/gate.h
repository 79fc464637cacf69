#pragma once
// A thread held inside a job until the test lets it go.

#include <condition_variable>
#include <mutex>

namespace kestrel::test {

// Holds the engine's thread inside a job until the test opens it.
class Gate {
public:
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        entered_ = true;
        opened_.wait(lock, [this] { return open_; });
    }
    void Open()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    bool Entered()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return entered_;
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool entered_ = false;
    bool open_ = false;
};

}  // namespace kestrel::test
