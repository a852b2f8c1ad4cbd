/*
 * Builds, exports and imports print layout files and checks both the bytes and the effects. A file
 * is an XML head, a two-byte marker, five four-byte little-endian lengths, and then the blobs in
 * that order, with the thumbnail first. The fixture clears saved printer margins and selects a
 * 1800 x 1200 test printer. It gives each test an empty images folder named after it, and routes
 * message boxes, layout replacement and redraws through hooks that record every call and answer
 * from a queue. Refused, damaged or cut files must leave the model and every image layer as they
 * were. Questions answered No must stop the import, and write failures must be reported.
 */
#include "printlayout/PrintLayoutFile.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

#include "PrintLayoutTestSupport.h"
#include "platform/polyimage/polyimage.h"
#include "platform/registry/registry.h"
#include "platform/user/messagebox.h"
#include "platform/win32/files.h"
#include "printlayout/PrinterMargins.h"
#include "support/PipSession.h"
#include "support/ProgramGlobals.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes. If the file cannot be opened the stream fails at once and the
// result is an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Binary mode, so "\r\n" in the text is written as is. Any existing file is truncated first.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Reads four bytes as a little-endian value: the loop starts at offset + 3 and shifts each lower
// byte in, so bytes E8 03 00 00 give 1000. The caller must make sure that offset + 4 bytes exist.
uint32_t LengthAt(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

class PrintLayoutFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // Margins saved by an earlier test would otherwise change what EditorModel and the import see.
    RegDeleteTreeA(HKEY_CURRENT_USER, kPrinterMarginsKey);
    SelectTestPrinter(1524, 1016, 300, 300, 1);  // 1800 x 1200, no default margins
    // A fixed version global, so that anything built from it is the same on every run.
    g_strProgramVersion = "2.7";
    m_dir = PrintLayoutTestDir() + "/pblt-" + testing::UnitTest::GetInstance()->current_test_info()->name();
    // Removing the folder first means layer files left by an earlier run cannot show up in
    // overwrite questions or content checks.
    fs::remove_all(m_dir);
    fs::create_directories(m_dir + "/images");
    m_images = m_dir + "/images";
    m_hooks.messageBox = [this](const char* text, UINT type) {
      m_messages.push_back(text);
      m_types.push_back(type);
      // With no queued answer, a yes/no box is answered Yes and any other box OK, so tests that
      // queue nothing run the import to its end.
      if (m_answers.empty()) return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
      int answer = m_answers.front();
      m_answers.pop_front();
      return answer;
    };
    m_hooks.layoutReplaced = [this] { ++m_replaced; };
    m_hooks.invalidate = [this] { ++m_invalidated; };
  }

  // The editor's model on the current printer.
  PrintLayoutModel EditorModel() {
    PrintLayoutModel model;
    int dpiX, dpiY;
    // The DPI values are read but dropped. Only the page size and margins go into the model, and
    // every other field keeps its default.
    GetPrinterPageInfo(dpiX, dpiY, model.pageWidth, model.pageHeight);
    GetPrinterMargins(model.leftMargin, model.topMargin, model.rightMargin, model.bottomMargin);
    return model;
  }

  PrintLayoutModel SampleModel() {
    PrintLayoutModel model = EditorModel();
    model.photos = 4;
    model.background = RGB(10, 20, 30);
    model.boxes[0] = LayoutEditBox{1, 0.0, 100, 120, 600, 400};
    // Index 6 is written as PhotoboothCustomLayout7 and its image 5 as -1, as the round trip
    // checks.
    model.boxes[6] = LayoutEditBox{5, 90.0, 900, 100, 300, 300};  // the QR code
    model.captions[2] = PhotoboothCaption::MakeNew(3, 50, 60);
    // CRLF, a non-ASCII byte, an ampersand and angle brackets must all survive XML escaping and
    // line breaks unchanged.
    model.captions[2].m_strText = "Line one\r\nL\xE9ne & <two>";
    // Angles travel in tenths of a degree cut toward zero, so -4.56 comes back as -4.5.
    model.captions[2].m_dAngle = -4.56;
    model.captions[2].m_nAlignment = 2;
    return model;
  }

  std::vector<BYTE> Thumbnail(int width = 200, int height = 133) {
    PipSession session;
    // A solid image encoded to JPEG in memory. Its 200 x 133 size is what the thumbnail test
    // expects to read back out of the file.
    cNewImage(session.m_hSession, width, height, RGB(200, 30, 30));
    PolyArray jpeg;
    cSaveToMemory(session.m_hSession, PIP_FORMAT_JPEG, &jpeg, 0, 0);
    return jpeg.Bytes();
  }

  std::string m_dir, m_images;
  PrintLayoutFileHooks m_hooks;
  std::vector<std::string> m_messages;
  std::vector<UINT> m_types;
  std::deque<int> m_answers;
  int m_replaced = 0, m_invalidated = 0;
};

