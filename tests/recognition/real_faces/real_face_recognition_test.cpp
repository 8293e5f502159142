// Recognition end to end on real faces: dlib's photos of five people, found
// by the dlib face analysis, aligned, embedded by the stand-in recognition
// model through the real OpenCV runtime, enrolled and ranked by the pipeline.
//
// Each person is enrolled from their first three photos (in name order) and
// probed with the others. The measured figures are printed and recorded as
// test properties. The stand-in model is not SFace, so the product's match
// threshold does not apply to it; the match rule is checked at 0.5.
#include <algorithm>
#include <iomanip>
#include <iostream>
#include <map>
#include <numeric>

#include <gtest/gtest.h>

#include "platform/linux/model/opencv_model_runtime.h"
#include "platform/linux/vision/dlib_face_analyzer.h"
#include "recognition/face_recognition_pipeline.h"
#include "recognition/sface_embedder.h"
#include "support/fakes/fake_app_paths.h"
#include "support/photo_fixtures.h"

namespace orvanta {
namespace {

using namespace orvanta::testing;

// Each identity gets exactly this many samples: the first photos of a person in which a face is
// found, so a photo with no detected face does not use up one of the places.
constexpr std::size_t enrolledPhotos = 3;

// A photo kept back from enrollment, with its embedding, to be ranked against the enrolled
// identities.
struct Probe {
    std::string person;
    std::filesystem::path photo;
    Embedding embedding;
};

// Cosine similarities between every two photos, by whether they show the same person.
struct PairFigures {
    std::vector<float> samePerson;
    std::vector<float> differentPerson;
};

// The centroid figures differ from the pair figures: every probe is compared with the pipeline's
// per-identity centroidSimilarity, not with single photos.
struct Figures {
    std::vector<float> samePerson;       // each probe against its own identity's centroid
    std::vector<float> differentPerson;  // each probe against every other identity's centroid
    std::vector<float> bestDifferent;    // each probe's best other identity
    int rankOneHits = 0;
    int probes = 0;
};

float mean(const std::vector<float>& values) {
    // Sums in float and divides by the count, so callers pass at least one value.
    return std::accumulate(values.begin(), values.end(), 0.0f) / static_cast<float>(values.size());
}

class RealFaceRecognitionTest : public ::testing::Test {
protected:
    // Runs once before all tests; the model, detector and pipeline are shared by every test, and
    // all embeddings are computed here a single time.
    static void SetUpTestSuite() {
        // Without the model file the suite leaves pipeline_ null, and SetUp then fails each test
        // with the setup message instead of crashing.
        if (!std::filesystem::exists(ORVANTA_STANDIN_RECOGNITION_MODEL)) return;
        paths_ = new FakeAppPaths;
        // The embedder asks the app paths for this resource name, so mapping it to the model file
        // makes the runtime load that file as the recognition model.
        paths_->resources["models/SFace.onnx"] = ORVANTA_STANDIN_RECOGNITION_MODEL;
        runtime_ = new OpenCvModelRuntime(*paths_);
        analyzer_ = new DlibFaceAnalyzer;
        pipeline_ = new FaceRecognitionPipeline(std::make_shared<SFaceEmbedder>(*runtime_), RecognitionModel::sface);
        embedAll();
    }
    void SetUp() override {
        // ASSERT in SetUp stops the test body, so no test reaches the null pipeline_ when the
        // model is absent.
        ASSERT_NE(pipeline_, nullptr) << "the stand-in recognition model " << ORVANTA_STANDIN_RECOGNITION_MODEL
                                      << " is missing: run scripts/setup (it fetches the network) and build again";
    }

    // Deletes in reverse order of creation; deleting a null pointer does nothing, so this also
    // holds when SetUpTestSuite returned early.
    static void TearDownTestSuite() {
        delete pipeline_;
        delete analyzer_;
        delete runtime_;
        delete paths_;
    }

