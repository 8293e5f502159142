// Vector operations on embeddings, summed in 32-bit floats in index order.
#include "recognition/embedding.h"

#include <cmath>

namespace orvanta {

Embedding l2Normalized(const Embedding& v) {
    float sum = 0;
    for (float x : v) sum += x * x;
    // Written as !(sum > 0) so that a NaN sum, which compares false, also returns v unchanged;
    // e.g. {3, 4} gives sum 25 and norm 5, so the result is {0.6, 0.8}.
    if (v.empty() || !(sum > 0)) return v;
    const float norm = std::sqrt(sum);
    Embedding unit;
    unit.reserve(v.size());
    for (float x : v) unit.push_back(x / norm);
    return unit;
}

std::optional<Embedding> centroidEmbedding(const std::vector<Embedding>& embeddings) {
    if (embeddings.empty()) return std::nullopt;
    const std::size_t dimension = embeddings.front().size();
    if (dimension == 0) return std::nullopt;
    Embedding sum(dimension, 0.0f);
    for (const auto& embedding : embeddings) {
        // Skipped embeddings still count in the divisor below: two 3-long unit vectors and one
        // 2-long vector are summed as two but divided by 3, a scale the final normalisation
        // removes unless the sum is zero.
        if (embedding.size() != dimension) continue;
        const Embedding unit = l2Normalized(embedding);
        for (std::size_t i = 0; i < dimension; ++i) sum[i] += unit[i];
    }
    const auto count = static_cast<float>(embeddings.size());
    for (float& x : sum) x /= count;
    return l2Normalized(sum);
}

float cosineSimilarity(const Embedding& p, const Embedding& e) {
    if (p.size() != e.size() || p.empty()) return 0;
    float dot = 0;
    float np = 0;
    float ne = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        dot += p[i] * e[i];
        np += p[i] * p[i];
        ne += e[i] * e[i];
    }
    // A zero or NaN squared length fails these tests and gives 0.
    if (np > 0 && ne > 0) return dot / (std::sqrt(ne) * std::sqrt(np));
    return 0;
}

}  // namespace orvanta
