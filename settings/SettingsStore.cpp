/*
 * Loads and saves the application's settings as values under a registry key, driven by a single
 * table of rows. BuildSettingsTable binds each value name to a member of a ViewSettings or to a
 * global, with a SettingKind that selects how LoadSettingsTable reads it and how SaveSettingsTable
 * writes it; several kinds widen, clamp or convert the stored number. Record kinds such as
 * captions, layout boxes, profiles and buttons fan out to numbered values whose names RecordName
 * builds. The table holds raw pointers, so it is only usable while the settings object it was
 * built from lives. Most kinds leave a member as it was when its value is missing or of the wrong
 * type.
 */
#include "settings/SettingsStore.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/DataFiles.h"
#include "camera/CameraNaming.h"
#include "platform/mfc/gdiobjects.h"
#include "platform/user/messagebox.h"
#include "platform/win32/folders.h"
#include "keyboard/KeyboardGlobals.h"
#include "printlayout/PresetPrintLayoutsDlg.h"
#include "support/PipSession.h"
#include "support/ProgramGlobals.h"

// The maker's site: the About box's link and the default QR-code text.
const char kMakerWebSite[] = "https://www.morvanesystems.com/";

// Read through the CustomNaming row, which is read-only, so this value is loaded but never written
// back.
int g_nCustomNaming = 0;
// These globals start at their defaults and keep them whenever the matching row finds no registry
// value.
int g_nPhotoboothJpegSaveDPI = 300;
int g_nPhotoboothConfirmPrintingTimeout = 300;
BOOL g_bPhotoboothConfirmPrintingTimeoutAction = FALSE;
int g_nFacebookUploadTimeout = 30;
int g_nTwitterUploadTimeout = 30;
int g_nFacebookLoginWindowWidth = 690;
int g_nFacebookLoginWindowHeight = 480;
// g_bDitherGIFs lives with the quantizer that reads it (support/OctreeQuantizer.cpp).
BOOL g_bPhotoboothStatusCmdEnable = FALSE;
// The print and photo preview rectangles default to zero and are loaded and saved through Number
// rows.
int g_nPhotoboothPrintPreviewX = 0, g_nPhotoboothPrintPreviewY = 0, g_nPhotoboothPrintPreviewW = 0,
    g_nPhotoboothPrintPreviewH = 0, g_nPhotoboothPrintPreviewRotate = 0;
int g_nPhotoboothPhotoPreviewX = 0, g_nPhotoboothPhotoPreviewY = 0, g_nPhotoboothPhotoPreviewW = 0,
    g_nPhotoboothPhotoPreviewH = 0;
// Set by the FastResize row on load: 3 when fast resize is on, 7 when it is off. The initial 3
// holds until such a value is read.
int g_nPhotoboothResizeMode = 3;
// Each entry pairs a number, kept as given here, with a shown flag. Only the shown flag is stored,
// as values named PhotoboothShortcutButton1, PhotoboothShortcutButton2 and so on.
PhotoboothShortcutButton g_photoboothShortcutButtons[kPhotoboothShortcutButtonCount] = {
    {1353, TRUE}, {1359, FALSE}, {1354, TRUE}, {1355, TRUE}, {1356, TRUE}, {1360, FALSE}, {1357, TRUE}};

// Default HTML body for the e-mail message; this file leaves the %L and {image} sequences as
// literal text.
const char kDefaultEmailHtml[] =
    "<html><body>\r\n<p>Your photo booth photos taken on %L</p>\n<p><img src=\"{image}\"></p>\r\n</body></html>";

// Prefers the PhotoboothImages data folder found by FindDataFile. When that call returns an empty
// string, it falls back to the same name under the program folder.
CString DefaultPhotoboothImageDir() {
  CString shipped = FindDataFile("PhotoboothImages");
  if (!shipped.IsEmpty()) return shipped;
  return CString(GetProgramFolder() + "PhotoboothImages");
}

// Accepts a comma as the decimal separator by first turning every comma into a point, so "2,5" and
// "2.5" both give 2.5. Leading spaces and tabs and one '+' are skipped, because from_chars accepts
// neither.
BOOL ParseLocaleNumber(const char* text, double& result) {
  if (!text) return FALSE;
  // Either separator is taken, whatever the locale writes.
  std::string number(text);
  std::replace(number.begin(), number.end(), ',', '.');
  const char* begin = number.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  if (*begin == '+') ++begin;
  double value = 0;
  auto [end, error] = std::from_chars(begin, number.c_str() + number.size(), value);
  // Text with no number at its start is refused and result stays unchanged. Characters after the
  // number are ignored, so "3.5mm" gives 3.5.
  if (error != std::errc() || end == begin) return FALSE;
  result = value;
  return TRUE;
}

// Returns the user's Pictures folder from the shell, or the home folder's Pictures subfolder when
// the shell call fails, with the application's folder name appended.
CString DefaultPhotoDirectory() {
  char pictures[MAX_PATH] = {};
  if (SHGetFolderPathA(nullptr, CSIDL_MYPICTURES, nullptr, SHGFP_TYPE_CURRENT, pictures) != S_OK)
    std::snprintf(pictures, sizeof pictures, "%s/Pictures", GetHomeFolder().c_str());
  return CString(pictures) + "/Tavorin";
}

// CreatePointFont takes tenths of a point, so 280 asks for 28-point Arial. The result is used only
// when GetLogFont fills the whole LOGFONTA.
LOGFONTA MakeDefaultMessageFont() {
  LOGFONTA font{};
  CFont made;
  if (made.CreatePointFont(280, "Arial") && made.GetLogFont(&font) == sizeof(LOGFONTA)) return font;
  // The fallback font is built by hand, zeroed first so that nothing from the failed attempt
  // remains.
  font = LOGFONTA{};
  font.lfHeight = -37;  // 28 points at 96 dpi
  font.lfWeight = 400;
  // Copies at most size - 1 characters; the zeroing above supplies the terminator.
  std::strncpy(font.lfFaceName, "Arial", sizeof(font.lfFaceName) - 1);
  return font;
}

