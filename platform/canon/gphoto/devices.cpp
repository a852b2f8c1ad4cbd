// Finding, opening and closing cameras: the PRSDK connection calls of the libgphoto2 back end.
#include "platform/canon/gphoto/libgphoto2_p.h"
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/canon/backend.h"
#include "platform/canon/gphoto/ports.h"
#include "platform/canon/gphoto/registry.h"
#include "platform/canon/gphoto/settings.h"
#include "platform/canon/gphoto/transfer.h"
#include "platform/canon/prsdk_answers.h"
#include "platform/win32/trace.h"

namespace tavgp {

namespace {

constexpr const char* kNetworkDriver = "PTP/IP Camera";

std::string Utf8(const prWChar* text, size_t capacity) {
  std::string out;
  for (size_t i = 0; i < capacity && text[i]; ++i) {
    char16_t c = text[i];
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Model names are ASCII in practice; anything else is shown as '?'.
std::u16string Ascii16(const std::string& text) {
  std::u16string wide(text.size(), u'?');
  for (size_t i = 0; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) < 0x80) wide[i] = char16_t(text[i]);
  return wide;
}

std::string DriverFor(const std::string& port) {
  if (IsNetworkPort(port)) return kNetworkDriver;
  return "USB PTP Class Camera";
}

// How long a camera opened while listing is kept for the connection that follows, and how long
// a camera of another make is not opened again.
constexpr auto kListedKept = std::chrono::seconds(10);
constexpr auto kForeignKept = std::chrono::seconds(30);

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Whether the opened camera speaks the protocol of the newer Canon models (its remote release
// shows as libgphoto2's widget of that protocol).
bool SpeaksEosProtocol(Handle& h) {
  CameraWidget* widget = nullptr;
  if (gp_camera_get_single_config(h.camera, "eosremoterelease", &widget, h.context) < GP_OK) return false;
  gp_widget_free(widget);
  return true;
}

// The camera on TAVORIN_CAMERA_PORT answers only when it is opened: it is listed under the
// model it reports and kept open a short while for the connection that follows. A camera the
// program does not control is let go at once, so that other programs reach it.
bool ProbeNamedPort(const std::string& port, const std::string& driver, Device& device) {
  Registry& r = Reg();
  auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> guard(r.lock);
    for (auto& [id, session] : r.sessions) {
      std::lock_guard<std::mutex> sessionGuard(session->lock);
      if (session->port == port && session->connected) {
        device = {port, session->driverModel, session->shownModel};
        return true;
      }
    }
    auto foreign = r.foreign.find(port);
    if (foreign != r.foreign.end() && now - foreign->second.when < kForeignKept) {
      device = {port, driver, foreign->second.model};
      return true;
    }
    auto old = r.listed.find(port);
    if (old != r.listed.end()) {
      if (now - old->second.when < kListedKept) {
        device = {port, driver, old->second.model};
        return true;
      }
      CloseCamera(old->second.handle);
      r.listed.erase(old);
    }
  }
  if (!WaitForClosing(port)) {
    TRACE("tavgp - the camera on %s is still being closed\n", port.c_str());
    return false;
  }
  Handle h;
  int result = OpenCamera(port, driver, h);
  if (result < GP_OK) {
    ReportOpenFailure(port, result, *h.lastError);
    return false;
  }
  ReportOpened(port);
  std::string model = StatusText(h, "cameramodel");
  std::string shown = model.empty() ? driver : model;
  device = {port, driver, shown};
  std::string told = NotControlledText(StatusText(h, "manufacturer"), shown, SpeaksEosProtocol(h));
  if (!told.empty()) {
    CloseCamera(h);
    TellOnce("other " + port, told);
    std::lock_guard<std::mutex> guard(r.lock);
    r.foreign[port] = {shown, now};
    return true;
  }
  std::lock_guard<std::mutex> guard(r.lock);
  r.foreign.erase(port);
  r.listed[port] = {h, shown, now};
  return true;
}

std::vector<Device> Enumerate() {
  std::vector<Device> devices;
  GPContext* context = gp_context_new();
  CameraList* list = nullptr;
  if (context && gp_list_new(&list) >= GP_OK && DetectCameras(list, context) >= GP_OK) {
    int count = gp_list_count(list);
    for (int i = 0; i < count; ++i) {
      const char *name = nullptr, *port = nullptr;
      if (gp_list_get_name(list, i, &name) < GP_OK || gp_list_get_value(list, i, &port) < GP_OK || !name || !port)
        continue;
      devices.push_back({port, name, name});
      // Found without opening it: a camera of another make is known by libgphoto2's name of it.
      // (A camera it knows only as a PTP camera may be a PowerShot newer than its list.)
      bool generic = std::string(name) == "USB PTP Class Camera" || std::string(name) == kNetworkDriver;
      std::string told = generic ? std::string() : NotControlledText(name, name, Has(name, "EOS"));
      if (!told.empty()) TellOnce(std::string("other ") + port, told);
    }
  }
  if (list) gp_list_free(list);
  if (context) gp_context_unref(context);

  const char* named = std::getenv("TAVORIN_CAMERA_PORT");
  if (named && *named) {
    std::string port = NormalizePort(named);
    std::string driver = DriverFor(port);
    bool known = false;
    for (const Device& d : devices)
      if (d.port == port) known = true, driver = d.driverModel;
    Device device;
    if (ProbeNamedPort(port, driver, device)) {
      std::erase_if(devices, [&](const Device& d) { return d.port == port; });
      devices.push_back(device);
    } else if (known) {
      std::erase_if(devices, [&](const Device& d) { return d.port == port; });
    }
  }
  return devices;
}

}  // namespace

Registry& Reg() {
  static Registry* registry = new Registry;  // outlives statics: SDK threads may still run
  return *registry;
}

std::string NormalizePort(const std::string& port) {
  if (!IsNetworkPort(port)) return port;
  std::string rest = port.substr(6);
  size_t first = rest.find(':');
  if (first == std::string::npos || rest.find(':', first + 1) != std::string::npos) return port;
  return port + ":" + rest.substr(first + 1);
}

// One line each: the window shows it in its status bar.
std::string HeldByAnotherProcessText(const std::string& port) {
  if (IsNetworkPort(port))
    return "The camera on " + port + " is held by another program: close that program (a photo importer, gphoto2) "
           "and Tavorin connects.";
  return "The camera on " + port + " is held by another process: unmount or eject it in the file manager (or close "
         "the photo importer) and Tavorin connects.";
}

std::string NotControlledText(const std::string& maker, const std::string& model, bool eosProtocol) {
  std::string name = model.empty() ? maker : model;
  if (!Has(maker, "Canon") && !Has(model, "Canon"))
    return name + ": Tavorin remote-controls Canon PowerShot compact cameras only.";
  if (eosProtocol)
    return name + ": Tavorin remote-controls Canon PowerShot compact cameras with the PowerShot remote "
                  "capture only; this camera speaks the protocol of the EOS models, which Tavorin does not "
                  "control.";
  return {};
}

void TellOnce(const std::string& key, const std::string& text) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> guard(r.lock);
  if (!r.reported.insert(key).second) return;
  std::fprintf(stderr, "Tavorin: %s\n", text.c_str());
  r.notices.push_back(text);
  while (r.notices.size() > 8) r.notices.pop_front();
}

void ReportOpenFailure(const std::string& port, int result, const std::string& detail) {
  Registry& r = Reg();
  // A network camera refuses a second computer at its start (libgphoto2 gives no cause then).
  bool network = IsNetworkPort(port);
  if (result == GP_ERROR_IO_USB_CLAIM || (network && result == GP_ERROR)) {
    auto now = r.clock();
    bool stays;
    {
      std::lock_guard<std::mutex> guard(r.lock);
      Held& held = r.held.try_emplace(port, Held{now, now}).first->second;
      held.seen = now;
      stays = now - held.since >= kHeldPatience;
    }
    if (stays) TellOnce("held " + port, HeldByAnotherProcessText(port));
    else TRACE("tavgp - the camera on %s is held by another process for now\n", port.c_str());
    return;
  }
  {
    std::lock_guard<std::mutex> guard(r.lock);
    r.held.erase(port);
  }
  TRACE("tavgp - cannot open the camera on %s: %s (%d) %s\n", port.c_str(), gp_result_as_string(result), result,
        detail.c_str());
}

bool WaitForClosing(const std::string& port) {
  Registry& r = Reg();
  std::unique_lock<std::mutex> lock(r.lock);
  auto limit = std::chrono::steady_clock::now() + kClosingWait;
  for (;;) {
    auto now = std::chrono::steady_clock::now();
    auto closed = r.closed.find(port);
    auto settled = closed == r.closed.end() ? now : closed->second + kClosingSettle;
    bool closing = r.closing.count(port) > 0;
    if (!closing && settled <= now) return true;
    if (now >= limit) return false;
    r.closingEnded.wait_until(lock, std::min(limit, closing ? limit : settled));
  }
}

void ReportOpened(const std::string& port) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> guard(r.lock);
  r.held.erase(port);
  r.reported.erase("held " + port);
}

