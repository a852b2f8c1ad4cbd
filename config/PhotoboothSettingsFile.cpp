/*
 * Reads and writes the booth configuration as an XML text file: a root element carrying version
 * and build-date attributes, one photobooth_settings element of named children, and optional hex
 * printer records. Most values go through one table of BoothFileKey entries built over a
 * ViewSettings and walked by both WriteKey and ReadKey, so each value's element name, kind and
 * range live in one place; captions, layout boxes and touchscreen buttons have their own numbered
 * writers and readers. Loading parses the whole document first, then applies version resets, the
 * table, captions, trailing keys, boxes, buttons and printer in that order. Absent elements leave
 * the current values untouched.
 */
#include "config/PhotoboothSettingsFile.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/user/messagebox.h"
#include "platform/win32/files.h"
#include "platform/win32/folders.h"
#include "platform/winspool/devmode.h"
#include "support/HexBytes.h"
#include "support/LogFontHex.h"
#include "support/ProgramGlobals.h"
#include "support/XmlDocument.h"
#include "support/XmlNode.h"

// Written as the build_date attribute of every saved file; reading never checks it.
const char kPhotoboothFileBuildDate[] = "Dec 21 2016";

namespace {

// Written as the version attribute. Readers compare a file's version against literals with Older,
// so this value decides which ApplyVersionResets and ReadBoxes branches a file saved by this code
// takes when it is loaded.
const char kFileVersion[] = "3.1";
// Number of touchscreen button slots written and read, each one numbered element.
const int kTouchscreenSlots = kPhotoboothTouchscreenButtonCount;

// Clamps a 64-bit intermediate into int: 5000000000 becomes INT_MAX and -5000000000 becomes
// INT_MIN.
int Saturate(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

// Builds numbered element names: ("photoboothCaption", 3) gives photoboothCaption3, and any suffix
// follows the number.
CString Numbered(const char* prefix, int number, const char* suffix = "") {
  CString name;
  name.Format("%s%d%s", prefix, number, suffix);
  return name;
}

// Text of a direct child, or NULL-like false when the element is absent.
bool ChildText(const XmlNode* parent, const char* name, CString& text) {
  // Looks up a direct child on the tree itself, which is used inside box and button elements with
  // their few children. When the child is absent the output is left as the caller set it.
  const XmlNode* child = parent->FindChild(name);
  if (!child) return false;
  text = child->GetText();
  return true;
}

// When the element is absent this returns false and leaves value untouched, so passing a member
// directly keeps its current value as the default. Present text goes through ParseSettingsInt, so
// non-numeric text reads as 0.
bool ChildInt(const XmlNode* parent, const char* name, int& value) {
  CString text;
  if (!ChildText(parent, name, text)) return false;
  value = ParseSettingsInt(text);
  return true;
}

// The children of <photobooth_settings> by name, the first of each name as FindChild would
// find it: some four hundred keys are looked up, and walking the list for each is quadratic.
class ChildIndex {
 public:
  // emplace never replaces an existing key, so among duplicate names the first sibling wins. The
  // map keeps raw pointers into the tree, which must outlive the index.
  explicit ChildIndex(const XmlNode* parent) {
    for (const XmlNode* child = parent->m_firstChild; child; child = child->m_nextSibling)
      m_children.emplace(child->m_name.str(), child);
  }
  // Null when no child has the name.
  const XmlNode* FindChild(const char* name) const {
    auto found = m_children.find(name);
    return found == m_children.end() ? nullptr : found->second;
  }

 private:
  std::unordered_map<std::string, const XmlNode*> m_children;
};

// Same contract as the tree overload, but a hash lookup; used for the top-level keys.
bool ChildText(const ChildIndex& parent, const char* name, CString& text) {
  const XmlNode* child = parent.FindChild(name);
  if (!child) return false;
  text = child->GetText();
  return true;
}

bool ChildInt(const ChildIndex& parent, const char* name, int& value) {
  CString text;
  if (!ChildText(parent, name, text)) return false;
  value = ParseSettingsInt(text);
  return true;
}

// Adds an LF after every CR, whatever follows it: "a\rb" becomes "a\r\nb". Used on read for
// caption texts and the multi-line e-mail texts.
CString WithCrLf(const CString& text) {
  std::string out;
  for (char c : text.str()) {
    out += c;
    if (c == '\r') out += '\n';
  }
  return CString(out);
}

// Decodes into a copy first, so a hex string that HexToLogFont rejects leaves the font as it was.
void ReadFont(const CString& hex, LOGFONTA& font) {
  LOGFONTA read = font;
  if (!HexToLogFont(hex, read)) return;
  // A stored 8-bit font may fill its face name to the last byte.
  read.lfFaceName[LF_FACESIZE - 1] = '\0';
  font = read;
}

// Whether `version` compares below `literal` byte by byte; an absent version is "".
bool Older(const CString& version, const char* literal) { return std::strcmp(version, literal) < 0; }

// Stores text into the member the key points at, cast by kind. The cast relies on the kind
// matching the member's type as the table declares it.
void ReadKey(const BoothFileKey& key, const CString& text) {
  switch (key.kind) {
    case BoothKeyKind::Int:
      *static_cast<int*>(key.member) = ParseSettingsInt(text);
      break;
    case BoothKeyKind::Flag:
      *static_cast<BOOL*>(key.member) = ParseSettingsInt(text) != 0 ? TRUE : FALSE;
      break;
    case BoothKeyKind::Text:
      *static_cast<CString*>(key.member) = text;
      break;
    case BoothKeyKind::LongText:
      *static_cast<CString*>(key.member) = WithCrLf(text);
      break;
    case BoothKeyKind::ImageDir: {
      *static_cast<CString*>(key.member) = text;
      break;
    }
    case BoothKeyKind::Border: {
      double border = 0;
      // An unparsable border or one with a zero denominator leaves the member unchanged; a parsed
      // one is held to 0..15, so "40/2" gives 15 and "-3" gives 0.
      if (ParseSettingsRational(text, border)) *static_cast<double*>(key.member) = std::clamp(border, 0.0, 15.0);
      break;
    }
    case BoothKeyKind::Font:
      ReadFont(text, *static_cast<LOGFONTA*>(key.member));
      break;
    case BoothKeyKind::Images:
      *static_cast<int*>(key.member) = std::clamp(ParseSettingsInt(text), 1, 20);
      break;
    case BoothKeyKind::EvfMaxHeight:
      *static_cast<int*>(key.member) = std::clamp(ParseSettingsInt(text), 100, 1000);
      break;
    case BoothKeyKind::Ranged:
      *static_cast<int*>(key.member) = std::clamp(ParseSettingsInt(text), key.low, key.high);
      break;
    case BoothKeyKind::EvfXOffset: {
      int offset = ParseSettingsInt(text);
      *static_cast<int*>(key.member) = static_cast<unsigned>(offset) > 2000u ? -1 : offset;
      break;
    }
    case BoothKeyKind::Interval:
      *static_cast<int*>(key.member) = std::clamp(ParseSettingsInt(text), 0, 30);
      break;
    case BoothKeyKind::Low32:
      *static_cast<LONGLONG*>(key.member) = static_cast<LONGLONG>(static_cast<DWORD>(ParseSettingsInt(text)));
      break;
    case BoothKeyKind::Count:
      *static_cast<int*>(key.member) = std::clamp(ParseSettingsInt(text), 0, 1000);
      break;
    // These kinds are written but never read back, so the member keeps its value on load.
    case BoothKeyKind::WrittenFlag:
    case BoothKeyKind::WrittenInt:
      break;
  }
}

// Every int-backed kind not named here, such as Int, Images, Ranged, Interval, Count, EvfXOffset
// and WrittenInt, falls to the default and is written as a plain int without clamping.
void WriteKey(XmlNode* parent, const BoothFileKey& key) {
  switch (key.kind) {
    case BoothKeyKind::Flag:
    case BoothKeyKind::WrittenFlag:
      // A BOOL is written as its int value, so a flag holding 5 is written as 5 and read back as
      // TRUE.
      parent->AddIntElement(key.element, *static_cast<const BOOL*>(key.member));
      break;
    case BoothKeyKind::Text:
    case BoothKeyKind::LongText:
    case BoothKeyKind::ImageDir:
      parent->AddElement(key.element, *static_cast<const CString*>(key.member));
      break;
    case BoothKeyKind::Border:
      parent->AddNumberElement(key.element, *static_cast<const double*>(key.member));
      break;
    case BoothKeyKind::Font:
      parent->AddElement(key.element, LogFontToHex(*static_cast<const LOGFONTA*>(key.member)));
      break;
    case BoothKeyKind::Low32:
      // Keeps only the low 32 bits and writes them as a signed int: 4294967295 is written as -1,
      // which Low32 reading turns back into 4294967295.
      parent->AddIntElement(key.element, static_cast<int>(static_cast<DWORD>(*static_cast<const LONGLONG*>(key.member))));
      break;
    default:
      parent->AddIntElement(key.element, *static_cast<const int*>(key.member));
      break;
  }
}

// Each caption's offsets are written twice, in pixels and in whole millimetres at the printer
// resolution; ReadCaptions prefers the pixel keys and falls back to the millimetre ones.
void WriteCaptions(XmlNode* parent, const PhotoboothCaption* captions) {
  int dpiX = 300, dpiY = 300;
  // 300 dpi stands on both axes unless GetPrinterResolution replaces it.
  GetPrinterResolution(dpiX, dpiY);
  for (int i = 0; i < kLayoutCaptionCount; ++i) {
    const PhotoboothCaption& caption = captions[i];
    CString prefix = Numbered("photoboothCaption", i + 1);
    parent->AddIntElement(prefix + "Colour", static_cast<int>(caption.m_colour));
    parent->AddElement(prefix + "Font", LogFontToHex(caption.m_font));
    parent->AddIntElement(prefix + "Enable", caption.m_nEnable);
    parent->AddElement(prefix + "Text", caption.m_strText);
    parent->AddIntElement(prefix + "LeftOffsetInPixels", caption.m_nLeft);
    // At 300 dpi a left offset of 118 pixels is written as 118*254/3000 = 9 millimetres.
    parent->AddIntElement(prefix + "LeftOffset", PixelsToMillimetres(caption.m_nLeft, dpiX));
    parent->AddIntElement(prefix + "TopOffsetInPixels", caption.m_nTop);
    parent->AddIntElement(prefix + "TopOffset", PixelsToMillimetres(caption.m_nTop, dpiY));
    parent->AddIntElement(prefix + "MaxNumberOfLines", caption.m_nMaxNumberOfLines);
    parent->AddIntElement(prefix + "MaxLineWidthInPixels", caption.m_nMaxLineWidth);
    // The angle is kept in tenths: 12.34 writes 123 after truncation. Infinities and NaN write 0,
    // and huge values are clamped to the int range before the cast so that the conversion stays
    // defined.
    double tenths = caption.m_dAngle * 10.0;
    parent->AddIntElement(prefix + "Angle",
                          std::isfinite(tenths) ? static_cast<int>(std::clamp(tenths, -2147483648.0, 2147483647.0)) : 0);
    parent->AddIntElement(prefix + "Alignment", caption.m_nAlignment);
  }
}

// Reads every numbered caption into the array in place; each missing element keeps that field's
// current value.
void ReadCaptions(const ChildIndex& settings, PhotoboothCaption* captions, bool addCaptions) {
  // Asked of the printer only when an older file needs millimetres turned into pixels.
  int dpiX = 300, dpiY = 300;
  bool haveDpi = false;
  // The first call fetches both axes and later calls reuse them, so the printer is queried at most
  // once per load and only when a millimetre key is needed.
  auto dpi = [&](bool horizontal) {
    if (!haveDpi) GetPrinterResolution(dpiX, dpiY);
    haveDpi = true;
    return horizontal ? dpiX : dpiY;
  };
  for (int i = 0; i < kLayoutCaptionCount; ++i) {
    PhotoboothCaption& caption = captions[i];
    CString prefix = Numbered("photoboothCaption", i + 1);
    CString text;
    int value = 0;
    if (ChildInt(settings, prefix + "Colour", value)) caption.m_colour = static_cast<COLORREF>(value);
    if (ChildText(settings, prefix + "Font", text)) ReadFont(text, caption.m_font);
    if (ChildInt(settings, prefix + "Enable", value)) caption.m_nEnable = value != 0 ? 1 : 0;
    // Enable is normalised to 0 or 1, and when the file's photoboothAddCaptions is 0 every caption
    // ends disabled, whatever its own Enable says.
    if (!addCaptions) caption.m_nEnable = 0;
    if (ChildText(settings, prefix + "Text", text)) caption.m_strText = WithCrLf(text);
    // Older files kept the offsets in whole millimetres only.
    if (ChildInt(settings, prefix + "LeftOffsetInPixels", value))
      caption.m_nLeft = value;
    else if (ChildInt(settings, prefix + "LeftOffset", value))
      caption.m_nLeft = MillimetresToPixels(value, dpi(true));
    // Same preference as the left offset: 20 millimetres at 300 dpi gives 20*300*10/254 = 236
    // pixels.
    if (ChildInt(settings, prefix + "TopOffsetInPixels", value))
      caption.m_nTop = value;
    else if (ChildInt(settings, prefix + "TopOffset", value))
      caption.m_nTop = MillimetresToPixels(value, dpi(false));
    if (ChildInt(settings, prefix + "MaxNumberOfLines", value)) caption.m_nMaxNumberOfLines = ClampCaptionLines(value);
    if (ChildInt(settings, prefix + "MaxLineWidthInPixels", value)) caption.m_nMaxLineWidth = value;
    // Stored in tenths, so 123 reads as 12.3.
    if (ChildInt(settings, prefix + "Angle", value)) caption.m_dAngle = value / 10.0;
    // Files without Alignment may carry the older Center flag, which reads as alignment 1 when
    // nonzero and 0 otherwise.
    if (ChildInt(settings, prefix + "Alignment", value))
      caption.m_nAlignment = value;
    else if (ChildInt(settings, prefix + "Center", value))
      caption.m_nAlignment = value != 0 ? 1 : 0;
  }
}

// Each box is one numbered element with left, top, right, bottom, image and rotation children,
// which is the shape ReadBoxes expects.
void WriteBoxes(XmlNode* parent, const PhotoboothCustomLayoutBox* boxes) {
  for (int i = 0; i < kLayoutBoxCount; ++i) {
    XmlNode* element = parent->AddElement(Numbered("PhotoboothCustomLayout", i + 1), nullptr);
    element->AddIntElement("left", boxes[i].left);
    element->AddIntElement("top", boxes[i].top);
    element->AddIntElement("right", boxes[i].right);
    element->AddIntElement("bottom", boxes[i].bottom);
    element->AddIntElement("image", boxes[i].image);
    element->AddIntElement("rotation", boxes[i].rotation);
  }
}

void ReadBoxes(const ChildIndex& settings, PhotoboothCustomLayoutBox* boxes, const CString& version) {
  for (int i = 0; i < kLayoutBoxCount; ++i) {
    PhotoboothCustomLayoutBox& box = boxes[i];
    // For files older than 2.3, including files with no version, every box is reset to its default
    // first, even one whose element is then absent.
    if (Older(version, "2.3")) box = PhotoboothCustomLayoutBox{};
    const XmlNode* element = settings.FindChild(Numbered("PhotoboothCustomLayout", i + 1));
    // An absent element keeps the box as it was, or as just reset.
    if (!element) continue;
    // Boxes of the first layout version showed the photo of their own number.
    if (version == "1.0") {
      box.image = i + 1;
      box.rotation = 0;
    }
    // Each field keeps its prior value when its child is missing; a 1.0 file's own image child
    // still overrides the i + 1 set above.
    ChildInt(element, "left", box.left);
    ChildInt(element, "top", box.top);
    ChildInt(element, "right", box.right);
    ChildInt(element, "bottom", box.bottom);
    ChildInt(element, "image", box.image);
    // Rotation outside 0..3599 reads as 0, so 3600 and -1 both give 0; the other fields are taken
    // as read.
    if (ChildInt(element, "rotation", box.rotation) && (box.rotation < 0 || box.rotation >= 3600)) box.rotation = 0;
  }
}

// One numbered element per slot with action and rectangle children, the shape
// ReadTouchscreenButtons expects.
void WriteTouchscreenButtons(XmlNode* parent, const PhotoboothTouchscreenButton* buttons) {
  for (int i = 0; i < kTouchscreenSlots; ++i) {
    XmlNode* element = parent->AddElement(Numbered("PhotoboothTouchscreenButton", i + 1), nullptr);
    element->AddIntElement("action", buttons[i].action);
    element->AddIntElement("left", buttons[i].left);
    element->AddIntElement("top", buttons[i].top);
    element->AddIntElement("right", buttons[i].right);
    element->AddIntElement("bottom", buttons[i].bottom);
  }
}

void ReadTouchscreenButtons(const ChildIndex& settings, PhotoboothTouchscreenButton* buttons) {
  for (int i = 0; i < kTouchscreenSlots; ++i) {
    // Absent slots or fields keep their current values, and values are taken as read.
    const XmlNode* element = settings.FindChild(Numbered("PhotoboothTouchscreenButton", i + 1));
    if (!element) continue;
    ChildInt(element, "action", buttons[i].action);
    ChildInt(element, "left", buttons[i].left);
    ChildInt(element, "top", buttons[i].top);
    ChildInt(element, "right", buttons[i].right);
    ChildInt(element, "bottom", buttons[i].bottom);
  }
}

// Runs before any key is read, so a file that does carry one of these keys still sets it; the
// reset only stops settings that older files cannot describe from keeping whatever the booth had.
// Each test stands alone: a "3.0" file gets the 3.1, 3.2 and 3.3 resets, and a file with no
// version gets all of them.
void ApplyVersionResets(const CString& version, ViewSettings& s) {
  if (Older(version, "2.3")) {
    s.m_bGreenScreenEnable = FALSE;
    s.m_bPhotoboothSaveGreenscreenedImage = FALSE;
    s.m_bPhotoboothCopyJpegPrint = FALSE;
    s.m_bPhotoboothCopyJpegPrintCrop = FALSE;
    s.m_nPhotoboothCopyJpegPrintRotate = 0;
  }
  if (Older(version, "2.2")) s.m_nPhotoboothEvfXOffset = -1;
  if (Older(version, "3.0")) {
    s.m_bPhotoboothThumnailEnable = FALSE;
    // 0x00FFFFFF is white as a COLORREF.
    s.m_nPhotoboothBackgroundColor = 0x00FFFFFF;
    // Captions from the third onward are switched off, and the first two keep their state.
    for (int i = 2; i < kLayoutCaptionCount; ++i) s.m_captions[i].m_nEnable = 0;
  }
  if (Older(version, "3.1")) {
    s.m_bPhotoboothFbCrop = FALSE;
    s.m_bPhotoboothEmailCrop = FALSE;
  }
  if (Older(version, "3.2")) {
    for (int i = 8; i < kLayoutCaptionCount; ++i) s.m_captions[i].m_nEnable = 0;
    s.m_nPhotoboothInactivityTimeout = 0;
    s.m_strPhotoboothEmailMsgHTML.Empty();
    s.m_bPhotoboothEmailOfflineMode = FALSE;
    s.m_bPhotoboothAutoStandby = FALSE;
  }
  if (Older(version, "3.3")) s.m_bPhotoboothClickerMode = FALSE;
}

// Both elements must be present and decode. The pair is checked in a temporary and moved into
// printer only on success, so a failed read leaves printer as it was.
bool ReadPrinter(const ChildIndex& settings, PhotoboothPrinterRecords& printer) {
  CString devModeHex, devNamesHex;
  if (!ChildText(settings, "printerDevMode", devModeHex) || !ChildText(settings, "printerDevNames", devNamesHex))
    return false;
  PhotoboothPrinterRecords read;
  if (!HexToBytes(devModeHex, read.devMode) || !HexToBytes(devNamesHex, read.devNames)) return false;
  if (!ArePrinterRecordsUsable(read)) return false;
  printer = std::move(read);
  return true;
}

}  // namespace

// Lenient int reader: it skips leading spaces and \t..\r, takes one optional sign and then the
// digits that follow, and ignores trailing text. Null, empty or digitless text reads as 0, "
// 42px" gives 42, and "-" gives 0.
int ParseSettingsInt(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Capping at 2^32 keeps the long long from overflowing on long digit runs while staying past
    // INT_MAX: "99999999999" stops at 4294967296 and saturates to INT_MAX, and its negative to
    // INT_MIN.
    if (value > 1LL << 32) value = 1LL << 32;  // far enough past the int range to saturate
  }
  return Saturate(negative ? -value : value);
}

