// What the lookup service's windows share: their texts follow the login's
// interface language (Chinese is the source text; "ENG" shows English).
#pragma once

#include <QString>

class QBoxLayout;
class QLabel;
class QWidget;

namespace vantor {

class TPickWinText {
public:
  explicit TPickWinText(const QString& language)
      : english_(language.trimmed().compare(QLatin1String("ENG"), Qt::CaseInsensitive) == 0) {}

  bool English() const { return english_; }
  // chinese and english are UTF-8 literals.
  QString operator()(const char* chinese, const char* english) const {
    return QString::fromUtf8(english_ ? english : chinese);
  }

private:
  bool english_;
};

// The font the windows use for Chinese texts, so CJK glyphs render alike
// wherever the window is shown.
void UsePickWinFont(QWidget* window);

// The grey line of keys at the foot of a window.
QLabel* KeysHint(const QString& keys, QWidget* parent);
// The foot of a list window: its status on the left, the keys on the right.
void AddStatusAndKeys(QBoxLayout* layout, QWidget* status, QLabel* keys);

}  // namespace vantor
