// SIGTERM and SIGINT as requests of the event loop. A signal handler may do
// next to nothing, least of all close a window; it only writes the signal's
// number into a pipe, and the shell's event loop reads it and acts there,
// between two events, as if the user had asked.
#pragma once

#include <QObject>
#include <csignal>
#include <functional>

class QSocketNotifier;

namespace vantor {

class TShellSignals : public QObject {
public:
  // Installs the handlers; onSignal runs on the event loop's thread with the
  // signal's number. One watcher at a time.
  explicit TShellSignals(std::function<void(int)> onSignal);
  // Puts the handlers back that were there before.
  ~TShellSignals() override;

private:
  void Drain();

  std::function<void(int)> onSignal_;
  int pipe_[2] = {-1, -1};
  QSocketNotifier* notifier_ = nullptr;
  struct sigaction previousTerm_ {}, previousInt_ {};
};

}  // namespace vantor
