// The face-recognition model a pipeline works with.
//
// There is one: SFace, whose text value is "sface". The identifier written into
// enrolled identities ("sface-2021dec") belongs to the embedder, not to this type.
//
//   RecognitionModel model = RecognitionModel::sface;
//   std::string_view text = textValue(model);                  // "sface"
//   std::optional<RecognitionModel> parsed = recognitionModelFromText("sface");
//   std::unordered_set<RecognitionModel> models{model};        // hashes as its text value
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace orvanta {

enum class RecognitionModel { sface };

std::string_view textValue(RecognitionModel model);
// The model whose text value is exactly `text` (case matters); nothing for any other text.
std::optional<RecognitionModel> recognitionModelFromText(std::string_view text);

}  // namespace orvanta

template <>
struct std::hash<orvanta::RecognitionModel> {
    std::size_t operator()(orvanta::RecognitionModel model) const noexcept {
        return std::hash<std::string_view>{}(orvanta::textValue(model));
    }
};
