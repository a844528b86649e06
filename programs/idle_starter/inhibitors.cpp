/*
 * Keeps the list of applications that hold the session awake and answers who does. Serve claims
 * the org.freedesktop.ScreenSaver name where the session has no such service; from then on
 * HandleMessage turns Inhibit and UnInhibit calls into entries of held_ and drops those of
 * applications that leave the bus. Inhibitor reads that list first, then asks the other services
 * on the bus. serving_ ties these together: method calls are handled only while it is set, and it
 * is cleared, with the list, when the name is lost.
 */
#include "programs/idle_starter/inhibitors.h"

#include <cstring>

namespace {

constexpr const char* Service = "org.freedesktop.ScreenSaver";
// The starter's own question on the service it serves: what keeps the
// session from going idle, for `--status` in another process.
constexpr const char* OwnInterface = "com.example.Lumivert.IdleStarter";
constexpr const char* GnomeSession = "org.gnome.SessionManager";
constexpr dbus_uint32_t GnomeInhibitIdle = 8;
constexpr const char* KdePolicyAgent = "org.kde.Solid.PowerManagement.PolicyAgent";
constexpr dbus_uint32_t KdeChangeScreenSettings = 4;

// The desktops whose own session brings up org.freedesktop.ScreenSaver.
constexpr const char* DesktopsWithService[] = {"GNOME", "KDE", "MATE", "XFCE", "X-Cinnamon", "Cinnamon", "LXQt",
                                               "Unity", "Budgie", "Pantheon", "Deepin"};

// What a caller sees when it introspects the object. It is plain text, so a method added to
// HandleMessage has to be added here by hand.
const char* const IntrospectionXml =
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
    "<node>\n"
    " <interface name=\"org.freedesktop.ScreenSaver\">\n"
    "  <method name=\"Inhibit\"><arg name=\"application_name\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"reason_for_inhibit\" type=\"s\" direction=\"in\"/><arg name=\"cookie\" type=\"u\" direction=\"out\"/></method>\n"
    "  <method name=\"UnInhibit\"><arg name=\"cookie\" type=\"u\" direction=\"in\"/></method>\n"
    "  <method name=\"SimulateUserActivity\"/>\n"
    "  <method name=\"GetActive\"><arg type=\"b\" direction=\"out\"/></method>\n"
    " </interface>\n"
    " <interface name=\"com.example.Lumivert.IdleStarter\">\n"
    "  <method name=\"Inhibitor\"><arg name=\"who\" type=\"s\" direction=\"out\"/></method>\n"
    " </interface>\n"
    " <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
    "  <method name=\"Introspect\"><arg name=\"xml_data\" type=\"s\" direction=\"out\"/></method>\n"
    " </interface>\n"
    "</node>\n";

// Accepts null because a D-Bus message may lack a path, interface or member, for which libdbus
// returns null.
bool Is(const char* text, const char* wanted) { return text != nullptr && std::strcmp(text, wanted) == 0; }

}  // namespace

Inhibitors::Inhibitors(SessionBus* bus, const DesktopSession& session, std::function<void()> activity,
                       std::function<bool()> active)
    : bus_(bus), session_(session), activity_(std::move(activity)), active_(std::move(active)) {}

