/*
 * Writes and reads the print-layout file: an XML description of the layout, then a binary tail
 * holding a thumbnail and the four layer images named in kLayoutLayerFiles. BuildPrintLayoutFile
 * turns a model and the images folder into bytes, and ExportPrintLayout writes them to disk.
 * ParsePrintLayoutFile turns bytes into a PrintLayoutFileContents without touching the model or
 * the disk. ImportPrintLayout then checks those contents against the current printer, moves them
 * onto its page and applies them. The marker byte separates the text from the tail, and the byte
 * after it picks the tail's form; every user message goes through Ask, so a hook can answer
 * instead of a real box.
 */
#include "printlayout/PrintLayoutFile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/user/messagebox.h"
#include "platform/user/winmsg.h"
#include "platform/win32/files.h"
#include "printlayout/PrinterMargins.h"
#include "support/LogFontHex.h"
#include "support/ProgramGlobals.h"
#include "support/XmlDocument.h"
#include "support/XmlNode.h"

// This order is the order of the layer lengths and layer bytes in the tail, and the index used by
// LayerPath, layers[] and layerRead[], so reordering it changes how every existing file is read.
const char* const kLayoutLayerFiles[4] = {"header.jpg", "footer.jpg", "background.jpg", "overlay.png"};

namespace {

// Ends the XML text: the reader splits the file at the first byte with this value, so the writer
// puts it straight after the serialized XML.
const BYTE kMarker = 0xE5;
// Follows the marker in tails that carry a thumbnail length; a second marker byte there instead
// means the older tail, which has only the four layer lengths and no thumbnail.
const BYTE kCurrentForm = 0x5E;

// Saturates rather than wraps: 3000000000 becomes INT_MAX and -3000000000 becomes INT_MIN.
int ClampToInt(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

// Converts degrees to the whole tenths the file stores, truncated toward zero: 12.55 becomes 125
// and -0.07 becomes 0.
int TenthsOf(double degrees) {
  const double tenths = degrees * 10.0;
  // Only NaN compares unequal to itself, so a NaN angle is stored as 0 instead of reaching the
  // conversion.
  if (!(tenths == tenths)) return 0;
  // The double is clamped into the int range before it is converted, because converting an
  // out-of-range double to an integer is undefined; infinities therefore become INT_MIN or
  // INT_MAX.
  return ClampToInt(static_cast<long long>(std::clamp(tenths, -2147483648.0, 2147483647.0)));
}

// Maps a layer index from 0 to 3 to its file inside the folder, joined with a forward slash:
// folder "imgs" and layer 2 give "imgs/background.jpg".
CString LayerPath(const char* folder, int layer) { return CString(folder) + "/" + kLayoutLayerFiles[layer]; }

// Returns the button the user chose, such as IDYES or IDOK. The answer comes from the hook when
// one is set, and otherwise from an ownerless system box with the application's caption.
int Ask(const PrintLayoutFileHooks& hooks, const char* text, UINT type) {
  if (hooks.messageBox) return hooks.messageBox(text, type);
  return ::MessageBoxA(nullptr, text, "Tavorin", type);
}

// Runs an optional hook; an empty std::function is skipped instead of throwing bad_function_call.
void Call(const std::function<void()>& hook) {
  if (hook) hook();
}

// Frees the tree whatever way the caller leaves.
struct TreeOwner {
  // Set once the tree exists; it stays null when creating or loading fails, so the destructor then
  // has nothing to free.
  XmlNode* root = nullptr;
  // Destroy releases the node's contents before the root node itself is deleted.
  ~TreeOwner() {
    if (root) {
      root->Destroy();
      delete root;
    }
  }
};

// Appends the length as four bytes, least significant first: 300 gives 2C 01 00 00. Callers reject
// sizes above 0xFFFFFFFF first, since the cast keeps only the low 32 bits.
void PutLength(std::vector<BYTE>& bytes, size_t length) {
  const uint32_t value = static_cast<uint32_t>(length);
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// Reads the little-endian lengths at `offset`; false when the file ends first.
bool TakeLength(const BYTE* data, size_t size, size_t& offset, uint32_t& length) {
  // Written as size - offset so that the test cannot overflow. It needs offset <= size, which the
  // parser keeps by reading the form byte only while offset < size.
  if (size - offset < 4) return false;
  length = uint32_t(data[offset]) | uint32_t(data[offset + 1]) << 8 | uint32_t(data[offset + 2]) << 16 |
           uint32_t(data[offset + 3]) << 24;
  // Moves past the four bytes only on success, so a failed read leaves offset where it was.
  offset += 4;
  return true;
}

// Returns null when the attribute is absent. ParseLayoutInt turns that null into 0, which is how
// optional attributes default to zero.
const char* AttributeText(const XmlNode* node, const char* name) {
  const XmlAttribute* attribute = node->FindAttribute(name);
  return attribute ? attribute->m_value.GetString() : nullptr;
}

// Leaves value untouched when the child element is missing, so the caller's current value acts as
// the default. A child with no digits still yields 0 and returns true.
bool ChildInt(const XmlNode* node, const char* name, int& value) {
  const XmlNode* child = node->FindChild(name);
  if (!child) return false;
  value = ParseLayoutInt(child->GetText());
  return true;
}

}  // namespace

int ParseLayoutInt(const char* text) {
  if (!text) return 0;
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  // Takes at most one sign: '-' sets negative, and the pointer moves past either sign.
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    value = value * 10 + (*text - '0');
    if (value > 1LL + INT_MAX) value = 1LL + INT_MAX;  // clamped below, never overflowing
  }
  // The magnitude is capped at INT_MAX + 1, so "-2147483648" reaches INT_MIN exactly while
  // "2147483648" or more clamps to INT_MAX. Parsing stops at the first non-digit, so "  -42px"
  // gives -42 and "abc" gives 0.
  return ClampToInt(negative ? -value : value);
}

CString WithPrintLayoutExtension(const char* path) {
  CString result(path);
  const int length = result.GetLength();
  // Compares the last five characters without regard to case, so "a.PBLT" is kept and "a.pbl"
  // becomes "a.pbl.pblt"; a path shorter than five characters always gets the extension.
  if (length < 5 || result.Right(5).CompareNoCase(".pblt") != 0) result += ".pblt";
  return result;
}

BOOL BuildPrintLayoutFile(const PrintLayoutModel& model, const char* imagesFolder, const std::vector<BYTE>& thumbnail,
                          std::vector<BYTE>& bytes) {
  // The layers first, so that the lengths written are those of the bytes that follow them.
  std::vector<BYTE> layers[4];
  for (int i = 0; i < 4; ++i) {
    const CString path = LayerPath(imagesFolder, i);
    // A layer file that is missing, or that cannot be read, is written with length 0, which the
    // reader treats as no image for that layer.
    if (PathFileExistsA(path) && !ReadWholeFile(path, layers[i])) layers[i].clear();
    // The tail stores each length in 32 bits, so a larger layer or thumbnail makes the build fail
    // instead of writing a cut-down length.
    if (layers[i].size() > 0xFFFFFFFFu) return FALSE;
  }
  if (thumbnail.size() > 0xFFFFFFFFu) return FALSE;

  int dpiX, dpiY, width, height;
  // The page size and resolution are taken from the current printer, not from the model; on import
  // the reader compares the resolution against its own printer.
  GetPrinterPageInfo(dpiX, dpiY, width, height);
  // TreeOwner frees the whole XML tree whichever way the function returns.
  TreeOwner tree;
  tree.root = new XmlNode(nullptr, "morvane_systems_photobooth");
  tree.root->AddAttribute("build_date", "Dec 21 2016");
  tree.root->AddAttribute("version", g_strProgramVersion);
  tree.root->AddAttribute("application", "Tavorin");
  XmlNode* layout = tree.root->AddElement("photobooth_print_layout", nullptr);
  XmlNode* printer = layout->AddElement("printer_settings", nullptr);
  // Every numeric attribute goes through ClampToInt, so a 64-bit value fits the %d format.
  auto attribute = [](XmlNode* node, const char* name, long long value) {
    CString text;
    text.Format("%d", ClampToInt(value));
    node->AddAttribute(name, text);
  };
  attribute(printer, "aspect_ratio_width", model.aspectWidth);
  attribute(printer, "aspect_ratio_height", model.aspectHeight);
  attribute(printer, "width", width);
  attribute(printer, "height", height);
  attribute(printer, "x_dpi", dpiX);
  attribute(printer, "y_dpi", dpiY);
  attribute(printer, "left_margin", model.leftMargin);
  attribute(printer, "top_margin", model.topMargin);
  attribute(printer, "right_margin", model.rightMargin);
  attribute(printer, "bottom_margin", model.bottomMargin);
  attribute(printer, "background_color", static_cast<int>(model.background));
  for (int i = 0; i < kLayoutCaptionCount; ++i) {
    const PhotoboothCaption& caption = model.captions[i];
    // Disabled captions are not written at all, so a reader keeps its defaults for them.
    if (!caption.m_nEnable) continue;
    CString name;
    name.Format("photoboothCaption%d", i + 1);
    XmlNode* node = layout->AddElement(name, nullptr);
    node->AddIntElement("Enable", 1);
    node->AddIntElement("Colour", static_cast<int>(caption.m_colour));
    node->AddElement("Font", LogFontToHex(caption.m_font));
    node->AddElement("Text", caption.m_strText);
    node->AddIntElement("Left", caption.m_nLeft);
    node->AddIntElement("Top", caption.m_nTop);
    node->AddIntElement("MaxNumberOfLines", caption.m_nMaxNumberOfLines);
    node->AddIntElement("MaxLineWidthInPixels", caption.m_nMaxLineWidth);
    node->AddIntElement("Angle", TenthsOf(caption.m_dAngle));
    node->AddIntElement("Alignment", caption.m_nAlignment);
  }
  for (int i = 0; i < kLayoutBoxCount; ++i) {
    const LayoutEditBox& box = model.boxes[i];
    // The box whose image is one past the photo count shows the QR code. Any other box is written
    // only when its image is a photo number from 1 to kMaxLayoutPhotos.
    const bool qr = box.image == model.photos + 1;
    if (!qr && (box.image < 1 || box.image > kMaxLayoutPhotos)) continue;
    CString name;
    name.Format("PhotoboothCustomLayout%d", i + 1);
    XmlNode* node = layout->AddElement(name, nullptr);
    attribute(node, "left", box.left);
    attribute(node, "top", box.top);
    attribute(node, "width", box.width);
    attribute(node, "height", box.height);
    // Any image above the photo count is written as -1, the file's QR-code value, so the file does
    // not depend on how many photos this layout has. For example, with 3 photos, image 4 is stored
    // as -1 and read back as photos + 1.
    attribute(node, "image", box.image > model.photos ? -1 : box.image);
    attribute(node, "rotation", TenthsOf(box.rotation));
  }
  CString xml;
  // Serialize writes the tree from depth 0; the XML declaration is added below as raw bytes ahead
  // of it.
  tree.root->Serialize(xml, 0);

  static const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  bytes.assign(kDeclaration, kDeclaration + sizeof(kDeclaration) - 1);
  bytes.insert(bytes.end(), xml.GetString(), xml.GetString() + xml.GetLength());
  // After the text come the marker, the form byte, the thumbnail length and the four layer
  // lengths. Then follow the thumbnail bytes and the layer bytes in the same order, so every
  // length precedes any data.
  bytes.push_back(kMarker);
  bytes.push_back(kCurrentForm);
  PutLength(bytes, thumbnail.size());
  for (const std::vector<BYTE>& layer : layers) PutLength(bytes, layer.size());
  bytes.insert(bytes.end(), thumbnail.begin(), thumbnail.end());
  for (const std::vector<BYTE>& layer : layers) bytes.insert(bytes.end(), layer.begin(), layer.end());
  return TRUE;
}

BOOL ExportPrintLayout(const char* path, const PrintLayoutModel& model, const char* imagesFolder,
                       const std::vector<BYTE>& thumbnail, const PrintLayoutFileHooks& hooks) {
  std::vector<BYTE> bytes;
  // A failed build and a failed write give the same message; WriteFileReplacing receives the whole
  // buffer in one call.
  if (!BuildPrintLayoutFile(model, imagesFolder, thumbnail, bytes) ||
      !WriteFileReplacing(path, bytes.data(), bytes.size())) {
    Ask(hooks, CString("Error writing file: ") + path, MB_OK | MB_ICONERROR);
    return FALSE;
  }
  return TRUE;
}

BOOL ParsePrintLayoutFile(const BYTE* data, size_t size, PrintLayoutFileContents& contents, CString& error,
                          const char* path) {
  // Every structural failure of the tail or of the XML reports this one message naming the path.
  const CString damaged = CString("Error reading file: ") + path;
  // The text runs up to the first marker byte; the binary tail follows it. An empty file has
  // no bytes to search.
  const BYTE* marker = size ? static_cast<const BYTE*>(std::memchr(data, kMarker, size)) : nullptr;
  // Without a marker, the whole buffer is text and no tail is read.
  const size_t textLength = marker ? static_cast<size_t>(marker - data) : size;
  // A tail that is cut or damaged anywhere, even right after its marker, is a damaged file:
  // nothing of it is taken, so that no layer image is replaced by part of one, or deleted for
  // want of one.
  contents.hasTail = marker != nullptr;
  if (marker) {
    // offset now points at the form byte just after the marker.
    size_t offset = textLength + 1;
    // A form byte other than these two, or none at all, leaves haveLengths false, and the file is
    // refused as damaged.
    const bool current = offset < size && data[offset] == kCurrentForm;
    const bool legacy = offset < size && data[offset] == kMarker;
    ++offset;
    uint32_t thumbnailLength = 0, lengths[4] = {};
    bool haveLengths = current || legacy;
    // The current form stores the thumbnail length first; the legacy form goes straight to the
    // layer lengths and leaves thumbnailLength at 0.
    if (current) haveLengths = TakeLength(data, size, offset, thumbnailLength);
    for (int i = 0; i < 4 && haveLengths; ++i) haveLengths = TakeLength(data, size, offset, lengths[i]);
    // The thumbnail is only skipped, never copied: it must fit in what remains of the file, and
    // offset then moves past it.
    if (!haveLengths || size - offset < thumbnailLength) {
      error = damaged;
      return FALSE;
    }
    offset += thumbnailLength;
    for (int i = 0; i < 4; ++i) {
      // A zero length leaves layerRead false, which import treats as a layer whose file should be
      // deleted.
      if (!lengths[i]) continue;
      // A length past the end of the file is never allocated.
      if (size - offset < lengths[i]) {
        error = damaged;
        return FALSE;
      }
      // Copies only after the bounds test above, so layers[i] holds exactly lengths[i] bytes.
      contents.layers[i].assign(data + offset, data + offset + lengths[i]);
      contents.layerRead[i] = true;
      offset += lengths[i];
    }
  }

  // The XML is parsed only from the bytes before the marker, so the binary tail never reaches the
  // parser.
  TreeOwner tree;
  CString parseError;
  tree.root = XmlDocument::LoadBuffer(reinterpret_cast<const char*>(data), textLength, nullptr, &parseError);
  // A text that does not parse to its end is refused whole, even when its first part reads.
  if (!tree.root || !parseError.IsEmpty()) {
    error = damaged;
    return FALSE;
  }
  // The root element may sit anywhere in the tree, but the layout must be its direct child and the
  // printer settings a direct child of the layout.
  XmlNode* root = tree.root->FindDescendant("morvane_systems_photobooth");
  if (!root) {
    error = "Can't find <morvane_systems_photobooth> tag, file may not be photobooth print layout file";
    return FALSE;
  }
  XmlNode* layout = root->FindChild("photobooth_print_layout");
  if (!layout) {
    error = "Can't find <photobooth_print_layout> tag, file may not be photobooth print layout file";
    return FALSE;
  }
  XmlNode* printer = layout->FindChild("printer_settings");
  if (!printer) {
    error = "Can't find <printer_settings> tag, file may not be photobooth print layout file";
    return FALSE;
  }
  struct Required {
    const char* name;
    int* value;
  };
  int background = 0;
  // Each required attribute is parsed into the contents field it points at. The first missing one
  // stops parsing, with its name in the message.
  const Required required[] = {{"x_dpi", &contents.xDpi},           {"y_dpi", &contents.yDpi},
                               {"width", &contents.width},          {"height", &contents.height},
                               {"top_margin", &contents.topMargin}, {"left_margin", &contents.leftMargin}};
  for (const Required& item : required) {
    const char* text = AttributeText(printer, item.name);
    if (!text) {
      error.Format("Can't find %s attribute", item.name);
      return FALSE;
    }
    *item.value = ParseLayoutInt(text);
  }
  const char* right = AttributeText(printer, "right_margin");
  // A missing right or bottom margin mirrors the left or top one: left_margin 40 on its own gives
  // a right margin of 40.
  contents.rightMargin = right ? ParseLayoutInt(right) : contents.leftMargin;
  const char* bottom = AttributeText(printer, "bottom_margin");
  contents.bottomMargin = bottom ? ParseLayoutInt(bottom) : contents.topMargin;
  const char* colour = AttributeText(printer, "background_color");
  if (!colour) {
    error = "Can't find background_color attribute";
    return FALSE;
  }
  background = ParseLayoutInt(colour);
  contents.background = static_cast<COLORREF>(background);
  // Optional values: a missing aspect ratio parses from null to 0, which import takes as no ratio
  // to compare.
  contents.aspectWidth = ParseLayoutInt(AttributeText(printer, "aspect_ratio_width"));
  contents.aspectHeight = ParseLayoutInt(AttributeText(printer, "aspect_ratio_height"));

  for (int i = 0; i < kLayoutCaptionCount; ++i) {
    PhotoboothCaption& caption = contents.captions[i];
    CString name;
    name.Format("photoboothCaption%d", i + 1);
    const XmlNode* node = layout->FindChild(name);
    if (!node) continue;
    // Marks the caption element as found even when it turns out to be disabled.
    contents.captionPresent[i] = true;
    int value = 0;
    // Without an Enable child, the caption keeps the default held in contents. A disabled caption
    // skips all of its other children.
    if (ChildInt(node, "Enable", value)) caption.m_nEnable = value != 0;
    if (!caption.m_nEnable) continue;
    if (ChildInt(node, "Colour", value)) caption.m_colour = static_cast<COLORREF>(value);
    if (const XmlNode* font = node->FindChild("Font")) HexToLogFont(font->GetText(), caption.m_font);
    if (const XmlNode* text = node->FindChild("Text")) {
      caption.m_strText = text->GetText();
      // Each carriage return in the text becomes CR LF, so "a\rb" becomes "a\r\nb".
      caption.m_strText.Replace("\r", "\r\n");
    }
    ChildInt(node, "Left", caption.m_nLeft);
    ChildInt(node, "Top", caption.m_nTop);
    if (ChildInt(node, "MaxNumberOfLines", caption.m_nMaxNumberOfLines))
      caption.m_nMaxNumberOfLines = ClampCaptionLines(caption.m_nMaxNumberOfLines);
    ChildInt(node, "MaxLineWidthInPixels", caption.m_nMaxLineWidth);
    // Converts tenths back to degrees: 125 becomes 12.5.
    if (ChildInt(node, "Angle", value)) caption.m_dAngle = value / 10.0;
    // Alignment wins when present. Otherwise a non-zero Center gives 1 and a zero Center gives 0,
    // and with neither the default stays.
    if (!ChildInt(node, "Alignment", caption.m_nAlignment) && ChildInt(node, "Center", value))
      caption.m_nAlignment = value != 0 ? 1 : 0;
  }

  for (int i = 0; i < kLayoutBoxCount; ++i) {
    LayoutEditBox& box = contents.boxes[i];
    CString name;
    name.Format("PhotoboothCustomLayout%d", i + 1);
    const XmlNode* node = layout->FindChild(name);
    if (!node) continue;
    // An image outside -1 to kMaxLayoutPhotos is recorded and set to 0. Import refuses the file on
    // that flag later rather than here.
    if (const char* image = AttributeText(node, "image")) {
      box.image = ParseLayoutInt(image);
      if (box.image < -1 || box.image > kMaxLayoutPhotos) {
        contents.boxImageOutOfRange = true;
        box.image = 0;
      }
      // photos becomes the highest image number seen, so a layout using images 1, 2 and 3 counts 3
      // photos; -1 and 0 never raise it.
      contents.photos = std::max(contents.photos, box.image);
    }
    box.left = ParseLayoutInt(AttributeText(node, "left"));
    box.top = ParseLayoutInt(AttributeText(node, "top"));
    box.width = ParseLayoutInt(AttributeText(node, "width"));
    box.height = ParseLayoutInt(AttributeText(node, "height"));
    // Rotation is stored in tenths, like caption angles; a missing attribute gives 0.
    box.rotation = ParseLayoutInt(AttributeText(node, "rotation")) / 10.0;
  }
  return TRUE;
}

BOOL ImportPrintLayout(const char* path, PrintLayoutModel& model, const char* imagesFolder,
                       const PrintLayoutFileHooks& hooks) {
  std::vector<BYTE> data;
  // A missing file and a failed read share one message.
  if (!PathFileExistsA(path) || !ReadWholeFile(path, data)) {
    Ask(hooks, "ERROR reading file", MB_OK | MB_ICONERROR);
    return FALSE;
  }
  PrintLayoutFileContents file;
  CString error;
  if (!ParsePrintLayoutFile(data.data(), data.size(), file, error, path)) {
    Ask(hooks, error, MB_OK | MB_ICONERROR);
    return FALSE;
  }

  // The ratios are compared only when the file gives both parts, they differ from ours, and our
  // height is non-zero to divide by.
  if (file.aspectWidth >= 1 && file.aspectHeight >= 1 &&
      !(file.aspectWidth == model.aspectWidth && file.aspectHeight == model.aspectHeight) && model.aspectHeight) {
    const double ours = double(model.aspectWidth) / model.aspectHeight;
    const double theirs = double(file.aspectWidth) / file.aspectHeight;
    // Ratios within 0.01 of each other count as equal. 3:2 (1.5) against 4:3 (about 1.333) differs
    // by 0.167, so the user is asked, and any answer but Yes stops the import.
    if (std::fabs(ours - theirs) > 0.01 &&
        Ask(hooks,
            "Aspect ratio doesn't match. Importing this template may result in photos being cropped.\n\n"
            "Do you wish to continue importing this template?",
            MB_YESNO | MB_ICONQUESTION) != IDYES)
      return FALSE;
  }

  // A square page on either side never flips. Otherwise the printer is turned when the file's page
  // is portrait and ours landscape, or the reverse.
  const bool pageWide = model.pageWidth > model.pageHeight, pageTall = model.pageHeight > model.pageWidth;
  if ((pageWide && file.height > file.width) || (pageTall && file.width > file.height)) {
    // Toggles between the orientation values 1 and 2. It then reads the turned page's size and
    // margins into the model, so the centring below uses them.
    SetPrinterOrientation(GetPrinterOrientation() == 2 ? 1 : 2);
    GetPrinterPageInfo(model.dpiX, model.dpiY, model.pageWidth, model.pageHeight);
    GetPrinterMargins(model.leftMargin, model.topMargin, model.rightMargin, model.bottomMargin);
    Call(hooks.pageChanged);
  }

  // Centre the file's printable area on ours.
  const long long shiftX = (static_cast<long long>(model.leftMargin) + model.pageWidth - model.rightMargin) / 2 -
                           (static_cast<long long>(file.leftMargin) + file.width - file.rightMargin) / 2;
  // Each shift is the difference between the two printable-area centres, computed in 64 bits so
  // that page sizes plus margins cannot overflow. For example, our width 1800 with margins 30 and
  // 30 has centre 900, a file width 1200 without margins has centre 600, so everything moves 300
  // right.
  const long long shiftY = (static_cast<long long>(model.topMargin) + model.pageHeight - model.bottomMargin) / 2 -
                           (static_cast<long long>(file.topMargin) + file.height - file.bottomMargin) / 2;
  // Only enabled captions are moved, whereas every box is; all results are clamped to the int
  // range.
  for (PhotoboothCaption& caption : file.captions) {
    if (!caption.m_nEnable) continue;
    caption.m_nLeft = ClampToInt(caption.m_nLeft + shiftX);
    caption.m_nTop = ClampToInt(caption.m_nTop + shiftY);
  }
  for (LayoutEditBox& box : file.boxes) {
    box.left = ClampToInt(box.left + shiftX);
    box.top = ClampToInt(box.top + shiftY);
  }
  // Checked after the shifts, but before any file is written or the model is changed.
  if (file.boxImageOutOfRange) {
    Ask(hooks, "ERROR image index out of range", MB_OK | MB_ICONERROR);
    return FALSE;
  }

  int printerDpiX, printerDpiY;
  GetPrinterResolution(printerDpiX, printerDpiY);
  // Unequal horizontal and vertical resolutions are refused outright, so only xDpi needs comparing
  // with the printer.
  if (file.xDpi != file.yDpi) {
    Ask(hooks, "ERROR: Horizontal and vertical resolutions are not the same", MB_OK | MB_ICONERROR);
    return FALSE;
  }
  // A difference of one DPI is allowed: a 300 DPI layout loads on a 301 DPI printer but not on a
  // 302 DPI one.
  if (std::llabs(static_cast<long long>(file.xDpi) - printerDpiX) > 1) {
    CString text;
    text.Format("ERROR: layout resolution (%d DPI) does not match printer resolution (%d DPI)", file.xDpi, printerDpiX);
    Ask(hooks, text, MB_OK | MB_ICONERROR);
    return FALSE;
  }

  // A file without a tail carries no images: it brings only its layout and leaves the layer
  // images as they are (it cannot be told apart from a file cut before its tail).
  CString existing;
  // Lists, comma-separated, only the layer files that exist now, and only when the file has a tail
  // that would replace them.
  for (int i = 0; i < 4 && file.hasTail; ++i)
    if (PathFileExistsA(LayerPath(imagesFolder, i))) {
      if (!existing.IsEmpty()) existing += ", ";
      existing += kLayoutLayerFiles[i];
    }
  bool apply = true;
  // With nothing to overwrite, the import goes ahead without asking.
  if (!existing.IsEmpty())
    apply = Ask(hooks,
                CString("The following files in the photobooth images folder will be overwritten:\n") + existing +
                    "\n\nDo you wish to continue?",
                MB_YESNO | MB_ICONQUESTION) == IDYES;
  // Called before the answer is acted on, so a No still redraws the editor.
  Call(hooks.invalidate);
  if (!apply) return FALSE;

  // layersReplacing runs before the first layer file changes, and only when the layer images will
  // be touched.
  if (file.hasTail) Call(hooks.layersReplacing);
  for (int i = 0; i < 4 && file.hasTail; ++i) {
    const CString target = LayerPath(imagesFolder, i);
    // A layer with data replaces its file, while a layer absent from the tail deletes the existing
    // file, so the folder ends up matching the tail. Failures are reported per layer, and the loop
    // carries on.
    if (file.layerRead[i] && !file.layers[i].empty()) {
      // Replaced in one step: a failed write keeps the old image.
      if (!WriteFileReplacing(target, file.layers[i].data(), file.layers[i].size()))
        Ask(hooks, CString("Error writing file: ") + target, MB_OK | MB_ICONERROR);
    } else if (PathFileExistsA(target) && !DeleteFileA(target)) {
      Ask(hooks, "Error deleting file", MB_OK);
    }
  }
  // Every caption is copied, including those the file lacked, which carry the defaults of the
  // freshly built contents.
  for (int i = 0; i < kLayoutCaptionCount; ++i) model.captions[i] = file.captions[i];
  for (int i = 0; i < kLayoutBoxCount; ++i) {
    model.boxes[i] = file.boxes[i];
    // The file's -1 becomes the QR index, one past the photo count: with 3 photos the QR box gets
    // image 4.
    if (model.boxes[i].image < 0) model.boxes[i].image = file.photos + 1;
  }
  model.photos = file.photos;
  model.background = file.background;
  // layoutReplaced runs last, after the photo count and background are set.
  Call(hooks.layoutReplaced);
  return TRUE;
}
