// Camera calls made for the window: bounded, so that a camera that does not answer never holds
// the window, and announced again, so that the window never shows a value the camera lacks.
#include <atomic>
#include <condition_variable>
#include <thread>

#include "platform/canon/gphoto/session.h"

namespace tavgp {

namespace {

std::atomic<std::thread::id> g_windowThread{};

bool OnWindowThread() { return std::this_thread::get_id() == g_windowThread.load(); }

void Owe(Session& s, WORD announced) {
  if (!announced) return;
  std::lock_guard<std::mutex> guard(s.lock);
  s.owedAnnouncements.insert(announced);
}

// What the window and the call's thread share.
struct WindowCallState {
  std::mutex lock;
  std::condition_variable ended;
  bool done = false, gaveUp = false, inCamera = false;
  prResponse result = prDEVICE_BUSY;
};

}  // namespace

void NoteWindowThread() { g_windowThread = std::this_thread::get_id(); }

void CameraAnswered(Session& s) {
  s.silent = false;
  std::lock_guard<std::mutex> guard(s.lock);
  for (WORD code : s.owedAnnouncements) QueueEvent(s, prPTP_EVENT_DEVICE_PROP_CHANGED, code);
  s.owedAnnouncements.clear();
}

prResponse WindowCall(const std::shared_ptr<Session>& session, const std::function<prResponse(Session&)>& call,
                      WORD announced) {
  if (!OnWindowThread()) {
    std::unique_lock<std::timed_mutex> io(session->io, std::defer_lock);
    if (!io.try_lock_for(kSettingWait)) return prDEVICE_BUSY;
    return call(*session);
  }
  if (session->silent) {
    Owe(*session, announced);
    return prDEVICE_BUSY;
  }
  auto state = std::make_shared<WindowCallState>();
  std::thread([session, call, state, announced] {
    std::unique_lock<std::timed_mutex> io(session->io, std::defer_lock);
    bool locked = io.try_lock_for(kWindowWait);
    {
      std::lock_guard<std::mutex> guard(state->lock);
      state->inCamera = locked && !state->gaveUp;
      if (!state->inCamera) {
        // Withdrawn: the camera never saw it. One held this long holds the next calls too.
        if (!locked) session->silent = true;
        state->done = true;
        state->ended.notify_all();
        return;
      }
    }
    prResponse result = call(*session);
    io.unlock();
    bool gaveUp;
    {
      std::lock_guard<std::mutex> guard(state->lock);
      state->done = true;
      state->result = result;
      gaveUp = state->gaveUp;
      state->ended.notify_all();
    }
    // The window heard busy while the call was in the camera: a set may have been taken. A
    // camera that answered it says what it holds now; one that did not is left to the event
    // thread, which finds it answering again or gone.
    if (gaveUp && result != kCommunicationError) CameraAnswered(*session);
  }).detach();
  std::unique_lock<std::mutex> lock(state->lock);
  if (state->ended.wait_for(lock, kWindowWait, [&] { return state->done; })) {
    bool withdrawn = !state->inCamera;
    prResponse result = state->result;
    lock.unlock();
    if (withdrawn) Owe(*session, announced);
    return result;
  }
  // Owed before the call's thread can see the window gone, so that its announcement includes it.
  Owe(*session, announced);
  state->gaveUp = true;
  session->silent = true;
  return prDEVICE_BUSY;
}

}  // namespace tavgp
