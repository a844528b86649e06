// KDE Plasma's screen locker answers GetSessionIdleTime on
// org.freedesktop.ScreenSaver with the idle time in milliseconds (KIdleTime's
// figure). Under Wayland it answers NotSupported, and the compositor's
// ext-idle-notify-v1 is asked instead.
#include "programs/idle_starter/idle_watch.h"

namespace {

constexpr const char* Service = "org.freedesktop.ScreenSaver";
constexpr const char* Path = "/ScreenSaver";

bool AskIdle(SessionBus* bus, int64_t* idle, std::string* error) {
  DBusMessage* reply = bus->Call(Service, Path, Service, "GetSessionIdleTime", error, DBUS_TYPE_INVALID);
  dbus_uint32_t ms = 0;
  bool read = bus->ReplyValue(reply, DBUS_TYPE_UINT32, &ms);
  bus->Done(reply);
  if (read) *idle = ms;
  return read;
}

}  // namespace

std::unique_ptr<IdleWatch> KdeIdleWatch(SessionBus* bus, std::string* why) {
  if (bus == nullptr || !bus->Connected()) {
    *why = "no session bus";
    return nullptr;
  }
  int64_t idle = 0;
  std::string error;
  if (!AskIdle(bus, &idle, &error)) {
    *why = std::string(Service) + " does not answer GetSessionIdleTime (" + error + ")";
    return nullptr;
  }
  return std::make_unique<PolledIdleWatch>(
      "KDE's session idle time (org.freedesktop.ScreenSaver GetSessionIdleTime)",
      [bus](int64_t* ms) {
        std::string ignored;
        return AskIdle(bus, ms, &ignored);
      });
}
