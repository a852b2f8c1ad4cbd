// Loads reduced by DCT scaling to no less than a box, for callers that resize further.
#include "polyimage_test_util.h"

using namespace pip_test;

// Traced on 800 by 600: a quarter is 200 by 150 and covers 200 by 150 exactly. One more pixel of
// width needs the half, 400 by 300. A height bound of 100 rules out the eighth, 100 by 75, so the
// quarter is used. A width of 90 is covered by the eighth, and the negative height is ignored.
// With orientation 6 the picture is 400 by 800, so its quarter is 100 by 200.
TEST(PolyImageCoveringLoadTest, SmallestScaleThatStillCoversTheBox) {
  TempDir dir;
  struct Row {
    const char* name;
    int w, h, orientation, minW, minH, wantW, wantH;
  } rows[] = {
      {"a quarter covers exactly", 800, 600, 1, 200, 150, 200, 150},
      {"one pixel more takes a half", 800, 600, 1, 201, 150, 400, 300},
      {"height alone bounds", 800, 600, 1, 0, 100, 200, 150},
      {"width alone bounds", 800, 600, 1, 90, -5, 100, 75},
      {"a box past the photo decodes it whole", 800, 600, 1, 900, 100, 800, 600},
      {"no bound decodes it whole", 800, 600, 1, 0, 0, 800, 600},
      {"the box applies to the turned picture", 800, 400, 6, 100, 200, 100, 200},
      {"turned, the long side bounds", 800, 400, 6, 101, 200, 200, 400},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Session s;
    MakeImage(s, row.w, row.h, Gradient);
    std::string path = dir.File("c.jpg");
    std::vector<BYTE> jpeg = EncodeJpeg(s);
    // Orientation 1 is upright, so those rows write the plain encoding.
    WriteAll(path, row.orientation > 1 ? WithOrientation(jpeg, row.orientation) : jpeg);
    // Both resampling qualities must give the same size.
    for (int quality : {PIP_RESAMPLE_FAST, PIP_RESAMPLE_HIGH}) {
      Session t;
      ASSERT_TRUE(cLoadImageCovering(t, path.c_str(), row.minW, row.minH, quality));
      EXPECT_EQ(Size(t), std::make_pair(row.wantW, row.wantH));
    }
  }
}

// 640 by 480 covering 160 by 120 gives the quarter. Reduced pixel (x, y) stands for the 4 by 4
// block starting at 4x, 4y, so it is compared with the whole decode at the block's centre, 4x + 2,
// 4y + 2, within 6 levels.
TEST(PolyImageCoveringLoadTest, ReducedPixelsMatchTheWholeDecodeAndOtherFormatsLoadWhole) {
  TempDir dir;
  Session s;
  MakeImage(s, 640, 480, Gradient);
  std::string jpeg = dir.File("g.jpg"), png = dir.File("g.png");
  ASSERT_TRUE(cSave(s, jpeg.c_str(), PIP_FORMAT_JPEG, 0, 0, 0));
  ASSERT_TRUE(cSave(s, png.c_str(), PIP_FORMAT_PNG, 0, 0, 0));
  Session reduced, whole;
  ASSERT_TRUE(cLoadImageCovering(reduced, jpeg.c_str(), 160, 120, PIP_RESAMPLE_HIGH));
  ASSERT_EQ(Size(reduced), std::make_pair(160, 120));
  ASSERT_TRUE(cLoadImage(whole, jpeg.c_str(), 0, 0, 0));
  for (auto [x, y] : {std::pair{10, 10}, {80, 60}, {150, 110}}) {
    SCOPED_TRACE(x);
    Pixel a = At(reduced, x, y), b = At(whole, x * 4 + 2, y * 4 + 2);
    EXPECT_NEAR(a.r, b.r, 6);
    EXPECT_NEAR(a.g, b.g, 6);
    EXPECT_NEAR(a.b, b.b, 6);
  }
  Session p;
  // A PNG is not reduced and loads at its full 640 by 480.
  ASSERT_TRUE(cLoadImageCovering(p, png.c_str(), 160, 120, PIP_RESAMPLE_FAST));
  EXPECT_EQ(Size(p), std::make_pair(640, 480));
  Session missing;
  EXPECT_FALSE(cLoadImageCovering(missing, dir.File("none.jpg").c_str(), 10, 10, PIP_RESAMPLE_FAST));
}

// A part of the picture as scaled: the same pixels as loading it reduced, resizing it whole and
// cutting the part out, whether the part is read alone (an upright JPEG) or the whole is.
TEST(PolyImageCoveringLoadTest, APartOfTheScaledPictureIsTheSameAsCutFromTheWhole) {
  TempDir dir;
  Session s;
  MakeImage(s, 1000, 750, [](int x, int y) { return Pixel{(x * 7 + y) & 255, (y * 3 + x / 5) & 255, (x ^ y) & 255}; });
  const std::string jpeg = dir.File("p.jpg"), png = dir.File("p.png"), turned = dir.File("t.jpg");
  ASSERT_TRUE(cSave(s, jpeg.c_str(), PIP_FORMAT_JPEG, 0, 0, 0));
  ASSERT_TRUE(cSave(s, png.c_str(), PIP_FORMAT_PNG, 0, 0, 0));
  WriteAll(turned, WithOrientation(EncodeJpeg(s), 6));
  struct Row {
    const char* name;
    std::string path;
    int scaledW, scaledH, left, top, width, height;
  } rows[] = {
      {"the middle of a reduced JPEG", jpeg, 667, 501, 150, 120, 300, 200},
      {"a quarter's corner", jpeg, 240, 180, 0, 0, 100, 90},
      {"the far corner", jpeg, 667, 501, 500, 380, 167, 121},
      {"the whole, enlarged", jpeg, 1200, 900, 0, 0, 1200, 900},
      {"a PNG", png, 667, 501, 150, 120, 300, 200},
      {"a JPEG to be turned", turned, 501, 667, 100, 150, 200, 300},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Session part, whole;
    // The part has exactly the asked size, and must match the reference pixel for pixel.
    ASSERT_TRUE(cLoadScaledPart(part, row.path.c_str(), row.scaledW, row.scaledH, row.left, row.top, row.width,
                                row.height));
    ASSERT_EQ(Size(part), std::make_pair(row.width, row.height));
    ASSERT_TRUE(cLoadImageCovering(whole, row.path.c_str(), row.scaledW, row.scaledH, PIP_RESAMPLE_FAST));
    ASSERT_TRUE(cOpResize(whole, row.scaledW, row.scaledH, PIP_RESAMPLE_FAST, 0, 0));
    // The rectangle corners are inclusive; for example, left 150 and width 300 cut columns 150 to
    // 449.
    ASSERT_TRUE(cSetOpRectangle(whole, row.left, row.top, row.left + row.width - 1, row.top + row.height - 1, 0));
    ASSERT_TRUE(cOpCrop(whole));
    EXPECT_EQ(MaxDifference(part, whole), 0);
  }
  Session none;
  // 600 + 100 = 700 goes past the scaled width of 667, so the load fails; the far corner row ends
  // exactly at 667 by 501 and succeeds.
  EXPECT_FALSE(cLoadScaledPart(none, jpeg.c_str(), 667, 501, 600, 0, 100, 10)) << "a part past the edge";
  EXPECT_FALSE(cLoadScaledPart(none, dir.File("missing.jpg").c_str(), 10, 10, 0, 0, 5, 5));
}
