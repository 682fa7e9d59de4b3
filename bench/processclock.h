// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct xcb_connection_t;

// Whole processes timed from the moment they are started: until they exit, or until their first
// window is mapped on an X display.

// The environment a child runs in: this process's, with `set` entries (NAME=value) put in and
// the `unset` names taken out.
struct ChildEnvironment
{
    QStringList set;
    QStringList unset;
};

// Seconds from starting `program` until it exited with status 0; nothing when it failed.
std::optional<double> timeToExit(const QString &program, const QStringList &arguments,
                                 const QString &workingDirectory, const ChildEnvironment &env);

// Watches an X display for top-level windows being mapped, with no window manager in between:
// the MapNotify event the server sends as the window becomes viewable.
class MapWatcher
{
public:
    explicit MapWatcher(const QByteArray &display);

    bool connected() const { return connection != nullptr; }

    // Seconds from starting `program` (on this display) until it mapped a top-level window; the
    // process is then ended. Nothing when it mapped none within `timeoutSeconds`.
    std::optional<double> timeToMap(const QString &program, const QStringList &arguments,
                                    const QString &workingDirectory, ChildEnvironment env,
                                    double timeoutSeconds);

private:
    struct Disconnect
    {
        void operator()(xcb_connection_t *connection) const;
    };
    std::unique_ptr<xcb_connection_t, Disconnect> connection;
    QByteArray display;
};
