// Requests that another window posts to a form to open a lookup for one of
// the form's controls: the window messages WM_USER+10 (F2) to WM_USER+13
// (F11), here posted Qt events of four registered types, one per message.
//
// A request names its control through a guarded pointer. The control may be
// destroyed while the request waits in the queue; such a request is dropped
// on delivery instead of reaching a handler with a control that no longer
// exists. A request posted without any control is delivered with none.
#pragma once

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace vantor {

inline constexpr int WM_USER = 0x0400;
inline constexpr int WM_LOOKUP_F2 = WM_USER + 10;
inline constexpr int WM_LOOKUP_F3 = WM_USER + 11;
inline constexpr int WM_LOOKUP_F4 = WM_USER + 12;
inline constexpr int WM_LOOKUP_F11 = WM_USER + 13;

class TLookupRequestEvent : public QEvent {
public:
  // Raises EInvalidOperation for a message that is not one of the four.
  TLookupRequestEvent(int message, QWidget* control);

  int Message() const { return message_; }
  // Null when posted without a control or when the control died since.
  QWidget* Control() const { return control_.data(); }
  // The request named a control that has been destroyed meanwhile.
  bool ControlGone() const { return hadControl_ && control_.isNull(); }

  // The event type of a message's requests (registered on first use).
  static QEvent::Type TypeOf(int message);
  static bool IsLookupRequest(const QEvent* event);
  static bool IsLookupMessage(int message) { return message >= WM_LOOKUP_F2 && message <= WM_LOOKUP_F11; }

private:
  int message_;
  QPointer<QWidget> control_;
  bool hadControl_;
};

// Posts a request to the form; the form handles it once the event loop runs.
void PostLookupRequest(QObject* form, int message, QWidget* control);

}  // namespace vantor
