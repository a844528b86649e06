// The compositor's own idle notification, ext-idle-notify-v1 (wlroots
// compositors such as sway, KWin): a notification made with the delay as
// its timeout sends `idled` when the seat has had no input that long and
// `resumed` at the next input. The desktop's libwayland-client is loaded when
// the watch is made, and the protocol's two interfaces are described here, as
// wayland-scanner would describe them:
//
//   ext_idle_notifier_v1       requests: 0 destroy, 1 get_idle_notification(new_id, uint timeout_ms, object seat)
//   ext_idle_notification_v1   requests: 0 destroy; events: 0 idled, 1 resumed
#include <dlfcn.h>
#include <poll.h>
#include <vector>
#include <wayland-util.h>

#include "programs/idle_starter/idle_watch.h"

namespace {

// Both stay opaque: this code only passes their pointers back to libwayland-client, so
// wayland-util.h, which brings wl_interface and wl_message, is header enough.
struct wl_display;
struct wl_proxy;

// The library's entry points, looked up by name in Open. The variadic marshal calls check no
// argument types, so each call must pass what the request's signature string lists, in that order.
struct WaylandCalls {
  wl_display* (*display_connect)(const char*);
  void (*display_disconnect)(wl_display*);
  int (*display_get_fd)(wl_display*);
  int (*display_roundtrip)(wl_display*);
  int (*display_dispatch_pending)(wl_display*);
  int (*display_prepare_read)(wl_display*);
  int (*display_read_events)(wl_display*);
  void (*display_cancel_read)(wl_display*);
  int (*display_flush)(wl_display*);
  int (*display_get_error)(wl_display*);
  wl_proxy* (*proxy_marshal_constructor)(wl_proxy*, uint32_t, const wl_interface*, ...);
  wl_proxy* (*proxy_marshal_constructor_versioned)(wl_proxy*, uint32_t, const wl_interface*, uint32_t, ...);
  void (*proxy_marshal)(wl_proxy*, uint32_t, ...);
  int (*proxy_add_listener)(wl_proxy*, void (**)(void), void*);
  void (*proxy_destroy)(wl_proxy*);
  const wl_interface* registry_interface;
  const wl_interface* seat_interface;
};

// wl_display.get_registry and wl_registry.bind, as the core protocol numbers them.
constexpr uint32_t DisplayGetRegistry = 1;
constexpr uint32_t RegistryBind = 0;
// A request's number is its place in the interface's request array: get_idle_notification is
// NotifierRequests[1].
constexpr uint32_t NotifierGetIdleNotification = 1;
constexpr uint32_t NotificationDestroy = 0;

// The protocol's interfaces; the seat's type is filled in once the library is loaded.
extern const wl_interface NotificationInterface;
// One entry for each argument of "nuo": the new notification's interface, null for the plain
// number, and the seat's interface. The array itself is not const because Open writes entry 2.
const wl_interface* GetNotificationTypes[] = {&NotificationInterface, nullptr, nullptr};
const wl_message NotifierRequests[] = {{"destroy", "", nullptr}, {"get_idle_notification", "nuo", GetNotificationTypes}};
const wl_interface NotifierInterface = {"ext_idle_notifier_v1", 1, 2, NotifierRequests, 0, nullptr};
const wl_message NotificationRequests[] = {{"destroy", "", nullptr}};
const wl_message NotificationEvents[] = {{"idled", "", nullptr}, {"resumed", "", nullptr}};
// The counts, here 1 request and 2 events, must match the arrays, and the events' order fixes
// their numbers: 0 is idled, 1 is resumed. notification_listener_ has to keep the same order.
const wl_interface NotificationInterface = {"ext_idle_notification_v1", 1, 1, NotificationRequests, 2,
                                            NotificationEvents};

// F is deduced from the field that takes the address, so one lookup serves both the functions and
// the two interface objects.
template <typename F>
bool Find(void* library, const char* name, F* call) {
  *call = reinterpret_cast<F>(dlsym(library, name));
  return *call != nullptr;
}

class WaylandWatch : public IdleWatch {
 public:
  // The destroy request tells the compositor and proxy_destroy frees the client's side, so the
  // request must come first, while the proxy still exists. The flush sends it before the
  // connection closes. After an Open that failed early display_ is null, and no call is made
  // through c_, which may be only partly filled.
  ~WaylandWatch() override {
    if (notification_ != nullptr) c_.proxy_marshal(notification_, NotificationDestroy);
    if (notification_ != nullptr) c_.proxy_destroy(notification_);
    if (display_ != nullptr) {
      c_.display_flush(display_);
      c_.display_disconnect(display_);
    }
  }

