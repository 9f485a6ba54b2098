// TQxRadioButton: the system radio button with its caption painted by the
// control itself (placement as TQXCheckBox's). The buttons of one parent
// exclude each other through Checked, not through Qt's own grouping, so
// setting Checked from code clears the others and fires OnClick exactly as
// a click of the user does.
#pragma once

#include "platform/ui/Colors.h"
#include "platform/db/DBEvents.h"

#include <QRadioButton>
#include <QRect>
#include <QString>

namespace vantor {

class TQxRadioButton : public QRadioButton {
  Q_OBJECT
  Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
  Q_PROPERTY(TLeftRight Alignment READ Alignment WRITE SetAlignment)
  Q_PROPERTY(int Color READ Color WRITE SetColor)

public:
  enum TLeftRight { taLeftJustify = 0, taRightJustify = 1 };
  Q_ENUM(TLeftRight)

  explicit TQxRadioButton(QWidget* parent = nullptr);

  QString Caption() const { return text(); }
  void SetCaption(const QString& caption);
  bool Checked() const { return checked_; }
  // A new value is stored, becomes the tab stop and the system's check
  // state; true also clears the other radio buttons of the parent, signals
  // the change and fires OnClick (unless clicks are disabled).
  void SetChecked(bool checked);
  TLeftRight Alignment() const { return alignment_; }
  void SetAlignment(TLeftRight alignment);
  int Color() const { return color_; }
  void SetColor(int color);
  // While set, checking the button fires no OnClick.
  bool ClicksDisabled = false;

  QRect CaptionRect() const;
  QRect CaptionBackRect() const { return CaptionRect().adjusted(-4, -4, 4, 4); }

  TEvent<void(QObject* sender)> OnClick{QStringLiteral("OnClick")};
  TEvent<void(QObject* sender)> OnDblClick{QStringLiteral("OnDblClick")};

signals:
  void Changed();

protected:
  void nextCheckState() override;
  void checkStateSet() override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

private:
  void UncheckSiblings();

  bool checked_ = false;
  bool settingSystem_ = false;
  TLeftRight alignment_ = taRightJustify;
  int color_ = clBtnFace;
};

}  // namespace vantor
