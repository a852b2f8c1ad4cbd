/*
 * Runs an HTTP/1.1 server on a loopback port, optionally over TLS, whose replies a test scripts
 * and whose received requests it reads back. Listen() binds and starts an accept thread that gives
 * each connection its own worker running Serve(). A worker reads requests one at a time, records
 * each under mutex_, and answers with the next scripted Reply or the default one. changed_ wakes
 * WaitForRequests() callers when a request is recorded, and wakes any worker holding or trickling
 * a reply when Stop() begins. The destructor stops every thread before freeing the TLS context
 * they use.
 */
#include "tests/http/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <set>

extern char** environ;

namespace {

std::mutex g_fdMutex;

// Reads and writes over a socket, through TLS when a session is given.
struct Stream {
  int fd;
  SSL* ssl;
  // Returns the byte count, or -1 both on error and when the peer closed the connection, so
  // callers treat end of stream and failure alike; a plain recv interrupted by a signal is
  // retried.
  long Read(char* buffer, size_t size) {
    if (ssl) {
      int n = SSL_read(ssl, buffer, static_cast<int>(size));
      return n > 0 ? n : -1;
    }
    for (;;) {
      ssize_t n = ::recv(fd, buffer, size, 0);
      if (n < 0 && errno == EINTR) continue;
      return n > 0 ? static_cast<long>(n) : -1;
    }
  }
  // Loops until every byte is out, since send may accept only part of the buffer, and returns
  // false on the first failed write; MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE on the
  // plain path.
  bool Write(const char* data, size_t size) {
    while (size > 0) {
      long n;
      if (ssl) {
        n = SSL_write(ssl, data, static_cast<int>(size));
        if (n <= 0) return false;
      } else {
        n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
};

// Scans the header lines after the request line, which the first "\r\n" ends, and a later
// Content-Length wins over an earlier one. For "Content-Length: 12" strtoull skips the space and
// yields 12; without the header the length stays 0. The loop ends at the blank line, where pos + 2
// reaches the end of head.
size_t ContentLengthOf(const std::string& head, bool& chunked) {
  chunked = false;
  size_t length = 0;
  size_t pos = head.find("\r\n");
  while (pos != std::string::npos && pos + 2 < head.size()) {
    size_t end = head.find("\r\n", pos + 2);
    if (end == std::string::npos) break;
    std::string line = head.substr(pos + 2, end - pos - 2);
    if (strncasecmp(line.c_str(), "Content-Length:", 15) == 0) length = std::strtoull(line.c_str() + 15, nullptr, 10);
    if (strncasecmp(line.c_str(), "Transfer-Encoding:", 18) == 0 && line.find("chunked") != std::string::npos)
      chunked = true;
    pos = end;
  }
  return length;
}

// Starts the program found on PATH with stdout and stderr sent to /dev/null and waits for it; the
// result is true only when it ran and exited with status 0. args is taken by value so data() gives
// the writable char pointers argv needs.
bool RunTool(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  // waitpid is retried when a signal interrupts it, so status belongs to the finished child.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
  defaultReply_.text = Ok("OK");
  Listen();
}

// If the context cannot be made or the certificate chain or PEM key does not load, the constructor
// returns without listening, so no socket or thread exists.
LoopbackHttpServer::LoopbackHttpServer(const std::string& certFile, const std::string& keyFile) {
  defaultReply_.text = Ok("OK");
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (!context || SSL_CTX_use_certificate_chain_file(context, certFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    if (context) SSL_CTX_free(context);
    return;
  }
  sslContext_ = context;
  Listen();
}

// Stop() joins every worker first because each one may still hold an SSL session made from
// sslContext_.
LoopbackHttpServer::~LoopbackHttpServer() {
  Stop();
  if (sslContext_) SSL_CTX_free(static_cast<SSL_CTX*>(sslContext_));
}

std::string LoopbackHttpServer::url(const std::string& path, const std::string& host) const {
  return std::string(sslContext_ ? "https://" : "http://") + host + ":" + std::to_string(port_) + path;
}

// extraHeaders is placed before the blank line, so each of its lines must end in "\r\n"; Ok("OK")
// gives "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK".
std::string LoopbackHttpServer::Ok(const std::string& body, const std::string& extraHeaders) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

void LoopbackHttpServer::Listen() {
  // TLS writes to a peer that hung up must fail, not end the process.
  ::signal(SIGPIPE, SIG_IGN);
  // SOCK_CLOEXEC keeps this socket out of programs that RunTool starts.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Port 0 from the zeroed address lets the kernel choose a free port, which getsockname reads
  // back into port_.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return;
  }
  port_ = ntohs(address.sin_port);
  listenFd_ = fd;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

void LoopbackHttpServer::AcceptLoop() {
  while (!stopping_) {
    // Blocks until a client connects; Stop() unblocks it by shutting the listening socket down,
    // after which accept fails with another errno and the loop ends.
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // the listening socket was shut down
    }
    // Stop() may have begun while this accept was returning, and the new connection is then
    // dropped instead of served.
    if (stopping_) {
      ::close(fd);
      return;
    }
    ++connections_;
    // workers_ is guarded because Stop() swaps it out; Stop() joins this thread before that swap,
    // so no worker is added afterwards.
    std::lock_guard<std::mutex> lock(mutex_);
    workers_.emplace_back([this, fd] { Serve(fd); });
  }
}

void LoopbackHttpServer::Script(Reply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_.push_back(std::move(reply));
}

void LoopbackHttpServer::SetDefaultReply(Reply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  defaultReply_ = std::move(reply);
}

// Scripted replies are used once each, in the order given; when none is left, the default reply is
// copied for every further request.
LoopbackHttpServer::Reply LoopbackHttpServer::NextReply() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (script_.empty()) return defaultReply_;
  Reply reply = std::move(script_.front());
  script_.pop_front();
  return reply;
}

std::vector<std::string> LoopbackHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

// Returns false if fewer than count requests were recorded within timeoutMs; Serve() notifies
// changed_ after recording each one.
bool LoopbackHttpServer::WaitForRequests(size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return requests_.size() >= count; });
}

void LoopbackHttpServer::Serve(int fd) {
  // Every blocking call gives up after 10 s, and Stop() shuts the socket down at once.
  timeval timeout{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  {
    // Checking stopping_ and inserting under the same lock as Stop()'s shutdown loop means a
    // socket is either shut down by Stop() or never served.
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
      ::close(fd);
      return;
    }
    openFds_.insert(fd);
  }
  SSL* ssl = nullptr;
  if (sslContext_) {
    ssl = SSL_new(static_cast<SSL_CTX*>(sslContext_));
    SSL_set_fd(ssl, fd);
    // A failed handshake goes straight to cleanup; ssl is nulled so cleanup does not shut down or
    // free it a second time.
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      ssl = nullptr;
      goto done;
    }
  }
  {
    Stream stream{fd, ssl};
    std::string pending;
    std::vector<char> buffer(256 * 1024);
    // One connection may carry several requests, and bytes read past one request stay in pending
    // for the next.
    while (!stopping_) {
      size_t headEnd;
      while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
        // Headers growing past 1 MiB without a blank line end the connection.
        if (pending.size() > (1u << 20)) goto done;
        long n = stream.Read(buffer.data(), buffer.size());
        if (n <= 0) goto done;
        pending.append(buffer.data(), static_cast<size_t>(n));
      }
      std::string request = pending.substr(0, headEnd + 4);
      pending.erase(0, headEnd + 4);
      bool chunked = false;
      size_t bodyLength = ContentLengthOf(request, chunked);
      // As real servers do; a client that waits for it would otherwise stall for a second.
      if (strcasestr(request.c_str(), "\r\nExpect: 100-continue\r\n")) {
        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        if (!stream.Write(kContinue, sizeof kContinue - 1)) goto done;
      }
      size_t received = 0;
      // Moves n body bytes out of pending but keeps only the first recordLimit_ of them in the
      // recorded request, while bodyBytes_ counts them all. With recordLimit_ 10 and a 25-byte
      // body arriving as 16 then 9 bytes, the first call keeps 10 and the second keeps 0.
      auto take = [&](size_t n) {
        size_t keep = received < recordLimit_ ? std::min(n, recordLimit_ - received) : 0;
        request.append(pending, 0, keep);
        pending.erase(0, n);
        received += n;
        bodyBytes_ += n;
      };
      if (chunked) {  // never expected from our client; kept raw so a test can see it
        while (pending.find("\r\n0\r\n\r\n") == std::string::npos) {
          long n = stream.Read(buffer.data(), buffer.size());
          if (n <= 0) goto done;
          pending.append(buffer.data(), static_cast<size_t>(n));
        }
        // The terminator "\r\n0\r\n\r\n" is 7 bytes long, so the body taken runs up to and
        // including it, chunk framing and all.
        take(pending.find("\r\n0\r\n\r\n") + 7);
      } else {
        while (received < bodyLength) {
          if (pending.empty()) {
            // Reading no more than the rest of the body keeps the next request's bytes out of this
            // one when they are not yet in pending.
            long n = stream.Read(buffer.data(), std::min(buffer.size(), bodyLength - received));
            if (n <= 0) goto done;
            pending.append(buffer.data(), static_cast<size_t>(n));
          }
          take(std::min(pending.size(), bodyLength - received));
        }
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(std::move(request));
      }
      // Wakes WaitForRequests() callers once the request is visible in requests_.
      changed_.notify_all();
      Reply reply = NextReply();
      // A silent reply keeps the connection open with no answer until Stop() sets stopping_.
      if (reply.silent) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return stopping_.load(); });
        goto done;
      }
      if (reply.trickleMs > 0) {
        // The first trickleFrom bytes go at once and the rest one byte per trickleMs; each wait
        // ends early if Stop() begins, and the lock is released before writing so other workers
        // are not held up.
        const size_t first = std::min(reply.trickleFrom, reply.text.size());
        if (first && !stream.Write(reply.text.data(), first)) goto done;
        for (char c : reply.text.substr(first)) {
          std::unique_lock<std::mutex> lock(mutex_);
          if (changed_.wait_for(lock, std::chrono::milliseconds(reply.trickleMs), [this] { return stopping_.load(); }))
            goto done;
          lock.unlock();
          if (!stream.Write(&c, 1)) goto done;
        }
      } else if (!stream.Write(reply.text.data(), reply.text.size())) {
        goto done;
      }
      // The pattern repeats every 251 * 26 bytes: it is made once and sent in slices, so that the
      // server keeps up with any client.
      constexpr size_t kPeriod = 251 * 26;
      std::string pattern;
      if (reply.generatedBodyBytes > 0) {
        // The buffer is one period plus one slice long, so a slice starting at sent % kPeriod
        // never runs past its end: with sent = kPeriod + 5 the slice starts at offset 5.
        pattern.resize(kPeriod + buffer.size());
        for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = PatternByte(i);
      }
      for (size_t sent = 0; sent < reply.generatedBodyBytes;) {
        size_t n = std::min(buffer.size(), reply.generatedBodyBytes - sent);
        if (!stream.Write(pattern.data() + sent % kPeriod, n)) goto done;
        sent += n;
      }
      // A reply that says Connection: close ends the connection; otherwise the loop waits for the
      // next request.
      if (strcasestr(reply.text.c_str(), "\r\nConnection: close\r\n")) goto done;
    }
  }
