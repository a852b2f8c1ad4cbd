#include "platform/canon/gphoto/session.h"

#include "platform/canon/gphoto/libgphoto2_p.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/canon/gphoto/ports.h"
#include "platform/canon/gphoto/registry.h"
#include "platform/canon/gphoto/settings.h"
#include "platform/win32/trace.h"

namespace tavgp {

namespace {

void OnError(GPContext*, const char* text, void* data) {
  if (data && text) *static_cast<std::string*>(data) = text;
}

// Loading the drivers' abilities reads every driver: done once per process.
std::mutex g_abilitiesLock;
CameraAbilitiesList* g_abilities = nullptr;

CameraAbilitiesList* Abilities(GPContext* context) {
  std::lock_guard<std::mutex> guard(g_abilitiesLock);
  if (!g_abilities) {
    CameraAbilitiesList* list = nullptr;
    if (gp_abilities_list_new(&list) < GP_OK) return nullptr;
    if (gp_abilities_list_load(list, context) < GP_OK) {
      gp_abilities_list_free(list);
      return nullptr;
    }
    g_abilities = list;
  }
  return g_abilities;
}

// The port list and what the last look at the buses found, kept while the buses stay the same.
std::mutex g_portsLock;
GPPortInfoList* g_ports = nullptr;
std::string g_portsPrint;
std::vector<std::pair<std::string, std::string>> g_detected;  // model, port

int LoadPorts(GPPortInfoList*& ports) {
  ports = nullptr;
  int result = gp_port_info_list_new(&ports);
  if (result >= GP_OK) result = gp_port_info_list_load(ports);
  if (result < GP_OK && ports) {
    gp_port_info_list_free(ports);
    ports = nullptr;
  }
  return result;
}

// Gives the camera the port named `path` from the kept port list, or from a fresh one when the
// kept list cannot name it.
int SetPort(Camera* camera, const std::string& path) {
  std::lock_guard<std::mutex> guard(g_portsLock);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!g_ports || attempt == 1) {
      GPPortInfoList* ports = nullptr;
      int result = LoadPorts(ports);
      if (result < GP_OK) return result;
      if (g_ports) gp_port_info_list_free(g_ports);
      g_ports = ports;
      g_portsPrint.clear();  // the cameras on the new list are looked for at the next look
      ++Reg().busScans;
    }
    int found = gp_port_info_list_lookup_path(g_ports, path.c_str());
    if (found < GP_OK) continue;
    GPPortInfo info;
    int result = gp_port_info_list_get_info(g_ports, found, &info);
    return result < GP_OK ? result : gp_camera_set_port_info(camera, info);
  }
  return GP_ERROR_UNKNOWN_PORT;
}

}  // namespace

int DetectCameras(CameraList* found, GPContext* context) {
  // The drivers' abilities are read once: reading them for every look at the bus makes and
  // drops several megabytes in thousands of steps, which a long session keeps as scattered heap.
  CameraAbilitiesList* abilities = Abilities(context);
  if (!abilities) return GP_ERROR_NO_MEMORY;
  Registry& r = Reg();
  std::lock_guard<std::mutex> guard(g_portsLock);
  std::string print = BusPrint(r.busRoots);
  if (!g_ports || print != g_portsPrint) {
    // libgphoto2 keeps a little of every look at the buses (more, the more USB models it
    // knows): the buses are looked at again only when a device or a mount came or went.
    std::vector<std::pair<std::string, std::string>> cameras;
    GPPortInfoList* ports = nullptr;
    CameraList* detected = nullptr;
    int result = LoadPorts(ports);
    if (result >= GP_OK) result = gp_list_new(&detected);
    if (result >= GP_OK) result = gp_abilities_list_detect(abilities, ports, detected, context);
    const int count = result >= GP_OK ? gp_list_count(detected) : 0;
    for (int i = 0; i < count; ++i) {
      const char *name = nullptr, *port = nullptr;
      if (gp_list_get_name(detected, i, &name) < GP_OK || gp_list_get_value(detected, i, &port) < GP_OK) continue;
      // A bare "usb:" names no device: the bus itself, listed when a USB camera is found.
      if (name && port && std::strcmp(port, "usb:") != 0) cameras.emplace_back(name, port);
    }
    if (detected) gp_list_free(detected);
    ++r.busScans;
    if (result < GP_OK) {
      if (ports) gp_port_info_list_free(ports);
      return result;
    }
    if (g_ports) gp_port_info_list_free(g_ports);
    g_ports = ports;
    g_portsPrint = print;
    g_detected = std::move(cameras);
  }
  for (const auto& [name, port] : g_detected) gp_list_append(found, name.c_str(), port.c_str());
  return GP_OK;
}

