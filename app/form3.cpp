// The window Form3: its controls, their places and fonts, and its handlers.

#include "form3.h"

#include "announcer.h"
#include "findahead.h"
#include "firstpaint.h"
#include "frameband.h"
#include "lineeditaccessible.h"
#include "memoryroom.h"
#include "openprogress.h"
#include "qstringunits.h"
#include "report.h"
#include "searchbox.h"
#include "windowframe.h"

#include "ratingview/base/reader.h"
#include "ratingview/config.h"
#include "ratingview/facts.h"
#include "ratingview/search/find.h"
#include "ratingview/text/storesearch.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTranslator>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rv {

namespace {

QRect place(facts::TwipRect twips)
{
    const facts::PixelRect rect = facts::pixels(twips);
    return {rect.left, rect.top, rect.width, rect.height};
}

QFont windowsFont(const char *family, qreal points, QFont::StyleHint hint)
{
    QFont font(QString::fromLatin1(family));
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    font.setStyleHint(hint);
    return font;
}

// Shows the wait cursor for as long as it lives, also when an error leaves.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// What a search that finds nothing says.
const QString notFound = QStringLiteral(" Not found");

} // namespace

void setUpApplication()
{
    QApplication::setApplicationDisplayName(QStringLiteral("Rating list"));
    // Ties the window to its menu entry, for the desktop's icon and grouping.
    QGuiApplication::setDesktopFileName(QStringLiteral("ratingview"));
    // The window asks for Windows fonts. Where they are missing, metric-alike
    // fonts that cover Cyrillic stand in; where they exist they are used.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"),
                              QStringLiteral("Liberation Serif"));
    // Qt's own texts (the text boxes' menus, the message boxes' buttons) in
    // the user's language where Qt's translations for it are installed; the
    // window's own texts are not translated.
    auto *translations = new QTranslator(qApp);
    if (translations->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translations);
    else
        delete translations; // none for this language: Qt's English stands
}

Form3::Form3(QWidget *parent, Showing showing)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint)
{
    // The window itself first: all that the window manager reads as it maps
    // it is set before it may be shown (its name for screen readers, which
    // it does not read, comes with the controls').
    setUpWindow();
    if (showing == Showing::whileBuilt)
        show();
    createControls();
    setFonts();
    setGeometries();
    setFocusOrder();
    describeForScreenReaders();
    connectHandlers();
    keepErrorBox(this, notFound);
    reported (&Form3::Form_Load)();
    // Nothing has been drawn yet: the window's first paint comes from the
    // event loop, with every control in place.
    if (showing == Showing::whileBuilt)
        showControls();
}

Form3::~Form3() = default;

void Form3::setUpWindow()
{
    resize(place(facts::window).size());
    setFrame();
}

void Form3::createControls()
{
    const auto label = [this](const char *name, const char *caption) {
        auto *control = new QLabel(QString::fromLatin1(caption), this);
        control->setObjectName(QString::fromLatin1(name));
        return control;
    };
    Label1 = label("Label1", "Number");
    Label5 = label("Label5", "ID");
    Label2 = label("Label2", "Name1");
    Label3 = label("Label3", "Name2");
    Label4 = label("Label4", "Elo");
    Label6 = label("Label6", "Fed");
    Label7 = label("Label7", "Status");
    Label8 = label("Label8", "Games");
    for (QLabel *caption : {Label1, Label5, Label2, Label3, Label4, Label6, Label7, Label8})
        caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    all = new ViewBox(this);
    all->setObjectName(QStringLiteral("all"));
    installLineEditAccessibility(); // before the box exists, so that it is read this way
    ts = new SearchBox(this);
    ts->setObjectName(QStringLiteral("ts"));
    ts->setMaxLength(std::numeric_limits<int>::max()); // no limit of its own

    const auto button = [this](const char *name, const char *caption) {
        auto *control = new QPushButton(QString::fromLatin1(caption), this);
        control->setObjectName(QString::fromLatin1(name));
        control->setAutoDefault(false); // Enter presses no button
        control->setDefault(false);
        return control;
    };
    p = button("p", "Open base");
    p2 = button("p2", "Searsh");
    Command1 = button("Command1", "Exit");
}

