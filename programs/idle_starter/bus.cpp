/*
 * Loads libdbus-1 at run time and keeps its functions in a table of pointers, through which each
 * later D-Bus call goes. Connect has to succeed first: it sets the connection last, and without
 * one the methods that use the bus return false or null, or do nothing. Arriving messages are read
 * by Pump, taken out with Next and given back with Done, while Call sends a request and blocks for
 * its reply. Messages and replies handed out belong to the caller until Done or Send gives up the
 * reference.
 */
#include "programs/idle_starter/bus.h"

#include <cstdarg>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

// A call answered later than this counts as not answered: the starter never
// hangs on a service that does not reply.
constexpr int ReplyTimeoutMs = 3000;

// F is deduced from the table field, so the symbol is cast to that field's signature. dlsym checks
// the name only: a field declared with other parameters than the library's function would still be
// filled.
template <typename F>
bool Find(void* library, const char* name, F* call) {
  *call = reinterpret_cast<F>(dlsym(library, name));
  return *call != nullptr;
}

}  // namespace

// A set connection means Connect got to its end, so the table is filled here. libdbus wants a
// private connection closed before its last reference goes.
SessionBus::~SessionBus() {
  if (connection_ != nullptr) {
    calls_.connection_close(connection_);
    calls_.connection_unref(connection_);
  }
  // The library stays loaded: it may have left handlers behind.
}

bool SessionBus::Connect(std::string* why) {
  std::string address;
  const char* given = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st;
  // An address in the environment wins, even when the socket exists as well. Otherwise a runtime
  // folder of /run/user/1000 gives unix:path=/run/user/1000/bus, provided that a socket is really
  // there.
  if (given != nullptr && given[0] != '\0') {
    address = given;
  } else if (runtime != nullptr && runtime[0] == '/' &&
             stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
    address = "unix:path=" + std::string(runtime) + "/bus";
  } else {
    *why = "no session bus runs (DBUS_SESSION_BUS_ADDRESS is not set)";
    return false;
  }
  // RTLD_NOW makes unresolved symbols fail here rather than at some later call.
  library_ = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
  if (library_ == nullptr) {
    *why = "libdbus-1.so.3 is not installed";
    return false;
  }
  DbusCalls& c = calls_;
  // The chain stops at the first name that is missing and the whole library is then refused, so no
  // other method has to test a pointer of the table before calling it.
  bool found = Find(library_, "dbus_error_init", &c.error_init) && Find(library_, "dbus_error_free", &c.error_free) &&
               Find(library_, "dbus_error_is_set", &c.error_is_set) &&
               Find(library_, "dbus_connection_open_private", &c.connection_open_private) &&
               Find(library_, "dbus_bus_register", &c.bus_register) &&
               Find(library_, "dbus_connection_set_exit_on_disconnect", &c.connection_set_exit_on_disconnect) &&
               Find(library_, "dbus_connection_get_unix_fd", &c.connection_get_unix_fd) &&
               Find(library_, "dbus_connection_read_write", &c.connection_read_write) &&
               Find(library_, "dbus_connection_pop_message", &c.connection_pop_message) &&
               Find(library_, "dbus_connection_get_dispatch_status", &c.connection_get_dispatch_status) &&
               Find(library_, "dbus_connection_send", &c.connection_send) &&
               Find(library_, "dbus_connection_send_with_reply_and_block", &c.connection_send_with_reply_and_block) &&
               Find(library_, "dbus_connection_flush", &c.connection_flush) &&
               Find(library_, "dbus_connection_close", &c.connection_close) &&
               Find(library_, "dbus_connection_unref", &c.connection_unref) &&
               Find(library_, "dbus_connection_get_is_connected", &c.connection_get_is_connected) &&
               Find(library_, "dbus_bus_add_match", &c.bus_add_match) &&
               Find(library_, "dbus_bus_request_name", &c.bus_request_name) &&
               Find(library_, "dbus_bus_release_name", &c.bus_release_name) &&
               Find(library_, "dbus_bus_name_has_owner", &c.bus_name_has_owner) &&
               Find(library_, "dbus_message_new_method_call", &c.message_new_method_call) &&
               Find(library_, "dbus_message_new_method_return", &c.message_new_method_return) &&
               Find(library_, "dbus_message_new_error", &c.message_new_error) &&
               Find(library_, "dbus_message_unref", &c.message_unref) &&
               Find(library_, "dbus_message_append_args", &c.message_append_args) &&
               Find(library_, "dbus_message_get_args", &c.message_get_args) &&
               Find(library_, "dbus_message_is_method_call", &c.message_is_method_call) &&
               Find(library_, "dbus_message_is_signal", &c.message_is_signal) &&
               Find(library_, "dbus_message_get_type", &c.message_get_type) &&
               Find(library_, "dbus_message_get_sender", &c.message_get_sender) &&
               Find(library_, "dbus_message_get_path", &c.message_get_path) &&
               Find(library_, "dbus_message_get_interface", &c.message_get_interface) &&
               Find(library_, "dbus_message_get_member", &c.message_get_member) &&
               Find(library_, "dbus_message_get_no_reply", &c.message_get_no_reply);
  if (!found) {
    *why = "libdbus-1.so.3 lacks calls the starter needs (it is older than 1.8)";
    return false;
  }
  DBusError error;
  c.error_init(&error);
  // A private connection is shared with no other user of libdbus in the process, so it may be
  // closed here. Opening it does not introduce it to the bus: bus_register does that, and must
  // come before other traffic.
  DBusConnection* connection = c.connection_open_private(address.c_str(), &error);
  if (connection != nullptr && !c.bus_register(connection, &error)) {
    c.connection_close(connection);
    c.connection_unref(connection);
    // Set to null so that a failed registration reports its error and frees it on the same path as
    // a failed opening.
    connection = nullptr;
  }
  if (connection == nullptr) {
    *why = std::string("the session bus cannot be reached (") + (error.message ? error.message : address.c_str()) + ")";
    c.error_free(&error);
    return false;
  }
  // Keeps libdbus from ending the process when the bus goes away; Pump returns false instead.
  c.connection_set_exit_on_disconnect(connection, FALSE);
  int fd = -1;
  if (!c.connection_get_unix_fd(connection, &fd)) fd = -1;
  connection_ = connection;
  fd_ = fd;
  return true;
}

