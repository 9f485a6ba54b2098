// The date picker: a month calendar that shows the picked day in the
// Gregorian calendar and, for companies that write Republic-of-China years
// (date kinds 4 and 5), in ROC years too (year - 1911). Arrows move by a day
// or a week, PgUp/PgDn by a month, Enter answers, Esc cancels.
#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

#include "workcenter/PickWinText.h"

class QCalendarWidget;
class QLabel;

namespace vantor {

// "YYYYMMDD" of a valid day in the stored range, else an invalid date.
QDate DateOfStoredText(const QString& text);
// The ROC form of a day: "民国113年01月10日", or "ROC 113/01/10" in English;
// a day before the era counts its years back ("民国前1年" is 1911).
QString RocDateText(const QDate& day, const TPickWinText& text);

class TDatePicker : public QDialog {
  Q_OBJECT

public:
  TDatePicker(const TPickWinText& text, bool roc, const QDate& start, QWidget* parent = nullptr);

  QDate Picked() const;
  QString PickedText() const { return Picked().toString(QStringLiteral("yyyyMMdd")); }
  QCalendarWidget* Calendar() const { return calendar_; }
  QString GregorianLine() const;
  QString RocLine() const;  // empty without ROC years

private:
  void Show();

  TPickWinText text_;
  bool roc_;
  QCalendarWidget* calendar_;
  QLabel* gregorian_;
  QLabel* rocLabel_;
};

}  // namespace vantor