void Form3::setFonts()
{
    setFont(windowsFont("Times New Roman", 9.75, QFont::Serif));
    const QFont sans = windowsFont("MS Sans Serif", 8.25, QFont::SansSerif);
    for (QWidget *control : std::initializer_list<QWidget *>{Label1, Label5, Label2, Label3, Label4,
                                                             Label6, Label7, Label8, p, ts})
        control->setFont(sans);
    all->setFont(windowsFont("Times New Roman", 20.25, QFont::Serif));
}

void Form3::setGeometries()
{
    // Each place is written once, in cmake/RatingviewFacts.cmake, where the
    // smoke tests and scripts read it too (the window's own in setUpWindow).
    Label1->setGeometry(place(facts::Label1));
    Label5->setGeometry(place(facts::Label5));
    Label2->setGeometry(place(facts::Label2));
    Label3->setGeometry(place(facts::Label3));
    Label4->setGeometry(place(facts::Label4));
    Label6->setGeometry(place(facts::Label6));
    Label7->setGeometry(place(facts::Label7));
    Label8->setGeometry(place(facts::Label8));
    all->setGeometry(place(facts::all));
    // Exactly one line of its font tall inside its frame, so that a scroll
    // shows one whole line and no part of the next.
    all->fitOneLine();
    p->setGeometry(place(facts::p));
    ts->setGeometry(place(facts::ts));
    p2->setGeometry(place(facts::p2));
    Command1->setGeometry(place(facts::Command1));
}

void Form3::setFocusOrder()
{
    setTabOrder(all, ts);
    setTabOrder(ts, p);
    setTabOrder(p, Command1);
    setTabOrder(Command1, p2);
    all->setFocus();
}

void Form3::describeForScreenReaders()
{
    // The window has no title, so a screen reader would name it by nothing.
    // Named here, once shown where it is shown while built: the first name
    // makes the toolkit start its link to assistive tools, which showing the
    // window would start in any case, and from there on the link's start
    // runs while the window manager maps the window.
    setAccessibleName(QApplication::applicationDisplayName());
    all->setAccessibleName(QStringLiteral("Player list"));
    ts->setAccessibleName(QStringLiteral("Search text"));
    // What a search or an open brings into view in `all` is told without
    // moving the focus there.
    announcer = new Announcer(this);
}

void Form3::setFrame()
{
    // The icon of the installed program, for the task bar and the switcher;
    // the built-in copy serves a program run from where it was built. Set
    // once the window is drawn: looking it up in the icon theme and loading
    // the image readers took a third of the window's own start.
    afterFirstPaint(*this, [this] {
        setWindowIcon(QIcon::fromTheme(QStringLiteral("ratingview"),
                                       QIcon(QStringLiteral(":/icons/ratingview.png"))));
    });
    askForBorderWithoutTitle(*this);
    // With no title bar, the band along the edges resizes the window and its
    // other empty parts move it.
    new FrameBand(*this);
}

std::function<void()> Form3::reported(void (Form3::*handler)())
{
    return [this, handler] {
        // Nothing starts inside an open, whatever the route: a press that
        // comes while it runs (a tool's, or a click timed before it) is
        // turned away, as a disabled button turns it away.
        if (opening_)
            return;
        runReported(this, [this, handler] { (this->*handler)(); });
    };
}

std::function<void()> Form3::reportedChange(void (Form3::*handler)())
{
    return [this, handler] {
        // A text that changed inside an open anyway (a tool may set the
        // search box's text even while it is disabled) has its Change run
        // once the open is over, so that what follows from the text holds.
        if (opening_) {
            if (std::find(changedInOpen_.begin(), changedInOpen_.end(), handler) ==
                changedInOpen_.end())
                changedInOpen_.push_back(handler);
            return;
        }
        runReported(this, [this, handler] { (this->*handler)(); });
    };
}

Form3::Opening::Opening(Form3 &form) : form_(form)
{
    form_.opening_ = true;
}

Form3::Opening::~Opening()
{
    form_.opening_ = false;
    const std::vector<void (Form3::*)()> changed = std::exchange(form_.changedInOpen_, {});
    for (const auto handler : changed)
        form_.reportedChange(handler)();
}

