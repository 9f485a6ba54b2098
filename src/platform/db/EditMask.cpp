// Reading an edit mask once, and the two uses of the read form: the input
// mask of a Qt line edit and the check of an assigned text.
#include "platform/db/EditMask.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace vantor {

namespace {

// Characters that Qt's input masks read as instructions; as literals they
// need a backslash.
bool IsQtMaskChar(QChar c) {
  // The set holds Qt's input-mask letters, the case and blank switches and the separators, so a
  // literal such as '9' or ';' from the library's notation reaches Qt escaped instead of turning
  // into an input slot.
  static const QString special = QStringLiteral("AaNnXx90DdHhBb#><!;[]{}\\");
  return special.contains(c);
}

// Qt marks required with upper case for letter, letter-or-digit and any-character slots, but its
// digit pair is the reverse of the library's: Qt's '9' is required and '0' optional. Qt's '#' has
// no required form, so DigitOrSign always maps to it. A literal falls through and yields its own
// character.
QChar QtInputChar(const TMaskPosition& p) {
  switch (p.Kind) {
    case TMaskPosition::Letter: return QLatin1Char(p.Required ? 'A' : 'a');
    case TMaskPosition::LetterOrDigit: return QLatin1Char(p.Required ? 'N' : 'n');
    case TMaskPosition::AnyChar: return QLatin1Char(p.Required ? 'X' : 'x');
    case TMaskPosition::Digit: return QLatin1Char(p.Required ? '9' : '0');
    case TMaskPosition::DigitOrSign: return QLatin1Char('#');
    case TMaskPosition::Literal: break;
  }
  return p.Char;
}

// Read uses this wording in its messages. It never asks for a literal's name, so Literal gives an
// empty text.
QString KindName(TMaskPosition::TKind kind) {
  switch (kind) {
    case TMaskPosition::Letter: return QStringLiteral("a letter");
    case TMaskPosition::LetterOrDigit: return QStringLiteral("a letter or digit");
    case TMaskPosition::AnyChar: return QStringLiteral("a character");
    case TMaskPosition::Digit: return QStringLiteral("a digit");
    case TMaskPosition::DigitOrSign: return QStringLiteral("a digit, '+' or '-'");
    case TMaskPosition::Literal: break;
  }
  return QString();
}

// Only '0' to '9' pass. A digit from another script, which QChar::isDigit would take, is refused
// here.
bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Letter and LetterOrDigit use Unicode classes, so accented letters pass. Literal accepts nothing,
// because Read checks literals by comparison before this is reached.
bool KindAccepts(TMaskPosition::TKind kind, QChar c) {
  switch (kind) {
    case TMaskPosition::Letter: return c.isLetter();
    case TMaskPosition::LetterOrDigit: return c.isLetterOrNumber();
    case TMaskPosition::AnyChar: return true;
    case TMaskPosition::Digit: return IsAsciiDigit(c);
    case TMaskPosition::DigitOrSign: return IsAsciiDigit(c) || c == QLatin1Char('+') || c == QLatin1Char('-');
    case TMaskPosition::Literal: break;
  }
  return false;
}

// Distinct masks are few (the date, time and number kinds of the program);
// the bound only keeps a stream of odd masks from growing without end.
constexpr int kMaxCachedMasks = 256;

}  // namespace

TEditMask::TEditMask(const QString& editMask, TMaskSeparators separators) : source_(editMask) {
  Parse(editMask, separators);
}

// The key is the whole mask text, so "00;0" and "00;1" are separate entries. Each entry is built
// with the default separators.
std::shared_ptr<const TEditMask> TEditMask::Compiled(const QString& editMask) {
  // Read-only once built, so sharing is safe; the lock is for the server's
  // threads, which link the same engine.
  static QMutex mutex;
  static QHash<QString, std::shared_ptr<const TEditMask>> cache;
  QMutexLocker lock(&mutex);
  const auto it = cache.constFind(editMask);
  if (it != cache.constEnd()) return it.value();
  // When the table is full it is emptied at once rather than evicting one entry. Masks already
  // handed out stay alive through their shared pointers.
  if (cache.size() >= kMaxCachedMasks) cache.clear();
  auto mask = std::make_shared<const TEditMask>(editMask);
  cache.insert(editMask, mask);
  return mask;
}

