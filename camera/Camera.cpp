// CCamera: construction, discovery, choice, connection and destruction.
#include "camera/Camera.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "camera/CameraSelectionDlg.h"
#include "camera/CameraTrampolines.h"
#include "platform/user/window.h"
#include "platform/win32/codepage.h"
#include "platform/win32/error.h"
#include "platform/win32/handle.h"
#include "platform/win32/thread.h"
#include "platform/win32/trace.h"

namespace {

// The download stream starts at what a compact's largest fine JPEG needs and grows, for RAW
// files and larger photos, up to the largest photo the camera back end passes on.
const LONG kStreamCapacity = 0xC00000;
// kStreamCapacity is 12 MiB and the limit 256 MiB; both go to m_stream in CCamera's initializer
// list.
const LONG kStreamLimit = 256 << 20;
// How long a closed camera's notice waits for the releases still under way to tell their end.
const DWORD kClosedNoticeWaitMs = 1000;
// Bounds the CDSDK sources Connect keeps: the enumeration stops once this many are kept, and any
// further devices are never offered.
const int kMaxCdSources = 10;

// Cameras being closed in the background.
std::mutex g_closingLock;
// Notified after each change that can bring g_closing or g_opening to zero; each waiter rechecks
// its own predicate under g_closingLock.
std::condition_variable g_closingEnded;
// Closings started by CloseInBackground and not yet ended; read and written only under
// g_closingLock.
int g_closing = 0;
// Openings between BeginOpening and EndOpening, under the same lock as g_closing.
int g_opening = 0;
// Pre-incremented in the constructor, so the first camera gets serial 1.
std::atomic<UINT> g_serials{0};

// Without a screen to show the dialog on, the camera it would preselect is taken.
bool TakePreselectedCamera(CMyQuilletView*, const CArray<CameraChoiceItem>& items, int& selection) {
  // Accepts only when the preselection lies within the items and leaves it as it is, so the
  // preselected entry is opened; an empty list gives false.
  return selection >= 0 && selection < items.GetSize();
}

CameraChooser DefaultChooser() {
  // A screen width of zero counts as no screen. This runs on each GetCameraChooser call while no
  // chooser is set.
  return ::GetSystemMetrics(SM_CXSCREEN) > 0 ? ShowCameraSelectionDlg : TakePreselectedCamera;
}

CString WideToAnsi(const char16_t* text, size_t capacity) {
  // The SDK name fields are fixed arrays that may lack a terminator, so the length is counted up
  // to `capacity` at most.
  size_t n = 0;
  while (n < capacity && text[n]) ++n;
  if (n == 0) return CString();
  // The first call only sizes the ANSI text and the second writes it; an empty or unconvertible
  // name gives an empty string.
  int bytes = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return CString();
  CString result;
  char* buffer = result.GetBuffer(bytes);
  WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(n), buffer, bytes, nullptr, nullptr);
  // The length is set explicitly because the conversion is given a character count, not a
  // terminated string, so it writes no terminating zero.
  result.ReleaseBuffer(bytes);
  return result;
}

bool EqualNoCaseWide(const char16_t* wide, size_t capacity, const char* ansi) {
  // Converts the wide SDK name to the ANSI code page, then compares without case, so it can match
  // the caller's narrow preferred name.
  return WideToAnsi(wide, capacity).CompareNoCase(ansi) == 0;
}

DWORD WINAPI ReleaseThreadEntry(LPVOID parameter) {
  // Runs the download loop of the camera that Connect passes to CreateThread; the thread's exit
  // code is always 0.
  static_cast<CCamera*>(parameter)->ReleaseThread();
  return 0;
}

