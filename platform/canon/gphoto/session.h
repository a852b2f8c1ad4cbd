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
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/canon/gphoto/propdesc.h"
#include "platform/canon/prsdk.h"

struct _Camera;
struct _CameraFile;
struct _GPContext;
struct _CameraList;

namespace tavgp {

// Results of our own for failures the PRSDK codes do not name.
constexpr prResponse kCommunicationError = prCOMMUNICATION_ERROR;
constexpr prResponse kNoMemoryCard = 0x0087u;  // a photo to stay on the camera, which has no card

// How long a call waits for a camera another thread is using.
constexpr auto kSettingWait = std::chrono::seconds(1);
// How long a camera call made on the window's thread waits for the camera: less than a second,
// so that the window still answers the remote control (which gives up on it after one).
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
/// The cameras on the buses, as gp_camera_autodetect lists them, from the abilities read once.
int DetectCameras(_CameraList* found, _GPContext* context);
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
  std::atomic<bool> silent{false};  // the camera kept a window call waiting: the next ones do not wait

  std::mutex lock;  // everything below
  std::condition_variable wake;
  prSetEventCB eventCallback = nullptr;
  prContext eventContext = 0;
  int delivering = 0;  // callbacks under way
  bool connected = false, releaseControl = false, gone = false, stopEvents = false, closing = false;
  std::deque<prEventRecord> outbox;
  std::set<WORD> owedAnnouncements;  // settings a window call left unknown: announced once the camera answers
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
  unsigned viewfinderGeneration = 0;  // each start's own: a thread of an earlier start stops
  std::thread viewfinderThread;
  std::set<std::thread::id> endedViewfinders;  // viewfinder threads that returned, not yet joined
  std::vector<std::thread> finished;  // threads that ended themselves, joined later
};

std::shared_ptr<Session> FindSession(prHCamera id);
/// The session of a connected camera that has not gone; otherwise null, with the SDK's error.
std::shared_ptr<Session> FindConnectedSession(prHCamera id, prResponse& error);

/// Queues an event for the program's callback (lock held).
void QueueEvent(Session& s, WORD code, DWORD parameter = 0);
/// The camera stopped answering: the program hears of it once as a shut-down (lock held).
void MarkGone(Session& s);
/// Delivers the queued events on the calling thread (no lock held): a call that found the camera
/// gone has the program hear of it before its own failure.
void DeliverEvents(Session& s);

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

/// The thread the window runs on: the one that started the SDK.
void NoteWindowThread();

/// The camera answered: window calls wait for it again, and the settings they left unknown are
/// announced as changed (no lock held).
void CameraAnswered(Session& s);

/// Runs a camera call. From the window's thread it runs on a thread of its own and is waited for
/// at most kWindowWait: a camera held longer (by a release, or a call it does not answer) leaves
/// the window free. The call then answers busy; one that had not reached the camera is
/// withdrawn, and until the camera answers again every further window call answers busy at once.
/// The setting a window call answered busy for (`announced`, 0 for none) is announced as changed
/// once the camera answers, so that the window shows what the camera holds. From other threads
/// the call waits for the camera up to kSettingWait and runs on the caller's thread.
prResponse WindowCall(const std::shared_ptr<Session>& session, const std::function<prResponse(Session&)>& call,
                      WORD announced = 0);

/// Maps a libgphoto2 result to a PRSDK result.
prResponse FromGp(int result);

}  // namespace tavgp