TEST_F(PrintLayoutFileTest, HeadIsTheGoldenXml) {
  std::vector<BYTE> bytes;
  // Built with no thumbnail and an empty images folder, so every length in the tail is zero.
  ASSERT_TRUE(BuildPrintLayoutFile(SampleModel(), m_images.c_str(), {}, bytes));
  std::string file(bytes.begin(), bytes.end());
  // The first 0xE5 byte is taken as the marker, so the XML head must not contain that byte. The
  // caption's non-ASCII byte is a different one.
  const size_t marker = file.find('\xE5');
  ASSERT_NE(marker, std::string::npos);
  EXPECT_EQ(file.substr(0, marker), ReadText(TAVORIN_FIXTURES_DIR "/pblt-golden-head.xml"));
  EXPECT_EQ(file.substr(marker, 2), std::string("\xE5\x5E"));
  // 20 bytes is five lengths of four bytes each, and no blob bytes follow them.
  EXPECT_EQ(file.size(), marker + 2 + 20);  // five zero lengths, no blobs
}

TEST_F(PrintLayoutFileTest, TailCarriesTheThumbnailFirstThenTheLayers) {
  // Header of 1000 bytes and overlay of 7 bytes, so their lengths are easy to tell apart in the
  // tail.
  WriteText(m_images + "/header.jpg", std::string(1000, 'h'));
  WriteText(m_images + "/overlay.png", "overlay");
  const std::vector<BYTE> thumbnail = Thumbnail();
  const std::string path = m_dir + "/layout.pblt";
  ASSERT_TRUE(ExportPrintLayout(path.c_str(), SampleModel(), m_images.c_str(), thumbnail, m_hooks));
  const std::string file = ReadText(path);
  const size_t marker = file.find("\xE5\x5E");
  ASSERT_NE(marker, std::string::npos);
  // Length slots by offset from the marker: 2 is the thumbnail, 6 the header, 14 the background
  // (see the broken-tail test) and 18 the overlay. The empty slots at 10 and 14 belong to layers
  // this folder lacks.
  EXPECT_EQ(LengthAt(file, marker + 2), thumbnail.size());
  EXPECT_EQ(LengthAt(file, marker + 6), 1000u);
  EXPECT_EQ(LengthAt(file, marker + 10), 0u);
  EXPECT_EQ(LengthAt(file, marker + 14), 0u);
  EXPECT_EQ(LengthAt(file, marker + 18), 7u);
  const size_t blobs = marker + 22;
  // Blobs follow in slot order, and a zero-length slot adds no bytes, so the header is followed
  // directly by "overlay".
  EXPECT_EQ(file.substr(blobs, thumbnail.size()), std::string(thumbnail.begin(), thumbnail.end()));
  EXPECT_EQ(file.substr(blobs + thumbnail.size()), std::string(1000, 'h') + "overlay");

  // The template browser finds the preview in the whole file.
  PipSession preview;
  // cLoadThumbnail is given the .pblt itself, not an extracted JPEG, and keeps the 200 x 133
  // aspect inside 200 x 200.
  ASSERT_NE(cLoadThumbnail(preview.m_hSession, path.c_str(), 200, 200), 0);
  EXPECT_EQ(preview.GetWidth(), 200u);
  EXPECT_EQ(preview.GetHeight(), 133u);
}

