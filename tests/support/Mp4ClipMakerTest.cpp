/*
 * Checks the MP4 clip maker. It covers the concat list built from frame and end-image paths, and a
 * missing ffmpeg that is reported in one message box for the whole run. A failed encode must leave
 * no clip behind, and a real encode must give an H.264 clip of the listed length and even size.
 * RunCommandAndWait must hand its arguments over as given. The encoding tests need ffmpeg on PATH.
 * The message-box helpers queue answers and record the boxes shown, so each test clears them
 * before it counts.
 */
#include "support/Mp4ClipMaker.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/user/messagebox.h"
#include "platform/user/winmsg.h"
#include "platform/win32/process.h"
#include "support/TempFolders.h"
#include "tests/support/GifTestFiles.h"

namespace {

// Builds a CStringArray from literals so table rows can give their path lists inline; an empty
// list gives an empty array.
CStringArray Array(std::initializer_list<const char*> items) {
  CStringArray out;
  for (const char* item : items) out.Add(item);
  return out;
}

// Builds the expected concat-list text: each (name, count) pair becomes count lines of the form
// file '<name>', in the order given, so {{"/t.png", 2}} gives two identical lines.
std::string Lines(std::initializer_list<std::pair<const char*, int>> runs) {
  std::string out;
  for (auto [name, count] : runs)
    for (int i = 0; i < count; ++i) out += std::string("file '") + name + "'\n";
  return out;
}

// A uniquely named folder under the system temp directory that is removed with everything in it
// when the object goes out of scope.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mp4-test-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place inside pattern's buffer, which is why the buffer is
    // passed and pattern is then kept as the path; on failure path_ stays empty.
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempFolder() {
    std::error_code ignored;
    // The error_code overload is used so that a failed removal does not throw out of the
    // destructor.
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// ffprobe's answer for one stream entry of the first video stream.
std::string Probe(const std::string& file, const char* entries) {
  std::string out;
  // The output format prints bare values, one per line, so "stream=width,height" comes back as
  // "400\n300".
  std::vector<std::string> argv = {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", entries,
                                   "-of", "default=noprint_wrappers=1:nokey=1", file};
  std::string command;
  for (auto& a : argv) command += "'" + a + "' ";
  // The joined line is run by popen's shell, and whatever ffprobe prints to stdout is collected;
  // if the pipe cannot be opened, the result is empty.
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace

TEST(Mp4ClipMakerTest, ConcatListTable) {
  struct Row {
    const char* name;
    CStringArray frames, ends;
    int minDuration, frameTime, endTime;
    BOOL endsLast;
    std::string expected;
  } rows[] = {
      {"three frames repeated to the minimum", Array({"/a.png", "/b.png", "/c.png"}), Array({}), 400, 50, 150, TRUE,
       Lines({{"/a.png", 1}, {"/b.png", 1}, {"/c.png", 1}}) + Lines({{"/a.png", 1}, {"/b.png", 1}, {"/c.png", 1}}) +
           Lines({{"/a.png", 1}, {"/b.png", 1}, {"/c.png", 1}})},
      {"end frame 300 at 50 is written 6 times", Array({"/a.png"}), Array({"/t.png"}), 0, 50, 300, TRUE,
       Lines({{"/a.png", 1}, {"/t.png", 6}})},
      {"frame time 0 counts as 1", Array({"/a.png"}), Array({"/t.png"}), 4, 0, 2, TRUE,
       Lines({{"/a.png", 2}, {"/t.png", 2}})},
      {"titles first", Array({"/a.png", "/b.png"}), Array({"/t1.png", "/t2.png"}), 0, 75, 150, FALSE,
       Lines({{"/t1.png", 2}, {"/t2.png", 2}, {"/a.png", 1}, {"/b.png", 1}})},
      {"titles last", Array({"/a.png"}), Array({"/t1.png"}), 0, 75, 150, TRUE, Lines({{"/a.png", 1}, {"/t1.png", 2}})},
      {"an apostrophe is closed, escaped and reopened", Array({"/x/Bob's.png"}), Array({}), 0, 50, 150, TRUE,
       "file '/x/Bob'\\''s.png'\n"},
  };
  for (const Row& row : rows) {
    // Labels any failure inside the loop with the row's name.
    SCOPED_TRACE(row.name);
    // With endsLast FALSE, the end images come before the frames, as the "titles first" row
    // expects.
    CString list = BuildMp4ConcatList(row.frames, row.ends, row.minDuration, row.frameTime, row.endTime, row.endsLast);
    EXPECT_EQ(std::string(list.GetString()), row.expected);
  }
}

TEST(Mp4ClipMakerTest, MissingFfmpegFailsWithAMessageNamingItsPackage) {
  TempFolder empty;
  std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  // PATH is pointed at an empty folder, so a lookup by name cannot find ffmpeg.
  setenv("PATH", empty.Path().c_str(), 1);
  ClearMessageBoxes();
  // Queues IDOK as the answer for the one box the call is expected to show.
  PushMessageBoxAnswer(IDOK);
  int result = CreateMp4FromPng(nullptr, Array({"/a.png"}), Array({}), 0, empty.File("x.mp4").c_str(), 50, 150, TRUE,
                                empty.Path().c_str());
  // PATH is restored before any assertion, because a failing ASSERT returns early and would leave
  // it changed for later tests.
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_NE(result, 0);
  auto shown = GetShownMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "CreateMp4FromPng");
  EXPECT_NE(shown[0].text.find("Unable to find ffmpeg"), std::string::npos);
  EXPECT_NE(shown[0].text.find("package \"ffmpeg\""), std::string::npos);
  // Nothing is written under the output name when the encoder cannot be found.
  EXPECT_FALSE(std::filesystem::exists(empty.File("x.mp4")));
  // The next session of the run goes on without its clip and without another box.
  setenv("PATH", empty.Path().c_str(), 1);
  result = CreateMp4FromPng(nullptr, Array({"/a.png"}), Array({}), 0, empty.File("y.mp4").c_str(), 50, 150, TRUE,
                            empty.Path().c_str());
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_NE(result, 0);
  EXPECT_EQ(GetShownMessageBoxes().size(), 1u);
}

// ffmpeg that fails mid-encode (the disk fills: a file-size limit it inherits): a failure, and
// nothing under the clip's name nor beside it.
TEST(Mp4ClipMakerTest, AFailedEncodeLeavesNoClip) {
  ASSERT_FALSE(FindFfmpeg().empty()) << "ffmpeg is installed by scripts/install-deps";
  TempFolder folder;
  CLSID png;
  ASSERT_GE(GetEncoderClsid(u"image/png", &png), 0);
  CStringArray frames;
  for (int i = 0; i < 6; ++i) {
    std::string name = folder.File("frame" + std::to_string(i) + ".png");
    ASSERT_EQ(SolidBitmap(640, 480, 0xff000000u | (0x2a3b4cu * (i + 1)))->Save(WideAscii(name).c_str(), &png),
              Gdiplus::Ok);
    frames.Add(name.c_str());
  }
  std::string clip = folder.File("clip.mp4");
  // RLIMIT_FSIZE caps each file the process writes at 2048 bytes, and child processes inherit the
  // cap. The frames are therefore saved first, and the cap is in place only around the call.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit limited{2048, old.rlim_max};
  // With SIGXFSZ ignored, a write past the cap fails with an error instead of ending the process.
  // An ignored signal stays ignored across exec, so ffmpeg sees the failure as a write error.
  signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  int result = CreateMp4FromPng(nullptr, frames, Array({}), 0, clip.c_str(), 50, 150, TRUE, folder.Path().c_str());
  // The old limit comes back before the checks, so a failure here cannot leave later tests capped.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_NE(result, 0);
  EXPECT_FALSE(std::filesystem::exists(clip));
  // A ".part" file beside the clip must not survive either.
  EXPECT_FALSE(std::filesystem::exists(clip + ".part"));
}

TEST(Mp4ClipMakerTest, EmptyFrameListDoesNothing) {
  ClearMessageBoxes();
  // An empty frame list returns 1 and shows no box, even though an end image is given and the
  // output folder does not exist.
  EXPECT_EQ(CreateMp4FromPng(nullptr, Array({}), Array({"/t.png"}), 0, "/nonexistent/x.mp4", 50, 150, TRUE, "/tmp"), 1);
  EXPECT_TRUE(GetShownMessageBoxes().empty());
}

TEST(Mp4ClipMakerTest, RealFfmpegMakesAnEvenSizedH264ClipOfTheListedLength) {
  ASSERT_FALSE(FindFfmpeg().empty()) << "ffmpeg is installed by scripts/install-deps";
  TempFolder folder;
  CLSID png;
  ASSERT_GE(GetEncoderClsid(u"image/png", &png), 0);
  CStringArray frames, titles;
  const Gdiplus::ARGB colours[] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffff00u};
  for (int i = 0; i < 4; ++i) {
    // An apostrophe in the folder name goes through the list's escaping.
    std::string name = folder.File("it's frame" + std::to_string(i) + ".png");
    ASSERT_EQ(SolidBitmap(401, 301, colours[i])->Save(WideAscii(name).c_str(), &png), Gdiplus::Ok);
    frames.Add(name.c_str());
  }
  std::string title = folder.File("title.png");
  ASSERT_EQ(SolidBitmap(401, 301, 0xffffffffu)->Save(WideAscii(title).c_str(), &png), Gdiplus::Ok);
  titles.Add(title.c_str());
  std::string clip = folder.File("clip.mp4");
  // Another user took every name the shared temporary folder offers for a temporary file: the
  // list goes into the session's private folder all the same.
  TempFolder shared;
  // Creates all 65,535 files IFL1.TMP through IFLFFFF.TMP, so every name of that pattern in this
  // folder is taken.
  for (unsigned number = 1; number <= 0xFFFF; ++number) {
    char name[16];
    std::snprintf(name, sizeof name, "IFL%X.TMP", number);
    std::FILE* taken = std::fopen(shared.File(name).c_str(), "w");
    ASSERT_NE(taken, nullptr);
    std::fclose(taken);
  }
  std::string oldTemp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
  // TMPDIR points at the crowded folder only while the private folder is made. Afterwards it is
  // unset if it was empty or unset before, and otherwise set back to its old value.
  setenv("TMPDIR", shared.Path().c_str(), 1);
  const CString session = MakePrivateTempFolder("tavorin-frames");
  oldTemp.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", oldTemp.c_str(), 1);
  ASSERT_FALSE(session.IsEmpty());
  ClearMessageBoxes();
  // Frame time 75 with end time 150 lists the title 2 times, so 4 frames plus 2 titles make the 6
  // entries behind the 4.5 s checked below.
  int result = CreateMp4FromPng(nullptr, frames, titles, 0, clip.c_str(), 75, 150, TRUE, session);
  ASSERT_EQ(result, 0);
  // The concat list written into the session folder has to be deleted by the call itself, so the
  // folder is empty before RemovePrivateTempFolder runs.
  EXPECT_TRUE(std::filesystem::is_empty(session.GetString()));  // the list file is gone again
  RemovePrivateTempFolder(session);
  EXPECT_TRUE(GetShownMessageBoxes().empty());
  EXPECT_EQ(Probe(clip, "stream=codec_name"), "h264");
  EXPECT_EQ(Probe(clip, "stream=pix_fmt"), "yuv420p");
  EXPECT_EQ(Probe(clip, "stream=r_frame_rate"), "25/1");
  // The 401x301 frames come out as 400x300; each odd side loses one pixel.
  EXPECT_EQ(Probe(clip, "stream=width,height"), "400\n300");
  double duration = std::atof(Probe(clip, "format=duration").c_str());
  EXPECT_NEAR(duration, 4.5, 0.1);  // 4 frames of 0.75 s and the title twice
}

TEST(Mp4ClipMakerTest, RunCommandAndWaitPassesArgumentsUntouchedAndReportsTheExitCode) {
  // The child's exit status is passed back unchanged: sh exits with 7, and 7 is returned.
  EXPECT_EQ(RunCommandAndWait({"sh", "-c", "exit 7"}), 7u);
  TempFolder folder;
  // The name holds a space, a semicolon, a command substitution and both quote marks. If a shell
  // parsed it, "pwned" would appear in the working folder.
  std::string odd = folder.File("a b;$(touch pwned)'\"");
  EXPECT_EQ(RunCommandAndWait({"touch", odd}), 0u);
  EXPECT_TRUE(std::filesystem::exists(odd));
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  // A program that cannot be started gives a nonzero result rather than 0.
  EXPECT_NE(RunCommandAndWait({folder.File("no-such-program")}), 0u);
}
