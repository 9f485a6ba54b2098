// Lookup requests posted to a form: delivered to its handler with their
// message and control, in order; dropped when the control died meanwhile.
#include "platform/os/Exceptions.h"
#include "platform/ui/Form.h"
#include "platform/ui/LookupRequest.h"
#include "util/QtPrinters.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

using namespace vantor;

namespace {

// A form that logs each request: message and the control's name.
class TRequestForm : public TForm {
public:
  TRequestForm(QObject* owner, QWidget* parent) : TForm(owner, parent) {}
  QStringList Log;

protected:
  // Each delivered request lands here; a request posted with a null control is still delivered and
  // logged as "(none)", as the test for dead controls shows.
  void LookupRequest(int message, QWidget* control) override {
    Log << QStringLiteral("%1 %2").arg(message).arg(control ? control->objectName() : QStringLiteral("(none)"));
  }
};

class LookupRequestTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The form has no owner; the line edit below is its child and carries the name the log
    // records.
    form_ = CreateForm<TRequestForm>(nullptr);
    edit_ = new QLineEdit(form_);
    edit_->setObjectName("edTJ004");
  }
  // form_ is a QPointer, so a form already freed inside a test reads null here and is not freed a
  // second time.
  void TearDown() override {
    if (form_) form_->Free();
  }
  // Delivers only the events queued for this form, at once and in queue order, so the tests need
  // no running event loop.
  void Deliver() { QCoreApplication::sendPostedEvents(form_); }

  QPointer<TRequestForm> form_;
  QPointer<QLineEdit> edit_;
};

TEST_F(LookupRequestTest, EachMessageReachesTheHandlerWithItsControl) {
  // The message numbers are fixed: the log below shows F2, F3, F4 and F11 as 1034, 1035, 1036 and
  // 1037.
  EXPECT_EQ(WM_LOOKUP_F2, 1034);
  EXPECT_EQ(WM_LOOKUP_F11, 1037);
  for (int message : {WM_LOOKUP_F11, WM_LOOKUP_F2, WM_LOOKUP_F4, WM_LOOKUP_F3})
    PostLookupRequest(form_, message, edit_);
  EXPECT_TRUE(form_->Log.isEmpty());  // posted, not sent
  Deliver();
  // Delivery follows posting order, not message order: F11 comes first because it was posted
  // first.
  EXPECT_EQ(form_->Log, QStringList({"1037 edTJ004", "1034 edTJ004", "1036 edTJ004", "1035 edTJ004"}));
}

TEST_F(LookupRequestTest, RequestForAControlThatDiedIsDropped) {
  PostLookupRequest(form_, WM_LOOKUP_F2, edit_);
  PostLookupRequest(form_, WM_LOOKUP_F3, nullptr);
  // Deleting through data() makes edit_ read null while the first request is still queued.
  delete edit_.data();
  Deliver();
  // The request whose control died is dropped entirely rather than delivered with a null control;
  // only the one posted with null reaches the handler.
  EXPECT_EQ(form_->Log, QStringList({"1035 (none)"}));
}

TEST_F(LookupRequestTest, RequestToAFormFreedMeanwhileGoesNowhere) {
  PostLookupRequest(form_, WM_LOOKUP_F2, edit_);
  form_->Free();
  // Flushes posted events for every receiver; the request queued for the freed form must not reach
  // a handler, and the QPointer must read null afterwards.
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(form_.isNull());
  // A null form is accepted without throwing.
  PostLookupRequest(nullptr, WM_LOOKUP_F2, nullptr);  // no form: nothing posted
}

TEST_F(LookupRequestTest, EventTypesAreDistinctAndOnlyTheFourMessagesExist) {
  QList<QEvent::Type> types;
  // Walks the four values 1034 to 1037 inclusive.
  for (int message = WM_LOOKUP_F2; message <= WM_LOOKUP_F11; ++message) {
    const QEvent::Type type = TLookupRequestEvent::TypeOf(message);
    EXPECT_FALSE(types.contains(type)) << message;
    EXPECT_GE(int(type), int(QEvent::User));
    EXPECT_EQ(TLookupRequestEvent::TypeOf(message), type);  // stable
    types << type;
    const TLookupRequestEvent event(message, edit_);
    EXPECT_TRUE(TLookupRequestEvent::IsLookupRequest(&event));
    EXPECT_EQ(event.Message(), message);
    EXPECT_EQ(event.Control(), edit_.data());
    EXPECT_FALSE(event.ControlGone());
  }
  const QEvent other(QEvent::User);
  EXPECT_FALSE(TLookupRequestEvent::IsLookupRequest(&other));
  EXPECT_FALSE(TLookupRequestEvent::IsLookupRequest(nullptr));
  // Zero, a negative value and numbers just outside the four all throw instead of being posted.
  for (int message : {WM_USER + 9, WM_USER + 14, 0, -1034})
    EXPECT_THROW(PostLookupRequest(form_, message, edit_), EInvalidOperation) << message;
}

}  // namespace