// The desktop names are checked as well as the owner: at login the desktop's service may not be up
// yet, and a missing owner alone would make the starter take its name.
void Inhibitors::Serve() {
  if (bus_ == nullptr || !bus_->Connected()) return;
  for (const char* desktop : DesktopsWithService) {
    if (NamesDesktop(session_.Names, desktop)) return;
  }
  if (session_.Family != DesktopFamily::Other || bus_->HasOwner(Service)) return;
  // HandleMessage relies on this signal to drop the inhibitors of an application that quits or
  // crashes without calling UnInhibit.
  bus_->AddMatch("type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged'");
  bus_->AddMatch("type='signal',sender='org.freedesktop.DBus',member='NameLost'");
  DBusError error;
  const DbusCalls& c = bus_->Calls();
  c.error_init(&error);
  // ALLOW_REPLACEMENT lets a service that asks to replace the owner take the name later, which
  // arrives as NameLost. DO_NOT_QUEUE means the starter either owns the name now or not at all, so
  // any result other than primary owner, including the -1 of an error, leaves serving_ false.
  int result = c.bus_request_name(bus_->Connection(), Service,
                                  DBUS_NAME_FLAG_ALLOW_REPLACEMENT | DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
  c.error_free(&error);
  serving_ = result == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
}

// `value` is the address of the value, as libdbus wants it: for a string, the address of a char
// pointer. DBUS_TYPE_INVALID sends a reply without arguments. A caller that asked for no reply
// gets none.
void Inhibitors::Reply(DBusMessage* call, int type, const void* value) {
  const DbusCalls& c = bus_->Calls();
  if (c.message_get_no_reply(call)) return;
  DBusMessage* reply = c.message_new_method_return(call);
  if (reply != nullptr && type != DBUS_TYPE_INVALID) c.message_append_args(reply, type, value, DBUS_TYPE_INVALID);
  bus_->Send(reply);
}

// Signals return false even when they were acted on, so the caller can pass them on. True means a
// method call that was meant for this service and is dealt with, be it with an error.
bool Inhibitors::HandleMessage(DBusMessage* m) {
  if (bus_ == nullptr) return false;
  const DbusCalls& c = bus_->Calls();
  int type = c.message_get_type(m);
  if (type == DBUS_MESSAGE_TYPE_SIGNAL) {
    std::string name, new_owner;
    if (bus_->NameOwnerChange(m, &name, &new_owner)) {
      // An application that left the bus holds nothing any more.
      if (name[0] == ':' && new_owner.empty()) {
        // Going from the end keeps the indexes right while erasing: with three entries, erasing 1
        // moves entry 2 to place 1, and entry 2 was already looked at.
        for (size_t i = held_.size(); i-- > 0;) {
          if (held_[i].Owner == name) held_.erase(held_.begin() + static_cast<long>(i));
        }
      }
      return false;
    }
    if (c.message_is_signal(m, "org.freedesktop.DBus", "NameLost")) {
      const char* lost = nullptr;
      DBusError error;
      c.error_init(&error);
      if (c.message_get_args(m, &error, DBUS_TYPE_STRING, &lost, DBUS_TYPE_INVALID) && Is(lost, Service)) {
        // The desktop's own service took the name over: it keeps inhibitors now.
        serving_ = false;
        // Entries left here would keep the session awake for good: Inhibitor looks at held_ first,
        // and UnInhibit no longer reaches the list once serving_ is false.
        held_.clear();
      }
      c.error_free(&error);
    }
    return false;
  }
  if (type != DBUS_MESSAGE_TYPE_METHOD_CALL || !serving_) return false;
  const char* path = c.message_get_path(m);
  // Applications call the service under either path, and both lead to the same list.
  if (!Is(path, "/org/freedesktop/ScreenSaver") && !Is(path, "/ScreenSaver")) return false;
  const char* interface = c.message_get_interface(m);
  const char* member = c.message_get_member(m);
  if (interface != nullptr && Is(interface, "org.freedesktop.DBus.Introspectable") && Is(member, "Introspect")) {
    const char* xml = IntrospectionXml;
    Reply(m, DBUS_TYPE_STRING, &xml);
    return true;
  }
  if (interface != nullptr && Is(interface, OwnInterface) && Is(member, "Inhibitor")) {
    // While serving_ is set, Inhibitor does not call the org.freedesktop.ScreenSaver name, so the
    // starter never puts this question to itself.
    std::string who = Inhibitor();
    const char* text = who.c_str();
    Reply(m, DBUS_TYPE_STRING, &text);
    return true;
  }
  // D-Bus lets a call leave out the interface; such a call is matched by its method name alone.
  if (interface != nullptr && !Is(interface, Service)) return false;
  DBusError error;
  c.error_init(&error);
  if (Is(member, "Inhibit")) {
    const char *application = nullptr, *reason = nullptr;
    if (c.message_get_args(m, &error, DBUS_TYPE_STRING, &application, DBUS_TYPE_STRING, &reason, DBUS_TYPE_INVALID)) {
      // Cookies count up from 1: the first Inhibit gets 1, the next 2, whichever application asks.
      dbus_uint32_t cookie = next_cookie_++;
      const char* sender = c.message_get_sender(m);
      // The bus fills in the sender as the unique name, such as ":1.42". That is the name
      // NameOwnerChanged reports when the application leaves, so the two can be compared. Held
      // keeps its own copies, as the strings belong to the message.
      held_.push_back({cookie, sender != nullptr ? sender : "", application, reason});
      Reply(m, DBUS_TYPE_UINT32, &cookie);
    } else {
      bus_->Send(c.message_new_error(m, DBUS_ERROR_INVALID_ARGS, "Inhibit takes an application name and a reason"));
    }
  } else if (Is(member, "UnInhibit")) {
    dbus_uint32_t cookie = 0;
    if (c.message_get_args(m, &error, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID)) {
      const char* sender = c.message_get_sender(m);
      // Only what the caller holds: an application cannot end another's.
      for (size_t i = held_.size(); i-- > 0;) {
        if (held_[i].Cookie == cookie && sender != nullptr && held_[i].Owner == sender) {
          held_.erase(held_.begin() + static_cast<long>(i));
        }
      }
      // The reply is the same whether or not an entry matched, so a second UnInhibit with the same
      // cookie is harmless to the caller.
      Reply(m, DBUS_TYPE_INVALID, nullptr);
    } else {
      bus_->Send(c.message_new_error(m, DBUS_ERROR_INVALID_ARGS, "UnInhibit takes the cookie Inhibit gave"));
    }
  } else if (Is(member, "SimulateUserActivity")) {
    if (activity_) activity_();
    Reply(m, DBUS_TYPE_INVALID, nullptr);
  } else if (Is(member, "GetActive")) {
    // D-Bus booleans are 32 bits wide and Reply passes an address on, so this has to be a
    // dbus_bool_t and not a bool. Without a callback the answer is false.
    dbus_bool_t active = active_ && active_();
    Reply(m, DBUS_TYPE_BOOLEAN, &active);
  } else if (!c.message_get_no_reply(m)) {
    bus_->Send(c.message_new_error(m, DBUS_ERROR_UNKNOWN_METHOD, "the idle starter does not serve this method"));
  }
  // message_get_args fills the error when the arguments do not fit, so every branch above runs
  // through to here to free it.
  c.error_free(&error);
  return true;
}

// Asks in turn and stops at the first that reports an inhibitor; a source that is absent or gives
// no usable answer is passed over. The bus calls wait for their replies, while an entry in held_
// answers at once.
std::string Inhibitors::Inhibitor() {
  if (!held_.empty()) {
    const Held& h = held_.front();
    // Only the oldest entry is named. Application "Player" with reason "film" gives "Player (film)
    // through org.freedesktop.ScreenSaver"; without a reason the brackets are left out.
    return h.Application + (h.Reason.empty() ? "" : " (" + h.Reason + ")") + " through org.freedesktop.ScreenSaver";
  }
  if (bus_ == nullptr || !bus_->Connected()) return "";
  if (!serving_ && bus_->HasOwner(Service)) {
    // A starter that serves org.freedesktop.ScreenSaver keeps its own list.
    DBusMessage* reply = bus_->Call(Service, "/org/freedesktop/ScreenSaver", OwnInterface, "Inhibitor", nullptr,
                                    DBUS_TYPE_INVALID);
    const char* who = nullptr;
    // The text is copied into a string before Done gives up the reply it came from. A desktop's
    // own service does not know this interface, so the result stays empty and the questions below
    // follow.
    std::string held = bus_->ReplyValue(reply, DBUS_TYPE_STRING, &who) && who != nullptr ? who : "";
    bus_->Done(reply);
    if (!held.empty()) return held;
  }
  if (bus_->HasOwner(GnomeSession)) {
    dbus_uint32_t flags = GnomeInhibitIdle;
    DBusMessage* reply = bus_->Call(GnomeSession, "/org/gnome/SessionManager", GnomeSession, "IsInhibited", nullptr,
                                    DBUS_TYPE_UINT32, &flags, DBUS_TYPE_INVALID);
    dbus_bool_t inhibited = FALSE;
    bool read = bus_->ReplyValue(reply, DBUS_TYPE_BOOLEAN, &inhibited);
    bus_->Done(reply);
    // IsInhibited only says yes or no, so no application can be named. `read` must hold too:
    // without a valid answer the session does not count as inhibited.
    if (read && inhibited) return "an application, through GNOME's session manager";
  }
  if (bus_->HasOwner(KdePolicyAgent)) {
    dbus_uint32_t types = KdeChangeScreenSettings;
    DBusMessage* reply = bus_->Call(KdePolicyAgent, "/org/kde/Solid/PowerManagement/PolicyAgent", KdePolicyAgent,
                                    "HasInhibition", nullptr, DBUS_TYPE_UINT32, &types, DBUS_TYPE_INVALID);
    dbus_bool_t inhibited = FALSE;
    bool read = bus_->ReplyValue(reply, DBUS_TYPE_BOOLEAN, &inhibited);
    bus_->Done(reply);
    if (read && inhibited) return "an application, through KDE's power management";
  }
  // Also the result when no source could answer, so a failed question does not hold the
  // screensaver back.
  return "";
}
