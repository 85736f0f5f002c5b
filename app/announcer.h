// The notification that tells a screen reader what a search brought into view.

#pragma once

#include <QWidget>

class QString;

namespace rv {

// Tells a screen reader what happened away from the focus (the line a search
// brought into view) without moving the focus: a notification of no size
// that shows for an instant, which screen readers speak as it shows. A
// changed name or description of the focused control would not do: the
// toolkit's accessibility bridge reports such a change without the new text.
class Announcer : public QWidget
{
    Q_OBJECT

public:
    explicit Announcer(QWidget *parent);

    // Has the assistive tools that listen, if any, speak `message`; an empty
    // one is not told. Allocates the copy it keeps as its name.
    void announce(const QString &message);
};

} // namespace rv
