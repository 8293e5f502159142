// The descriptions of FaceEmbedderError.
#include "recognition/face_embedder.h"

namespace orvanta {

FaceEmbedderError FaceEmbedderError::modelLoadFailed(const std::string& reason) {
    // Each factory pairs its Case with a fixed Korean sentence, with the caller's reason appended
    // after it.
    return {Case::modelLoadFailed, "얼굴 인식 모델을 불러오지 못했습니다: " + reason};
}

FaceEmbedderError FaceEmbedderError::unexpectedInputSize(int gotWidth, int gotHeight, int expected) {
    // The measured width and height and the expected side appear in the message, the expected side
    // twice as a square.
    return {Case::unexpectedInputSize, "정렬된 얼굴 크기가 " + std::to_string(gotWidth) + "×" +
                                           std::to_string(gotHeight) + " 인데 " + std::to_string(expected) + "×" +
                                           std::to_string(expected) + " 이어야 합니다."};
}

FaceEmbedderError FaceEmbedderError::unexpectedOutput(const std::string& reason) {
    return {Case::unexpectedOutput, "얼굴 인식 모델 출력이 예상과 다릅니다: " + reason};
}

FaceEmbedderError FaceEmbedderError::pixelBufferCreationFailed() {
    // The only case with no caller-supplied detail; its message is fixed.
    return {Case::pixelBufferCreationFailed, "얼굴 인식 입력 버퍼를 만들지 못했습니다."};
}

}  // namespace orvanta
