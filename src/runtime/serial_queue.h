// One worker thread that runs jobs in the order they were submitted.
//
// The log and the camera each own one: work that must not run on the
// user-interface thread but must stay in order goes here.
//
//   SerialQueue queue("org.orvanta.Orvanta.log");
//   queue.async([line] { write(line); });
//   queue.sync([] {});        // returns once everything queued before it ran
//
// The destructor runs what is still queued, then joins the thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace orvanta {

class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }

    // A job that throws is reported on standard error; the queue goes on with the next.
    void async(std::function<void()> job);
    // Runs `job` on the queue and waits for it. Must not be called from the queue itself.
    // An exception thrown by the job is rethrown here. The wait is a blocking
    // call (scoped_blocking_call.h): on the user-interface thread it needs an allowance.
    void sync(const std::function<void()>& job);
    bool isCurrent() const { return std::this_thread::get_id() == worker_.get_id(); }

private:
    void run();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace orvanta
