/*
 * Exercises the photobooth image effects on small in-memory images: keying against a stretched
 * background file, toning by luma through a built table, merging an alpha-masked overlay, and
 * drawing numbered thumbnail boxes on a screen. Each image is a PipSession made with cNewImage.
 * SetPixel paints single pixels and PixelAt reads them back, so each expectation names an exact
 * colour at an exact point. Background files go to the temp folder under a per-process name and
 * are removed at the end of the test. The toning tests call BuildToningTable first, because their
 * expected colours are read from the shared g_toningTable that the effect must match.
 */
#include "photobooth/PhotoboothEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/Toning.h"

namespace {

// Writes one pixel straight into the session's buffer. It takes the buffer as three bytes per
// pixel in blue, green, red order, with rows of exactly width times three bytes. The size_t cast
// keeps the offset arithmetic out of int range. ASSERT_TRUE here returns only from this helper,
// not from the calling test.
void SetPixel(PipSession& image, int x, int y, BYTE r, BYTE g, BYTE b) {
  BYTE* bits = nullptr;
  ASSERT_TRUE(cGetBitsPtr(image.m_hSession, &bits));
  BYTE* p = bits + (size_t(y) * image.GetWidth() + x) * 3;
  p[0] = b, p[1] = g, p[2] = r;
}

// Returns 0, which is black, if cGetPixelColor leaves the colour unwritten, so a failed read looks
// like a black pixel.
COLORREF PixelAt(PipSession& image, int x, int y) {
  COLORREF colour = 0;
  cGetPixelColor(image.m_hSession, x, y, &colour);
  return colour;
}

// Putting the process id in the name keeps parallel test processes from sharing one background
// file.
std::string TempFile(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("effects-" + std::to_string(getpid()) + "-" + name)).string();
}

}  // namespace

// Each row is one pixel tested against the same key: threshold 100 and both percentages 256. A
// green row is keyed only when green is strictly above red and blue and strictly above the
// threshold, so green 100 fails. Blue rows swap the roles of green and blue.
TEST(PhotoboothEffectsTest, GreenAndBlueScreenKeyTable) {
  struct Row {
    const char* name;
    BOOL blue;
    BYTE r, g, b;
    bool keyed;
  } rows[] = {
      {"green well above red and blue", FALSE, 120, 200, 50, true},
      {"red not strictly below", FALSE, 200, 200, 50, false},
      {"key not above the threshold", FALSE, 20, 100, 20, false},
      {"blue key", TRUE, 120, 50, 200, true},
      {"blue key bounds green", TRUE, 120, 200, 200, false},
  };
  GreenScreenKey key;
  key.enable = TRUE, key.threshold = 100, key.redPercentage = 256, key.bluePercentage = 256;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    key.blueScreen = row.blue;
    // IsKeyedPixel takes the pixel in buffer order, blue first.
    const BYTE bgr[3] = {row.b, row.g, row.r};
    EXPECT_EQ(IsKeyedPixel(bgr, key), row.keyed);
  }
}

TEST(PhotoboothEffectsTest, GreenScreenTakesTheStretchedBackgroundWhereKeyed) {
  PipSession background;
  ASSERT_TRUE(cNewImage(background.m_hSession, 2, 2, RGB(0, 0, 0)));
  SetPixel(background, 1, 1, 10, 20, 30);  // the bottom-right quarter once stretched
  std::string path = TempFile("background.png");
  ASSERT_TRUE(cSave(background.m_hSession, path.c_str(), PIP_FORMAT_PNG, 0, 0, 0));

  PipSession photo;
  ASSERT_TRUE(cNewImage(photo.m_hSession, 20, 20, RGB(120, 200, 50)));  // green screen
  SetPixel(photo, 2, 2, 200, 200, 50);                                   // the guest
  // Red equal to green fails the strictly-below rule, so these guest pixels keep their colour
  // wherever they sit.
  SetPixel(photo, 18, 17, 200, 200, 50);
  GreenScreenKey key;
  key.enable = TRUE, key.threshold = 100, key.redPercentage = 256, key.bluePercentage = 256;
  ApplyGreenscreen(photo, path.c_str(), key, 1);
  EXPECT_EQ(PixelAt(photo, 2, 2), RGB(200, 200, 50));
  EXPECT_EQ(PixelAt(photo, 18, 17), RGB(200, 200, 50));
  // Stretching the 2x2 background to 20x20 gives each source pixel a 10x10 block. Point (3,3)
  // falls in the black top-left block and (15,15) in the block painted (10,20,30).
  EXPECT_EQ(PixelAt(photo, 3, 3), RGB(0, 0, 0));
  EXPECT_EQ(PixelAt(photo, 15, 15), RGB(10, 20, 30));

  PipSession untouched;
  ASSERT_TRUE(cNewImage(untouched.m_hSession, 4, 4, RGB(120, 200, 50)));
  // A disabled key, a missing file and an empty path must each leave the photo unchanged. One
  // check after all three covers them together.
  key.enable = FALSE;
  ApplyGreenscreen(untouched, path.c_str(), key, 1);
  key.enable = TRUE;
  ApplyGreenscreen(untouched, TempFile("missing.png").c_str(), key, 1);
  ApplyGreenscreen(untouched, "", key, 1);
  EXPECT_EQ(PixelAt(untouched, 1, 1), RGB(120, 200, 50));
  std::filesystem::remove(path);
}

