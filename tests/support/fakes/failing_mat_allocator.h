// OpenCV's matrix allocator, made to run out of memory on request. While one
// lives it is the default allocator of every new matrix: the next allocation
// of a matrix of a queued size and type throws cv::Exception (StsNoMem), as
// OpenCV does when memory runs out; every other allocation is OpenCV's own.
//
//   FailingMatAllocator allocator;
//   allocator.failNext({160, 120}, CV_8UC4);  // e.g. the brightness pass's copy of a 320 × 240 frame
//   ...
//   EXPECT_EQ(allocator.failures(), 1);
#pragma once

#include <deque>
#include <mutex>
#include <utility>

#include <opencv2/core.hpp>

namespace orvanta::testing {

class FailingMatAllocator final : public cv::MatAllocator {
public:
    FailingMatAllocator();
    ~FailingMatAllocator() override;
    FailingMatAllocator(const FailingMatAllocator&) = delete;
    FailingMatAllocator& operator=(const FailingMatAllocator&) = delete;

    // The next allocation of a two-dimensional matrix of `size` (columns ×
    // rows) and `type` fails. Each call queues one failure.
    void failNext(cv::Size size, int type);
    // How many allocations have failed.
    int failures() const;

    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step, cv::AccessFlag flags,
                           cv::UMatUsageFlags usageFlags) const override;
    bool allocate(cv::UMatData* data, cv::AccessFlag accessFlags, cv::UMatUsageFlags usageFlags) const override;
    void deallocate(cv::UMatData* data) const override;

private:
    cv::MatAllocator* previous_;
    mutable std::mutex mutex_;
    mutable std::deque<std::pair<cv::Size, int>> queued_;
    mutable int failures_ = 0;
};

}  // namespace orvanta::testing
