/*
 * Relays connections between X clients and a server's Unix socket, adding up the bytes that go
 * from client to server. The constructor claims a display number by binding two sockets for it,
 * then starts the one thread that runs Forward. The destructor wakes that thread through a pipe,
 * joins it, and only then closes the descriptors it polls. The list of links is local to the
 * thread; the counters and the hold flag are atomics because other threads read or set them.
 */
#include "x_proxy.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace fern_stress {

namespace {

// Binds a listening socket to `path`; an abstract name (no file) when `abstract` is set, which
// is where Xlib looks first.
int Listen(const std::string& path, bool abstract) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A zero first byte marks an abstract name, so the path is copied one byte further in.
  const std::size_t offset = abstract ? 1 : 0;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  // Every byte counted here belongs to an abstract name, so passing the whole structure's size
  // would bind a different name, padded with zeros.
  const auto length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int Connect(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// Writes all of `size` bytes, waiting while the other side is slow to read.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; SIGPIPE would end the
    // whole test process.
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

XProxy::XProxy(const std::string& server_display) {
  server_socket_path_ = "/tmp/.X11-unix/X" + server_display.substr(1);
  // Starting from the process id lets tests that run side by side begin at different numbers.
  const unsigned start = 1000 + static_cast<unsigned>(getpid()) % 700;
  for (unsigned attempt = 0; attempt < 100 && listener_ < 0; ++attempt) {
    // Steps of 37 share no factor with 700, so the 100 attempts try different numbers. Process id
    // 1500 starts at 1100, goes on to 1137, and wraps to 1029 at attempt 17.
    const std::string number = std::to_string(1000 + (start - 1000 + attempt * 37) % 700);
    const std::string path = "/tmp/.X11-unix/X" + number;
    if (Exists(path) || Exists("/tmp/.X" + number + "-lock")) continue;
    abstract_listener_ = Listen(path, true);
    if (abstract_listener_ < 0) continue;
    listener_ = Listen(path, false);
    if (listener_ < 0) {
      // The two sockets are claimed together or not at all, so the abstract one is given back.
      close(abstract_listener_);
      abstract_listener_ = -1;
      continue;
    }
    name_ = ":" + number;
    socket_path_ = path;
  }
  if (listener_ < 0) throw std::runtime_error("no free display number for the X proxy");
  if (pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  thread_ = std::thread([this] { Forward(); });
}

XProxy::~XProxy() {
  const char stop = 0;
  (void)!write(stop_[1], &stop, 1);
  thread_.join();
  close(stop_[0]);
  close(stop_[1]);
  close(listener_);
  close(abstract_listener_);
  // Closing a bound socket leaves its file behind; the abstract name needs no such removal.
  unlink(socket_path_.c_str());
}

void XProxy::Forward() {
  struct Link {
    int client, server;
  };
  std::vector<Link> links;
  std::vector<char> buffer(1 << 16);
  while (true) {
    std::vector<pollfd> watched = {
        {stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}, {abstract_listener_, POLLIN, 0}};
    // A held client is not read; a short wait notices when it is let go.
    const bool held = held_;
    for (const Link& link : links) {
      // With no events asked for, poll still reports a hangup, so the end of a held client is
      // noticed.
      watched.push_back({link.client, static_cast<short>(held ? 0 : POLLIN), 0});
      watched.push_back({link.server, POLLIN, 0});
    }
    if (poll(watched.data(), watched.size(), held ? 10 : -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (watched[0].revents != 0) break;
    // Links accepted below were not polled yet; they are read from in the next round.
    const std::size_t polled = links.size();
    for (int i = 1; i <= 2; ++i) {
      if ((watched[i].revents & POLLIN) == 0) continue;
      const int client = accept4(watched[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      const int server = Connect(server_socket_path_);
      if (server < 0) {
        close(client);
        continue;
      }
      links.push_back({client, server});
    }
    // Either side closing ends the link: the server gone is what the program must notice.
    std::vector<Link> open;
    for (std::size_t l = 0; l < links.size(); ++l) {
      if (l >= polled) {
        open.push_back(links[l]);
        continue;
      }
      bool alive = true;
      for (int side = 0; side < 2 && alive; ++side) {
        // The stop pipe and the two listeners come first, then a pair for each link: the server of
        // link 1 is at 3 + 2 + 1 = 6.
        const pollfd& p = watched[3 + 2 * l + side];
        if (p.revents == 0) continue;
        const int from = side == 0 ? links[l].client : links[l].server;
        const int to = side == 0 ? links[l].server : links[l].client;
        const ssize_t n = read(from, buffer.data(), buffer.size());
        if (n <= 0 || !WriteAll(to, buffer.data(), static_cast<std::size_t>(n))) {
          alive = false;
          break;
        }
        // Counted only after the whole block was passed on.
        if (side == 0) request_bytes_ += static_cast<std::uint64_t>(n);
      }
      if (alive) {
        open.push_back(links[l]);
      } else {
        close(links[l].client);
        close(links[l].server);
      }
    }
    links = std::move(open);
    // Stored after this round's bytes were added, so a reader who sees 0 links finds the count
    // complete.
    open_links_ = static_cast<int>(links.size());
  }
  for (const Link& link : links) {
    close(link.client);
    close(link.server);
  }
}

}  // namespace fern_stress
