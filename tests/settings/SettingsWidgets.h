// Controls for the settings tests under the class names the customisation
// document looks for: a grid with a data source, and a component publishing
// a truth and an enumeration of its own. Combos are the real data-aware one.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTableView>

namespace vantor::test {

class TSettingsGrid : public QTableView {
  Q_OBJECT
  Q_PROPERTY(QObject* DataSource READ DataSource WRITE SetDataSource)

public:
  using QTableView::QTableView;
  QObject* DataSource() const { return source_; }
  void SetDataSource(QObject* s) { source_ = s; }

private:
  QPointer<QObject> source_;
};

class TFlagHolder : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool Checked MEMBER Checked)
  Q_PROPERTY(TState State MEMBER State)
  Q_PROPERTY(int Tag MEMBER Tag)
  Q_PROPERTY(QString DisplayLabel MEMBER DisplayLabel)
  Q_PROPERTY(QString Caption MEMBER Caption)

public:
  enum TState { stOff, stOn };
  Q_ENUM(TState)
  bool Checked = false;
  TState State = stOff;
  int Tag = 0;
  QString DisplayLabel;
  QString Caption;
};

}  // namespace vantor::test