// Levels are stored as ten-thousandths in a DWORD.
DWORD LevelToStored(double level) {
  // Rounded, so that a level survives the round trip (0.0029 x 10,000 is 28.999...).
  double stored = std::floor(level * 10000.0 + 0.5);
  // Negative values and NaN, which fails every comparison, are stored as 0; values past the DWORD
  // range are stored as 0xFFFFFFFF.
  if (!(stored >= 0)) return 0;
  if (stored > 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<DWORD>(stored);
}

// The inverse of LevelToStored: 29 reads back as 0.0029.
double StoredToLevel(DWORD stored) { return stored * 0.0001; }

// Each row is {value name, kind, member pointer, read-only flag, minimum, maximum}, and the last
// three may be omitted. The minimum also serves as the default of Preset rows. Captions,
// LayoutBoxes, Profiles, TouchscreenButtons and ShortcutButtons rows point at arrays rather than
// single members.
std::vector<SettingEntry> BuildSettingsTable(ViewSettings& s) {
  using K = SettingKind;
  // Order matters, because LoadSettingsTable walks the rows in this order. PhotoboothFirstInterval
  // is read before PhotoboothInterval may overwrite it, and the custom-layout and double-strip
  // flags are loaded before the layout boxes that test them. The name PhotoboothCustomLayout
  // appears twice, once as a Flag and once as LayoutBoxes, which is why FindRow matches on kind as
  // well. Rows marked true are loaded but never saved.
  return {
      {"DisplayGrid", K::Flag, &s.m_bDisplayGrid},
      {"GridColour", K::Number, &s.m_nGridColour},
      {"NumberOfHorizontalGridDivisions", K::Number, &s.m_nHorizontalGridDivisions},
      {"NumberOfVerticalGridDivisions", K::Number, &s.m_nVerticalGridDivisions},
      {"HighlightBlink", K::Flag, &s.m_bHighlightBlink},
      {"HighlightBlinkMethod", K::Number, &s.m_nHighlightBlinkMethod},
      {"HighlightBlinkThreshold", K::Number, &s.m_nHighlightBlinkThreshold},
      {"FilenamePrefix", K::Text, &s.m_strFilenamePrefix},
      {"Directory", K::Text, &s.m_strDirectory},
      {"Year", K::Flag, &s.m_bYear},
      {"Month", K::Flag, &s.m_bMonth},
      {"Day", K::Flag, &s.m_bDay},
      {"PrefixWithComment", K::Flag, &s.m_bPrefixWithComment},
      {"AppendLetterDuringAEB", K::Flag, &s.m_bAppendLetterDuringAEB},
      {"FlattenDate", K::Flag, &s.m_bFlattenDate},
      {"MiddleBtnAction", K::Number, &s.m_nMiddleBtnAction},
      {"RightBtnAction", K::Number, &s.m_nRightBtnAction},
      {"MouseWheelAction", K::Number, &s.m_nMouseWheelAction},
      {"BlankScreenWhenTakingPhoto", K::Flag, &s.m_bBlankScreenWhenTakingPhoto},
      {"StoreImage", K::Number, &s.m_nStoreImage},
      {"LaunchEditorCmd", K::Text, &s.m_strLaunchEditorCmd},
      {"AutoEdit", K::Number, &s.m_nAutoEdit},
      {"ShellExecute", K::Number, &s.m_nShellExecute},
      {"PreviewSize", K::Number, &s.m_nPreviewSize},
      {"Intensity", K::Flag, &s.m_bIntensity},
      {"Red", K::Flag, &s.m_bRed},
      {"Green", K::Flag, &s.m_bGreen},
      {"Blue", K::Flag, &s.m_bBlue},
      {"ViewfinderStayOnTop", K::Number, &s.m_nViewfinderStayOnTop},
      {"ViewfinderOnionSkinning", K::Number, &s.m_nViewfinderOnionSkinning},
      {"ViewfinderScale", K::Scale, &s.m_nViewfinderScale},
      {"Crop", K::Flag, &s.m_bCrop},
      {"CropX1", K::Number, &s.m_nCropX1},
      {"CropY1", K::Number, &s.m_nCropY1},
      {"CropX2", K::Number, &s.m_nCropX2},
      {"CropY2", K::Number, &s.m_nCropY2},
      {"TimelapseInterval", K::Number, &s.m_nTimelapseInterval},
      {"TimelapseNumFrames", K::Number, &s.m_nTimelapseNumFrames},
      {"AutoBracket", K::Number, &s.m_nAutoBracket},
      {"AutoBracketNumShots", K::Number, &s.m_nAutoBracketNumShots},
      {"AutoBracketInterval", K::Number, &s.m_nAutoBracketInterval},
      {"AutoBracketUsingTv", K::Flag, &s.m_bAutoBracketUsingTv},
      {"AutoBracketCmdEnable", K::Number, &s.m_nAutoBracketCmdEnable},
      {"AutoBracketCmd", K::Text, &s.m_strAutoBracketCmd},
      {"Sharpen", K::Flag, &s.m_bSharpen},
      {"SharpenAmount", K::Number, &s.m_nSharpenAmount},
      {"FullscreenCaption", K::Flag, &s.m_bFullscreenCaption},
      {"MonitorProfile", K::Text, &g_strMonitorProfile},
      {"CameraProfile", K::Text, &g_strCameraProfile},
      {"EnableColourManagement", K::Flag, &g_bEnableColourManagement},
      {"PrinterProfile", K::Text, &s.m_strPrinterProfile},
      {"EnablePrinterColourManagement", K::Flag, &s.m_bEnablePrinterColourManagement},
      {"PostProcessingEnable", K::Number, &s.m_nPostProcessingEnable},
      {"PostProcessingResize", K::Number, &s.m_nPostProcessingResize},
      {"PostProcessingResizeWidth", K::Number, &s.m_nPostProcessingResizeWidth},
      {"PostProcessingResizeHeight", K::Number, &s.m_nPostProcessingResizeHeight},
      {"PostProcessingLevel", K::Number, &s.m_nPostProcessingLevel},
      {"PostProcessingLevelBlack", K::Level, &s.m_dPostProcessingLevelBlack},
      {"PostProcessingLevelWhite", K::Level, &s.m_dPostProcessingLevelWhite},
      {"PostProcessingSharpen", K::Number, &s.m_nPostProcessingSharpen},
      {"PostProcessingSharpenAmount", K::Number, &s.m_nPostProcessingSharpenAmount},
      {"PostProcessingJpegQuality", K::Number, &s.m_nPostProcessingJpegQuality},
      {"AutoReconnect", K::Flag, &s.m_bAutoReconnect},
      {"MinZoomSetting", K::Number, &s.m_nMinZoomSetting, true},
      {"MaxZoomSetting", K::Number, &s.m_nMaxZoomSetting, true},
      {"CustomNaming", K::Number, &g_nCustomNaming, true},
      {"CustomNamingSeparator", K::Text, &g_strCustomNamingSeparator, true},
      // Photobooth, sharing and layout values.
      {"GreenScreenRedPercentage", K::Word, &s.m_nGreenScreenRedPercentage},
      {"GreenScreenBluePercentage", K::Word, &s.m_nGreenScreenBluePercentage},
      {"GreenScreenGreenThreshold", K::Word, &s.m_nGreenScreenGreenThreshold},
      {"GreenScreenEnable", K::Flag, &s.m_bGreenScreenEnable},
      {"BlueScreen", K::Flag, &s.m_bBlueScreen},
      {"GreenScreenBackgroundImage", K::Text, &s.m_strGreenScreenBackgroundImage},
      {"PhotoboothKeyboard", K::Number, &s.m_nPhotoboothKeyboard},
      {"PhotoboothKeyboardTimeout", K::Number, &KeyboardTimeout},
      {"PhotoboothSuppressXml", K::Flag, &s.m_bPhotoboothSuppressXml},
      {"PhotoboothSaveLayoutEvenIfRejected", K::Flag, &s.m_bPhotoboothSaveLayoutEvenIfRejected},
      {"PhotoboothSaveGreenscreenedImage", K::Flag, &s.m_bPhotoboothSaveGreenscreenedImage},
      {"PhotoboothDelayBeforePrintingInSecs", K::Number, &s.m_nPhotoboothDelayBeforePrintingInSecs},
      {"PhotoboothFastResize", K::FastResize, &s.m_bPhotoboothFastResize},
      {"PhotoboothJpegSaveDPI", K::Number, &g_nPhotoboothJpegSaveDPI},
      {"PhotoboothJpegSaveQuality", K::Word, &g_nJpegQuality, false, 10, 100},
      {"NumberOfPhotoboothImages", K::Clamped, &s.m_nNumberOfPhotoboothImages, false, 1, 20},
      {"PhotoboothBackgroundColor", K::Number, &s.m_nPhotoboothBackgroundColor},
      {"PhotoboothShowDashboard", K::Flag, &s.m_bPhotoboothShowDashboard},
      {"PhotoboothCameraReleaseLag", K::Number, &s.m_nPhotoboothCameraReleaseLag},
      {"PhotoboothNumberOfRows", K::Clamped, &s.m_nPhotoboothNumberOfRows, false, 1, 20},
      {"PhotoboothNumberOfColumns", K::Clamped, &s.m_nPhotoboothNumberOfColumns, false, 1, 20},
      {"PhotoboothRotateToFitPaper", K::Flag, &s.m_bPhotoboothRotateToFitPaper},
      {"PhotoboothRepeatToFillEmptyCols", K::Flag, &s.m_bPhotoboothRepeatToFillEmptyCols},
      {"PhotoboothFirstInterval", K::Clamped, &s.m_nPhotoboothFirstInterval, false, 0, 30},
      {"PhotoboothInterval", K::Interval, &s.m_nPhotoboothInterval, false, 0, 30},
      {"PhotoboothCropToFit", K::Flag, &s.m_bPhotoboothCropToFit},
      {"PhotoboothSaveJpegCopyOfPrints", K::Number, &s.m_nPhotoboothSaveJpegCopyOfPrints},
      {"PhotoboothConfirmPrinting", K::Flag, &s.m_bPhotoboothConfirmPrinting},
      {"PhotoboothConfirmPrintingTimeout", K::Number, &g_nPhotoboothConfirmPrintingTimeout},
      {"PhotoboothConfirmPrintingTimeoutAction", K::Flag, &g_bPhotoboothConfirmPrintingTimeoutAction},
      {"PhotoboothThumnailEnable", K::Flag, &s.m_bPhotoboothThumnailEnable},
      {"PhotoboothThumnailShowAtEnd", K::Flag, &s.m_bPhotoboothThumnailShowAtEnd},
      {"PhotoboothThumnailX", K::Number, &s.m_nPhotoboothThumnailX},
      {"PhotoboothThumnailY", K::Number, &s.m_nPhotoboothThumnailY},
      {"PhotoboothThumnailW", K::Number, &s.m_nPhotoboothThumnailW},
      {"PhotoboothThumnailXSpacing", K::Number, &s.m_nPhotoboothThumnailXSpacing},
      {"PhotoboothThumnailYSpacing", K::Number, &s.m_nPhotoboothThumnailYSpacing},
      {"PhotoboothSharingTimeout", K::Number, &s.m_nPhotoboothSharingTimeout},
      {"PhotoboothSharePreviewX", K::Number, &s.m_nPhotoboothSharePreviewX},
      {"PhotoboothSharePreviewY", K::Number, &s.m_nPhotoboothSharePreviewY},
      {"PhotoboothSharePreviewW", K::Number, &s.m_nPhotoboothSharePreviewW},
      {"PhotoboothSharePreviewH", K::Number, &s.m_nPhotoboothSharePreviewH},
      {"PrintOptionInSharingScreen", K::Flag, &s.m_bPrintOptionInSharingScreen},
      {"PrintOptionInSharingScreenLimit", K::Number, &s.m_nPrintOptionInSharingScreenLimit},
      {"PrintOptionInSharingScreenLimitMsg", K::Text, &s.m_strPrintOptionInSharingScreenLimitMsg},
      {"PhotoboothFbUpload", K::Flag, &s.m_bPhotoboothFbUpload},
      {"PhotoboothFbAlbum", K::Text, &s.m_strPhotoboothFbAlbum},
      {"PhotoboothFbAlbumDesc", K::Text, &s.m_strPhotoboothFbAlbumDesc},
      {"PhotoboothFbComment", K::Text, &s.m_strPhotoboothFbComment},
      {"PhotoboothFbMaxWidth", K::Number, &s.m_nPhotoboothFbMaxWidth},
      {"PhotoboothFbMaxHeight", K::Number, &s.m_nPhotoboothFbMaxHeight},
      {"PhotoboothFbRotate", K::Number, &s.m_nPhotoboothFbRotate},
      {"FacebookUploadTimeout", K::Number, &g_nFacebookUploadTimeout},
      {"FacebookLoginWindowWidth", K::Number, &g_nFacebookLoginWindowWidth},
      {"FacebookLoginWindowHeight", K::Number, &g_nFacebookLoginWindowHeight},
      {"PhotoboothFbCrop", K::Flag, &s.m_bPhotoboothFbCrop},
      {"PhotoboothFbCropX", K::Number, &s.m_nPhotoboothFbCropX},
      {"PhotoboothFbCropY", K::Number, &s.m_nPhotoboothFbCropY},
      {"PhotoboothFbCropW", K::Number, &s.m_nPhotoboothFbCropW},
      {"PhotoboothFbCropH", K::Number, &s.m_nPhotoboothFbCropH},
      {"PhotoboothLogFacebookAddresses", K::Flag, &s.m_bPhotoboothLogFacebookAddresses},
      {"PhotoboothLogFacebookPathname", K::Text, &s.m_strPhotoboothLogFacebookPathname},
      {"PhotoboothEmail", K::Flag, &s.m_bPhotoboothEmail},
      {"PhotoboothEmailOfflineMode", K::Flag, &s.m_bPhotoboothEmailOfflineMode},
      {"PhotoboothEmailHost", K::Text, &s.m_strPhotoboothEmailHost},
      {"PhotoboothEmailPassword", K::Scrambled, &s.m_strPhotoboothEmailPassword},
      {"PhotoboothEmailUsername", K::Text, &s.m_strPhotoboothEmailUsername},
      {"PhotoboothEmailPort", K::Number, &s.m_nPhotoboothEmailPort},
      {"PhotoboothEmailSSL", K::Flag, &s.m_bPhotoboothEmailSSL},
      {"PhotoboothLogEmailAddresses", K::Flag, &s.m_bPhotoboothLogEmailAddresses},
      {"PhotoboothLogEmailPathname", K::Text, &s.m_strPhotoboothLogEmailPathname},
      {"PhotoboothEmailFrom", K::Text, &s.m_strPhotoboothEmailFrom},
      {"PhotoboothEmailSubject", K::Text, &s.m_strPhotoboothEmailSubject},
      {"PhotoboothEmailMsgText", K::Text, &s.m_strPhotoboothEmailMsgText},
      {"PhotoboothEmailMsgHTML", K::LongText, &s.m_strPhotoboothEmailMsgHTML},
      {"PhotoboothEmailRotate", K::Number, &s.m_nPhotoboothEmailRotate},
      {"PhotoboothEmailMaxWidth", K::Number, &s.m_nPhotoboothEmailMaxWidth},
      {"PhotoboothEmailMaxHeight", K::Number, &s.m_nPhotoboothEmailMaxHeight},
      {"PhotoboothEmailCrop", K::Flag, &s.m_bPhotoboothEmailCrop},
      {"PhotoboothEmailCropX", K::Number, &s.m_nPhotoboothEmailCropX},
      {"PhotoboothEmailCropY", K::Number, &s.m_nPhotoboothEmailCropY},
      {"PhotoboothEmailCropW", K::Number, &s.m_nPhotoboothEmailCropW},
      {"PhotoboothEmailCropH", K::Number, &s.m_nPhotoboothEmailCropH},
      {"PhotoboothKeyboardEmailErrorMsg", K::Text, &KeyboardEmailErrorMessage},
      {"EnableTwitter", K::Flag, &s.m_bEnableTwitter},
      {"PhotoboothTwitterComment", K::Text, &s.m_strPhotoboothTwitterComment},
      {"PhotoboothTwitterMaxWidth", K::Number, &s.m_nPhotoboothTwitterMaxWidth},
      {"PhotoboothTwitterMaxHeight", K::Number, &s.m_nPhotoboothTwitterMaxHeight},
      {"PhotoboothTwitterRotate", K::Number, &s.m_nPhotoboothTwitterRotate},
      {"PhotoboothTwitterCrop", K::Flag, &s.m_bPhotoboothTwitterCrop},
      {"PhotoboothTwitterCropX", K::Number, &s.m_nPhotoboothTwitterCropX},
      {"PhotoboothTwitterCropY", K::Number, &s.m_nPhotoboothTwitterCropY},
      {"PhotoboothTwitterCropW", K::Number, &s.m_nPhotoboothTwitterCropW},
      {"PhotoboothTwitterCropH", K::Number, &s.m_nPhotoboothTwitterCropH},
      {"LogTwitterUploads", K::Flag, &s.m_bLogTwitterUploads},
      {"LogTwitterPathname", K::Text, &s.m_strLogTwitterPathname},
      {"EnableMMS", K::Flag, &s.m_bEnableMMS},
      {"MmsTwilioFrom", K::Text, &s.m_strMmsTwilioFrom},
      {"MmsTwilioAccountSID", K::Text, &s.m_strMmsTwilioAccountSID},
      {"MmsTwilioAuthToken", K::Scrambled, &s.m_strMmsTwilioAuthToken},
      {"MmsCountryPrefix", K::Text, &s.m_strMmsCountryPrefix},
      {"MmsMessage", K::Text, &s.m_strMmsMessage},
      {"MmsUploadTimeout", K::Number, &s.m_nMmsUploadTimeout},
      {"MmsCrop", K::Flag, &s.m_bMmsCrop},
      {"MmsCropX", K::Number, &s.m_nMmsCropX},
      {"MmsCropY", K::Number, &s.m_nMmsCropY},
      {"MmsCropW", K::Number, &s.m_nMmsCropW},
      {"MmsCropH", K::Number, &s.m_nMmsCropH},
      {"MmsMaxWidth", K::Number, &s.m_nMmsMaxWidth},
      {"MmsMaxHeight", K::Number, &s.m_nMmsMaxHeight},
      {"MmsRotate", K::Number, &s.m_nMmsRotate},
      {"MmsMsgType", K::Number, &s.m_nMmsMsgType},
      {"MmsMaxMsgLength", K::Number, &s.m_nMmsMaxMsgLength},
      {"LogMmsAddresses", K::Flag, &s.m_bLogMmsAddresses},
      {"LogMmsPathname", K::Text, &s.m_strLogMmsPathname},
      {"MmsOfflineMode", K::Flag, &s.m_bMmsOfflineMode},
      {"PhotoboothGifCreate", K::Flag, &s.m_bPhotoboothGifCreate},
      {"PhotoboothGifLoopingPlayback", K::Flag, &s.m_bPhotoboothGifLoopingPlayback},
      {"PhotoboothGifPingPongPlayback", K::Flag, &s.m_bPhotoboothGifPingPongPlayback},
      {"PhotoboothGifTitleAtEnd", K::Flag, &s.m_bPhotoboothGifTitleAtEnd},
      {"PhotoboothGifWidth", K::Number, &s.m_nPhotoboothGifWidth},
      {"PhotoboothGifImageDelay", K::Number, &s.m_nPhotoboothGifImageDelay},
      {"PhotoboothGifTitleDelay", K::Number, &s.m_nPhotoboothGifTitleDelay},
      {"PhotoboothGifOverlaysPerPhoto", K::Number, &s.m_nPhotoboothGifOverlaysPerPhoto},
      {"PhotoboothGifSizeW", K::Number, &s.m_nPhotoboothGifSizeW},
      {"PhotoboothGifSizeH", K::Number, &s.m_nPhotoboothGifSizeH},
      {"PhotoboothGifOffsetX", K::Number, &s.m_nPhotoboothGifOffsetX},
      {"PhotoboothGifOffsetY", K::Number, &s.m_nPhotoboothGifOffsetY},
      {"ShareAnimatedGIFs", K::Flag, &s.m_bShareAnimatedGIFs},
      {"ShareGifMaxPercentageUpscaling", K::Number, &s.m_nShareGifMaxPercentageUpscaling},
      {"PhotoboothGifPerPhoto", K::Flag, &s.m_bPhotoboothGifPerPhoto},
      {"DitherGIFs", K::Flag, &g_bDitherGIFs},
      {"PhotoboothGifCreateMP4", K::Flag, &s.m_bPhotoboothGifCreateMP4},
      {"PhotoboothMP4MinDuration", K::Number, &s.m_nPhotoboothMP4MinDuration},
      {"PhotoboothGifMP4Subfolder", K::Number, &s.m_nPhotoboothGifMP4Subfolder},
      {"PhotoboothEnableLiveView", K::Flag, &s.m_bPhotoboothEnableLiveView},
      {"PhotoboothMirrorLiveView", K::Flag, &s.m_bPhotoboothMirrorLiveView},
      {"PhotoboothAutoStandby", K::Flag, &s.m_bPhotoboothAutoStandby},
      {"PhotoboothClickerMode", K::Flag, &s.m_bPhotoboothClickerMode},
      {"PhotoboothSuppressEvfAfterFirstShot", K::Flag, &s.m_bPhotoboothSuppressEvfAfterFirstShot},
      {"PhotoboothSuppressEvfDuringPrinting", K::Flag, &s.m_bPhotoboothSuppressEvfDuringPrinting},
      {"StartPhotoboothOnConnect", K::Flag, &s.m_bStartPhotoboothOnConnect},
      {"PhotoboothSharpeningAmount", K::Number, &s.m_nPhotoboothSharpeningAmount},
      {"PhotoboothEnableSharpening", K::Flag, &s.m_bPhotoboothEnableSharpening},
      {"PhotoboothBW", K::Number, &s.m_nPhotoboothBW},
      {"PhotoboothToningHue", K::Number, &s.m_nPhotoboothToningHue},
      {"PhotoboothToningSaturation", K::Number, &s.m_nPhotoboothToningSaturation},
      {"PhotoboothEvfMaxHeight", K::Clamped, &s.m_nPhotoboothEvfMaxHeight, false, 100, 2147483647},
      {"PhotoboothEvfXOffset", K::EvfOffset, &s.m_nPhotoboothEvfXOffset},
      {"PhotoboothEvfYOffset", K::Number, &s.m_nPhotoboothEvfYOffset},
      {"PhotoboothEvfCrop", K::Number, &s.m_nPhotoboothEvfCrop},
      {"Photobooth3to2Crop", K::Flag, &s.m_bPhotobooth3to2Crop},
      {"PhotoboothTextYOffset", K::Number, &s.m_nPhotoboothTextYOffset},
      {"PhotoboothPreviewTime", K::Number, &s.m_nPhotoboothPreviewTime},
      {"PhotoboothMinProcessingDuration", K::Number, &s.m_nPhotoboothMinProcessingDuration},
      {"PhotoboothStatusCmdEnable", K::Flag, &g_bPhotoboothStatusCmdEnable, true},
      {"PhotoboothStatusCmd", K::Text, &g_strPhotoboothStatusCmd, true},
      {"PhotoboothStatusCmdXML", K::Text, &g_strPhotoboothStatusCmdXML, true},
      {"PhotoboothImageDir", K::Text, &s.m_strPhotoboothImageDir},
      {"QRcode", K::Text, &s.m_strQRcode},
      {"QRcodeQuality", K::Number, &s.m_nQRcodeQuality},
      {"PhotoboothMsg", K::Text, &s.m_strPhotoboothMsg},
      {"PhotoboothBorderInMM", K::Decimal, &s.m_dPhotoboothBorderInMM},
      {"PhotoboothMsgColour", K::Number, &s.m_nPhotoboothMsgColour},
      {"PhotoboothMsgFont", K::Font, &s.m_photoboothMsgFont},
      {"PhotoboothCaption", K::Captions, s.m_captions},
      {"PhotoboothShowProgress", K::Flag, &s.m_bPhotoboothShowProgress},
      {"PhotoboothUseMouseToTrigger", K::Number, &s.m_nPhotoboothUseMouseToTrigger},
      {"PhotoboothPrintCopies", K::Clamped, &s.m_nPhotoboothPrintCopies, false, 1, 9},
      {"PhotoboothPrintPreviewX", K::Number, &g_nPhotoboothPrintPreviewX},
      {"PhotoboothPrintPreviewY", K::Number, &g_nPhotoboothPrintPreviewY},
      {"PhotoboothPrintPreviewW", K::Number, &g_nPhotoboothPrintPreviewW},
      {"PhotoboothPrintPreviewH", K::Number, &g_nPhotoboothPrintPreviewH},
      {"PhotoboothPrintPreviewRotate", K::Number, &g_nPhotoboothPrintPreviewRotate},
      {"PhotoboothPhotoPreviewX", K::Number, &g_nPhotoboothPhotoPreviewX},
      {"PhotoboothPhotoPreviewY", K::Number, &g_nPhotoboothPhotoPreviewY},
      {"PhotoboothPhotoPreviewW", K::Number, &g_nPhotoboothPhotoPreviewW},
      {"PhotoboothPhotoPreviewH", K::Number, &g_nPhotoboothPhotoPreviewH},
      {"PhotoboothOutputFilename", K::Text, &s.m_strPhotoboothOutputFilename},
      {"PhotoboothImageBrowseDir", K::BrowseFolder, &g_strPhotoboothImageBrowseDir},
      {"PhotoboothTemplateBrowseDir", K::BrowseFolder, &g_strPhotoboothTemplateBrowseDir},
      {"PhotoboothCopyJpegPrint", K::Flag, &s.m_bPhotoboothCopyJpegPrint},
      {"PhotoboothCopyJpegPrintDir", K::Text, &s.m_strPhotoboothCopyJpegPrintDir},
      {"PhotoboothCopyJpegPrintCrop", K::Flag, &s.m_bPhotoboothCopyJpegPrintCrop},
      {"PhotoboothCopyJpegPrintCropX", K::Number, &s.m_nPhotoboothCopyJpegPrintCropX},
      {"PhotoboothCopyJpegPrintCropY", K::Number, &s.m_nPhotoboothCopyJpegPrintCropY},
      {"PhotoboothCopyJpegPrintCropW", K::Number, &s.m_nPhotoboothCopyJpegPrintCropW},
      {"PhotoboothCopyJpegPrintCropH", K::Number, &s.m_nPhotoboothCopyJpegPrintCropH},
      {"PhotoboothCopyJpegPrintResize", K::Flag, &s.m_bPhotoboothCopyJpegPrintResize},
      {"PhotoboothCopyJpegPrintResizeW", K::Number, &s.m_nPhotoboothCopyJpegPrintResizeW},
      {"PhotoboothCopyJpegPrintResizeH", K::Number, &s.m_nPhotoboothCopyJpegPrintResizeH},
      {"PhotoboothCopyJpegPrintRotate", K::Number, &s.m_nPhotoboothCopyJpegPrintRotate},
      {"PhotoboothCustomLayout", K::Flag, &s.m_bPhotoboothCustomLayout},
      {"PhotoboothCustomDoubleStrip", K::Flag, &s.m_bPhotoboothCustomDoubleStrip, true},
      {"PhotoboothCustomLayout", K::LayoutBoxes, s.m_layoutBoxes},
      {"PhotoboothProfile", K::Profiles, s.m_strPhotoboothProfiles},
      {"PhotoboothDefaultProfile", K::Number, &s.m_nPhotoboothDefaultProfile},
      {"PhotoboothInactivityTimeout", K::Low32, &s.m_nPhotoboothInactivityTimeout},
      {"PhotoboothTouchscreenExitPassword", K::Text, &g_strTouchscreenExitPassword},
      {"PhotoboothTouchscreenButtons", K::TouchscreenButtons, s.m_touchscreenButtons},
      {"PresetLayoutTopMargin", K::Preset, &g_nPresetLayoutTopMargin, false, 50},
      {"PresetLayoutBottomMargin", K::Preset, &g_nPresetLayoutBottomMargin, false, 50},
      {"PresetLayoutLeftMargin", K::Preset, &g_nPresetLayoutLeftMargin, false, 50},
      {"PresetLayoutRightMargin", K::Preset, &g_nPresetLayoutRightMargin, false, 50},
      {"PresetLayoutSpacing", K::Preset, &g_nPresetLayoutSpacing, false, 50},
      {"PresetLayout", K::Preset, &g_nPresetLayout, false, 0},
      {"PhotoboothShortcutButton", K::ShortcutButtons, g_photoboothShortcutButtons},
  };
}

// Only a REG_DWORD of exactly four bytes counts. Any other type, a missing value or a failed query
// returns FALSE and leaves value as it was.
BOOL ReadRegDword(HKEY key, const char* name, DWORD& value) {
  DWORD data = 0, type = 0, size = sizeof(data);
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(data))
    return FALSE;
  value = data;
  return TRUE;
}

