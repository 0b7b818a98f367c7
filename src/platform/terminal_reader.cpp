/*
 * Buffers the bytes read from a descriptor and decodes them into events, using a delay to settle
 * whether a lone Esc is a key. Wait polls and appends to the pending bytes and Next decodes from
 * their front, so a caller alternates the two. AwaitDeviceAttributes reads the descriptor itself
 * and passes on what is not the answer through the same buffer.
 */
#include "platform/terminal_reader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/terminal_signals.h"

namespace velomar {

namespace {

// Long enough for a sequence split over a slow connection, short enough that
// Esc feels immediate.
constexpr auto kEscDelay = std::chrono::milliseconds(50);

}  // namespace

TerminalReader::TerminalReader(int inFd, TerminalInputOptions options, bool watchSignals)
    : inFd_(inFd), options_(std::move(options)), watchSignals_(watchSignals) {}

void TerminalReader::Keep(const char* bytes, size_t n) {
  if (n == 0) return;
  // The delay runs from the first byte put into an empty buffer; later bytes do not restart it.
  if (pending_.empty()) pendingSince_ = Clock::now();
  pending_.append(bytes, n);
}

DecodedInput TerminalReader::Next() {
  if (pending_.empty()) return {};
  const bool complete = Clock::now() - pendingSince_ >= kEscDelay;
  DecodedInput d = DecodeTerminalInput(pending_, complete, options_);
  // With NeedMore the bytes stay until Wait appends the rest or the delay runs out.
  if (d.kind != DecodedInput::NeedMore) pending_.erase(0, d.used);
  return d;
}

// False means end of input or a failed read; a timeout or a signal also gives true, so true does
// not promise new bytes.
bool TerminalReader::Wait(bool limited, Clock::time_point deadline) {
  const auto now = Clock::now();
  int waitMs = -1;
  if (limited)
    waitMs =
        static_cast<int>(std::max<long long>(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count(), 0));
  if (!pending_.empty()) {
    // Rounded up: with 0.4 ms left poll waits 1 ms, where 0 would return at once with the delay
    // not yet over.
    const auto escLeft = std::chrono::ceil<std::chrono::milliseconds>(pendingSince_ + kEscDelay - now).count();
    const int e = static_cast<int>(std::max<long long>(escLeft, 0));
    waitMs = waitMs < 0 ? e : std::min(waitMs, e);
  }
  pollfd fds[2] = {{inFd_, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
  const int nfds = watchSignals_ && fds[1].fd >= 0 ? 2 : 1;
  const int r = poll(fds, static_cast<nfds_t>(nfds), waitMs);
  if (r <= 0) return true;
  if (nfds == 2 && (fds[1].revents & POLLIN)) DrainSignalWake();
  if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return true;
  char buf[512];
  const ssize_t n = read(inFd_, buf, sizeof buf);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) return false;
  Keep(buf, static_cast<size_t>(n));
  return true;
}

std::string TerminalReader::AwaitDeviceAttributes(int waitMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  std::string got, answer;
  for (;;) {
    const size_t at = got.find("\x1b[?");
    if (at != std::string::npos) {
      const size_t end = got.find('c', at);
      if (end != std::string::npos) {
        answer = got.substr(at, end + 1 - at);
        got.erase(at, end + 1 - at);
        break;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{inFd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[256];
    const ssize_t n = read(inFd_, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  // Keys typed before or after the answer reach Next in their order.
  Keep(got.data(), got.size());
  return answer;
}

// Only a whole answer matches; an empty one matches at once and removes nothing.
bool TerminalReader::TakeAnswer(const std::string& answer) {
  const size_t at = pending_.find(answer);
  if (at == std::string::npos) return false;
  pending_.erase(at, answer.size());
  return true;
}

}  // namespace velomar