// Returns false without touching value for null text, a zero denominator, a number too large for a
// double, or an infinity or NaN; otherwise it sets value. "3/2" gives 1.5, "7" fails the fraction
// test at the missing slash and reads 7.0 as a decimal, and "abc" reads 0 and returns true.
bool ParseSettingsRational(const char* text, double& value) {
  if (!text) return false;
  // "%d/%d" first, as the writer produces; anything else is a decimal number.
  auto readInt = [](const char*& p, int& out) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    // A lone sign, or no digit at all, fails the fraction test; the digits taken go through
    // ParseSettingsInt, so a huge numerator saturates.
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') ++p;
    out = ParseSettingsInt(std::string(start, p).c_str());
    return true;
  };
  const char* p = text;
  int numerator = 0, denominator = 0;
  if (readInt(p, numerator) && *p == '/') {
    ++p;
    // "1/x" passes the numerator but not the denominator, and is then read as a decimal, giving 1.
    if (readInt(p, denominator)) {
      if (denominator == 0) return false;
      value = static_cast<double>(numerator) / denominator;
      return true;
    }
  }
  p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  // std::from_chars takes a minus sign but not a plus, so a plus is skipped here.
  if (*p == '+') ++p;
  double read = 0;
  auto [end, error] = std::from_chars(p, p + std::strlen(p), read);
  if (error == std::errc::result_out_of_range) return false;  // beyond a double: no border at all
  if (error != std::errc() || end == p) read = 0;            // not a number reads as 0
  // from_chars accepts the inf and nan spellings, and those are refused here.
  if (!std::isfinite(read)) return false;
  value = read;
  return true;
}

