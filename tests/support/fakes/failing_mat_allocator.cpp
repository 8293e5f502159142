// The matrix allocator that fails queued allocations.
#include "support/fakes/failing_mat_allocator.h"

#include <algorithm>

namespace orvanta::testing {

// Saves the allocator in force so the destructor can reinstall it; from here on, every new matrix
// allocates through this object.
FailingMatAllocator::FailingMatAllocator() : previous_(cv::Mat::getDefaultAllocator()) {
    cv::Mat::setDefaultAllocator(this);
}

FailingMatAllocator::~FailingMatAllocator() { cv::Mat::setDefaultAllocator(previous_); }

void FailingMatAllocator::failNext(cv::Size size, int type) {
    std::lock_guard lock(mutex_);
    // CV_MAT_TYPE drops the flag bits so the queued type compares equal with the type that
    // allocate() derives the same way.
    queued_.emplace_back(size, CV_MAT_TYPE(type));
}

int FailingMatAllocator::failures() const {
    std::lock_guard lock(mutex_);
    return failures_;
}

cv::UMatData* FailingMatAllocator::allocate(int dims, const int* sizes, int type, void* data, size_t* step,
                                            cv::AccessFlag flags, cv::UMatUsageFlags usageFlags) const {
    if (dims == 2) {
        std::lock_guard lock(mutex_);
        // OpenCV lists sizes with rows first, so failNext({160, 120}, CV_8UC4) matches sizes {120,
        // 160}.
        const std::pair<cv::Size, int> asked(cv::Size(sizes[1], sizes[0]), CV_MAT_TYPE(type));
        const auto queued = std::find(queued_.begin(), queued_.end(), asked);
        if (queued != queued_.end()) {
            // Only the first matching entry is removed, so two identical queued entries fail two
            // allocations.
            queued_.erase(queued);
            ++failures_;
            throw cv::Exception(cv::Error::StsNoMem, "out of memory (a test's allocator)", __func__, __FILE__,
                                __LINE__);
        }
    }
    // All other allocations go to OpenCV's standard allocator, not to previous_.
    return cv::Mat::getStdAllocator()->allocate(dims, sizes, type, data, step, flags, usageFlags);
}

bool FailingMatAllocator::allocate(cv::UMatData* data, cv::AccessFlag accessFlags,
                                   cv::UMatUsageFlags usageFlags) const {
    return cv::Mat::getStdAllocator()->allocate(data, accessFlags, usageFlags);
}

void FailingMatAllocator::deallocate(cv::UMatData* data) const { cv::Mat::getStdAllocator()->deallocate(data); }

}  // namespace orvanta::testing
