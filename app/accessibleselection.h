// The selection as assistive tools read and set it, one for every text box.

#pragma once

#include <QAccessibleInterface>

#include <tuple>

namespace rv {

// A text box's accessible text interface with its selection answered: one
// selection at most, taken only while the box takes input. `Box` (the
// derived interface) gives takesInput(), hasSelected(), selectedOffsets()
// (start and end as the bus's offsets), clamped() (a bus offset as a place
// in the text), select(start, length) and deselect(). Allocates nothing.
template <typename Box>
class AccessibleSelection : public QAccessibleTextInterface
{
public:
    void selection(int index, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (index != 0 || !box().hasSelected())
            return;
        std::tie(*startOffset, *endOffset) = box().selectedOffsets();
    }
    int selectionCount() const override { return box().hasSelected() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int index) override
    {
        if (index == 0 && box().takesInput())
            box().deselect();
    }
    void setSelection(int index, int startOffset, int endOffset) override
    {
        if (index != 0 || !box().takesInput())
            return;
        const auto start = box().clamped(startOffset);
        box().select(start, box().clamped(endOffset) - start);
    }

private:
    const Box &box() const { return static_cast<const Box &>(*this); }
    Box &box() { return static_cast<Box &>(*this); }
};

} // namespace rv