// Reads into a buffer of maxSize bytes, so a value larger than that fails the query and returns
// FALSE.
BOOL ReadRegText(HKEY key, const char* name, CString& text, DWORD maxSize) {
  std::vector<char> buffer(maxSize, '\0');
  DWORD type = 0, size = maxSize;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS)
    return FALSE;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return FALSE;
  // The string must end with its NUL inside the bytes returned. A value of size 0, or one without
  // its terminator, is refused and text stays unchanged.
  if (size == 0 || size > maxSize || buffer[size - 1] != '\0') return FALSE;
  text = CString(buffer.data());
  return TRUE;
}

// The size is queried first, so no buffer is allocated for a value outside minSize to maxSize.
BOOL ReadRegBinary(HKEY key, const char* name, std::vector<BYTE>& data, DWORD minSize, DWORD maxSize) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_BINARY) return FALSE;
  if (size < minSize || size > maxSize) return FALSE;
  std::vector<BYTE> read(size);
  // The value is checked again on the second read, in case it changed between the two queries.
  if (RegQueryValueExA(key, name, nullptr, &type, read.data(), &size) != ERROR_SUCCESS || type != REG_BINARY ||
      size < minSize || size > maxSize)
    return FALSE;
  // Keeps only the bytes actually returned. data is swapped in only on success, so a failure
  // leaves it untouched.
  read.resize(size);
  data.swap(read);
  return TRUE;
}

