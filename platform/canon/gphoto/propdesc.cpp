/*
 * Turns the text libgphoto2 gives about a camera into PTP-style binary datasets built from the
 * prsdk.h constants. Summary text is scanned line by line, in either of two line layouts, for each
 * property's code, data type, writability and form, and for whether raw capture is offered.
 * KnownPropertyShape gives fixed shapes for a list of property codes. DescribeProperty combines a
 * shape with a widget's current state into a little-endian property description. TextToValue and
 * ValueToText convert single values between decimal text and bytes, CameraEventOfText maps event
 * text to event codes, and DeviceInfoDataset assembles the device information block.
 */
#include "platform/canon/gphoto/propdesc.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/canon/prsdk.h"

namespace tavgp {

namespace {

// Limits on camera data: a description longer than this is not a real camera's.
constexpr size_t kMaxChoices = 4096;
// Lines longer than kMaxLine are skipped whole, and text past kMaxText is never read.
constexpr size_t kMaxLine = 4096;
constexpr size_t kMaxText = 1 << 20;

// Returns the value of a hex digit in either case, or -1 for anything else, which ends a ReadHex
// run.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads exactly `digits` hex digits at `pos` (or up to `digits` when `exact` is false).
bool ReadHex(const std::string& s, size_t& pos, size_t digits, bool exact, DWORD& value) {
  // Stops at the first non-hex character. With exact false, one digit is enough: for example, "4)"
  // reads 4 and leaves pos on the ')'.
  value = 0;
  size_t n = 0;
  while (n < digits && pos < s.size() && HexDigit(s[pos]) >= 0) {
    value = value << 4 | DWORD(HexDigit(s[pos]));
    ++pos;
    ++n;
  }
  return exact ? n == digits : n > 0;
}

bool Follows(const std::string& s, size_t pos, const char* text) { return s.compare(pos, std::strlen(text), text) == 0; }

// Leading spaces are skipped. Anything other than an enumeration or range opening counts as no
// form.
BYTE FormAfter(const std::string& line, size_t pos) {
  while (pos < line.size() && line[pos] == ' ') ++pos;
  if (Follows(line, pos, "Enumeration [")) return prFORM_ENUM;
  if (Follows(line, pos, "Range [")) return prFORM_RANGE;
  return prFORM_NONE;
}

// Unknown names give 0.
WORD TypeFromName(const std::string& name) {
  static const struct {
    const char* name;
    WORD type;
  } names[] = {{"i8", prDATA_TYPE_INT8},   {"u8", prDATA_TYPE_UINT8},   {"i16", prDATA_TYPE_INT16},
               {"u16", prDATA_TYPE_UINT16}, {"i32", prDATA_TYPE_INT32}, {"u32", prDATA_TYPE_UINT32}};
  for (const auto& n : names)
    if (name == n.name) return n.type;
  return 0;
}

// "(0xd01c):(readwrite) (type=0x4) Enumeration [...]"
bool ParseOldLine(const std::string& line, WORD& code, PropertyShape& shape) {
  // Each "(0x" is tried in turn, and the first one followed by exactly four hex digits and "):("
  // decides the line. For the example, code becomes 0xD01C, writable is true, the type is 4 and
  // the form is enumeration.
  size_t at = line.find("(0x");
  while (at != std::string::npos) {
    size_t pos = at + 3;
    DWORD value = 0;
    if (ReadHex(line, pos, 4, true, value) && Follows(line, pos, "):(")) {
      pos += 3;
      // Both access words are ten characters long, including the closing parenthesis.
      if (Follows(line, pos, "readwrite)")) shape.writable = true, pos += 10;
      else if (Follows(line, pos, "read only)")) shape.writable = false, pos += 10;
      else return false;
      if (!Follows(line, pos, " (type=0x")) return false;
      pos += 9;
      DWORD type = 0;
      // The type may have one to four hex digits and must be closed by ')'.
      if (!ReadHex(line, pos, 4, false, type) || !Follows(line, pos, ")")) return false;
      code = WORD(value);
      shape.dataType = WORD(type);
      shape.form = FormAfter(line, pos + 1);
      return true;
    }
    at = line.find("(0x", at + 1);
  }
  return false;
}

// "ISO Speed                 (d01c rw u16): Enumeration [...]"
bool ParseNewLine(const std::string& line, WORD& code, PropertyShape& shape) {
  size_t at = line.find('(');
  while (at != std::string::npos) {
    size_t pos = at + 1;
    DWORD value = 0;
    // For the example, pos moves past "d01c", then onto "rw ", then onto "u16". The type name runs
    // up to "):" with trailing spaces removed, and it may be at most eight characters.
    if (ReadHex(line, pos, 4, true, value) && Follows(line, pos, " r")) {
      pos += 1;
      if (Follows(line, pos, "rw ")) shape.writable = true;
      else if (Follows(line, pos, "ro ")) shape.writable = false;
      else return false;
      pos += 3;
      size_t end = line.find("):", pos);
      if (end == std::string::npos || end - pos > 8) return false;
      std::string name = line.substr(pos, end - pos);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      code = WORD(value);
      shape.dataType = TypeFromName(name);
      shape.form = FormAfter(line, end + 2);
      return true;
    }
    at = line.find('(', at + 1);
  }
  return false;
}

template <typename F>
void ForEachLine(const std::string& text, F f) {
  // Calls f for each newline-separated line. The last line needs no newline, and a line cut at the
  // text limit is still passed.
  size_t limit = std::min(text.size(), kMaxText);
  for (size_t start = 0; start < limit;) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos || end > limit) end = limit;
    if (end - start <= kMaxLine) f(text.substr(start, end - start));
    start = end + 1;
  }
}

