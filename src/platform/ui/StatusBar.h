// TStatusBar: the library's status bar over QStatusBar, with a fixed row of
// panels of given widths (the last one takes what is left). Each panel is a
// TStatusPanel publishing Text and Width; the bar publishes them as its
// Panels collection, so a language file reaches "Panels.Items_0.Text".
#pragma once

#include "platform/ui/ItemCollection.h"

#include <QList>
#include <QObject>
#include <QStatusBar>
#include <QString>

class QLabel;

namespace vantor {

class TStatusPanel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Text READ Text WRITE SetText)
  Q_PROPERTY(int Width READ Width WRITE SetWidth)

public:
  TStatusPanel(QObject* owner, QLabel* label, int width);
  QString Text() const;
  void SetText(const QString& text);
  int Width() const { return width_; }
  void SetWidth(int width);
  QLabel* Label() const { return label_; }

private:
  QLabel* label_;
  int width_;
};

class TStatusPanels : public QObject, public ILangCollection {
  Q_OBJECT
  Q_INTERFACES(vantor::ILangCollection)

public:
  explicit TStatusPanels(QObject* owner) : QObject(owner) {}
  int Count() const { return int(panels_.size()); }
  TStatusPanel* Items(int index) const { return index >= 0 && index < panels_.size() ? panels_.at(index) : nullptr; }
  int LangItemCount() const override { return Count(); }
  QObject* LangItem(int index) const override { return Items(index); }
  void Append(TStatusPanel* panel) { panels_.append(panel); }

private:
  QList<TStatusPanel*> panels_;
};

class TStatusBar : public QStatusBar {
  Q_OBJECT
  Q_PROPERTY(QObject* Panels READ PanelsObject)
  Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)

public:
  explicit TStatusBar(QWidget* parent = nullptr, const QString& name = QString());

  TStatusPanel* AddPanel(int width, const QString& text = QString());
  TStatusPanels* Panels() const { return panels_; }
  QObject* PanelsObject() const { return panels_; }
  // The text of panel index; empty for a panel that does not exist.
  QString PanelText(int index) const;
  // Nothing for a panel that does not exist.
  void SetPanelText(int index, const QString& text);
  bool Visible() const { return !isHidden(); }
  void SetVisible(bool visible) { setVisible(visible); }

private:
  TStatusPanels* panels_;
};

}  // namespace vantor
