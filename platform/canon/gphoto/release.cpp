// Remote mode, release and download through libgphoto2.
#include "platform/canon/gphoto/libgphoto2_p.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/canon/backend.h"
#include "platform/canon/gphoto/registry.h"
#include "platform/canon/gphoto/settings.h"
#include "platform/canon/gphoto/transfer.h"
#include "platform/canon/prsdk_answers.h"
#include "platform/win32/trace.h"

namespace tavgp {

namespace {

// Released items that were never fetched are dropped oldest first.
constexpr size_t kMaxHeldItems = 8;

// libgphoto2 fetches a photo taken into the camera's memory inside its capture call, and
// names its place only once the camera has reported the photo: a capture that fails with a
// place named failed in fetching a photo the camera took. (A log function would tell the
// failing step too, but with one registered libgphoto2 formats every message and hex-dumps
// every block it moves, which halves the transfer rate and scatters megabytes of heap.)
bool PhotoTakenButNotFetched(const CameraFilePath& path) { return path.folder[0] != '\0' && path.name[0] != '\0'; }

// Sets a libgphoto2 toggle of the camera ("capture": its remote mode); absent counts as done.
int SetToggle(Handle& h, const char* name, int on) {
  CameraWidget* widget = nullptr;
  if (gp_camera_get_single_config(h.camera, name, &widget, h.context) < GP_OK) return GP_OK;
  int result = gp_widget_set_value(widget, &on);
  if (result >= GP_OK) result = gp_camera_set_single_config(h.camera, name, widget, h.context);
  gp_widget_free(widget);
  return result;
}

// Whether the camera answers a question at once: it reads its shooting mode, which it lists in
// remote mode (io held). A camera without one is taken to answer.
bool Answers(Session& s) {
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.shapes.count(0xD00C)) return true;
  }
  CameraWidget* widget = nullptr;
  int result = gp_camera_get_single_config(s.handle.camera, "d00c", &widget, s.handle.context);
  if (widget) gp_widget_free(widget);
  return result >= GP_OK;
}

// An I/O failure means the camera went away: the program hears of it once, before whoever
// asked hears of the failure. libgphoto2 tells a connection that dropped in the middle of an
// answer only as an error of no kind: a camera that then answers no question is gone too. Other
// failures are refusals.
prResponse Failed(Session& s, int result) {
  if (result == GP_ERROR_IO || (result <= GP_ERROR_IO_INIT && result >= GP_ERROR_IO_USB_CLAIM) ||
      result == GP_ERROR_TIMEOUT || (result == GP_ERROR && !Answers(s))) {
    std::lock_guard<std::mutex> guard(s.lock);
    MarkGone(s);
  }
  return FromGp(result);
}

// Takes a photo and fetches it (io taken here); 0, or the release's error.
prResponse Capture(Session& s, bool keepOnCamera, Photo& photo) {
  std::unique_lock<std::timed_mutex> io(s.io, std::defer_lock);
  if (!io.try_lock_for(kReleaseWait)) return prDEVICE_BUSY;
  Handle& h = s.handle;
  // Where the photo goes is the release's choice, never libgphoto2's default: a photo that is
  // to stay on the camera needs its card, asked for before the shutter opens.
  ChooseCaptureTarget(keepOnCamera);
  if (keepOnCamera && CardCount(h) == 0) return kNoMemoryCard;
  CameraFilePath path;
  std::memset(&path, 0, sizeof path);
  auto start = std::chrono::steady_clock::now();
  int result = gp_camera_capture(h.camera, GP_CAPTURE_IMAGE, &path, h.context);
  auto captured = std::chrono::steady_clock::now();
  KeepUsersDriverSettings();  // the capture may have saved libgphoto2's settings
  std::string folder(path.folder, strnlen(path.folder, sizeof path.folder));
  std::string name(path.name, strnlen(path.name, sizeof path.name));
  if (result >= GP_OK && keepOnCamera && !OnCard(folder)) {
    // The camera had no card after all (it did not say): the photo is in its memory and
    // would go when remote mode ends, so it is not reported kept.
    gp_camera_file_delete(h.camera, folder.c_str(), name.c_str(), h.context);
    return kNoMemoryCard;
  }
  if (result < GP_OK) {
    TRACE("tavgp - capture failed: %s (%d)\n", gp_result_as_string(result), result);
    prResponse error = Failed(s, result);
    return PhotoTakenButNotFetched(path) ? prPHOTO_NOT_DELIVERED : error;
  }
  bool tooLarge = false;
  result = Download(h, folder, name, photo, keepOnCamera, &tooLarge);
  TRACE("tavgp - capture %d ms, download %d ms\n", int((captured - start) / std::chrono::milliseconds(1)),
        int((std::chrono::steady_clock::now() - captured) / std::chrono::milliseconds(1)));
  if (result < GP_OK) {
    TRACE("tavgp - the photo was taken but not downloaded: %s (%d)\n", gp_result_as_string(result), result);
    Failed(s, result);
    // The camera took it: whoever waits for it hears that it did not come, and why.
    return tooLarge ? prPHOTO_TOO_LARGE : prPHOTO_NOT_DELIVERED;
  }
  return prOK;
}

