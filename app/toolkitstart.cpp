// Starting the window toolkit on its platform: where the platform is not
// installed, or cannot start, the program says so and ends instead of the
// toolkit's abort.
#include "toolkitstart.h"

#include "report.h"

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

namespace rv {

namespace {

// What a platform plugin's metadata names its kind by.
constexpr std::string_view platformInterface =
    "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface";

// The platforms the start is about, while the toolkit starts.
struct Watch
{
    // True only from a successful platformInstalled() to platformStarted(). Outside that span a
    // fatal message takes the toolkit's usual course.
    bool active = false;
    std::vector<std::string> platforms;
    std::string namedBy;
    InstalledPlatforms installed;
    // The handler that onMessage() replaced: it still gets the messages passed on, and
    // platformStarted() puts it back.
    QtMessageHandler previous = nullptr;
};

// A message handler is a plain function with no room for an argument of its own, so the state it
// shares with platformInstalled() and platformStarted() is one static object, made at the first
// call.
Watch &watch()
{
    static Watch state;
    return state;
}

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    Watch &state = watch();
    if (type == QtFatalMsg && state.active) {
        // The toolkit aborts once this returns: end first, as for any other
        // platform that cannot start.
        reportPlatformFailed(state.platforms, state.namedBy, message.simplified().toStdString(),
                             state.installed.names);
        // _Exit() runs no destructors or exit handlers and need not flush streams, so the report
        // is pushed out by hand first.
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (state.previous)
        state.previous(type, context, message);
}

// Ignores case, so a platform asked for as "XCB" matches a plugin key "xcb".
bool sameName(const std::string &a, const std::string &b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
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

bool platformInstalled(const DisplaySearch &display, const char *program)
{
    const std::vector<std::string> &platforms = display.platforms;
    // With no platforms to check, the watch stays inactive and platformStarted() returns true at
    // once.
    if (platforms.empty())
        return true;
    Watch &state = watch();
    state.platforms = platforms;
    state.namedBy = display.platformsNamedBy;
    state.installed = installedPlatforms(display.platformPluginPath, program);
    // One installed platform out of those asked for is enough: with "wayland" and "xcb" wanted and
    // only "xcb" there, the start goes ahead.
    const bool any = std::any_of(platforms.begin(), platforms.end(), [&](const std::string &name) {
        return std::any_of(state.installed.names.begin(), state.installed.names.end(),
                           [&](const std::string &one) { return sameName(name, one); });
    });
    if (!any) {
        reportPlatformNotInstalled(platforms, state.namedBy, state.installed.names,
                                   state.installed.folders);
        return false;
    }
    state.active = true;
    state.previous = qInstallMessageHandler(onMessage);
    return true;
}

bool platformStarted()
{
    Watch &state = watch();
    if (!state.active)
        return true;
    // The watch ends before the screen check, so a later fatal message no longer ends the program
    // as a failed start.
    state.active = false;
    qInstallMessageHandler(state.previous);
    if (QGuiApplication::screens().isEmpty()) {
        // Names the platform that is actually running, not the list that was tried.
        reportPlatformFailed({QGuiApplication::platformName().toStdString()}, state.namedBy,
                             "it has no screen to show the window on", state.installed.names);
        return false;
    }
    return true;
}

} // namespace rv
