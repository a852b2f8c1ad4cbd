// The libgphoto2 back end's cameras: open sessions by handle, the last device list and the
// cameras opened while listing (kept for the connection that follows).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/canon/gphoto/session.h"

namespace tavgp {

struct Device {
  std::string port, driverModel, shownModel;
};

/// A camera opened while listing, kept for the connection that follows.
struct Listed {
  Handle handle;
  std::string model;
  std::chrono::steady_clock::time_point when;
};

/// A camera found on a port that the program does not control: let go, not asked again for a while.
struct Foreign {
  std::string model;
  std::chrono::steady_clock::time_point when;
};

/// A camera found held by another program: since when, and when last found so.
struct Held {
  std::chrono::steady_clock::time_point since, seen;
};

struct Registry {
  std::mutex lock;  // the maps below; never held during a camera call
  std::map<prHCamera, std::shared_ptr<Session>> sessions;
  prHCamera nextId = 0x7000;
  std::vector<Device> devices;
  std::map<std::string, Listed> listed;    // opened while listing, by port
  std::map<std::string, Foreign> foreign;  // by port
  std::set<std::string> reported;          // what the user was told, once a run (kind and port)
  std::deque<std::string> notices;         // told, for the window to show
  std::map<std::string, Held> held;        // by port, while its opening fails as held
  std::mutex listing;                    // one enumeration at a time
  std::chrono::steady_clock::time_point (*clock)() = std::chrono::steady_clock::now;  // tests move it
  // Ports whose camera is being closed (how many closings), and when the last closing of a
  // port ended: a camera is not opened again before it has seen its last session end.
  std::map<std::string, int> closing;
  std::map<std::string, std::chrono::steady_clock::time_point> closed;
  std::condition_variable closingEnded;
  // Where a look at the USB buses shows what changed on them (tests point it elsewhere).
  std::vector<std::string> busRoots = {"/dev/bus/usb", "/sys/bus/usb/devices"};
  std::atomic<unsigned> busScans{0}, cameraInits{0};  // looks at the buses, camera inits made
};

Registry& Reg();

/// A network port as libgphoto2 needs it: "ptpip:HOST:PORT" gains its event port (the same
/// port, as PTP/IP has it); other ports are kept.
std::string NormalizePort(const std::string& port);

/// The text shown when another process holds the camera (libgphoto2 -53).
std::string HeldByAnotherProcessText(const std::string& port);

/// How long a camera is found held before the user is told: one that is only coming back
/// after a replug (the desktop looks at it first, the network camera still ends the last
/// session) is free again sooner.
constexpr auto kHeldPatience = std::chrono::seconds(5);

/// Reports why a camera could not be opened: the held-by text once per port when it stays
/// held (kHeldPatience), else a trace.
void ReportOpenFailure(const std::string& port, int result, const std::string& detail);
/// The camera on the port was opened: it is not held, and a later hold is told again.
void ReportOpened(const std::string& port);

/// How long an opening waits for the port's last camera to be closed, and how long after its
/// closing a camera is given to see its session end.
constexpr auto kClosingWait = std::chrono::seconds(15);
constexpr auto kClosingSettle = std::chrono::milliseconds(300);
/// Waits (bounded) until no camera on the port is being closed and the last closing has settled;
/// false when one is still being closed.
bool WaitForClosing(const std::string& port);

/// The text told of a camera the program does not remote-control; empty for one it does.
/// `eosProtocol`: the camera speaks the protocol of the newer Canon models.
std::string NotControlledText(const std::string& maker, const std::string& model, bool eosProtocol);

/// Tells the user once a run, on standard error and in the window; `key` names the camera and
/// the cause.
void TellOnce(const std::string& key, const std::string& text);

}  // namespace tavgp