// Bounded reader over the PTP DeviceInfo dataset.
struct DatasetReader {
  const BYTE* data;
  DWORD size;
  // Each reader checks the remaining bytes before advancing, so pos never passes size and size -
  // pos cannot wrap.
  DWORD pos = 0;
  bool Skip(DWORD n) {
    // Compared as remaining bytes rather than as pos + n, so a huge n cannot overflow past the
    // check.
    if (n > size - pos) return false;
    pos += n;
    return true;
  }
  bool Read16(DWORD& v) {
    if (size - pos < 2) return false;
    // PTP data is little-endian: the bytes 0x34 0x12 read as 0x1234.
    v = data[pos] | data[pos + 1] << 8;
    pos += 2;
    return true;
  }
  bool Read32(DWORD& v) {
    if (size - pos < 4) return false;
    v = DWORD(data[pos]) | DWORD(data[pos + 1]) << 8 | DWORD(data[pos + 2]) << 16 | DWORD(data[pos + 3]) << 24;
    pos += 4;
    return true;
  }
  /// Reads a 16-bit code array; false when its count runs past the data.
  bool ReadArray(std::vector<DWORD>& codes) {
    DWORD count;
    // Each code takes two bytes, so the count must fit the rest: with 7 bytes left after it, at
    // most 3 codes pass. That bound makes each Read16 below succeed, which is why their results go
    // unchecked.
    if (!Read32(count) || count > (size - pos) / 2) return false;
    codes.resize(count);
    for (DWORD& code : codes) Read16(code);
    return true;
  }
};

}  // namespace

// Null means no chooser is set; GetCameraChooser then falls back to DefaultChooser.
CameraChooser CCamera::s_chooser = nullptr;

void CCamera::SetCameraChooser(CameraChooser chooser) { s_chooser = chooser; }

CameraChooser CCamera::GetCameraChooser() { return s_chooser ? s_chooser : DefaultChooser(); }

CString CutDeviceNumber(const CString& name) {
  int n = name.GetLength();
  // Cuts a tail of a space, '#' and one more character: "powershot g5 #2" becomes "powershot g5",
  // while a name ending in " #12" stays whole. At least one character must precede the tail.
  if (n >= 4 && name[n - 3] == ' ' && name[n - 2] == '#') return name.Left(n - 3);
  return name;
}

CString MakeCameraChoiceName(const char16_t* name, size_t capacity) {
  CString text = CutDeviceNumber(WideToAnsi(name, capacity));
  // Lower case, so the "powershot" search and Connect's duplicate check ignore case.
  text.MakeLower();
  return text;
}

void BuildCameraChoice(const CStringArray& cdNames, const cdSourceInfo* cdSources, int cdCount,
                       const prDeviceList* prList, int prCount, const char* preferredName,
                       CArray<CameraChoiceItem>& items, int& selection) {
  // A null preferred name acts like an empty one: nothing matches and entry 0 stays preselected.
  const char* preferred = preferredName ? preferredName : "";
  items.RemoveAll();
  selection = 0;
  for (int i = 0; i < cdCount; ++i) {
    items.Add({cdNames.GetAt(i), CAMERA_CHOICE_CDSDK});
    // Only USB CDSDK sources are matched, by their OS name; a later match overrides an earlier
    // one.
    if (cdSources[i].PortType == cdPORT_TYPE_USB && *preferred &&
        EqualNoCaseWide(cdSources[i].OSName, cdOS_NAME_LENGTH, preferred))
      selection = static_cast<int>(items.GetSize() - 1);
  }
  for (int i = 0; prList && i < prCount; ++i) {
    const prDeviceInfoTable& device = prList->DeviceInfo[i];
    CString name = MakeCameraChoiceName(device.ModelName, prMODEL_NAME_LENGTH);
    // Find gives -1 when absent and 0 at the start, and both skip. This repeats Connect's filter,
    // so the PRSDK entries here are exactly those Connect counted.
    if (name.Find("powershot") <= 0) continue;
    // The item data is the device's index in the full list, not its position among the items.
    items.Add({name, static_cast<DWORD_PTR>(i)});
    if (*preferred && EqualNoCaseWide(device.DeviceInternalName, prDEVICE_INTERNAL_NAME_LENGTH, preferred))
      selection = static_cast<int>(items.GetSize() - 1);
  }
}