// Computes mm * dpi / 25.4 in integer arithmetic with truncation: 10 mm at 300 dpi gives 30000/254
// = 118.
int MillimetresToPixels(int millimetres, int dpi) { return Saturate(static_cast<long long>(millimetres) * dpi * 10 / 254); }

// The inverse of MillimetresToPixels, also truncated, so a round trip can lose a millimetre: 118
// px at 300 dpi gives 29972/3000 = 9. A dpi of 0 gives 0 instead of dividing by zero.
int PixelsToMillimetres(int pixels, int dpi) {
  if (dpi == 0) return 0;
  return Saturate(static_cast<long long>(pixels) * 254 / (10LL * dpi));
}

// Checks that the two blobs are well formed enough to hand to the print system. Both sizes must
// lie within 1..kMaxPrinterRecord, the DEVMODEA header must declare exactly its own size with the
// driver-extra bytes inside the blob, and each DEVNAMES offset must point past the header to a
// NUL-terminated string inside the blob.
bool ArePrinterRecordsUsable(const PhotoboothPrinterRecords& printer) {
  const std::vector<BYTE>& mode = printer.devMode;
  const std::vector<BYTE>& names = printer.devNames;
  if (mode.empty() || mode.size() > kMaxPrinterRecord || names.empty() || names.size() > kMaxPrinterRecord)
    return false;
  if (mode.size() < sizeof(DEVMODEA)) return false;
  DEVMODEA devMode;
  std::memcpy(&devMode, mode.data(), sizeof devMode);
  if (devMode.dmSize != sizeof(DEVMODEA) || size_t(devMode.dmSize) + devMode.dmDriverExtra > mode.size()) return false;
  // DEVNAMES offsets are 16-bit, so a blob over 0xFFFF bytes could hold strings no offset can
  // reach, and such blobs are refused.
  if (names.size() < sizeof(DEVNAMES) || names.size() > 0xFFFF) return false;
  DEVNAMES devNames;
  std::memcpy(&devNames, names.data(), sizeof devNames);
  // Checks one offset: it must lie past the header and before the end, with a NUL in what follows.
  // needText also refuses an empty string, and only the device name is tested with it.
  auto named = [&](WORD offset, bool needText) {
    if (offset < sizeof(DEVNAMES) || offset >= names.size()) return false;
    const void* end = std::memchr(names.data() + offset, '\0', names.size() - offset);
    return end && (!needText || end != names.data() + offset);
  };
  return named(devNames.wDriverOffset, false) && named(devNames.wDeviceOffset, true) &&
         named(devNames.wOutputOffset, false);
}

