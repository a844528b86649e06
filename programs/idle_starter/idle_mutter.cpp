// GNOME's idle monitor, in the compositor (mutter) on X11 and on Wayland:
// AddIdleWatch fires WatchFired(id) each time the idle time reaches its
// interval, AddUserActiveWatch fires once at the next input and is gone.
#include <vector>

#include "programs/idle_starter/idle_watch.h"

namespace {

constexpr const char* Service = "org.gnome.Mutter.IdleMonitor";
constexpr const char* Path = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* Interface = "org.gnome.Mutter.IdleMonitor";

// Turns the monitor's signals into a queue of events: BusMessage adds them and Step hands them
// out, oldest first. Arm must be called before anything can fire.
class MutterWatch : public IdleWatch {
 public:
  // The rules are set before Arm adds a watch, so its first signal cannot be missed. arg0 limits
  // the owner changes to this one service.
  explicit MutterWatch(SessionBus* bus) : bus_(bus) {
    bus_->AddMatch(std::string("type='signal',sender='") + Service + "',path='" + Path + "',interface='" +
                   Interface + "',member='WatchFired'");
    bus_->AddMatch(std::string("type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',arg0='") +
                   Service + "'");
  }
  std::string Name() const override { return "GNOME's idle monitor (org.gnome.Mutter.IdleMonitor)"; }

  bool Arm(int64_t delay_ms) override {
    delay_ = delay_ms;
    // Old watches go first, so arming again with another delay leaves no earlier interval to fire.
    Remove(&idle_id_);
    Remove(&active_id_);
    dbus_uint64_t interval = static_cast<dbus_uint64_t>(delay_ms);
    std::string error;
    DBusMessage* reply =
        bus_->Call(Service, Path, Interface, "AddIdleWatch", &error, DBUS_TYPE_UINT64, &interval, DBUS_TYPE_INVALID);
    dbus_uint32_t id = 0;
    bool added = bus_->ReplyValue(reply, DBUS_TYPE_UINT32, &id);
    bus_->Done(reply);
    if (!added) {
      lost_ = "GNOME's idle monitor refused a watch (" + error + ")";
      return false;
    }
    idle_id_ = id;
    return true;
  }

  int WaitMs() override { return -1; }

  IdleEvent Step() override {
    if (events_.empty()) return IdleEvent::Nothing;
    IdleEvent e = events_.front();
    events_.erase(events_.begin());
    return e;
  }

  void BusMessage(DBusMessage* m) override {
    const DbusCalls& c = bus_->Calls();
    if (c.message_is_signal(m, Interface, "WatchFired")) {
      dbus_uint32_t id = 0;
      if (!bus_->ReplyValue(m, DBUS_TYPE_UINT32, &id)) return;
      // 0 marks a watch that is not set, so a signal carrying 0 matches neither field.
      if (id != 0 && id == idle_id_) {
        events_.push_back(IdleEvent::Idle);
        // The active watch is added only once the user is idle, since it fires at the next input.
        // If idle watch 7 fires, Idle is queued and watch 8 is added; when 8 fires, Active is
        // queued and 7 stays for the next round.
        AddActiveWatch();
      } else if (id != 0 && id == active_id_) {
        active_id_ = 0;  // a user-active watch fires once
        events_.push_back(IdleEvent::Active);
      }
      return;
    }
    std::string name, new_owner;
    if (bus_->NameOwnerChange(m, &name, &new_owner) && name == Service) {
      // The compositor was restarted: its watches went with it.
      idle_id_ = active_id_ = 0;
      if (new_owner.empty()) {
        lost_ = "GNOME's idle monitor went away";
      } else {
        // Both ids are 0 by now, so Arm sends no RemoveWatch for numbers the new compositor never
        // gave out.
        Arm(delay_);
      }
    }
  }

  bool Lost(std::string* why) override {
    if (lost_.empty()) return false;
    *why = lost_;
    return true;
  }

 private:
  void AddActiveWatch() {
    Remove(&active_id_);
    DBusMessage* reply = bus_->Call(Service, Path, Interface, "AddUserActiveWatch", nullptr, DBUS_TYPE_INVALID);
    dbus_uint32_t id = 0;
    // On failure the id stays 0, as Remove left it.
    if (bus_->ReplyValue(reply, DBUS_TYPE_UINT32, &id)) active_id_ = id;
    bus_->Done(reply);
  }

  // Does nothing for 0 and clears the id whatever the monitor answers, so no watch is removed
  // twice.
  void Remove(dbus_uint32_t* id) {
    if (*id == 0) return;
    bus_->Done(bus_->Call(Service, Path, Interface, "RemoveWatch", nullptr, DBUS_TYPE_UINT32, id, DBUS_TYPE_INVALID));
    *id = 0;
  }

  // Not owned: the bus must outlive this watch.
  SessionBus* bus_;
  int64_t delay_ = 0;
  dbus_uint32_t idle_id_ = 0;
  dbus_uint32_t active_id_ = 0;
  std::vector<IdleEvent> events_;
  std::string lost_;
};

}  // namespace

std::unique_ptr<IdleWatch> MutterIdleWatch(SessionBus* bus, std::string* why) {
  if (bus == nullptr || !bus->Connected()) {
    *why = "no session bus";
    return nullptr;
  }
  if (!bus->HasOwner(Service)) {
    *why = std::string(Service) + " is not on the session bus";
    return nullptr;
  }
  return std::make_unique<MutterWatch>(bus);
}
