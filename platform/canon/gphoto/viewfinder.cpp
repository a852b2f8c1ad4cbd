// The viewfinder: a thread of preview captures feeding the frame callback at the camera's rate.
#include "platform/canon/gphoto/libgphoto2_p.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/canon/backend.h"
#include "platform/canon/gphoto/registry.h"
#include "platform/canon/gphoto/transfer.h"
#include "platform/win32/trace.h"

namespace tavgp {

namespace {

// Failures in a row after which the camera counts as gone.
constexpr int kMaxFrameFailures = 3;
// How long a camera that said it is busy is left before it is asked for a frame again.
constexpr auto kBusyFrameWait = std::chrono::milliseconds(50);

void ViewfinderLoop(std::shared_ptr<Session> keep, unsigned generation) {
  Session& s = *keep;
  struct Ended {
    Session& s;
    unsigned generation;
    ~Ended() {
      std::lock_guard<std::mutex> guard(s.lock);
      if (s.viewfinderGeneration == generation) s.viewfinderRunning = false;
      s.endedViewfinders.insert(std::this_thread::get_id());
      s.wake.notify_all();
    }
  } ended{s, generation};
  int failures = 0;
  bool reported = false;
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(s.lock);
      if (s.stopViewfinder || s.gone || s.viewfinderGeneration != generation) break;
    }
    std::vector<BYTE> frame;
    std::string mime;
    int result;
    {
      std::unique_lock<std::timed_mutex> io(s.io, std::defer_lock);
      if (!io.try_lock_for(kSettingWait)) continue;
      if (!s.handle.camera) break;
      result = Preview(s.handle, frame, mime);
    }
    if (result == GP_ERROR_CAMERA_BUSY) {
      // A camera busy with something else (focusing, its card) has answered: it is not gone.
      failures = 0;
      std::unique_lock<std::mutex> lock(s.lock);
      s.wake.wait_for(lock, kBusyFrameWait,
                      [&] { return s.stopViewfinder || s.gone || s.viewfinderGeneration != generation; });
      continue;
    }
    if (result < GP_OK) {
      if (++failures >= kMaxFrameFailures) {
        std::lock_guard<std::mutex> guard(s.lock);
        MarkGone(s);
        break;
      }
      continue;
    }
    failures = 0;
    CameraAnswered(s);
    // A frame that is not JPEG is converted once here; one that cannot be is reported.
    if (!IsJpeg(frame) && !PpmToJpeg(frame)) {
      if (!reported) TRACE("tavgp - viewfinder frames of type %s cannot be shown\n", mime.c_str());
      reported = true;
      continue;
    }
    prViewFinderCB callback;
    prContext context;
    {
      std::lock_guard<std::mutex> guard(s.lock);
      if (s.stopViewfinder || s.viewfinderGeneration != generation) break;
      callback = s.frameCallback;
      context = s.frameContext;
    }
    if (callback) callback(s.id, context, static_cast<prUInt32>(frame.size()), frame.data());
  }
}

std::string Choice(CameraWidget* widget, int index) {
  const char* choice = nullptr;
  if (gp_widget_get_choice(widget, index, &choice) < GP_OK || !choice) return {};
  return std::string(choice, strnlen(choice, 64));
}

// Switches the camera's viewfinder off (io held). libgphoto2 does it when the camera's output
// is set to off; that widget's choices are translated texts, found here by the property's
// values, which come in the same order. Absent on a camera without one: nothing to do.
int ViewfinderOff(Handle& h) {
  CameraWidget *values = nullptr, *output = nullptr;
  int result = GP_OK;
  if (gp_camera_get_single_config(h.camera, "d036", &values, h.context) >= GP_OK &&
      gp_camera_get_single_config(h.camera, "output", &output, h.context) >= GP_OK) {
    int count = std::min(gp_widget_count_choices(values), gp_widget_count_choices(output));
    for (int i = 0; i < count; ++i) {
      if (Choice(values, i) != "3") continue;  // off
      std::string off = Choice(output, i);
      result = gp_widget_set_value(output, off.c_str());
      if (result >= GP_OK) result = gp_camera_set_single_config(h.camera, "output", output, h.context);
      break;
    }
  }
  if (values) gp_widget_free(values);
  if (output) gp_widget_free(output);
  return result;
}

}  // namespace

prResponse PR_RC_StartViewFinder(prHCamera camera, prContext context, prViewFinderCB callback) {
  auto s = FindSession(camera);
  if (!s) return prINVALID_HANDLE;
  if (!callback) return prINVALID_PARAMETER;
  std::vector<std::thread> join;
  {
    std::lock_guard<std::mutex> guard(s->lock);
    if (!s->connected) return prINVALID_FN_CALL;
    if (s->gone) return kCommunicationError;
    if (std::find(s->operations.begin(), s->operations.end(), prPTP_OC_INITIATE_VIEWFINDER) == s->operations.end())
      return prNOT_SUPPORTED;
    if (s->viewfinder) return prINVALID_FN_CALL;
    // An earlier viewfinder's thread may still wait for a frame the camera does not deliver: it
    // stops by itself and is joined once it has returned (the caller, the window, never waits).
    if (s->viewfinderThread.joinable()) s->finished.push_back(std::move(s->viewfinderThread));
    for (std::thread& t : s->finished)
      if (s->endedViewfinders.erase(t.get_id())) join.push_back(std::move(t));
    std::erase_if(s->finished, [](const std::thread& t) { return !t.joinable(); });
    s->frameCallback = callback;
    s->frameContext = context;
    s->viewfinder = true;
    s->stopViewfinder = false;
    s->viewfinderRunning = true;
    s->viewfinderThread = std::thread(ViewfinderLoop, s, ++s->viewfinderGeneration);
  }
  for (std::thread& t : join) t.join();
  return prOK;
}

prResponse PR_RC_TermViewFinder(prHCamera camera) {
  auto s = FindSession(camera);
  if (!s) return prINVALID_HANDLE;
  {
    std::unique_lock<std::mutex> lock(s->lock);
    if (!s->connected) return prINVALID_FN_CALL;
    if (!s->viewfinder) return prINVALID_FN_CALL;
    s->viewfinder = false;
    s->stopViewfinder = true;
    // Called from inside the frame callback, or a frame the camera does not deliver: the thread
    // ends by itself and is joined later, the caller does not wait for it.
    bool inside = s->viewfinderThread.get_id() == std::this_thread::get_id();
    if (!inside) s->wake.wait_for(lock, kWindowWait, [&] { return !s->viewfinderRunning; });
    if (!inside && s->viewfinderRunning) {
      // The camera holds its last frame back: it is in no state to be asked anything more now.
      s->finished.push_back(std::move(s->viewfinderThread));
      TRACE("tavgp - the viewfinder's last frame did not come; its thread ends by itself\n");
      return prOK;
    }
    if (inside) {
      s->finished.push_back(std::move(s->viewfinderThread));
    } else {
      std::thread ended = std::move(s->viewfinderThread);
      s->endedViewfinders.erase(ended.get_id());
      lock.unlock();
      if (ended.joinable()) ended.join();
    }
  }
  // The camera's viewfinder is switched off too, else each later release turns it off and on.
  prResponse result = WindowCall(s, [](Session& session) {
    int off = session.handle.camera ? ViewfinderOff(session.handle) : GP_OK;
    if (off < GP_OK) TRACE("tavgp - the camera's viewfinder could not be switched off (%d)\n", off);
    return prOK;
  });
  if (result != prOK) TRACE("tavgp - the camera did not answer the viewfinder's end in time\n");
  return prOK;
}

}  // namespace tavgp
