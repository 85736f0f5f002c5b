// The search box: a line edit that keeps its selection while it has no focus.

#pragma once

#include <QLineEdit>

namespace rv {

// The search box: a line edit that keeps its selection (and caret) while it
// does not have the focus, hidden, and shows it again when the focus comes
// back, by the keyboard or otherwise; tabbing into it selects nothing of its
// own. A change of its text in the meantime drops what was kept.
class SearchBox : public QLineEdit
{
public:
    explicit SearchBox(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool kept_ = false;
    int anchor_ = 0;
    int caret_ = 0;
};

} // namespace rv
