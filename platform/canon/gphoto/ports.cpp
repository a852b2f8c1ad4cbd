/*
 * Probes and manages PTP/IP camera connections, and builds a fingerprint of the USB device tree
 * before libgphoto2 is involved. A network port name is parsed into an IPv4 host and two TCP
 * ports. NetworkPortAnswers probes the first of those ports, and CameraConnections walks this
 * process's descriptor table for sockets connected to that host on either port.
 * CloseCameraConnections shuts those sockets down, apart from the ones the caller keeps. BusPrint
 * builds a text that changes whenever entries under the given roots or the mounted file systems
 * change.
 */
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

namespace {

// A network port's camera: its host and the ports of its command and event connections.
struct NetworkCamera {
  in_addr host{};
  // Both ports default to 15740 when the name gives none.
  uint16_t ports[2] = {15740, 15740};
};

// False for other ports and for names it does not read.
bool ReadNetworkPort(const std::string& port, NetworkCamera* camera) {
  if (!IsNetworkPort(port)) return false;
  // Skips the six characters of "ptpip:". The host runs to the first colon, or to the end when
  // there is none, and only IPv4 literals pass inet_pton.
  std::string rest = port.substr(6);
  size_t colon = rest.find(':');
  if (inet_pton(AF_INET, rest.substr(0, colon).c_str(), &camera->host) != 1) return false;
  for (int i = 0; i < 2 && colon != std::string::npos; ++i) {
    const size_t next = rest.find(':', colon + 1);
    const std::string digits = rest.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1);
    char* end = nullptr;
    long value = std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || *end || value <= 0 || value > 65535) return false;
    camera->ports[i] = static_cast<uint16_t>(value);
    // A single port applies to both connections. For example, HOST:5000 sets both ports to 5000,
    // while HOST:5000:5001 then overwrites the second with 5001.
    if (i == 0) camera->ports[1] = camera->ports[0];
    colon = next;
  }
  return true;
}

}  // namespace

bool NetworkPortAnswers(const std::string& port) {
  NetworkCamera camera;
  // Names that do not parse, and a failed socket below, count as answering, so the decision is
  // left to libgphoto2.
  if (!ReadNetworkPort(port, &camera)) return true;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr = camera.host;
  // Only the command port, the first of the two, is probed.
  address.sin_port = htons(camera.ports[0]);
  int sock = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (sock < 0) return true;
  bool answers = connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  // The socket is non-blocking, so connect usually returns EINPROGRESS. The probe waits up to 2500
  // ms for the socket to become writable, then reads SO_ERROR to learn whether the connection
  // actually succeeded.
  if (!answers && errno == EINPROGRESS) {
    pollfd p{sock, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    answers = poll(&p, 1, 2500) == 1 && getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }
  close(sock);
  return answers;
}

std::vector<int> CameraConnections(const std::string& port) {
  std::vector<int> found;
  NetworkCamera camera;
  if (!ReadNetworkPort(port, &camera)) return found;
  DIR* d = opendir("/proc/self/fd");
  if (!d) return found;
  while (dirent* e = readdir(d)) {
    char* end = nullptr;
    long fd = std::strtol(e->d_name, &end, 10);
    // Skips "." and "..", which have no digits, and the descriptor that opendir itself holds.
    if (end == e->d_name || *end || fd == dirfd(d)) continue;
    struct stat st {};
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    // Keeps only IPv4 sockets whose peer is the camera's host. getpeername fails on sockets that
    // are not connected.
    if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode) ||
        getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &size) != 0 || size != sizeof peer ||
        peer.sin_family != AF_INET || peer.sin_addr.s_addr != camera.host.s_addr)
      continue;
    const uint16_t number = ntohs(peer.sin_port);
    if (number == camera.ports[0] || number == camera.ports[1]) found.push_back(static_cast<int>(fd));
  }
  closedir(d);
  return found;
}

void CloseCameraConnections(const std::string& port, const std::vector<int>& kept) {
  for (int fd : CameraConnections(port)) {
    if (std::find(kept.begin(), kept.end(), fd) != kept.end()) continue;
    // shutdown ends the connection for every descriptor that shares it, which close alone would
    // not do while duplicates stay open.
    shutdown(fd, SHUT_RDWR);
    close(fd);
  }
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
  // Sorting makes the text independent of readdir order, so equal trees give equal prints.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string path = dir + "/" + name;
    struct stat st {};
    // lstat does not follow symbolic links. Entries that vanish between readdir and lstat are
    // skipped.
    if (lstat(path.c_str(), &st) != 0) continue;
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, " %lld.%09ld\n", static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec);
    print += path + stamp;
    // With the depth of 2 used by BusPrint, a root's entries and their children are listed, and
    // nothing deeper.
    if (depth > 1 && S_ISDIR(st.st_mode)) AddEntries(path, depth - 1, print);
  }
}

}  // namespace

std::string BusPrint(const std::vector<std::string>& roots) {
  std::string print;
  for (const std::string& root : roots) AddEntries(root, 2, print);
  std::ifstream mounts("/proc/self/mounts");
  // The whole mount table is appended, so mounting or unmounting also changes the print.
  print.append(std::istreambuf_iterator<char>(mounts), std::istreambuf_iterator<char>());
  return print;
}

}  // namespace tavgp
