// The connect workers: one finds and opens the camera while the window keeps answering; the
// other runs behind the modal connection window, learns which values the camera accepts (cached
// per model), fills the form and applies the model's settings. They reach the form only through
// sent messages, which run on the UI thread.
#include "app/ConnectWorker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "app/CameraValueTables.h"
#include "app/MyQuilletView.h"
#include "app/ProgressDlg.h"
#include "app/Resource.h"
#include "app/ViewMessages.h"
#include "platform/registry/registry.h"
#include "platform/win32/sync.h"
#include "support/ProgramGlobals.h"

namespace {

// Size of the buffer a learned-value list is read into or built in. A list that would not fit is
// cut short while it is being learned.
constexpr DWORD kCacheBufferSize = 2048;
// A release setting that is written once per model to test whether the camera takes image settings
// (see ImageSettingsSupported).
constexpr DWORD kRelContrast = 0x08000008;
// A release setting read as two bytes. When it is below 80, Av entries whose code is lower than it
// are removed.
constexpr DWORD kRelWidestAperture = 32;

// Succeeds only when the value exists and is exactly 4 bytes long. A longer value fails the query.
// The registry type is not checked. On failure `value` is left as it was.
bool ReadDword(HKEY key, const char* name, DWORD& value) {
  DWORD type = 0, data = 0, size = sizeof(data);
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
      size != 4)
    return false;
  value = data;
  return true;
}

// Adds the placeholder and selects index 0, which is the placeholder only when the combo was
// empty. Callers use it on empty combos or right after ResetContent.
void AddNotApplicable(CComboBox& combo) {
  combo.AddString("N/A");
  combo.SetCurSel(0);
}

// Compares the first strlen(prefix) characters of each entry, with case. For example, "Auto"
// matches both "Auto" and "Auto ISO". An empty combo gives false.
bool HasEntryStartingWith(const CComboBox& combo, const char* prefix) {
  CString text;
  for (int i = 0; i < combo.GetCount(); ++i) {
    combo.GetLBText(i, text);
    if (text.Left(static_cast<int>(std::strlen(prefix))) == prefix) return true;
  }
  return false;
}

// Selects the stored value (or the fallback entry) and lets the combo's handler send it.
void SelectStored(HKEY settings, const char* name, CComboBox& combo, int fallbackIndex, CMyQuilletView* view,
                  void (CMyQuilletView::*handler)()) {
  // The handler is called in all three cases. With nothing stored and a fallback of -1, the
  // current selection is left as it is and still handed to the handler. A null `settings` goes
  // straight to the fallback.
  DWORD value = 0;
  if (settings && ReadDword(settings, name, value))
    SelectComboByItemData(&combo, value);
  else if (fallbackIndex >= 0)
    combo.SetCurSel(fallbackIndex);
  (view->*handler)();
}

}  // namespace

