// Edit masks in the component library's notation: "mask;save-literals;blank".
// A mask is read once into a list of positions, each a literal or an input
// character of some kind (required or optional, with a case rule). From that
// one form come both the input mask of a Qt line edit (whose letters mean
// other things: the library's 0 is a required digit and 9 an optional one,
// the other way round in Qt) and the check the dataset runs when a field with
// a mask is assigned through Text.
//
// Mask characters: L l letter, A a letter or digit, C c any character, 0 9
// digit, # digit or sign (upper case required, lower case optional; 0
// required, 9 and # optional); > upper case from here, < lower case, <> no
// case rule; \ takes the next character literally; ":" and "/" stand for the
// time and date separators; "_" is a literal blank; "!" fills the input from
// the right, so that missing optional characters become leading blanks.
// Anything else is a literal. The second part "0" means the literals are not
// kept in the field's value; the third part is the character shown for an
// empty position ("_" when absent).
#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <memory>

namespace vantor {

struct TMaskPosition {
  enum TKind { Literal, Letter, LetterOrDigit, AnyChar, Digit, DigitOrSign };
  enum TCase { NoCase, Upper, Lower };
  TKind Kind = Literal;
  bool Required = false;
  TCase Case = NoCase;
  QChar Char;  // the literal's character
};

// What ':' and '/' of a mask turn into. The program's date and time texts use
// "/" and ":", so those are the defaults.
struct TMaskSeparators {
  QChar Date = QLatin1Char('/');
  QChar Time = QLatin1Char(':');
};

class TEditMask {
public:
  explicit TEditMask(const QString& editMask, TMaskSeparators separators = {});

  // The compiled form of a mask with the default separators; each distinct
  // mask text is read once per process and shared afterwards.
  static std::shared_ptr<const TEditMask> Compiled(const QString& editMask);

  const QString& Source() const { return source_; }
  const QList<TMaskPosition>& Positions() const { return positions_; }
  bool SaveLiterals() const { return saveLiterals_; }
  QChar BlankChar() const { return blank_; }
  bool FillFromRight() const { return fillFromRight_; }
  // How many positions take input (the length of a value without literals).
  int InputCount() const { return inputCount_; }
  // True when the mask has no position at all (an empty mask part).
  bool IsEmpty() const { return positions_.isEmpty(); }

  // The same mask for QLineEdit::setInputMask, with the blank character.
  QString QtInputMask() const;

  // Reads a text against the mask and gives what the field keeps: the edit
  // form (literals in place, an empty position as a blank) or, when literals
  // are not saved, the input characters alone; letters take the case rule.
  // The text may be given in the edit form, shorter than the mask (missing
  // positions count as empty), or as the input characters alone. An empty
  // text stays empty (it clears the field). False with a reason when the
  // text does not fit.
  bool Format(const QString& text, QString* result, QString* problem = nullptr) const;

private:
  void Parse(const QString& editMask, TMaskSeparators separators);
  void AddInput(TMaskPosition::TKind kind, bool required, TMaskPosition::TCase rule);
  // Reads the text position by position into cells (one per position, a
  // blank as a space); withLiterals: the text holds the literals too.
  bool Read(const QString& text, bool withLiterals, QString* cells, QString* problem) const;
  bool CellFits(const TMaskPosition& p, QChar& c, bool* blank) const;
  QString Output(const QString& cells) const;

  QString source_;
  QList<TMaskPosition> positions_;
  int inputCount_ = 0;
  bool saveLiterals_ = true;
  bool fillFromRight_ = false;
  QChar blank_ = QLatin1Char('_');
};

}  // namespace vantor