CCamera::CCamera(CMyQuilletView* view)
    : m_nSerial(++g_serials),
      m_hSource(0),
      m_hCamera(0),
      m_pendingReleases(0),
      m_releaseDataKind(3),  // so that a PRSDK camera starts with a defined kind too
      m_flashOutputTable{},
      m_pView(view),
      m_hReleaseThread(nullptr),
      m_hReleaseEvent(nullptr),
      m_running(0),
      m_uiLockCount(0),
      m_formatMode(0),
      m_previewPending(0),
      m_pDeviceInfo(nullptr),
      m_deviceInfoSize(0),
      m_rawCapable(0),
      m_capabilities(0),
      m_stopViewfinderBeforeRelease(0),
      m_focusCapability(0),
      m_viewfinderCapable(0),
      m_viewfinderCallback(nullptr),
      m_viewfinderContext(nullptr),
      m_lastPrEvent{},
      m_stream(kStreamCapacity, kStreamLimit),
      m_pSink(nullptr),
      m_releaseLine(MakeReleaseLine()) {
  // Both locks are created here and deleted last in the destructor; m_cs guards the pending count
  // and the PRSDK release queue.
  InitializeCriticalSection(&m_cs);
  InitializeCriticalSection(&m_settingsCs);
}

CCamera::~CCamera() {
  // Release threads are detached first, so none reaches into the camera while its SDK handles are
  // closed below.
  DetachReleaseThreads();
  m_running = 0;
  // Tear-down runs in the reverse order of Connect: release control ends before the source or
  // camera is closed.
  if (m_hSource) {
    CDExitReleaseControl(m_hSource);
    CDCloseSource(m_hSource);
    m_hSource = 0;
  }
  if (m_hCamera) {
    PR_ClearEventCallBack(m_hCamera);
    PR_TerminateReleaseControl(m_hCamera);
    PR_DisconnectCamera(m_hCamera);
    PR_DestroyCameraObject(m_hCamera);
    m_hCamera = 0;
  }
  delete[] m_pDeviceInfo;
  m_pDeviceInfo = nullptr;
  // Set before the wait below, so a thread blocked on this event is released rather than keeping
  // the destructor waiting.
  if (m_hReleaseEvent) SetEvent(m_hReleaseEvent);
  if (m_hReleaseThread) {
    // The thread stops between items; one under way still uses this object, so wait for it.
    WaitForSingleObject(m_hReleaseThread, INFINITE);
    CloseHandle(m_hReleaseThread);
  }
  // Closed only after the thread has ended, since that thread may still wait on it.
  if (m_hReleaseEvent) CloseHandle(m_hReleaseEvent);
  DeleteCriticalSection(&m_settingsCs);
  DeleteCriticalSection(&m_cs);
}

void CCamera::CloseInBackground(CCamera* camera) {
  // A null camera does nothing and leaves the closing count alone.
  if (!camera) return;
  {
    std::lock_guard<std::mutex> guard(g_closingLock);
    // Counted before the thread starts, so a WaitForClosingCameras call made right after this
    // already waits for it.
    ++g_closing;
  }
  std::thread([camera] {
    // Sink and serial are copied before the delete, because the camera is gone after it.
    CameraMessageSink* sink = camera->m_pSink;
    UINT serial = camera->m_nSerial;
    delete camera;
    // A release under way when the camera went posts how it ended once its call returns: the
    // closed notice comes after that (a moment at most), so that the view settles the shot with
    // the release's own outcome and never takes a shutter that failed for a photo lost.
    WaitForReleaseThreads(kClosedNoticeWaitMs);
    // Posted while the closing still counts, so that the sink (which the view keeps until every
    // closing has ended) is still there.
    if (sink && sink->IsAlive()) sink->Post(WM_CAMERA_CLOSED, serial, 0);
    {
      std::lock_guard<std::mutex> guard(g_closingLock);
      --g_closing;
    }
    // Notified after the lock is released; waiters recheck the counts themselves.
    g_closingEnded.notify_all();
  }).detach();
}

void CCamera::BeginOpening() {
  std::lock_guard<std::mutex> guard(g_closingLock);
  // Shares lock and condition with the closing count, so WaitForCameraWork sees both.
  ++g_opening;
}

void CCamera::EndOpening() {
  {
    std::lock_guard<std::mutex> guard(g_closingLock);
    --g_opening;
  }
  g_closingEnded.notify_all();
}

bool CCamera::WaitForCameraWork(DWORD milliseconds) {
  std::unique_lock<std::mutex> guard(g_closingLock);
  // Returns true at once when nothing is in progress; on timeout it returns whether both counts
  // reached zero.
  return g_closingEnded.wait_for(guard, std::chrono::milliseconds(milliseconds),
                                 [] { return g_closing == 0 && g_opening == 0; });
}

