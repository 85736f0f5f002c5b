// The one place the program tells the user of an error: its box and its text.

#include "report.h"

#include "firstpaint.h"
#include "windowface.h"

#include "ratingview/base/reader.h"
#include "ratingview/platform/drive.h"
#include "ratingview/platform/localetext.h"

#include <QApplication>
#include <QBackingStore>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <system_error>

namespace rv {

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// On a host without drive letters, a missing file says where drive C: was
// looked for, so that the person can put the base there or point the program
// at it: every place, in order, where the first file is at none of them;
// else the one both files are read from.
QString whereDriveCIs(const BaseError &error)
{
    const DriveCSearch &drive = error.driveC();
    if (drive.looked.empty())
        return {};
    const QString setting = QString::fromLatin1(driveCSetting);
    if (!drive.found) {
        QString text;
        for (std::size_t i = 0; i < drive.looked.size(); ++i) {
            const DriveCPlace &place = drive.looked[i];
            text += QStringLiteral("\n%1 %2 (%3)")
                        .arg(i == 0 ? QStringLiteral("Looked for at:") : QStringLiteral("then at:"),
                             QString::fromLocal8Bit(hostPath(error.windowsPath(), place.folder)),
                             fromUtf8(describe(place.source)));
        }
        return text + QStringLiteral("\nDrive C: is the first of these folders that holds the "
                                     "file; put the base there, or set %1 to the folder that "
                                     "stands for drive C:.")
                          .arg(setting);
    }
    const DriveCPlace &place = drive.looked.back();
    const QString folder = QString::fromLocal8Bit(place.folder);
    const QString where =
        QStringLiteral("\nLooked for at: %1").arg(QString::fromLocal8Bit(error.hostPath()));
    if (place.source == DriveCPlace::Source::Setting)
        return where +
               QStringLiteral("\nDrive C: is the folder %1, named by %2.").arg(folder, setting);
    return where +
           QStringLiteral("\nDrive C: is %1 here (%2), the first place where %3 is; set "
                          "%4 to name another folder.")
               .arg(folder, fromUtf8(describe(place.source)), fromUtf8(firstBaseFile), setting);
}

// The system's descriptions come in the locale's character set, which need not
// be UTF-8 (Windows-1251 under ru_RU.CP1251).
QString fromSystem(const std::string &text)
{
    return QString::fromStdU16String(fromLocaleText(text));
}

QString numbered(const std::error_code &code)
{
    return QStringLiteral("Error %1: %2").arg(code.value()).arg(fromSystem(code.message()));
}

// A message box wide enough for the window manager to show its whole title:
// Qt sizes a box for its text and leaves the title little room, so a short
// text (" Not found") had its title cut to "R... t".
class ErrorBox : public QMessageBox
{
public:
    ErrorBox(const QString &text, QWidget *parent)
        : QMessageBox(QMessageBox::Critical, QApplication::applicationDisplayName(), text,
                      QMessageBox::Ok, parent)
    {}

    // Does ahead, off the screen, what the box's first show does before its
    // window maps: styles and lays it out, loads its fonts (the title's
    // too) and paints it once, so that a show later maps it and paints from
    // what is loaded. On X11 its window is made too, unmapped, with the
    // surface it paints into: each asks the window system and waits for its
    // answer, and that waiting came between the press and the box's first
    // pixels. create(), unlike winId(), leaves the window's other children
    // without windows of their own. The window system shows the box as
    // painted here as soon as it maps, while the toolkit answers the map
    // before painting.
    void prepare()
    {
        ensurePolished();
        titleRoom();
        adjustSize();
        widenForTitle();
        const QPixmap face = grab();
        if (!windowAheadHelps())
            return;
        create();
        if (QBackingStore *store = backingStore())
            store->resize(size());
        showFaceOnMap(*this, face.toImage());
    }

protected:
    bool event(QEvent *event) override
    {
        const bool handled = QMessageBox::event(event);
        // The box sizes itself anew as it shows and on each layout request.
        if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
            widenForTitle();
        return handled;
    }

private:
    // The title in the title bar's font, bold as window managers mostly draw
    // it, beside the window's minimise, maximise and close buttons, each a
    // square some one and a half lines of that font. The title may be
    // centred on the bar (as in the frame Qt draws itself on Wayland), so
    // the buttons' room is kept on both sides of it, where the window's icon
    // also goes. Worked out once: the title does not change, and loading
    // that font took a good part of the box's first show.
    int titleRoom()
    {
        if (titleRoom_ == 0) {
            QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
            font.setBold(true);
            const QFontMetrics metrics(font);
            titleRoom_ = metrics.horizontalAdvance(windowTitle()) + 10 * metrics.height();
        }
        return titleRoom_;
    }

    void widenForTitle()
    {
        int room = titleRoom();
        if (const QScreen *shown = screen())
            room = std::min(room, shown->availableGeometry().width());
        // The box's own width is read off its size constraints: width() of a
        // shown window can still be the size before Qt's sizing took effect,
        // and fixing that narrower width cut the text off.
        if (std::max(minimumWidth(), width()) < room)
            setFixedWidth(room);
    }