prResponse PR_StartSDK() {
  NoteWindowThread();
  RecoverDriverSettings();
  // A camera on the network that goes away must fail the write, not end the program.
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
  return prOK;
}

prResponse PR_GetDeviceList(prUInt32* bufferSize, prDeviceList* list) {
  if (!bufferSize) return prINVALID_PARAMETER;
  Registry& r = Reg();
  std::vector<Device> devices;
  {
    std::lock_guard<std::mutex> listing(r.listing);
    // The size query and the copy come in pairs: the copy uses the list of the query.
    bool fresh = !list || *bufferSize < prDeviceListSize(0);
    if (fresh) {
      auto started = r.clock();
      devices = Enumerate();
      std::lock_guard<std::mutex> guard(r.lock);
      r.devices = devices;
      // A held camera that is no longer there is not waited for.
      std::erase_if(r.held, [&](const auto& held) {
        return held.second.seen < started &&
               std::none_of(devices.begin(), devices.end(), [&](const Device& d) { return d.port == held.first; });
      });
    } else {
      std::lock_guard<std::mutex> guard(r.lock);
      devices = r.devices;
    }
  }
  std::vector<tavcam::ListedCamera> listed;
  for (size_t i = 0; i < devices.size(); ++i)
    listed.push_back({Ascii16(devices[i].port), Ascii16(devices[i].shownModel), static_cast<prUInt32>(i + 1)});
  return tavcam::AnswerDeviceList(bufferSize, list, listed);
}

