// Times the sharing station against its references, same run:
//   e-mail: SendMailRequest of the HTML e-mail with a 2 MB photo inline, to the loopback SMTP
//           server, beside `curl --upload-file` of the very bytes the server received from it
//           (curl's own transfer time, -w %{time_total}, so its process start is not counted);
//   log:    ReadUnsentEmails of e-mail logs of 10,000 and 100,000 lines beside
//           `awk -F, '$4==0'` on the file, which prints the lines whose sent flag is 0 (awk's
//           whole run, as a shell user would time it);
//   resend: the "Unsent Emails" dialog over logs of 10,000 and 100,000 unsent e-mails: "Select
//           All" pressed, then OK's walk of the selection up to the progress window, beside Qt's
//           own item view selecting every row of a model of the same size and reading the
//           selected rows back. Goals: 100 ms at 10,000 rows, 1 s at 100,000.
// Usage: sharing_bench [repetitions]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>

#include "bench/common/BenchFolder.h"
#include "platform/mfc/dialogscript.h"
#include "sharing/EmailLogReader.h"
#include "sharing/MailSender.h"
#include "sharing/ResendEmailDlg.h"
#include "sharing/SharingResource.h"
#include "tests/platform/csmail/SmtpTestServer.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Runs a program; returns its standard output, or "" with ok false when it failed.
std::string Run(std::vector<std::string> args, bool& ok) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int pipeFds[2];
  ok = false;
  if (pipe(pipeFds) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; rc == 0 && (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  if (rc != 0) return "";
  int status = 0;
  waitpid(pid, &status, 0);
  ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return out;
}

void Row(const char* name, double ours, double reference, const char* unit) {
  std::printf("%-52s %10.2f %10.2f %s %8.2fx\n", name, ours, reference, unit, reference > 0 ? ours / reference : 0.0);
}

double Seconds(Clock::time_point start, Clock::time_point end) { return std::chrono::duration<double>(end - start).count(); }

/// A log of `rows` e-mails, every third one sent (so two in three are listed).
void WriteLog(const std::string& path, int rows) {
  std::ofstream out(path);
  for (int i = 0; i < rows; ++i)
    out << "20261210," << 100000 + i % 50000 << ",guest" << i << "@example.com," << (i % 3 == 0 ? 1 : 0) << ","
        << "/home/booth/Photos/prints/IMG_" << 1000 + i << ".jpg,user2_data=Ann,chkbox1=1\n";
}

struct ResendTimes {
  double selectAll = -1, walk = -1;
  int listed = 0, selected = 0;
};

/// The real dialog over a log of unsent e-mails: "Select All", then OK up to the progress
/// window (which stops at once: no mail server is set) and back.
ResendTimes TimeResendDialog(const std::string& log) {
  ResendTimes times;
  Clock::time_point pressed, okPressed;
  PushDialogScript(DialogScript(IDD_RESEND_EMAIL)
                       .Call([&](CDialog*) { pressed = Clock::now(); })
                       .Press(IDC_RE_SELECT_ALL)
                       .Call([&](CDialog* d) {
                         times.selectAll = Seconds(pressed, Clock::now());
                         HWND list = ::GetDlgItem(d->m_hWnd, IDC_RE_LIST);
                         times.listed = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
                         times.selected = static_cast<int>(::SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0));
                         okPressed = Clock::now();
                       })
                       .Press(IDOK)
                       .Press(IDCANCEL));
  PushDialogScript(DialogScript(IDD_RESENDING_EMAILS)
                       .Call([&](CDialog*) { times.walk = Seconds(okPressed, Clock::now()); })
                       .Press(IDCANCEL));
  CResendEmailDlg dialog;
  dialog.m_settings.server.logPath = log.c_str();
  dialog.DoModal();
  ClearDialogScripts();
  return times;
}

