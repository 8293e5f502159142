// FakeAppInfo's defaults: this build's bundle identifier.
#include "support/fakes/fake_app_info.h"

#include "build_facts.h"

namespace orvanta::testing {

FakeAppInfo::FakeAppInfo() : bundleId(BuildFacts::bundleIdentifier) {}

}  // namespace orvanta::testing
