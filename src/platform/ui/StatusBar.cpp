/*
 * Each panel is a sunken QLabel in the status bar, wrapped by a TStatusPanel owned by the panel
 * collection. Adding a panel turns the former last panel into a fixed-policy, non-stretching one
 * and gives the new one the stretch.
 */
#include "platform/ui/StatusBar.h"

#include <QLabel>

namespace vantor {

TStatusPanel::TStatusPanel(QObject* owner, QLabel* label, int width) : QObject(owner), label_(label), width_(width) {
  SetWidth(width);
}

QString TStatusPanel::Text() const { return label_->text(); }
void TStatusPanel::SetText(const QString& text) { label_->setText(text); }

void TStatusPanel::SetWidth(int width) {
  width_ = width;
  // Width is kept as given; the label's minimum width never goes below 0.
  label_->setMinimumWidth(qMax(0, width));
}

TStatusBar::TStatusBar(QWidget* parent, const QString& name) : QStatusBar(parent), panels_(new TStatusPanels(this)) {
  setObjectName(name);
  setSizeGripEnabled(false);
}

TStatusPanel* TStatusBar::AddPanel(int width, const QString& text) {
  auto* label = new QLabel(text, this);
  label->setFrameShape(QFrame::Panel);
  label->setFrameShadow(QFrame::Sunken);
  // Earlier panels keep their width; the last one stretches.
  if (TStatusPanel* previous = panels_->Items(panels_->Count() - 1)) {
    // Removing and re-adding is how its stretch factor changes; removeWidget hides the label, so
    // it is shown again.
    removeWidget(previous->Label());
    addWidget(previous->Label(), 0);
    // At least its width, wider when its text needs more (a translated
    // state word), never narrower.
    previous->Label()->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    previous->Label()->show();
  }
  addWidget(label, 1);
  auto* panel = new TStatusPanel(panels_, label, width);
  panels_->Append(panel);
  return panel;
}

QString TStatusBar::PanelText(int index) const {
  const TStatusPanel* panel = panels_->Items(index);
  return panel ? panel->Text() : QString();
}

void TStatusBar::SetPanelText(int index, const QString& text) {
  if (TStatusPanel* panel = panels_->Items(index)) panel->SetText(text);
}

}  // namespace vantor