done:
  // The TLS session is closed and freed before its socket.
  if (ssl) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
  {
    // fd leaves openFds_ before it is closed, so Stop() never shuts down a descriptor number that
    // the system has already handed out again.
    std::lock_guard<std::mutex> lock(mutex_);
    openFds_.erase(fd);
  }
  ::close(fd);
}

void LoopbackHttpServer::Stop() {
  // exchange lets the body run once, even when the destructor calls Stop() again.
  if (stopping_.exchange(true)) return;
  // Wakes workers waiting on a silent or trickled reply.
  changed_.notify_all();
  // Shutting the listening socket down makes the blocked accept4 return, so the accept thread can
  // be joined.
  if (listenFd_ >= 0) ::shutdown(listenFd_, SHUT_RDWR);
  if (acceptThread_.joinable()) acceptThread_.join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Shutting each connection down ends any read or write a worker is blocked in.
    for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
  }
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The list is taken out under the lock and joined outside it, since each worker locks mutex_
    // as it finishes.
    workers.swap(workers_);
  }
  for (std::thread& worker : workers) worker.join();
  // The listening socket is closed only after every thread that used it has ended.
  if (listenFd_ >= 0) ::close(listenFd_);
  listenFd_ = -1;
}

// Makes a unique temporary folder and then runs three openssl steps: a self-signed EC CA valid two
// days, a localhost key and signing request, and a server certificate signed by that CA with the
// extensions from server.ext. ok_ is true only if all three exit with status 0, and && stops at
// the first failure. If server.ext cannot be written, the last step fails.
TestCertificates::TestCertificates() {
  char pattern[] = "/tmp/tavorin-certs-XXXXXX";
  if (!mkdtemp(pattern)) return;
  dir_ = pattern;
  std::string ext = dir_ + "/server.ext";
  if (FILE* f = std::fopen(ext.c_str(), "w")) {
    std::fputs(
        "subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
        "extendedKeyUsage=serverAuth\n",
        f);
    std::fclose(f);
  }
  const std::string d = dir_ + "/";
  ok_ = RunTool({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                 "-keyout", d + "ca.key", "-out", d + "ca.crt", "-days", "2", "-subj", "/CN=Tavorin Test CA",
                 "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"}) &&
        RunTool({"openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                 "-keyout", d + "server.key", "-out", d + "server.csr", "-subj", "/CN=localhost"}) &&
        RunTool({"openssl", "x509", "-req", "-in", d + "server.csr", "-CA", d + "ca.crt", "-CAkey", d + "ca.key",
                 "-CAcreateserial", "-out", d + "server.crt", "-days", "2", "-extfile", ext});
}

TestCertificates::~TestCertificates() {
  // Nothing was created if mkdtemp failed; ca.srl is the serial file written by -CAcreateserial,
  // and rmdir removes the folder only once these files are gone.
  if (dir_.empty()) return;
  for (const char* name : {"ca.key", "ca.crt", "ca.srl", "server.key", "server.csr", "server.crt", "server.ext"})
    ::unlink((dir_ + "/" + name).c_str());
  ::rmdir(dir_.c_str());
}

// Proxy variables in either case are removed and no_proxy lists the loopback names, so a client
// under test connects to the loopback server directly.
void ClearProxyEnvironment() {
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
    ::unsetenv(name);
  ::setenv("no_proxy", "127.0.0.1,localhost,::1", 1);
}
