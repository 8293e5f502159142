// Embeddings as vectors of 32-bit floats, and the few operations on them that
// recognition relies on.
//
// The embedder scales every embedding to unit length; an identity is ranked by
// the normalised mean of its sample embeddings; faces are compared by cosine
// similarity. All sums run in 32-bit floats in index order.
//
//   Embedding unit = l2Normalized({3, 4});                        // {0.6, 0.8}
//   std::optional<Embedding> centre = centroidEmbedding(samples);
//   float similarity = cosineSimilarity(probe, *centre);          // 0 for unequal lengths
#pragma once

#include <optional>
#include <vector>

namespace orvanta {

using Embedding = std::vector<float>;

// `v` scaled to unit length; `v` unchanged when it is empty, all zeros, or its
// squared length is not a number.
Embedding l2Normalized(const Embedding& v);

// The normalised mean of the unit-length embeddings. Nothing for an empty list
// or when the first embedding is empty; embeddings whose length differs from
// the first one's are left out of the sum but still counted. A zero sum stays
// the zero vector.
std::optional<Embedding> centroidEmbedding(const std::vector<Embedding>& embeddings);

// dot(p, e) / (|e| |p|); 0 when the lengths differ, when either is empty, or
// when either has zero length.
float cosineSimilarity(const Embedding& p, const Embedding& e);

}  // namespace orvanta
