#pragma once

// Counts what a widget paints in given colours, for Qt Tests that look at the
// screen as a user does: ink of text or a caret, a selection's highlight.

#include <QColor>
#include <QImage>
#include <QWidget>

#include <initializer_list>

namespace rv::fixture {

// The pixels of `widget`, painted as it stands now, that are exactly one of
// `colours`. Allocates the picture.
inline int pixelsIn(QWidget *widget, std::initializer_list<QColor> colours)
{
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            for (const QColor &colour : colours)
                if (pixel == colour) {
                    ++count;
                    break;
                }
        }
    return count;
}

} // namespace rv::fixture