bool CCamera::WaitForClosingCameras(DWORD milliseconds) {
  std::unique_lock<std::mutex> guard(g_closingLock);
  // Openings are ignored here: only background closings are awaited.
  return g_closingEnded.wait_for(guard, std::chrono::milliseconds(milliseconds), [] { return g_closing == 0; });
}

// Each flag says a step of Connect succeeded, so only those steps are undone: release control
// before disconnecting, disconnecting before the object is destroyed. Device info and the running
// flag are reset as well.
void CCamera::FailConnect(bool cdReleaseControl, bool prConnected, bool prReleaseControl) {
  if (m_hSource) {
    if (cdReleaseControl) CDExitReleaseControl(m_hSource);
    CDCloseSource(m_hSource);
    m_hSource = 0;
  }
  if (m_hCamera) {
    if (prConnected) {
      PR_ClearEventCallBack(m_hCamera);
      if (prReleaseControl) PR_TerminateReleaseControl(m_hCamera);
      PR_DisconnectCamera(m_hCamera);
    }
    PR_DestroyCameraObject(m_hCamera);
    m_hCamera = 0;
  }
  delete[] m_pDeviceInfo;
  m_pDeviceInfo = nullptr;
  m_deviceInfoSize = 0;
  m_running = 0;
  throw 1;
}

