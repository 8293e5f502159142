// A pool of model input buffers that keeps the buffers it gets back.
//
// A camera scan embeds one face per analysed frame; reusing a handful of
// 112 × 112 BGRA buffers spares an allocation per frame. A buffer is made the
// first time no returned one is free, and every later take() hands back a
// returned one. Buffers that come back after the pool is gone are freed.
//
//   auto pool = RecyclingInputPool::make(112, 112);
//   { auto buffer = pool->take(); fill(buffer->pixels()); }   // back in the pool
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/model/model_runtime.h"

namespace orvanta {

class RecyclingInputPool final : public ModelInputPool {
public:
    static std::shared_ptr<RecyclingInputPool> make(int width, int height);

    std::optional<ModelInputBuffer> take() override;

    int width() const { return width_; }
    int height() const { return height_; }
    // How many returned buffers wait for reuse.
    std::size_t idleCount() const;

private:
    struct Shelf {
        std::mutex mutex;
        std::vector<cv::Mat> idle;
    };

    RecyclingInputPool(int width, int height) : width_(width), height_(height) {}

    int width_;
    int height_;
    std::shared_ptr<Shelf> shelf_ = std::make_shared<Shelf>();
};

}  // namespace orvanta