// inputCount_ is the room Read allows for a text given without literals, and the length Output
// reserves.
void TEditMask::AddInput(TMaskPosition::TKind kind, bool required, TMaskPosition::TCase rule) {
  TMaskPosition p;
  p.Kind = kind;
  p.Required = required;
  p.Case = rule;
  positions_.append(p);
  ++inputCount_;
}

// Only the first part is read position by position. For example, "!>L0:00" gives fill-from-right,
// a required upper-case letter, a required digit, the time separator as a literal, and two
// required digits.
void TEditMask::Parse(const QString& m, TMaskSeparators separators) {
  auto literal = [this](QChar c) {
    TMaskPosition p;
    p.Char = c;
    positions_.append(p);
  };
  TMaskPosition::TCase rule = TMaskPosition::NoCase;
  const qsizetype n = m.size();
  qsizetype i = 0;
  // An escaped "\;" is consumed inside the body (i advances past it), so it becomes a literal and
  // does not end the mask part.
  for (; i < n && m[i] != QLatin1Char(';'); ++i) {
    const QChar c = m[i];
    switch (c.unicode()) {
      // A trailing backslash with nothing after it adds no position.
      case '\\': if (i + 1 < n) literal(m[++i]); break;
      // '!' applies to the whole mask, wherever it stands.
      case '!': fillFromRight_ = true; break;
      case '>': rule = TMaskPosition::Upper; break;
      // "<>" is read as one token that switches the case rule off. A lone '<' selects lower case.
      case '<':
        if (i + 1 < n && m[i + 1] == QLatin1Char('>')) {
          rule = TMaskPosition::NoCase;
          ++i;
        } else {
          rule = TMaskPosition::Lower;
        }
        break;
      // Each input position stores the case rule current at that point, so a later '>' or '<'
      // affects only the positions after it.
      case 'L': AddInput(TMaskPosition::Letter, true, rule); break;
      case 'l': AddInput(TMaskPosition::Letter, false, rule); break;
      case 'A': AddInput(TMaskPosition::LetterOrDigit, true, rule); break;
      case 'a': AddInput(TMaskPosition::LetterOrDigit, false, rule); break;
      case 'C': AddInput(TMaskPosition::AnyChar, true, rule); break;
      case 'c': AddInput(TMaskPosition::AnyChar, false, rule); break;
      case '0': AddInput(TMaskPosition::Digit, true, rule); break;
      case '9': AddInput(TMaskPosition::Digit, false, rule); break;
      case '#': AddInput(TMaskPosition::DigitOrSign, false, rule); break;
      // Separators are substituted here. Read compares against them and Qt receives them as the
      // real characters.
      case ':': literal(separators.Time); break;
      case '/': literal(separators.Date); break;
      case '_': literal(QLatin1Char(' ')); break;
      default: literal(c); break;
    }
  }
  if (i >= n) return;  // no further parts: literals kept, "_" for blanks
  // For "00/00;0;*": rest is "0;*", literals are not kept, and the blank becomes '*'. For "000;1"
  // there is no second ';', so the blank stays '_'.
  const QString rest = m.mid(i + 1);
  const qsizetype second = rest.indexOf(QLatin1Char(';'));
  // Only a second part starting with '0' turns literals off. Any other second part, including an
  // empty one, keeps them.
  saveLiterals_ = !rest.startsWith(QLatin1Char('0'));
  if (second >= 0 && second + 1 < rest.size()) blank_ = rest[second + 1];
}

// A case switch is written only when the rule changes, and NoCase is written as Qt's '!'. For
// example, ">LL<>00" becomes ">AA!99;_".
QString TEditMask::QtInputMask() const {
  // An empty result removes any mask from a QLineEdit, instead of giving it a bare ";_".
  if (positions_.isEmpty()) return QString();
  QString out;
  TMaskPosition::TCase emitted = TMaskPosition::NoCase;
  for (const TMaskPosition& p : positions_) {
    if (p.Kind == TMaskPosition::Literal) {
      if (IsQtMaskChar(p.Char)) out += QLatin1Char('\\');
      out += p.Char;
      continue;
    }
    if (p.Case != emitted) {
      out += p.Case == TMaskPosition::Upper ? QLatin1Char('>')
             : p.Case == TMaskPosition::Lower ? QLatin1Char('<')
                                              : QLatin1Char('!');
      emitted = p.Case;
    }
    out += QtInputChar(p);
  }
  out += QLatin1Char(';');
  out += blank_;
  return out;
}

