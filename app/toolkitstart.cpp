// Starting the window toolkit on its platform: where the platform is not
// installed, or cannot start, the program says so and ends instead of the
// toolkit's abort.
#include "toolkitstart.h"

#include "fontwarmup.h"
#include "form3.h"
#include "report.h"

#include "ratingview/platform/desktop.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QScreen>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace rv {

namespace {

// What a platform plugin's metadata names its kind by.
constexpr std::string_view platformInterface =
    "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface";

// The platforms the start is about, while the toolkit starts. What is
// installed is looked up only should the start fail: reading each plugin's
// metadata costs every start milliseconds.
struct Watch
{
    bool active = false;
    std::vector<std::string> platforms;
    std::string namedBy;
    std::string pluginPath;
    const char *program = nullptr;
    QtMessageHandler previous = nullptr;
    std::vector<std::pair<QtMsgType, QString>> held;
};

// A message handler is a plain function with no room for an argument of its own, so the state it
// shares with platformInstalled() and platformStarted() is one static object, made at the first
// call.
Watch &watch()
{
    static Watch state;
    return state;
}

// Ignores case, so a platform asked for as "XCB" matches a plugin key "xcb".
bool sameName(const std::string &a, const std::string &b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

bool anyInstalled(const std::vector<std::string> &platforms, const InstalledPlatforms &installed)
{
    return std::any_of(platforms.begin(), platforms.end(), [&](const std::string &name) {
        return std::any_of(installed.names.begin(), installed.names.end(),
                           [&](const std::string &one) { return sameName(name, one); });
    });
}

// Passes on what the toolkit said about its plugins while it started.
void passHeld(Watch &state)
{
    const QMessageLogContext context(nullptr, 0, nullptr, "qt.qpa.plugin");
    for (const auto &[type, message] : std::exchange(state.held, {}))
        state.previous(type, context, message);
}

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    Watch &state = watch();
    if (type == QtFatalMsg && state.active) {
        // The toolkit aborts once this returns: end first, saying whether
        // the platform is missing or could not start.
        const InstalledPlatforms installed = installedPlatforms(state.pluginPath, state.program);
        if (anyInstalled(state.platforms, installed)) {
            passHeld(state);
            reportPlatformFailed(state.platforms, state.namedBy, message.simplified().toStdString(),
                                 installed.names);
        } else {
            reportPlatformNotInstalled(state.platforms, state.namedBy, installed.names,
                                       installed.folders);
        }
        std::fflush(stderr);
        std::_Exit(1);
    }
    // The toolkit's own word that it found no plugin for a platform stands
    // where another platform starts; where none does, the report says it.
    if (state.active &&
        std::string_view(context.category ? context.category : "") == "qt.qpa.plugin") {
        state.held.emplace_back(type, message);
        return;
    }
    state.previous(type, context, message);
}

} // namespace

// Gathers candidate folders first, then reads the metadata of each library file in those that
// exist. A null `program`, or one without a slash such as a bare "rv", adds no folder of its own.
InstalledPlatforms installedPlatforms(const std::string &pluginPath, const char *program)
{
    InstalledPlatforms installed;
    QStringList folders;
    // Searched as it stands, while the library paths below get "/platforms" appended.
    if (!pluginPath.empty())
        folders.append(QFile::decodeName(pluginPath.c_str()));
    for (const QString &plugins : QCoreApplication::libraryPaths())
        folders.append(plugins + QStringLiteral("/platforms"));
    // The toolkit adds the program's own folder once the application exists.
    if (program && std::string_view(program).find('/') != std::string_view::npos)
        folders.append(QFileInfo(QFile::decodeName(program)).absolutePath() +
                       QStringLiteral("/platforms"));
    // Keeps the first of equal entries, so the search order stays as built.
    folders.removeDuplicates();
    for (const QString &folder : folders) {
        const QDir dir(folder);
        if (!dir.exists())
            continue;
        // Recorded as soon as it exists, so a folder without a single platform plugin is still
        // listed as searched.
        installed.folders.push_back(QDir::toNativeSeparators(folder).toStdString());
        for (const QString &file : dir.entryList(QDir::Files, QDir::Name)) {
            if (!QLibrary::isLibrary(file))
                continue;
            const QJsonObject meta = QPluginLoader(dir.filePath(file)).metaData();
            // Compares only the beginning, so whatever follows the interface name in the IID does
            // not matter. A library without plugin metadata gives an empty IID and is passed over
            // here.
            if (!meta.value(QStringLiteral("IID"))
                     .toString()
                     .startsWith(
                         QLatin1StringView(platformInterface.data(),
                                           static_cast<qsizetype>(platformInterface.size()))))
                continue;
            const QJsonArray keys = meta.value(QStringLiteral("MetaData"))
                                        .toObject()
                                        .value(QStringLiteral("Keys"))
                                        .toArray();
            for (const auto &key : keys)
                installed.names.push_back(key.toString().toStdString());
        }
    }
    // unique() drops only neighbouring duplicates, so the sort has to come first. A key found in
    // two folders is then listed once.
    std::sort(installed.names.begin(), installed.names.end());
    installed.names.erase(std::unique(installed.names.begin(), installed.names.end()),
                          installed.names.end());
    return installed;
}

namespace {

// Where the toolkit cannot start the window's platform it aborts, leaving a
// core file: watches the start of the platforms `display` names (none where
// the system gives the program its window without a choice), so that the
// program says why instead and ends with status 1.
void watchStart(const DisplaySearch &display, const char *program)
{
    if (display.platforms.empty())
        return;
    Watch &state = watch();
    state.platforms = display.platforms;
    state.namedBy = display.platformsNamedBy;
    state.pluginPath = display.platformPluginPath;
    state.program = program;
    state.active = true;
    state.previous = qInstallMessageHandler(onMessage);
}

// Once the application object is made: ends the watch, and returns false,
// having said so, where the platform started without a screen to show the
// window on (the toolkit would abort as the window is shown).
bool platformStarted()
{
    Watch &state = watch();
    if (!state.active)
        return true;
    state.active = false;
    qInstallMessageHandler(state.previous);
    passHeld(state);
    if (QGuiApplication::screens().isEmpty()) {
        reportPlatformFailed({QGuiApplication::platformName().toStdString()}, state.namedBy,
                             "it has no screen to show the window on",
                             installedPlatforms(state.pluginPath, state.program).names);
        return false;
    }
    return true;
}

} // namespace

StartedToolkit startApplication(int &argc, char **argv)
{
    // Before the toolkit starts: without a display it would abort, and it
    // reads the session's setup as it starts.
    const DisplaySearch display = prepareDesktop(argc, argv);
    if (!display.found) {
        reportNoDisplay(display.looked);
        return {};
    }
    watchStart(display, argv[0]);
    // Fonts are read meanwhile, while the toolkit loads its platform.
    auto fonts = std::make_unique<FontWarmUp>();
    auto application = std::make_unique<QApplication>(argc, argv);
    if (!platformStarted())
        return {};
    fonts->toolkitStarted();
    setUpApplication();
    return {std::move(application), std::move(fonts)};
}

} // namespace rv
