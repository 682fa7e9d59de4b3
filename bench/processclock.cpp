// SPDX-License-Identifier: MIT
#include "bench/processclock.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

// Starts child processes with fork and exec and times them on a steady clock, either until they
// exit cleanly or until the X server reports a mapped window. Both timers take their start time
// before calling start(), so building the arguments and the fork count towards the result. Each
// child that was started is waited for before its timer returns, which leaves no zombies behind to
// disturb later runs.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The child's environment as NAME=value strings, and the argument list, kept alive for the spawn.
struct SpawnArguments
{
    std::vector<QByteArray> storage;
    std::vector<char *> argv;
    std::vector<char *> envp;

    SpawnArguments(const QString &program, const QStringList &arguments,
                   const ChildEnvironment &env)
    {
        storage.push_back(QFile::encodeName(program));
        for (const QString &argument : arguments)
            storage.push_back(argument.toLocal8Bit());
        const std::size_t argumentCount = storage.size();
        for (char **entry = environ; *entry; ++entry) {
            const QByteArray variable(*entry);
            const QByteArray name = variable.left(variable.indexOf('='));
            // An inherited variable is dropped when `unset` names it or `set` gives it anew. The
            // '=' in the comparison makes the whole name count: "PATHS=x" replaces PATHS but
            // leaves PATH alone.
            bool replaced = env.unset.contains(QString::fromLocal8Bit(name));
            for (const QString &setting : env.set)
                replaced = replaced || setting.startsWith(QString::fromLocal8Bit(name + '='));
            if (!replaced)
                storage.push_back(variable);
        }
        for (const QString &setting : env.set)
            storage.push_back(setting.toLocal8Bit());
        // Pointers are taken only now that `storage` has stopped growing. With a program and two
        // arguments, argumentCount is 3: strings 0 to 2 go to argv, the rest to envp.
        for (std::size_t i = 0; i < storage.size(); ++i)
            (i < argumentCount ? argv : envp).push_back(storage[i].data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
    }
};

// Starts the child in `workingDirectory`; 0 when it could not be started.
pid_t start(const QString &program, const QStringList &arguments, const QString &workingDirectory,
            const ChildEnvironment &env)
{
    SpawnArguments spawn(program, arguments, env);
    const pid_t child = ::fork();
    if (child == 0) {
        // From here on this is the child. A failed chdir or execve shows up in the parent as exit
        // status 127, not as a failed start; _exit leaves the parent's exit handlers and unflushed
        // output alone.
        if (::chdir(QFile::encodeName(workingDirectory).constData()) != 0)
            ::_exit(127);
        ::execve(spawn.argv[0], spawn.argv.data(), spawn.envp.data());
        ::_exit(127);
    }
    return child > 0 ? child : 0;
}

// Waits again when a signal interrupts the wait, and reaps the child whatever its status. A child
// ended by a signal does not count as clean.
bool exitedCleanly(pid_t child)
{
    int status = 0;
    pid_t waited = 0;
    do
        waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    return waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

std::optional<double> timeToExit(const QString &program, const QStringList &arguments,
                                 const QString &workingDirectory, const ChildEnvironment &env)
{
    const Clock::time_point started = Clock::now();
    const pid_t child = start(program, arguments, workingDirectory, env);
    if (child == 0 || !exitedCleanly(child))
        return std::nullopt;
    return secondsSince(started);
}

void MapWatcher::Disconnect::operator()(xcb_connection_t *connection) const
{
    xcb_disconnect(connection);
}

MapWatcher::MapWatcher(const QByteArray &display) : display(display)
{
    xcb_connection_t *opened = xcb_connect(display.constData(), nullptr);
    // xcb_connect returns an object even on failure, and that too must be disconnected.
    // `connection` then stays null, which timeToMap checks first.
    if (xcb_connection_has_error(opened)) {
        xcb_disconnect(opened);
        return;
    }
    connection.reset(opened);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(opened)).data;
    // Selected on the root window, this reports changes to its direct children, the top-level
    // windows, and not to windows nested in them.
    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(opened, screen->root, XCB_CW_EVENT_MASK, &events);
    // Requests wait in a buffer until flushed; without this a child could map its window before
    // the server knows of the selection.
    xcb_flush(opened);
}

std::optional<double> MapWatcher::timeToMap(const QString &program, const QStringList &arguments,
                                            const QString &workingDirectory, ChildEnvironment env,
                                            double timeoutSeconds)
{
    if (!connection)
        return std::nullopt;
    // Whatever an earlier child left behind is not this one's.
    while (xcb_generic_event_t *stale = xcb_poll_for_event(connection.get()))
        std::free(stale);
    // As an entry of `set`, this displaces the DISPLAY inherited from this process.
    env.set << QStringLiteral("DISPLAY=") + QString::fromLocal8Bit(display);
    const Clock::time_point started = Clock::now();
    const pid_t child = start(program, arguments, workingDirectory, env);
    if (child == 0)
        return std::nullopt;
    std::optional<double> mapped;
    pollfd watch{xcb_get_file_descriptor(connection.get()), POLLIN, 0};
    while (!mapped && secondsSince(started) < timeoutSeconds) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection.get())) {
            // The top bit marks events sent by another client, so it is masked off before
            // comparing. Later events are still taken and freed once the time is known.
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && !mapped)
                mapped = secondsSince(started);
            std::free(event);
        }
        // Sleeps only after the queue is drained, as xcb may already have read events off the
        // socket. An event ends the sleep early; otherwise the timeout is checked again after 50
        // ms.
        if (!mapped)
            ::poll(&watch, 1, 50);
    }
    ::kill(child, SIGTERM);
    exitedCleanly(child);
    return mapped;
}