int OpenCamera(const std::string& port, const std::string& model, Handle& h) {
  h.lastError->clear();
  // libgphoto2 keeps what its PTP driver set up for a camera that fails to open: a network
  // camera that is off or gone is found out without it.
  if (!NetworkPortAnswers(port)) {
    *h.lastError = "nothing answers on the port";
    return GP_ERROR_IO;
  }
  h.context = gp_context_new();
  if (!h.context) return GP_ERROR_NO_MEMORY;
  gp_context_set_error_func(h.context, OnError, h.lastError.get());
  int result = gp_camera_new(&h.camera);
  if (result < GP_OK) {
    h.camera = nullptr;
    CloseCamera(h);
    return result;
  }
  CameraOpening();
  CameraAbilitiesList* abilities = Abilities(h.context);
  int index = abilities ? gp_abilities_list_lookup_model(abilities, model.c_str()) : GP_ERROR_MODEL_NOT_FOUND;
  CameraAbilities a;
  if (index < GP_OK || (result = gp_abilities_list_get_abilities(abilities, index, &a)) < GP_OK ||
      (result = gp_camera_set_abilities(h.camera, a)) < GP_OK) {
    CloseCamera(h);
    return index < GP_OK ? index : result;
  }
  int found = SetPort(h.camera, port);
  if (found < GP_OK) {
    CloseCamera(h);
    return found;
  }
  // Read by libgphoto2 here only: every description is asked of the camera when the program
  // reads it, so read-only and the allowed values follow the camera's mode at once.
  SetDriverSetting("cachetime", "0");
  ++Reg().cameraInits;
  const std::vector<int> earlier = CameraConnections(port);
  result = gp_camera_init(h.camera, h.context);
  PutBackDriverSetting("cachetime");
  if (result < GP_OK) {
    CloseCamera(h);
    // The PTP driver keeps the connections of a network camera it failed to open (one that
    // did not answer its session's opening): the camera would stay held by this program.
    CloseCameraConnections(port, earlier);
  }
  return result;
}

void CloseCamera(Handle& h) {
  if (h.camera) {
    gp_camera_exit(h.camera, h.context);
    gp_camera_unref(h.camera);
    h.camera = nullptr;
    CameraClosed();
  }
  if (h.context) {
    gp_context_unref(h.context);
    h.context = nullptr;
  }
}

std::string StatusText(Handle& h, const char* name) {
  CameraWidget* widget = nullptr;
  std::string text;
  if (gp_camera_get_single_config(h.camera, name, &widget, h.context) >= GP_OK) {
    CameraWidgetType type;
    const char* value = nullptr;
    if (gp_widget_get_type(widget, &type) >= GP_OK && type == GP_WIDGET_TEXT &&
        gp_widget_get_value(widget, &value) >= GP_OK && value)
      text.assign(value, strnlen(value, 256));
    gp_widget_free(widget);
  }
  return text;
}

void QueueEvent(Session& s, WORD code, DWORD parameter) {
  prEventRecord record{};
  record.Length = 16;
  record.Type = 4;
  record.Code = code;
  record.Parameter[0] = parameter;
  s.outbox.push_back(record);
  s.wake.notify_all();
}

