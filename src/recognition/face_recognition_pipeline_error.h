// The recognition pipeline's own failure: a detected face it could not align.
// Errors compare and hash by their case.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>

namespace orvanta {

class FaceRecognitionPipelineError : public std::exception {
public:
    enum class Case { alignmentFailed };

    static FaceRecognitionPipelineError alignmentFailed() {
        return FaceRecognitionPipelineError(Case::alignmentFailed);
    }

    Case errorCase() const { return case_; }
    const char* what() const noexcept override { return "Could not align the detected face."; }

    bool operator==(const FaceRecognitionPipelineError& other) const { return case_ == other.case_; }

private:
    explicit FaceRecognitionPipelineError(Case errorCase) : case_(errorCase) {}
    Case case_;
};

}  // namespace orvanta

template <>
struct std::hash<orvanta::FaceRecognitionPipelineError> {
    std::size_t operator()(const orvanta::FaceRecognitionPipelineError& error) const noexcept {
        return std::hash<int>{}(static_cast<int>(error.errorCase()));
    }
};
