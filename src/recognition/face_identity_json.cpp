// Encoding and decoding of the face file's JSON with nlohmann-json.
#include "recognition/face_identity_json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/secure_bytes.h"

namespace orvanta {

namespace {

// A document holds every name and embedding of the face file while it is
// written or read, so all of its storage (nodes, arrays, objects, texts) is
// wiped when it is handed back. Writing keeps keys in the order they were
// set; reading uses a tree, whose nodes stay where they are while the parser
// adds keys (an ordered object would copy what it already holds, embeddings
// included, to a new place each time it grows).
using WipedText = std::basic_string<char, std::char_traits<char>, ZeroingAllocator<char>>;
template <template <typename...> class ObjectType>
using WipedJson =
    nlohmann::basic_json<ObjectType, std::vector, WipedText, bool, std::int64_t, std::uint64_t, double, ZeroingAllocator>;
using Json = WipedJson<nlohmann::ordered_map>;
using ReadJson = WipedJson<std::map>;

WipedText wipedText(const std::string& text) { return WipedText(text.begin(), text.end()); }

// Clears every number of a document in place when it goes. The library
// tears a document down through a buffer of its own, which is not wiped, and
// numbers (the embeddings) live inside the nodes it moves there.
template <class Document>
class NumberScrub {
public:
    explicit NumberScrub(Document& document) : document_(document) {}
    ~NumberScrub() {
        try {
            std::vector<Document*> pending{&document_};
            while (!pending.empty()) {
                Document& node = *pending.back();
                pending.pop_back();
                if (node.is_number_float()) {
                    node.template get_ref<typename Document::number_float_t&>() = 0;
                } else if (node.is_number_unsigned()) {
                    node.template get_ref<typename Document::number_unsigned_t&>() = 0;
                } else if (node.is_number_integer()) {
                    node.template get_ref<typename Document::number_integer_t&>() = 0;
                } else if (node.is_structured()) {
                    for (Document& child : node) pending.push_back(&child);
                }
            }
        } catch (...) {
            // Out of memory for the walk: the document is still freed.
        }
    }
    NumberScrub(const NumberScrub&) = delete;
    NumberScrub& operator=(const NumberScrub&) = delete;

private:
    Document& document_;
};

// An object with room for `keys` keys: it never has to move (copy) what it holds.
Json objectWithRoomFor(std::size_t keys) {
    Json object = Json::object();
    object.get_ref<Json::object_t&>().reserve(keys);
    return object;
}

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
    Json object = objectWithRoomFor(4);
    object["embedding"] = std::move(embedding);
    if (sample.pose) object["pose"] = wipedText(*sample.pose);
    object["capturedAt"] = numberJson(dateFor(sample.capturedAt, "capturedAt"));
    if (sample.quality) object["quality"] = numberJson(decimalFor(*sample.quality, "quality"));
    return object;
}

Json identityJson(const FaceIdentity& identity) {
    Json samples = Json::array();
    for (const auto& sample : identity.samples) samples.push_back(sampleJson(sample));
    Json object = objectWithRoomFor(7);
    object["id"] = wipedText(identity.id.string());
    object["name"] = wipedText(identity.name);
    object["samples"] = std::move(samples);
    object["modelIdentifier"] = wipedText(identity.modelIdentifier);
    object["embeddingDimension"] = identity.embeddingDimension;
    object["createdAt"] = numberJson(dateFor(identity.createdAt, "createdAt"));
    object["isEnabled"] = identity.isEnabled;
    return object;
}

// ---- reading ----------------------------------------------------------------

[[noreturn]] void fail(const std::string& path, const std::string& problem) {
    throw FaceIdentityDecodingError("face identities: " + path + ": " + problem);
}

const ReadJson* member(const ReadJson& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

const ReadJson& required(const ReadJson& object, const char* key, const std::string& path) {
    const auto found = object.find(key);
    if (found == object.end()) fail(path + "." + key, "required key is missing");
    if (found->is_null()) fail(path + "." + key, "required value is null");
    return *found;
}

std::string textValue(const ReadJson& value, const std::string& path) {
    if (!value.is_string()) fail(path, "expected a string");
    const WipedText& text = value.get_ref<const WipedText&>();
    return std::string(text.begin(), text.end());
}

double doubleValue(const ReadJson& value, const std::string& path) {
    if (!value.is_number()) fail(path, "expected a number");
    return value.get<double>();
}

// A number as the 32-bit float nearest to it; numbers beyond the float range fail.
float floatValue(const ReadJson& value, const std::string& path) {
    const double number = doubleValue(value, path);
    constexpr double largest = std::numeric_limits<float>::max();
    // Halfway between the largest float and the next power of two: from here on
    // rounding gives infinity.
    const double overflow = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    if (!std::isfinite(number) || std::fabs(number) >= overflow) fail(path, "number does not fit in a 32-bit float");
    if (std::fabs(number) > largest) return static_cast<float>(std::copysign(largest, number));
    return static_cast<float>(number);
}

int integerValue(const ReadJson& value, const std::string& path) {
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

FaceSample sampleFrom(const ReadJson& object, const std::string& path) {
    if (!object.is_object()) fail(path, "expected an object");
    FaceSample sample;
    const ReadJson& embedding = required(object, "embedding", path);
    if (!embedding.is_array()) fail(path + ".embedding", "expected an array");
    sample.embedding.reserve(embedding.size());
    for (std::size_t i = 0; i < embedding.size(); ++i) {
        sample.embedding.push_back(floatValue(embedding[i], path + ".embedding[" + std::to_string(i) + "]"));
    }
    if (const ReadJson* pose = member(object, "pose")) sample.pose = textValue(*pose, path + ".pose");
    sample.capturedAt = Date{doubleValue(required(object, "capturedAt", path), path + ".capturedAt")};
    if (const ReadJson* quality = member(object, "quality")) sample.quality = floatValue(*quality, path + ".quality");
    return sample;
}

FaceIdentity identityFrom(const ReadJson& object, const std::string& path) {
    if (!object.is_object()) fail(path, "expected an object");
    FaceIdentity identity;
    const std::string idText = textValue(required(object, "id", path), path + ".id");
    const auto id = Uuid::parse(idText);
    if (!id) fail(path + ".id", "not a UUID: " + idText);
    identity.id = *id;
    identity.name = textValue(required(object, "name", path), path + ".name");
    const ReadJson& samples = required(object, "samples", path);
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
    if (const ReadJson* enabled = member(object, "isEnabled")) {
        if (!enabled->is_boolean()) fail(path + ".isEnabled", "expected true or false");
        identity.isEnabled = enabled->get<bool>();
    }
    return identity;
}

}  // namespace

std::string encodeFaceIdentities(const std::vector<FaceIdentity>& identities) {
    Json array = Json::array();
    const NumberScrub<Json> scrub(array);
    for (const auto& identity : identities) array.push_back(identityJson(identity));
    try {
        const WipedText text = array.dump();
        return std::string(text.begin(), text.end());
    } catch (const Json::exception& error) {
        throw FaceIdentityEncodingError(std::string("face identities: ") + error.what());
    }
}

std::vector<FaceIdentity> decodeFaceIdentities(std::string_view json) {
    ReadJson document;
    const NumberScrub<ReadJson> scrub(document);
    try {
        document = ReadJson::parse(json);
    } catch (const ReadJson::exception& error) {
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
