// Windows whose width is fixed and whose height follows their content.
//
// A view with wrapped labels has a height that depends on its width. This
// fixes the view's width and sets its height to what its layout needs at
// that width; call it again whenever a row appears or disappears.
//
//   fitHeightToWidth(*this, 360);
//
// User-interface thread only.
#pragma once

#include <QWidget>

namespace orvanta {

// Fixes `view`'s width to `width` and its height to its layout's height at that width.
void fitHeightToWidth(QWidget& view, int width);

}  // namespace orvanta
