// The page control: tabs painted in the caption colours by visible tab,
// the form's own tab painting, and the last control of each page.
#include "controls/ExtPage.h"
#include "language/LangPropertyPath.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTabBar>
#include <gtest/gtest.h>

namespace vantor {
namespace {

// Creates the page without a parent and lets addTab take it into the control. The object name
// matters: the page rules of LastControlsOfPages go by it ("TbsUDF", "tbsbrowse").
QWidget* AddPage(TExtPageControl* pages, const char* name, const QString& caption) {
  auto* page = new TTabSheet;
  page->setObjectName(QString::fromLatin1(name));
  pages->addTab(page, caption);
  return page;
}

// The edit is a direct child of the given widget, and its object name is what LastControlsOfPages
// reports.
QLineEdit* AddEdit(QWidget* page, const char* name) {
  auto* edit = new QLineEdit(page);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

// How many pixels of the image inside rect have this colour (each part
// within tolerance: text edges are smoothed).
int CountColor(const QImage& image, const QRect& rect, const QColor& color, int tolerance = 0) {
  // Bottom and right are inclusive, and the rect is first clipped to the image so no pixel outside
  // it is read. For example, with tolerance 24, a smoothed pixel (200,210,190) counts for
  // (210,210,210), since no part differs by more than 20.
  int n = 0;
  const QRect r = rect.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor px = image.pixelColor(x, y);
      if (qAbs(px.red() - color.red()) <= tolerance && qAbs(px.green() - color.green()) <= tolerance &&
          qAbs(px.blue() - color.blue()) <= tolerance)
        ++n;
    }
  return n;
}

// An edit that publishes its tab order, as the framework's controls do.
class TOrderedEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(int TabOrder READ TabOrder WRITE SetTabOrder)

public:
  using QLineEdit::QLineEdit;
  // Test APublishedTabOrderDecidesOverTheFocusChain shows this property is read in place of the
  // focus chain when LastControlsOfPages picks a page's last control.
  int TabOrder() const { return order_; }
  void SetTabOrder(int order) { order_ = order; }

private:
  int order_ = 0;
};

// Each test starts from three visible pages, TbsMain, TbsMore and TbsNote, in a 360 by 200 window.
class ExtPageTest : public ::testing::Test {
protected:
  void SetUp() override {
    window.resize(360, 200);
    pages = new TExtPageControl(&window);
    pages->setGeometry(0, 0, 360, 200);
    for (auto [name, caption] : {std::pair{"TbsMain", "委外供应商"}, {"TbsMore", "到货"}, {"TbsNote", "备注"}})
      AddPage(pages, name, QString::fromUtf8(caption));
  }
  // Only the tab bar is grabbed, so rects from VisibleTabRect are in the image's coordinates. The
  // image is written to disk only when VANTOR_SHOTS is set.
  QImage TabBarShot(const char* saveAs) {
    const QImage image = pages->TabBar()->grab().toImage();
    if (qEnvironmentVariableIsSet("VANTOR_SHOTS")) image.save(QString::fromLatin1(saveAs));
    return image;
  }

