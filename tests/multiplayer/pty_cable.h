// A null-modem cable between two pseudo-terminals: each end is a terminal
// device a serial link can open by its path, and a thread copies what one
// end writes to the other. Noise() puts bytes on the line towards end B.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PtyCable {
 public:
  PtyCable() {
    for (End& e : ends_) {
      char name[256] = {};
      if (openpty(&e.master, &e.slave, name, nullptr, nullptr) != 0) return;
      e.path = name;
      // Raw from the start, so nothing the line carries is echoed back
      // before a link sets the device up.
      termios raw{};
      tcgetattr(e.slave, &raw);
      cfmakeraw(&raw);
      tcsetattr(e.slave, TCSANOW, &raw);
      fcntl(e.master, F_SETFL, O_NONBLOCK);
    }
    ok_ = true;
    pump_ = std::thread([this] { Pump(); });
  }
  ~PtyCable() {
    stop_ = true;
    if (pump_.joinable()) pump_.join();
    for (End& e : ends_) {
      if (e.master >= 0) close(e.master);
      if (e.slave >= 0) close(e.slave);
    }
  }
  bool ok() const { return ok_; }
  const std::string& PathA() const { return ends_[0].path; }
  const std::string& PathB() const { return ends_[1].path; }
  void Noise(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(noise_mutex_);
    noise_.insert(noise_.end(), bytes.begin(), bytes.end());
  }

 private:
  struct End {
    int master = -1, slave = -1;
    std::string path;
    std::vector<uint8_t> pending;  // read from this end, still to be written to the other
  };

  void Pump() {
    while (!stop_) {
      pollfd p[2] = {{ends_[0].master, POLLIN, 0}, {ends_[1].master, POLLIN, 0}};
      poll(p, 2, 5);
      {
        std::lock_guard<std::mutex> lock(noise_mutex_);
        ends_[0].pending.insert(ends_[0].pending.end(), noise_.begin(), noise_.end());
        noise_.clear();
      }
      for (int i = 0; i < 2; ++i) {
        End &from = ends_[i], &to = ends_[1 - i];
        uint8_t bytes[4096];
        for (ssize_t n; (n = read(from.master, bytes, sizeof bytes)) > 0;)
          from.pending.insert(from.pending.end(), bytes, bytes + n);
        while (!from.pending.empty()) {
          const ssize_t n = write(to.master, from.pending.data(), from.pending.size());
          if (n <= 0) break;
          from.pending.erase(from.pending.begin(), from.pending.begin() + n);
        }
      }
    }
  }

  End ends_[2];
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::mutex noise_mutex_;
  std::vector<uint8_t> noise_;
  std::thread pump_;
};
