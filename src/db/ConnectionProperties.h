// What a connection is opened with. A copy opens another session like it (one per thread).
#pragma once

#include "platform/HostLookup.h"
#include "platform/TextEncoding.h"

#include <chrono>
#include <string>

struct ConnectionProperties {
    // Settings, with the component's own defaults (the program's values come from its
    // settings file); an empty value is written as an empty value (libpq's default applies).
    std::string Protocol = "postgresql-9";
    std::string HostName;
    int Port = 5432;
    std::string Database;
    std::string User;
    std::string Password;
    // The session's client encoding as libpq names it: the display's, so that the server
    // converts text to what the lists and panes read.
    std::string ClientCodepage = platform::displayEncoding();
    // How long a connect may wait for the server before it fails.
    std::chrono::milliseconds ConnectTimeout = std::chrono::seconds(15);
    // TCP keepalives, which find a link that died while a statement waits on the server:
    // seconds of silence before the first probe, seconds between probes, and unanswered
    // probes before the link counts as dead. And the milliseconds unacknowledged data may
    // wait before the link counts as dead. 0: not written, so libpq's own value (or a
    // service file's) applies.
    int KeepalivesIdle = 0;
    int KeepalivesInterval = 0;
    int KeepalivesCount = 0;
    int TcpUserTimeout = 0;
    // The session's name in the server's views and logs; empty: not written.
    std::string ApplicationName;

    // How host names are looked up (blocking; a thread of its own runs it).
    platform::HostResolver resolver = platform::resolveHost;
};