  QWidget window;
  TExtPageControl* pages = nullptr;
};

// Visible tab numbers count only shown tabs. With page 1 hidden, visible tab 1 is page 2, and any
// number outside 0..count-1 gives -1.
TEST_F(ExtPageTest, HiddenTabsAreSkippedWhenNumberingTabs) {
  EXPECT_EQ(pages->VisibleTabCaption(1), QStringLiteral("到货"));
  pages->setTabVisible(1, false);
  EXPECT_EQ(pages->PageOfVisibleTab(0), 0);
  EXPECT_EQ(pages->PageOfVisibleTab(1), 2);
  EXPECT_EQ(pages->VisibleTabCaption(1), QStringLiteral("备注"));
  EXPECT_EQ(pages->PageOfVisibleTab(2), -1);
  EXPECT_EQ(pages->PageOfVisibleTab(-1), -1);
  // The page's own names, reached as the language files do.
  pages->setTabVisible(1, true);
  QWidget* first = pages->widget(0);
  EXPECT_TRUE(SetPropertyByPath(first, QStringLiteral("TabVisible"), QStringLiteral("False")));
  EXPECT_FALSE(pages->isTabVisible(0));
  EXPECT_EQ(pages->VisibleTabCaption(0), QStringLiteral("到货"));
  EXPECT_TRUE(SetPropertyByPath(first, QStringLiteral("Caption"), QStringLiteral("主页")));
  EXPECT_EQ(pages->tabText(0), QStringLiteral("主页"));
  // PageIndex reads back the page's position in its control.
  EXPECT_EQ(first->property("PageIndex").toInt(), 0);
  EXPECT_EQ(pages->widget(2)->property("PageIndex").toInt(), 2);
  // A page set up before it joins a control keeps what it was given.
  auto* loose = new TTabSheet;
  loose->SetCaption(QStringLiteral("后来"));
  loose->SetTabVisible(false);
  // A page that belongs to no control answers -1.
  EXPECT_EQ(loose->PageIndex(), -1);
  pages->addTab(loose, loose->Caption());
  // Appended after the three fixture pages, it becomes index 3.
  EXPECT_EQ(loose->PageIndex(), 3);
  EXPECT_EQ(loose->Caption(), QStringLiteral("后来"));
  EXPECT_TRUE(loose->TabVisible());
}

// With page 1 hidden and page 2 current, visible tab 0 is TbsMain (inactive) and visible tab 1 is
// TbsNote (active).
TEST_F(ExtPageTest, DefaultPaintingShowsTheActiveTabInCaptionColours) {
  pages->setTabVisible(1, false);
  pages->setCurrentIndex(2);
  window.show();
  const QImage image = TabBarShot("extpage-tabs.png");
  const QRect activeTab = pages->VisibleTabRect(1);
  const QRect inactiveTab = pages->VisibleTabRect(0);
  ASSERT_TRUE(activeTab.isValid());
  const QColor activeBack = ColorToQColor(clActiveCaption, pages->palette());
  const QColor inactiveBack = ColorToQColor(clInactiveCaption, pages->palette());
  // The active tab is filled inside a 2-pixel margin; the inactive tab whole.
  EXPECT_GT(CountColor(image, activeTab.adjusted(2, 2, -2, -2), activeBack), activeTab.width() * 4);
  // The top two rows keep the margin, so none of their pixels may be in the active colour.
  EXPECT_EQ(CountColor(image, QRect(activeTab.left(), activeTab.top(), activeTab.width(), 2), activeBack), 0);
  EXPECT_GT(CountColor(image, inactiveTab, inactiveBack), inactiveTab.width() * 4);
  EXPECT_EQ(CountColor(image, inactiveTab, activeBack), 0);
  // Captions in the caption text colours.
  EXPECT_GT(CountColor(image, activeTab, ColorToQColor(clCaptionText, pages->palette()), 24), 0);
  EXPECT_GT(CountColor(image, inactiveTab, ColorToQColor(clInactiveCaptionText, pages->palette()), 24), 0);
  // The hidden page's tab is nowhere: only two tabs' worth of caption colour.
  EXPECT_EQ(CountColor(image, image.rect(), activeBack), CountColor(image, activeTab, activeBack));
}

// Page 0 is hidden and page 2 is current. The handler is then called once for each visible tab, in
// visible numbering: 0 for TbsMore (inactive) and 1 for TbsNote (active).
TEST_F(ExtPageTest, AnOnDrawTabHandlerReplacesTheDefaultPainting) {
  pages->setTabVisible(0, false);
  pages->setCurrentIndex(2);
  struct Call {
    int index;
    QRect rect;
    bool active;
  };
  QList<Call> calls;
  pages->OnDrawTab.Set(QStringLiteral("DrawTab"), [&](TExtPageControl* control, int index, const QRect& r, bool on) {
    EXPECT_EQ(control, pages);
    ASSERT_NE(control->Canvas(), nullptr);
    control->Canvas()->fillRect(r, Qt::green);
    calls << Call{index, r, on};
  });
  window.show();
  const QImage image = TabBarShot("extpage-own.png");
  ASSERT_EQ(calls.size(), 2);
  EXPECT_EQ(calls[0].index, 0);
  EXPECT_FALSE(calls[0].active);
  EXPECT_EQ(calls[1].index, 1);
  EXPECT_TRUE(calls[1].active);
  EXPECT_EQ(calls[1].rect, pages->VisibleTabRect(1));
  const QColor activeBack = ColorToQColor(clActiveCaption, pages->palette());
  // No active caption colour anywhere means the default fill did not run as well as the handler.
  EXPECT_EQ(CountColor(image, image.rect(), activeBack), 0);
  EXPECT_GT(CountColor(image, calls[1].rect, QColor(Qt::green)), 0);
  EXPECT_EQ(pages->Canvas(), nullptr);
}

// For each page, the last enabled, visible, direct child in tab order is taken. Its name is
// appended, and the last one found is both returned and written to last.
TEST_F(ExtPageTest, LastControlOfEachPage) {
  QWidget* main = pages->widget(0);
  QWidget* more = pages->widget(1);
  QWidget* note = pages->widget(2);
  QLineEdit* first = AddEdit(main, "edFirst");
  QLineEdit* second = AddEdit(main, "edSecond");
  QLineEdit* hidden = AddEdit(main, "edHidden");
  // The hidden edit is skipped, and the nested one is not a direct child, so TbsMain yields
  // edSecond.
  hidden->setVisible(false);
  // A control inside a group of the page is not on the page itself.
  auto* group = new QWidget(main);
  AddEdit(group, "edNested");
  auto* label = new QLabel(QStringLiteral("标签"), more);
  label->setObjectName(QStringLiteral("lblOnly"));
  QLineEdit* disabled = AddEdit(more, "edDisabled");
  disabled->setEnabled(false);
  QLineEdit* noteEdit = AddEdit(note, "edNote");
  auto* noteCheck = new QCheckBox(note);
  noteCheck->setObjectName(QStringLiteral("chkNote"));
  QWidget::setTabOrder(first, second);
  // edNote was created before the check box, but this ordering puts it last in TbsNote's chain.
  QWidget::setTabOrder(noteCheck, noteEdit);
  QStringList names;
  // A non-null starting value shows that the call overwrites last rather than leaving it.
  QWidget* last = reinterpret_cast<QWidget*>(1);
  EXPECT_EQ(LastControlsOfPages(pages, names, last), noteEdit);
  // The page of a label and a disabled edit contributes nothing.
  EXPECT_EQ(names, QStringList({QStringLiteral("edSecond"), QStringLiteral("edNote")}));
  EXPECT_EQ(last, noteEdit);
}

// The edits are created with orders 2, 7 and 4. The one with 7 is chosen, although edOrdered2
// comes last in the focus chain.
TEST_F(ExtPageTest, APublishedTabOrderDecidesOverTheFocusChain) {
  QWidget* main = pages->widget(0);
  TOrderedEdit* edits[3];
  const int orders[3] = {2, 7, 4};
  for (int i = 0; i < 3; ++i) {
    edits[i] = new TOrderedEdit(main);
    edits[i]->setObjectName(QStringLiteral("edOrdered%1").arg(i));
    edits[i]->SetTabOrder(orders[i]);
  }
  QStringList names;
  QWidget* last = nullptr;
  LastControlsOfPages(pages, names, last);
  EXPECT_EQ(names, QStringList({QStringLiteral("edOrdered1")}));
  EXPECT_EQ(last, edits[1]);
}

// A user-field page just before a trailing browse page, and the browse page itself, are left out.
// Once another page follows, both count.
TEST_F(ExtPageTest, BrowseAndUserFieldPagesAndPagesBeyondSixteenDoNotCount) {
  for (int i = 0; i < 3; ++i) AddEdit(pages->widget(i), QStringLiteral("ed%1").arg(i).toLatin1().constData());
  AddEdit(AddPage(pages, "TbsUDF", QStringLiteral("自定义")), "edUDF");
  AddEdit(AddPage(pages, "tbsbrowse", QStringLiteral("浏览")), "edBrowse");
  QStringList names;
  QWidget* last = nullptr;
  LastControlsOfPages(pages, names, last);
  EXPECT_EQ(names, QStringList({"ed0", "ed1", "ed2"}));
  EXPECT_EQ(last->objectName(), QStringLiteral("ed2"));
  // A "TbsUDF" page that is neither last nor before the browse page counts.
  AddEdit(AddPage(pages, "TbsLast", QStringLiteral("最后")), "edLast");
  names.clear();
  LastControlsOfPages(pages, names, last);
  EXPECT_EQ(names, QStringList({"ed0", "ed1", "ed2", "edUDF", "edBrowse", "edLast"}));
  // Twenty pages: the seventeenth on are left out.
  TExtPageControl many(&window);
  for (int i = 0; i < 20; ++i)
    AddEdit(AddPage(&many, "TbsPage", QString::number(i)), QStringLiteral("e%1").arg(i).toLatin1().constData());
  names.clear();
  LastControlsOfPages(&many, names, last);
  ASSERT_EQ(names.size(), 16);
  EXPECT_EQ(names.last(), QStringLiteral("e15"));
  EXPECT_EQ(last->objectName(), QStringLiteral("e15"));
  // Nothing at all: no names, no control.
  TExtPageControl empty(&window);
  AddPage(&empty, "TbsEmpty", QStringLiteral("空"));
  names.clear();
  // A page with no controls yields no names, and last is reset to nullptr, not left at its old
  // value.
  EXPECT_EQ(LastControlsOfPages(&empty, names, last), nullptr);
  EXPECT_EQ(last, nullptr);
  EXPECT_TRUE(names.isEmpty());
}

TEST_F(ExtPageTest, PublishedControlTakesItsPropertiesByName) {
  // ActivePageIndex maps to currentIndex, and Hint maps to the tool tip, through the same setter
  // the language files use.
  EXPECT_TRUE(SetPropertyByPath(pages, QStringLiteral("ActivePageIndex"), QStringLiteral("2")));
  EXPECT_EQ(pages->currentIndex(), 2);
  EXPECT_TRUE(SetPropertyByPath(pages, QStringLiteral("Hint"), QStringLiteral("提示")));
  EXPECT_TRUE(SetPropertyByPath(pages, QStringLiteral("Width"), QStringLiteral("300")));
  EXPECT_EQ(pages->toolTip(), QStringLiteral("提示"));
  EXPECT_EQ(pages->width(), 300);
}

}  // namespace
}  // namespace vantor

#include "ExtPageTest.moc"