TEST(PhotoboothEffectsTest, ToningMapsLumaThroughTheTable) {
  BuildToningTable(0.1, 0.5);
  PipSession photo;
  ASSERT_TRUE(cNewImage(photo.m_hSession, 3, 1, RGB(0, 0, 0)));
  SetPixel(photo, 1, 0, 100, 150, 200);
  SetPixel(photo, 2, 0, 255, 255, 255);
  ApplyMonochromeToning(photo);
  // For (100,150,200) the luma is 107.27 + 21.27 + 14.43 = 142.98, truncated to 142. Black and
  // white read entries 0 and 255.
  int luma = int(0.71516L * 150 + 0.212671L * 100 + 0.072169L * 200);
  EXPECT_EQ(PixelAt(photo, 1, 0), RGB(g_toningTable[luma][0], g_toningTable[luma][1], g_toningTable[luma][2]));
  EXPECT_EQ(PixelAt(photo, 0, 0), RGB(g_toningTable[0][0], g_toningTable[0][1], g_toningTable[0][2]));
  EXPECT_EQ(PixelAt(photo, 2, 0), RGB(g_toningTable[255][0], g_toningTable[255][1], g_toningTable[255][2]));
  EXPECT_NE(g_toningTable[luma][0], g_toningTable[luma][2]);  // toned, not grey: the order matters
}

// The one-row overlay is stretched over the 40x10 photo. Mask byte 255 covers x 0..19 with opaque
// red, and mask byte 0 leaves x 20..39 showing the blue photo.
TEST(PhotoboothEffectsTest, OverlayIsStretchedAndBlendedThroughItsMask) {
  PipSession overlay;
  ASSERT_TRUE(cNewImage(overlay.m_hSession, 2, 1, RGB(255, 0, 0)));
  const BYTE mask[2] = {255, 0};  // left half opaque red, right half clear
  ASSERT_TRUE(cLoadAlphaMask(overlay.m_hSession, mask));
  PipSession photo;
  ASSERT_TRUE(cNewImage(photo.m_hSession, 40, 10, RGB(0, 0, 255)));
  MergeOverlay(photo, overlay, 1);
  EXPECT_EQ(PixelAt(photo, 5, 5), RGB(255, 0, 0));
  EXPECT_EQ(PixelAt(photo, 35, 5), RGB(0, 0, 255));
  // A default-built PipSession that holds no image.
  PipSession empty;
  MergeOverlay(photo, empty, 1);  // nothing to merge
  EXPECT_EQ(PixelAt(photo, 35, 5), RGB(0, 0, 255));
}