  // Loads the library, connects and binds the notifier and the seat. It makes no notification yet:
  // events come only after Arm.
  bool Open(std::string* why) {
    void* library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      *why = "libwayland-client.so.0 is not installed";
      return false;
    }
    bool found = Find(library, "wl_display_connect", &c_.display_connect) &&
                 Find(library, "wl_display_disconnect", &c_.display_disconnect) &&
                 Find(library, "wl_display_get_fd", &c_.display_get_fd) &&
                 Find(library, "wl_display_roundtrip", &c_.display_roundtrip) &&
                 Find(library, "wl_display_dispatch_pending", &c_.display_dispatch_pending) &&
                 Find(library, "wl_display_prepare_read", &c_.display_prepare_read) &&
                 Find(library, "wl_display_read_events", &c_.display_read_events) &&
                 Find(library, "wl_display_cancel_read", &c_.display_cancel_read) &&
                 Find(library, "wl_display_flush", &c_.display_flush) &&
                 Find(library, "wl_display_get_error", &c_.display_get_error) &&
                 Find(library, "wl_proxy_marshal_constructor", &c_.proxy_marshal_constructor) &&
                 Find(library, "wl_proxy_marshal_constructor_versioned", &c_.proxy_marshal_constructor_versioned) &&
                 Find(library, "wl_proxy_marshal", &c_.proxy_marshal) &&
                 Find(library, "wl_proxy_add_listener", &c_.proxy_add_listener) &&
                 Find(library, "wl_proxy_destroy", &c_.proxy_destroy) &&
                 Find(library, "wl_registry_interface", &c_.registry_interface) &&
                 Find(library, "wl_seat_interface", &c_.seat_interface);
    if (!found) {
      *why = "libwayland-client.so.0 lacks calls the starter needs";
      return false;
    }
    // This must be set before Arm sends get_idle_notification, whose third argument is the seat.
    GetNotificationTypes[2] = c_.seat_interface;
    display_ = c_.display_connect(nullptr);
    if (display_ == nullptr) {
      *why = "the Wayland compositor cannot be reached (WAYLAND_DISPLAY)";
      return false;
    }
    // libwayland lets a wl_display stand in for a proxy, which is how its own headers send
    // get_registry. The nullptr holds the place of the new object's id, which the library fills
    // in.
    wl_proxy* registry = c_.proxy_marshal_constructor(reinterpret_cast<wl_proxy*>(display_), DisplayGetRegistry,
                                                      c_.registry_interface, nullptr);
    // The library keeps the listener's address and `this` rather than copies, so the listener is a
    // member and the watch must not move in memory while it is connected.
    c_.proxy_add_listener(registry, reinterpret_cast<void (**)(void)>(&registry_listener_), this);
    // The compositor announces its globals before it answers the roundtrip, so Global has run for
    // each of them when this returns, and a null notifier_ or seat_ means it was not offered.
    c_.display_roundtrip(display_);
    if (notifier_ == nullptr || seat_ == nullptr) {
      *why = notifier_ == nullptr ? "the compositor does not offer ext-idle-notify-v1" : "the compositor has no seat";
      return false;
    }
    return true;
  }

  std::string Name() const override { return "the compositor's idle notification (ext-idle-notify-v1)"; }

  // A notification's timeout is fixed when it is made, so arming again destroys the old one and
  // makes another. Without the destroy, the old one would go on reporting at its former delay.
  bool Arm(int64_t delay_ms) override {
    if (notification_ != nullptr) {
      c_.proxy_marshal(notification_, NotificationDestroy);
      c_.proxy_destroy(notification_);
    }
    idle_ = false;
    // The arguments follow "nuo": a placeholder for the new id, the timeout in milliseconds, the
    // seat. The timeout travels as 32 bits, so a delay has to stay below 4294967296 ms, about 49
    // days.
    notification_ = c_.proxy_marshal_constructor(notifier_, NotifierGetIdleNotification, &NotificationInterface,
                                                 nullptr, static_cast<uint32_t>(delay_ms), seat_);
    c_.proxy_add_listener(notification_, reinterpret_cast<void (**)(void)>(&notification_listener_), this);
    // Requests are only buffered until a flush; without it the compositor might not learn of the
    // notification before the loop goes to wait.
    return c_.display_flush(display_) >= 0;
  }