// Each entry ties an element name and kind, plus bounds for Ranged, to a member of s or to a
// program-wide global. The entries point into s, so the table must not outlive it. Entry order is
// the order elements are written and read, and sharePreview adds the four share-preview keys
// between the preview globals and the rest.
std::vector<BoothFileKey> BuildPhotoboothFileTable(ViewSettings& s, bool sharePreview) {
  using K = BoothKeyKind;
  std::vector<BoothFileKey> table = {
      {"numberOfPhotoboothImages", K::Images, &s.m_nNumberOfPhotoboothImages},
      {"photoboothBackgroundColor", K::Int, &s.m_nPhotoboothBackgroundColor},
      {"photoboothInactivityTimeout", K::Low32, &s.m_nPhotoboothInactivityTimeout},
      {"photoboothNumberOfColumns", K::Ranged, &s.m_nPhotoboothNumberOfColumns, 1, 20},
      {"photoboothNumberOfRows", K::Ranged, &s.m_nPhotoboothNumberOfRows, 1, 20},
      {"photoboothImageDir", K::ImageDir, &s.m_strPhotoboothImageDir},
      {"greenScreenBackgroundImage", K::Text, &s.m_strGreenScreenBackgroundImage},
      {"greenScreenEnable", K::Flag, &s.m_bGreenScreenEnable},
      {"photoboothSaveGreenscreenedImage", K::Flag, &s.m_bPhotoboothSaveGreenscreenedImage},
      {"photoboothThumnailEnable", K::Flag, &s.m_bPhotoboothThumnailEnable},
      {"photoboothThumnailShowAtEnd", K::Flag, &s.m_bPhotoboothThumnailShowAtEnd},
      {"photoboothThumnailX", K::Int, &s.m_nPhotoboothThumnailX},
      {"photoboothThumnailY", K::Int, &s.m_nPhotoboothThumnailY},
      {"photoboothThumnailW", K::Int, &s.m_nPhotoboothThumnailW},
      {"photoboothThumnailXSpacing", K::Int, &s.m_nPhotoboothThumnailXSpacing},
      {"photoboothThumnailYSpacing", K::Int, &s.m_nPhotoboothThumnailYSpacing},
      {"photoboothRotateToFitPaper", K::Flag, &s.m_bPhotoboothRotateToFitPaper},
      {"photoboothRepeatToFillEmptyCols", K::Flag, &s.m_bPhotoboothRepeatToFillEmptyCols},
      {"photoboothCropToFit", K::Flag, &s.m_bPhotoboothCropToFit},
      {"photoboothBorderInMM", K::Border, &s.m_dPhotoboothBorderInMM},
      {"photoboothInterval", K::Interval, &s.m_nPhotoboothInterval},
      {"photoboothFirstInterval", K::Ranged, &s.m_nPhotoboothFirstInterval, 0, 30},
      {"photoboothMsgColour", K::Int, &s.m_nPhotoboothMsgColour},
      {"photoboothMsgFont", K::Font, &s.m_photoboothMsgFont},
      {"photoboothMsg", K::Text, &s.m_strPhotoboothMsg},
      {"photoboothOutput", K::Ranged, &s.m_nPhotoboothSaveJpegCopyOfPrints, 0, 3},
      {"photoboothConfirmPrinting", K::Flag, &s.m_bPhotoboothConfirmPrinting},
      {"photoboothEnableLiveView", K::Flag, &s.m_bPhotoboothEnableLiveView},
      {"photoboothMirrorLiveView", K::Flag, &s.m_bPhotoboothMirrorLiveView},
      {"photoboothAutoStandby", K::Flag, &s.m_bPhotoboothAutoStandby},
      {"photoboothClickerMode", K::Flag, &s.m_bPhotoboothClickerMode},
      {"photoboothEvfMaxHeight", K::EvfMaxHeight, &s.m_nPhotoboothEvfMaxHeight},
      {"photoboothEvfXOffset", K::EvfXOffset, &s.m_nPhotoboothEvfXOffset},
      {"photoboothEvfYOffset", K::Int, &s.m_nPhotoboothEvfYOffset},
      {"photoboothEvfCrop", K::Int, &s.m_nPhotoboothEvfCrop},
      {"photobooth3to2Crop", K::Flag, &s.m_bPhotobooth3to2Crop},
      {"photoboothTextYOffset", K::Int, &s.m_nPhotoboothTextYOffset},
      {"photoboothSuppressEvfAfterFirstShot", K::Flag, &s.m_bPhotoboothSuppressEvfAfterFirstShot},
      {"photoboothSuppressEvfDuringPrinting", K::Flag, &s.m_bPhotoboothSuppressEvfDuringPrinting},
      // Program-wide values: a loaded file changes them for every profile.
      {"photoboothConfirmPrintingTimeout", K::Int, &g_nPhotoboothConfirmPrintingTimeout},
      {"photoboothConfirmPrintingTimeoutAction", K::Flag, &g_bPhotoboothConfirmPrintingTimeoutAction},
      {"photoboothPrintPreviewX", K::Int, &g_nPhotoboothPrintPreviewX},
      {"photoboothPrintPreviewY", K::Int, &g_nPhotoboothPrintPreviewY},
      {"photoboothPrintPreviewW", K::Int, &g_nPhotoboothPrintPreviewW},
      {"photoboothPrintPreviewH", K::Int, &g_nPhotoboothPrintPreviewH},
      {"photoboothPrintPreviewRotate", K::Int, &g_nPhotoboothPrintPreviewRotate},
      {"photoboothPhotoPreviewX", K::Int, &g_nPhotoboothPhotoPreviewX},
      {"photoboothPhotoPreviewY", K::Int, &g_nPhotoboothPhotoPreviewY},
      {"photoboothPhotoPreviewW", K::Int, &g_nPhotoboothPhotoPreviewW},
      {"photoboothPhotoPreviewH", K::Int, &g_nPhotoboothPhotoPreviewH},
  };
  if (sharePreview) {
    table.push_back({"photoboothSharePreviewX", K::Int, &s.m_nPhotoboothSharePreviewX});
    table.push_back({"photoboothSharePreviewY", K::Int, &s.m_nPhotoboothSharePreviewY});
    table.push_back({"photoboothSharePreviewW", K::Int, &s.m_nPhotoboothSharePreviewW});
    table.push_back({"photoboothSharePreviewH", K::Int, &s.m_nPhotoboothSharePreviewH});
  }
  const std::vector<BoothFileKey> rest = {
      {"photoboothOutputFilename", K::Text, &s.m_strPhotoboothOutputFilename},
      {"photoboothCopyJpegPrint", K::Flag, &s.m_bPhotoboothCopyJpegPrint},
      {"photoboothCopyJpegPrintDir", K::Text, &s.m_strPhotoboothCopyJpegPrintDir},
      {"photoboothCopyJpegPrintCrop", K::Flag, &s.m_bPhotoboothCopyJpegPrintCrop},
      {"photoboothCopyJpegPrintCropX", K::Int, &s.m_nPhotoboothCopyJpegPrintCropX},
      {"photoboothCopyJpegPrintCropY", K::Int, &s.m_nPhotoboothCopyJpegPrintCropY},
      {"photoboothCopyJpegPrintCropW", K::Int, &s.m_nPhotoboothCopyJpegPrintCropW},
      {"photoboothCopyJpegPrintCropH", K::Int, &s.m_nPhotoboothCopyJpegPrintCropH},
      {"photoboothCopyJpegPrintResize", K::WrittenFlag, &s.m_bPhotoboothCopyJpegPrintResize},
      {"photoboothCopyJpegPrintResizeW", K::Int, &s.m_nPhotoboothCopyJpegPrintResizeW},
      {"photoboothCopyJpegPrintResizeH", K::Int, &s.m_nPhotoboothCopyJpegPrintResizeH},
      {"photoboothCopyJpegPrintRotate", K::Int, &s.m_nPhotoboothCopyJpegPrintRotate},
      {"startPhotoboothOnConnect", K::Flag, &s.m_bStartPhotoboothOnConnect},
      {"photoboothEnableSharpening", K::Flag, &s.m_bPhotoboothEnableSharpening},
      {"photoboothSharpeningAmount", K::Ranged, &s.m_nPhotoboothSharpeningAmount, 0, 100},
      {"photoboothBW", K::Ranged, &s.m_nPhotoboothBW, 0, 2},
      {"photoboothToningHue", K::Ranged, &s.m_nPhotoboothToningHue, 0, 360},
      {"photoboothToningSaturation", K::Ranged, &s.m_nPhotoboothToningSaturation, 0, 100},
      {"printOptionInSharingScreen", K::Flag, &s.m_bPrintOptionInSharingScreen},
      // A count of prints allowed, whatever the old key table called it.
      {"printOptionInSharingScreenLimit", K::Count, &s.m_nPrintOptionInSharingScreenLimit},
      {"printOptionInSharingScreenLimitMsg", K::Text, &s.m_strPrintOptionInSharingScreenLimitMsg},
      {"photoboothFbUpload", K::Flag, &s.m_bPhotoboothFbUpload},
      {"photoboothFbAlbum", K::Text, &s.m_strPhotoboothFbAlbum},
      {"photoboothFbAlbumDesc", K::Text, &s.m_strPhotoboothFbAlbumDesc},
      {"photoboothFbComment", K::Text, &s.m_strPhotoboothFbComment},
      {"photoboothFbMaxWidth", K::Int, &s.m_nPhotoboothFbMaxWidth},
      {"photoboothFbMaxHeight", K::Int, &s.m_nPhotoboothFbMaxHeight},
      {"photoboothFbRotate", K::Int, &s.m_nPhotoboothFbRotate},
      {"photoboothFbCrop", K::Flag, &s.m_bPhotoboothFbCrop},
      {"photoboothFbCropX", K::Int, &s.m_nPhotoboothFbCropX},
      {"photoboothFbCropY", K::Int, &s.m_nPhotoboothFbCropY},
      {"photoboothFbCropW", K::Int, &s.m_nPhotoboothFbCropW},
      {"photoboothFbCropH", K::Int, &s.m_nPhotoboothFbCropH},
      {"photoboothEmail", K::Flag, &s.m_bPhotoboothEmail},
      {"photoboothEmailOfflineMode", K::Flag, &s.m_bPhotoboothEmailOfflineMode},
      {"photoboothEmailFrom", K::Text, &s.m_strPhotoboothEmailFrom},
      {"photoboothEmailSubject", K::Text, &s.m_strPhotoboothEmailSubject},
      {"photoboothEmailMsgText", K::LongText, &s.m_strPhotoboothEmailMsgText},
      {"photoboothEmailMsgHTML", K::LongText, &s.m_strPhotoboothEmailMsgHTML},
      {"photoboothEmailRotate", K::Int, &s.m_nPhotoboothEmailRotate},
      {"photoboothEmailMaxWidth", K::Int, &s.m_nPhotoboothEmailMaxWidth},
      {"photoboothEmailMaxHeight", K::Int, &s.m_nPhotoboothEmailMaxHeight},
      {"photoboothEmailCrop", K::Flag, &s.m_bPhotoboothEmailCrop},
      {"photoboothEmailCropX", K::Int, &s.m_nPhotoboothEmailCropX},
      {"photoboothEmailCropY", K::Int, &s.m_nPhotoboothEmailCropY},
      {"photoboothEmailCropW", K::Int, &s.m_nPhotoboothEmailCropW},
      {"photoboothEmailCropH", K::Int, &s.m_nPhotoboothEmailCropH},
      {"EnableTwitter", K::Flag, &s.m_bEnableTwitter},
      {"PhotoboothTwitterComment", K::Text, &s.m_strPhotoboothTwitterComment},
      {"PhotoboothTwitterMaxWidth", K::Int, &s.m_nPhotoboothTwitterMaxWidth},
      {"PhotoboothTwitterMaxHeight", K::Int, &s.m_nPhotoboothTwitterMaxHeight},
      {"PhotoboothTwitterRotate", K::Int, &s.m_nPhotoboothTwitterRotate},
      {"PhotoboothTwitterCrop", K::Flag, &s.m_bPhotoboothTwitterCrop},
      {"PhotoboothTwitterCropX", K::Int, &s.m_nPhotoboothTwitterCropX},
      {"PhotoboothTwitterCropY", K::Int, &s.m_nPhotoboothTwitterCropY},
      {"PhotoboothTwitterCropW", K::Int, &s.m_nPhotoboothTwitterCropW},
      {"PhotoboothTwitterCropH", K::Int, &s.m_nPhotoboothTwitterCropH},
      {"EnableMMS", K::Flag, &s.m_bEnableMMS},
      {"MmsMessage", K::Text, &s.m_strMmsMessage},
      {"MmsCrop", K::Flag, &s.m_bMmsCrop},
      {"MmsCropX", K::Int, &s.m_nMmsCropX},
      {"MmsCropY", K::Int, &s.m_nMmsCropY},
      {"MmsCropW", K::Int, &s.m_nMmsCropW},
      {"MmsCropH", K::Int, &s.m_nMmsCropH},
      {"MmsMaxWidth", K::Int, &s.m_nMmsMaxWidth},
      {"MmsMaxHeight", K::Int, &s.m_nMmsMaxHeight},
      {"MmsRotate", K::Int, &s.m_nMmsRotate},
      {"MmsMsgType", K::Int, &s.m_nMmsMsgType},
      {"MmsMaxMsgLength", K::Int, &s.m_nMmsMaxMsgLength},
      {"photoboothGifCreate", K::Flag, &s.m_bPhotoboothGifCreate},
      {"photoboothGifLoopingPlayback", K::Flag, &s.m_bPhotoboothGifLoopingPlayback},
      {"photoboothGifPingPongPlayback", K::Flag, &s.m_bPhotoboothGifPingPongPlayback},
      {"photoboothGifTitleAtEnd", K::Flag, &s.m_bPhotoboothGifTitleAtEnd},
      {"photoboothGifWidth", K::Int, &s.m_nPhotoboothGifWidth},
      {"photoboothGifImageDelay", K::Int, &s.m_nPhotoboothGifImageDelay},
      {"photoboothGifTitleDelay", K::Int, &s.m_nPhotoboothGifTitleDelay},
      {"photoboothGifOverlaysPerPhoto", K::Int, &s.m_nPhotoboothGifOverlaysPerPhoto},
      {"photoboothGifSizeW", K::Int, &s.m_nPhotoboothGifSizeW},
      {"photoboothGifSizeH", K::Int, &s.m_nPhotoboothGifSizeH},
      {"photoboothGifOffsetX", K::Int, &s.m_nPhotoboothGifOffsetX},
      {"photoboothGifOffsetY", K::Int, &s.m_nPhotoboothGifOffsetY},
      {"shareAnimatedGIFs", K::Flag, &s.m_bShareAnimatedGIFs},
      {"shareGifMaxPercentageUpscaling", K::WrittenInt, &s.m_nShareGifMaxPercentageUpscaling},
      {"photoboothGifPerPhoto", K::Flag, &s.m_bPhotoboothGifPerPhoto},
      {"photoboothGifCreateMP4", K::Flag, &s.m_bPhotoboothGifCreateMP4},
      {"photoboothMP4MinDuration", K::Int, &s.m_nPhotoboothMP4MinDuration},
      {"photoboothGifMP4Subfolder", K::Int, &s.m_nPhotoboothGifMP4Subfolder},
  };
  table.insert(table.end(), rest.begin(), rest.end());
  return table;
}