TEST_F(PrintLayoutFileTest, RoundTripKeepsSlotsQrAndLineBreaks) {
  PrintLayoutModel saved = SampleModel();
  // A rotation just below a full turn and a box index past the QR code's slot, to check neither is
  // wrapped or dropped.
  saved.boxes[9] = LayoutEditBox{4, 359.9, 10, 20, 30, 40};
  const std::string path = m_dir + "/layout.pblt";
  ASSERT_TRUE(ExportPrintLayout(path.c_str(), saved, m_images.c_str(), Thumbnail(), m_hooks));
  const std::string text = ReadText(path);
  // Box indices are written one-based, the QR code image as -1, and the rotation in tenths of a
  // degree (90.0 becomes 900).
  EXPECT_NE(text.find("<PhotoboothCustomLayout7 left=\"900\" top=\"100\" width=\"300\" height=\"300\" image=\"-1\" "
                      "rotation=\"900\"></PhotoboothCustomLayout7>"),
            std::string::npos);
  // Box 1 is empty in the saved model and gets no element at all.
  EXPECT_EQ(text.find("PhotoboothCustomLayout2 "), std::string::npos);

  PrintLayoutModel loaded = EditorModel();
  // Starting from 2 photos shows that the photo count is taken from the file.
  loaded.photos = 2;
  ASSERT_TRUE(ImportPrintLayout(path.c_str(), loaded, m_images.c_str(), m_hooks));
  EXPECT_TRUE(m_messages.empty()) << m_messages.front();
  EXPECT_EQ(m_replaced, 1);
  EXPECT_EQ(loaded.photos, 4);
  EXPECT_EQ(loaded.background, RGB(10, 20, 30));
  // The -1 in the file is mapped back to image 5.
  EXPECT_EQ(loaded.boxes[6].image, 5);
  EXPECT_EQ(loaded.boxes[6].left, 900);
  EXPECT_DOUBLE_EQ(loaded.boxes[6].rotation, 90.0);
  EXPECT_EQ(loaded.boxes[9].image, 4);
  EXPECT_DOUBLE_EQ(loaded.boxes[9].rotation, 359.9);
  // A box with no element in the file comes back as image 0, not as whatever the model held.
  EXPECT_EQ(loaded.boxes[1].image, 0);
  EXPECT_EQ(loaded.captions[2].m_strText, saved.captions[2].m_strText);
  EXPECT_DOUBLE_EQ(loaded.captions[2].m_dAngle, -4.5);
  EXPECT_EQ(loaded.captions[2].m_nAlignment, 2);
  // The font is compared as raw LOGFONTA bytes, so every field, including the face name, must
  // round-trip.
  EXPECT_EQ(std::memcmp(&loaded.captions[2].m_font, &saved.captions[2].m_font, sizeof(LOGFONTA)), 0);
  // A caption the file does not describe ends up disabled.
  EXPECT_FALSE(loaded.captions[0].m_nEnable);
}

TEST_F(PrintLayoutFileTest, PhotosElevenAndUpTravelToo) {
  PrintLayoutModel saved = EditorModel();
  saved.photos = 12;
  saved.boxes[11] = LayoutEditBox{12, 0.0, 1, 2, 3, 4};
  saved.boxes[10] = LayoutEditBox{13, 0.0, 5, 6, 7, 8};
  const std::string path = m_dir + "/twelve.pblt";
  ASSERT_TRUE(ExportPrintLayout(path.c_str(), saved, m_images.c_str(), {}, m_hooks));
  PrintLayoutModel loaded = EditorModel();
  ASSERT_TRUE(ImportPrintLayout(path.c_str(), loaded, m_images.c_str(), m_hooks));
  EXPECT_EQ(loaded.photos, 12);
  EXPECT_EQ(loaded.boxes[11].image, 12);
  // Image numbers above the photos, here 12 and 13, must round-trip like the lower ones.
  EXPECT_EQ(loaded.boxes[10].image, 13);  // the QR code
}