    int titleRoom_ = 0;
};

// Names the box kept over a window for the next showErrorBox() of its text.
const QString &keptName()
{
    static const QString name = QStringLiteral("rv-kept-error-box");
    return name;
}

// Builds the box for `text`, ready to show, as a hidden child of `parent`.
// Only a box that is whole is kept: where memory runs short, the next show
// builds its box then, as without one, and a failure there is reported.
void buildKeptBox(QWidget *parent, const QString &text)
{
    try {
        auto box = std::make_unique<ErrorBox>(text, parent);
        box->setObjectName(keptName());
        box->prepare();
        box.release(); // the window owns it
    } catch (const std::bad_alloc &) {
    }
}

// The box kept over `parent` for `text`, if there is one.
ErrorBox *keptBox(QWidget *parent, const QString &text)
{
    const auto kept = parent->findChildren<ErrorBox *>(keptName(), Qt::FindDirectChildrenOnly);
    for (ErrorBox *box : kept)
        if (box->text() == text && !box->isVisible())
            return box;
    return nullptr;
}

} // namespace

void showErrorBox(QWidget *parent, const QString &text)
{
    if (QPointer<ErrorBox> box = parent ? keptBox(parent, text) : nullptr) {
        // Each kept box is shown once: shown again, the window manager's
        // frame moved it down by its title bar, where a new box opens where
        // the first did. The next one is built once the window has drawn
        // again what this one covered.
        box->exec();
        delete box;
        QTimer::singleShot(100, parent, [parent, text] { buildKeptBox(parent, text); });
        return;
    }
    ErrorBox box(text, parent);
    box.exec();
}

void keepErrorBox(QWidget *parent, const QString &text)
{
    // Building the box takes some 5 ms, and as soon as the window was drawn
    // that held up its activation, which the window manager sends just then.
    afterFirstPaintWhileActive(*parent, [parent, text] { buildKeptBox(parent, text); });
}

QString describeError(const std::exception &error)
{
    if (const auto *base = dynamic_cast<const BaseError *>(&error)) {
        QString text = numbered(base->code());
        text += QStringLiteral("\nFile: %1").arg(QString::fromStdString(base->windowsPath()));
        if (base->code() == std::errc::no_such_file_or_directory && !base->driveC().looked.empty())
            text += whereDriveCIs(*base);
        else
            text +=
                QStringLiteral("\nLooked for at: %1").arg(QString::fromLocal8Bit(base->hostPath()));
        if (const auto kind = base->kind()) {
            const std::string_view what = describe(*kind);
            text += QStringLiteral("\nWhat is there is %1, not a file: the base is read from "
                                   "plain text files only.")
                        .arg(QString::fromUtf8(what.data(), static_cast<qsizetype>(what.size())));
        }
        if (const auto &at = base->position())
            text += QStringLiteral("\nLine %1, column %2, found \"%3\"")
                        .arg(at->line)
                        .arg(at->column)
                        .arg(QString::fromStdString(at->found));
        return text;
    }
    if (const auto *system = dynamic_cast<const std::system_error *>(&error)) {
        // What the error says of itself, without the description that the
        // library appends and the first line already gives.
        std::string what = system->what();
        const std::string described = ": " + system->code().message();
        if (what.ends_with(described))
            what.resize(what.size() - described.size());
        return numbered(system->code()) + QStringLiteral("\n") + fromSystem(what);
    }
    if (dynamic_cast<const std::bad_alloc *>(&error))
        return numbered(std::make_error_code(std::errc::not_enough_memory));
    return QStringLiteral("Error: ") + fromSystem(error.what());
}

void reportNoDisplay(const std::vector<std::string> &looked)
{
    std::string text = "ratingview: no display found to show the window on";
    for (std::size_t i = 0; i < looked.size(); ++i)
        text += (i == 0 ? ": " : "; ") + looked[i];
    text += ".\nStart ratingview in a desktop session, or name the display it is to use:"
            " DISPLAY=:0 ratingview for an X display, WAYLAND_DISPLAY=wayland-0 ratingview"
            " for a Wayland one.\n";
    std::fputs(text.c_str(), stderr);
}

namespace {

std::string joined(const std::vector<std::string> &names, const char *separator)
{
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : separator) + name;
    return text;
}

// "the window platform "xcb" (named by QT_QPA_PLATFORM)", or the platforms,
// as the toolkit would try them.
std::string namePlatforms(const std::vector<std::string> &platforms, const std::string &namedBy)
{
    std::string text = platforms.size() == 1 ? "the window platform \"" : "the window platforms \"";
    text += joined(platforms, "\", \"") + '"';
    text += namedBy.empty() ? " (the toolkit's choice)" : " (named by " + namedBy + ")";
    return text;
}

std::string installedLine(const std::vector<std::string> &installed)
{
    return installed.empty() ? std::string("No window platform is installed")
                             : "Installed are: " + joined(installed, ", ");
}

constexpr const char *howToName =
    "Name an installed one with QT_QPA_PLATFORM or -platform (xcb for an X display, wayland "
    "for a Wayland one), or leave both unset in a desktop session.\n";

} // namespace

void reportPlatformNotInstalled(const std::vector<std::string> &platforms,
                                const std::string &namedBy,
                                const std::vector<std::string> &installed,
                                const std::vector<std::string> &folders)
{
    std::string text = "ratingview: " + namePlatforms(platforms, namedBy) +
                       (platforms.size() == 1 ? " is" : " are") + " not installed.\n" +
                       installedLine(installed) + " (looked for in " + joined(folders, ", ") +
                       ").\n" + howToName;
    std::fputs(text.c_str(), stderr);
}

void reportPlatformFailed(const std::vector<std::string> &platforms, const std::string &namedBy,
                          const std::string &reason, const std::vector<std::string> &installed)
{
    std::string text = "ratingview: " + namePlatforms(platforms, namedBy) +
                       " could not start: " + reason + "\n" + installedLine(installed) + ".\n" +
                       howToName;
    std::fputs(text.c_str(), stderr);
}

void runReported(QWidget *parent, const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &error) {
        showErrorBox(parent, describeError(error));
    }
}

} // namespace rv
