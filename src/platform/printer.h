// The printer stand-in: the default print queue. One report is one job of
// plain text holding exactly the bytes the report sends (CR LF, form feeds).
#pragma once
#include <string>

namespace velomar {

class Printer {
 public:
  virtual ~Printer() = default;
  // A default destination exists and accepts jobs.
  virtual bool Ready() = 0;
  // A job is written in pieces so a long report is never held in memory whole.
  // Any failure throws RunTimeError.
  virtual void BeginJob(const std::string& title) = 0;
  virtual void Write(const std::string& bytes) = 0;
  virtual void EndJob() = 0;
};

Printer& ThePrinter();
void SetPrinter(Printer* printer);

}  // namespace velomar