    // Detects, aligns and embeds every photo of the set, by person.
    static void embedAll() {
        std::map<std::string, std::vector<std::filesystem::path>> photosByPerson;
        // Groups photos by the name of their parent directory; the std::map then visits people in
        // sorted name order, which fixes both the enrollment order and the identity ids.
        for (const auto& photo : johnsPhotos()) photosByPerson[photo.parent_path().filename()].push_back(photo);
        for (const auto& [person, photos] : photosByPerson) {
            FaceIdentity identity;
            // Bytes with one initialiser sets only the first byte, to 1 for the first person, 2
            // for the second and so on, leaving the rest zero; v4 then adds the version and
            // variant bits, so the ids differ between identities and are the same on each run.
            identity.id = Uuid::v4(Uuid::Bytes{static_cast<std::uint8_t>(identities_.size() + 1)});
            identity.name = person;
            identity.modelIdentifier = pipeline_->embedder().modelIdentifier();
            // The dimension is written directly rather than read from the embedder.
            identity.embeddingDimension = 128;
            for (const auto& photo : photos) {
                const Image image = loadPhoto(photo);
                // When dlib finds several faces only the largest is used; an empty detection gives
                // no face and the photo is recorded in undetected_.
                const auto face = FaceRecognitionPipeline::largestFace(DetectedFace::detect(image, *analyzer_));
                if (!face) {
                    undetected_.push_back(photo);
                    continue;
                }
                const FaceRecognitionResult result = pipeline_->recognize(*face, image);
                // Counts the alignment tier of every detected photo, enrolled and probe alike;
                // EveryPersonIsEnrolledAndProbed checks the five-point count.
                tiers_[result.alignmentTier]++;
                if (identity.samples.size() < enrolledPhotos) {
                    // Samples are stored with a fixed pose and a zero date because only the
                    // embedding and quality matter for ranking.
                    identity.samples.push_back({result.embedding, "front", Date{0}, result.quality});
                } else {
                    probes_.push_back({person, photo, result.embedding});
                }
            }
            identities_.push_back(identity);
        }
    }

    // Compares embeddings directly rather than through centroids: all enrolled samples and probes
    // go into one list and every unordered pair is taken once, since j starts at i + 1; 40
    // embeddings would give 40 × 39 / 2 = 780 pairs.
    static PairFigures measurePairs() {
        std::vector<std::pair<std::string, Embedding>> all;
        for (const auto& identity : identities_) {
            for (const auto& sample : identity.samples) all.emplace_back(identity.name, sample.embedding);
        }
        for (const auto& probe : probes_) all.emplace_back(probe.person, probe.embedding);
        PairFigures figures;
        for (std::size_t i = 0; i < all.size(); ++i) {
            for (std::size_t j = i + 1; j < all.size(); ++j) {
                const float similarity = cosineSimilarity(all[i].second, all[j].second);
                (all[i].first == all[j].first ? figures.samePerson : figures.differentPerson).push_back(similarity);
            }
        }
        return figures;
    }

    static Figures measure() {
        Figures figures;
        for (const Probe& probe : probes_) {
            // A probe with an empty ranking is skipped and counts neither as a hit nor as a probe.
            const auto ranked = pipeline_->rank(probe.embedding, identities_);
            if (ranked.empty()) continue;
            ++figures.probes;
            // Takes the front entry as the pipeline's top-ranked identity, so a hit means the
            // probe's own person came first.
            if (ranked.front().identity.name == probe.person) ++figures.rankOneHits;
            // Starts at -1, the lowest cosine similarity, so the first stranger always replaces
            // it.
            float best = -1;
            for (const auto& entry : ranked) {
                if (entry.identity.name == probe.person) {
                    figures.samePerson.push_back(entry.centroidSimilarity);
                } else {
                    figures.differentPerson.push_back(entry.centroidSimilarity);
                    best = std::max(best, entry.centroidSimilarity);
                }
            }
            figures.bestDifferent.push_back(best);
        }
        return figures;
    }

