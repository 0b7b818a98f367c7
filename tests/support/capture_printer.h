// A printer for tests: keeps the bytes of every job, can be switched off, and
// can fail part way through a job the way a queue that goes away would.
#pragma once
#include <string>
#include <vector>

#include "base/program_exit.h"
#include "platform/printer.h"

namespace velomar {

class CapturePrinter : public Printer {
 public:
  struct Job {
    std::string title;
    std::string bytes;
    bool ended = false;
  };

  bool ready = true;
  long failAfterBytes = -1;  // a Write that would pass this many bytes in a job throws
  std::vector<Job> jobs;
  int readyChecks = 0;

  bool Ready() override {
    ++readyChecks;
    return ready;
  }
  void BeginJob(const std::string& title) override {
    if (open_) throw RunTimeError("printing", "capture", "job already open");
    jobs.push_back(Job{title, "", false});
    open_ = true;
  }
  void Write(const std::string& bytes) override {
    if (!open_) throw RunTimeError("printing", "capture", "no job open");
    Job& job = jobs.back();
    if (failAfterBytes >= 0 && static_cast<long>(job.bytes.size() + bytes.size()) > failAfterBytes) {
      open_ = false;
      throw RunTimeError("printing", "capture", "the queue went away");
    }
    job.bytes += bytes;
  }
  void EndJob() override {
    if (!open_) throw RunTimeError("printing", "capture", "no job open");
    jobs.back().ended = true;
    open_ = false;
  }

  // The bytes of the only job, or empty text when there is not exactly one.
  std::string OnlyJob() const { return jobs.size() == 1 ? jobs[0].bytes : std::string(); }

 private:
  bool open_ = false;
};

// Sets a printer for the life of a test and puts the default back afterwards.
class PrinterScope {
 public:
  explicit PrinterScope(Printer* printer) { SetPrinter(printer); }
  ~PrinterScope() { SetPrinter(nullptr); }
  PrinterScope(const PrinterScope&) = delete;
  PrinterScope& operator=(const PrinterScope&) = delete;
};

}  // namespace velomar