// With x = -10 the box is placed from the right edge: 1000 - 10 - 100 = 890, so it spans x
// 890..989. Its height follows the photo ratio of the 100-pixel width: 100*2/3 = 66 for 3:2 and
// 100*3/4 = 75 for 4:3. Tops step by ySpacing: 20, 170, 320.
TEST(PhotoboothEffectsTest, ThumbnailBoxesStartFromTheRightAndCentreTheirNumbers) {
  struct Row {
    const char* name;
    BOOL threeToTwo;
    int boxHeight;
  } rows[] = {{"3:2 photos", TRUE, 66}, {"4:3 photos", FALSE, 75}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PipSession screen;
    ASSERT_TRUE(cNewImage(screen.m_hSession, 1000, 600, RGB(255, 255, 255)));
    ThumbnailBoxes boxes;
    boxes.enable = TRUE;
    boxes.x = -10, boxes.y = 20, boxes.width = 100;
    boxes.xSpacing = 0, boxes.ySpacing = 150;
    boxes.count = 3;
    boxes.threeToTwo = row.threeToTwo;
    DrawThumbnailNumbers(screen, boxes);
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      const int top = 20 + 150 * k, bottom = top + row.boxHeight;
      // The inside corners must be the box grey (65,65,65). The pixels just left, just right and
      // just below must stay white, which pins the box to x 890..989 and y top..bottom-1.
      EXPECT_EQ(PixelAt(screen, 890, top), RGB(65, 65, 65));
      EXPECT_EQ(PixelAt(screen, 989, bottom - 1), RGB(65, 65, 65));
      EXPECT_EQ(PixelAt(screen, 889, top), RGB(255, 255, 255));
      EXPECT_EQ(PixelAt(screen, 990, top), RGB(255, 255, 255));
      EXPECT_EQ(PixelAt(screen, 890, bottom), RGB(255, 255, 255));
      // The number's ink sits around the box's middle.
      int left = 1000, right = -1, inkTop = 1000, inkBottom = -1;
      // Any non-grey pixel inside the box counts as ink. The ink's bounding box must centre on x
      // 940, the box middle, and on the box's vertical middle, within a few pixels.
      for (int y = top; y < bottom; ++y)
        for (int x = 890; x < 990; ++x)
          if (PixelAt(screen, x, y) != RGB(65, 65, 65)) {
            left = std::min(left, x), right = std::max(right, x);
            inkTop = std::min(inkTop, y), inkBottom = std::max(inkBottom, y);
          }
      ASSERT_GE(right, left) << "no number drawn";
      EXPECT_NEAR((left + right) / 2.0, 940, 4);
      EXPECT_NEAR((inkTop + inkBottom) / 2.0, (top + bottom) / 2.0, 6);
    }
    // A fourth box would start at y 470. The box-centre column staying white at y 480 shows that
    // count limits the boxes to three.
    EXPECT_EQ(PixelAt(screen, 940, 20 + 450 + 10), RGB(255, 255, 255)) << "three boxes only";
  }
  PipSession untouched;
  ASSERT_TRUE(cNewImage(untouched.m_hSession, 200, 200, RGB(255, 255, 255)));
  // With only width and count set on a default-built set, the boxes draw nothing.
  ThumbnailBoxes off;
  off.width = 100, off.count = 2;
  DrawThumbnailNumbers(untouched, off);
  EXPECT_EQ(PixelAt(untouched, 10, 10), RGB(255, 255, 255));
}

TEST(PhotoboothEffectsTest, KeyingAndToningTogetherTakeTheBackgroundThenTone) {
  BuildToningTable(0.6, 0.8);
  PipSession background;
  // A uniform 3x3 background gives every keyed pixel the same colour, however it is stretched.
  ASSERT_TRUE(cNewImage(background.m_hSession, 3, 3, RGB(30, 60, 90)));
  std::string path = TempFile("tone-background.png");
  ASSERT_TRUE(cSave(background.m_hSession, path.c_str(), PIP_FORMAT_PNG, 0, 0, 0));
  PipSession photo;
  ASSERT_TRUE(cNewImage(photo.m_hSession, 6, 6, RGB(20, 220, 20)));
  SetPixel(photo, 0, 0, 200, 100, 50);
  GreenScreenKey key;
  key.enable = TRUE, key.threshold = 100, key.redPercentage = 256, key.bluePercentage = 256;
  // The extra true argument keys and tones in one call. A keyed pixel takes (30,60,90), luma 42.91
  // + 6.38 + 6.50 = 55.78, so entry 55. The unkeyed (200,100,50), whose red beats green, has luma
  // 71.52 + 42.53 + 3.61 = 117.66, so entry 117.
  ApplyGreenscreen(photo, path.c_str(), key, 1, true);
  const int keyed = int(0.71516L * 60 + 0.212671L * 30 + 0.072169L * 90);
  const int kept = int(0.71516L * 100 + 0.212671L * 200 + 0.072169L * 50);
  EXPECT_EQ(PixelAt(photo, 4, 4), RGB(g_toningTable[keyed][0], g_toningTable[keyed][1], g_toningTable[keyed][2]));
  EXPECT_EQ(PixelAt(photo, 0, 0), RGB(g_toningTable[kept][0], g_toningTable[kept][1], g_toningTable[kept][2]));
  std::filesystem::remove(path);
}
