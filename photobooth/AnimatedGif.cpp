/*
 * Builds the booth's animated GIFs, and optionally MP4 clips, from a session's photos.
 * CreatePhotoboothGifs makes either one GIF per photo or one GIF of all photos, and runs a
 * GifMaker for each. The maker crops and scales the sources into frames, loads the title pictures
 * and asks GifPlaybackOrder for the playback order. It then composes each photo entry onto a white
 * canvas with its background and overlay, optionally writes PNG frames and a clip, reduces the
 * colours and encodes. Run's steps must keep their order, since each reads the members the one
 * before it filled.
 */
#include "photobooth/AnimatedGif.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <stdexcept>
#include <string>

#include "platform/user/messagebox.h"
#include "platform/win32/fileio.h"
#include "platform/win32/files.h"
#include "platform/win32/trace.h"
#include "support/GdiplusHelpers.h"
#include "support/Mp4ClipMaker.h"
#include "support/OctreeQuantizer.h"
#include "support/TempFolders.h"
#include "support/TextUtilities.h"
#include "support/WidePath.h"

using namespace Gdiplus;

namespace {

using BitmapPtr = std::unique_ptr<Bitmap>;

// Thrown both when a source photo is null or empty and when the playback order holds no images at
// all.
const char kInsufficientFrames[] = "Insufficient GIF frames. Please check each photo is included in the print layout";

// Only errors of this type have their text shown to the guest, after a fixed prefix; any other
// exception gets a generic box.
struct GifError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Any readable attributes count, so a folder of that name exists as well as a file.
bool Exists(const CString& path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

void MakeFolder(const CString& folder) {
  // Makes one level only, so the parent must already exist; a failure here is ignored.
  if (!Exists(folder)) CreateDirectoryA(folder, nullptr);
}

// For example, folder "imgs", stem "GIF_title", number 2 and ".jpg" give "imgs/GIF_title_2.jpg".
CString Numbered(const CString& folder, const char* stem, int number, const char* extension) {
  CString path;
  path.Format("%s/%s_%d%s", folder.GetString(), stem, number, extension);
  return path;
}

// Null when the file is absent, so callers can probe numbered names without errors; the bitmap
// LoadThumbnail returns is owned by the result.
BitmapPtr Load(const CString& path, int maxWidth) {
  if (!Exists(path)) return nullptr;
  return BitmapPtr(LoadThumbnail(WidePath(path).c_str(), maxWidth));
}

// The numbered picture when it exists, else the plain one, else none.
BitmapPtr LoadNumbered(const CString& folder, const char* stem, const char* extension, int number, int maxWidth) {
  // For example, number 3 tries GIF_background_3.jpg, then GIF_background.jpg, so one plain
  // picture serves every frame that has no numbered one.
  if (BitmapPtr numbered = Load(Numbered(folder, stem, number, extension), maxWidth)) return numbered;
  return Load(folder + "/" + stem + extension, maxWidth);
}

// Stretches the source rectangle (x, y, width, height) onto a new newWidth x newHeight bitmap,
// falling back to 32-bit ARGB when a bitmap in the source's pixel format cannot be made.
BitmapPtr Scaled(Bitmap& source, int x, int y, int width, int height, int newWidth, int newHeight) {
  BitmapPtr out = std::make_unique<Bitmap>(newWidth, newHeight, source.GetPixelFormat());
  if (out->GetLastStatus() != Ok) out = std::make_unique<Bitmap>(newWidth, newHeight, PixelFormat32bppARGB);
  Graphics graphics(out.get());
  graphics.SetInterpolationMode(InterpolationModeHighQualityBicubic);
  graphics.DrawImage(&source, Rect(0, 0, newWidth, newHeight), x, y, width, height, UnitPixel);
  return out;
}

BitmapPtr WhiteCanvas(int width, int height) {
  // A canvas that cannot be made abandons the whole GIF.
  BitmapPtr canvas = std::make_unique<Bitmap>(width, height, PixelFormat32bppARGB);
  if (canvas->GetLastStatus() != Ok) throw GifError("Unable to create a GIF frame");
  Graphics graphics(canvas.get());
  SolidBrush white(Color(255, 255, 255));
  graphics.FillRectangle(&white, 0, 0, width, height);
  return canvas;
}

// Only '/' separates folders; a dot at position 0 is not taken as an extension: "a/b/shot.gif"
// gives "shot", ".gif" stays ".gif".
CString FileStem(const CString& path) {
  int slash = path.ReverseFind('/');
  CString name = slash >= 0 ? path.Mid(slash + 1) : path;
  int dot = name.ReverseFind('.');
  return dot > 0 ? name.Left(dot) : name;
}

// A path without a slash lies in the current folder ".".
CString FolderOf(const CString& path) {
  int slash = path.ReverseFind('/');
  return slash >= 0 ? path.Left(slash) : CString(".");
}

// False when there is no PNG encoder or the save fails; callers then leave that file out of their
// lists.
bool SavePng(Bitmap& bitmap, const CString& path) {
  CLSID png;
  return GetEncoderClsid(u"image/png", &png) >= 0 && bitmap.Save(WidePath(path).c_str(), &png) == Ok;
}

// The returned parameters point at holder, so holder must outlive every use of them; Encode gives
// each flag its own local.
EncoderParameters SaveFlag(EncoderValue value, ULONG& holder) {
  holder = ULONG(value);
  EncoderParameters parameters{};
  parameters.Count = 1;
  parameters.Parameter[0].Guid = EncoderSaveFlag;
  parameters.Parameter[0].Type = EncoderParameterValueTypeLong;
  parameters.Parameter[0].NumberOfValues = 1;
  parameters.Parameter[0].Value = &holder;
  return parameters;
}

// The settings are held by reference and must outlive the maker; the source bitmaps are borrowed
// from the caller, not owned.
class GifMaker {
 public:
  GifMaker(const PhotoboothGifSettings& settings, std::vector<Bitmap*> sources, const CString& gifPath)
      : s_(settings), sources_(std::move(sources)), gifPath_(gifPath) {}

  void Run() {
    PrepareFrames();
    LoadTitles();
    // Each photo entry is repeated v times, and Encode divides the photo delay by v, so a photo
    // keeps about its total time: imageDelay 60 with v 3 gives three entries of 20.
    int v = std::max(1, s_.overlaysPerPhoto);
    order_ = GifPlaybackOrder(int(frames_.size()), int(titles_.size()), s_.pingPong, s_.titleAtEnd, v);
    ComposeFrames();
    // Runs before Quantise so the PNG frames and the clip get full colour.
    if (s_.createMp4 || s_.frameCopies) WriteClip();
    Quantise();
    Encode(v);
  }

 private:
  void PrepareFrames() {
    for (Bitmap* source : sources_) {
      // A null or zero-width source fails the whole GIF with the guest-facing message.
      if (!source || source->GetWidth() == 0) throw GifError(kInsufficientFrames);
      int w = int(source->GetWidth()), h = int(source->GetHeight());
      int x = 0, cutWidth = w;
      int c = s_.evfCrop, lw = s_.liveViewWidth;
      // Only what the live view showed; a negative crop cuts nothing here.
      if (s_.fullscreenWindow && c > 0 && s_.liveView && lw > 0 && s_.liveViewHeight > 0 && lw > 2 * c) {
        cutWidth = int(1LL * w * (lw - 2 * c) / lw);
        x = (w - cutWidth) / 2;
      }
      int outWidth = cutWidth, outHeight = h;
      // Only shrinks, never enlarges: cutWidth 2400, h 2000 and width 600 give 600 x 500, and the
      // height is kept at least 1.
      if (s_.width > 10 && cutWidth > s_.width) {
        outWidth = s_.width;
        outHeight = std::max(1, int(1LL * h * s_.width / cutWidth));
      }
      // A frame that needs no crop or scale is cloned rather than redrawn.
      if (x == 0 && outWidth == w && outHeight == h)
        frames_.push_back(BitmapPtr(CloneBitmap(source)));
      else
        frames_.push_back(Scaled(*source, x, 0, cutWidth, h, outWidth, outHeight));
      // Scaled always returns a bitmap, so a null here is a failed clone.
      if (!frames_.back()) throw GifError("Unable to copy a GIF frame");
    }
    // The canvas follows the frames as they will be drawn, so the first frame's scaled size.
    // A GIF width of 10 or less keeps the frames whole, and the canvas is theirs.
    canvasW_ = s_.sizeW >= 1 ? s_.sizeW : s_.width > 10 ? s_.width : int(frames_[0]->GetWidth());
    canvasH_ = s_.sizeH >= 1 ? s_.sizeH : int(frames_[0]->GetHeight());
  }

  void LoadTitles() {
    // Tries GIF_title_1.jpg, GIF_title_2.jpg and so on until one is missing; when _1 is absent,
    // the plain GIF_title.jpg is tried once instead.
    for (int t = 1;; ++t) {
      BitmapPtr title = Load(Numbered(s_.imagesFolder, "GIF_title", t, ".jpg"), canvasW_);
      if (!title && t == 1) title = Load(s_.imagesFolder + "/GIF_title.jpg", canvasW_);
      if (!title) break;
      BitmapPtr canvas = WhiteCanvas(canvasW_, canvasH_);
      Graphics graphics(canvas.get());
      // Centred; a title larger than the canvas gets negative offsets and is cut equally on both
      // sides.
      graphics.DrawImage(title.get(), (canvasW_ - int(title->GetWidth())) / 2,
                         (canvasH_ - int(title->GetHeight())) / 2);
      titles_.push_back(std::move(canvas));
      // A plain GIF_title.jpg ends the search, so it never leads on to GIF_title_2.jpg.
      if (t == 1 && !Exists(Numbered(s_.imagesFolder, "GIF_title", 1, ".jpg"))) break;
    }
  }

  void ComposeFrames() {
    // k counts photo entries from 1 in playback order, so backgrounds and overlays follow the
    // played position: with ping-pong order 0,1,2,1,0, GIF_overlay_4.png lands on the second
    // showing of photo 1.
    int k = 0;
    for (const GifPlayEntry& entry : order_) {
      if (entry.title) continue;
      ++k;
      BitmapPtr canvas = WhiteCanvas(canvasW_, canvasH_);
      Graphics graphics(canvas.get());
      if (BitmapPtr background = LoadNumbered(s_.imagesFolder, "GIF_background", ".jpg", k, canvasW_))
        graphics.DrawImage(background.get(), (canvasW_ - int(background->GetWidth())) / 2,
                           (canvasH_ - int(background->GetHeight())) / 2);
      // The photo is drawn unscaled at the configured offset, over the background and under the
      // overlay.
      graphics.DrawImage(frames_[size_t(entry.index)].get(), s_.offsetX, s_.offsetY);
      if (BitmapPtr overlay = LoadNumbered(s_.imagesFolder, "GIF_overlay", ".png", k, canvasW_)) {
        int ow = int(overlay->GetWidth()), oh = int(overlay->GetHeight());
        // An overlay larger than the canvas is centred; a smaller one sits against the right and
        // bottom edges: canvas 600, overlay 200 gives x 400.
        int x = ow > canvasW_ ? (canvasW_ - ow) / 2 : canvasW_ - ow;
        int y = oh > canvasH_ ? (canvasH_ - oh) / 2 : canvasH_ - oh;
        graphics.DrawImage(overlay.get(), x, y);
      }
      composed_.push_back(std::move(canvas));
    }
  }

  void WriteClip() {
    CString stem = FileStem(gifPath_);
    // The guest's frames (unless the operator keeps copies) and the encoder's list wait in a
    // folder only this user can enter, made new for this clip.
    CString privateFolder;
    // The private folder is needed whenever frames are not kept, and also for any clip, since the
    // clip maker gets it even when the frames go to GIF_frames.
    if (!s_.frameCopies || s_.createMp4) {
      privateFolder = MakePrivateTempFolder(kClipFramesPrefix);
      if (privateFolder.IsEmpty()) throw GifError("Unable to make a folder for the clip's frames");
    }
    CString folder = privateFolder;
    if (s_.frameCopies) {
      folder = s_.firstPhotoFolder + "/GIF_frames";
      MakeFolder(folder);
    }
    CStringArray frameNames, titleNames;
    for (size_t i = 0; i < composed_.size(); ++i) {
      CString name;
      name.Format("%s/%s_frame%03d.png", folder.GetString(), stem.GetString(), int(i + 1));
      // A frame that fails to save is left out of the list, so the clip simply has fewer frames.
      if (SavePng(*composed_[i], name)) frameNames.Add(name);
    }
    for (size_t i = 0; i < titles_.size(); ++i) {
      CString name;
      name.Format("%s/%s_title%03d.png", folder.GetString(), stem.GetString(), int(i + 1));
      if (SavePng(*titles_[i], name)) titleNames.Add(name);
    }
    if (s_.createMp4) {
      // Subfolder setting 1 gives MP4, 2 gives prints, and anything else puts the clip beside the
      // GIF.
      CString mp4Folder = s_.mp4Subfolder == 1   ? s_.firstPhotoFolder + "/MP4"
                          : s_.mp4Subfolder == 2 ? s_.firstPhotoFolder + "/prints"
                                                 : FolderOf(gifPath_);
      MakeFolder(mp4Folder);
      const CString clip = mp4Folder + "/" + stem + ".mp4";
      const int result = CreateMp4FromPng(s_.parent, frameNames, titleNames, s_.mp4MinDuration * 100, clip,
                                          s_.imageDelay, s_.titleDelay, s_.titleAtEnd, privateFolder);
      // A missing ffmpeg was told by its own box; any other failure is a clip error like the
      // GIF's, told once in a run without waiting for an answer: the booth goes on without its
      // clips, and the guests do not find a box on every session.
      if (result != 0 && !FindFfmpeg().empty()) {
        CString text;
        text.Format("Error creating animated GIF:\nUnable to make the clip %s (error %d)", clip.GetString(), result);
        TRACE("CreatePhotoboothGifs() - %s\n", text.GetString());
        // One flag for the whole program, shared by every maker and thread; exchange returns false
        // only to the first failure, so just one box is ever shown.
        static std::atomic<bool> s_told{false};
        if (!s_told.exchange(true)) MessageBoxWithoutWaiting(s_.parent, text, "Tavorin", MB_OK | MB_ICONERROR);
      }
    }
    // Removed after the clip is made, so only kept frame copies remain on disk.
    if (!privateFolder.IsEmpty()) RemovePrivateTempFolder(privateFolder);
  }

  void Quantise() {
    // With dithering on the quantizer declines and the encoder dithers the 32-bit frame.
    for (auto* list : {&composed_, &titles_})
      for (BitmapPtr& frame : *list)
        if (Bitmap* indexed = QuantizeToIndexedBitmap(frame.get())) frame.reset(indexed);
  }

  void Encode(int v) {
    std::vector<Bitmap*> images;
    std::vector<ULONG> delays;
    size_t composedIndex = 0;
    // composed_ holds one canvas per photo entry, in the order ComposeFrames walked order_, so a
    // running index matches each photo entry to its canvas.
    for (const GifPlayEntry& entry : order_) {
      if (entry.title) {
        images.push_back(titles_[size_t(entry.index)].get());
        delays.push_back(ULONG(s_.titleDelay));
      } else {
        images.push_back(composed_[composedIndex++].get());
        // Integer division with a floor of 1: imageDelay 50 with v 4 gives 12 per entry.
        delays.push_back(ULONG(std::max(1, s_.imageDelay / v)));
      }
    }
    if (images.empty()) throw GifError(kInsufficientFrames);
    if (delays.size() > 5000) delays.resize(5000);
    // In the GIF loop count, 0 plays forever and 1 plays once.
    USHORT loop = s_.looping ? 0 : 1;
    PropertyItem loopItem{PropertyTagLoopCount, sizeof loop, PropertyTagTypeShort, &loop};
    PropertyItem delayItem{PropertyTagFrameDelay, ULONG(delays.size() * 4), PropertyTagTypeLong, delays.data()};
    // The first image carries the loop and delay properties for the whole file.
    images[0]->SetPropertyItem(&loopItem);
    images[0]->SetPropertyItem(&delayItem);

    CLSID gif;
    if (GetEncoderClsid(u"image/gif", &gif) < 0) throw GifError("No GIF encoder");
    // Writing to gifPath_ + "_temp" first means a failed encode leaves any earlier GIF at gifPath_
    // in place.
    CString tempPath = gifPath_ + "_temp";
    std::u16string wideTemp = WidePath(tempPath);
    ULONG a, b, c;
    EncoderParameters multi = SaveFlag(EncoderValueMultiFrame, a), time = SaveFlag(EncoderValueFrameDimensionTime, b),
                      flush = SaveFlag(EncoderValueFlush, c);
    // A multi-frame save on the first image, then one SaveAdd per further image along the time
    // dimension, and a flush to close the file; the first failing status stops the chain.
    Status status = images[0]->Save(wideTemp.c_str(), &gif, &multi);
    for (size_t i = 1; i < images.size() && status == Ok; ++i) status = images[0]->SaveAdd(images[i], &time);
    if (status == Ok) status = images[0]->SaveAdd(&flush);
    if (status != Ok) {
      DeleteFileA(tempPath);
      throw GifError("Unable to write " + std::string(gifPath_.GetString()));
    }
    DeleteFileA(gifPath_);
    if (!MoveFileExA(tempPath, gifPath_, MOVEFILE_REPLACE_EXISTING)) {
      DeleteFileA(tempPath);
      throw GifError("Unable to write " + std::string(gifPath_.GetString()));
    }
  }

  const PhotoboothGifSettings& s_;
  std::vector<Bitmap*> sources_;
  CString gifPath_;
  // frames_ holds the photos after crop and scale, titles_ the centred title canvases, and
  // composed_ one finished canvas per photo entry of order_.
  std::vector<BitmapPtr> frames_, titles_, composed_;
  std::vector<GifPlayEntry> order_;
  int canvasW_ = 0, canvasH_ = 0;
};

}  // namespace

// Example: 3 photos with ping-pong, no titles and repeats 2 give 0,0,1,1,2,2,1,1. With titles, the
// return also reaches photo 0, giving 0,1,2,1,0, since the titles stand between the loops. Titles
// come once each, before or after, and are never repeated.
std::vector<GifPlayEntry> GifPlaybackOrder(int photos, int titles, bool pingPong, bool titleAtEnd, int repeats) {
  std::vector<int> sequence;
  for (int i = 0; i < photos; ++i) sequence.push_back(i);
  if (pingPong && photos > 1)
    for (int i = photos - 2; i >= (titles > 0 ? 0 : 1); --i) sequence.push_back(i);
  std::vector<GifPlayEntry> order;
  auto addTitles = [&] {
    for (int t = 0; t < titles; ++t) order.push_back({true, t});
  };
  if (!titleAtEnd) addTitles();
  for (int i : sequence)
    for (int r = 0; r < std::max(1, repeats); ++r) order.push_back({false, i});
  if (titleAtEnd) addTitles();
  return order;
}

CString CreatePhotoboothGifs(const PhotoboothGifSettings& settings, std::vector<BitmapPtr>& frames) {
  // The GIFs go either with the prints or in a GIF folder under the image folder.
  CString folder = settings.imageFolder + (settings.gifInPrints ? "/prints" : "/GIF");
  MakeFolder(folder);
  std::vector<std::pair<std::vector<Bitmap*>, CString>> gifs;
  // One GIF per photo, named baseName_1.gif, baseName_2.gif and so on; otherwise a single
  // baseName.gif of all photos.
  if (settings.perPhoto) {
    for (size_t i = 0; i < frames.size(); ++i) {
      CString path;
      path.Format("%s/%s_%d.gif", folder.GetString(), settings.baseName.GetString(), int(i + 1));
      gifs.push_back({{frames[i].get()}, path});
    }
  } else {
    std::vector<Bitmap*> all;
    for (BitmapPtr& frame : frames) all.push_back(frame.get());
    gifs.push_back({all, folder + "/" + settings.baseName + ".gif"});
  }
  CString last;
  // A failed GIF shows a box that waits for an answer, and the next GIF still runs. The result is
  // the path of the last GIF made, or empty when none was.
  for (auto& [sources, path] : gifs) {
    try {
      GifMaker(settings, sources, path).Run();
      last = path;
    } catch (const GifError& error) {
      MessageBoxA(settings.parent, CString("Error creating animated GIF:\n") + error.what(), "Tavorin",
                  MB_OK | MB_ICONERROR);
    } catch (...) {
      MessageBoxA(settings.parent, "Error creating animated GIF", "Tavorin", MB_OK | MB_ICONERROR);
    }
  }
  return last;
}
