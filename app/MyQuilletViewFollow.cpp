// The form follows the camera: a setting changed on the camera itself (a dial, the mode dial, a
// set the window stopped waiting for) is shown as the camera holds it, among the values the
// camera offers now.
#include <algorithm>
#include <functional>
#include <iterator>

#include "app/CameraValueTables.h"
#include "app/MyQuilletView.h"
#include "app/Resource.h"
#include "platform/win32/trace.h"

namespace {

constexpr WORD kShootingMode = 0xD00C, kImageQuality = 0xD006, kImageSize = 0xD008, kPhotoEffect = 0xD040;

// The exposure controls, which follow the mode together (0 stands for the mode itself).
bool IsExposureControl(WORD property) {
  return property == 0 || property == kShootingMode || property == 0xD01E || property == 0xD01D ||
         property == 0xD00A || property == 0xD042;
}

// Besides those, the settings whose values a change of mode may change on these cameras.
const WORD kModeGoverned[] = {0xD01C, 0xD01F, 0xD010, 0xD020};

struct FollowedSetting {
  WORD property;
  CComboBox& (*combo)(CMyQuilletView& view);
  const CameraValueTable* table;  // the PRSDK camera's values
  bool (CCamera::*get)(DWORD&);
};

const FollowedSetting kFollowed[] = {
    {0xD01C, [](CMyQuilletView& v) -> CComboBox& { return v.m_cbIso; }, &kIsoPrTable, &CCamera::GetIso},
    {0xD013, [](CMyQuilletView& v) -> CComboBox& { return v.m_cbWhiteBalance; }, &kWhiteBalanceTable,
     &CCamera::GetWhiteBalance},
    {0xD010, [](CMyQuilletView& v) -> CComboBox& { return v.m_cbMetering; }, &kMeteringTable,
     &CCamera::GetMeteringMode},
    {0xD011, [](CMyQuilletView& v) -> CComboBox& { return v.m_cbAfDistance; }, &kAfDistanceTable,
     &CCamera::GetAFDistance},
    {0xD01F, [](CMyQuilletView& v) -> CComboBox& { return v.m_cbExpComp; }, &kCompensationTable,
     &CCamera::GetExposureComp},
    {0xD020, [](CMyQuilletView& v) -> CComboBox& { return v.m_cbFlashComp; }, &kCompensationTable,
     &CCamera::GetFlashComp},
    {kPhotoEffect, [](CMyQuilletView& v) -> CComboBox& { return v.m_cbPhotoEffect; }, &kPhotoEffectTable,
     &CCamera::GetPhotoEffect},
};

}  // namespace

void CMyQuilletView::OnCameraSettingsChanged(WORD property) {
  m_settingsToFollow.insert(property);
  // Posted behind the events already queued: a burst (a mode brings several) is shown once.
  if (!m_bFollowPosted) m_bFollowPosted = PostMessage(WM_FOLLOW_CAMERA, 0, 0) != FALSE;
}

void CMyQuilletView::FollowCameraSettings() {
  if (m_settingsToFollow.empty()) return;
  if (!m_pCamera || !m_pCamera->IsConnected()) {
    m_settingsToFollow.clear();
    return;
  }
  // The shot or the connection holds the camera: shown once it is done (OnShotFinished, the end
  // of the connection).
  if (m_bBusy || m_bConnecting) return;
  std::set<WORD> changed;
  changed.swap(m_settingsToFollow);
  bool exposure = false, mode = false;
  for (WORD property : changed) {
    exposure = exposure || IsExposureControl(property);
    mode = mode || property == 0 || property == kShootingMode;
  }
  if (exposure) FillReleaseSettingCombos();
  if (mode) changed.insert(std::begin(kModeGoverned), std::end(kModeGoverned));
  for (WORD property : changed) {
    TRACE("CMyQuilletView::FollowCameraSettings() - 0x%04x\n", property);
    if (!IsExposureControl(property) && m_pCamera) FollowCameraSetting(property);
  }
}

void CMyQuilletView::FollowCameraSetting(WORD property) {
  if (property == kImageSize || property == kImageQuality) {
    DWORD size = 0, quality = 0;
    if (!m_cbSizeQuality.m_hWnd || !m_pCamera->GetImageFormat(size, quality)) return;
    const DWORD value = size << 16 | quality;
    if (SelectComboByItemData(&m_cbSizeQuality, value)) return;
    // A size or quality the box does not offer: the box is made again from the camera's lists.
    WORD sizes[64], qualities[64];
    int sizeCount = static_cast<int>(std::size(sizes)), qualityCount = static_cast<int>(std::size(qualities));
    if (!m_pCamera->GetPropertyValues(kImageSize, sizes, sizeCount) ||
        !m_pCamera->GetPropertyValues(kImageQuality, qualities, qualityCount))
      return;
    auto offered = [](const WORD* values, int count, DWORD v) { return std::find(values, values + count, v) != values + count; };
    m_cbSizeQuality.ResetContent();
    for (int i = 0; i < kSizeQualityPrTable.count; ++i) {
      const DWORD row = static_cast<DWORD>(kSizeQualityPrTable.rows[i].value);
      if (!offered(sizes, sizeCount, row >> 16) || !offered(qualities, qualityCount, row & 0xFFFF)) continue;
      m_cbSizeQuality.SetItemData(m_cbSizeQuality.AddString(kSizeQualityPrTable.rows[i].label), row);
    }
    SelectComboByItemData(&m_cbSizeQuality, value);
    return;
  }
  for (const FollowedSetting& followed : kFollowed) {
    if (followed.property != property) continue;
    CComboBox& combo = followed.combo(*this);
    if (!combo.m_hWnd) return;
    WORD values[256];
    int length = static_cast<int>(std::size(values));
    // A single photo effect is no choice: the box keeps its "N/A" for it.
    const int fewest = property == kPhotoEffect ? 2 : 1;
    if (m_pCamera->IsPrsdk() && m_pCamera->GetPropertyValues(property, values, length) && length >= fewest)
      FillSupportedValues(combo, followed.table->rows, followed.table->count, values, length);
    DWORD value = 0;
    if (std::invoke(followed.get, *m_pCamera, value)) SelectComboByItemData(&combo, value);
    if (property == kPhotoEffect && m_cbWhiteBalance.m_hWnd) {
      // Sepia and black-and-white take no white balance.
      const DWORD effect = SelectedItemData(m_cbPhotoEffect);
      m_cbWhiteBalance.EnableWindow(effect != 4 && effect != 5 && m_cbWhiteBalance.GetCount() >= 2);
    }
    return;
  }
}