prResponse PR_CreateCameraObject(const prDeviceInfoTable* device, prHCamera* camera) {
  if (!device || !camera) return prINVALID_PARAMETER;
  std::string port = Utf8(device->DeviceInternalName, prDEVICE_INTERNAL_NAME_LENGTH);
  Registry& r = Reg();
  std::lock_guard<std::mutex> guard(r.lock);
  const Device* found = nullptr;
  for (const Device& d : r.devices)
    if (d.port == port) found = &d;
  if (!found) return prINVALID_PARAMETER;
  for (auto& [id, session] : r.sessions)
    if (session->port == port) return prDEVICE_BUSY;
  auto session = std::make_shared<Session>();
  session->id = r.nextId++;
  session->port = found->port;
  session->driverModel = found->driverModel;
  session->shownModel = found->shownModel;
  r.sessions[session->id] = session;
  *camera = session->id;
  return prOK;
}

std::shared_ptr<Session> FindSession(prHCamera id) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.sessions.find(id);
  return it == r.sessions.end() ? nullptr : it->second;
}

std::shared_ptr<Session> FindConnectedSession(prHCamera id, prResponse& error) {
  auto s = FindSession(id);
  error = s ? prOK : prINVALID_HANDLE;
  if (!s) return nullptr;
  std::lock_guard<std::mutex> guard(s->lock);
  if (!s->connected) error = prINVALID_FN_CALL;
  else if (s->gone) error = kCommunicationError;
  return error ? nullptr : s;
}

prResponse PR_SetEventCallBack(prHCamera camera, prContext context, prSetEventCB callback) {
  auto s = FindSession(camera);
  if (!s) return prINVALID_HANDLE;
  if (!callback) return prINVALID_PARAMETER;
  std::lock_guard<std::mutex> guard(s->lock);
  s->eventCallback = callback;
  s->eventContext = context;
  return prOK;
}

prResponse PR_ClearEventCallBack(prHCamera camera) {
  auto s = FindSession(camera);
  if (!s) return prINVALID_HANDLE;
  std::unique_lock<std::mutex> lock(s->lock);
  s->eventCallback = nullptr;
  s->eventContext = 0;
  // The program frees the callback's context next: a callback under way ends first (unless it
  // is the caller).
  if (s->eventThread.get_id() != std::this_thread::get_id()) s->wake.wait(lock, [&] { return s->delivering == 0; });
  return prOK;
}

prResponse PR_ConnectCamera(prHCamera camera) {
  auto s = FindSession(camera);
  if (!s) return prINVALID_HANDLE;
  {
    std::lock_guard<std::mutex> guard(s->lock);
    if (s->connected) return prINVALID_FN_CALL;
    if (s->closing) return prDEVICE_BUSY;  // the camera that went away is still being closed
  }
  std::unique_lock<std::timed_mutex> io(s->io, std::defer_lock);
  if (!io.try_lock_for(kSettingWait)) return prDEVICE_BUSY;
  Handle h;
  {
    Registry& r = Reg();
    std::lock_guard<std::mutex> guard(r.lock);
    auto listed = r.listed.find(s->port);
    if (listed != r.listed.end()) {
      h = listed->second.handle;
      r.listed.erase(listed);
    }
  }
  if (!h.camera) {
    if (!WaitForClosing(s->port)) return prDEVICE_BUSY;
    int result = OpenCamera(s->port, s->driverModel, h);
    if (result < GP_OK) {
      ReportOpenFailure(s->port, result, *h.lastError);
      return FromGp(result);
    }
    ReportOpened(s->port);
  }
  // A camera found without opening it (on USB) is known for what it is only now.
  std::string told = NotControlledText(StatusText(h, "manufacturer"), StatusText(h, "cameramodel"), SpeaksEosProtocol(h));
  if (!told.empty()) {
    CloseCamera(h);
    TellOnce("other " + s->port, told);
    return prNOT_SUPPORTED;
  }
  s->handle = h;
  LearnCamera(*s);
  {
    std::lock_guard<std::mutex> guard(s->lock);
    ChooseCaptureTarget((s->releaseDataKind & kPictureToCamera) != 0);
  }
  {
    std::lock_guard<std::mutex> guard(s->lock);
    s->connected = true;
    s->gone = false;
    s->stopEvents = false;
  }
  io.unlock();
  StartEventThread(*s);
  return prOK;
}

