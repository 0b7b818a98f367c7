// The printer is the default CUPS destination. A report goes out as one
// text/plain job streamed to the scheduler, so its bytes (CR LF line ends,
// form feeds) arrive as sent and a long report is never held whole. CUPS is
// opened at the first print, so a run that never prints never loads it.
#include "platform/printer.h"

#include <cups/cups.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/program_exit.h"
#include "platform/shared_library.h"

namespace velomar {

namespace {

constexpr const char* kCupsLibrary = "libcups.so.2";

// The calls made of CUPS, typed by its own declarations.
struct CupsCalls {
  decltype(&cupsGetNamedDest) getNamedDest;
  decltype(&cupsGetOption) getOption;
  decltype(&cupsFreeDests) freeDests;
  decltype(&cupsLastErrorString) lastErrorString;
  decltype(&cupsCreateJob) createJob;
  decltype(&cupsStartDocument) startDocument;
  decltype(&cupsWriteRequestData) writeRequestData;
  decltype(&cupsFinishDocument) finishDocument;
  decltype(&cupsCancelJob2) cancelJob2;
  decltype(&cupsServer) server;
  decltype(&ippPort) port;
  decltype(&cupsEncryption) encryption;
  decltype(&httpConnect2) connect;
  decltype(&httpClose) close;
};

bool LoadCups(CupsCalls& c, std::string& why) {
  void* lib = OpenSharedLibrary(kCupsLibrary, why);
  return lib != nullptr && FindSymbol(lib, "cupsGetNamedDest", c.getNamedDest, why) &&
         FindSymbol(lib, "cupsGetOption", c.getOption, why) && FindSymbol(lib, "cupsFreeDests", c.freeDests, why) &&
         FindSymbol(lib, "cupsLastErrorString", c.lastErrorString, why) &&
         FindSymbol(lib, "cupsCreateJob", c.createJob, why) &&
         FindSymbol(lib, "cupsStartDocument", c.startDocument, why) &&
         FindSymbol(lib, "cupsWriteRequestData", c.writeRequestData, why) &&
         FindSymbol(lib, "cupsFinishDocument", c.finishDocument, why) &&
         FindSymbol(lib, "cupsCancelJob2", c.cancelJob2, why) && FindSymbol(lib, "cupsServer", c.server, why) &&
         FindSymbol(lib, "ippPort", c.port, why) && FindSymbol(lib, "cupsEncryption", c.encryption, why) &&
         FindSymbol(lib, "httpConnect2", c.connect, why) && FindSymbol(lib, "httpClose", c.close, why);
}

// Opened at the first print. Where it cannot be, printing ends in the
// run-time error like any other printer failure, naming the library.
const CupsCalls& Cups() {
  static CupsCalls calls;
  static bool loaded = false;
  if (!loaded) {
    std::string why;
    if (!LoadCups(calls, why))
      throw RunTimeError("printing", kCupsLibrary, "the print library cannot be loaded: " + why);
    loaded = true;
  }
  return calls;
}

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
    const CupsCalls& c = Cups();
    cups_dest_t* dest = c.getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (dest == nullptr) return false;
    const char* accepting = c.getOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const char* state = c.getOption("printer-state", dest->num_options, dest->options);
    const bool ready = (accepting == nullptr || std::strcmp(accepting, "true") == 0) && !StateIsStopped(state);
    c.freeDests(1, dest);
    return ready;
  }

  void BeginJob(const std::string& title) override {
    const CupsCalls& c = Cups();
    if (jobId_ != 0) Fail("a job is already being printed");
    queue_.clear();
    cups_dest_t* dest = c.getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (dest == nullptr) Fail(c.lastErrorString());
    queue_ = dest->name;
    c.freeDests(1, dest);

    jobId_ = c.createJob(CUPS_HTTP_DEFAULT, queue_.c_str(), title.c_str(), 0, nullptr);
    if (jobId_ == 0) Fail(c.lastErrorString());
    if (c.startDocument(CUPS_HTTP_DEFAULT, queue_.c_str(), jobId_, title.c_str(), CUPS_FORMAT_TEXT, 1) !=
        HTTP_STATUS_CONTINUE) {
      Fail(c.lastErrorString());
    }
    buffer_.clear();
  }

  void Write(const std::string& bytes) override {
    if (jobId_ == 0) Fail("no job has been started");
    buffer_ += bytes;
    if (buffer_.size() >= kBufferSize) Flush();
  }

  void EndJob() override {
    const CupsCalls& c = Cups();
    if (jobId_ == 0) Fail("no job has been started");
    Flush();
    if (c.finishDocument(CUPS_HTTP_DEFAULT, queue_.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
      Fail(c.lastErrorString());
    }
    jobId_ = 0;
  }

 private:
  static constexpr size_t kBufferSize = 64 * 1024;

  void Flush() {
    const CupsCalls& c = Cups();
    if (buffer_.empty()) return;
    if (c.writeRequestData(CUPS_HTTP_DEFAULT, buffer_.data(), buffer_.size()) != HTTP_STATUS_CONTINUE) {
      Fail(c.lastErrorString());
    }
    buffer_.clear();
  }

  // A job that failed half way must not come out of the printer as if it were
  // the whole report, so it is cancelled (over a fresh connection: the one
  // the document was streamed on is in an unknown state) before the error.
  [[noreturn]] void Fail(const std::string& reason) {
    if (jobId_ != 0) {
      const CupsCalls& c = Cups();
      http_t* http = c.connect(c.server(), c.port(), nullptr, AF_UNSPEC, c.encryption(), 1, 5000, nullptr);
      if (http != nullptr) {
        c.cancelJob2(http, queue_.c_str(), jobId_, 0);
        c.close(http);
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