bool Signed(WORD type) { return type == prDATA_TYPE_INT8 || type == prDATA_TYPE_INT16 || type == prDATA_TYPE_INT32; }

// Strict decimal: optional minus, 1 to 20 digits, nothing else.
bool ParseDecimal(const std::string& text, int64_t& out) {
  size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && text[pos] == '-') negative = true, ++pos;
  if (pos == text.size() || text.size() - pos > 19) return false;
  int64_t value = 0;
  for (; pos < text.size(); ++pos) {
    if (text[pos] < '0' || text[pos] > '9') return false;
    value = value * 10 + (text[pos] - '0');
  }
  out = negative ? -value : value;
  return true;
}

// Checks whether v lies in the range of the data type. Unknown types fit nothing.
bool Fits(WORD type, int64_t v) {
  switch (type) {
    case prDATA_TYPE_INT8: return v >= INT8_MIN && v <= INT8_MAX;
    case prDATA_TYPE_UINT8: return v >= 0 && v <= UINT8_MAX;
    case prDATA_TYPE_INT16: return v >= INT16_MIN && v <= INT16_MAX;
    case prDATA_TYPE_UINT16: return v >= 0 && v <= UINT16_MAX;
    case prDATA_TYPE_INT32: return v >= INT32_MIN && v <= INT32_MAX;
    case prDATA_TYPE_UINT32: return v >= 0 && v <= int64_t(UINT32_MAX);
    default: return false;
  }
}

// Writes the low width bytes of v, least significant first. A negative value keeps its
// two's-complement bytes, so -1 at width 2 gives FF FF.
void PutLe(std::vector<BYTE>& out, DWORD width, int64_t v) {
  uint64_t u = static_cast<uint64_t>(v);
  for (DWORD i = 0; i < width; ++i) out.push_back(BYTE(u >> (8 * i)));
}

bool PutText(std::vector<BYTE>& out, WORD type, const std::string& text) {
  int64_t v = 0;
  if (!ParseDecimal(text, v) || !Fits(type, v)) return false;
  PutLe(out, TypeWidth(type), v);
  return true;
}

bool PutFloat(std::vector<BYTE>& out, WORD type, float f) {
  // Only finite whole numbers are accepted. The 2^32 bound keeps the cast to int64_t in range
  // before Fits checks the type. For example, 2.5 is refused, and 300.0 fails for an 8-bit type.
  if (!std::isfinite(f) || f != std::floor(f) || std::fabs(f) > 4294967296.0f) return false;
  int64_t v = static_cast<int64_t>(f);
  if (!Fits(type, v)) return false;
  PutLe(out, TypeWidth(type), v);
  return true;
}

void Put8(std::vector<BYTE>& b, DWORD v) { b.push_back(BYTE(v)); }
void Put16(std::vector<BYTE>& b, DWORD v) { PutLe(b, 2, v); }
void Put32(std::vector<BYTE>& b, DWORD v) { PutLe(b, 4, v); }

