// PRSDK functions answered by the simulated camera (the dispatcher in backend.cpp calls them).
#include "platform/canon/prsdk.h"

#include <cstring>

#include "platform/canon/backend.h"
#include "platform/canon/prsdk_answers.h"
#include "platform/canon/simulator_p.h"

using namespace tavsim_p;
using tavsim::kSimPr;

namespace {

using Lock = std::unique_lock<std::mutex>;

// Declares s and lock in the caller's own scope, so the simulator mutex is held until that scope
// ends; Enter may return a fault for the call first, and every call before PR_StartSDK is refused.
#define PR_ENTER(...)                                                    \
  State& s = Sim();                                                      \
  Lock lock(s.mutex);                                                    \
  if (prResponse fault = Enter(s, __func__ __VA_OPT__(, ) __VA_ARGS__)) return fault; \
  if (!s.prStarted) return prNOT_STARTED

// Declares c for the rest of the function; a handle no camera carries gives prINVALID_HANDLE.
#define PR_CAMERA(handle)                    \
  Camera* c = CameraByPrObject(s, handle);   \
  if (!c) return prINVALID_HANDLE

#define PR_CONNECTED(handle) \
  PR_CAMERA(handle);         \
  if (!c->prConnected) return prINVALID_FN_CALL

// Follows the size query rule: a null or short buffer gets the needed size back with
// prINSUFFICIENT_BUFFER, so a 40-byte answer with *bufferSize 16 sets it to 40.
prResponse CopyOut(const std::vector<BYTE>& bytes, prUInt32* bufferSize, prVoid* buffer) {
  if (!bufferSize) return prINVALID_PARAMETER;
  if (!buffer || *bufferSize < bytes.size()) {
    *bufferSize = static_cast<prUInt32>(bytes.size());
    return prINSUFFICIENT_BUFFER;
  }
  std::memcpy(buffer, bytes.data(), bytes.size());
  *bufferSize = static_cast<prUInt32>(bytes.size());
  return prOK;
}

}  // namespace

