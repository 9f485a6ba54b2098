// The windows' shared font.
#include "workcenter/PickWinText.h"

#include <QBoxLayout>
#include <QFont>
#include <QLabel>
#include <QWidget>

namespace vantor {

// The CJK families are tried in the listed order, ahead of the window's current family, which
// stays as the last fallback.
void UsePickWinFont(QWidget* window) {
  QFont f = window->font();
  f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                 QStringLiteral("SimSun"), f.family()});
  window->setFont(f);
}

QLabel* KeysHint(const QString& keys, QWidget* parent) {
  auto* hint = new QLabel(keys, parent);
  hint->setStyleSheet(QStringLiteral("color: #555;"));
  return hint;
}

// The stretch pushes the keys to the right edge. The footer is appended below whatever the layout
// already holds, so it is added after the list.
void AddStatusAndKeys(QBoxLayout* layout, QWidget* status, QLabel* keys) {
  auto* foot = new QHBoxLayout;
  foot->addWidget(status);
  foot->addStretch();
  foot->addWidget(keys);
  layout->addLayout(foot);
}

}  // namespace vantor
