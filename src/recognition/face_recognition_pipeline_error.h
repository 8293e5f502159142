// The recognition pipeline's own failure: a detected face it could not align.
#pragma once

#include <exception>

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
