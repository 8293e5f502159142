// Encoding and decoding of the face file's JSON with nlohmann-json.
#include "recognition/face_identity_json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

namespace orvanta {

namespace {

using Json = nlohmann::ordered_json;

// ---- writing ----------------------------------------------------------------

// A double whose shortest decimal form reads back, through a double, as `value`.
// That is the shortest decimal of the float itself, except for the rare float
// where reading that decimal as a double and narrowing it rounds twice into a
// neighbour; then the float's exact value is written.
double decimalFor(float value, const char* what) {
    if (!std::isfinite(value)) throw FaceIdentityEncodingError(std::string(what) + " is not a finite number");
    char text[32];
    const auto written = std::to_chars(std::begin(text), std::end(text), value);
    double shortest = 0;
    const auto read = std::from_chars(text, written.ptr, shortest);
    if (written.ec == std::errc() && read.ec == std::errc() && static_cast<float>(shortest) == value) return shortest;
    return static_cast<double>(value);
}

double dateFor(Date date, const char* what) {
    if (!std::isfinite(date.secondsSinceReference)) {
        throw FaceIdentityEncodingError(std::string(what) + " is not a finite date");
    }
    return date.secondsSinceReference;
}

// A finite number as the face file writes it: a whole number without a
// fraction (60, not 60.0), any other number as its shortest decimal. Negative
// zero stays a double, so that it reads back with its sign.
Json numberJson(double value) {
    constexpr double largestWholeWrittenInFull = 1e15;  // beyond it the writer switches to exponents
    const bool negativeZero = value == 0 && std::signbit(value);
    if (std::trunc(value) == value && std::fabs(value) < largestWholeWrittenInFull && !negativeZero) {
        return static_cast<std::int64_t>(value);
    }
    return value;
}

Json sampleJson(const FaceSample& sample) {
    Json embedding = Json::array();
    for (float value : sample.embedding) embedding.push_back(numberJson(decimalFor(value, "an embedding value")));
    Json object = Json::object();
    object["embedding"] = std::move(embedding);
    if (sample.pose) object["pose"] = *sample.pose;
    object["capturedAt"] = numberJson(dateFor(sample.capturedAt, "capturedAt"));
    if (sample.quality) object["quality"] = numberJson(decimalFor(*sample.quality, "quality"));
    return object;
}

Json identityJson(const FaceIdentity& identity) {
    Json samples = Json::array();
    for (const auto& sample : identity.samples) samples.push_back(sampleJson(sample));
    Json object = Json::object();
    object["id"] = identity.id.string();
    object["name"] = identity.name;
    object["samples"] = std::move(samples);
    object["modelIdentifier"] = identity.modelIdentifier;
    object["embeddingDimension"] = identity.embeddingDimension;
    object["createdAt"] = numberJson(dateFor(identity.createdAt, "createdAt"));
    object["isEnabled"] = identity.isEnabled;
    return object;
}

// ---- reading ----------------------------------------------------------------

[[noreturn]] void fail(const std::string& path, const std::string& problem) {
    throw FaceIdentityDecodingError("face identities: " + path + ": " + problem);
}

const Json* member(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

const Json& required(const Json& object, const char* key, const std::string& path) {
    const auto found = object.find(key);
    if (found == object.end()) fail(path + "." + key, "required key is missing");
    if (found->is_null()) fail(path + "." + key, "required value is null");
    return *found;
}

std::string textValue(const Json& value, const std::string& path) {
    if (!value.is_string()) fail(path, "expected a string");
    return value.get<std::string>();
}

double doubleValue(const Json& value, const std::string& path) {
    if (!value.is_number()) fail(path, "expected a number");
    return value.get<double>();
}

// A number as the 32-bit float nearest to it; numbers beyond the float range fail.
float floatValue(const Json& value, const std::string& path) {
    const double number = doubleValue(value, path);
    constexpr double largest = std::numeric_limits<float>::max();
    // Halfway between the largest float and the next power of two: from here on
    // rounding gives infinity.
    const double overflow = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    if (!std::isfinite(number) || std::fabs(number) >= overflow) fail(path, "number does not fit in a 32-bit float");
    if (std::fabs(number) > largest) return static_cast<float>(std::copysign(largest, number));
    return static_cast<float>(number);
}

int integerValue(const Json& value, const std::string& path) {
    if (!value.is_number()) fail(path, "expected an integer");
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) fail(path, "integer out of range");
        return static_cast<int>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
            fail(path, "integer out of range");
        }
        return static_cast<int>(number);
    }
    // 128.0 is the same number as 128; 128.5 is not an integer.
    const double number = value.get<double>();
    if (std::trunc(number) != number) fail(path, "expected an integer");
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        fail(path, "integer out of range");
    }
    return static_cast<int>(number);
}

