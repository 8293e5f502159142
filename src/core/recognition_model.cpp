// RecognitionModel's text values.
#include "core/recognition_model.h"

namespace orvanta {

// Each enumerator has its own case. The return after the switch covers a value outside the
// enumeration.
std::string_view textValue(RecognitionModel model) {
    switch (model) {
    case RecognitionModel::sface:
        return "sface";
    }
    return "sface";
}

std::optional<RecognitionModel> recognitionModelFromText(std::string_view text) {
    if (text == "sface") return RecognitionModel::sface;
    return std::nullopt;
}

}  // namespace orvanta
