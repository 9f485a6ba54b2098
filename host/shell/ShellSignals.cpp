// The self-pipe behind TShellSignals.
#include "shell/ShellSignals.h"

#include "platform/os/Exceptions.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vantor {

namespace {
// The handler can reach nothing but this.
volatile sig_atomic_t writeEnd = -1;

// Runs in signal context, so it uses only write and errno; the number is cut to one byte, which is
// enough for SIGTERM and SIGINT.
void OnSignal(int number) {
  // write may change errno, and the code the signal interrupted may still read it, so the value is
  // put back before returning.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  // A full pipe already holds a request the loop has yet to read.
  if (writeEnd >= 0 && ::write(writeEnd, &byte, 1) < 0) {
  }
  errno = saved;
}
}  // namespace

TShellSignals::TShellSignals(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
  // The handler can reach only the one file-level write end, so a second watcher would take over
  // the first one's signals.
  if (writeEnd >= 0) throw Exception(QStringLiteral("signals are already watched"));
  // With a non-blocking pipe, a handler never stalls on a full pipe, and Drain's read answers -1
  // once the pipe is empty instead of blocking.
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
    throw Exception(QStringLiteral("cannot watch signals: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
  writeEnd = pipe_[1];
  notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // With SA_RESTART, system calls that the signal interrupts carry on instead of failing with
  // EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &previousTerm_);
  sigaction(SIGINT, &action, &previousInt_);
}

TShellSignals::~TShellSignals() {
  sigaction(SIGTERM, &previousTerm_, nullptr);
  sigaction(SIGINT, &previousInt_, nullptr);
  // Cleared after the old handlers are back and before the pipe closes, so a new watcher may be
  // made afterwards.
  writeEnd = -1;
  delete notifier_;
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

void TShellSignals::Drain() {
  unsigned char bytes[16];
  for (;;) {
    // Reads up to 16 numbers at a time until the pipe is empty or closed, and calls onSignal_ once
    // for each byte, in the order they arrived.
    const ssize_t n = ::read(pipe_[0], bytes, sizeof bytes);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i)
      if (onSignal_) onSignal_(bytes[i]);
  }
}

}  // namespace vantor