// The keys written after the captions.
static std::vector<BoothFileKey> BuildTrailingKeys(ViewSettings& s) {
  using K = BoothKeyKind;
  // Read and written after the captions, in this order.
  return {
      {"photoboothPreviewTime", K::Int, &s.m_nPhotoboothPreviewTime},
      {"photoboothMinProcessingDuration", K::Ranged, &s.m_nPhotoboothMinProcessingDuration, 0, 120},
      {"photoboothShowProgress", K::Flag, &s.m_bPhotoboothShowProgress},
      {"photoboothUseMouseToTrigger", K::Ranged, &s.m_nPhotoboothUseMouseToTrigger, 0, 5},
      {"photoboothPrintCopies", K::Ranged, &s.m_nPhotoboothPrintCopies, 1, 9},
      {"photoboothCustomLayout", K::Flag, &s.m_bPhotoboothCustomLayout},
      {"photoboothKeyboard", K::Ranged, &s.m_nPhotoboothKeyboard, 0, 4},
  };
}

// The tree is built, serialised to text and freed before the line-ending pass, so the caller
// receives only text.
CString BuildPhotoboothSettingsDocument(ViewSettings& s, bool sharePreview, const PhotoboothPrinterRecords* printer) {
  XmlNode* root = new XmlNode(nullptr, "Tavorin");
  root->AddAttribute("version", kFileVersion);
  root->AddAttribute("build_date", kPhotoboothFileBuildDate);
  XmlNode* settings = root->AddElement("photobooth_settings", nullptr);
  for (const BoothFileKey& key : BuildPhotoboothFileTable(s, sharePreview)) WriteKey(settings, key);
  WriteCaptions(settings, s.m_captions);
  for (const BoothFileKey& key : BuildTrailingKeys(s)) WriteKey(settings, key);
  WriteBoxes(settings, s.m_layoutBoxes);
  WriteTouchscreenButtons(settings, s.m_touchscreenButtons);
  // Printer records are optional. Without them no printer elements are written, and a later load
  // of the file reports hasPrinter false.
  if (printer) {
    settings->AddElement("printerDevMode", BytesToHex(printer->devMode.data(), printer->devMode.size()));
    settings->AddElement("printerDevNames", BytesToHex(printer->devNames.data(), printer->devNames.size()));
  }
  CString tree;
  root->Serialize(tree, 0);
  root->Destroy();
  delete root;

  // The file is text: every line break is CR LF, the declaration's included.
  std::string document;
  const std::string body = std::string("<?xml version=\"1.0\" ?>\n") + tree.str();
  // Reserves a sixteenth extra as room for the added CRs; the string still grows if more lines
  // need them.
  document.reserve(body.size() + body.size() / 16);
  for (char c : body) {
    // A CR goes before every LF, so "a\nb" becomes "a\r\nb".
    if (c == '\n') document += '\r';
    document += c;
  }
  return CString(document);
}

