// What the typing step throws when the scan stopped being wanted before the
// first keystroke; the injection turns it into the "skipped" status and log
// line instead of an error.
//
//   if (!stillValid()) throw InjectionSkipped::invalidatedBeforeTyping;
#pragma once

namespace orvanta {

enum class InjectionSkipped { invalidatedBeforeTyping };

}  // namespace orvanta