prResponse RemoteMode(prHCamera camera, bool on) {
  prResponse error;
  auto s = FindConnectedSession(camera, error);
  if (!s) return error;
  std::unique_lock<std::timed_mutex> io(s->io, std::defer_lock);
  if (!io.try_lock_for(kReleaseWait)) return prDEVICE_BUSY;
  int result = SetToggle(s->handle, "capture", on ? 1 : 0);
  if (result < GP_OK) return Failed(*s, result);
  // The camera lists other settings in remote mode (its flash, for one).
  LearnProperties(*s);
  std::lock_guard<std::mutex> guard(s->lock);
  s->releaseControl = on;
  return prOK;
}

}  // namespace

prResponse PR_InitiateReleaseControl(prHCamera camera) { return RemoteMode(camera, true); }

prResponse PR_TerminateReleaseControl(prHCamera camera) { return RemoteMode(camera, false); }

prResponse PR_RC_Release(prHCamera camera) {
  prResponse error;
  auto s = FindConnectedSession(camera, error);
  if (!s) return error;
  Photo photo;
  bool keepOnCamera = false;
  {
    std::lock_guard<std::mutex> guard(s->lock);
    if (!s->releaseControl) return prINVALID_FN_CALL;
    keepOnCamera = (s->releaseDataKind & kPictureToCamera) != 0;
    // A shot the camera's own button took is what this release delivers.
    if (!s->buttonShots.empty()) {
      photo = std::move(s->buttonShots.front());
      s->buttonShots.pop_front();
    }
  }
  if (photo.empty()) {
    prResponse error = Capture(*s, keepOnCamera, photo);
    if (error) {
      // A camera that went away is told before the failure it caused, so that whoever hears of
      // the failure finds it gone.
      DeliverEvents(*s);
      return error;
    }
  }
  CameraAnswered(*s);
  // The picture is announced whatever the kind: the camera layer shows a photo kept on the card
  // only, and saves the others.
  std::lock_guard<std::mutex> guard(s->lock);
  DWORD object = s->nextObject++;
  s->items[object] = Item{prPTP_EVENT_FULL_VIEW_RELEASED, std::move(photo)};
  while (s->items.size() > kMaxHeldItems) s->items.erase(s->items.begin());
  QueueEvent(*s, prPTP_EVENT_FULL_VIEW_RELEASED, object);
  return prOK;
}

prResponse PR_RC_GetReleasedData(prHCamera camera, prObjectHandle object, prUInt16 eventCode, prUInt32 transferSize,
                                 prContext context, prGetFileDataCB callback) {
  auto s = FindSession(camera);
  if (!s) return prINVALID_HANDLE;
  if (!callback || transferSize == 0) return prINVALID_PARAMETER;
  Item item;
  {
    std::lock_guard<std::mutex> guard(s->lock);
    if (!s->connected) return prINVALID_FN_CALL;
    auto it = s->items.find(object);
    if (it == s->items.end() || it->second.eventCode != eventCode) return prINVALID_PARAMETER;
    item = std::move(it->second);
    s->items.erase(it);
  }
  // The photo goes to the program as the camera sent it, in blocks.
  return tavcam::StreamInBlocks(camera, context, callback, item.photo.data(), static_cast<prUInt32>(item.photo.size()),
                                transferSize);
}

prResponse PR_RC_DoAeAfAwb(prHCamera camera, prUInt32) {
  prResponse error;
  auto s = FindConnectedSession(camera, error);
  // The camera meters and focuses as it shoots; libgphoto2 offers no separate call for it.
  return s ? prNOT_SUPPORTED : error;
}

namespace {

prResponse FocusLock(prHCamera camera, int on) {
  prResponse error;
  auto s = FindConnectedSession(camera, error);
  if (!s) return error;
  // Asked by the window around each release: never held up by a camera that does not answer.
  return WindowCall(s, [on](Session& session) {
    CameraWidget* widget = nullptr;
    Handle& h = session.handle;
    if (gp_camera_get_single_config(h.camera, "focuslock", &widget, h.context) < GP_OK) return prNOT_SUPPORTED;
    int result = gp_widget_set_value(widget, &on);
    if (result >= GP_OK) result = gp_camera_set_single_config(h.camera, "focuslock", widget, h.context);
    gp_widget_free(widget);
    return result < GP_OK ? Failed(session, result) : prOK;
  });
}

}  // namespace

prResponse PR_RC_FocusLock(prHCamera camera) { return FocusLock(camera, 1); }

prResponse PR_RC_FocusUnlock(prHCamera camera) { return FocusLock(camera, 0); }

}  // namespace tavgp