void MarkGone(Session& s) {
  if (s.gone) return;
  s.gone = true;
  TRACE("tavgp - the camera on %s stopped answering\n", s.port.c_str());
  QueueEvent(s, prPTP_EVENT_SHUTDOWN);
}

void DeliverEvents(Session& s) {
  std::unique_lock<std::mutex> lock(s.lock);
  while (!s.outbox.empty() && !s.stopEvents) {
    prEventRecord record = s.outbox.front();
    s.outbox.pop_front();
    prSetEventCB callback = s.eventCallback;
    prContext context = s.eventContext;
    ++s.delivering;
    lock.unlock();
    if (callback) callback(s.id, context, &record);
    lock.lock();
    --s.delivering;
    s.wake.notify_all();
  }
}

void LearnProperties(Session& s) {
  Handle& h = s.handle;
  // The properties the camera lists now, by libgphoto2's names of them ("d01c"); nothing is
  // read from the camera for the list, so no other failing step can hide a setting.
  std::map<WORD, PropertyShape> shapes;
  CameraList* list = nullptr;
  if (gp_list_new(&list) >= GP_OK && gp_camera_list_config(h.camera, list, h.context) >= GP_OK) {
    int count = std::min(gp_list_count(list), 4096);
    for (int i = 0; i < count; ++i) {
      const char* name = nullptr;
      WORD code = 0;
      PropertyShape shape;
      if (gp_list_get_name(list, i, &name) >= GP_OK && name && PropertyCodeOfName(name, code) &&
          KnownPropertyShape(code, shape))
        shapes[code] = shape;
    }
  }
  if (list) gp_list_free(list);
  std::lock_guard<std::mutex> guard(s.lock);
  s.shapes = shapes;
  std::erase_if(s.descriptions, [&](const auto& kept) { return !shapes.count(kept.first); });
}

void LearnCamera(Session& s) {
  Handle& h = s.handle;
  CameraText summary;
  std::string text;
  // Only the capture formats come from the summary; a summary that fails costs nothing else.
  if (gp_camera_get_summary(h.camera, &summary, h.context) >= GP_OK)
    text.assign(summary.text, strnlen(summary.text, sizeof summary.text));
  CameraIdentity identity = ParseSummaryIdentity(text);
  identity.manufacturer = StatusText(h, "manufacturer");
  identity.model = StatusText(h, "cameramodel");
  identity.version = StatusText(h, "deviceversion");
  identity.serial = StatusText(h, "serialnumber");
  std::vector<WORD> operations = {0x1001, 0x1002, 0x1003, 0x1014, 0x1015, 0x1016, 0x9008, 0x9009};
  CameraAbilities a;
  if (gp_camera_get_abilities(h.camera, &a) >= GP_OK && (a.operations & GP_OPERATION_CAPTURE_PREVIEW)) {
    operations.push_back(prPTP_OC_INITIATE_VIEWFINDER);
    operations.push_back(prPTP_OC_TERMINATE_VIEWFINDER);
  }
  CameraWidget* focus = nullptr;
  if (gp_camera_get_single_config(h.camera, "focuslock", &focus, h.context) >= GP_OK) {
    operations.push_back(prPTP_OC_FOCUS_LOCK);
    gp_widget_free(focus);
  }
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (!identity.model.empty()) s.shownModel = identity.model;
    s.identity = identity;
    s.operations = operations;
  }
  LearnProperties(s);
}

prResponse FromGp(int result) {
  switch (result) {
    case GP_OK: return prOK;
    case GP_ERROR_CAMERA_BUSY:
    case GP_ERROR_IO_USB_CLAIM: return prDEVICE_BUSY;
    case GP_ERROR_NOT_SUPPORTED: return prNOT_SUPPORTED;
    case GP_ERROR_BAD_PARAMETERS: return prINVALID_PARAMETER;
    default: return result >= GP_OK ? prOK : kCommunicationError;
  }
}

}  // namespace tavgp
