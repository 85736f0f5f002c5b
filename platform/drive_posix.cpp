// Drive C: on a host without drive letters: the folder that stands for it.
#include "ratingview/platform/drive.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rv {

namespace {

std::optional<std::string> environment(const char *name)
{
    const char *value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

std::string withoutTrailingSlashes(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool isOnDriveC(std::string_view path)
{
    return path.size() >= 2 && (path[0] == 'C' || path[0] == 'c') && path[1] == ':';
}

// Wine's own prefix lies in the home folder, which Wine too takes from HOME
// and else from the password file.
std::optional<std::string> homeFolder()
{
    if (auto home = environment("HOME"))
        return home;
    const passwd *user = ::getpwuid(::getuid());
    if (user && user->pw_dir && *user->pw_dir)
        return std::string(user->pw_dir);
    return std::nullopt;
}

} // namespace

std::vector<DriveCPlace> driveCPlaces()
{
    using Source = DriveCPlace::Source;
    if (auto configured = environment(driveCSetting))
        return {{Source::Setting, withoutTrailingSlashes(std::move(*configured))}};
    std::vector<DriveCPlace> places = {{Source::Wsl, "/mnt/c"}};
    const auto add = [&](Source source, std::string folder) {
        folder = withoutTrailingSlashes(std::move(folder));
        const bool known = std::any_of(places.begin(), places.end(), [&](const DriveCPlace &place) {
            return place.folder == folder;
        });
        if (!known)
            places.push_back({source, std::move(folder)});
    };
    if (auto prefix = environment("WINEPREFIX"))
        add(Source::WinePrefix, withoutTrailingSlashes(std::move(*prefix)) + "/drive_c");
    if (auto home = homeFolder())
        add(Source::WineHome, withoutTrailingSlashes(std::move(*home)) + "/.wine/drive_c");
    return places;
}

DriveCSearch findDriveC(std::string_view windowsPath, const std::vector<DriveCPlace> &places)
{
    DriveCSearch search;
    for (const DriveCPlace &place : places) {
        search.looked.push_back(place);
        if (place.source == DriveCPlace::Source::Setting) {
            search.found = true;
            break;
        }
        struct stat info = {};
        const std::string path = hostPath(windowsPath, place.folder);
        if (::stat(path.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR)) {
            search.found = true;
            break;
        }
    }
    search.found = search.found || places.empty();
    return search;
}

std::string hostPath(std::string_view windowsPath, std::string_view driveC)
{
    std::string result;
    if (!driveC.empty() && isOnDriveC(windowsPath)) {
        if (driveC != "/")
            result = driveC;
        windowsPath.remove_prefix(2);
    }
    // Only the Windows part has Windows separators: the host folder is taken
    // as it stands, since a backslash is an ordinary character in its names.
    const std::size_t fixed = result.size();
    result.append(windowsPath);
    std::replace(result.begin() + static_cast<std::ptrdiff_t>(fixed), result.end(), '\\', '/');
    return result;
}

} // namespace rv
