// TExtPageControl: the framework's page control. It paints its tabs itself
// so the active tab stands out in the window-caption colours, and a form
// can take the painting over with OnDrawTab (which then replaces it
// entirely). Tab indices handed to the drawing count visible tabs only, the
// way the system numbers the tabs it shows.
//
// LastControlsOfPages finds, for each page, the control that comes last in
// the tab order, so a form can move on from the last field of a page.
#pragma once

#include "platform/ui/Colors.h"
#include "platform/db/DBEvents.h"

#include <QRect>
#include <QStringList>
#include <QTabWidget>

class QPainter;

namespace vantor {

// A page of the page control with the page's published names: Caption (the
// text of its tab), TabVisible and PageIndex. Pages of any widget class
// work in the control; this one makes the names reachable by name.
class TTabSheet : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(bool TabVisible READ TabVisible WRITE SetTabVisible)
  Q_PROPERTY(int PageIndex READ PageIndex)

public:
  explicit TTabSheet(QWidget* parent = nullptr) : QWidget(parent) {}

  QString Caption() const;
  void SetCaption(const QString& caption);
  bool TabVisible() const;
  void SetTabVisible(bool visible);
  // The page's index in its control, -1 outside one.
  int PageIndex() const;

private:
  QTabWidget* Control() const;
  // Kept until the page is put into a control.
  QString caption_;
  bool tabVisible_ = true;
};

class TExtPageControl : public QTabWidget {
  Q_OBJECT
  Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
  Q_PROPERTY(int ActivePageIndex READ currentIndex WRITE setCurrentIndex)
  Q_PROPERTY(int PageCount READ count)

public:
  explicit TExtPageControl(QWidget* parent = nullptr);
  ~TExtPageControl() override;

  // Paints tab tabIndex (counting visible tabs) into rect: OnDrawTab when it
  // is assigned, else the default painting.
  virtual void DrawTab(int tabIndex, const QRect& rect, bool active);
  // The painter of the tab being drawn; null outside the drawing.
  QPainter* Canvas() const { return canvas_; }
  // The page showing the tabIndex-th visible tab, else -1.
  int PageOfVisibleTab(int tabIndex) const;
  // The caption the default painting writes on that tab.
  QString VisibleTabCaption(int tabIndex) const;
  // Where the tabIndex-th visible tab lies on the tab bar, in the tab bar.
  QRect VisibleTabRect(int tabIndex) const;
  QTabBar* TabBar() const { return tabBar(); }

  TEvent<void(TExtPageControl* control, int tabIndex, const QRect& rect, bool active)> OnDrawTab{
      QStringLiteral("OnDrawTab")};

private:
  class TTabBar;
  friend class TTabBar;
  void DefaultDrawTab(int tabIndex, const QRect& rect, bool active);
  QPainter* canvas_ = nullptr;
};

// The page control's form of the support routine of the same name (which
// says which controls count): lastControl is set to what it answers.
QWidget* LastControlsOfPages(QTabWidget* pageControl, QStringList& names, QWidget*& lastControl);

}  // namespace vantor
