// libdbus's entry points as the accessibility question uses them, bound on
// demand. The library is loaded only when a session bus is named, so a run
// with no bus (a bare X server, a test, a benchmark) maps none of it or of
// what it pulls in (libsystemd and its compression libraries), and a run
// with one loads it after the first frame, when the question is asked.
//
// Each call is g_dbus.name, where name is the libdbus function less its
// dbus_ prefix; the types and constants come from <dbus/dbus.h> as usual.
#pragma once

#include <dbus/dbus.h>

#define VZ_DBUS_CALLS(X)                 \
    X(bus_add_match)                     \
    X(connection_add_filter)             \
    X(connection_close)                  \
    X(connection_dispatch)               \
    X(connection_get_is_connected)       \
    X(connection_open_private)           \
    X(connection_send)                   \
    X(connection_set_exit_on_disconnect) \
    X(connection_set_watch_functions)    \
    X(connection_unref)                  \
    X(error_free)                        \
    X(error_init)                        \
    X(message_append_args)               \
    X(message_get_args)                  \
    X(message_get_reply_serial)          \
    X(message_get_type)                  \
    X(message_is_signal)                 \
    X(message_iter_get_arg_type)         \
    X(message_iter_get_basic)            \
    X(message_iter_init)                 \
    X(message_iter_next)                 \
    X(message_iter_recurse)              \
    X(message_new_method_call)           \
    X(message_set_auto_start)            \
    X(message_unref)                     \
    X(watch_get_enabled)                 \
    X(watch_get_flags)                   \
    X(watch_get_unix_fd)                 \
    X(watch_handle)

struct DbusLibrary {
#define VZ_DBUS_MEMBER(name) decltype(&::dbus_##name) name;
    VZ_DBUS_CALLS(VZ_DBUS_MEMBER)
#undef VZ_DBUS_MEMBER
};

extern DbusLibrary g_dbus;

// Loads libdbus and binds every call above, once. False (and one line on
// standard error) when the library or any of its calls is missing; the
// question is then not asked.
bool DbusLibraryLoad();
