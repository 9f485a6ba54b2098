// vantor: the client shell. Logs the user in, loads the named program module
// from the suite's package folders and runs its window until it is closed.
#include "platform/ui/EventGuard.h"
#include "shell/ShellOptions.h"
#include "shell/ShellReport.h"
#include "shell/ShellSession.h"

#include <QStringList>
#include <cstdio>

namespace {

bool SomeDisplayIsNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (!qEnvironmentVariableIsEmpty(name)) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // The command line is read before any window system is asked, so that
  // --help and a mistyped option answer on any terminal.
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  vantor::TShellOptions options;
  try {
    options = vantor::ParseShellOptions(args);
  } catch (const vantor::Exception& e) {
    std::fprintf(stderr, "vantor: %s (vantor --help lists the options)\n",
                 vantor::OneLine(e.Message()).toLocal8Bit().constData());
    return 2;
  }
  if (options.Help) {
    std::printf("%s\n", vantor::ShellHelp().toLocal8Bit().constData());
    return 0;
  }
  if (!SomeDisplayIsNamed()) {
    std::fprintf(stderr,
                 "vantor: no display to open windows on (DISPLAY is not set); run it under a "
                 "virtual display with xvfb-run -a, or set QT_QPA_PLATFORM=offscreen\n");
    return 1;
  }
  vantor::TGuardedApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("vantor"));
  vantor::TShellSession session(std::move(options));
  return session.Run();
}