bool SessionBus::Pump() {
  if (connection_ == nullptr) return false;
  // A timeout of 0 makes this a single pass that does not block. It also writes what is waiting to
  // go out.
  return calls_.connection_read_write(connection_, 0) && calls_.connection_get_is_connected(connection_);
}

bool SessionBus::HasQueued() {
  return connection_ != nullptr && calls_.connection_get_dispatch_status(connection_) == DBUS_DISPATCH_DATA_REMAINS;
}

DBusMessage* SessionBus::Next() { return connection_ != nullptr ? calls_.connection_pop_message(connection_) : nullptr; }

void SessionBus::Done(DBusMessage* message) const {
  if (message != nullptr) calls_.message_unref(message);
}

// Asks the bus and waits for its answer. An error counts as no owner.
bool SessionBus::HasOwner(const char* name) {
  if (connection_ == nullptr) return false;
  DBusError error;
  calls_.error_init(&error);
  bool owned = calls_.bus_name_has_owner(connection_, name, &error);
  calls_.error_free(&error);
  return owned;
}

void SessionBus::AddMatch(const std::string& rule) {
  if (connection_ == nullptr) return;
  DBusError error;
  calls_.error_init(&error);
  // Because an error is passed, libdbus waits for the bus to answer, so the rule is in force on
  // return. A refused rule is not reported.
  calls_.bus_add_match(connection_, rule.c_str(), &error);
  calls_.error_free(&error);
}

DBusMessage* SessionBus::Call(const char* destination, const char* path, const char* interface, const char* method,
                              std::string* error_name, int first_type, ...) {
  if (connection_ == nullptr) return nullptr;
  DBusMessage* call = calls_.message_new_method_call(destination, path, interface, method);
  if (call == nullptr) return nullptr;
  // The arguments go through one append per (type, pointer) pair: the
  // library's variadic call cannot be handed a va_list.
  va_list args;
  va_start(args, first_type);
  bool appended = true;
  // Each turn takes a type and then a pointer to the value, until DBUS_TYPE_INVALID. For example,
  // (DBUS_TYPE_UINT64, &interval, DBUS_TYPE_INVALID) appends one number. Only basic types fit this
  // pattern, as an array would also need its element type and length; a string is passed as the
  // address of its char pointer.
  for (int type = first_type; type != DBUS_TYPE_INVALID && appended; type = va_arg(args, int)) {
    void* value = va_arg(args, void*);
    appended = calls_.message_append_args(call, type, value, DBUS_TYPE_INVALID);
  }
  va_end(args);
  DBusError error;
  calls_.error_init(&error);
  // An error reply comes back as null with the error filled in, so a reply that is not null is a
  // real answer.
  DBusMessage* reply =
      appended ? calls_.connection_send_with_reply_and_block(connection_, call, ReplyTimeoutMs, &error) : nullptr;
  calls_.message_unref(call);
  // The name is copied before error_free releases it. "no reply" stands in when the arguments
  // could not be appended and the call was never sent.
  if (reply == nullptr && error_name != nullptr) *error_name = error.name != nullptr ? error.name : "no reply";
  calls_.error_free(&error);
  return reply;
}

// Works on signals as well as replies, and takes null, so a failed Call can be passed straight in.
// A string read this way points into the message and must be copied before Done.
bool SessionBus::ReplyValue(DBusMessage* reply, int type, void* value) {
  if (reply == nullptr) return false;
  DBusError error;
  calls_.error_init(&error);
  bool read = calls_.message_get_args(reply, &error, type, value, DBUS_TYPE_INVALID);
  calls_.error_free(&error);
  return read;
}

bool SessionBus::NameOwnerChange(DBusMessage* m, std::string* name, std::string* new_owner) {
  if (!calls_.message_is_signal(m, "org.freedesktop.DBus", "NameOwnerChanged")) return false;
  const char *changed = nullptr, *old_owner = nullptr, *owner = nullptr;
  DBusError error;
  calls_.error_init(&error);
  // The three strings stay the message's own, which is why they are copied out for the caller.
  bool read = calls_.message_get_args(m, &error, DBUS_TYPE_STRING, &changed, DBUS_TYPE_STRING, &old_owner,
                                      DBUS_TYPE_STRING, &owner, DBUS_TYPE_INVALID);
  calls_.error_free(&error);
  if (!read) return false;
  *name = changed;
  *new_owner = owner;
  return true;
}

void SessionBus::Send(DBusMessage* message) {
  if (message == nullptr) return;
  if (connection_ != nullptr) {
    calls_.connection_send(connection_, message, nullptr);
    calls_.connection_flush(connection_);
  }
  // libdbus holds its own reference to a queued message, so the caller's is dropped here, also
  // when there is no connection. The message must not be used after Send.
  calls_.message_unref(message);
}
