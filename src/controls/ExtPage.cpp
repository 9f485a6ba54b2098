/*
 * Gives pages published names and paints the tabs of TExtPageControl through a private tab bar. A
 * TTabSheet keeps its own caption and visibility until it is a page of a tab widget; after that it
 * reads and writes that widget's tab. The tab bar's paint event lends its painter to the control
 * as canvas_ and calls DrawTab for each shown tab, numbered among the shown tabs only. It then
 * clears canvas_, so DrawTab and Canvas only paint during that pass. An assigned OnDrawTab
 * replaces the default painting.
 */
#include "controls/ExtPage.h"

#include "support/LibVCLs.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTabBar>

namespace vantor {

// --- the page ------------------------------------------------------------------------------

QTabWidget* TTabSheet::Control() const {
  // A page sits on the tab widget's stack, whose parent is the tab widget.
  QWidget* stack = parentWidget();
  auto* control = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
  // The indexOf check stops a widget that merely sits under a tab widget's stack from counting as
  // one of its pages.
  return control && control->indexOf(const_cast<TTabSheet*>(this)) >= 0 ? control : nullptr;
}

int TTabSheet::PageIndex() const {
  QTabWidget* control = Control();
  return control ? control->indexOf(const_cast<TTabSheet*>(this)) : -1;
}

QString TTabSheet::Caption() const {
  QTabWidget* control = Control();
  // While the sheet is a page, the tab's text is the answer rather than caption_.
  return control ? control->tabText(PageIndex()) : caption_;
}

void TTabSheet::SetCaption(const QString& caption) {
  caption_ = caption;
  // caption_ is set in either case, but the tab text only changes while the sheet is a page of a
  // control.
  if (QTabWidget* control = Control()) control->setTabText(PageIndex(), caption);
}

bool TTabSheet::TabVisible() const {
  QTabWidget* control = Control();
  return control ? control->isTabVisible(PageIndex()) : tabVisible_;
}

void TTabSheet::SetTabVisible(bool visible) {
  tabVisible_ = visible;
  if (QTabWidget* control = Control()) control->setTabVisible(PageIndex(), visible);
}

// --- the tab bar -------------------------------------------------------------------------

// Tabs of one width (the widest caption in bold, so the active tab never
// clips), each painted by the page control.
class TExtPageControl::TTabBar : public QTabBar {
public:
  explicit TTabBar(TExtPageControl* owner) : QTabBar(owner), owner_(owner) {}

protected:
  // Every tab gets the same size: the widest bold caption plus 20 px by the font height plus 10.
  // For example, captions of 60 and 84 px give 104-px tabs. Hidden tabs' captions count toward the
  // widest.
  QSize tabSizeHint(int) const override {
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    int widest = 0;
    for (int i = 0; i < count(); ++i) widest = qMax(widest, fm.horizontalAdvance(tabText(i)));
    return QSize(widest + 20, fm.height() + 10);
  }
  // The minimum equals the hint, so tabs are never shrunk below the common width.
  QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // canvas_ is valid only until the end of this paint event.
    owner_->canvas_ = &painter;
    int visible = 0;
    for (int i = 0; i < count(); ++i) {
      // Hidden tabs are skipped without advancing visible. With tab 1 hidden, tab 3 is drawn as
      // visible tab 2.
      if (!isTabVisible(i)) continue;
      // save and restore keep a handler's pen, font or brush changes from reaching the next tab.
      painter.save();
      owner_->DrawTab(visible++, tabRect(i), i == currentIndex());
      painter.restore();
    }
    owner_->canvas_ = nullptr;
  }

private:
  TExtPageControl* owner_;
};

// --- the page control --------------------------------------------------------------------

TExtPageControl::TExtPageControl(QWidget* parent) : QTabWidget(parent) { setTabBar(new TTabBar(this)); }

TExtPageControl::~TExtPageControl() = default;

// Maps a count among shown tabs back to a page index. With page 1 hidden, visible tab 1 is page 2.
// A negative count or one past the shown tabs gives -1.
int TExtPageControl::PageOfVisibleTab(int tabIndex) const {
  if (tabIndex < 0) return -1;
  int visible = 0;
  for (int i = 0; i < count(); ++i) {
    if (!isTabVisible(i)) continue;
    if (visible++ == tabIndex) return i;
  }
  return -1;
}

QString TExtPageControl::VisibleTabCaption(int tabIndex) const {
  const int page = PageOfVisibleTab(tabIndex);
  return page >= 0 ? tabText(page) : QString();
}

QRect TExtPageControl::VisibleTabRect(int tabIndex) const {
  const int page = PageOfVisibleTab(tabIndex);
  return page >= 0 ? tabBar()->tabRect(page) : QRect();
}

void TExtPageControl::DrawTab(int tabIndex, const QRect& rect, bool active) {
  // Outside the tab bar's paint pass there is no painter, so nothing is drawn.
  if (!canvas_) return;
  if (OnDrawTab.Assigned())
    OnDrawTab.Handler()(this, tabIndex, rect, active);
  else
    DefaultDrawTab(tabIndex, rect, active);
}

void TExtPageControl::DefaultDrawTab(int tabIndex, const QRect& rect, bool active) {
  QPainter& p = *canvas_;
  // The active tab is filled inset by 2 px on every side. The inactive tab's text is moved down 2
  // px further on.
  QRect r = active ? rect.adjusted(2, 2, -2, -2) : rect;
  QFont f = font();
  f.setBold(active);
  p.setFont(f);
  p.setPen(ColorToQColor(active ? clCaptionText : clInactiveCaptionText, palette()));
  p.fillRect(r, ColorToQColor(active ? clActiveCaption : clInactiveCaption, palette()));
  if (!active) r.setTop(r.top() + 2);
  // TextShowMnemonic shows an ampersand in the caption as an underlined letter.
  p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, VisibleTabCaption(tabIndex));
}

// --- the last control of each page -----------------------------------------------------------

QWidget* LastControlsOfPages(QTabWidget* pageControl, QStringList& names, QWidget*& lastControl) {
  // The two-argument overload from the support routines does the work.
  lastControl = LastControlsOfPages(pageControl, names);
  return lastControl;
}

}  // namespace vantor