void WriteRegDword(HKEY key, const char* name, DWORD value) {
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

// The stored size includes the terminating NUL, which ReadRegText requires when reading the value
// back.
void WriteRegText(HKEY key, const char* name, const char* text) {
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(std::strlen(text) + 1));
}

namespace {

// Builds record value names as prefix, number, field: ("PhotoboothCaption", 2, "Font") gives
// "PhotoboothCaption2Font", and an empty field gives names such as "PhotoboothProfile3".
CString RecordName(const char* prefix, int number, const char* field) {
  CString name;
  name.Format("%s%d%s", prefix, number, field);
  return name;
}

// Matches on kind as well as name, since one name can have rows of two kinds; returns null when no
// row matches.
const SettingEntry* FindRow(const std::vector<SettingEntry>& table, const char* name, SettingKind kind) {
  for (const SettingEntry& row : table)
    if (row.kind == kind && std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

// The binary value must be exactly the size of LOGFONTA; otherwise the font keeps its current
// contents.
BOOL ReadFont(HKEY key, const char* name, LOGFONTA& font) {
  std::vector<BYTE> data;
  if (!ReadRegBinary(key, name, data, sizeof(LOGFONTA), sizeof(LOGFONTA))) return FALSE;
  std::memcpy(&font, data.data(), sizeof(LOGFONTA));
  return TRUE;
}

// Saturating narrowing, used for the pixel and millimetre conversions below.
int ClampToInt(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

// A stored number held to its row's range.
int ClampedTo(const SettingEntry& row, DWORD value) {
  return std::clamp(static_cast<int>(value), row.minValue, row.maxValue);
}

// Every caption field is optional: a missing or mistyped value leaves that field as it was.
void LoadCaptions(HKEY key, PhotoboothCaption* captions) {
  int dpiX = 300, dpiY = 300;
  // The printer resolution is used to turn stored millimetre offsets into pixels.
  GetPrinterResolution(dpiX, dpiY);
  for (int i = 0; i < kLayoutCaptionCount; ++i) {
    PhotoboothCaption& caption = captions[i];
    const char* prefix = "PhotoboothCaption";
    DWORD value = 0;
    if (ReadRegDword(key, RecordName(prefix, i + 1, "Colour"), value)) caption.m_colour = value;
    ReadFont(key, RecordName(prefix, i + 1, "Font"), caption.m_font);
    if (ReadRegDword(key, RecordName(prefix, i + 1, "Enable"), value)) caption.m_nEnable = value != 0;
    ReadRegText(key, RecordName(prefix, i + 1, "Text"), caption.m_strText);
    // Older versions kept the offsets in millimetres.
    if (ReadRegDword(key, RecordName(prefix, i + 1, "LeftOffsetInPixels"), value))
      caption.m_nLeft = static_cast<int>(value);
    else if (ReadRegDword(key, RecordName(prefix, i + 1, "LeftOffset"), value))
      caption.m_nLeft = ClampToInt(static_cast<long long>(static_cast<int>(value)) * dpiX * 10 / 254);
    // The pixel value wins when present. Otherwise the millimetre value is converted as mm x dpi x
    // 10 / 254, so 10 at 300 DPI gives 30000 / 254 = 118 after truncation. The DWORD is read as
    // signed, so negative offsets survive.
    if (ReadRegDword(key, RecordName(prefix, i + 1, "TopOffsetInPixels"), value))
      caption.m_nTop = static_cast<int>(value);
    else if (ReadRegDword(key, RecordName(prefix, i + 1, "TopOffset"), value))
      caption.m_nTop = ClampToInt(static_cast<long long>(static_cast<int>(value)) * dpiY * 10 / 254);
    if (ReadRegDword(key, RecordName(prefix, i + 1, "MaxNumberOfLines"), value))
      caption.m_nMaxNumberOfLines = static_cast<int>(value);
    if (ReadRegDword(key, RecordName(prefix, i + 1, "MaxLineWidthInPixels"), value))
      caption.m_nMaxLineWidth = static_cast<int>(value);
    // Angles are stored in tenths of a degree as a signed value: 0xFFFFFFF6 reads as -10, which is
    // -1.0 degree.
    if (ReadRegDword(key, RecordName(prefix, i + 1, "Angle"), value)) caption.m_dAngle = static_cast<int>(value) / 10.0;
    // Alignment takes precedence. A Center value maps non-zero to 1 and zero to 0.
    if (ReadRegDword(key, RecordName(prefix, i + 1, "Alignment"), value))
      caption.m_nAlignment = static_cast<int>(value);
    else if (ReadRegDword(key, RecordName(prefix, i + 1, "Center"), value))
      caption.m_nAlignment = value != 0 ? 1 : 0;
  }
}

// Writes every field of every caption, whether enabled or not.
void SaveCaptions(HKEY key, const PhotoboothCaption* captions) {
  int dpiX = 300, dpiY = 300;
  GetPrinterResolution(dpiX, dpiY);
  // The inverse of the load conversion, truncated: 118 pixels at 300 DPI give 29972 / 3000 = 9, so
  // a millimetre value does not round-trip exactly. A resolution of 0 writes 0.
  auto millimetres = [](int pixels, int dpi) {
    return dpi ? static_cast<DWORD>(ClampToInt(static_cast<long long>(pixels) * 254 / (10LL * dpi))) : 0u;
  };
  for (int i = 0; i < kLayoutCaptionCount; ++i) {
    const PhotoboothCaption& caption = captions[i];
    const char* prefix = "PhotoboothCaption";
    WriteRegDword(key, RecordName(prefix, i + 1, "Colour"), caption.m_colour);
    RegSetValueExA(key, RecordName(prefix, i + 1, "Font"), 0, REG_BINARY,
                   reinterpret_cast<const BYTE*>(&caption.m_font), sizeof(LOGFONTA));
    WriteRegText(key, RecordName(prefix, i + 1, "Text"), caption.m_strText);
    WriteRegDword(key, RecordName(prefix, i + 1, "Enable"), caption.m_nEnable ? 1 : 0);
    // Both the millimetre and the pixel forms are written, and LoadCaptions prefers the pixel one.
    WriteRegDword(key, RecordName(prefix, i + 1, "LeftOffset"), millimetres(caption.m_nLeft, dpiX));
    WriteRegDword(key, RecordName(prefix, i + 1, "LeftOffsetInPixels"), static_cast<DWORD>(caption.m_nLeft));
    WriteRegDword(key, RecordName(prefix, i + 1, "TopOffset"), millimetres(caption.m_nTop, dpiY));
    WriteRegDword(key, RecordName(prefix, i + 1, "TopOffsetInPixels"), static_cast<DWORD>(caption.m_nTop));
    WriteRegDword(key, RecordName(prefix, i + 1, "MaxNumberOfLines"), static_cast<DWORD>(caption.m_nMaxNumberOfLines));
    WriteRegDword(key, RecordName(prefix, i + 1, "MaxLineWidthInPixels"), static_cast<DWORD>(caption.m_nMaxLineWidth));
    // The angle is stored in tenths, truncated toward zero. NaN and infinities store 0, and the
    // double is clamped before conversion so that the cast stays defined.
    const double tenths = caption.m_dAngle * 10.0;
    WriteRegDword(key, RecordName(prefix, i + 1, "Angle"),
                  static_cast<DWORD>(std::isfinite(tenths) ? ClampToInt(static_cast<long long>(
                                                                 std::clamp(tenths, -2147483648.0, 2147483647.0)))
                                                           : 0));
    WriteRegDword(key, RecordName(prefix, i + 1, "Alignment"), static_cast<DWORD>(caption.m_nAlignment));
  }
}

// Each box's coordinates are read in full or not at all. The table is passed in so the two layout
// flags can be looked up after the loop.
void LoadLayoutBoxes(HKEY key, PhotoboothCustomLayoutBox* boxes, const std::vector<SettingEntry>& table) {
  bool converted = false;
  for (int i = 0; i < kLayoutBoxCount; ++i) {
    const char* prefix = "PhotoboothCustomLayout";
    DWORD left, right, top, bottom;
    // A box missing any coordinate keeps its defaults as a whole.
    if (!ReadRegDword(key, RecordName(prefix, i + 1, "Left"), left) ||
        !ReadRegDword(key, RecordName(prefix, i + 1, "Right"), right) ||
        !ReadRegDword(key, RecordName(prefix, i + 1, "Top"), top) ||
        !ReadRegDword(key, RecordName(prefix, i + 1, "Bottom"), bottom))
      continue;
    PhotoboothCustomLayoutBox& box = boxes[i];
    box.left = static_cast<int>(left);
    box.right = static_cast<int>(right);
    box.top = static_cast<int>(top);
    box.bottom = static_cast<int>(bottom);
    // Image and rotation must both be present. If either is missing, the box takes image i + 1 and
    // no rotation, and the load is marked as converted.
    DWORD image, rotation;
    if (ReadRegDword(key, RecordName(prefix, i + 1, "Image"), image) &&
        ReadRegDword(key, RecordName(prefix, i + 1, "Rotation"), rotation)) {
      box.image = static_cast<int>(image);
      // Rotations of 3600 tenths or more become 0; because rotation is a DWORD, this includes
      // negative values stored as large numbers.
      box.rotation = rotation >= 3600 ? 0 : static_cast<int>(rotation);
    } else {
      box.image = i + 1;
      box.rotation = 0;
      converted = true;
    }
  }
  // Looked up by kind, because the LayoutBoxes row shares the name. Both flags are already loaded,
  // since their rows come before this one in the table.
  const SettingEntry* custom = FindRow(table, "PhotoboothCustomLayout", SettingKind::Flag);
  const SettingEntry* doubleStrip = FindRow(table, "PhotoboothCustomDoubleStrip", SettingKind::Flag);
  // The warning appears at most once per load, and only when some box was converted while both the
  // custom-layout and double-strip flags are on. It goes straight to MessageBoxA with no owner
  // window.
  if (converted && custom && doubleStrip && *static_cast<BOOL*>(custom->member) &&
      *static_cast<BOOL*>(doubleStrip->member))
    MessageBoxA(nullptr, "WARNING: The photobooth custom layout has changed in this version.\nPlease check your layout",
                "Tavorin", MB_OK | MB_ICONEXCLAMATION);
}

// Writes all six values of every box. Negative ints are stored as their two's-complement DWORD and
// read back as the same int.
void SaveLayoutBoxes(HKEY key, const PhotoboothCustomLayoutBox* boxes) {
  for (int i = 0; i < kLayoutBoxCount; ++i) {
    const char* prefix = "PhotoboothCustomLayout";
    const PhotoboothCustomLayoutBox& box = boxes[i];
    WriteRegDword(key, RecordName(prefix, i + 1, "Left"), static_cast<DWORD>(box.left));
    WriteRegDword(key, RecordName(prefix, i + 1, "Top"), static_cast<DWORD>(box.top));
    WriteRegDword(key, RecordName(prefix, i + 1, "Right"), static_cast<DWORD>(box.right));
    WriteRegDword(key, RecordName(prefix, i + 1, "Bottom"), static_cast<DWORD>(box.bottom));
    WriteRegDword(key, RecordName(prefix, i + 1, "Image"), static_cast<DWORD>(box.image));
    WriteRegDword(key, RecordName(prefix, i + 1, "Rotation"), static_cast<DWORD>(box.rotation));
  }
}

// A button is replaced only when all five of its values are present; otherwise it keeps its
// current values.
void LoadTouchscreenButtons(HKEY key, PhotoboothTouchscreenButton* buttons) {
  for (int i = 0; i < kPhotoboothTouchscreenButtonCount; ++i) {
    const char* prefix = "PhotoboothTouchscreenButtons";
    DWORD action, left, right, top, bottom;
    if (!ReadRegDword(key, RecordName(prefix, i + 1, "Action"), action) ||
        !ReadRegDword(key, RecordName(prefix, i + 1, "Left"), left) ||
        !ReadRegDword(key, RecordName(prefix, i + 1, "Right"), right) ||
        !ReadRegDword(key, RecordName(prefix, i + 1, "Top"), top) ||
        !ReadRegDword(key, RecordName(prefix, i + 1, "Bottom"), bottom))
      continue;
    // The braces list the values as action, left, top, right, bottom, which is not the order they
    // were read in.
    buttons[i] = {static_cast<int>(action), static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                  static_cast<int>(bottom)};
  }
}

// Writes the same five names per button that LoadTouchscreenButtons reads.
void SaveTouchscreenButtons(HKEY key, const PhotoboothTouchscreenButton* buttons) {
  for (int i = 0; i < kPhotoboothTouchscreenButtonCount; ++i) {
    const char* prefix = "PhotoboothTouchscreenButtons";
    WriteRegDword(key, RecordName(prefix, i + 1, "Action"), static_cast<DWORD>(buttons[i].action));
    WriteRegDword(key, RecordName(prefix, i + 1, "Left"), static_cast<DWORD>(buttons[i].left));
    WriteRegDword(key, RecordName(prefix, i + 1, "Top"), static_cast<DWORD>(buttons[i].top));
    WriteRegDword(key, RecordName(prefix, i + 1, "Right"), static_cast<DWORD>(buttons[i].right));
    WriteRegDword(key, RecordName(prefix, i + 1, "Bottom"), static_cast<DWORD>(buttons[i].bottom));
  }
}

}  // namespace

// Rows are processed in table order, and for most kinds a missing or mistyped value leaves the
// member unchanged.
void LoadSettingsTable(HKEY key, const std::vector<SettingEntry>& table) {
  for (const SettingEntry& row : table) {
    DWORD value = 0;
    switch (row.kind) {
      case SettingKind::Flag:
        // Any non-zero DWORD loads as TRUE.
        if (ReadRegDword(key, row.name, value)) *static_cast<BOOL*>(row.member) = value != 0;
        break;
      case SettingKind::FastResize:
        if (ReadRegDword(key, row.name, value)) {
          *static_cast<BOOL*>(row.member) = value != 0;
          // The resize-mode global is derived from the same stored flag: 3 when it is set, 7 when
          // it is clear, and untouched when the value is absent.
          g_nPhotoboothResizeMode = value != 0 ? 3 : 7;
        }
        break;
      case SettingKind::Number:
        // Number rows keep the DWORD's bits as a signed int, with no range check.
        if (ReadRegDword(key, row.name, value)) *static_cast<int*>(row.member) = static_cast<int>(value);
        break;
      // The member is reset to the row's minimum, its default, before reading, so a missing value
      // does not keep an earlier setting: a missing PresetLayoutTopMargin becomes 50.
      case SettingKind::Preset:
        *static_cast<int*>(row.member) = row.minValue;
        if (ReadRegDword(key, row.name, value)) *static_cast<int*>(row.member) = static_cast<int>(value);
        break;
      case SettingKind::Interval:
        if (ReadRegDword(key, row.name, value)) {
          *static_cast<int*>(row.member) = ClampedTo(row, value);
          // The first interval follows unless it is stored itself.
          if (const SettingEntry* first = FindRow(table, "PhotoboothFirstInterval", SettingKind::Clamped)) {
            *static_cast<int*>(first->member) = ClampedTo(*first, value);
            // A stored interval also sets the first interval. Reading the first interval's own
            // value again afterwards restores it, since its Clamped row was loaded earlier and has
            // just been overwritten. So interval 5 with a stored first interval of 2 gives 5 and
            // 2, and without a stored first interval both become 5.
            if (ReadRegDword(key, first->name, value)) *static_cast<int*>(first->member) = ClampedTo(*first, value);
          }
        }
        break;
      case SettingKind::Clamped:
        // Clamped rows hold the value to the row's minimum and maximum, as ClampedTo shows.
        if (ReadRegDword(key, row.name, value)) *static_cast<int*>(row.member) = ClampedTo(row, value);
        break;
      case SettingKind::Word:
        if (ReadRegDword(key, row.name, value)) {
          // A Word row with a range clamps before narrowing, so a JPEG quality of 150 becomes 100.
          // Rows whose minimum is not below their maximum keep only the low 16 bits, so 70000
          // becomes 4464.
          long long number = row.minValue < row.maxValue
                                 ? std::clamp(static_cast<int>(value), row.minValue, row.maxValue)
                                 : static_cast<long long>(value);
          *static_cast<WORD*>(row.member) = static_cast<WORD>(number);
        }
        break;
      case SettingKind::EvfOffset:
        // Values above 2000, including negative offsets stored as large DWORDs, load as -1.
        if (ReadRegDword(key, row.name, value)) *static_cast<int*>(row.member) = value > 2000 ? -1 : static_cast<int>(value);
        break;
      case SettingKind::Low32:
        // The DWORD is widened without sign extension, so 0xFFFFFFFF loads as 4294967295; saving
        // keeps only the low 32 bits.
        if (ReadRegDword(key, row.name, value)) *static_cast<LONGLONG*>(row.member) = static_cast<LONGLONG>(value);
        break;
      case SettingKind::Scale:
        if (ReadRegDword(key, row.name, value)) {
          // Read as signed and then clamped to 1 to 5, so 0xFFFFFFFF is -1 and becomes 1.
          int scale = static_cast<int>(value);
          *static_cast<int*>(row.member) = scale > 5 ? 5 : (scale < 1 ? 1 : scale);
        }
        break;
      case SettingKind::Level:
        // The value is stored as ten-thousandths, so 29 loads as 0.0029.
        if (ReadRegDword(key, row.name, value)) *static_cast<double*>(row.member) = StoredToLevel(value);
        break;
      case SettingKind::Decimal: {
        CString text;
        // Decimal rows are text in the registry, and a value that does not parse leaves the member
        // unchanged.
        if (ReadRegText(key, row.name, text)) ParseLocaleNumber(text, *static_cast<double*>(row.member));
        break;
      }
      case SettingKind::Text:
      case SettingKind::Scrambled:
        // Text and Scrambled rows are read the same way, with ReadRegText's default size limit.
        ReadRegText(key, row.name, *static_cast<CString*>(row.member));
        break;
      case SettingKind::LongText:
        // LongText rows allow up to kMaxLongSettingText bytes, which values such as the HTML
        // e-mail body need.
        ReadRegText(key, row.name, *static_cast<CString*>(row.member), kMaxLongSettingText);
        break;
      case SettingKind::BrowseFolder: {
        CString& folder = *static_cast<CString*>(row.member);
        ReadRegText(key, row.name, folder);
        // An empty folder, whether missing or stored empty, becomes PhotoboothImages under the
        // documents folder. That happens only if the documents folder exists or can be created;
        // otherwise the folder stays empty.
        if (folder.IsEmpty()) {
          const std::string documents = GetDocumentsFolder();
          if (!documents.empty() && CreateDirectoryPath(documents.c_str()))
            folder = CString(documents + "/PhotoboothImages");
        }
        break;
      }
      case SettingKind::Font:
        ReadFont(key, row.name, *static_cast<LOGFONTA*>(row.member));
        break;
      case SettingKind::Captions:
        // Caption, layout box and button records are read by the helpers above, using the row's
        // array.
        LoadCaptions(key, static_cast<PhotoboothCaption*>(row.member));
        break;
      case SettingKind::LayoutBoxes:
        LoadLayoutBoxes(key, static_cast<PhotoboothCustomLayoutBox*>(row.member), table);
        break;
      case SettingKind::Profiles:
        // Profiles are text values named PhotoboothProfile1, PhotoboothProfile2 and so on, one per
        // array slot.
        for (int i = 0; i < kPhotoboothProfileCount; ++i)
          ReadRegText(key, RecordName(row.name, i + 1, ""), static_cast<CString*>(row.member)[i]);
        break;
      case SettingKind::TouchscreenButtons:
        LoadTouchscreenButtons(key, static_cast<PhotoboothTouchscreenButton*>(row.member));
        break;
      case SettingKind::ShortcutButtons:
        for (int i = 0; i < kPhotoboothShortcutButtonCount; ++i)
          if (ReadRegDword(key, RecordName(row.name, i + 1, ""), value))
            static_cast<PhotoboothShortcutButton*>(row.member)[i].shown = value != 0;
        break;
    }
  }
}

// Writes every row not marked read-only, in table order; the record kinds write their own numbered
// values.
void SaveSettingsTable(HKEY key, const std::vector<SettingEntry>& table) {
  for (const SettingEntry& row : table) {
    if (row.readOnly) continue;
    switch (row.kind) {
      case SettingKind::Flag:
      case SettingKind::FastResize:
        // Flags are normalised to 1 or 0, whatever non-zero BOOL the member holds.
        WriteRegDword(key, row.name, *static_cast<const BOOL*>(row.member) ? 1 : 0);
        break;
      case SettingKind::Number:
      case SettingKind::Scale:
      case SettingKind::Clamped:
      case SettingKind::EvfOffset:
      case SettingKind::Interval:
      case SettingKind::Preset:
        // Negative ints are stored as their two's-complement DWORD, which the signed reads on load
        // turn back into the same number.
        WriteRegDword(key, row.name, static_cast<DWORD>(*static_cast<const int*>(row.member)));
        break;
      case SettingKind::Word:
        WriteRegDword(key, row.name, *static_cast<const WORD*>(row.member));
        break;
      case SettingKind::Low32:
        // Keeps only the low 32 bits, the part that the Low32 load restores.
        WriteRegDword(key, row.name, static_cast<DWORD>(*static_cast<const LONGLONG*>(row.member) & 0xFFFFFFFF));
        break;
      case SettingKind::Level:
        // Rounded to the nearest ten-thousandth, so 0.0029 is stored as 29.
        WriteRegDword(key, row.name, LevelToStored(*static_cast<const double*>(row.member)));
        break;
      case SettingKind::Decimal: {
        CString text;
        // printf formatting follows the C locale's decimal point, which may be a comma;
        // ParseLocaleNumber accepts either when the value is loaded.
        text.Format("%lg", *static_cast<const double*>(row.member));
        WriteRegText(key, row.name, text);
        break;
      }
      case SettingKind::Text:
      case SettingKind::LongText:
      case SettingKind::Scrambled:
      case SettingKind::BrowseFolder:
        WriteRegText(key, row.name, *static_cast<const CString*>(row.member));
        break;
      case SettingKind::Font:
        // The member's LOGFONTA is written as raw bytes, exactly the size that ReadFont requires.
        RegSetValueExA(key, row.name, 0, REG_BINARY, static_cast<const BYTE*>(row.member), sizeof(LOGFONTA));
        break;
      case SettingKind::Captions:
        SaveCaptions(key, static_cast<const PhotoboothCaption*>(row.member));
        break;
      case SettingKind::LayoutBoxes:
        SaveLayoutBoxes(key, static_cast<const PhotoboothCustomLayoutBox*>(row.member));
        break;
      case SettingKind::Profiles:
        for (int i = 0; i < kPhotoboothProfileCount; ++i)
          WriteRegText(key, RecordName(row.name, i + 1, ""), static_cast<const CString*>(row.member)[i]);
        break;
      case SettingKind::TouchscreenButtons:
        SaveTouchscreenButtons(key, static_cast<const PhotoboothTouchscreenButton*>(row.member));
        break;
      case SettingKind::ShortcutButtons:
        for (int i = 0; i < kPhotoboothShortcutButtonCount; ++i)
          WriteRegDword(key, RecordName(row.name, i + 1, ""),
                        static_cast<const PhotoboothShortcutButton*>(row.member)[i].shown ? 1 : 0);
        break;
    }
  }
}