    // Static so that the single setup in SetUpTestSuite is shared by every test instance; the raw
    // pointers are owned here and freed in TearDownTestSuite.
    static inline FakeAppPaths* paths_ = nullptr;
    static inline OpenCvModelRuntime* runtime_ = nullptr;
    static inline DlibFaceAnalyzer* analyzer_ = nullptr;
    static inline FaceRecognitionPipeline* pipeline_ = nullptr;
    static inline std::vector<FaceIdentity> identities_;
    static inline std::vector<Probe> probes_;
    static inline std::vector<std::filesystem::path> undetected_;
    static inline std::map<AlignmentTier, int> tiers_;
};

TEST_F(RealFaceRecognitionTest, EveryPersonIsEnrolledAndProbed) {
    // Five photo directories are expected, one identity each.
    ASSERT_EQ(identities_.size(), 5u);
    for (const auto& identity : identities_) {
        EXPECT_EQ(identity.samples.size(), enrolledPhotos) << identity.name;
        const auto probes = std::count_if(probes_.begin(), probes_.end(),
                                          [&](const Probe& p) { return p.person == identity.name; });
        // Five probes beside three enrolled samples means at least eight detected photos per
        // person.
        EXPECT_GE(probes, 5) << identity.name;
        for (const auto& sample : identity.samples) {
            float length = 0;
            // Sums squared components; a squared length near 1 means the pipeline stores
            // unit-length embeddings.
            for (float x : sample.embedding) length += x * x;
            EXPECT_NEAR(length, 1.0f, 1e-5f) << identity.name;
        }
    }
    // Allows a few photos in which dlib finds no face.
    EXPECT_LE(undetected_.size(), 3u) << "photos without a detected face";
    EXPECT_GE(tiers_[AlignmentTier::fivePoint], 50) << "faces aligned on five points";
}

TEST_F(RealFaceRecognitionTest, TheRightPersonRanksFirstAndStrangersStayFarBelow) {
    const Figures figures = measure();
    ASSERT_GT(figures.probes, 0);
    // For example, 26 hits in 27 probes gives about 0.963, above the 0.9 required below.
    const float rankOneRate = static_cast<float>(figures.rankOneHits) / static_cast<float>(figures.probes);
    // The min and max are read without an emptiness check, so these lines rely on the counted
    // probes having produced figures.
    const float sameMin = *std::min_element(figures.samePerson.begin(), figures.samePerson.end());
    const float sameMean = mean(figures.samePerson);
    const float differentMax = *std::max_element(figures.differentPerson.begin(), figures.differentPerson.end());
    const float differentMean = mean(figures.differentPerson);

    std::cout << std::fixed << std::setprecision(3) << "real faces: " << figures.probes << " probes of "
              << identities_.size() << " people (" << enrolledPhotos << " photos enrolled each, "
              << undetected_.size() << " photos without a face); rank-1 " << figures.rankOneHits << "/"
              << figures.probes << " = " << rankOneRate << "; same person min " << sameMin << " mean " << sameMean
              << "; different person max " << differentMax << " mean " << differentMean << "\n";
    // The photo-pair figures are only printed, not asserted, to show the spread of single
    // comparisons beside the centroid figures.
    const PairFigures pairs = measurePairs();
    std::cout << "photo pairs: same person min "
              << *std::min_element(pairs.samePerson.begin(), pairs.samePerson.end()) << " mean "
              << mean(pairs.samePerson) << "; different person max "
              << *std::max_element(pairs.differentPerson.begin(), pairs.differentPerson.end()) << " mean "
              << mean(pairs.differentPerson) << "\n";
    // RecordProperty writes the values into the test report; std::to_string gives six decimals.
    RecordProperty("rank_one_rate", std::to_string(rankOneRate));
    RecordProperty("same_person_min", std::to_string(sameMin));
    RecordProperty("same_person_mean", std::to_string(sameMean));
    RecordProperty("different_person_max", std::to_string(differentMax));
    RecordProperty("different_person_mean", std::to_string(differentMean));

    EXPECT_GE(rankOneRate, 0.9f);
    EXPECT_LT(differentMean, 0.2f);
    EXPECT_GT(sameMean, 0.6f);
    // Needs a gap of at least 0.2: with a same-person mean of 0.72 the closest stranger must score
    // below 0.52.
    EXPECT_LT(differentMax, sameMean - 0.2f) << "the closest stranger is not far below the same person";
}

TEST_F(RealFaceRecognitionTest, MatchRuleAcceptsTheSamePersonAndRejectsStrangers) {
    // With each person's own identity removed, a probe can only meet strangers.
    constexpr float threshold = 0.5f;
    int accepted = 0;
    for (const Probe& probe : probes_) {
        // bestMatch applies the 0.5 threshold to the ranking over all five identities; it may
        // return no match, which is allowed, but a match must name the probe's own person.
        const auto match = pipeline_->bestMatch(pipeline_->rank(probe.embedding, identities_), threshold);
        if (match && match->identity.name == probe.person) ++accepted;
        // The message dereferences match, but it is evaluated only when the check fails, and that
        // happens only when match holds a value.
        EXPECT_TRUE(!match || match->identity.name == probe.person)
            << probe.photo << " matched " << match->identity.name;

        // Copies of every identity except the probe's own, so any match found here is a stranger.
        std::vector<FaceIdentity> strangers;
        for (const auto& identity : identities_) {
            if (identity.name != probe.person) strangers.push_back(identity);
        }
        EXPECT_EQ(pipeline_->bestMatch(pipeline_->rank(probe.embedding, strangers), threshold), std::nullopt)
            << probe.photo << " matched a stranger";
    }
    // Integer arithmetic floors the 80 per cent: with 27 probes 27 × 8 / 10 = 21 accepted matches
    // are required.
    EXPECT_GE(accepted, static_cast<int>(probes_.size() * 8 / 10));
}

}  // namespace
}  // namespace orvanta