void Form3::connectHandlers()
{
    // The search for the next press runs on while the program waits for it.
    findAhead = new FindAhead(all->store(), this);
    // The box's edits report their errors as the handlers do.
    all->setReporter([this](const std::function<void()> &edit) { runReported(this, edit); });
    // Direct connections: a Change runs inside the assignment that raised it.
    connect(all, &ViewBox::textChanged, this, reportedChange(&Form3::all_Change),
            Qt::DirectConnection);
    connect(ts, &QLineEdit::textChanged, this, reportedChange(&Form3::ts_Change),
            Qt::DirectConnection);
    connect(p, &QPushButton::clicked, this, reported(&Form3::p_Click), Qt::DirectConnection);
    connect(p2, &QPushButton::clicked, this, reported(&Form3::p2_Click), Qt::DirectConnection);
    connect(Command1, &QPushButton::clicked, this, reported(&Form3::Command1_Click),
            Qt::DirectConnection);
}

void Form3::showControls()
{
    // Made in a window already shown, the controls show once told to, in the
    // order showing the window would show them (the order they were made).
    for (QWidget *control :
         std::initializer_list<QWidget *>{Label1, Label5, Label2, Label3, Label4, Label6, Label7,
                                          Label8, all, ts, p, p2, Command1})
        control->show();
}

QString Form3::allText() const
{
    return all->text();
}

void Form3::Form_Load()
{
    pos = 1;
    if (ts->text().isEmpty())
        p2->setEnabled(false);
    p->setEnabled(all->isEmpty());
}

void Form3::all_Change()
{
    // A focused button that greys passes the focus to the next in the tab
    // order, "Exit"; the search box is where a loaded list is used next.
    // (The window's focus, not the keyboard's: during a long open the
    // progress dialog has the keyboard.)
    const bool focused = focusWidget() == p;
    p->setEnabled(all->isEmpty());
    if (focused && !p->isEnabled())
        ts->setFocus(Qt::OtherFocusReason);
}

void Form3::ts_Change()
{
    pos = 1;
    p2->setEnabled(true);
    searchAhead();
}

void Form3::p_Click()
{
    // The open runs with room held for the toolkit (see MemoryRoom), so that
    // memory running out at any stage fails in the reader or the box's store,
    // cleanly, and leaves the box and the window as they were.
    MemoryRoom room;
    const WaitCursor wait;
    OpenProgress progress(this, {all, ts, p, p2, Command1});
    ListText list;
    {
        // While the base is read, the dialog takes the window's events. The
        // controls come back before the Changes put off meanwhile run, also
        // when the open fails.
        const Opening opening(*this);
        const auto controlsBack = qScopeGuard([&progress] { progress.readingDone(); });
        list = readList(builtInKey, [&progress, &room](std::uint64_t done, std::uint64_t total) {
            room.release();
            progress.read(done, total);
            room.take();
        });
    }
    room.release(); // the box holds room of its own while it takes the list
    // One assignment: the box adopts the decoded list as the reader made it,
    // and all_Change runs inside it.
    all->setList(std::move(list));
    announceLineInView();
}

void Form3::p2_Click()
{
    find();
}

void Form3::Command1_Click()
{
    QCoreApplication::exit(0);
}

void Form3::find()
{
    // A line break pasted into the search box as CR LF (or a lone CR) stands
    // for the box's own, a LF.
    const std::u16string needle = foldLineBreaks(units(ts->text()));
    const std::int64_t k = findInAll(needle, pos);
    if (k == 0) {
        showErrorBox(this, notFound);
        return;
    }
    // The caret goes to the start and then to the end of the occurrence,
    // each scrolled into view, as setting the selection's start and then its
    // length does.
    const auto length = static_cast<std::int64_t>(needle.size());
    all->setSelection(k - 1, length);
    pos = k + length;
    searchAhead();
    announceLineInView();
}

void Form3::searchAhead()
{
    findAhead->start(foldLineBreaks(units(ts->text())), pos);
}

void Form3::announceLineInView()
{
    const auto [from, to] =
        all->accessibleBoundaries(all->firstVisiblePosition(), QAccessible::LineBoundary);
    announcer->announce(all->accessibleText(from, to));
}

std::int64_t Form3::findInAll(std::u16string_view needle, std::int64_t start)
{
    return findAhead->findNext(needle, start);
}

} // namespace rv