BOOL WritePhotoboothSettingsFile(const char* path, ViewSettings& settings, bool sharePreview,
                                 const PhotoboothPrinterRecords* printer, CString& error) {
  CString document = BuildPhotoboothSettingsDocument(settings, sharePreview, printer);
  // The document is built even when the path is null or empty; those cases report the error with
  // an empty name, and a failure of WriteFileReplacing reports it with the path.
  if (!path || !*path || !WriteFileReplacing(path, document.GetString(), static_cast<size_t>(document.GetLength()))) {
    error = CString("Error writing file: ") + (path ? path : "");
    return FALSE;
  }
  return TRUE;
}

// The root element may sit anywhere below root and is found with FindDescendant. A missing version
// attribute reads as the empty string, which Older treats as older than every literal. On either
// refusal below, error is set and neither s nor result is touched.
BOOL ApplyPhotoboothSettingsTree(XmlNode* root, ViewSettings& s, bool sharePreview, PhotoboothFileReadResult& result,
                                 CString& error) {
  XmlNode* tavorin = root ? root->FindDescendant("Tavorin") : nullptr;
  if (!tavorin) {
    error = "Can't find <Tavorin> tag, file may not be a Tavorin photobooth settings file";
    return FALSE;
  }
  const XmlAttribute* versionAttribute = tavorin->FindAttribute("version");
  CString version = versionAttribute ? versionAttribute->m_value : CString();
  const XmlNode* settingsElement = tavorin->FindChild("photobooth_settings");
  if (!settingsElement) {
    error = "Can't find <photobooth_settings> tag, file may not be a Tavorin photobooth settings file";
    return FALSE;
  }
  result.version = version;
  // The index is built once for the lookups below; settingsElement and its tree must outlive it.
  const ChildIndex settings(settingsElement);

  // Resets run before the keys, so keys present in the file still win over them.
  ApplyVersionResets(version, s);
  // Interval comes before FirstInterval in the table, so for files older than 2.3 the copy made
  // right after Interval can still be overridden by a FirstInterval key that the file carries.
  for (const BoothFileKey& key : BuildPhotoboothFileTable(s, sharePreview)) {
    CString text;
    if (ChildText(settings, key.element, text)) ReadKey(key, text);
    // Files before the first interval had its own key used one interval for every photo.
    if (key.kind == BoothKeyKind::Interval && Older(version, "2.3")) s.m_nPhotoboothFirstInterval = s.m_nPhotoboothInterval;
    // The placeholder is replaced even when the file has no photoboothImageDir element, acting on
    // the current value; when no documents folder is found the text keeps the placeholder.
    if (key.kind == BoothKeyKind::ImageDir) {
      std::string documents = GetDocumentsFolder();
      if (!documents.empty()) s.m_strPhotoboothImageDir.Replace("{documents}", documents.c_str());
    }
  }
  int addCaptions = 1;
  // When the element is absent captions may stay enabled; a value of 0 switches every caption off
  // in ReadCaptions.
  ChildInt(settings, "photoboothAddCaptions", addCaptions);
  int doubleStrip = 0;
  // Set only when present, true for any nonzero value. The key is not in the table and is not
  // written by BuildPhotoboothSettingsDocument.
  if (ChildInt(settings, "photoboothCustomDoubleStrip", doubleStrip)) s.m_bPhotoboothCustomDoubleStrip = doubleStrip != 0;
  ReadCaptions(settings, s.m_captions, addCaptions != 0);
  for (const BoothFileKey& key : BuildTrailingKeys(s)) {
    CString text;
    if (ChildText(settings, key.element, text)) ReadKey(key, text);
  }
  ReadBoxes(settings, s.m_layoutBoxes, version);
  // Warns only for 1.0 files with both custom layout and double strip on. The flags tested are the
  // values after loading, so values left over from before the load count when the file lacks them.
  result.layoutChangedWarning = version == "1.0" && s.m_bPhotoboothCustomLayout && s.m_bPhotoboothCustomDoubleStrip;
  ReadTouchscreenButtons(settings, s.m_touchscreenButtons);
  // A missing or unusable printer pair sets hasPrinter false and leaves result.printer as it was;
  // the settings load still succeeds.
  result.hasPrinter = ReadPrinter(settings, result.printer);
  return TRUE;
}

