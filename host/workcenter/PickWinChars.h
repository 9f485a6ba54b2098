// The character window: the special characters a clerk needs and the
// keyboard cannot type — units, symbols, full-width punctuation, Greek,
// maths, numbering — one page each. Arrows move, Ctrl+PgUp/PgDn change the
// page, Space gathers the current character (when gathering is allowed),
// Backspace drops the last gathered one, Enter answers what was gathered or
// else the current character, Esc cancels.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include "workcenter/PickWinText.h"

class QLabel;
class QLineEdit;
class QTabWidget;
class QTableWidget;

namespace vantor {

struct TCharacterPage {
  const char* Chinese;
  const char* English;
  QString Characters;
};
const QList<TCharacterPage>& CharacterPages();

class TCharacterWindow : public QDialog {
  Q_OBJECT

public:
  // page: the page to open on (clamped); several: Space gathers characters
  // into one answer, else the window answers one character.
  TCharacterWindow(const TPickWinText& text, int page, bool several, QWidget* parent = nullptr);

  QString Picked() const { return picked_; }
  QString Gathered() const;
  QString CurrentCharacter() const;
  int CurrentPage() const;
  QTabWidget* Pages() const { return tabs_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QTableWidget* Grid() const;
  void Gather();
  void Answer();
  void ShowCurrent();

  TPickWinText text_;
  bool several_;
  QString picked_;
  QTabWidget* tabs_;
  QLineEdit* gathered_;
  QLabel* current_;
};

}  // namespace vantor