namespace {

// Closes the camera. One that went away or stopped answering is closed on a thread of its own:
// its time-outs never reach the caller (the window).
void Disconnect(const std::shared_ptr<Session>& s) {
  bool wait;
  {
    std::lock_guard<std::mutex> guard(s->lock);
    wait = !s->gone && !s->silent;
  }
  // A call still inside the camera (a frame it does not deliver) would hold the caller too.
  if (wait) {
    std::unique_lock<std::timed_mutex> io(s->io, std::defer_lock);
    wait = io.try_lock_for(kWindowWait);
  }
  Registry& r = Reg();
  {
    std::lock_guard<std::mutex> guard(r.lock);
    ++r.closing[s->port];
  }
  auto close = [s] {
    StopThreads(*s);
    {
      std::lock_guard<std::timed_mutex> io(s->io);
      CloseCamera(s->handle);
    }
    {
      std::lock_guard<std::mutex> guard(s->lock);
      s->closing = false;
    }
    Registry& r = Reg();
    std::lock_guard<std::mutex> guard(r.lock);
    if (--r.closing[s->port] <= 0) r.closing.erase(s->port);
    r.closed[s->port] = std::chrono::steady_clock::now();
    r.closingEnded.notify_all();
  };
  {
    std::lock_guard<std::mutex> guard(s->lock);
    s->closing = true;
    s->connected = false;
    s->releaseControl = false;
    s->items.clear();
    s->descriptions.clear();
    s->buttonShots.clear();
    s->outbox.clear();
  }
  if (wait) close();
  else std::thread(close).detach();
}

}  // namespace

prResponse PR_DisconnectCamera(prHCamera camera) {
  auto s = FindSession(camera);
  if (!s) return prINVALID_HANDLE;
  {
    std::lock_guard<std::mutex> guard(s->lock);
    if (!s->connected) return prINVALID_FN_CALL;
  }
  Disconnect(s);
  return prOK;
}

prResponse PR_DestroyCameraObject(prHCamera camera) {
  std::shared_ptr<Session> s;
  {
    Registry& r = Reg();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.sessions.find(camera);
    if (it == r.sessions.end()) return prINVALID_HANDLE;
    s = it->second;
    r.sessions.erase(it);
  }
  Disconnect(s);
  return prOK;
}

prResponse PR_GetDeviceInfo(prHCamera camera, prUInt32* bufferSize, prVoid* buffer) {
  auto s = FindSession(camera);
  if (!s) return prINVALID_HANDLE;
  if (!bufferSize) return prINVALID_PARAMETER;
  std::vector<BYTE> bytes;
  {
    std::lock_guard<std::mutex> guard(s->lock);
    if (!s->connected) return prINVALID_FN_CALL;
    std::vector<WORD> properties;
    for (const auto& [code, shape] : s->shapes) properties.push_back(code);
    bytes = DeviceInfoDataset(s->identity, s->operations, properties);
  }
  if (!buffer || *bufferSize < bytes.size()) {
    *bufferSize = static_cast<prUInt32>(bytes.size());
    return prINSUFFICIENT_BUFFER;
  }
  std::memcpy(buffer, bytes.data(), bytes.size());
  *bufferSize = static_cast<prUInt32>(bytes.size());
  return prOK;
}

}  // namespace tavgp

namespace tavcam {

bool CameraHeldElsewhere() {
  tavgp::Registry& r = tavgp::Reg();
  std::lock_guard<std::mutex> guard(r.lock);
  // A camera still being closed is free again soon, as a held one is.
  return !r.held.empty() || !r.closing.empty();
}

bool TakeCameraNotice(std::string& text) {
  tavgp::Registry& r = tavgp::Reg();
  std::lock_guard<std::mutex> guard(r.lock);
  if (r.notices.empty()) return false;
  text = std::move(r.notices.front());
  r.notices.pop_front();
  return true;
}

}  // namespace tavcam