namespace tavsim_pr {

// PR_ENTER is not used here because it refuses calls before the start; a second start just returns
// prOK.
prResponse PR_StartSDK() {
  State& s = Sim();
  Lock lock(s.mutex);
  if (prResponse fault = Enter(s, __func__)) return fault;
  s.prStarted = true;
  return prOK;
}

prResponse PR_GetDeviceList(prUInt32* bufferSize, prDeviceList* list) {
  PR_ENTER(0, bufferSize ? *bufferSize : 0);
  if (!bufferSize) return prINVALID_PARAMETER;
  std::vector<Camera*> devices;
  for (auto& c : s.cameras)
    if (c->profile.sdks & kSimPr) devices.push_back(c.get());
  std::vector<tavcam::ListedCamera> listed;
  for (Camera* c : devices)
    listed.push_back({Wide(c->profile.internalName), Wide(c->profile.model), static_cast<prUInt32>(c->index + 1)});
  return tavcam::AnswerDeviceList(bufferSize, list, listed);
}

prResponse PR_CreateCameraObject(const prDeviceInfoTable* device, prHCamera* camera) {
  PR_ENTER(device ? device->ModelID : 0);
  // ModelID is checked against 1..count before it is used as an index.
  if (!device || !camera || device->ModelID == 0 || device->ModelID > s.cameras.size()) return prINVALID_PARAMETER;
  Camera& c = *s.cameras[device->ModelID - 1];
  if (!(c.profile.sdks & kSimPr)) return prINVALID_PARAMETER;
  // A camera has one PR object at a time; a second create is busy until the first is destroyed.
  if (c.prObject) return prDEVICE_BUSY;
  c.prObject = *camera = s.nextHandle++;
  return prOK;
}

namespace {

// Threads being stopped are moved into `join`, and the callers join them only once the mutex is
// released.
void Disconnect(State& s, Camera& c, std::vector<std::thread>& join) {
  StopViewfinder(s, c, join);
  StopWorker(s, c, join);
  c.prConnected = false;
  c.prReleaseControl = false;
  c.prObjects.clear();
}

}  // namespace

prResponse PR_DestroyCameraObject(prHCamera camera) {
  std::vector<std::thread> join;
  {
    PR_ENTER();
    PR_CAMERA(camera);
    // Disconnects whether or not the camera is connected, then frees the handle so the camera can
    // be created again.
    Disconnect(s, *c, join);
    c->prEvent = nullptr;
    c->prObject = 0;
  }
  JoinThreads(join);
  return prOK;
}

prResponse PR_SetEventCallBack(prHCamera camera, prContext context, prSetEventCB callback) {
  PR_ENTER();
  PR_CAMERA(camera);
  if (!callback) return prINVALID_PARAMETER;
  c->prEvent = callback;
  c->prEventContext = context;
  return prOK;
}

prResponse PR_ClearEventCallBack(prHCamera camera) {
  PR_ENTER();
  PR_CAMERA(camera);
  c->prEvent = nullptr;
  c->prEventContext = 0;
  return prOK;
}

prResponse PR_ConnectCamera(prHCamera camera) {
  PR_ENTER();
  PR_CAMERA(camera);
  // A camera already connected, or with cdSource set, is reported busy.
  if (c->prConnected || c->cdSource) return prDEVICE_BUSY;
  c->prConnected = true;
  StartWorker(s, *c);
  return prOK;
}

prResponse PR_DisconnectCamera(prHCamera camera) {
  std::vector<std::thread> join;
  {
    PR_ENTER();
    PR_CONNECTED(camera);
    Disconnect(s, *c, join);
  }
  JoinThreads(join);
  return prOK;
}

prResponse PR_InitiateReleaseControl(prHCamera camera) {
  PR_ENTER();
  PR_CONNECTED(camera);
  c->prReleaseControl = true;
  return prOK;
}

prResponse PR_TerminateReleaseControl(prHCamera camera) {
  PR_ENTER();
  PR_CONNECTED(camera);
  // Ending without a start is refused; clearing the items makes their handles unfetchable.
  if (!c->prReleaseControl) return prINVALID_FN_CALL;
  c->prReleaseControl = false;
  c->prObjects.clear();
  return prOK;
}

prResponse PR_GetDeviceInfo(prHCamera camera, prUInt32* bufferSize, prVoid* buffer) {
  PR_ENTER(0, bufferSize ? *bufferSize : 0);
  PR_CONNECTED(camera);
  return CopyOut(DeviceInfo(*c), bufferSize, buffer);
}

prResponse PR_GetDevicePropDesc(prHCamera camera, prUInt16 code, prUInt32* bufferSize, prVoid* buffer) {
  PR_ENTER(code, bufferSize ? *bufferSize : 0);
  PR_CONNECTED(camera);
  auto it = c->pr.find(code);
  if (it == c->pr.end()) return prPROPERTY_NOT_FOUND;
  return CopyOut(Describe(code, it->second), bufferSize, buffer);
}

prResponse PR_GetDevicePropValue(prHCamera camera, prUInt16 code, prUInt32* bufferSize, prVoid* buffer) {
  PR_ENTER(code, bufferSize ? *bufferSize : 0);
  PR_CONNECTED(camera);
  auto it = c->pr.find(code);
  if (it == c->pr.end()) return prPROPERTY_NOT_FOUND;
  if (!Answers(*c, it->second, false)) return prNOT_SUPPORTED;
  DWORD width = WidthOf(it->second.dataType);
  // The buffer must hold the property's whole width; unlike CopyOut, a short buffer reports no
  // needed size.
  if (!bufferSize || !buffer || *bufferSize < width) return prINVALID_PARAMETER;
  WriteLe(buffer, width, it->second.value);
  *bufferSize = width;
  return prOK;
}

prResponse PR_SetDevicePropValue(prHCamera camera, prUInt16 code, prUInt32 size, const prVoid* data) {
  PR_ENTER(code, size, data ? ReadLe(data, size) : 0);
  PR_CONNECTED(camera);
  auto it = c->pr.find(code);
  if (it == c->pr.end()) return prPROPERTY_NOT_FOUND;
  // The size must equal the property's width, so 4 bytes for a 2-byte property give
  // prINVALID_PARAMETER.
  if (!data || size != WidthOf(it->second.dataType)) return prINVALID_PARAMETER;
  return StoreValue(it->second, ReadLe(data, size)) ? prOK : prINVALID_PROPERTY_VALUE;
}

prResponse PR_RC_Release(prHCamera camera) {
  // Events posted during the shot are gathered here and delivered by RunDeferred after the mutex
  // is released.
  Deferred now;
  std::string failingGate;
  DWORD failure = 0;
  {
    PR_ENTER();
    PR_CONNECTED(camera);
    if (!c->prReleaseControl) return prINVALID_FN_CALL;
    // A scenario gate fails the release without taking a shot; its wait happens outside the mutex.
    if (s.scenario.releaseGateFailure && !s.scenario.releaseGate.empty()) {
      failure = s.scenario.releaseGateFailure;
      failingGate = s.scenario.releaseGate;
    } else {
      // Each item shot is announced and kept under its object handle until PR_RC_GetReleasedData
      // takes it.
      for (ReleasedItem& item : Shoot(*c, false, c->pr[0xD029].value)) {
        PostPrEvent(s, *c, item.eventCode, item.object, now);
        c->prObjects[item.object] = std::move(item);
      }
      // Handles grow with each release, so the first is the oldest.
      while (c->prObjects.size() > kMaxHeldItems) c->prObjects.erase(c->prObjects.begin());
    }
  }
  if (failure) {
    WaitForReleaseGate(failingGate);
    return failure;
  }
  // Delivered after the block has released the mutex, since a callback calling into these
  // functions would otherwise block on it.
  RunDeferred(now);
  return prOK;
}

prResponse PR_RC_GetReleasedData(prHCamera camera, prObjectHandle object, prUInt16 eventCode,
                                 prUInt32 transferSize, prContext context, prGetFileDataCB callback) {
  ReleasedItem item;
  {
    // PR_ENTER is not used because a fault must also erase the item.
    State& s = Sim();
    Lock lock(s.mutex);
    if (prResponse fault = Enter(s, __func__, object, transferSize, eventCode)) {
      // A transfer that failed loses its item: nothing asks for it again.
      if (Camera* c = CameraByPrObject(s, camera)) c->prObjects.erase(object);
      return fault;
    }
    if (!s.prStarted) return prNOT_STARTED;
    PR_CONNECTED(camera);
    if (!callback || transferSize == 0) return prINVALID_PARAMETER;
    auto it = c->prObjects.find(object);
    // The event code must match the one the item was posted with.
    if (it == c->prObjects.end() || it->second.eventCode != eventCode) return prINVALID_PARAMETER;
    // The item is taken out before streaming, so each item can be fetched only once.
    item = std::move(it->second);
    c->prObjects.erase(it);
  }
  // Streams outside the lock, in blocks of transferSize bytes.
  return tavcam::StreamInBlocks(camera, context, callback, item.bytes.data(), static_cast<prUInt32>(item.bytes.size()),
                                transferSize);
}

prResponse PR_RC_StartViewFinder(prHCamera camera, prContext context, prViewFinderCB callback) {
  PR_ENTER();
  PR_CONNECTED(camera);
  if (!callback) return prINVALID_PARAMETER;
  if (!c->profile.viewfinder) return prNOT_SUPPORTED;
  if (c->viewfinder) return prINVALID_FN_CALL;
  StartViewfinder(s, *c, [callback, context, camera](const std::vector<BYTE>& frame) {
    callback(camera, context, static_cast<prUInt32>(frame.size()), const_cast<BYTE*>(frame.data()));
    return TRUE;
  });
  return prOK;
}

prResponse PR_RC_TermViewFinder(prHCamera camera) {
  std::vector<std::thread> join;
  {
    PR_ENTER();
    PR_CONNECTED(camera);
    if (!c->viewfinder) return prINVALID_FN_CALL;
    StopViewfinder(s, *c, join);
  }
  JoinThreads(join);
  return prOK;
}

prResponse PR_RC_DoAeAfAwb(prHCamera camera, prUInt32 functions) {
  PR_ENTER(0, 0, functions);
  PR_CONNECTED(camera);
  // Accepted with no effect beyond Enter's fault check.
  return prOK;
}

prResponse PR_RC_FocusLock(prHCamera camera) {
  PR_ENTER();
  PR_CONNECTED(camera);
  // Lock and unlock both depend only on the profile; no focus state is kept.
  return c->profile.focusLock ? prOK : prNOT_SUPPORTED;
}

prResponse PR_RC_FocusUnlock(prHCamera camera) {
  PR_ENTER();
  PR_CONNECTED(camera);
  return c->profile.focusLock ? prOK : prNOT_SUPPORTED;
}

}  // namespace tavsim_pr
