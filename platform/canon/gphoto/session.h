// One camera opened through libgphoto2, shared by the PRSDK calls of the libgphoto2 back end.
//
// libgphoto2 is not thread-safe per camera, so every call on a camera holds its `io` lock;
// the calls wait for it a bounded time and answer busy rather than block their caller.
// The event thread polls the camera's events and delivers the program's event callbacks;
// the viewfinder thread fetches preview frames. Callbacks never run with a lock held.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/canon/gphoto/propdesc.h"
#include "platform/canon/prsdk.h"

struct _Camera;
struct _CameraFile;
struct _GPContext;

namespace tavgp {

// Results of our own for failures the PRSDK codes do not name.
constexpr prResponse kCommunicationError = 0x0301u;  // the camera did not answer or went away
constexpr prResponse kNoMemoryCard = 0x0087u;         // a photo to stay on the camera, which has no card

// How long a call waits for a camera another thread is using.
constexpr auto kSettingWait = std::chrono::seconds(1);
// How long a settings call made for the window waits for the camera: less than a second, so
// that the window still answers the remote control (which gives up on it after one).
constexpr auto kWindowWait = std::chrono::milliseconds(400);
constexpr auto kReleaseWait = std::chrono::seconds(30);

/// An opened camera and the context its calls report errors through. Copies share the text.
struct Handle {
  _Camera* camera = nullptr;
  _GPContext* context = nullptr;
  std::shared_ptr<std::string> lastError = std::make_shared<std::string>();  // newest error text
};

/// Opens the camera on `port` with libgphoto2's driver of `model`; a libgphoto2 result.
int OpenCamera(const std::string& port, const std::string& model, Handle& handle);
void CloseCamera(Handle& handle);

/// A libgphoto2 text widget of the camera's status ("cameramodel", ...); empty when absent.
std::string StatusText(Handle& handle, const char* name);

/// A photo as libgphoto2 fetched it: the bytes stay in its file, shared, never copied.
class Photo {
 public:
  Photo() = default;
  /// Takes over the reference to `file`, whose bytes are `data`.
  Photo(_CameraFile* file, const BYTE* data, size_t size);
  const BYTE* data() const { return m_data; }
  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }

 private:
  std::shared_ptr<_CameraFile> m_file;
  const BYTE* m_data = nullptr;
  size_t m_size = 0;
};

struct Item {
  WORD eventCode = 0;
  Photo photo;
};

struct Session {
  prHCamera id = 0;
  std::string port, driverModel, shownModel;

  std::timed_mutex io;  // every libgphoto2 call on `handle`
  Handle handle;
  std::atomic<bool> silent{false};  // a settings call still waits for the camera

  std::mutex lock;  // everything below
  std::condition_variable wake;
  prSetEventCB eventCallback = nullptr;
  prContext eventContext = 0;
  bool connected = false, releaseControl = false, gone = false, stopEvents = false, closing = false;
  std::deque<prEventRecord> outbox;
  std::map<DWORD, Item> items;
  DWORD nextObject = 0x100;
  std::deque<Photo> buttonShots;  // photos the camera took on its own
  WORD releaseDataKind = 2;        // kept here, not on the camera (see kReleaseDataKind)
  std::map<WORD, PropertyShape> shapes;
  // Descriptions as the camera last gave them, until it says they changed (see ForgetChanged).
  std::map<WORD, WidgetView> descriptions;
  CameraIdentity identity;
  std::vector<WORD> operations;
  std::thread eventThread;

  prViewFinderCB frameCallback = nullptr;
  prContext frameContext = 0;
  bool viewfinder = false, stopViewfinder = false, viewfinderRunning = false;
  std::thread viewfinderThread;
  std::vector<std::thread> finished;  // threads that ended themselves, joined later
};

std::shared_ptr<Session> FindSession(prHCamera id);
/// The session of a connected camera that has not gone; otherwise null, with the SDK's error.
std::shared_ptr<Session> FindConnectedSession(prHCamera id, prResponse& error);

/// Queues an event for the program's callback (lock held).
void QueueEvent(Session& s, WORD code, DWORD parameter = 0);
/// The camera stopped answering: the program hears of it once as a shut-down (lock held).
void MarkGone(Session& s);

/// Reads the camera's identity, properties and operations (io held).
void LearnCamera(Session& s);
/// Reads which properties the camera lists now (io held).
void LearnProperties(Session& s);

/// The camera said something changed (an SDK event and its parameter): the descriptions it
/// may have changed are asked of the camera again at their next read (lock held).
void ForgetChanged(Session& s, WORD event, DWORD parameter);

void StartEventThread(Session& s);
/// Stops the event and viewfinder threads and joins them (no lock held).
void StopThreads(Session& s);

/// Runs a camera call for the window on a thread of its own and waits for it at most
/// kWindowWait: a camera that stops answering leaves the window free (it hears busy), and while
/// that call still waits every further one answers busy at once. The call ends by itself.
template <typename Call>
prResponse WindowCall(const std::shared_ptr<Session>& session, Call call) {
  if (session->silent) return prDEVICE_BUSY;
  struct State {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false, abandoned = false;
    prResponse result = prDEVICE_BUSY;
  };
  auto state = std::make_shared<State>();
  std::thread([session, call, state]() mutable {
    prResponse result = prDEVICE_BUSY;
    bool reached = false;
    {
      std::unique_lock<std::timed_mutex> io(session->io, std::defer_lock);
      if (io.try_lock_for(kWindowWait)) result = call(*session), reached = true;
    }
    std::lock_guard<std::mutex> guard(state->lock);
    state->done = true;
    state->result = result;
    // The camera answered again (else the event thread tells when it does).
    if (state->abandoned && reached) session->silent = false;
    state->ended.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(state->lock);
  if (state->ended.wait_for(lock, kWindowWait, [&] { return state->done; })) return state->result;
  state->abandoned = true;
  session->silent = true;
  return prDEVICE_BUSY;
}

/// Maps a libgphoto2 result to a PRSDK result.
prResponse FromGp(int result);

}  // namespace tavgp
