#pragma once
// A pass-through in front of an X server: programs started on its display reach the server
// through it, and it counts the bytes of their requests. A press of the button sends 400,000
// points, so the count tells how many drawings a program has sent, and whether one was sent whole.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace fern_stress {

class XProxy {
 public:
  // Listens on a display number nobody else uses and forwards to `server_display` (":N").
  explicit XProxy(const std::string& server_display);
  ~XProxy();
  XProxy(const XProxy&) = delete;
  XProxy& operator=(const XProxy&) = delete;

  const std::string& Name() const { return name_; }  // the display to give a program
  // Bytes that the programs connected through the proxy have sent to the server so far.
  std::uint64_t RequestBytes() const { return request_bytes_.load(); }
  // Programs connected through the proxy whose end it has not yet read: once a program has exited
  // and this is 0, RequestBytes holds everything it sent.
  int OpenLinks() const { return open_links_.load(); }
  // While held, the proxy reads nothing more from the programs (a read under way is passed on):
  // their requests wait in the link, and a program that sends more than the link holds waits
  // with them. The server's events still reach the programs.
  void HoldRequests(bool held) { held_ = held; }

 private:
  void Forward();

  std::string name_;
  std::string socket_path_;
  std::string server_socket_path_;
  int listener_ = -1;
  int abstract_listener_ = -1;
  int stop_[2] = {-1, -1};
  std::atomic<std::uint64_t> request_bytes_{0};
  std::atomic<int> open_links_{0};
  std::atomic<bool> held_{false};
  std::thread thread_;
};

}  // namespace fern_stress
