// The program's one window, Form3, with its controls and its handlers.

#pragma once

#include "viewbox.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QString;

namespace rv {

class Announcer;
class FindAhead;

// Sets what the program's window relies on in the application: its display
// name "Rating list", which titles the message boxes, the fonts that stand
// in for the window's Windows fonts, and Qt's translations for the user's
// language. Call once, after QApplication.
void setUpApplication();

// The program's one window: column captions over the one-line viewing box
// `all`, then "Open base", the search box, "Searsh" and "Exit". Controls are
// created, laid out at fixed places and connected in the constructor, which
// ends by running Form_Load; every event goes to one handler named after its
// object and event.
class Form3 : public QWidget
{
    Q_OBJECT

public:
    // When the window comes on the screen. `byCaller`: once built, as the
    // caller shows it. `whileBuilt`: shown as soon as its size, frame and
    // name are set, before its controls are made, so that the window manager
    // frames and maps it while they are; the window is drawn once, built, as
    // the other way, and the program's start is shorter by what the two have
    // in common.
    enum class Showing { byCaller, whileBuilt };

    explicit Form3(QWidget *parent = nullptr, Showing showing = Showing::byCaller);
    ~Form3() override;

    // Returns the text of `all` as it stands: its characters with one '\n'
    // between lines, nothing else folded (a no-break space stays one).
    // Allocates the copy.
    QString allText() const;

    // The 1-based position in the text of `all` where the next search starts.
    std::int64_t position() const noexcept { return pos; }

    QLabel *Label1 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label8 = nullptr;
    ViewBox *all = nullptr;
    QPushButton *p = nullptr;
    QLineEdit *ts = nullptr;
    QPushButton *p2 = nullptr;
    QPushButton *Command1 = nullptr;

private:
    void setUpWindow();
    void createControls();
    void setGeometries();
    void setFonts();
    void setFocusOrder();
    void describeForScreenReaders();
    void setFrame();
    void connectHandlers();
    void showControls();

    // Wraps a handler so that an error it raises is shown, not lost, and so
    // that it does not start while an open runs: a click is then turned
    // away, a Change put off until the open is over.
    std::function<void()> reported(void (Form3::*handler)());
    std::function<void()> reportedChange(void (Form3::*handler)());

    // Marks an open under way for as long as it lives; at its end the Changes
    // put off meanwhile run.
    class Opening
    {
    public:
        explicit Opening(Form3 &form);
        ~Opening();
        Opening(const Opening &) = delete;
        Opening &operator=(const Opening &) = delete;

    private:
        Form3 &form_;
    };

    void Form_Load();
    void all_Change();
    void ts_Change();
    void p_Click();
    void p2_Click();
    void Command1_Click();

    void find();
    // Has the search for the next press go on while the program is idle.
    void searchAhead();
    // Has a screen reader speak the line of `all` in view.
    void announceLineInView();
    std::int64_t findInAll(std::u16string_view needle, std::int64_t start);

    std::int64_t pos = 1;
    Announcer *announcer = nullptr;
    FindAhead *findAhead = nullptr;
    bool opening_ = false;
    std::vector<void (Form3::*)()> changedInOpen_;
};

} // namespace rv