void PutString(std::vector<BYTE>& b, const std::string& s) {
  // PTP strings are UCS-2 with a count byte; bytes beyond ASCII become '?', longer text is cut.
  size_t n = std::min<size_t>(s.size(), 254);
  // The count includes the terminating zero. So "EOS" is written as the byte 4, three 16-bit
  // characters and a 16-bit zero, while an empty string is a single zero byte.
  if (n == 0) return Put8(b, 0);
  Put8(b, DWORD(n + 1));
  for (size_t i = 0; i < n; ++i) Put16(b, static_cast<unsigned char>(s[i]) < 0x80 ? DWORD(s[i]) : DWORD('?'));
  Put16(b, 0);
}

// Writes a 32-bit element count, followed by each code as 16 bits.
void PutArray(std::vector<BYTE>& b, const std::vector<WORD>& codes) {
  Put32(b, DWORD(codes.size()));
  for (WORD c : codes) Put16(b, c);
}

}  // namespace

std::map<WORD, PropertyShape> ParseSummaryProperties(const std::string& text) {
  std::map<WORD, PropertyShape> shapes;
  ForEachLine(text, [&](const std::string& line) {
    WORD code = 0;
    PropertyShape shape;
    // The old layout is tried first. A later line for the same code replaces the earlier shape.
    if (ParseOldLine(line, code, shape) || ParseNewLine(line, code, shape)) shapes[code] = shape;
  });
  return shapes;
}

CameraIdentity ParseSummaryIdentity(const std::string& text) {
  CameraIdentity id;
  // JPEG is always listed first. CRW is added at most once, because the size check stops repeats.
  id.captureFormats.push_back(prPTP_FORMAT_JPEG);
  ForEachLine(text, [&](const std::string& line) {
    // The formats line is the only place raw capture shows; its label may be translated.
    if (line.find("JPEG") != std::string::npos && line.find("CRW") != std::string::npos &&
        id.captureFormats.size() == 1)
      id.captureFormats.push_back(prPTP_FORMAT_CRW);
  });
  return id;
}

bool PropertyCodeOfName(const char* name, WORD& code) {
  // The name must be exactly four hex digits; for example, "d01c" gives 0xD01C.
  if (!name || std::strlen(name) != 4) return false;
  std::string text(name);
  size_t pos = 0;
  DWORD value = 0;
  if (!ReadHex(text, pos, 4, true, value)) return false;
  code = WORD(value);
  return true;
}

bool KnownPropertyShape(WORD code, PropertyShape& shape) {
  // The PowerShot properties as the cameras describe them.
  static const struct {
    WORD code, type;
    BYTE form;
  } known[] = {
      {0xD002, prDATA_TYPE_UINT16, prFORM_ENUM},  // battery kind
      {0xD003, prDATA_TYPE_UINT32, prFORM_ENUM},  // battery state
      {0xD006, prDATA_TYPE_UINT8, prFORM_ENUM},   // image quality
      {0xD007, prDATA_TYPE_UINT8, prFORM_ENUM},   // file format
      {0xD008, prDATA_TYPE_UINT8, prFORM_ENUM},   // image size
      {0xD00A, prDATA_TYPE_UINT8, prFORM_ENUM},   // flash
      {0xD00B, prDATA_TYPE_UINT8, prFORM_ENUM},   // beep
      {0xD00C, prDATA_TYPE_UINT8, prFORM_ENUM},   // shooting mode
      {0xD00E, prDATA_TYPE_UINT8, prFORM_ENUM},   // drive mode
      {0xD010, prDATA_TYPE_UINT8, prFORM_ENUM},   // metering
      {0xD011, prDATA_TYPE_UINT8, prFORM_ENUM},   // AF distance
      {0xD012, prDATA_TYPE_UINT16, prFORM_ENUM},  // focus point
      {0xD013, prDATA_TYPE_UINT8, prFORM_ENUM},   // white balance
      {0xD01C, prDATA_TYPE_UINT16, prFORM_ENUM},  // ISO
      {0xD01D, prDATA_TYPE_UINT16, prFORM_ENUM},  // Av
      {0xD01E, prDATA_TYPE_UINT16, prFORM_ENUM},  // Tv
      {0xD01F, prDATA_TYPE_UINT8, prFORM_ENUM},   // exposure compensation
      {0xD020, prDATA_TYPE_UINT8, prFORM_ENUM},   // flash compensation
      {0xD02A, prDATA_TYPE_UINT16, prFORM_RANGE},  // zoom
      {0xD036, prDATA_TYPE_UINT8, prFORM_ENUM},   // camera output
      {0xD037, prDATA_TYPE_UINT16, prFORM_NONE},  // shown aperture
      {0xD038, prDATA_TYPE_UINT16, prFORM_NONE},  // widest aperture
      {0xD039, prDATA_TYPE_UINT16, prFORM_NONE},  // digital zoom magnification
      {0xD03B, prDATA_TYPE_UINT16, prFORM_NONE},
      {0xD03C, prDATA_TYPE_UINT16, prFORM_NONE},  // narrowest aperture
      {0xD03D, prDATA_TYPE_UINT16, prFORM_NONE},  // digital zoom start
      {0xD040, prDATA_TYPE_UINT16, prFORM_ENUM},  // photo effect
      {0xD041, prDATA_TYPE_UINT16, prFORM_ENUM},  // AF assist light
      {0xD042, prDATA_TYPE_UINT16, prFORM_ENUM},  // flash output
      {0xD043, prDATA_TYPE_UINT16, prFORM_NONE},  // rotation
      {0xD044, prDATA_TYPE_UINT16, prFORM_ENUM},  // rotation flag
  };
  // Searches the table linearly. Unlisted codes return false and leave shape untouched.
  for (const auto& k : known) {
    if (k.code != code) continue;
    shape.dataType = k.type;
    shape.form = k.form;
    shape.writable = true;  // the widget tells whether it is now
    return true;
  }
  return false;
}

