// The windows' shared font.
#include "workcenter/PickWinText.h"

#include <QFont>
#include <QWidget>

namespace vantor {

void UsePickWinFont(QWidget* window) {
  QFont f = window->font();
  f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                 QStringLiteral("SimSun"), f.family()});
  window->setFont(f);
}

}  // namespace vantor