bool ReadLearnedValues(HKEY cache, const char* name, char* buffer, DWORD capacity) {
  // The whole buffer is zeroed first, so a failed read leaves an empty list. A value larger than
  // `capacity` makes the query fail, and the caller then learns the list again.
  std::memset(buffer, 0, capacity);
  DWORD type = 0, size = capacity;
  if (RegQueryValueExA(cache, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
    return false;
  // Accepted only as REG_MULTI_SZ closed by two NULs. For example, "-3" and "5" are stored as
  // '-','3',0,'5',0,0 (size 6). The empty list written as two NULs (size 2) also passes.
  return type == REG_MULTI_SZ && size >= 2 && buffer[size - 1] == 0 && buffer[size - 2] == 0;
}

namespace {

// How long an opening waits for a camera still being closed.
constexpr DWORD kWaitForClosedCameraMs = 5000;

// The camera choice, shown on the UI thread for an opening running on another.
bool ChooseOnUiThread(CMyQuilletView* view, const CArray<CameraChoiceItem>& items, int& selection) {
  // The locals are captured by reference. SendMessage makes this thread wait until the view has
  // handled the message, so `chosen`, `items` and `selection` stay alive while the chooser runs on
  // the UI thread.
  bool chosen = false;
  std::function<void()> choose = [&] { chosen = CCamera::GetCameraChooser()(view, items, selection); };
  view->SendMessage(WM_RUN_ON_VIEW, 0, reinterpret_cast<LPARAM>(&choose));
  return chosen;
}

}  // namespace

// The job belongs to the caller; this thread only sets `opened`, and only when Connect returns. An
// int thrown by Connect leaves it false. EndOpening runs on both paths, balancing the caller's
// BeginOpening.
DWORD WINAPI OpenCameraThreadProc(LPVOID parameter) {
  auto* job = static_cast<CameraOpenJob*>(parameter);
  CCamera::WaitForClosingCameras(kWaitForClosedCameraMs);
  try {
    job->camera->Connect(nullptr, ChooseOnUiThread);
    job->opened = true;
  } catch (int) {
  }
  CCamera::EndOpening();
  return 0;
}

DWORD WINAPI ConnectThreadProc(LPVOID parameter) {
  static_cast<CMyQuilletView*>(parameter)->ConnectToCamera();
  return 0;
}

// Has two paths. With a cached list under `name`, the combo is rebuilt from it and the camera is
// not touched. Without one, each table row is probed on the camera, and the accepted codes are
// added to the combo and written back as the new cached list. Either way the combo follows the
// order of the cache or of the table.
void CMyQuilletView::LearnSettingValues(HKEY cache, const char* name, CComboBox& combo, const ComboTableRow* rows,
                                        int count, SettingProbe probe) {
  combo.ResetContent();
  char buffer[kCacheBufferSize];
  if (ReadLearnedValues(cache, name, buffer, sizeof(buffer))) {
    // Entries are decimal strings. The walk stops at the empty entry formed by the double NUL that
    // ReadLearnedValues checked for.
    for (const char* entry = buffer; *entry; entry += std::strlen(entry) + 1) {
      // atoi gives 0 for text that is not a number, so such an entry can only match a row whose
      // value is 0. A cached code with no row in the table is skipped.
      int value = std::atoi(entry);
      for (int i = 0; i < count; ++i) {
        // Only the first row carrying a value is used for it.
        if (rows[i].value != value) continue;
        int index = combo.AddString(rows[i].label);
        combo.SetItemData(index, static_cast<DWORD_PTR>(static_cast<DWORD>(value)));
        break;
      }
    }
    return;
  }
  CString text = CString("Learning '") + name + "' settings...";
  // Both sends return before `text` goes out of scope, so its buffer stays valid for the frame and
  // for the progress window.
  SendMessage(WM_CONNECT_STATUS, 0, reinterpret_cast<LPARAM>(text.GetString()));
  if (HWND progress = m_hProgressWnd.load())
    ::SendMessageA(progress, WM_PROGRESS_TEXT, 0, reinterpret_cast<LPARAM>(text.GetString()));

  // Zeroing the buffer here means the byte after the last entry is already the list's closing NUL
  // when it is written.
  std::memset(buffer, 0, sizeof(buffer));
  DWORD used = 0;
  CString lastLabel;
  for (int i = 0; i < count; ++i) {
    // Rows that repeat a label (two codes for one f-number) show only the first accepted code.
    if (!lastLabel.IsEmpty() && lastLabel == rows[i].label) continue;
    // Each probe is a call to the camera. Rows after the buffer fills are never probed.
    if (!probe(m_pCamera, static_cast<DWORD>(rows[i].value))) continue;
    int index = combo.AddString(rows[i].label);
    combo.SetItemData(index, static_cast<DWORD_PTR>(static_cast<DWORD>(rows[i].value)));
    // lastLabel changes only when a row is accepted, and only the last accepted label is compared.
    // If the first of two rows with one label is refused, the second is still probed. Repeats
    // count only when they are adjacent in the table.
    lastLabel = rows[i].label;
    char number[16];
    // Any int needs at most 11 characters plus a NUL, so 16 is enough.
    int length = std::snprintf(number, sizeof(number), "%d", rows[i].value);
    // Room is kept for this entry's NUL and the list's closing NUL. For example, used 2040 and
    // "-12" gives 2040+3+2 = 2045, which fits in 2048. When an entry does not fit, its row has
    // already been added to the combo but is not cached, and the loop ends.
    if (used + length + 2 > sizeof(buffer)) break;
    std::memcpy(buffer + used, number, length + 1);
    used += length + 1;
  }
  // The list ends with an empty string; an empty list is two NULs so that it reads back as a list.
  DWORD size = used == 0 ? 2 : used + 1;
  // For example, a single code "8" gives used 2 and size 3: '8', 0, 0.
  RegSetValueExA(cache, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(buffer), size);
}

// Lists the codes the camera reported, in the camera's order, under their table labels; codes with
// no row are left out. When the combo already matches the reported list, it is left untouched and
// so keeps its selection.
void CMyQuilletView::FillSupportedValues(CComboBox& combo, const ComboTableRow* rows, int count, const WORD* values,
                                         int length) {
  // A missing table or value list empties the combo.
  if (!rows || count <= 0 || !values || length <= 0) {
    combo.ResetContent();
    return;
  }
  int entries = combo.GetCount();
  if (entries > 0) {
    bool differs = false;
    int skip = 0;
    // Compares each entry's item data with `values` position by position. The first 0x7FFF met at
    // the entry's own position is passed over once, and later comparisons are shifted by one.
    for (int i = 0; i < entries && !differs; ++i) {
      int j = i + skip;
      if (j < length && combo.GetItemData(i) == values[j]) continue;
      if (skip == 0 && i < length && values[i] == 0x7FFF) {
        skip = 1;
        continue;
      }
      differs = true;
    }
    // A match returns here. Any mismatch rebuilds the list from scratch.
    if (!differs) return;
  }
  combo.ResetContent();
  for (int j = 0; j < length; ++j) {
    for (int i = 0; i < count; ++i) {
      if (rows[i].value != values[j]) continue;
      int index = combo.AddString(rows[i].label);
      combo.SetItemData(index, static_cast<DWORD_PTR>(static_cast<DWORD>(rows[i].value)));
      break;
    }
  }
}

// Runs on the connect thread. It resets the view's state, drops a model key whose "ExpComp" list
// is too short, and fills each setting combo from the camera's property lists or from cached or
// probed values. It then records whether image settings are accepted, restores the model's saved
// settings through each combo's handler, sends the connected title and closes the progress window.
void CMyQuilletView::ConnectToCamera() {
  CCamera* camera = m_pCamera;
  // A missing camera returns at once. Otherwise the thread polls m_nProgressState every 10 ms,
  // with no time limit, and does nothing else until it is non-zero.
  if (!camera) return;
  while (m_nProgressState.load() == 0) Sleep(10);
  // The progress window handle is read anew for each text, and nothing is sent while it is null.
  auto progressText = [this](const CString& text) {
    if (HWND progress = m_hProgressWnd.load())
      ::SendMessageA(progress, WM_PROGRESS_TEXT, 0, reinterpret_cast<LPARAM>(text.GetString()));
  };
  progressText("Connecting to camera...");

  // The AF lock box is unchecked and both viewfinder flags are cleared before any setting is sent.
  // A saved LiveViewfinder value may set its flag again near the end.
  if (m_chkAfLock.m_hWnd) m_chkAfLock.SetCheck(BST_UNCHECKED);
  m_bViewfinderRunning = false;
  m_bLiveViewfinder = false;

  const CString model = camera->GetModelName();
  // The key is kProductKey followed by the model name. Each model has its own learned lists there,
  // and its saved settings under "\\Settings".
  const CString modelKey = CString(kProductKey) + model;
  HKEY cache = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, modelKey, 0, KEY_READ | KEY_WRITE, &cache) == ERROR_SUCCESS) {
    DWORD type = 0, size = 0;
    // A query with no buffer asks only for the size. An "ExpComp" list under 10 bytes counts as
    // stale. For example, "1","2","3" takes 7 bytes and is stale, while "10","20","30" takes 10
    // bytes and is kept.
    bool stale = RegQueryValueExA(cache, "ExpComp", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size < 10;
    RegCloseKey(cache);
    cache = nullptr;
    // An early list of compensation values was cut short: the whole model key goes, with its
    // saved settings, and the camera's values are learned afresh.
    if (stale) SHDeleteKeyA(HKEY_CURRENT_USER, modelKey);
  }
  // Reached whether or not the key was deleted. An existing key is opened as it is; a deleted one
  // is created empty, so every list is learned again.
  RegCreateKeyExA(HKEY_CURRENT_USER, modelKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                  &cache, nullptr);
  progressText("Camera model: " + model);

  DWORD maxZoom = 0, maxOptical = 0;
  if (m_zoomSlider.m_hWnd) {
    if (camera->GetMaxZoom(maxZoom, maxOptical)) {
      m_zoomSlider.SetRange(0, static_cast<int>(maxZoom), TRUE);
      // A long zoom range gets eleven ticks; a short one none.
      m_zoomSlider.ClearTics(TRUE);
      // Above 25 steps, ticks go at each tenth of the range, with integer division. For maxZoom 40
      // they fall at 0, 4, 8 … 40; for 33 at 0, 3, 6, 9, 13 … 33.
      if (maxZoom > 25)
        for (int i = 0; i <= 10; ++i) m_zoomSlider.SetTic(static_cast<int>(i * maxZoom / 10));
      // Zoom starts at m_nMinZoomSetting when it is 1 or more, otherwise at 0. A saved Zoom value
      // moves the slider later.
      camera->SetZoom(m_nMinZoomSetting >= 1 ? static_cast<DWORD>(m_nMinZoomSetting) : 0);
    } else {
      m_zoomSlider.SetRange(0, 0, TRUE);
    }
    m_zoomSlider.SetPageSize(1);
  }

  if (m_cbFlashOutput.m_hWnd) {
    m_cbFlashOutput.ResetContent();
    DWORD levels = 0;
    // Levels are listed only when ProbeShootingMode accepts 4 and the camera reports between 1 and
    // 255 of them. Entry i shows i and carries i as its item data.
    if (ProbeShootingMode(camera, 4) && camera->GetFlashOutputLevelCount(levels) && levels > 0 && levels < 256) {
      for (DWORD i = 0; i < levels; ++i) {
        CString text;
        text.Format("%d", static_cast<int>(i));
        m_cbFlashOutput.SetItemData(m_cbFlashOutput.AddString(text), i);
      }
    }
    // SetPhotoEffect(0) is sent in both branches, before photo effects are probed further down.
    camera->SetPhotoEffect(0);
    if (m_cbFlashOutput.GetCount() == 0) m_cbFlashOutput.AddString("N/A");
    m_cbFlashOutput.SetCurSel(0);
  } else {
    camera->SetPhotoEffect(0);
  }

  LearnSettingValues(cache, "ExpMode", m_cbExpMode, kExpModeTable.rows, kExpModeTable.count, ProbeShootingMode);

  WORD values[256];
  int length = 0;
  // `length` is set back to the array's 256 entries before each call and must come back positive.
  // Only cameras for which IsPrsdk() is true are asked; the others fall through to probing or
  // caching.
  auto propertyValues = [&](WORD property) {
    length = static_cast<int>(std::size(values));
    return camera->IsPrsdk() && camera->GetPropertyValues(property, values, length) && length > 0;
  };
  // Tv and Av are rebuilt only when ProbeShootingMode accepts 2 or 3 respectively. Otherwise each
  // combo keeps its earlier content.
  if (ProbeShootingMode(camera, 2)) {
    if (propertyValues(0xD01E))
      FillSupportedValues(m_cbTv, kTvPrTable.rows, kTvPrTable.count, values, length);
    else
      LearnSettingValues(cache, "Tv", m_cbTv, kTvCdTable.rows, kTvCdTable.count, ProbeTv);
  }
  if (ProbeShootingMode(camera, 3)) {
    if (propertyValues(0xD01D)) {
      // The Av table is chosen from the model name.
      CameraValueTable table = AvPrTableForModel(model);
      FillSupportedValues(m_cbAv, table.rows, table.count, values, length);
    } else {
      LearnSettingValues(cache, "Av", m_cbAv, kAvCdTable.rows, kAvCdTable.count, ProbeAv);
    }
  }
  WORD widest = 0;
  // Entries with a code below `widest` are deleted, walking from the end so the indices still to
  // be visited stay valid. For example, with widest 40, codes 32 and 35 go. A failed read or a
  // value of 80 or more leaves the list whole.
  if (camera->GetRelCamSetting(kRelWidestAperture, 2, &widest) && widest < 80) {
    for (int i = m_cbAv.GetCount() - 1; i >= 0; --i)
      if (m_cbAv.GetItemData(i) < widest) m_cbAv.DeleteString(static_cast<UINT>(i));
  }
  // Each of Tv and Av ends with one "Auto" entry carrying 0xFFFF, unless some entry already starts
  // with "Auto".
  if (!HasEntryStartingWith(m_cbTv, "Auto")) m_cbTv.SetItemData(m_cbTv.AddString("Auto"), 0xFFFF);
  if (!HasEntryStartingWith(m_cbAv, "Auto")) m_cbAv.SetItemData(m_cbAv.AddString("Auto"), 0xFFFF);
  // When the camera accepts mode 1, the entry with item data 1 is selected.
  if (ProbeShootingMode(camera, 1)) SelectComboByItemData(&m_cbExpMode, 1);

  if (propertyValues(0xD01C))
    FillSupportedValues(m_cbIso, kIsoPrTable.rows, kIsoPrTable.count, values, length);
  else
    LearnSettingValues(cache, "ISO", m_cbIso, kIsoCdTable.rows, kIsoCdTable.count, ProbeIso);
  // Size/quality, like focus points below, uses a different table for IsPrsdk cameras. Both kinds
  // share one cache name per model.
  const CameraValueTable& sizeQuality = camera->IsPrsdk() ? kSizeQualityPrTable : kSizeQualityCdTable;
  LearnSettingValues(cache, "SizeQuality", m_cbSizeQuality, sizeQuality.rows, sizeQuality.count, ProbeImageFormat);
  if (propertyValues(0xD013)) {
    FillSupportedValues(m_cbWhiteBalance, kWhiteBalanceTable.rows, kWhiteBalanceTable.count, values, length);
  } else if (camera->IsPrsdk()) {
    m_cbWhiteBalance.ResetContent();
    m_cbWhiteBalance.AddString("B&W");
    m_cbWhiteBalance.SetCurSel(0);
  } else {
    LearnSettingValues(cache, "WhiteBalance", m_cbWhiteBalance, kWhiteBalanceTable.rows, kWhiteBalanceTable.count,
                       ProbeWhiteBalance);
  }
  LearnSettingValues(cache, "MeteringMode", m_cbMetering, kMeteringTable.rows, kMeteringTable.count,
                     ProbeMeteringMode);
  // When ModelHasAfterFirst matches one of these three names, the flash list is the fixed table,
  // neither probed nor cached.
  if (ModelHasAfterFirst(model, "S2 IS") || ModelHasAfterFirst(model, "S3 IS") || ModelHasAfterFirst(model, "S5 IS"))
    FillComboFromTable(&m_cbFlash, kFlashSTable.rows, kFlashSTable.count);
  else
    LearnSettingValues(cache, "Flash", m_cbFlash, kFlashTable.rows, kFlashTable.count, ProbeFlashMode);
  const CameraValueTable& focus = camera->IsPrsdk() ? kFocusPointsPrTable : kFocusPointsCdTable;
  LearnSettingValues(cache, "FocusPoints", m_cbFocusPoints, focus.rows, focus.count, ProbeFocusPoint);
  // 0x3001 is selected only when the camera accepts it being set.
  if (camera->SetFocusPoint(0x3001)) SelectComboByItemData(&m_cbFocusPoints, 0x3001);
  LearnSettingValues(cache, "AFDistance", m_cbAfDistance, kAfDistanceTable.rows, kAfDistanceTable.count,
                     ProbeAfDistance);
  if (m_cbAfDistance.GetCount() == 0) AddNotApplicable(m_cbAfDistance);
  LearnSettingValues(cache, "ExpComp", m_cbExpComp, kCompensationTable.rows, kCompensationTable.count,
                     ProbeExposureComp);
  // Sent before flash compensation is probed.
  camera->SetFlash(2, 255);
  LearnSettingValues(cache, "FlashExpComp", m_cbFlashComp, kCompensationTable.rows, kCompensationTable.count,
                     ProbeFlashComp);
  if (m_cbFlashComp.GetCount() == 0) AddNotApplicable(m_cbFlashComp);
  LearnSettingValues(cache, "PhotoEffect", m_cbPhotoEffect, kPhotoEffectTable.rows, kPhotoEffectTable.count,
                     ProbePhotoEffect);
  // With at most one accepted effect, the list shows N/A alone.
  if (m_cbPhotoEffect.GetCount() <= 1) {
    m_cbPhotoEffect.ResetContent();
    AddNotApplicable(m_cbPhotoEffect);
  }

  DWORD supported = 0;
  // Tested once per model and cached as a DWORD, so the test write happens only while no stored
  // value exists. A stale model key takes the stored value with it.
  if (!ReadDword(cache, "ImageSettingsSupported", supported)) {
    BYTE keep = 255;
    supported = camera->SetRelCamSetting(kRelContrast, 1, &keep) ? 1 : 0;
    RegSetValueExA(cache, "ImageSettingsSupported", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&supported),
                   sizeof(supported));
  }
  m_bImageSettingsSupported = supported != 0;
  // The cache key is closed here. The reads below use the Settings subkey.
  RegCloseKey(cache);

  HKEY settings = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, modelKey + "\\Settings", 0, nullptr, REG_OPTION_NON_VOLATILE,
                  KEY_READ | KEY_WRITE, nullptr, &settings, nullptr);
  DWORD value = 0;
  // Each saved value is selected by its item data, and its handler is called directly. Zoom goes
  // first, then ExpMode before Tv and Av.
  if (settings && ReadDword(settings, "Zoom", value) && m_zoomSlider.m_hWnd) {
    m_zoomSlider.SetPos(static_cast<int>(value));
    UpdateZoom();
  }
  if (settings && ReadDword(settings, "ExpMode", value)) {
    SelectComboByItemData(&m_cbExpMode, value);
    OnSelchangeExpMode();
  }
  if (settings && ReadDword(settings, "Tv", value)) {
    SelectComboByItemData(&m_cbTv, value);
    OnSelchangeTv();
  }
  if (settings && ReadDword(settings, "Av", value)) {
    SelectComboByItemData(&m_cbAv, value);
    OnSelchangeAv();
  }
  // ISO is set to index 0 first because SelectStored is given no fallback (-1).
  m_cbIso.SetCurSel(0);
  SelectStored(settings, "ISO", m_cbIso, -1, this, &CMyQuilletView::OnSelchangeIso);
  // ExpComp, and FlashComp below, default to item data 24 when nothing is saved.
  if (!(settings && ReadDword(settings, "ExpComp", value))) value = 24;
  SelectComboByItemData(&m_cbExpComp, value);
  OnSelchangeExpComp();
  // The fallback is index 1 only when the first entry starts with "Raw" and there are at least two
  // entries; otherwise it is 0. For example, {"Raw", "Large Fine"} gives 1 and {"Large Fine",
  // "Raw"} gives 0.
  int sizeFallback = HasEntryStartingWith(m_cbSizeQuality, "Raw") && m_cbSizeQuality.GetCount() > 1 ? 1 : 0;
  CString first;
  if (m_cbSizeQuality.GetCount() > 0) m_cbSizeQuality.GetLBText(0, first);
  if (first.Left(3) != "Raw") sizeFallback = 0;
  SelectStored(settings, "SizeQuality", m_cbSizeQuality, sizeFallback, this, &CMyQuilletView::OnSelchangeSizeQuality);
  SelectStored(settings, "MeteringMode", m_cbMetering, 0, this, &CMyQuilletView::OnSelchangeMeteringMode);
  SelectStored(settings, "AFDistance", m_cbAfDistance, 0, this, &CMyQuilletView::OnSelchangeAfDistance);
  SelectStored(settings, "FocusPoints", m_cbFocusPoints, 0, this, &CMyQuilletView::OnSelchangeFocusPoints);
  SelectStored(settings, "Flash", m_cbFlash, 0, this, &CMyQuilletView::OnSelchangeFlash);
  if (!(settings && ReadDword(settings, "FlashComp", value))) value = 24;
  SelectComboByItemData(&m_cbFlashComp, value);
  OnSelchangeFlashComp();
  SelectStored(settings, "PhotoEffect", m_cbPhotoEffect, 0, this, &CMyQuilletView::OnSelchangePhotoEffect);
  SelectStored(settings, "WhiteBalance", m_cbWhiteBalance, 0, this, &CMyQuilletView::OnSelchangeWhiteBalance);
  // These values are only stored in members. Image settings are sent once, right after, and only
  // to cameras for which IsPrsdk() is false and that passed the ImageSettingsSupported test.
  if (settings && ReadDword(settings, "OrientationSetting", value)) m_nOrientationSetting = static_cast<int>(value);
  if (settings && ReadDword(settings, "Contrast", value)) m_nContrast = static_cast<int>(value);
  if (settings && ReadDword(settings, "Saturation", value)) m_nSaturation = static_cast<int>(value);
  if (settings && ReadDword(settings, "Sharpness", value)) m_nSharpness = static_cast<int>(value);
  if (settings && ReadDword(settings, "LosslessAutoRotate", value)) m_bLosslessAutoRotate = value != 0;
  if (m_bImageSettingsSupported && !camera->IsPrsdk()) SendImageSettings(camera);
  if (settings && ReadDword(settings, "LiveViewfinder", value)) m_bLiveViewfinder = value != 0;
  if (settings && ReadDword(settings, "ViewfinderOutput", value)) m_nViewfinderOutput = static_cast<int>(value);

  m_nRotation = camera->GetRotationAngle();
  camera->SetSaveMode(static_cast<DWORD>(m_nStoreImage));
  FillReleaseSettingCombos();
  UpdateZoom();

  // Sent with wParam 1, so this text becomes the window title as well.
  CString title = "Tavorin - Connected to " + model;
  SendMessage(WM_CONNECT_STATUS, 1, reinterpret_cast<LPARAM>(title.GetString()));
  // An optional pause of s_nConnectSettleMs comes before the progress window is asked to close.
  if (s_nConnectSettleMs) Sleep(s_nConnectSettleMs);
  if (m_pProgressDlg) m_pProgressDlg->PostClose();
  if (settings) RegCloseKey(settings);
}