bool CameraEventOfText(const std::string& text, WORD& code, DWORD& parameter) {
  size_t pos = 0;
  DWORD value = 0;
  // "PTP Property d01c changed" becomes a property-changed event with parameter 0xD01C.
  if (text.rfind("PTP Property ", 0) == 0) {
    pos = 13;
    if (!ReadHex(text, pos, 4, true, value) || !Follows(text, pos, " changed")) return false;
    code = prPTP_EVENT_DEVICE_PROP_CHANGED;
    parameter = value;
    return true;
  }
  if (text.rfind("PTP Event ", 0) != 0) return false;
  pos = 10;
  // Other text must be exactly "PTP Event ", four hex digits, ", Param1 " and eight hex digits,
  // with nothing after. Only the five event codes below pass.
  if (!ReadHex(text, pos, 4, true, value) || !Follows(text, pos, ", Param1 ")) return false;
  pos += 9;
  DWORD param = 0;
  if (!ReadHex(text, pos, 8, true, param) || pos != text.size()) return false;
  switch (value) {
    case prPTP_EVENT_DEVICE_PROP_CHANGED:
    case prPTP_EVENT_SHUTDOWN_CF_GATE_OPENED:
    case prPTP_EVENT_CHANGE_BATTERY_STATUS:
    case prPTP_EVENT_ROTATION_ANGLE_CHANGED:
    case prPTP_EVENT_CHANGED_BY_CAM_UI: break;
    default: return false;
  }
  code = WORD(value);
  parameter = param;
  return true;
}

// Gives the byte width of the six integer types, and 0 for any other type, which callers treat as
// unsupported.
DWORD TypeWidth(WORD dataType) {
  switch (dataType) {
    case prDATA_TYPE_INT8:
    case prDATA_TYPE_UINT8: return 1;
    case prDATA_TYPE_INT16:
    case prDATA_TYPE_UINT16: return 2;
    case prDATA_TYPE_INT32:
    case prDATA_TYPE_UINT32: return 4;
    default: return 0;
  }
}

bool TextToValue(WORD dataType, const std::string& text, std::vector<BYTE>& value) {
  value.clear();
  // Fails for unsupported types, text that is not strict decimal, or values outside the type's
  // range. The vector is emptied first either way.
  return TypeWidth(dataType) && PutText(value, dataType, text);
}

bool ValueToText(WORD dataType, const void* data, DWORD size, std::string& text) {
  DWORD width = TypeWidth(dataType);
  if (!width || size != width || !data) return false;
  const BYTE* b = static_cast<const BYTE*>(data);
  uint64_t u = 0;
  // Bytes are read least significant first, and size must equal the type's width exactly.
  for (DWORD i = 0; i < width; ++i) u |= uint64_t(b[i]) << (8 * i);
  int64_t v = static_cast<int64_t>(u);
  // Signed types are sign-extended from their top bit. For example, an 8-bit signed byte FF reads
  // as 255, has bit 7 set, and becomes 255 - 256 = -1.
  if (Signed(dataType) && (u >> (8 * width - 1)) & 1) v -= int64_t(1) << (8 * width);
  text = std::to_string(v);
  return true;
}

