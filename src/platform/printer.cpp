// The printer is the default CUPS destination. A report goes out as one
// text/plain job streamed to the scheduler, so its bytes (CR LF line ends,
// form feeds) arrive as sent and a long report is never held whole.
#include "platform/printer.h"

#include <cups/cups.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/program_exit.h"

namespace velomar {

namespace {

// The state is an IPP enum in decimal; a value that does not read as one is no
// reason to call the printer stopped.
bool StateIsStopped(const char* state) {
  if (state == nullptr) return false;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(state, &end, 10);
  return end != state && errno == 0 && value == IPP_PSTATE_STOPPED;
}

class CupsPrinter : public Printer {
 public:
  bool Ready() override {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (dest == nullptr) return false;
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    const bool ready = (accepting == nullptr || std::strcmp(accepting, "true") == 0) && !StateIsStopped(state);
    cupsFreeDests(1, dest);
    return ready;
  }

  void BeginJob(const std::string& title) override {
    if (jobId_ != 0) Fail("a job is already being printed");
    queue_.clear();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (dest == nullptr) Fail(cupsLastErrorString());
    queue_ = dest->name;
    cupsFreeDests(1, dest);

    jobId_ = cupsCreateJob(CUPS_HTTP_DEFAULT, queue_.c_str(), title.c_str(), 0, nullptr);
    if (jobId_ == 0) Fail(cupsLastErrorString());
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue_.c_str(), jobId_, title.c_str(), CUPS_FORMAT_TEXT, 1) !=
        HTTP_STATUS_CONTINUE) {
      Fail(cupsLastErrorString());
    }
    buffer_.clear();
  }

  void Write(const std::string& bytes) override {
    if (jobId_ == 0) Fail("no job has been started");
    buffer_ += bytes;
    if (buffer_.size() >= kBufferSize) Flush();
  }

  void EndJob() override {
    if (jobId_ == 0) Fail("no job has been started");
    Flush();
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queue_.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
      Fail(cupsLastErrorString());
    }
    jobId_ = 0;
  }

 private:
  static constexpr size_t kBufferSize = 64 * 1024;

  void Flush() {
    if (buffer_.empty()) return;
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer_.data(), buffer_.size()) != HTTP_STATUS_CONTINUE) {
      Fail(cupsLastErrorString());
    }
    buffer_.clear();
  }

  // A job that failed half way must not come out of the printer as if it were
  // the whole report, so it is cancelled (over a fresh connection: the one
  // the document was streamed on is in an unknown state) before the error.
  [[noreturn]] void Fail(const std::string& reason) {
    if (jobId_ != 0) {
      http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
      if (http != nullptr) {
        cupsCancelJob2(http, queue_.c_str(), jobId_, 0);
        httpClose(http);
      }
      jobId_ = 0;
    }
    buffer_.clear();
    throw RunTimeError("printing", queue_.empty() ? std::string("the default printer") : queue_,
                       reason.empty() ? std::string("unknown error") : reason);
  }

  std::string queue_;
  int jobId_ = 0;
  std::string buffer_;
};

CupsPrinter cupsPrinter;
Printer* current = &cupsPrinter;

}  // namespace

Printer& ThePrinter() { return *current; }
void SetPrinter(Printer* printer) { current = printer ? printer : &cupsPrinter; }

}  // namespace velomar
