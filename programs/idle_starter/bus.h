// The session bus, through the desktop's own libdbus-1, which is loaded when
// the starter starts: where it is missing, or no session bus runs, the
// starter goes on without (the X11 idle counter needs none).
//
// The bus is found the way the desktop publishes it: DBUS_SESSION_BUS_ADDRESS,
// else the per-user bus at $XDG_RUNTIME_DIR/bus. It is never launched.
#pragma once

#include <dbus/dbus.h>
#include <string>

// The calls of libdbus-1 the starter makes, found by name in the library.
struct DbusCalls {
  void (*error_init)(DBusError*);
  void (*error_free)(DBusError*);
  dbus_bool_t (*error_is_set)(const DBusError*);
  DBusConnection* (*connection_open_private)(const char*, DBusError*);
  dbus_bool_t (*bus_register)(DBusConnection*, DBusError*);
  void (*connection_set_exit_on_disconnect)(DBusConnection*, dbus_bool_t);
  dbus_bool_t (*connection_get_unix_fd)(DBusConnection*, int*);
  dbus_bool_t (*connection_read_write)(DBusConnection*, int);
  DBusMessage* (*connection_pop_message)(DBusConnection*);
  DBusDispatchStatus (*connection_get_dispatch_status)(DBusConnection*);
  dbus_bool_t (*connection_send)(DBusConnection*, DBusMessage*, dbus_uint32_t*);
  DBusMessage* (*connection_send_with_reply_and_block)(DBusConnection*, DBusMessage*, int, DBusError*);
  void (*connection_flush)(DBusConnection*);
  void (*connection_close)(DBusConnection*);
  void (*connection_unref)(DBusConnection*);
  dbus_bool_t (*connection_get_is_connected)(DBusConnection*);
  void (*bus_add_match)(DBusConnection*, const char*, DBusError*);
  int (*bus_request_name)(DBusConnection*, const char*, unsigned int, DBusError*);
  int (*bus_release_name)(DBusConnection*, const char*, DBusError*);
  dbus_bool_t (*bus_name_has_owner)(DBusConnection*, const char*, DBusError*);
  DBusMessage* (*message_new_method_call)(const char*, const char*, const char*, const char*);
  DBusMessage* (*message_new_method_return)(DBusMessage*);
  DBusMessage* (*message_new_error)(DBusMessage*, const char*, const char*);
  void (*message_unref)(DBusMessage*);
  dbus_bool_t (*message_append_args)(DBusMessage*, int, ...);
  dbus_bool_t (*message_get_args)(DBusMessage*, DBusError*, int, ...);
  dbus_bool_t (*message_is_method_call)(DBusMessage*, const char*, const char*);
  dbus_bool_t (*message_is_signal)(DBusMessage*, const char*, const char*);
  int (*message_get_type)(DBusMessage*);
  const char* (*message_get_sender)(DBusMessage*);
  const char* (*message_get_path)(DBusMessage*);
  const char* (*message_get_interface)(DBusMessage*);
  const char* (*message_get_member)(DBusMessage*);
  dbus_bool_t (*message_get_no_reply)(DBusMessage*);
};

class SessionBus {
 public:
  ~SessionBus();

  // Loads the library and connects; false with *why when either is not there.
  bool Connect(std::string* why);
  bool Connected() const { return connection_ != nullptr; }
  const DbusCalls& Calls() const { return calls_; }
  DBusConnection* Connection() const { return connection_; }
  // The connection's socket, to wait on; -1 when not connected.
  int Fd() const { return fd_; }

  // Reads what has arrived without waiting; false when the bus went away.
  bool Pump();
  // Messages that arrived while a call waited for its reply wait in the
  // connection, not in its socket: the loop must not sleep then.
  bool HasQueued();
  // The next message that arrived (unref it with Done), or null.
  DBusMessage* Next();
  void Done(DBusMessage* message) const;

  bool HasOwner(const char* name);
  void AddMatch(const std::string& rule);

  // A method call answered within the time: the reply (unref with Done), or
  // null with *error (when given) set to the bus's error name. The
  // arguments follow libdbus's (type, pointer) pairs ending with
  // DBUS_TYPE_INVALID.
  DBusMessage* Call(const char* destination, const char* path, const char* interface, const char* method,
                    std::string* error, int first_type, ...);
  // A reply's single basic value of that type; false when it has another.
  bool ReplyValue(DBusMessage* reply, int type, void* value);

  // The bus's NameOwnerChanged signal: the name and its new owner ("" when
  // it has none now); false for any other message.
  bool NameOwnerChange(DBusMessage* message, std::string* name, std::string* new_owner);

  // Sends a message (a reply, an error) and forgets it.
  void Send(DBusMessage* message);

 private:
  void* library_ = nullptr;
  DbusCalls calls_{};
  DBusConnection* connection_ = nullptr;
  int fd_ = -1;
};
