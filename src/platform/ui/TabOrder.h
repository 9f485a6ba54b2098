// The library's integer tab order. Each control publishes TabOrder (its place
// among the controls of the same parent) and TabStop; Qt keeps one focus chain
// for the window. ApplyTabOrder rebuilds that chain from the numbers: parents
// in their own order, each parent's controls in ascending TabOrder (ties in
// creation order), depth first. Controls out of the tab order, hidden or
// disabled ones are left out of the chain, so Tab never stops on them.
#pragma once

#include <QList>

class QWidget;

namespace vantor {

// The chain ApplyTabOrder would build under the container.
QList<QWidget*> TabOrderChain(QWidget* container);
// Rebuilds Qt's focus chain of the container's controls from their TabOrder.
void ApplyTabOrder(QWidget* container);
// The control's TabOrder property, 0 when it has none.
int TabOrderOf(const QWidget* control);

}  // namespace vantor