TEST_F(PrintLayoutFileTest, LegacyFiles) {
  // Only this footer exists before the import. The legacy file has no footer blob, so the import
  // should remove it.
  WriteText(m_images + "/footer.jpg", "old footer");
  PrintLayoutModel model = EditorModel();
  ASSERT_TRUE(ImportPrintLayout(TAVORIN_FIXTURES_DIR "/pblt-legacy-e5e5-four-lengths.pblt", model, m_images.c_str(),
                                m_hooks));
  // The legacy file with four lengths still fills header, background and overlay from its tail.
  EXPECT_EQ(ReadText(m_images + "/header.jpg"), "HEADER-BYTES");
  EXPECT_EQ(ReadText(m_images + "/background.jpg"), "BACKGROUND");
  EXPECT_EQ(ReadText(m_images + "/overlay.png"), "OV");
  EXPECT_FALSE(fs::exists(m_images + "/footer.jpg"));  // the file carries none: the old one goes
  EXPECT_EQ(model.boxes[1].image, 2);
  EXPECT_EQ(model.photos, 2);

  model = EditorModel();
  m_messages.clear();
  // The folder now holds the layers from the first import. A file with no tail must leave them all
  // alone.
  ASSERT_TRUE(ImportPrintLayout(TAVORIN_FIXTURES_DIR "/pblt-no-binary-tail.pblt", model, m_images.c_str(), m_hooks));
  // Without a tail the file brings only its layout: no image is asked about or taken away.
  EXPECT_TRUE(m_messages.empty());
  EXPECT_EQ(ReadText(m_images + "/header.jpg"), "HEADER-BYTES");
  EXPECT_EQ(model.boxes[1].left, 100);

  model = EditorModel();
  ASSERT_TRUE(
      ImportPrintLayout(TAVORIN_FIXTURES_DIR "/pblt-legacy-center-caption.pblt", model, m_images.c_str(), m_hooks));
  EXPECT_TRUE(model.captions[3].m_nEnable);
  EXPECT_EQ(model.captions[3].m_nAlignment, 1);
  EXPECT_EQ(model.captions[3].m_colour, 255u);
  // The legacy caption's angle arrives in the same tenths form as a new file's.
  EXPECT_DOUBLE_EQ(model.captions[3].m_dAngle, -4.5);
  EXPECT_EQ(model.captions[3].m_strText, "Legacy");

  // Without right and bottom margins they equal left and top: the file's area is centred at 900.
  SavePrinterMargins(0, 0, 80, 0);
  model = EditorModel();
  ASSERT_TRUE(ImportPrintLayout(TAVORIN_FIXTURES_DIR "/pblt-without-right-bottom-margins.pblt", model,
                                m_images.c_str(), m_hooks));
  EXPECT_EQ(model.boxes[1].left, 60);
  EXPECT_EQ(model.boxes[1].top, 200);
}

TEST_F(PrintLayoutFileTest, EveryRefusalHasItsMessageAndChangesNothing) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string full =
      "width=\"1800\" height=\"1200\" x_dpi=\"300\" y_dpi=\"300\" left_margin=\"0\" top_margin=\"0\" "
      "background_color=\"0\"";
  // Builds a minimal layout document with the given printer_settings attributes and an optional
  // body after them.
  auto layout = [&](const std::string& printer, const std::string& body = "") {
    return head + "<morvane_systems_photobooth><photobooth_print_layout><printer_settings " + printer + "/>" + body +
           "</photobooth_print_layout></morvane_systems_photobooth>";
  };
  struct Row {
    std::string name;
    std::string contents;
    std::string message;
  };
  // Each row makes the import fail at one check. The attribute rows add one attribute at a time,
  // so together they show the order of checks: x_dpi, y_dpi, width, height, top_margin,
  // left_margin, then background_color.
  const Row rows[] = {
      {"not xml", "this is not < xml", "Error reading file: "},
      {"cut after its printer", layout(full, "<PhotoboothCustomLayout1 image=\"1\" left=\"5\"/>").substr(0, 260),
       "Error reading file: "},
      {"no root", head + "<other/>", "Can't find <morvane_systems_photobooth> tag, file may not be photobooth print layout file"},
      {"no layout", head + "<morvane_systems_photobooth/>",
       "Can't find <photobooth_print_layout> tag, file may not be photobooth print layout file"},
      {"no printer", head + "<morvane_systems_photobooth><photobooth_print_layout/></morvane_systems_photobooth>",
       "Can't find <printer_settings> tag, file may not be photobooth print layout file"},
      {"no x_dpi", layout("width=\"1\""), "Can't find x_dpi attribute"},
      {"no y_dpi", layout("x_dpi=\"300\""), "Can't find y_dpi attribute"},
      {"no width", layout("x_dpi=\"300\" y_dpi=\"300\""), "Can't find width attribute"},
      {"no height", layout("x_dpi=\"300\" y_dpi=\"300\" width=\"1\""), "Can't find height attribute"},
      {"no top", layout("x_dpi=\"300\" y_dpi=\"300\" width=\"1\" height=\"1\""), "Can't find top_margin attribute"},
      {"no left", layout("x_dpi=\"300\" y_dpi=\"300\" width=\"1\" height=\"1\" top_margin=\"0\""),
       "Can't find left_margin attribute"},
      {"no colour", layout("x_dpi=\"300\" y_dpi=\"300\" width=\"1\" height=\"1\" top_margin=\"0\" left_margin=\"0\""),
       "Can't find background_color attribute"},
      {"image 21", layout(full, "<PhotoboothCustomLayout1 image=\"21\"/>"), "ERROR image index out of range"},
      {"image -2", layout(full, "<PhotoboothCustomLayout1 image=\"-2\"/>"), "ERROR image index out of range"},
      {"unequal dpi", layout("width=\"1800\" height=\"1200\" x_dpi=\"300\" y_dpi=\"600\" left_margin=\"0\" "
                             "top_margin=\"0\" background_color=\"0\""),
       "ERROR: Horizontal and vertical resolutions are not the same"},
      {"600 dpi", layout("width=\"1800\" height=\"1200\" x_dpi=\"600\" y_dpi=\"600\" left_margin=\"0\" "
                         "top_margin=\"0\" background_color=\"0\""),
       "ERROR: layout resolution (600 DPI) does not match printer resolution (300 DPI)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = m_dir + "/bad.pblt";
    WriteText(path, row.contents);
    m_messages.clear();
    m_types.clear();
    PrintLayoutModel model = SampleModel();
    // Each refusal must show exactly one error box and leave the sample model's box 0 and photo
    // count untouched.
    EXPECT_FALSE(ImportPrintLayout(path.c_str(), model, m_images.c_str(), m_hooks));
    ASSERT_EQ(m_messages.size(), 1u);
    // Only the start of each message is compared, because some messages go on with the file's
    // path.
    EXPECT_EQ(m_messages[0].substr(0, row.message.size()), row.message);
    EXPECT_EQ(m_types[0], MB_OK | MB_ICONERROR);
    EXPECT_EQ(model.boxes[0].left, 100);
    EXPECT_EQ(model.photos, 4);
  }
  m_messages.clear();
  PrintLayoutModel model;
  // An absent file gets its own message, spelled differently from the parse error's "Error reading
  // file: " prefix.
  EXPECT_FALSE(ImportPrintLayout((m_dir + "/missing.pblt").c_str(), model, m_images.c_str(), m_hooks));
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(m_messages[0], "ERROR reading file");
}

