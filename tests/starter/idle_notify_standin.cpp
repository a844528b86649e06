// A stand-in Wayland compositor for the idle starter's test of
// ext-idle-notify-v1: no outputs and no input devices, one seat, and the
// idle notifier. A notification says `idled` once its timeout has passed
// since it was made or since the user was last active; SIGUSR1 stands for
// input (every idled notification says `resumed` and counts again).
//
//   idle-notify-standin SOCKET     (in $XDG_RUNTIME_DIR; prints "ready")
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <wayland-server.h>

namespace {

// Runs a one-threaded Wayland server whose work is all done in callbacks from the libwayland event
// loop. A client binds the notifier, and each get_idle_notification request makes a Notification
// with a timer of its own, whose expiry sends the idled event. The Notifications list links those
// requests to the SIGUSR1 handler, which walks it to send resumed and restart the timers.
// Destroying a resource takes its entry off the list, so the handler meets live ones only.
extern const wl_interface NotificationInterface;
// One entry for each argument of "nuo": the new object's interface, none for the plain number, and
// the seat the object argument must be.
const wl_interface* GetNotificationTypes[] = {&NotificationInterface, nullptr, &wl_seat_interface};
const wl_message NotifierRequests[] = {{"destroy", "", nullptr}, {"get_idle_notification", "nuo", GetNotificationTypes}};
// libwayland calls a request by its index in this table, so the function pointers in
// NotifierImplementation must stand in the same order.
const wl_interface NotifierInterface = {"ext_idle_notifier_v1", 1, 2, NotifierRequests, 0, nullptr};
const wl_message NotificationRequests[] = {{"destroy", "", nullptr}};
const wl_message NotificationEvents[] = {{"idled", "", nullptr}, {"resumed", "", nullptr}};
const wl_interface NotificationInterface = {"ext_idle_notification_v1", 1, 1, NotificationRequests, 2,
                                            NotificationEvents};
// Event numbers are indexes into NotificationEvents and must follow its order.
constexpr uint32_t Idled = 0, Resumed = 1;

wl_display* Display;

// Belongs to its resource: made in GetIdleNotification, deleted in NotificationGone. Timeout is
// kept, in milliseconds, to start the timer again.
struct Notification {
  wl_resource* Resource;
  wl_event_source* Timer;
  uint32_t Timeout;
  bool IsIdle;
};
std::vector<Notification*> Notifications;

// A libwayland timer fires once per arming, so idled is not repeated until UserActive arms it
// again.
int TimedOut(void* data) {
  auto* n = static_cast<Notification*>(data);
  n->IsIdle = true;
  wl_resource_post_event(n->Resource, Idled);
  wl_display_flush_clients(Display);
  return 0;
}

void DestroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

// The resource's destructor, reached by a destroy request and also when the client disconnects.
// The timer has to go before the delete, or TimedOut could run with a freed pointer.
void NotificationGone(wl_resource* resource) {
  auto* n = static_cast<Notification*>(wl_resource_get_user_data(resource));
  wl_event_source_remove(n->Timer);
  for (size_t i = 0; i < Notifications.size(); ++i) {
    if (Notifications[i] == n) Notifications.erase(Notifications.begin() + static_cast<long>(i));
  }
  delete n;
}

const struct {
  void (*destroy)(wl_client*, wl_resource*);
} NotificationImplementation = {DestroyResource};

void GetIdleNotification(wl_client* client, wl_resource* notifier, uint32_t id, uint32_t timeout, wl_resource*) {
  wl_resource* resource = wl_resource_create(client, &NotificationInterface, wl_resource_get_version(notifier), id);
  auto* n = new Notification{resource, nullptr, timeout, false};
  n->Timer = wl_event_loop_add_timer(wl_display_get_event_loop(Display), TimedOut, n);
  // A new timer is not armed until it is given a delay.
  wl_event_source_timer_update(n->Timer, static_cast<int>(timeout));
  wl_resource_set_implementation(resource, &NotificationImplementation, n, NotificationGone);
  Notifications.push_back(n);
  std::printf("notification for %u ms\n", timeout);
  std::fflush(stdout);
}

const struct {
  void (*destroy)(wl_client*, wl_resource*);
  void (*get_idle_notification)(wl_client*, wl_resource*, uint32_t, uint32_t, wl_resource*);
} NotifierImplementation = {DestroyResource, GetIdleNotification};

void BindNotifier(wl_client* client, void*, uint32_t version, uint32_t id) {
  wl_resource* resource = wl_resource_create(client, &NotifierInterface, static_cast<int>(version), id);
  wl_resource_set_implementation(resource, &NotifierImplementation, nullptr, nullptr);
}

void NoDevice(wl_client*, wl_resource*, uint32_t) {}
const struct wl_seat_interface SeatImplementation = {NoDevice, NoDevice, NoDevice, DestroyResource};

void BindSeat(wl_client* client, void*, uint32_t version, uint32_t id) {
  wl_resource* resource = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
  wl_resource_set_implementation(resource, &SeatImplementation, nullptr, nullptr);
  // Zero capabilities announce a seat without pointer, keyboard or touch.
  wl_seat_send_capabilities(resource, 0);
}

// Called from the event loop, not in signal context, so it may walk the list and print. With a
// timeout of 500 ms and a signal after 300 ms, idled comes at 800 ms and no resumed is sent, since
// the notification was not idle.
int UserActive(int, void*) {
  for (Notification* n : Notifications) {
    if (n->IsIdle) wl_resource_post_event(n->Resource, Resumed);
    n->IsIdle = false;
    wl_event_source_timer_update(n->Timer, static_cast<int>(n->Timeout));
  }
  wl_display_flush_clients(Display);
  std::printf("active\n");
  std::fflush(stdout);
  return 0;
}

int End(int, void*) {
  wl_display_terminate(Display);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: idle-notify-standin SOCKET\n");
    return 2;
  }
  Display = wl_display_create();
  if (Display == nullptr || wl_display_add_socket(Display, argv[1]) != 0) {
    std::fprintf(stderr, "idle-notify-standin: cannot make the socket %s\n", argv[1]);
    return 1;
  }
  wl_global_create(Display, &wl_seat_interface, 1, nullptr, BindSeat);
  wl_global_create(Display, &NotifierInterface, 1, nullptr, BindNotifier);
  wl_event_loop* loop = wl_display_get_event_loop(Display);
  // Both signals are hooked before "ready" is printed, since by default SIGUSR1 would end the
  // process.
  wl_event_loop_add_signal(loop, SIGUSR1, UserActive, nullptr);
  wl_event_loop_add_signal(loop, SIGTERM, End, nullptr);
  std::printf("ready\n");
  // Output to a pipe is buffered, so without the flush a waiting test would not see the line.
  std::fflush(stdout);
  wl_display_run(Display);
  wl_display_destroy(Display);
  return 0;
}
