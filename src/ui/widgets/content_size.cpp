// Fixed width, height from the layout.
#include "ui/widgets/content_size.h"

#include <QLayout>

namespace orvanta {

void fitHeightToWidth(QWidget& view, int width) {
    view.setFixedWidth(width);
    QLayout* layout = view.layout();
    if (layout == nullptr) return;
    // activate() comes first so the layout's hints count rows added or removed since its last
    // pass, before the height is read.
    layout->activate();
    const int height =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    view.setFixedHeight(height);
}

}  // namespace orvanta
