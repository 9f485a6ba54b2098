// NAME=VALUE lines looked up by name without regard to case ("sys011" and
// "SYS011" are one name), in the order they were added: the system
// parameters and the server values a form holds. A lookup is one hash probe,
// so rules may ask per keystroke.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace vantor {

class TNameValues {
public:
  // Replaces the value of an existing name or adds the pair at the end.
  // An empty name is ignored.
  void Set(const QString& name, const QString& value);
  // "" for a name not held.
  QString Value(const QString& name) const;
  bool Contains(const QString& name) const;
  void Clear();
  qsizetype Count() const { return pairs_.size(); }
  const QString& NameAt(qsizetype i) const { return pairs_[i].first; }
  const QString& ValueAt(qsizetype i) const { return pairs_[i].second; }

  // Lines "NAME=VALUE" (text up to the first "="; a line without one is a
  // name with an empty value; empty lines are skipped).
  void SetLines(const QStringList& lines);
  QStringList Lines() const;

private:
  static QString Key(const QString& name) { return name.trimmed().toUpper(); }
  QList<QPair<QString, QString>> pairs_;
  QHash<QString, qsizetype> index_;
};

}  // namespace vantor