// A document that did not parse to its end is refused whole: applying the keys before the
// damage would leave the booth half configured. Frees such a tree.
static bool TakeWholeDocument(XmlNode*& root, const CString& parseError, const char* path, CString& error) {
  // Goes on only with a tree and an empty parse error; otherwise any partial tree is freed and
  // root is set to null.
  if (root && parseError.IsEmpty()) return true;
  if (root) {
    root->Destroy();
    delete root;
    root = nullptr;
  }
  error = CString("Error reading file: ") + (path ? path : "");
  return false;
}

BOOL ReadPhotoboothSettingsBuffer(const char* bytes, size_t length, const char* path, ViewSettings& settings,
                                  bool sharePreview, PhotoboothFileReadResult& result, CString& error) {
  CString parseError;
  // Null bytes give no tree and so the read error.
  XmlNode* root = bytes ? XmlDocument::LoadBuffer(bytes, length, nullptr, &parseError) : nullptr;
  if (!TakeWholeDocument(root, parseError, path, error)) return FALSE;
  BOOL ok = ApplyPhotoboothSettingsTree(root, settings, sharePreview, result, error);
  // The tree is freed whether applying succeeded or not. A refusal from
  // ApplyPhotoboothSettingsTree comes before it writes to settings, so a refused file changes
  // nothing.
  root->Destroy();
  delete root;
  return ok;
}

BOOL ReadPhotoboothSettingsFile(const char* path, ViewSettings& settings, bool sharePreview,
                                PhotoboothFileReadResult& result, CString& error) {
  CString parseError;
  // A null path gives no tree and so the read error.
  XmlNode* root = path ? XmlDocument::LoadFile(path, nullptr, &parseError) : nullptr;
  if (!TakeWholeDocument(root, parseError, path, error)) return FALSE;
  BOOL ok = ApplyPhotoboothSettingsTree(root, settings, sharePreview, result, error);
  root->Destroy();
  delete root;
  return ok;
}

// Shows the error text filled in by the readers and the writer, with a stop icon and an OK button
// only.
void ShowPhotoboothFileError(HWND owner, const CString& error) {
  MessageBoxA(owner, error, "Tavorin", MB_OK | MB_ICONSTOP);
}

void ShowLayoutChangedWarning(HWND owner) {
  MessageBoxA(owner, "WARNING: The photobooth custom layout has changed in this version.\nPlease check your layout",
              "Tavorin", MB_OK | MB_ICONEXCLAMATION);
}
