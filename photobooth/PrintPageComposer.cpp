/*
 * Builds the print page through the owner's calls: ComposeFrameImages places the background and
 * border images and shrinks the free photo area (m_nLeft, m_nTop, m_nWidth, m_nHeight), which
 * GridLayout then divides into cells. The custom layout uses the boxes' own coordinates instead.
 * Photos are decoded ahead on a few threads into m_prefetched, then claimed one by one through
 * TakePhoto. Each is treated before and after its resize to cover, then copied or merged onto the
 * page. The overlay decoded during that prefetch waits in m_overlay for ComposeOverlay; captions
 * and the double strip are drawn onto the finished page.
 */
#include "photobooth/PrintPageComposer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "platform/gdi/wingdi.h"
#include "platform/win32/files.h"
#include "support/DrawCaption.h"
#include "support/QrCode.h"
#include "support/TextTemplate.h"
#include "support/TextUtilities.h"

const char kDefaultQrAddress[] = "https://www.example.com/";

namespace {

// Any attribute result counts, so a folder of that name also exists.
bool Exists(const CString& path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// "name.ext" with "_n" put before the extension.
CString NumberedName(const char* name, int number) {
  CString text(name);
  // Example: ("greenscreen_background.jpg", 2) gives "greenscreen_background_2.jpg"; a name
  // without a dot gets "_2" at its end.
  int dot = text.ReverseFind('.');
  CString suffix;
  suffix.Format("_%d", number);
  return dot >= 0 ? text.Left(dot) + suffix + text.Mid(dot) : text + suffix;
}

int Width(PipSession& image) { return int(image.GetWidth()); }
int Height(PipSession& image) { return int(image.GetHeight()); }

// A plain copy of the whole image with its top-left at x, y, with no blending, unlike
// m_page.Merge.
void CopyOnto(PipSession& page, PipSession& image, int x, int y) {
  cCopyRectFrom(page.m_hSession, x, y, Width(image), Height(image), image.m_hSession, 0, 0);
}

}  // namespace

// Takes the full width with the height from the aspect, and if that falls short, the full height
// with the width from the aspect. Example: 3000x2000 into 600x600 gives 600x400, too short, so
// 900x600. The 1LL keeps the products from overflowing int; a zero photo side falls back to the
// target side.
void CoverSize(int w, int h, int width, int height, int& outWidth, int& outHeight) {
  outWidth = width;
  outHeight = w > 0 ? int(1LL * width * h / w) : height;
  if (outHeight < height) {
    outHeight = height;
    outWidth = std::max(width, h > 0 ? int(1LL * height * w / h) : width);
  }
}

// Example: photo 3000x2000, box 600x0 gives a height of lround(600*2000/3000) = 400. With an
// unknown photo size nothing can be derived, so only a box with both sides given succeeds.
bool DeriveBoxSize(int w, int h, int& boxWidth, int& boxHeight) {
  if (boxWidth <= 0 && boxHeight <= 0) return false;
  if (w <= 0 || h <= 0) return boxWidth > 0 && boxHeight > 0;
  if (boxWidth <= 0) boxWidth = int(std::lround(double(boxHeight) * w / h));
  if (boxHeight <= 0) boxHeight = int(std::lround(double(boxWidth) * h / w));
  return boxWidth > 0 && boxHeight > 0;
}

// The free photo area starts as the whole page at 0,0; ComposeFrameImages shrinks it.
PrintPageComposer::PrintPageComposer(PipSession& page, const PrintPageSettings& settings, const PrintPageHooks& hooks)
    : m_page(page), m_s(settings), m_hooks(hooks) {
  m_nPageWidth = Width(page);
  m_nPageHeight = Height(page);
  m_nWidth = m_nPageWidth;
  m_nHeight = m_nPageHeight;
}

CString PrintPageComposer::ImagePath(const char* name) const { return m_s.imagesFolder + "/" + name; }

void PrintPageComposer::Progress(const char* text, int percent) {
  if (m_hooks.progress) m_hooks.progress(text, percent);
}

// The existence check runs first, so the decoder is never called on a missing path; a decoded
// image with a zero side counts as a failure.
bool PrintPageComposer::LoadPhoto(PipSession& photo, const CString& path) {
  return Exists(path) && cLoadImage(photo.m_hSession, path, 0, 0, 0) && photo.GetWidth() && photo.GetHeight();
}

bool PrintPageComposer::LoadPhotoReduced(PipSession& photo, const CString& path, int boxWidth, int boxHeight) {
  // Green-screen copies are saved at the photo's own size.
  if ((m_s.greenScreen && m_s.saveGreenscreened) || (boxWidth <= 0 && boxHeight <= 0)) return LoadPhoto(photo, path);
  // A GIF width of 10 or less keeps the frames at the photos' own size.
  if (m_s.gifFrames && m_s.gifWidth <= 10) return LoadPhoto(photo, path);
  // A side of 0 or less is derived from the photo's aspect, so it bounds nothing; covering the
  // box is what the resize to cover needs. GIF frames are never made narrower than the GIF.
  int minWidth = std::max(0, boxWidth), minHeight = std::max(0, boxHeight);
  // Example: a box of 200x0 with gifWidth 400 asks the decoder for at least 400 pixels of width.
  if (m_s.gifFrames) minWidth = std::max(minWidth, m_s.gifWidth);
  return Exists(path) && cLoadImageCovering(photo.m_hSession, path, minWidth, minHeight, m_s.resizeQuality) &&
         photo.GetWidth() && photo.GetHeight();
}

// The caller fills m_prefetched first. Work index 0 stands for the overlay, and index i from 1 up
// stands for m_prefetched[i - 1]. A shared atomic counter hands each index to exactly one thread,
// so no two threads write the same entry or m_overlay.
void PrintPageComposer::Prefetch(const CStringArray& photos, bool sizeAhead) {
  // Green-screen copies need whole photos: several at once would hold too much memory.
  if (m_s.greenScreen && m_s.saveGreenscreened) return;
  const size_t jobs = m_prefetched.size();
  // With fewer than two photos there is nothing to overlap: TakePhoto loads the photo and
  // PlaceCentredInMargins loads the overlay.
  if (jobs < 2) return;
  // The overlay is decoded beside the photos, on the same threads, for ComposeOverlay.
  const CString overlayPath = ImagePath("overlay.png");
  const bool overlay = Exists(overlayPath);
  // Job 0 is the overlay when there is one: the largest decode starts first.
  const size_t first = overlay ? 0 : 1, end = jobs + 1;
  std::atomic<size_t> next{first};
  auto work = [&] {
    for (size_t i = next++; i < end; i = next++) {
      if (i == 0) {
        auto image = std::make_unique<PipSession>();
        if (LoadPhoto(*image, overlayPath)) m_overlay = std::move(image);
        continue;
      }
      Prefetched& job = m_prefetched[i - 1];
      job.photo = std::make_unique<PipSession>();
      job.loaded = LoadPhotoReduced(*job.photo, photos[job.number - 1], job.boxWidth, job.boxHeight);
      // A failed entry keeps loaded false, so TakePhoto tries to load that photo again itself.
      if (!job.loaded) {
        job.photo.reset();
      } else if (sizeAhead && job.boxWidth > 0 && job.boxHeight > 0) {
        ResizeToCover(*job.photo, job.boxWidth, job.boxHeight);
        job.sized = true;
      }
    }
  };
  // Four photos at a time, and the overlay beside them.
  unsigned threads = std::min<unsigned>(unsigned(end - first),
                                        std::clamp(std::thread::hardware_concurrency(), 1u, overlay ? 5u : 4u));
  std::vector<std::thread> started;
  try {
    // Threads started before a failure keep working; the loop just stops adding more.
    for (unsigned t = 1; t < threads; ++t) started.emplace_back(work);
  } catch (const std::system_error&) {
    // No thread to be had: this one decodes the rest.
  }
  work();
  // The lambda captures locals by reference, and the entries must be complete before TakePhoto
  // reads them, so every thread is joined before returning.
  for (std::thread& thread : started) thread.join();
}

bool PrintPageComposer::SizedStraightAway(bool gif) const {
  // Grey scale, toning and sharpening come after sizing, so they never stop the photo from being
  // sized ahead.
  return !gif && !m_s.crop3to2 && !m_s.greenScreen && !Exists(ImagePath("image_overlay.png"));
}

// Matches on photo number and box size. Clearing loaded means the entry is handed out once.
// Another box with the same key then loads its own copy.
std::unique_ptr<PipSession> PrintPageComposer::TakePhoto(const CStringArray& photos, int number, int boxWidth,
                                                         int boxHeight, bool* sized) {
  if (sized) *sized = false;
  for (Prefetched& job : m_prefetched)
    if (job.number == number && job.boxWidth == boxWidth && job.boxHeight == boxHeight && job.loaded) {
      job.loaded = false;
      if (sized) *sized = job.sized;
      return std::move(job.photo);
    }
  auto photo = std::make_unique<PipSession>();
  if (!LoadPhotoReduced(*photo, photos[number - 1], boxWidth, boxHeight)) return nullptr;
  return photo;
}

// Example: page width 1800, image 1000, left margin 100 and right margin 300 give x = 100 + (1800
// - 1000 - 400) / 2 = 300.
void PrintPageComposer::PlaceCentredInMargins(const char* name, PipSession* loaded) {
  PipSession own;
  if (!loaded && !LoadPhoto(own, ImagePath(name))) return;
  PipSession& image = loaded ? *loaded : own;
  int x = m_s.marginLeft + (m_nPageWidth - Width(image) - m_s.marginLeft - m_s.marginRight) / 2;
  int y = m_s.marginTop + (m_nPageHeight - Height(image) - m_s.marginTop - m_s.marginBottom) / 2;
  m_page.Merge(image, x, y, 255, 0);  // a negative offset cuts that much off the image
}

// The order matters. The background goes down first, under everything else. Footer and header
// shrink the height before the side images are fitted to and centred in what remains. Left sets
// m_nLeft and the middle image takes its width out of the columns.
void PrintPageComposer::ComposeFrameImages() {
  PlaceCentredInMargins("background.jpg");
  // Shrinks to the free width with the aspect kept, never below 1 pixel. Example: a 2400x300
  // footer on a 1800-wide area becomes 1800x225.
  auto limitWidth = [this](PipSession& image) {
    if (Width(image) > m_nWidth && m_nWidth > 0)
      cOpResize(image.m_hSession, m_nWidth, std::max(1, int(1LL * Height(image) * m_nWidth / Width(image))),
                m_s.resizeQuality, 0, 0);
  };
  auto limitHeight = [this](PipSession& image) {
    if (Height(image) > m_nHeight && m_nHeight > 0)
      cOpResize(image.m_hSession, std::max(1, int(1LL * Width(image) * m_nHeight / Height(image))), m_nHeight,
                m_s.resizeQuality, 0, 0);
  };
  PipSession image;
  if (LoadPhoto(image, ImagePath("footer.jpg"))) {
    limitWidth(image);
    // The footer sits at the bottom of the full page height, since m_nHeight has not been reduced
    // yet.
    CopyOnto(m_page, image, (m_nWidth - Width(image)) / 2, m_nHeight - Height(image));
    m_nHeight -= Height(image);
  }
  if (LoadPhoto(image, ImagePath("header.jpg"))) {
    limitWidth(image);
    CopyOnto(m_page, image, (m_nWidth - Width(image)) / 2, 0);
    m_nHeight -= Height(image);
    m_nTop = Height(image);
  }
  if (LoadPhoto(image, ImagePath("right.jpg"))) {
    limitHeight(image);
    CopyOnto(m_page, image, m_nWidth - Width(image), m_nTop + (m_nHeight - Height(image)) / 2);
    m_nWidth -= Width(image);
  }
  if (LoadPhoto(image, ImagePath("left.jpg"))) {
    limitHeight(image);
    CopyOnto(m_page, image, 0, m_nTop + (m_nHeight - Height(image)) / 2);
    m_nWidth -= Width(image);
    m_nLeft = Width(image);
  }
  int columns = std::max(1, m_s.columns);
  // Example: free width 1800, three columns and a 60-wide divider leave 1680, so c = 560. Dividers
  // start at m_nLeft + 560 and m_nLeft + 1180, right after each column; GridLayout spaces its
  // columns by the same gap.
  if (columns > 1 && LoadPhoto(image, ImagePath("middle.jpg"))) {
    limitHeight(image);
    int w = Width(image);
    m_nMiddleWidth = w;
    m_nWidth -= w * (columns - 1);
    int c = m_nWidth / columns;
    for (int i = 1; i < columns; ++i) CopyOnto(m_page, image, m_nLeft + i * (w + c) - w, m_nTop + (m_nHeight - Height(image)) / 2);
  }
}

// Crop, green screen and overlay run on the photo at its decoded size, before any resize to its
// box or cell. A hook left empty skips its step.
void PrintPageComposer::TreatBeforeSizing(PipSession& photo, int number, const CString& path) {
  if (m_s.crop3to2) photo.CropTo3x2();
  if (m_s.greenScreen) {
    // A per-photo background such as "greenscreen_background_2.jpg" wins over the shared one; the
    // overlay follows the same rule.
    CString background = ImagePath(NumberedName("greenscreen_background.jpg", number));
    if (!Exists(background)) background = ImagePath("greenscreen_background.jpg");
    if (Exists(background) && m_hooks.greenscreen) m_hooks.greenscreen(photo, background);
    CString overlayPath = ImagePath(NumberedName("greenscreen_overlay.png", number));
    if (!Exists(overlayPath)) overlayPath = ImagePath("greenscreen_overlay.png");
    PipSession overlay;
    if (m_hooks.mergeOverlay && LoadPhoto(overlay, overlayPath)) m_hooks.mergeOverlay(photo, overlay);
    // The copy is saved after the background and overlay are merged but before the photo is
    // resized.
    if (m_s.saveGreenscreened) SaveGreenscreenCopy(photo, path);
  } else {
    PipSession overlay;
    if (m_hooks.mergeOverlay && LoadPhoto(overlay, ImagePath("image_overlay.png"))) m_hooks.mergeOverlay(photo, overlay);
  }
}

void PrintPageComposer::SaveGreenscreenCopy(const PipSession& photo, const CString& path) {
  // The progress text shows even when no folder is set and nothing is saved.
  Progress("Saving image...", -1);
  CString folder = m_s.greenscreenFolder;
  if (folder.IsEmpty()) return;
  if (!Exists(folder)) CreateDirectoryA(folder, nullptr);
  PipSession copy(photo);
  if (m_s.bwMode == 1) cOpGrayScale(copy.m_hSession);
  if (m_s.bwMode == 2 && m_hooks.monochromeToning) m_hooks.monochromeToning(copy);
  // The EXIF date fields take the time of the first capture, in EXIF's own "YYYY:MM:DD HH:MM:SS"
  // form.
  CString date = FormatTime(m_s.firstCaptureTime, "%Y:%m:%d %H:%M:%S");
  HEXIF exif = cNewEXIF();
  if (exif) {
    cEXIF_PutDateTime(exif, date);
    cEXIF_PutDateTimeOriginal(exif, date);
    cEXIF_PutDateTimeDigitized(exif, date);
    cPutImageEXIF_Info(copy.m_hSession, exif);
    cDestroyEXIF(exif);
  }
  cSetPhysicalPixelsPerInch(copy.m_hSession, m_s.jpegDpi, m_s.jpegDpi);
  // Keeps the photo's file name after its last '/', placed in the green-screen folder.
  int slash = path.ReverseFind('/');
  cSave(copy.m_hSession, folder + "/" + (slash >= 0 ? path.Mid(slash + 1) : path), PIP_FORMAT_JPEG, 0, 0, 0);
}

// Runs at the final size, so grey scale, toning and sharpening act on the pixels that will be
// printed.
void PrintPageComposer::TreatAfterSizing(PipSession& photo) {
  if (m_s.bwMode == 1) cOpGrayScale(photo.m_hSession);
  if (m_s.bwMode == 2 && m_hooks.monochromeToning) m_hooks.monochromeToning(photo);
  if (m_s.sharpening) photo.Sharpen(m_s.sharpeningAmount);
}

// Example: a 3000x2000 photo into 600x600 is resized to 900x600, and left = 150. The inclusive
// rectangle 150..749 by 0..599 is kept, hence the - 1. A box with a side below 1 leaves the photo
// as it is.
void PrintPageComposer::ResizeToCover(PipSession& photo, int width, int height) {
  if (width < 1 || height < 1) return;
  int w, h;
  CoverSize(Width(photo), Height(photo), width, height, w, h);
  cOpResize(photo.m_hSession, w, h, m_s.resizeQuality, 0, 0);
  int left = (w - width) / 2, top = (h - height) / 2;
  cSetOpRectangle(photo.m_hSession, left, top, left + width - 1, top + height - 1, 0);
  cOpCrop(photo.m_hSession);
}

void PrintPageComposer::ComposePhotos(const CStringArray& photos, const CMapStringToString& tokens, double angle,
                                      std::vector<std::unique_ptr<Gdiplus::Bitmap>>* gifFrames) {
  // The list grows to one slot per photo but never shrinks; frames already in it are kept and not
  // made again.
  if (gifFrames && gifFrames->size() < size_t(photos.GetSize())) gifFrames->resize(size_t(photos.GetSize()));
  // The custom layout needs at least one placed box; otherwise the grid is used.
  if (m_s.customLayout && HasPlacedBox())
    CustomLayout(photos, tokens, m_s.gifFrames ? gifFrames : nullptr);
  else
    GridLayout(photos, angle, m_s.gifFrames ? gifFrames : nullptr);
}

// A fresh installation has the custom layout switched on with every box empty: the photos then
// go into the grid rather than leave the page blank.
bool PrintPageComposer::HasPlacedBox() const {
  // A box needs a photo or QR number of 1 or more and at least one positive side; the other side
  // can be derived.
  return std::any_of(std::begin(m_s.boxes), std::end(m_s.boxes), [](const PhotoboothCustomLayoutBox& box) {
    return box.image >= 1 && (box.right - box.left > 0 || box.bottom - box.top > 0);
  });
}

void PrintPageComposer::GridLayout(const CStringArray& photos, double angle,
                                   std::vector<std::unique_ptr<Gdiplus::Bitmap>>* gif) {
  const int n = int(photos.GetSize());
  const int rows = std::max(1, m_s.rows), columns = std::max(1, m_s.columns);
  // Example: a free area of 1800x1200 in 2 rows and 2 columns gives cells of 900x600, and cover
  // becomes 900x900.
  const int c = m_nWidth / columns, d = m_nHeight / rows;
  const int g = m_nMiddleWidth;
  int u = 0;
  // The cell may take the photo turned: both sides must reach the longer side of the cell.
  const int cover = std::max(c, d);
  m_prefetched.clear();
  for (int k = 0; k < n; ++k) m_prefetched.push_back({k + 1, cover, cover, nullptr, false});
  // Nothing is sized ahead here: treatments and the fine rotation must come before sizing.
  Prefetch(photos);
  for (int k = 0; k < n; ++k) {
    CString text;
    text.Format("Preparing image %d of %d", k + 1, n);
    Progress(text, k * 100 / n);
    std::unique_ptr<PipSession> taken = TakePhoto(photos, k + 1, cover, cover);
    if (!taken) continue;  // the cell stays empty
    PipSession& photo = *taken;
    TreatBeforeSizing(photo, k + 1, photos[k]);
    // Every photo gets the same fine rotation, before its GIF frame is taken.
    if (angle != 0) cOpRotateFine(photo.m_hSession, angle);
    if (gif && !(*gif)[size_t(k)]) (*gif)[size_t(k)].reset(photo.CreateGdiplusBitmap());
    int w = Width(photo), h = Height(photo);
    // The photo is turned a quarter when its long side runs across the cell's long side, for
    // example a landscape photo in a tall cell.
    if (m_s.rotateToFit && ((h < w && c < d) || (w < h && d < c))) photo.Rotate(900, false);
    if (m_s.cropToFit)
      ResizeToCover(photo, c - m_s.border, d - m_s.border);
    else if (c - m_s.border > 0 && d - m_s.border > 0)
      cOpResizeEx(photo.m_hSession, c - m_s.border, d - m_s.border, m_s.resizeQuality, 1);
    TreatAfterSizing(photo);
    w = Width(photo), h = Height(photo);
    int x0 = m_nLeft + (c - w) / 2, y0 = m_nTop + (d - h) / 2;
    // Example: 4 photos in 2 rows and 2 columns take the first branch, so photo 4 (k = 3) lands in
    // column 1, row 1. With no more photos than rows, each photo takes a row of its own, repeated
    // across the columns when repeatToFill is set.
    if (rows < n && columns > 1) {
      CopyOnto(m_page, photo, x0 + (k % columns) * (c + g), y0 + (k / columns) * d);
    } else if (rows >= n && columns > 1 && m_s.repeatToFill) {
      for (int i = 0; i < columns; ++i) CopyOnto(m_page, photo, x0 + i * (c + g), y0 + u);
    } else {
      CopyOnto(m_page, photo, x0, y0 + u);
    }
    // u grows only for photos that were placed. In the row-per-photo branches, a photo that failed
    // to load gives its row to the next one.
    u += d;
  }
}

void PrintPageComposer::CopyOrBlend(PipSession& image, int x, int y) {
  // A box wholly inside the free photo area is copied; one reaching into a frame image or past the
  // page is merged instead.
  bool inside = x >= m_nLeft && y >= m_nTop && x + Width(image) <= m_nLeft + m_nWidth &&
                y + Height(image) <= m_nTop + m_nHeight;
  if (inside)
    CopyOnto(m_page, image, x, y);
  else
    m_page.Merge(image, x, y, 255, 0);
}

void PrintPageComposer::CustomLayout(const CStringArray& photos, const CMapStringToString& tokens,
                                     std::vector<std::unique_ptr<Gdiplus::Bitmap>>* gif) {
  const int n = int(photos.GetSize());
  bool drawn[kLayoutBoxCount] = {};
  m_prefetched.clear();
  // Lists one decode job for each distinct photo number and box size. Boxes with no side, no
  // photo, or a QR number (above the photo count) get no job.
  for (const PhotoboothCustomLayoutBox& box : m_s.boxes) {
    int bw = box.right - box.left, bh = box.bottom - box.top;
    if (box.image < 1 || box.image > n || (bw <= 0 && bh <= 0)) continue;
    bool listed = std::any_of(m_prefetched.begin(), m_prefetched.end(), [&](const Prefetched& job) {
      return job.number == box.image && job.boxWidth == bw && job.boxHeight == bh;
    });
    if (!listed) m_prefetched.push_back({box.image, bw, bh, nullptr, false});
  }
  // Photos that nothing treats before their sizing are sized on the decoding threads.
  Prefetch(photos, SizedStraightAway(gif != nullptr));
  for (int i = 0; i < kLayoutBoxCount; ++i) {
    const PhotoboothCustomLayoutBox& box = m_s.boxes[i];
    // drawn marks boxes already filled by an earlier box that shares their prepared image.
    if (drawn[i] || box.image <= 0) continue;
    if (box.image <= n) {
      CString text;
      text.Format("Preparing image %d of %d", box.image, n);
      // Example: image 3 of 4 reports 50 percent.
      Progress(text, (box.image - 1) * 100 / std::max(1, n));
    }
    std::unique_ptr<PipSession> taken;
    int bw = box.right - box.left, bh = box.bottom - box.top;
    bool qr = box.image > n;
    // The QR code is drawn at the box's exact size, so both sides must be positive; none is
    // derived.
    if (qr) {
      taken = std::make_unique<PipSession>();
      CString text = m_s.qrText;
      ExpandTextTemplate(tokens, text);
      // The template's tokens are expanded first; a text that ends up empty gets the default
      // address.
      if (text.IsEmpty()) text = kDefaultQrAddress;
      if (bw <= 0 || bh <= 0 || !RenderQrCode(taken.get(), bw, bh, text, m_s.qrLevel)) continue;
    } else {
      CString path = photos[box.image - 1];
      bool sized = false;
      taken = TakePhoto(photos, box.image, bw, bh, &sized);
      if (!taken) continue;
      PipSession& photo = *taken;
      // A photo sized ahead has already passed the steps that come before sizing.
      if (sized) {
        TreatAfterSizing(photo);
      } else {
        TreatBeforeSizing(photo, box.image, path);
        if (gif && !(*gif)[size_t(box.image - 1)]) {
          // The GIF frame is taken in the view's orientation, in the same tenths of a degree as
          // the box rotations.
          int turn = m_s.orientation == 1 ? 2700 : m_s.orientation == 2 ? 900 : m_s.orientation == 3 ? 1800 : 0;
          PipSession turned(photo);
          if (turn) turned.Rotate(turn, false);
          (*gif)[size_t(box.image - 1)].reset(turned.CreateGdiplusBitmap());
        }
        // The derived sides are kept in bw and bh only. A box with no positive side, loaded whole
        // by TakePhoto, is dropped here.
        if (!DeriveBoxSize(Width(photo), Height(photo), bw, bh)) continue;
        ResizeToCover(photo, bw, bh);
        TreatAfterSizing(photo);
      }
    }
    PipSession& image = *taken;
    // Boxes of the same photo, size and turn share the prepared image.
    auto matches = [&](int j) {
      const PhotoboothCustomLayoutBox& other = m_s.boxes[j];
      return !drawn[j] && other.image == box.image && other.right - other.left == box.right - box.left &&
             other.bottom - other.top == box.bottom - box.top && other.rotation == box.rotation;
    };
    // The image is rotated once for all matching boxes, and rotated images always go through Merge
    // at each box's top-left.
    if (box.rotation != 0) {
      image.Rotate(box.rotation, true);
      for (int j = i; j < kLayoutBoxCount; ++j)
        if (matches(j)) {
          drawn[j] = true;
          m_page.Merge(image, m_s.boxes[j].left, m_s.boxes[j].top, 255, 0);
        }
    } else {
      for (int j = i; j < kLayoutBoxCount; ++j)
        if (matches(j)) {
          drawn[j] = true;
          CopyOrBlend(image, m_s.boxes[j].left, m_s.boxes[j].top);
        }
    }
  }
}

void PrintPageComposer::ComposeOverlay() {
  // Taking ownership empties m_overlay, so a second call loads the file again. When the prefetch
  // did not decode it, PlaceCentredInMargins loads it itself.
  std::unique_ptr<PipSession> overlay = std::move(m_overlay);  // decoded beside the photos, if it was
  PlaceCentredInMargins("overlay.png", overlay.get());
}

// Each caption is drawn in exactly one of the two passes, chosen by whether its text contains
// "{message}".
void PrintPageComposer::DrawCaptions(bool messagePass, const CMapStringToString& tokens) {
  HDC dc = cGetImageDC(m_page.m_hSession);
  if (!dc) return;
  SetBkMode(dc, TRANSPARENT);
  int pageDpi = GetDeviceCaps(dc, LOGPIXELSY);
  for (const PhotoboothCaption& caption : m_s.captions) {
    if (!caption.m_nEnable || caption.m_strText.IsEmpty()) continue;
    if ((caption.m_strText.Find("{message}") >= 0) != messagePass) continue;
    LOGFONTA font = caption.m_font;
    // Converts the font height from the printer's resolution to the page DC's. Example: lfHeight
    // -100 with a printer at 600 and a page DC at 300 becomes -200.
    if (pageDpi > 0) font.lfHeight = LONG(1LL * font.lfHeight * m_s.printerLogPixelsY / pageDpi);
    // GDI counts escapement in tenths of a degree counter-clockwise, so 3600 minus the angle turns
    // the text clockwise. Example: 15.0 degrees gives 3450; an angle of 0 gives 3600, a full turn.
    font.lfEscapement = font.lfOrientation = LONG(3600 - std::lround(caption.m_dAngle * 10));
    SetTextColor(dc, caption.m_colour);
    CString text = caption.m_strText;
    ExpandTextTemplate(tokens, text);
    DrawCaption(dc, caption.m_nLeft, caption.m_nTop, text, caption.m_nAlignment, font, nullptr,
                caption.m_nMaxNumberOfLines, caption.m_nMaxLineWidth);
  }
  cReleaseImageDC(m_page.m_hSession, dc);
}

// The left half is read from a snapshot of the page, so source and destination are never the same
// session. Example: width 1801 gives half = 900, so columns 900..1799 are overwritten and column
// 1800 stays.
void PrintPageComposer::CopyDoubleStrip() {
  int half = m_nPageWidth / 2;
  if (half < 1) return;
  PipSession copy(m_page);
  cCopyRectFrom(m_page.m_hSession, half, 0, half, m_nPageHeight, copy.m_hSession, 0, 0);
}
