/*
 * Builds a focus chain by walking the container depth first, sorting each parent's direct children
 * by their TabOrder property, and links consecutive members with QWidget::setTabOrder.
 */
#include "platform/ui/TabOrder.h"

#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace vantor {

namespace {

bool TabStop(const QWidget* w) {
  const QVariant stop = w->property("TabStop");
  // An explicit false TabStop excludes the control; otherwise its focus policy decides.
  if (stop.isValid() && !stop.toBool()) return false;
  return w->focusPolicy() & Qt::TabFocus;
}

void Collect(QWidget* parent, QList<QWidget*>& out) {
  QList<QWidget*> children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  // Stable sort keeps equal orders, including controls without the property (0), in findChildren
  // order; orders 2, 0, 1 come out 0, 1, 2.
  std::stable_sort(children.begin(), children.end(),
                   [](const QWidget* a, const QWidget* b) { return TabOrderOf(a) < TabOrderOf(b); });
  for (QWidget* child : children) {
    // A skipped control takes its whole subtree with it.
    if (child->isWindow() || child->isHidden() || !child->isEnabled()) continue;
    if (TabStop(child)) out.append(child);
    // A control's inner parts (an editor's line edit) follow it.
    Collect(child, out);
  }
}

}  // namespace

int TabOrderOf(const QWidget* control) {
  bool ok = false;
  const int order = control->property("TabOrder").toInt(&ok);
  return ok ? order : 0;
}

QList<QWidget*> TabOrderChain(QWidget* container) {
  QList<QWidget*> out;
  if (container) Collect(container, out);
  return out;
}

void ApplyTabOrder(QWidget* container) {
  const QList<QWidget*> chain = TabOrderChain(container);
  for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

}  // namespace vantor