// A space or the blank character counts as empty, which only an optional position allows.
// Otherwise the case rule is applied through the reference first, so a '>' position takes 'a' and
// keeps 'A'.
bool TEditMask::CellFits(const TMaskPosition& p, QChar& c, bool* blank) const {
  *blank = c == QLatin1Char(' ') || c == blank_;
  if (*blank) return !p.Required;
  if (p.Case == TMaskPosition::Upper) c = c.toUpper();
  if (p.Case == TMaskPosition::Lower) c = c.toLower();
  return KindAccepts(p.Kind, c);
}

bool TEditMask::Read(const QString& text, bool withLiterals, QString* cells, QString* problem) const {
  // For example, with "!999" and text "42", room is 3 and offset is 1. Slot 0 maps to t = -1 and
  // stays blank, so the cells become " 42".
  const qsizetype room = withLiterals ? positions_.size() : inputCount_;
  if (text.size() > room) {
    *problem = QStringLiteral("the text is longer than the %1 characters the mask allows").arg(room);
    return false;
  }
  // With "!" the given characters are the last ones: missing ones lead.
  const qsizetype offset = fillFromRight_ ? room - text.size() : 0;
  // Cells always cover every position, literals included, so Output can index them by k.
  cells->resize(positions_.size());
  qsizetype slot = 0;  // position in the text's own numbering
  for (qsizetype k = 0; k < positions_.size(); ++k) {
    const TMaskPosition& p = positions_.at(k);
    // A text without literals does not consume a slot at a literal; the mask supplies the
    // character.
    if (p.Kind == TMaskPosition::Literal && !withLiterals) {
      (*cells)[k] = p.Char;
      continue;
    }
    const qsizetype t = slot++ - offset;
    const bool given = t >= 0 && t < text.size();
    if (p.Kind == TMaskPosition::Literal) {
      // A literal beyond a short text is filled from the mask, but one the text does reach must
      // match exactly.
      if (given && text[t] != p.Char) {
        *problem = QStringLiteral("character %1 must be '%2'").arg(t + 1).arg(p.Char);
        return false;
      }
      (*cells)[k] = p.Char;
      continue;
    }
    QChar c = given ? text[t] : QLatin1Char(' ');
    bool blank = false;
    if (!CellFits(p, c, &blank)) {
      *problem = blank ? QStringLiteral("character %1 is required (%2)").arg(qMax<qsizetype>(t, 0) + 1).arg(KindName(p.Kind))
                       : QStringLiteral("character %1 must be %2").arg(t + 1).arg(KindName(p.Kind));
      return false;
    }
    (*cells)[k] = blank ? QLatin1Char(' ') : c;
  }
  return true;
}

// For "00/00;0" the cells "12/31" give "1231".
QString TEditMask::Output(const QString& cells) const {
  if (saveLiterals_) return cells;
  QString out;
  out.reserve(inputCount_);
  for (qsizetype k = 0; k < positions_.size(); ++k)
    if (positions_.at(k).Kind != TMaskPosition::Literal) out += cells[k];
  return out;
}

// An empty text or an empty mask passes through unchanged.
bool TEditMask::Format(const QString& text, QString* result, QString* problem) const {
  if (text.isEmpty() || positions_.isEmpty()) {
    *result = text;
    return true;
  }
  QString cells;
  QString why;
  QString unused;
  // The edit form first; a text without the literals is the stored form of
  // a mask that does not keep them, or a value typed in one run.
  if (Read(text, true, &cells, &why) ||
      (inputCount_ < positions_.size() && Read(text, false, &cells, &unused))) {
    *result = Output(cells);
    return true;
  }
  // Only the reason from the edit-form read is reported. Read writes through its problem pointer
  // unconditionally, so local strings are passed and the caller's pointer may be null.
  if (problem) *problem = why;
  return false;
}

}  // namespace vantor
