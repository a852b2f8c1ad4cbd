// The PTP/IP test camera (tests/camera/ptpip_test_camera.py) as a process of a test: started on
// a free loopback port, driven through its control port, its log of what it saw read back.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class PtpipTestCamera {
 public:
  /// Starts the camera on the photos folder (default: the fixtures' photos); `extra` are more
  /// options of the camera ("--card", "--model", "Nikon Z 6", "--photo-mb", "30").
  explicit PtpipTestCamera(std::vector<std::string> extra = {}, std::string photos = DefaultPhotos()) {
    char pattern[] = "/tmp/tavorin-camera-XXXXXX";
    m_dir = mkdtemp(pattern);
    m_log = m_dir + "/camera.log";
    std::vector<std::string> args = {"/usr/bin/python3", std::string(TAVORIN_SOURCE_DIR) + "/tests/camera/ptpip_test_camera.py",
                                     "--port", "0", "--control-port", "0", "--photos", photos};
    args.insert(args.end(), extra.begin(), extra.end());
    m_pid = fork();
    if (m_pid == 0) {
      int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      if (!freopen(m_log.c_str(), "w", stdout)) _exit(126);
      dup2(1, 2);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < limit) {
      std::istringstream in(Log());
      std::string word;
      if (in >> word && word == "listening" && in >> m_port >> m_control) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~PtpipTestCamera() {
    Stop();
    std::error_code error;
    std::filesystem::remove_all(m_dir, error);
  }
  PtpipTestCamera(const PtpipTestCamera&) = delete;
  PtpipTestCamera& operator=(const PtpipTestCamera&) = delete;

  bool Running() const { return m_port > 0; }
  int Port() const { return m_port; }
  /// The port as libgphoto2 and TAVORIN_CAMERA_PORT name it.
  std::string PortName() const { return "ptpip:127.0.0.1:" + std::to_string(m_port); }

  /// Everything the camera logged so far ("set 0xd01c 0x58", "capture 0x1001 IMG_0001.JPG").
  std::string Log() const {
    std::ifstream in(m_log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Logged(const std::string& line) const { return ("\n" + Log()).find("\n" + line + "\n") != std::string::npos; }

  /// Waits (bounded) until the camera logged the line.
  bool WaitFor(const std::string& line, int seconds = 20) const {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < limit) {
      if (Logged(line)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  /// Sends one control line ("press", "unplug", "fault garbage 1014 1") and returns the answer.
  std::string Control(const std::string& line) const {
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0) return "";
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_control));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      std::string text = line + "\n";
      if (write(sock, text.data(), text.size()) == static_cast<ssize_t>(text.size())) {
        char c;
        while (read(sock, &c, 1) == 1 && c != '\n') answer += c;
      }
    }
    close(sock);
    return answer;
  }

  /// The camera's own controls; each is true when the camera took it.
  bool Press() const { return Control("press") == "ok"; }
  /// The mode dial: 1 P, 2 Tv, 3 Av, 4 M.
  bool Mode(int mode) const { return Control("mode " + std::to_string(mode)) == "ok"; }
  /// A property changed on the camera itself, announced with DevicePropChanged.
  bool Dial(unsigned code, unsigned value) const { return Control("dial " + Hex(code) + " " + std::to_string(value)) == "ok"; }
  /// Any event with up to three parameters; false without a session to send it in.
  bool Event(unsigned code, const std::vector<unsigned>& parameters = {}) const {
    std::string line = "event " + Hex(code);
    for (unsigned p : parameters) line += " " + Hex(p);
    return Control(line) == "ok";
  }
  bool Rotate(int degrees) const { return Control("rotate " + std::to_string(degrees)) == "ok"; }
  bool OpenCardDoor() const { return Control("door open") == "ok"; }
  /// Every following photo about this many megabytes (0: as in the photos folder).
  bool PhotoMegabytes(double megabytes) const { return Control("photo-mb " + std::to_string(megabytes)) == "ok"; }
  /// A property's value on the camera; -1 when it has none.
  long long Value(unsigned code) const {
    std::istringstream in(Control("get " + Hex(code)));
    std::string word, name, value;
    if (!(in >> word >> name >> value) || word != "value") return -1;
    char* end = nullptr;
    long long number = std::strtoll(value.c_str(), &end, 16);
    return *end ? -1 : number;
  }
  /// The files on the card ("/DCIM/100CANON/IMG_0001.JPG"), oldest first; started with "--card".
  std::vector<std::string> CardFiles() const {
    std::istringstream in(Control("card"));
    std::string word, path;
    size_t count = 0;
    std::vector<std::string> files;
    if (!(in >> word >> count) || word != "card") return files;
    while (in >> path) files.push_back(path);
    return files;
  }

  /// The operation requests the camera received so far: "total", each operation code ("9013")
  /// and, for the property operations, each code and property ("1014/d01c").
  std::map<std::string, long> Requests() const {
    std::istringstream in(Control("requests"));
    std::string word, item;
    std::map<std::string, long> counts;
    long total = 0;
    if (!(in >> word >> total) || word != "requests") return counts;
    counts["total"] = total;
    while (in >> item) {
      size_t equals = item.find('=');
      if (equals != std::string::npos) counts[item.substr(0, equals)] = std::atol(item.c_str() + equals + 1);
    }
    return counts;
  }

  /// libgphoto2's own client on this camera, with a HOME of its own ("--summary"); its exit
  /// status and output.
  std::pair<int, std::string> Gphoto2(const std::string& home, const std::string& args) const {
    std::string port = PortName();
    std::string command = "HOME=" + home + " timeout 30 gphoto2 --port " + port + port.substr(port.rfind(':')) +
                          " --camera 'PTP/IP Camera' " + args + " 2>&1";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {-1, out};
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
  }

  void Stop() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
      m_pid = 0;
    }
  }

  static std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
  }
  static std::string DefaultPhotos() { return std::string(TAVORIN_SOURCE_DIR) + "/tests/fixtures/camera/photos"; }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string m_dir, m_log;
  pid_t m_pid = 0;
  int m_port = 0, m_control = 0;
};