void CCamera::Connect(const char* preferredName, CameraChooser chooser) {
  // Raw capability starts as yes. Only a PRSDK device info whose parse reaches the capture formats
  // can clear it, so a CDSDK camera keeps it.
  m_rawCapable = 1;

  // PRSDK devices. The list is camera data: its count is trusted only as far as the bytes go.
  std::vector<BYTE> listBuffer;
  const prDeviceList* prList = nullptr;
  int prListCount = 0;
  prUInt32 listSize = 0;
  // The first call only reports the size; a list too short to hold its count is ignored and means
  // no PRSDK devices.
  if (PR_GetDeviceList(&listSize, nullptr) == prINSUFFICIENT_BUFFER && listSize >= sizeof(prUInt32)) {
    listBuffer.assign(listSize, 0);
    auto* list = reinterpret_cast<prDeviceList*>(listBuffer.data());
    prUInt32 got = listSize;
    // A second answer larger than the buffer is rejected, as is any failure.
    if (PR_GetDeviceList(&got, list) == prOK && got <= listSize) {
      prList = list;
      // The count is capped by what the returned bytes can hold: with room for 2 table entries and
      // NumList 5, only 2 are read.
      prUInt32 fits = (got - offsetof(prDeviceList, DeviceInfo)) / sizeof(prDeviceInfoTable);
      prListCount = static_cast<int>(list->NumList < fits ? list->NumList : fits);
    }
  }
  std::map<CString, CString> prNames;
  int prCount = 0, firstPr = -1;
  // Only PowerShot models count; firstPr keeps the list index of the first one for the
  // single-camera case.
  for (int i = 0; i < prListCount; ++i) {
    CString name = MakeCameraChoiceName(prList->DeviceInfo[i].ModelName, prMODEL_NAME_LENGTH);
    if (name.Find("powershot") <= 0) continue;
    // Names of counted PRSDK models, used below to drop CDSDK sources of the same model, so such a
    // camera is offered once, through PRSDK.
    prNames[name] = name;
    ++prCount;
    if (firstPr < 0) firstPr = i;
  }

  // CDSDK sources. An enumeration that cannot start counts as none: PRSDK cameras still count.
  cdSourceInfo cdSources[kMaxCdSources + 1];
  CStringArray cdNames;
  int cdCount = 0;
  cdHEnum hEnum = 0;
  if (CDEnumDeviceReset(1, &hEnum) == cdOK) {
    // A skipped source does not advance cdCount, so the next enumeration overwrites its slot,
    // which keeps cdSources and cdNames aligned index by index.
    while (cdCount < kMaxCdSources && CDEnumDeviceNext(hEnum, &cdSources[cdCount]) == cdOK) {
      CString name = MakeCameraChoiceName(cdSources[cdCount].Name, cdSOURCE_NAME_LENGTH);
      // Drops generic "canon camera..." names, any EOS model and any model already listed through
      // PRSDK.
      if (name.Find("canon camera") == 0 || name.Find("eos") >= 0 || prNames.count(name)) continue;
      cdNames.SetAtGrow(cdCount, name);
      ++cdCount;
    }
    CDEnumDeviceRelease(hEnum);
  } else {
    TRACE("CCamera::Connect() - CDSDK enumeration failed; no CDSDK sources\n");
  }

  // Choice.
  int cdIndex = -1, prIndex = -1;
  // With only one camera no chooser is shown; with none Connect fails.
  if (cdCount + prCount < 2) {
    if (cdCount > 0) cdIndex = 0;
    else if (prCount > 0) prIndex = firstPr;
    else throw 1;
  } else {
    CArray<CameraChoiceItem> items;
    int selection = 0;
    BuildCameraChoice(cdNames, cdSources, cdCount, prList, prListCount, preferredName, items, selection);
    if (!chooser) chooser = GetCameraChooser();
    // A cancel or a selection outside the items fails the connection.
    if (!chooser(m_pView, items, selection) || selection < 0 || selection >= items.GetSize()) throw 1;
    DWORD_PTR data = items[selection].data;
    // CDSDK entries come first in the items, so for them the selection is the source index; PRSDK
    // entries carry their list index.
    if (data == CAMERA_CHOICE_CDSDK) cdIndex = selection;
    else prIndex = static_cast<int>(data);
    if (cdIndex >= cdCount || prIndex >= prListCount) throw 1;
  }

  bool cdReleaseControl = false, prConnected = false, prReleaseControl = false;
  if (prIndex >= 0) {
    const prDeviceInfoTable& device = prList->DeviceInfo[prIndex];
    // Nothing is open yet, so a failure here throws directly rather than through FailConnect.
    if (PR_CreateCameraObject(&device, &m_hCamera) != prOK) {
      m_hCamera = 0;
      throw 1;
    }
    m_modelName = CutDeviceNumber(WideToAnsi(device.ModelName, prMODEL_NAME_LENGTH));
    // The camera itself is passed as context; PrEventTrampoline turns it back into this object.
    if (PR_SetEventCallBack(m_hCamera, reinterpret_cast<prContext>(this), PrEventTrampoline) != prOK)
      FailConnect(false, false, false);
    if (PR_ConnectCamera(m_hCamera) != prOK) FailConnect(false, false, false);
    prConnected = true;
    // From here on a failure must also disconnect, hence the true flag.
    if (PR_InitiateReleaseControl(m_hCamera) != prOK) FailConnect(false, true, false);
    prReleaseControl = true;

    prUInt32 size = 0;
    // The same two-call pattern as the device list; the buffer stays in m_pDeviceInfo only when
    // the second read fits, and is parsed from there.
    if (PR_GetDeviceInfo(m_hCamera, &size, nullptr) == prINSUFFICIENT_BUFFER && size > 0) {
      m_pDeviceInfo = new BYTE[size];
      prUInt32 got = size;
      if (PR_GetDeviceInfo(m_hCamera, &got, m_pDeviceInfo) == prOK && got <= size) {
        m_deviceInfoSize = got;
        ParseDeviceInfo(m_pDeviceInfo, got);
      } else {
        delete[] m_pDeviceInfo;
        m_pDeviceInfo = nullptr;
      }
    }
  } else {
    // Nothing is open when this fails, so the throw is direct.
    if (CDOpenSource(&cdSources[cdIndex], &m_hSource) != cdOK) {
      m_hSource = 0;
      throw 1;
    }
    m_modelName = CutDeviceNumber(WideToAnsi(cdSources[cdIndex].Name, cdSOURCE_NAME_LENGTH));
    cdHandle function = 0;
    if (CDRegisterEventCallbackFunction(m_hSource, CdEventTrampoline, reinterpret_cast<cdContext>(this),
                                        &function) != cdOK)
      FailConnect(false, false, false);
    if (CDEnterReleaseControl(m_hSource, CdReleaseEventTrampoline, reinterpret_cast<cdContext>(this)) != cdOK)
      FailConnect(false, false, false);
    cdReleaseControl = true;
    m_releaseDataKind = 3;
    // A refused data kind also ends the release control that was just entered.
    if (!SelectReleaseDataKind(m_releaseDataKind)) FailConnect(true, false, false);

    // The buffer holds 32 bytes plus a zero, so the name is always terminated; if the read fails,
    // the enumerated name stays.
    char model[33] = {};
    cdUInt32 size = 32;
    if (CDGetDevicePropertyData(m_hSource, cdDEVICE_PROP_MODEL_NAME, &size, model, 0) == cdOK) m_modelName = model;
    std::memset(m_flashOutputTable, 0, sizeof m_flashOutputTable);
    CDUnlockUI(m_hSource);
    BYTE caps[4] = {};
    size = 4;
    if (CDGetDevicePropertyData(m_hSource, cdDEVICE_PROP_CAPABILITIES, &size, caps, 0) == cdOK && size == 4) {
      // Assembled little-endian; bit 2 sets the viewfinder flag, bit 3 stopping it before release,
      // bit 4 focus. A first byte of 0x1C sets all three.
      m_capabilities = DWORD(caps[0]) | DWORD(caps[1]) << 8 | DWORD(caps[2]) << 16 | DWORD(caps[3]) << 24;
      m_stopViewfinderBeforeRelease = (m_capabilities >> 3) & 1;
      m_focusCapability = (m_capabilities >> 4) & 1;
      m_viewfinderCapable = (m_capabilities >> 2) & 1;
    }
  }

  // Set before the event and thread exist; FailConnect clears it again if either fails.
  m_running = 1;
  // Unnamed: each camera has its own event, and no other program can reset it.
  m_hReleaseEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  if (!m_hReleaseEvent) FailConnect(cdReleaseControl, prConnected, prReleaseControl);
  m_hReleaseThread = CreateThread(nullptr, 0, ReleaseThreadEntry, this, 0, nullptr);
  // The event is closed here because FailConnect does not touch it.
  if (!m_hReleaseThread) {
    CloseHandle(m_hReleaseEvent);
    m_hReleaseEvent = nullptr;
    FailConnect(cdReleaseControl, prConnected, prReleaseControl);
  }
}

