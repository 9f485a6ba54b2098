// The date picker.
#include "workcenter/PickWinDate.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "platform/ui/DialogHost.h"

namespace vantor {

namespace {

// The same range bounds both the stored-text check and the calendar, so the picker cannot leave
// it.
const QDate kFirstDay(1753, 1, 1);
const QDate kLastDay(9999, 12, 31);
// ROC year = Gregorian year - 1911, so 2024 is year 113.
constexpr int kRocOffset = 1911;

// Enter in the calendar answers the day instead of only selecting it.
class TEnterAnswers : public QObject {
public:
  // The filter is parented to the dialog, so it is deleted with it. One instance serves every
  // calendar child.
  explicit TEnterAnswers(QDialog* dialog) : QObject(dialog), dialog_(dialog) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int k = static_cast<QKeyEvent*>(event)->key();
      if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        SetModalResult(dialog_, mrOk);
        dialog_->accept();
        // Returning true keeps the calendar from also handling Enter. The modal result is set
        // before accept.
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

private:
  QDialog* dialog_;
};

}  // namespace

QDate DateOfStoredText(const QString& text) {
  const QString t = text.trimmed();
  // Only exactly 8 characters after trimming pass, so "2024-1-1" fails here. fromString then
  // rejects impossible days such as "20240230", and the range check rejects years outside it.
  if (t.size() != 8) return {};
  const QDate d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
  return d.isValid() && d >= kFirstDay && d <= kLastDay ? d : QDate();
}

QString RocDateText(const QDate& day, const TPickWinText& text) {
  // A year before the era counts back: 1911 gives 0, shown as "前1"; 1900 gives -11, shown as
  // "前12", since 1 - (-11) = 12.
  const int year = day.year() - kRocOffset;
  // The era has no year 0: 1911 is the first year before it.
  const QString y = year > 0 ? QString::number(year) : text("前%1", "-%1").arg(1 - year);
  return text("民国%1年%2月%3日", "ROC %1/%2/%3")
      .arg(y)
      .arg(day.month(), 2, 10, QLatin1Char('0'))
      .arg(day.day(), 2, 10, QLatin1Char('0'));
}

TDatePicker::TDatePicker(const TPickWinText& text, bool roc, const QDate& start, QWidget* parent)
    : QDialog(parent), text_(text), roc_(roc) {
  UsePickWinFont(this);
  setWindowTitle(text_("选择日期", "Pick a date"));
  auto* layout = new QVBoxLayout(this);
  calendar_ = new QCalendarWidget(this);
  // The locale sets the month and weekday names, including the day name added in Show.
  calendar_->setLocale(text_.English() ? QLocale(QLocale::English, QLocale::UnitedStates)
                                       : QLocale(QLocale::Chinese, QLocale::China));
  calendar_->setDateRange(kFirstDay, kLastDay);
  calendar_->setGridVisible(true);
  calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  // An invalid start opens on today.
  calendar_->setSelectedDate(start.isValid() ? start : QDate::currentDate());
  gregorian_ = new QLabel(this);
  rocLabel_ = new QLabel(this);
  rocLabel_->setVisible(roc_);
  auto* keys = KeysHint(text_("方向键 移动　PgUp/PgDn 换月　Enter 确定　Esc 取消",
                                "Arrows move   PgUp/PgDn month   Enter OK   Esc cancel"), this);
  layout->addWidget(calendar_);
  layout->addWidget(gregorian_);
  layout->addWidget(rocLabel_);
  layout->addWidget(keys);
  const auto answers = new TEnterAnswers(this);
  // The search runs once, here, and reaches the calendar's inner views, so Enter answers from
  // whichever part has focus.
  for (QWidget* w : calendar_->findChildren<QWidget*>())
    w->installEventFilter(answers);
  connect(calendar_, &QCalendarWidget::selectionChanged, this, &TDatePicker::Show);
  // activated covers a double-click on a day. Enter is already taken by the filter.
  connect(calendar_, &QCalendarWidget::activated, this, [this] {
    SetModalResult(this, mrOk);
    accept();
  });
  Show();
  calendar_->setFocus();
}

// Picked reads the calendar directly, so it stays valid after the dialog closes.
QDate TDatePicker::Picked() const { return calendar_->selectedDate(); }

QString TDatePicker::GregorianLine() const { return gregorian_->text(); }
// rocLabel_ is filled even when hidden, so the ROC flag is checked here rather than the label.
QString TDatePicker::RocLine() const { return roc_ ? rocLabel_->text() : QString(); }

// Show runs on every selection change and fills both lines from the calendar's current day.
void TDatePicker::Show() {
  const QDate d = Picked();
  gregorian_->setText(
      text_("公历：%1", "Gregorian: %1").arg(d.toString(QStringLiteral("yyyy/MM/dd"))) +
      QStringLiteral("  ") + calendar_->locale().dayName(d.dayOfWeek()));
  rocLabel_->setText(RocDateText(d, text_));
}

}  // namespace vantor