/// Qt's own view: every row of a model of the same size selected, the selected rows read back.
double TimeToolkitSelectAll(int rows) {
  QStandardItemModel model(rows, 3);
  for (int i = 0; i < rows; ++i) model.setItem(i, 0, new QStandardItem(QString::number(i)));
  QTreeView view;
  view.setModel(&model);
  view.setSelectionMode(QAbstractItemView::ExtendedSelection);
  view.setSelectionBehavior(QAbstractItemView::SelectRows);
  auto start = Clock::now();
  view.selectAll();
  QModelIndexList selected = view.selectionModel()->selectedRows();
  std::vector<int> walked;
  walked.reserve(static_cast<size_t>(selected.size()));
  for (const QModelIndex& index : selected) walked.push_back(index.row());
  std::sort(walked.begin(), walked.end());
  double seconds = Seconds(start, Clock::now());
  return walked.size() == static_cast<size_t>(rows) ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  int repetitions = argc > 1 ? std::max(3, std::atoi(argv[1])) : 7;
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
    unsetenv(name);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::string folder = MakeBenchFolder("sharing-bench");
  if (folder.empty()) return 1;
  std::filesystem::path dir = folder;
  setenv("TAVORIN_REGISTRY", (dir / "registry.sqlite3").c_str(), 1);
  std::filesystem::create_directories(dir / "run");
  std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
  QApplication app(argc, argv);
  std::string photo = (dir / "photo.jpg").string();
  {
    std::string bytes = "\xFF\xD8\xFF\xE0";
    std::mt19937 random(7);
    while (bytes.size() < 2 * 1024 * 1024 - 2) bytes += static_cast<char>(random());
    bytes += "\xFF\xD9";
    std::ofstream(photo, std::ios::binary) << bytes;
  }

  SmtpTestServer server;
  if (!server.ok()) {
    std::fprintf(stderr, "no loopback SMTP server (python3)\n");
    return 1;
  }
  MailRequest request;
  request.host = "127.0.0.1";
  request.port = server.port();
  request.from = "booth@example.com";
  request.to = "guest@example.com";
  request.subject = "Your photo";
  request.text = "Your photo booth photo";
  request.html = "<html><body><p>Your photo</p><img src=\"cid:bench@tavorin.image\"></body></html>";
  request.attachment = photo.c_str();
  request.contentId = "bench@tavorin.image";

  std::vector<double> ours, curl;
  std::string message = (dir / "message.eml").string();
  std::string url = "smtp://127.0.0.1:" + std::to_string(server.port());
  for (int i = 0; i < repetitions; ++i) {
    auto start = Clock::now();
    CString error = SendMailRequest(request);
    ours.push_back(Seconds(start, Clock::now()));
    if (!error.IsEmpty()) {
      std::fprintf(stderr, "send failed: %s\n", error.GetString());
      return 1;
    }
    if (i == 0) std::ofstream(message, std::ios::binary) << server.raw(1);
    bool ok = false;
    std::string took = Run({"curl", "-s", "-S", "--noproxy", "*", "-w", "%{time_total}", url, "--mail-from",
                            "booth@example.com", "--mail-rcpt", "guest@example.com", "--upload-file", message},
                           ok);
    curl.push_back(ok ? std::atof(took.c_str()) : -1);
  }

  std::printf("%-52s %10s %10s    %8s\n", "", "Tavorin", "reference", "ratio");
  Row("e-mail, 2 MB photo inline (s)  vs curl", Median(ours), Median(curl), "s ");

  bool failed = false;
  for (int lines : {10000, 100000}) {
    std::string log = (dir / ("email-" + std::to_string(lines) + ".csv")).string();
    WriteLog(log, lines);
    std::vector<double> reader, awk;
    size_t rows = 0, printed = 0;
    for (int i = 0; i < repetitions; ++i) {
      auto start = Clock::now();
      rows = ReadUnsentEmails(log.c_str()).size();
      reader.push_back(Seconds(start, Clock::now()));
      start = Clock::now();
      bool ok = false;
      std::string out = Run({"awk", "-F,", "$4==0", log}, ok);
      awk.push_back(ok ? Seconds(start, Clock::now()) : -1);
      printed = static_cast<size_t>(std::count(out.begin(), out.end(), '\n'));
    }
    if (rows != printed) {
      std::fprintf(stderr, "the reader listed %zu e-mails, awk %zu lines\n", rows, printed);
      failed = true;
    }
    char name[96];
    std::snprintf(name, sizeof name, "log reader, %d lines (ms)  vs awk, goal 2x", lines);
    Row(name, Median(reader) * 1000, Median(awk) * 1000, "ms");
  }

  // The dialog over 10,000 and 100,000 listed e-mails; fewer runs of the big one, which lists
  // the rows twice (at the start and after sending).
  for (int unsent : {10000, 100000}) {
    std::string log = (dir / ("unsent-" + std::to_string(unsent) + ".csv")).string();
    {
      std::ofstream out(log);
      for (int i = 0; i < unsent; ++i)
        out << "20261210," << 100000 + i % 50000 << ",guest" << i << "@example.com,0,/home/booth/Photos/prints/IMG_"
            << 1000 + i << ".jpg\n";
    }
    const int runs = unsent > 10000 ? 3 : repetitions;
    std::vector<double> selectAll, walk, total, toolkit;
    for (int i = 0; i < runs; ++i) {
      ResendTimes times = TimeResendDialog(log);
      if (times.listed != unsent || times.selected != unsent || times.walk < 0) {
        std::fprintf(stderr, "the dialog listed %d and selected %d of %d e-mails\n", times.listed, times.selected, unsent);
        failed = true;
        break;
      }
      selectAll.push_back(times.selectAll);
      walk.push_back(times.walk);
      total.push_back(times.selectAll + times.walk);
      toolkit.push_back(TimeToolkitSelectAll(unsent));
    }
    char name[96];
    std::snprintf(name, sizeof name, "resend, %d rows: Select All + OK's walk (ms)", unsent);
    Row(name, Median(total) * 1000, Median(toolkit) * 1000, "ms");
    std::printf("    of which Select All %.1f ms, OK's walk %.1f ms; goal %s; reference: Qt's view selecting all and\n"
                "    reading the selected rows back\n",
                Median(selectAll) * 1000, Median(walk) * 1000, unsent > 10000 ? "1000 ms" : "100 ms");
  }
  std::printf("(medians of %d runs; the 100,000-row dialog of 3)\n", repetitions);
  std::filesystem::remove_all(dir);
  return failed ? 1 : 0;
}
