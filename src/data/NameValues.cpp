// The pairs keep their order for whoever lists them; the index answers lookups.
#include "data/NameValues.h"

namespace vantor {

void TNameValues::Set(const QString& name, const QString& value) {
  // Names match after trimming and upper-casing. Example: Set("sys011","A") then Set(" SYS011
  // ","B") leaves one pair, still named "sys011", now with "B".
  const QString key = Key(name);
  if (key.isEmpty()) return;
  const auto found = index_.constFind(key);
  if (found != index_.constEnd()) {
    pairs_[*found].second = value;
    return;
  }
  // The index holds positions in pairs_, which is only appended to or cleared, so stored positions
  // stay valid.
  index_.insert(key, pairs_.size());
  pairs_.append({name.trimmed(), value});
}

QString TNameValues::Value(const QString& name) const {
  const auto found = index_.constFind(Key(name));
  return found == index_.constEnd() ? QString() : pairs_[*found].second;
}

bool TNameValues::Contains(const QString& name) const { return index_.contains(Key(name)); }

void TNameValues::Clear() {
  pairs_.clear();
  index_.clear();
}

void TNameValues::SetLines(const QStringList& lines) {
  Clear();
  for (const QString& line : lines) {
    if (line.trimmed().isEmpty()) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Only the name is trimmed: "A= x " keeps " x ", and "=x" has an empty name, which Set drops.
    if (eq < 0)
      Set(line, QString());
    else
      Set(line.left(eq), line.mid(eq + 1));
  }
}

QStringList TNameValues::Lines() const {
  QStringList lines;
  lines.reserve(pairs_.size());
  for (const auto& [name, value] : pairs_)
    lines.append(name + QLatin1Char('=') + value);
  return lines;
}

}  // namespace vantor