void CCamera::ParseDeviceInfo(const BYTE* data, DWORD size) {
  DatasetReader r{data, size};
  DWORD chars = 0;
  // Skips the standard version, vendor extension id and version (2+4+2 bytes), then reads the
  // description's length byte. Its characters take two bytes each, then the functional mode takes
  // 2: a length of 3 skips 1+6+2 bytes.
  if (!r.Skip(2 + 4 + 2) || r.pos >= size) return;
  chars = data[r.pos];
  if (!r.Skip(1) || !r.Skip(chars * 2) || !r.Skip(2)) return;
  std::vector<DWORD> operations, ignored, formats;
  if (!r.ReadArray(operations)) return;
  bool start = false, stop = false;
  // A viewfinder needs both start and stop to be listed; focus lock alone sets focus. These only
  // set flags and never clear them.
  for (DWORD op : operations) {
    if (op == prPTP_OC_INITIATE_VIEWFINDER) start = true;
    if (op == prPTP_OC_TERMINATE_VIEWFINDER) stop = true;
    if (op == prPTP_OC_FOCUS_LOCK) m_focusCapability = 1;
  }
  if (start && stop) m_viewfinderCapable = 1;
  // The events and device properties are passed over to reach the capture formats; a truncated
  // dataset returns with raw capability still assumed.
  if (!r.ReadArray(ignored) || !r.ReadArray(ignored) || !r.ReadArray(formats)) return;
  // Cleared only once the format list was read, then set again if CRW is among the formats.
  m_rawCapable = 0;
  for (DWORD format : formats)
    if (format == prPTP_FORMAT_CRW) m_rawCapable = 1;
}

void CCamera::AddPendingReleases(LONG count) {
  EnterCriticalSection(&m_cs);
  m_pendingReleases += count;
  LeaveCriticalSection(&m_cs);
  // Set after the count is raised and outside m_cs, so a thread woken by the event sees the new
  // count.
  if (m_hReleaseEvent) SetEvent(m_hReleaseEvent);
}

void CCamera::DecrementPendingReleases() {
  EnterCriticalSection(&m_cs);
  --m_pendingReleases;
  LeaveCriticalSection(&m_cs);
}

// Read under m_cs, so it never sees a count that another thread is halfway through changing.
LONG CCamera::GetPendingReleases() {
  EnterCriticalSection(&m_cs);
  LONG count = m_pendingReleases;
  LeaveCriticalSection(&m_cs);
  return count;
}