TEST_F(PrintLayoutFileTest, QuestionsAnsweredNoChangeNothing) {
  const std::string path = m_dir + "/layout.pblt";
  PrintLayoutModel saved = SampleModel();
  saved.aspectWidth = 4;
  saved.aspectHeight = 3;
  // Export with no layers, then put a background into the folder, so the import has a layer it
  // would overwrite.
  ASSERT_TRUE(ExportPrintLayout(path.c_str(), saved, m_images.c_str(), {}, m_hooks));
  WriteText(m_images + "/background.jpg", "background");

  PrintLayoutModel model = EditorModel();
  m_answers = {IDNO};
  // No to the first question stops the import after one message and before any redraw.
  EXPECT_FALSE(ImportPrintLayout(path.c_str(), model, m_images.c_str(), m_hooks));
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(m_types[0], MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(m_invalidated, 0);

  m_messages.clear();
  m_answers = {IDYES, IDNO};
  EXPECT_FALSE(ImportPrintLayout(path.c_str(), model, m_images.c_str(), m_hooks));
  ASSERT_EQ(m_messages.size(), 2u);
  // background.jpg is listed as overwritten even though the file carries no background, because
  // the import would delete it.
  EXPECT_EQ(m_messages[1],
            "The following files in the photobooth images folder will be overwritten:\nbackground.jpg\n\nDo you wish "
            "to continue?");
  // The invalidate hook fires once the first question is answered Yes, even though the overwrite
  // question is then refused.
  EXPECT_EQ(m_invalidated, 1);  // redrawn all the same
  EXPECT_EQ(model.boxes[0].image, 0);
  EXPECT_TRUE(fs::exists(m_images + "/background.jpg"));

  // Yes to both: the file carries no background, so the old one is deleted.
  m_answers = {IDYES, IDYES};
  // m_messages is not cleared here. The queued answers alone steer this import.
  EXPECT_TRUE(ImportPrintLayout(path.c_str(), model, m_images.c_str(), m_hooks));
  EXPECT_FALSE(fs::exists(m_images + "/background.jpg"));
  EXPECT_EQ(model.boxes[0].image, 1);
}

TEST_F(PrintLayoutFileTest, ResolutionWithinOneDpi) {
  PrintLayoutModel saved = SampleModel();
  const std::string path = m_dir + "/layout.pblt";
  ASSERT_TRUE(ExportPrintLayout(path.c_str(), saved, m_images.c_str(), {}, m_hooks));
  // Both 301 and 302 are compared with the file's 300: a difference of one dpi is accepted and two
  // is refused.
  SelectTestPrinter(1524, 1016, 301, 301, 1);
  PrintLayoutModel model = EditorModel();
  EXPECT_TRUE(ImportPrintLayout(path.c_str(), model, m_images.c_str(), m_hooks));
  SelectTestPrinter(1524, 1016, 302, 302, 1);
  model = EditorModel();
  EXPECT_FALSE(ImportPrintLayout(path.c_str(), model, m_images.c_str(), m_hooks));
  EXPECT_EQ(m_messages.back(), "ERROR: layout resolution (300 DPI) does not match printer resolution (302 DPI)");
}

TEST_F(PrintLayoutFileTest, TurnedPageTurnsThePrinter) {
  const std::string path = m_dir + "/portrait.pblt";
  // The export runs on a 1200 x 1800 page. The import runs on the 1800 x 1200 printer, so the page
  // must turn.
  SelectTestPrinter(1016, 1524, 300, 300, 1);  // 1200 x 1800
  ASSERT_TRUE(ExportPrintLayout(path.c_str(), EditorModel(), m_images.c_str(), {}, m_hooks));
  SelectTestPrinter(1524, 1016, 300, 300, 1);  // 1800 x 1200
  PrintLayoutModel model = EditorModel();
  int changed = 0;
  // The pageChanged hook is set only after the export, so only the import's page change is
  // counted.
  m_hooks.pageChanged = [&] { ++changed; };
  EXPECT_TRUE(ImportPrintLayout(path.c_str(), model, m_images.c_str(), m_hooks));
  EXPECT_EQ(changed, 1);
  // After the import the printer reports orientation 2, and the model takes the turned page size.
  EXPECT_EQ(GetPrinterOrientation(), 2);
  EXPECT_EQ(model.pageWidth, 1200);
  EXPECT_EQ(model.pageHeight, 1800);
}

TEST_F(PrintLayoutFileTest, BrokenTailsAndNumbersAreHarmless) {
  std::vector<BYTE> bytes;
  ASSERT_TRUE(BuildPrintLayoutFile(SampleModel(), m_images.c_str(), {}, bytes));
  std::string file(bytes.begin(), bytes.end());
  const size_t marker = file.find('\xE5');
  // A background length far past the end: nothing is allocated for it and the damaged file is
  // refused whole, leaving the old background in place.
  file[marker + 14] = '\xFF';
  file[marker + 15] = '\xFF';
  file[marker + 16] = '\xFF';
  file[marker + 17] = '\x7F';
  file += "short";
  const std::string path = m_dir + "/past-end.pblt";
  WriteText(path, file);
  WriteText(m_images + "/background.jpg", "old background");
  PrintLayoutModel model = EditorModel();
  EXPECT_FALSE(ImportPrintLayout(path.c_str(), model, m_images.c_str(), m_hooks));
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(m_messages[0], "Error reading file: " + path);
  EXPECT_EQ(ReadText(m_images + "/background.jpg"), "old background");
  // EditorModel leaves box 0 at its default width of 0, and the refused import must not change it.
  EXPECT_EQ(model.boxes[0].width, 0);

  // Leading spaces are skipped, and parsing stops at the first non-digit.
  EXPECT_EQ(ParseLayoutInt("  -12x"), -12);
  // Values out of int range clamp to INT_MAX or INT_MIN. Text with no digits gives 0.
  EXPECT_EQ(ParseLayoutInt("99999999999999999999"), INT_MAX);
  EXPECT_EQ(ParseLayoutInt("-99999999999"), INT_MIN);
  EXPECT_EQ(ParseLayoutInt("abc"), 0);
}

TEST_F(PrintLayoutFileTest, DamagedFileIsRefusedBeforeAnyLayerIsTouched) {
  const std::string layers[4] = {"header.jpg", "footer.jpg", "background.jpg", "overlay.png"};
  // These NEW contents are what the full file carries. The loop below replaces them with OLD ones
  // before each import, so any partial write would show.
  WriteText(m_images + "/header.jpg", "NEW HEADER");
  WriteText(m_images + "/background.jpg", "NEW BACKGROUND BYTES");
  WriteText(m_images + "/overlay.png", "NEW OVERLAY");
  PrintLayoutModel saved = SampleModel();
  // A second box gives a place to cut the XML in the middle of an element after a complete first
  // box.
  saved.boxes[1] = LayoutEditBox{2, 0.0, 700, 120, 600, 400};
  std::vector<BYTE> bytes;
  ASSERT_TRUE(BuildPrintLayoutFile(saved, m_images.c_str(), Thumbnail(), bytes));
  const std::string whole(bytes.begin(), bytes.end());
  const size_t secondBox = whole.find("<PhotoboothCustomLayout2");
  const size_t marker = whole.find('\xE5');
  ASSERT_NE(secondBox, std::string::npos);
  ASSERT_NE(marker, std::string::npos);
  const struct {
    const char* name;
    std::string bytes;
  } rows[] = {
      {"empty", ""},
      {"cut inside the second box", whole.substr(0, secondBox + 30)},
      {"marker of no known form", whole.substr(0, marker + 1) + "X" + whole.substr(marker + 2)},
      {"cut inside the lengths", whole.substr(0, marker + 9)},
      {"cut inside the thumbnail", whole.substr(0, marker + 2 + 20 + 10)},
      {"cut inside the overlay", whole.substr(0, whole.size() - 3)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (const std::string& layer : layers) WriteText(m_images + "/" + layer, "OLD " + layer);
    const std::string path = m_dir + "/damaged.pblt";
    WriteText(path, row.bytes);
    m_messages.clear();
    PrintLayoutModel model = EditorModel();
    EXPECT_FALSE(ImportPrintLayout(path.c_str(), model, m_images.c_str(), m_hooks));
    // One message means the damage is found before the overwrite question is asked.
    ASSERT_EQ(m_messages.size(), 1u) << "refused before the overwrite question";
    EXPECT_EQ(m_messages[0], "Error reading file: " + path);
    for (const std::string& layer : layers) EXPECT_EQ(ReadText(m_images + "/" + layer), "OLD " + layer);
    EXPECT_EQ(model.boxes[0].image, 0);
    EXPECT_EQ(m_replaced, 0);
  }
  PrintLayoutFileContents contents;
  CString error;
  // A null buffer of length 0 fails with the given file name in the message.
  EXPECT_FALSE(ParsePrintLayoutFile(nullptr, 0, contents, error, "none.pblt"));
  EXPECT_EQ(std::string(error), "Error reading file: none.pblt");

  // The whole file replaces every layer with its own bytes.
  const std::string path = m_dir + "/whole.pblt";
  WriteText(path, whole);
  PrintLayoutModel model = EditorModel();
  // No answers are queued, so the overwrite question is answered Yes by default.
  ASSERT_TRUE(ImportPrintLayout(path.c_str(), model, m_images.c_str(), m_hooks));
  EXPECT_EQ(ReadText(m_images + "/header.jpg"), "NEW HEADER");
  EXPECT_EQ(ReadText(m_images + "/background.jpg"), "NEW BACKGROUND BYTES");
  EXPECT_EQ(ReadText(m_images + "/overlay.png"), "NEW OVERLAY");
  // The build found no footer, so the OLD footer written in the loop is removed.
  EXPECT_FALSE(fs::exists(m_images + "/footer.jpg"));
  EXPECT_EQ(model.boxes[1].image, 2);
}

TEST_F(PrintLayoutFileTest, AFileCutAtAnyLengthLeavesEveryLayerAlone) {
  const std::string layers[4] = {"header.jpg", "footer.jpg", "background.jpg", "overlay.png"};
  for (const std::string& layer : layers) WriteText(m_images + "/" + layer, "NEW " + layer);
  std::vector<BYTE> bytes;
  // A 16 x 11 thumbnail keeps the file small, because the loop below imports every shorter prefix.
  ASSERT_TRUE(BuildPrintLayoutFile(SampleModel(), m_images.c_str(), Thumbnail(16, 11), bytes));
  const std::string whole(bytes.begin(), bytes.end());
  const size_t marker = whole.find('\xE5');
  ASSERT_NE(marker, std::string::npos);
  for (const std::string& layer : layers) WriteText(m_images + "/" + layer, "OLD " + layer);

  const std::string path = m_dir + "/cut.pblt";
  std::vector<size_t> imported;
  const PrintLayoutModel editor = EditorModel();
  // The loop stops at the first failure, so one fault does not produce thousands of reports.
  for (size_t length = 0; length < whole.size() && !HasFailure(); ++length) {
    SCOPED_TRACE("cut to " + std::to_string(length) + " of " + std::to_string(whole.size()) + " bytes, marker at " +
                 std::to_string(marker));
    WriteText(path, whole.substr(0, length));
    m_messages.clear();
    PrintLayoutModel model = editor;
    // An accepted prefix must ask nothing and must set box 0 from the layout. A refused one must
    // give one read error and leave box 0 at 0.
    if (ImportPrintLayout(path.c_str(), model, m_images.c_str(), m_hooks)) {
      imported.push_back(length);
      EXPECT_TRUE(m_messages.empty());
      EXPECT_EQ(model.boxes[0].image, 1);
    } else {
      ASSERT_EQ(m_messages.size(), 1u) << "refused before the overwrite question";
      EXPECT_EQ(m_messages[0], "Error reading file: " + path);
      EXPECT_EQ(model.boxes[0].image, 0);
    }
    for (const std::string& layer : layers) EXPECT_EQ(ReadText(m_images + "/" + layer), "OLD " + layer);
  }
  // Only the whole layout without any of its tail (with or without the line end before the
  // marker) reads as a file without images.
  EXPECT_EQ(imported, (std::vector<size_t>{marker - 1, marker}));
  // Each of the two accepted prefixes replaces the layout once.
  EXPECT_EQ(m_replaced, 2);
}

TEST_F(PrintLayoutFileTest, CaptionLinesAreHeldToWhatAPageHolds) {
  PrintLayoutModel saved = SampleModel();
  // INT_MAX lines must be clamped to kMaxCaptionLines on import rather than kept.
  saved.captions[2].m_nMaxNumberOfLines = 2147483647;
  const std::string path = m_dir + "/lines.pblt";
  ASSERT_TRUE(ExportPrintLayout(path.c_str(), saved, m_images.c_str(), {}, m_hooks));
  PrintLayoutModel model = EditorModel();
  ASSERT_TRUE(ImportPrintLayout(path.c_str(), model, m_images.c_str(), m_hooks));
  EXPECT_EQ(model.captions[2].m_nMaxNumberOfLines, kMaxCaptionLines);
}

TEST_F(PrintLayoutFileTest, WriteFailuresAreReportedAndLoseNothing) {
  // A folder where the file should go: the export cannot replace it.
  const std::string blocked = m_dir + "/blocked.pblt";
  // A non-empty directory at the target path cannot be replaced by the file, and the export must
  // leave it untouched.
  fs::create_directories(blocked + "/inside");
  EXPECT_FALSE(ExportPrintLayout(blocked.c_str(), SampleModel(), m_images.c_str(), {}, m_hooks));
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(m_messages[0], "Error writing file: " + blocked);
  EXPECT_TRUE(fs::is_directory(blocked + "/inside"));

  // An import whose header cannot be written keeps the old one and says so.
  const std::string path = m_dir + "/layout.pblt";
  WriteText(m_images + "/header.jpg", "new header");
  ASSERT_TRUE(ExportPrintLayout(path.c_str(), SampleModel(), m_images.c_str(), {}, m_hooks));
  fs::remove(m_images + "/header.jpg");
  // The header's path becomes a non-empty directory, so writing the header layer fails while the
  // rest of the import goes on.
  fs::create_directories(m_images + "/header.jpg/old");
  m_messages.clear();
  PrintLayoutModel model = EditorModel();
  // A failed layer write is reported, but the import still returns true.
  EXPECT_TRUE(ImportPrintLayout(path.c_str(), model, m_images.c_str(), m_hooks));
  ASSERT_EQ(m_messages.size(), 2u);  // the overwrite question, then the failure
  EXPECT_EQ(m_messages[1], "Error writing file: " + m_images + "/header.jpg");
  EXPECT_TRUE(fs::is_directory(m_images + "/header.jpg/old"));
}

TEST(PrintLayoutFileNameTest, ExtensionIsAppendedOnce) {
  EXPECT_STREQ(WithPrintLayoutExtension("/a/b"), "/a/b.pblt");
  // An existing extension is matched without regard to case and is not added again.
  EXPECT_STREQ(WithPrintLayoutExtension("/a/b.PBLT"), "/a/b.PBLT");
  EXPECT_STREQ(WithPrintLayoutExtension("x"), "x.pblt");
}

}  // namespace
