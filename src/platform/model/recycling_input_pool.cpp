// RecyclingInputPool: input buffers kept on a shelf between predictions.
#include "platform/model/recycling_input_pool.h"

#include <new>

namespace orvanta {

std::shared_ptr<RecyclingInputPool> RecyclingInputPool::make(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    return std::shared_ptr<RecyclingInputPool>(new RecyclingInputPool(width, height));
}

// Takes the most recently returned buffer from the back of the shelf, holding the lock only for
// the pop, so a new allocation happens outside it.
std::optional<ModelInputBuffer> RecyclingInputPool::take() {
    cv::Mat pixels;
    {
        std::lock_guard lock(shelf_->mutex);
        if (!shelf_->idle.empty()) {
            pixels = std::move(shelf_->idle.back());
            shelf_->idle.pop_back();
        }
    }
    // A new buffer starts zeroed; an allocation failure returns nothing instead of throwing, as
    // ModelInputPool::take promises.
    if (pixels.empty()) {
        try {
            pixels = cv::Mat(height_, width_, CV_8UC4, cv::Scalar::all(0));
        } catch (const cv::Exception&) {
            return std::nullopt;
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
    }
    // Only a weak reference goes into the give-back, so a buffer outliving the pool neither keeps
    // the shelf alive nor touches it; its pixels are simply freed.
    std::weak_ptr<Shelf> weakShelf = shelf_;
    return ModelInputBuffer(std::move(pixels), [weakShelf](cv::Mat returned) {
        auto shelf = weakShelf.lock();
        if (!shelf) return;
        std::lock_guard lock(shelf->mutex);
        try {
            shelf->idle.push_back(std::move(returned));
        } catch (const std::bad_alloc&) {
            // Not kept: the buffer is freed and the next take() makes a new one.
        }
    });
}

std::size_t RecyclingInputPool::idleCount() const {
    std::lock_guard lock(shelf_->mutex);
    return shelf_->idle.size();
}

}  // namespace orvanta