// Builds the description as code, type, a get/set byte, the default and current values, a form
// byte and the form's data. Any value that does not parse or fit fails the whole description.
bool DescribeProperty(WORD code, const PropertyShape& shape, const WidgetView& w, std::vector<BYTE>& desc) {
  desc.clear();
  WORD type = shape.dataType;
  if (!TypeWidth(type) || w.choices.size() > kMaxChoices) return false;
  Put16(desc, code);
  Put16(desc, type);
  // The property is marked settable only if both the shape and the widget allow it.
  Put8(desc, shape.writable && !w.readOnly ? 1 : 0);
  // The camera's factory default is not told by libgphoto2: the current value stands in.
  for (int twice = 0; twice < 2; ++twice) {
    // Range widgets carry float values, while other widgets give their current text.
    bool ok = w.kind == WidgetView::kRange ? PutFloat(desc, type, w.value) : PutText(desc, type, w.current);
    if (!ok) return false;
  }
  if (w.kind == WidgetView::kRange) {
    Put8(desc, prFORM_RANGE);
    // Range data is the minimum, maximum and step, each written in the property's type.
    return PutFloat(desc, type, w.minimum) && PutFloat(desc, type, w.maximum) && PutFloat(desc, type, w.step);
  }
  if (w.kind == WidgetView::kMenu) {
    // A short range comes from libgphoto2 as a menu of each step: it stays a range here.
    if (shape.form == prFORM_RANGE && !w.choices.empty()) {
      int64_t first = 0, second = 0, last = 0;
      if (!ParseDecimal(w.choices.front(), first) || !ParseDecimal(w.choices.back(), last)) return false;
      if (w.choices.size() > 1 && !ParseDecimal(w.choices[1], second)) return false;
      // For example, choices "10", "20", "30" give a step of 10, each choice must equal 10 + 10*i,
      // and a range from 10 to 30 with step 10 is written. A single choice gives a step of 1, and
      // any uneven gap fails.
      int64_t step = w.choices.size() > 1 ? second - first : 1;
      for (size_t i = 0; i < w.choices.size(); ++i) {
        int64_t v = 0;
        if (!ParseDecimal(w.choices[i], v) || v != first + step * int64_t(i)) return false;
      }
      Put8(desc, prFORM_RANGE);
      return PutText(desc, type, w.choices.front()) && PutText(desc, type, w.choices.back()) &&
             PutText(desc, type, std::to_string(step));
    }
    // Other menus become an enumeration: a 16-bit count, then each choice, which must be decimal
    // and fit the type.
    Put8(desc, prFORM_ENUM);
    Put16(desc, DWORD(w.choices.size()));
    for (const std::string& choice : w.choices)
      if (!PutText(desc, type, choice)) return false;
    return true;
  }
  // Other widget kinds have no form data.
  Put8(desc, prFORM_NONE);
  return true;
}

std::vector<BYTE> DeviceInfoDataset(const CameraIdentity& id, const std::vector<WORD>& operations,
                                    const std::vector<WORD>& properties) {
  std::vector<BYTE> b;
  // Fields follow the PTP DeviceInfo order: standard version, vendor extension id and version, an
  // empty extension description, and functional mode 0. Then come the supported operations,
  // events, properties, capture formats and image formats, and finally the four identity strings.
  Put16(b, 100);
  Put32(b, 11);  // the vendor extension of these cameras
  Put16(b, 100);
  PutString(b, "");
  Put16(b, 0);
  PutArray(b, operations);
  // The supported events are a fixed list and are not read from the camera.
  PutArray(b, {prPTP_EVENT_FULL_VIEW_RELEASED, prPTP_EVENT_THUMBNAIL_RELEASED, prPTP_EVENT_CAMERA_RELEASE_ON,
               prPTP_EVENT_SHUTDOWN});
  PutArray(b, properties);
  PutArray(b, id.captureFormats);
  PutArray(b, {prPTP_FORMAT_JPEG});
  PutString(b, id.manufacturer);
  PutString(b, id.model);
  PutString(b, id.version);
  PutString(b, id.serial);
  return b;
}

}  // namespace tavgp
