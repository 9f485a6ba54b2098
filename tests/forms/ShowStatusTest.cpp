// The progress window: what ShowStatus shows for a range or none, steps
// stopping at the maximum, repaints limited to changes of the percentage
// and to the repaint interval (counted as paint events, on a clock the test
// moves by hand), texts converted for a BIG5 interface, and the ENG
// language file not replacing the caller's text.
#include "forms/ShowStatusCF.h"

#include "language/LanguageFixture.h"

#include <QEvent>
#include <QTest>

namespace vantor::test {
namespace {

// A progress window whose clock stands still until the test moves it.
class TManualClockStatus : public TfrmShowStatus {
public:
  using TfrmShowStatus::TfrmShowStatus;
  qint64 Now = 1000;

protected:
  qint64 MillisecondsNow() const override { return Now; }
};

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
  explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int Paints = 0;

protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

class ShowStatusTest : public TLanguageTest {};

TEST_F(ShowStatusTest, RangeDecidesWhetherTheGaugeShows) {
  const struct {
    int minimum, maximum;
    bool gauge;
  } cases[] = {
      {0, 0, false},   // text only
      {0, 10, true},   //
      {5, 5, true},    // an empty range that is not 0..0 still shows the gauge
      {-3, 0, true},   // maximum 0, but the ends differ
      {7, 250, true},  //
  };
  for (const auto& c : cases) {
    auto* form = CreateForm<TfrmShowStatus>(nullptr);
    form->ShowStatus(QStringLiteral("导出进度"), c.minimum, c.maximum);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isModal());
    EXPECT_EQ(form->Caption(), QStringLiteral("导出进度"));
    EXPECT_EQ(form->Label1->text(), QStringLiteral("导出进度"));
    EXPECT_EQ(form->StatusBar->isVisible(), c.gauge) << c.minimum << ".." << c.maximum;
    if (c.gauge) {
      EXPECT_EQ(form->StatusBar->MinValue(), c.minimum);
      EXPECT_EQ(form->StatusBar->MaxValue(), c.maximum);
      EXPECT_EQ(form->StatusBar->Progress(), c.minimum);
    }
    form->Free();
  }
}

TEST_F(ShowStatusTest, AShownAgainWindowStartsAtTheNewMinimum) {
  auto* form = CreateForm<TfrmShowStatus>(nullptr);
  form->ShowStatus(QStringLiteral("第一步"), 0, 10);
  for (int i = 0; i < 6; ++i) form->StepIt();
  form->ShowStatus(QStringLiteral("第二步"), 20, 30);
  EXPECT_EQ(form->StatusBar->Progress(), 20);
  EXPECT_EQ(form->Label1->text(), QStringLiteral("第二步"));
  form->ShowStatus(QStringLiteral("完成"), 0, 0);
  EXPECT_FALSE(form->StatusBar->isVisible());
  form->Free();
}

TEST_F(ShowStatusTest, StepsStopAtTheMaximum) {
  const struct {
    int minimum, maximum, steps, expected;
  } cases[] = {
      {0, 3, 2, 2}, {0, 3, 3, 3}, {0, 3, 10, 3}, {5, 6, 4, 6}, {-2, 2, 3, 1}, {4, 4, 2, 4},
  };
  for (const auto& c : cases) {
    auto* form = CreateForm<TfrmShowStatus>(nullptr);
    form->ShowStatus(QStringLiteral("进度"), c.minimum, c.maximum);
    for (int i = 0; i < c.steps; ++i) form->StepIt();
    EXPECT_EQ(form->StatusBar->Progress(), c.expected) << c.minimum << ".." << c.maximum << " x" << c.steps;
    form->Free();
  }
}

TEST_F(ShowStatusTest, CloseStatusHidesTheWindow) {
  auto* form = CreateForm<TfrmShowStatus>(nullptr);
  QPointer<TfrmShowStatus> guard(form);
  form->ShowStatus(QStringLiteral("进度"), 0, 5);
  form->CloseStatus();
  EXPECT_FALSE(form->isVisible());
  ASSERT_TRUE(guard);
  form->Free();
}

TEST_F(ShowStatusTest, AHundredThousandStepsRepaintOnlyWhenThePercentageChanges) {
  auto* form = CreateForm<TManualClockStatus>(nullptr);
  form->ShowStatus(QStringLiteral("查询结果转 Excel 文件进度"), 0, 100000);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  QCoreApplication::processEvents();
  TPaintCounter gauge(form->StatusBar);
  for (int i = 0; i < 100000; ++i) form->StepIt();
  // The loop never returns to the event loop, so every paint counted is one
  // the window made on the spot: one per whole percent, 1% to 100%.
  EXPECT_EQ(form->StatusBar->Progress(), 100000);
  EXPECT_EQ(gauge.Paints, 100);
  // Steps at the maximum do not paint.
  for (int i = 0; i < 1000; ++i) form->StepIt();
  EXPECT_EQ(gauge.Paints, 100);
  form->Free();
}

TEST_F(ShowStatusTest, WithinOnePercentTheIntervalDecides) {
  auto* form = CreateForm<TManualClockStatus>(nullptr);
  form->ShowStatus(QStringLiteral("进度"), 0, 1000000);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  QCoreApplication::processEvents();
  TPaintCounter gauge(form->StatusBar);
  // Each row: how far the clock moves, then how many steps follow, and the
  // paints expected in total by then. No step here reaches 1%.
  const struct {
    qint64 advance;
    int steps, paints;
  } rows[] = {
      {0, 500, 0},                                          // the clock stands: no paint
      {TfrmShowStatus::RepaintInterval - 1, 10, 0},         // not yet an interval since showing
      {1, 10, 1},                                           // the interval is over: one paint
      {TfrmShowStatus::RepaintInterval / 2, 100, 1},        //
      {TfrmShowStatus::RepaintInterval, 3, 2},              // a whole interval later
      {10 * TfrmShowStatus::RepaintInterval, 3, 3},         // a long pause gives one paint, not ten
  };
  for (const auto& row : rows) {
    form->Now += row.advance;
    for (int i = 0; i < row.steps; ++i) form->StepIt();
    EXPECT_EQ(gauge.Paints, row.paints) << "after +" << row.advance << " ms";
  }
  form->Free();
}

TEST_F(ShowStatusTest, TextsForABig5Interface) {
  UseCodePages("936", "950", "936");
  for (const bool convertRequested : {false, true}) {
    auto* form = CreateForm<TfrmShowStatus>(nullptr);
    if (convertRequested) form->ConvertRequest = QStringLiteral("Y");
    form->ShowStatus(QStringLiteral("查询结果转 Excel 文件进度"), 0, 10);
    EXPECT_EQ(form->Label1->text(), QStringLiteral("查詢結果轉 Excel 文件進度")) << convertRequested;
    EXPECT_EQ(form->Converted, convertRequested);
    form->Free();
  }
}

TEST_F(ShowStatusTest, TheLanguageFileDoesNotReplaceTheCallersText) {
  WriteLang("ENG", "TfrmShowStatus",
            QStringLiteral("<TfrmShowStatus Caption=\"Status\"><Label1 Caption=\"Progress\"/></TfrmShowStatus>"));
  WriteSuiteFile(QStringLiteral("VantorC.ini"),
                 "[Client Components]\nLangType=ENG\n[CodePage]\nUICodePage=936\nDBCodePage=936\n");
  auto* form = CreateForm<TfrmShowStatus>(nullptr);
  form->ShowStatus(QStringLiteral("Export to Excel"), 0, 3);
  EXPECT_EQ(form->Label1->text(), QStringLiteral("Export to Excel"));
  EXPECT_EQ(form->Caption(), QStringLiteral("Export to Excel"));
  form->Hide();
  form->ShowStatus(QStringLiteral("Export to text"), 0, 0);
  EXPECT_EQ(form->Label1->text(), QStringLiteral("Export to text"));
  form->Free();
}

}  // namespace
}  // namespace vantor::test
