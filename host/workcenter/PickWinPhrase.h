// The phrase picker: the user's own common phrases and those shared by
// every user, filtered as the user types; Up/Down move, Enter answers the
// current phrase, Esc cancels.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include "workcenter/PickWinText.h"

class QLabel;
class QLineEdit;
class QTreeWidget;

namespace vantor {

struct TPhrase {
  QString Text;
  bool Own = false;  // the user's own, else shared
};

class TPhrasePicker : public QDialog {
  Q_OBJECT

public:
  TPhrasePicker(const TPickWinText& text, const QList<TPhrase>& phrases, const QString& start,
                QWidget* parent = nullptr);

  QString Picked() const { return picked_; }
  int ShownCount() const;
  QString CurrentText() const;
  QLineEdit* FilterEdit() const { return filter_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Filter(const QString& needle);
  void Move(int delta);
  void Answer();

  TPickWinText text_;
  QString picked_;
  QLineEdit* filter_;
  QTreeWidget* list_;
  QLabel* status_;
};

}  // namespace vantor
