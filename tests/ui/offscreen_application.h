// The one QApplication of a Qt test program, on Qt's offscreen platform (one
// 800 × 600 screen, no display needed).
//
//   TEST(MyViewTest, Draws) {
//       ensureOffscreenApplication();
//       MyView view;
//       ...
//   }
#pragma once

namespace orvanta::testing {

// Makes the application the first time, with QT_QPA_PLATFORM=offscreen. A fixture whose members are widgets calls it
// before they are made (from a member declared first).
void ensureOffscreenApplication();

}  // namespace orvanta::testing
