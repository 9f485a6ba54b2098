// Lookup requests as posted events.
#include "platform/ui/LookupRequest.h"

#include "platform/os/Exceptions.h"

#include <QCoreApplication>
#include <array>

namespace vantor {

namespace {

int CheckedMessage(int message) {
  if (!TLookupRequestEvent::IsLookupMessage(message))
    throw EInvalidOperation(QStringLiteral("%1 is not a lookup request message").arg(message));
  return message;
}

}  // namespace

TLookupRequestEvent::TLookupRequestEvent(int message, QWidget* control)
    : QEvent(TypeOf(CheckedMessage(message))), message_(message), control_(control), hadControl_(control != nullptr) {}

QEvent::Type TLookupRequestEvent::TypeOf(int message) {
  // Registered once per process; the hint keeps the number that of the
  // message when Qt has it free, which makes queues readable in a debugger.
  static const std::array<QEvent::Type, 4> types = [] {
    std::array<QEvent::Type, 4> t{};
    for (int i = 0; i < 4; ++i)
      t[i] = QEvent::Type(QEvent::registerEventType(QEvent::User + WM_LOOKUP_F2 + i));
    return t;
  }();
  CheckedMessage(message);
  return types[message - WM_LOOKUP_F2];
}

bool TLookupRequestEvent::IsLookupRequest(const QEvent* event) {
  if (!event)
    return false;
  for (int message = WM_LOOKUP_F2; message <= WM_LOOKUP_F11; ++message)
    if (event->type() == TypeOf(message))
      return true;
  return false;
}

void PostLookupRequest(QObject* form, int message, QWidget* control) {
  auto* event = new TLookupRequestEvent(message, control);
  if (!form) {
    delete event;
    return;
  }
  QCoreApplication::postEvent(form, event);
}

}  // namespace vantor