FaceSample sampleFrom(const Json& object, const std::string& path) {
    if (!object.is_object()) fail(path, "expected an object");
    FaceSample sample;
    const Json& embedding = required(object, "embedding", path);
    if (!embedding.is_array()) fail(path + ".embedding", "expected an array");
    sample.embedding.reserve(embedding.size());
    for (std::size_t i = 0; i < embedding.size(); ++i) {
        sample.embedding.push_back(floatValue(embedding[i], path + ".embedding[" + std::to_string(i) + "]"));
    }
    if (const Json* pose = member(object, "pose")) sample.pose = textValue(*pose, path + ".pose");
    sample.capturedAt = Date{doubleValue(required(object, "capturedAt", path), path + ".capturedAt")};
    if (const Json* quality = member(object, "quality")) sample.quality = floatValue(*quality, path + ".quality");
    return sample;
}

FaceIdentity identityFrom(const Json& object, const std::string& path) {
    if (!object.is_object()) fail(path, "expected an object");
    FaceIdentity identity;
    const std::string idText = textValue(required(object, "id", path), path + ".id");
    const auto id = Uuid::parse(idText);
    if (!id) fail(path + ".id", "not a UUID: " + idText);
    identity.id = *id;
    identity.name = textValue(required(object, "name", path), path + ".name");
    const Json& samples = required(object, "samples", path);
    if (!samples.is_array()) fail(path + ".samples", "expected an array");
    identity.samples.reserve(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        identity.samples.push_back(sampleFrom(samples[i], path + ".samples[" + std::to_string(i) + "]"));
    }
    identity.modelIdentifier = textValue(required(object, "modelIdentifier", path), path + ".modelIdentifier");
    identity.embeddingDimension =
        integerValue(required(object, "embeddingDimension", path), path + ".embeddingDimension");
    identity.createdAt = Date{doubleValue(required(object, "createdAt", path), path + ".createdAt")};
    identity.isEnabled = true;
    if (const Json* enabled = member(object, "isEnabled")) {
        if (!enabled->is_boolean()) fail(path + ".isEnabled", "expected true or false");
        identity.isEnabled = enabled->get<bool>();
    }
    return identity;
}

}  // namespace

std::string encodeFaceIdentities(const std::vector<FaceIdentity>& identities) {
    Json array = Json::array();
    for (const auto& identity : identities) array.push_back(identityJson(identity));
    try {
        return array.dump();
    } catch (const Json::exception& error) {
        throw FaceIdentityEncodingError(std::string("face identities: ") + error.what());
    }
}

std::vector<FaceIdentity> decodeFaceIdentities(std::string_view json) {
    Json document;
    try {
        document = Json::parse(json);
    } catch (const Json::exception& error) {
        throw FaceIdentityDecodingError(std::string("face identities: ") + error.what());
    }
    if (!document.is_array()) fail("top level", "expected an array of identities");
    std::vector<FaceIdentity> identities;
    identities.reserve(document.size());
    for (std::size_t i = 0; i < document.size(); ++i) {
        identities.push_back(identityFrom(document[i], "[" + std::to_string(i) + "]"));
    }
    return identities;
}

}  // namespace orvanta
