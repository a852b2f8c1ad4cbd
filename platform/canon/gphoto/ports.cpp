#include "platform/canon/gphoto/ports.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tavgp {

bool IsNetworkPort(const std::string& port) { return port.rfind("ptpip:", 0) == 0; }

bool NetworkPortAnswers(const std::string& port) {
  if (!IsNetworkPort(port)) return true;
  std::string rest = port.substr(6);
  size_t colon = rest.find(':');
  sockaddr_in address{};
  address.sin_family = AF_INET;
  int number = 15740;
  if (colon != std::string::npos) {
    const std::string digits = rest.substr(colon + 1, rest.find(':', colon + 1) - colon - 1);
    char* end = nullptr;
    long value = std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || *end || value <= 0 || value > 65535) return true;
    number = static_cast<int>(value);
  }
  if (inet_pton(AF_INET, rest.substr(0, colon).c_str(), &address.sin_addr) != 1) return true;
  address.sin_port = htons(static_cast<uint16_t>(number));
  int sock = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (sock < 0) return true;
  bool answers = connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (!answers && errno == EINPROGRESS) {
    pollfd p{sock, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    answers = poll(&p, 1, 2500) == 1 && getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }
  close(sock);
  return answers;
}

namespace {

// Names and change times of the entries under `dir`, `depth` levels down, in name order.
void AddEntries(const std::string& dir, int depth, std::string& print) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string path = dir + "/" + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) continue;
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, " %lld.%09ld\n", static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec);
    print += path + stamp;
    if (depth > 1 && S_ISDIR(st.st_mode)) AddEntries(path, depth - 1, print);
  }
}

}  // namespace

std::string BusPrint(const std::vector<std::string>& roots) {
  std::string print;
  for (const std::string& root : roots) AddEntries(root, 2, print);
  std::ifstream mounts("/proc/self/mounts");
  print.append(std::istreambuf_iterator<char>(mounts), std::istreambuf_iterator<char>());
  return print;
}

}  // namespace tavgp