  int Fd() const override { return c_.display_get_fd(display_); }
  // The compositor does the timing, so there is nothing to poll for: the loop sleeps until Fd is
  // readable.
  int WaitMs() override { return -1; }

  IdleEvent Step() override {
    // Reads what the compositor sent, without waiting.
    if (c_.display_prepare_read(display_) == 0) {
      // A prepared read must end in either read_events or cancel_read. The poll with timeout 0
      // picks which: read_events is called only when poll reports something, so Step does not
      // block. When prepare_read fails, events are already queued and the dispatch below takes
      // them.
      pollfd p = {c_.display_get_fd(display_), POLLIN, 0};
      if (poll(&p, 1, 0) > 0) {
        c_.display_read_events(display_);
      } else {
        c_.display_cancel_read(display_);
      }
    }
    // Dispatching is what calls Idled and Resumed, which fill events_. An error on the connection
    // is final, so broken_ is never cleared.
    if (c_.display_dispatch_pending(display_) < 0 || c_.display_get_error(display_) != 0) broken_ = true;
    c_.display_flush(display_);
    if (events_.empty()) return IdleEvent::Nothing;
    // One event is given per call, oldest first. If idled and resumed arrive together, this call
    // returns Idle and the next one Active.
    IdleEvent e = events_.front();
    events_.erase(events_.begin());
    return e;
  }

  bool Lost(std::string* why) override {
    if (!broken_) return false;
    *why = "the connection to the Wayland compositor broke";
    return true;
  }

 private:
  // Called for each global during Open's roundtrip. The first notifier and the first seat are kept
  // and later ones ignored, so idle time is that of one seat.
  static void Global(void* data, wl_proxy* registry, uint32_t name, const char* interface, uint32_t version) {
    auto* self = static_cast<WaylandWatch*>(data);
    std::string kind = interface;
    if (kind == "ext_idle_notifier_v1" && self->notifier_ == nullptr) {
      // Version 1 appears twice: first as the version of the new proxy, then among the request's
      // own arguments, which are the global's number, the interface name, the version and the new
      // id's placeholder.
      self->notifier_ = self->c_.proxy_marshal_constructor_versioned(registry, RegistryBind, &NotifierInterface, 1,
                                                                     name, NotifierInterface.name, 1u, nullptr);
    } else if (kind == "wl_seat" && self->seat_ == nullptr && version >= 1) {
      self->seat_ = self->c_.proxy_marshal_constructor_versioned(registry, RegistryBind, self->c_.seat_interface, 1,
                                                                 name, self->c_.seat_interface->name, 1u, nullptr);
    }
  }
  // Nothing is done here, but the slot must be filled: libwayland aborts on an event whose handler
  // is null.
  static void GlobalRemove(void*, wl_proxy*, uint32_t) {}
  static void Idled(void* data, wl_proxy*) {
    auto* self = static_cast<WaylandWatch*>(data);
    self->idle_ = true;
    self->events_.push_back(IdleEvent::Idle);
  }
  static void Resumed(void* data, wl_proxy*) {
    auto* self = static_cast<WaylandWatch*>(data);
    // Active is queued only after an Idle from the same arming, since Arm clears idle_.
    if (!self->idle_) return;
    self->idle_ = false;
    self->events_.push_back(IdleEvent::Active);
  }

  // Passed to the library as a plain array of function pointers indexed by event number, so the
  // members must keep the protocol's order.
  struct {
    void (*global)(void*, wl_proxy*, uint32_t, const char*, uint32_t);
    void (*global_remove)(void*, wl_proxy*, uint32_t);
  } registry_listener_ = {Global, GlobalRemove};
  struct {
    void (*idled)(void*, wl_proxy*);
    void (*resumed)(void*, wl_proxy*);
  } notification_listener_ = {Idled, Resumed};

  WaylandCalls c_{};
  wl_display* display_ = nullptr;
  wl_proxy* notifier_ = nullptr;
  wl_proxy* seat_ = nullptr;
  wl_proxy* notification_ = nullptr;
  bool idle_ = false;
  bool broken_ = false;
  std::vector<IdleEvent> events_;
};

}  // namespace

std::unique_ptr<IdleWatch> WaylandIdleWatch(std::string* why) {
  auto watch = std::make_unique<WaylandWatch>();
  // When Open fails, the watch is destroyed on return, which also closes a connection that was
  // already made.
  if (!watch->Open(why)) return nullptr;
  return watch;
}
