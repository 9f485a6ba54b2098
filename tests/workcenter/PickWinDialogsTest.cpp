// The small windows of the lookup service: the date picker, the phrase
// picker over the phrase table, the character window and the calculator,
// each answered with keys and cancelled.
#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTabWidget>
#include <functional>
#include <gtest/gtest.h>

#include "PickWinTestUtil.h"
#include "platform/variant/Variants.h"
#include "util/ScriptedDialogHost.h"
#include "workcenter/PickWinCalc.h"
#include "workcenter/PickWinChars.h"
#include "workcenter/PickWinDate.h"
#include "workcenter/PickWinPhrase.h"

namespace vantor::test {

namespace {

template <class TWindow>
TWindow* Form(TDialogRecord& r) {
  // A wrong kind of window yields null and a failure naming the record's kind.
  auto* w = qobject_cast<TWindow*>(r.Form.data());
  EXPECT_NE(w, nullptr) << qPrintable(r.Kind);
  return w;
}

// The form in which ShowInputDay answers a day, e.g. 10 January 2024 becomes "20240110".
QString Stored(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }

// Whether a scripted window was ended by its own keys, and how: the
// dialog's accept or reject, as the real host would see them.
class TEndWatch {
public:
  // Any result other than Accepted counts as a cancel.
  explicit TEndWatch(QDialog* d) {
    QObject::connect(d, &QDialog::finished, d,
                     [this](int r) { result_ = r == QDialog::Accepted ? mrOk : mrCancel; });
  }
  bool Ended() const { return result_ != mrNone; }
  // A window its keys did not end answers mrCancel; the callers press Return first in that case.
  TModalResult Result() const { return Ended() ? result_ : mrCancel; }

private:
  TModalResult result_ = mrNone;
};

}  // namespace

TEST_F(PickWinTest, DatePickerAnswersTheDayMovedTo) {
  struct TDateCase {
    const char* Name;
    QVariant Request;
    std::function<void(QCalendarWidget*)> Keys;
    QString Expected;
  };
  const QDate today = QDate::currentDate();
  // The request is the ROC flag, the day text and the database.
  const auto request = [](bool roc, const char* text) {
    return QVariant(QVariantList{roc, QLatin1String(text), QStringLiteral("FIX")});
  };
  // Keys go to the calendar's focused child and fall back to the calendar itself when none has the
  // focus.
  const auto press = [](Qt::Key k, int times = 1) {
    return [k, times](QCalendarWidget* c) {
      for (int i = 0; i < times; ++i)
        Press(c->focusWidget() ? c->focusWidget() : c, k);
    };
  };
  // PageDown from 31 January clamps to 29 February, because 2024 is a leap year; an empty, invalid
  // or too early day opens on today; Left on the first stored day, 17530101, stays there.
  const QList<TDateCase> cases{
      {"the day given", request(false, "20240110"), [](QCalendarWidget*) {}, "20240110"},
      {"a day on", request(false, "20240131"), press(Qt::Key_Right), "20240201"},
      {"a week on", request(true, "20240110"), press(Qt::Key_Down), "20240117"},
      {"a month on", request(false, "20240131"), press(Qt::Key_PageDown), "20240229"},
      {"a month back", request(false, "20240315"), press(Qt::Key_PageUp), "20240215"},
      {"a day back across the year", request(true, "20240101"), press(Qt::Key_Left), "20231231"},
      {"no day given: today", request(false, ""), [](QCalendarWidget*) {}, Stored(today)},
      {"no valid day: today", request(false, "20241340"), [](QCalendarWidget*) {}, Stored(today)},
      {"before the stored range: today", request(false, "17000101"), [](QCalendarWidget*) {},
       Stored(today)},
      {"the first stored day holds", request(false, "17530101"), press(Qt::Key_Left), "17530101"},
      {"Esc cancels", request(false, "20240110"), press(Qt::Key_Escape), ""},
  };
  auto service = MakeService();
  // One service serves every case; only the dialog host is fresh each time.
  for (const TDateCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptedDialogHost dialogs;
    dialogs.Expect(QStringLiteral("TDatePicker"), [&](TDialogRecord& r) {
      auto* w = Form<TDatePicker>(r);
      const TEndWatch end(w);
      c.Keys(w->Calendar());
      // Return is sent only when the keys did not already end the window, as Esc does.
      if (!end.Ended()) Press(w->Calendar()->focusWidget(), Qt::Key_Return);
      return end.Result();
    });
    EXPECT_EQ(Call(*service, "ShowInputDay", {c.Request}).toString(), c.Expected);
  }
}

TEST_F(PickWinTest, DatePickerShowsRocYearsWhenAsked) {
  struct TRocCase {
    const char* Language;
    bool Roc;
    const char* Day;
    QString Gregorian, RocLine;
  };
  // The ROC year is the Gregorian year minus 1911: 2024 gives 113 and 1912 gives year 1, while
  // 1911 lies before year 1 and is written as 民国前1年; without the ROC flag the ROC line is empty.
  const QList<TRocCase> cases{
      {"CHS", true, "20240110", QStringLiteral("公历：2024/01/10"),
       QStringLiteral("民国113年01月10日")},
      {"ENG", true, "20240110", QStringLiteral("Gregorian: 2024/01/10"),
       QStringLiteral("ROC 113/01/10")},
      {"CHS", true, "19120101", QStringLiteral("公历：1912/01/01"),
       QStringLiteral("民国1年01月01日")},
      {"CHS", true, "19110630", QStringLiteral("公历：1911/06/30"),
       QStringLiteral("民国前1年06月30日")},
      {"CHS", false, "20240110", QStringLiteral("公历：2024/01/10"), QString()},
  };
  for (const TRocCase& c : cases) {
    SCOPED_TRACE(std::string(c.Language) + " " + c.Day);
    auto service = MakeService(QLatin1String(c.Language));
    TScriptedDialogHost dialogs;
    dialogs.Expect(QStringLiteral("TDatePicker"), [&](TDialogRecord& r) {
      auto* w = Form<TDatePicker>(r);
      EXPECT_TRUE(w->GregorianLine().startsWith(c.Gregorian)) << qPrintable(w->GregorianLine());
      EXPECT_EQ(w->RocLine(), c.RocLine);
      Picture(w, QStringLiteral("date-%1-%2%3")
                     .arg(QLatin1String(c.Language), QLatin1String(c.Day),
                          c.Roc ? QStringLiteral("-roc") : QString()));
      return TModalResult(mrCancel);
    });
    Call(*service, "ShowInputDay",
         {QVariantList{c.Roc, QLatin1String(c.Day), QStringLiteral("FIX")}});
  }
}

TEST_F(PickWinTest, PhrasePickerOffersOwnAndSharedPhrases) {
  // Two phrases are added, one stored for ADMIN and one for LIN, next to those the phrase table
  // already holds.
  Db().Exec(
      QStringLiteral("INSERT INTO CMSPH (PH001, PH002, PH003) VALUES "
                     "('ADMIN', 1, '自己的：来料受潮'), ('LIN', 1, '别人的常用语')"));
  struct TPhraseCase {
    const char* Name;
    QString Start;
    std::function<void(TPhrasePicker*)> Keys;
    int Rc;
    QString Text;  // after the call
    int Shown = -1;
  };
  // Without a filter the picker shows 9 phrases with ADMIN's own phrase first; a start text that
  // matches no phrase leaves the filter empty, and Down then moves to the second phrase.
  const QList<TPhraseCase> cases{
      {"the user's own phrase comes first",
       {},
       [](TPhrasePicker*) {},
       0,
       QStringLiteral("自己的：来料受潮"),
       9},
      {"typed filter",
       {},
       [](TPhrasePicker* w) { Type(w->FilterEdit(), QStringLiteral("包装")); },
       0,
       QStringLiteral("包装破损"),
       1},
      {"arrows in the filtered list",
       {},
       [](TPhrasePicker* w) {
         Type(w->FilterEdit(), QStringLiteral("不"));
         Press(w->FilterEdit(), Qt::Key_Down);
       },
       0,
       QStringLiteral("尺寸不符"),
       3},
      {"the field's text starts the filter", QStringLiteral("尺寸"), [](TPhrasePicker*) {}, 0,
       QStringLiteral("尺寸不符"), 1},
      {"an unknown text starts an empty filter", QStringLiteral("随便写的"),
       [](TPhrasePicker* w) { Press(w->FilterEdit(), Qt::Key_Down); }, 0,
       QStringLiteral("外观不良"), 9},
      {"Esc keeps the text", QStringLiteral("尺寸"),
       [](TPhrasePicker* w) { Press(w->FilterEdit(), Qt::Key_Escape); }, -1,
       QStringLiteral("尺寸")},
      {"nothing matches: Enter answers nothing",
       {},
       [](TPhrasePicker* w) {
         Type(w->FilterEdit(), QStringLiteral("没有这句"));
         Press(w->FilterEdit(), Qt::Key_Return);
       },
       -1,
       QString(),
       0},
  };
  auto service = MakeService();
  for (const TPhraseCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptedDialogHost dialogs;
    int shown = -1;
    dialogs.Expect(QStringLiteral("TPhrasePicker"), [&](TDialogRecord& r) {
      auto* w = Form<TPhrasePicker>(r);
      const TEndWatch end(w);
      c.Keys(w);
      shown = w->ShownCount();
      if (!end.Ended()) Press(w->FilterEdit(), Qt::Key_Return);
      return end.Result();
    });
    QVariantList args{QStringLiteral("ADMIN"), QStringLiteral("C01"), 0, c.Start};
    // Element 3 is passed by reference, so the picked phrase is written back into args; rc is 0
    // when a phrase is answered and -1 on Esc or when nothing matches, and on Esc the text is left
    // as it was.
    const int rc = service->Invoke(QStringLiteral("GetPhrase2"), args, ByRefArg(3)).toInt();
    EXPECT_EQ(rc, c.Rc);
    EXPECT_EQ(args[3].toString(), c.Text);
    if (c.Shown >= 0) EXPECT_EQ(shown, c.Shown);
  }
  // Each language gets its own picture of the picker with no filter.
  for (const char* language : {"CHS", "ENG"}) {
    auto shot = MakeService(QLatin1String(language));
    TScriptedDialogHost dialogs;
    dialogs.Expect(QStringLiteral("TPhrasePicker"), [&](TDialogRecord& r) {
      Picture(r.Form, QStringLiteral("phrase-%1").arg(QLatin1String(language)));
      return TModalResult(mrCancel);
    });
    QVariantList args{QStringLiteral("ADMIN"), QStringLiteral("C01"), 0, QString()};
    shot->Invoke(QStringLiteral("GetPhrase2"), args, ByRefArg(3));
  }
}

TEST_F(PickWinTest, CharacterWindowAnswersThePickedCharacters) {
  const QList<TCharacterPage>& pages = CharacterPages();
  // The cases use the first two pages and the last, and need at least 5 pages.
  ASSERT_GE(pages.size(), 5);
  const QString units = pages[0].Characters, symbols = pages[1].Characters,
                last = pages.last().Characters;
  struct TCharCase {
    const char* Name;
    int Mode;
    bool Several;
    std::function<void(TCharacterWindow*)> Keys;  // to the page shown
    QString Expected;
  };
  using TKeys = QList<std::pair<Qt::Key, Qt::KeyboardModifiers>>;
  // Keys go to the page shown at the time of each key, so they follow the page changes made by
  // Ctrl+PageDown and Ctrl+PageUp.
  const auto keys = [](const TKeys& ks) {
    return [ks](TCharacterWindow* w) {
      for (const auto& [k, m] : ks)
        Press(w->Pages()->currentWidget(), k, m);
    };
  };
  const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier;
  // Two Rights and a Down give index 12 + 2 = 14, which assumes 12 characters to a row; a mode
  // beyond the pages opens the last page, and Ctrl+PageUp on the first page wraps to the last.
  const QList<TCharCase> cases{
      {"the first character", 0, false, keys({}), units.left(1)},
      {"arrows", 0, false,
       keys({{Qt::Key_Right, none}, {Qt::Key_Right, none}, {Qt::Key_Down, none}}),
       units.mid(12 + 2, 1)},
      {"the page of the mode", 1, false, keys({}), symbols.left(1)},
      {"a mode beyond the pages", 99, false, keys({}), last.left(1)},
      {"next page", 0, false, keys({{Qt::Key_PageDown, ctrl}}), symbols.left(1)},
      {"previous page wraps", 0, false, keys({{Qt::Key_PageUp, ctrl}}), last.left(1)},
      {"gathered characters", 0, true,
       keys({{Qt::Key_Space, none},
             {Qt::Key_Right, none},
             {Qt::Key_Space, none},
             {Qt::Key_PageDown, ctrl},
             {Qt::Key_Space, none}}),
       units.left(2) + symbols.left(1)},
      {"Backspace drops the last gathered", 0, true,
       keys({{Qt::Key_Space, none},
             {Qt::Key_Right, none},
             {Qt::Key_Space, none},
             {Qt::Key_Backspace, none}}),
       units.left(1)},
      {"nothing gathered: the current one", 0, true, keys({{Qt::Key_Right, none}}),
       units.mid(1, 1)},
      {"Esc", 0, true, keys({{Qt::Key_Space, none}, {Qt::Key_Escape, none}}), QString()},
  };
  auto service = MakeService();
  for (const TCharCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptedDialogHost dialogs;
    dialogs.Expect(QStringLiteral("TCharacterWindow"), [&](TDialogRecord& r) {
      auto* w = Form<TCharacterWindow>(r);
      const TEndWatch end(w);
      c.Keys(w);
      if (!end.Ended()) Press(w->Pages()->currentWidget(), Qt::Key_Return);
      return end.Result();
    });
    // The arguments are the user, the company, the mode that picks the opening page, whether
    // several characters may be gathered, and the text.
    QVariantList args{QStringLiteral("ADMIN"), QStringLiteral("C01"), c.Mode, c.Several, QString()};
    EXPECT_EQ(service->Invoke(QStringLiteral("ShowCharaters"), args).toString(), c.Expected);
  }
  for (const char* language : {"CHS", "ENG"}) {
    auto shot = MakeService(QLatin1String(language));
    TScriptedDialogHost dialogs;
    dialogs.Expect(QStringLiteral("TCharacterWindow"), [&](TDialogRecord& r) {
      auto* w = Form<TCharacterWindow>(r);
      EXPECT_EQ(w->windowTitle(), QLatin1String(language) == QLatin1String("ENG")
                                      ? QStringLiteral("Special characters")
                                      : QStringLiteral("特殊字符"));
      Picture(w, QStringLiteral("chars-%1").arg(QLatin1String(language)));
      return TModalResult(mrCancel);
    });
    QVariantList args{QString(), QString(), 2, true, QString()};
    shot->Invoke(QStringLiteral("ShowCharaters"), args);
  }
}

// A plain test without the fixture: evaluation and formatting are called directly, with no window.
TEST(PickWinCalc, ExpressionsAndTheirErrors) {
  struct TExprCase {
    const char* Expression;
    QString Value;  // empty: an error
    const char* ErrorHolds = "";
  };
  // Commas are taken as thousands separators, 1/3 is formatted to 10 decimals, and 0.1+0.2 gives
  // 0.3; errors are matched by a part of their English text, e.g. "character 4" for the stray ")"
  // as the 4th character, and the default ErrorHolds, being empty, accepts any error.
  const QList<TExprCase> cases{
      {"1+2*3", QStringLiteral("7")},
      {"(1+2)*3", QStringLiteral("9")},
      {"10/4", QStringLiteral("2.5")},
      {"0.1+0.2", QStringLiteral("0.3")},
      {"-3*-2", QStringLiteral("6")},
      {"2-3-4", QStringLiteral("-5")},
      {"16/4/2", QStringLiteral("2")},
      {"1,234.5 + 1", QStringLiteral("1235.5")},
      {" ( ( 2 ) ) ", QStringLiteral("2")},
      {"1/3", QStringLiteral("0.3333333333")},
      {"1/0", {}, "zero"},
      {"2*(3", {}, ")"},
      {"2*3)", {}, "character 4"},
      {"abc", {}, "character 1"},
      {"1+", {}, "incomplete"},
      {"1.2.3", {}, "character 1"},
      {"", {}, "Type"},
  };
  const TPickWinText english(QStringLiteral("ENG"));
  for (const TExprCase& c : cases) {
    SCOPED_TRACE(c.Expression);
    const TCalcResult r = EvaluateExpression(QString::fromUtf8(c.Expression), english);
    if (c.Value.isEmpty()) {
      EXPECT_FALSE(r.Value.has_value());
      EXPECT_TRUE(r.Error.contains(QLatin1String(c.ErrorHolds))) << qPrintable(r.Error);
    } else {
      ASSERT_TRUE(r.Value.has_value()) << qPrintable(r.Error);
      EXPECT_EQ(FormatCalcValue(*r.Value), c.Value);
    }
  }
  // The same fault named in Chinese for a Chinese login.
  EXPECT_EQ(EvaluateExpression(QStringLiteral("1/0"), TPickWinText(QStringLiteral("CHS"))).Error,
            QStringLiteral("除数不能为零"));
}

TEST_F(PickWinTest, CalculatorAnswersOnEnterAndHoldsABadExpression) {
  struct TCalcCase {
    const char* Name;
    QString Start;
    QString Typed;
    bool Enter;  // before Esc, when Esc follows
    bool Escape;
    QString Expected;
    bool ErrorShown = false;  // before the window ended
  };
  const QList<TCalcCase> cases{
      {"the field's value and more", QStringLiteral("1,200"), QStringLiteral("*3"), true, false,
       QStringLiteral("3600")},
      {"a bad expression stays in the window", QStringLiteral("5/0"), QString(), true, true,
       QString(), true},
      {"an unfinished value finished", QStringLiteral("5/"), QStringLiteral("(1+1)"), true, false,
       QStringLiteral("2.5"), false},
      {"Esc", QStringLiteral("7"), QString(), false, true, QString()},
  };
  auto service = MakeService();
  for (const TCalcCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptedDialogHost dialogs;
    bool errorShown = false;
    dialogs.Expect(QStringLiteral("TCalculator"), [&](TDialogRecord& r) {
      auto* w = Form<TCalculator>(r);
      // The start value is kept with the cursor at its end, so the typed text is appended: "1,200"
      // and "*3" give 1200 * 3 = 3600, and "5/" and "(1+1)" give 2.5.
      w->Expression()->end(false);
      const TEndWatch end(w);
      Type(w->Expression(), c.Typed);
      if (c.Enter) Press(w->Expression(), Qt::Key_Return);
      // Read after Enter and before Esc: 5/0 shows its error and keeps the window open, so the
      // following Esc ends it and the call answers nothing.
      errorShown = !w->ErrorLine().isEmpty();
      if (c.Escape) Press(w->Expression(), Qt::Key_Escape);
      return end.Result();
    });
    // The field's value as text, then a 0.
    QVariantList args{c.Start, 0};
    EXPECT_EQ(service->Invoke(QStringLiteral("GetCalcValue"), args).toString(), c.Expected);
    EXPECT_EQ(errorShown, c.ErrorShown);
  }
  for (const char* language : {"CHS", "ENG"}) {
    auto shot = MakeService(QLatin1String(language));
    TScriptedDialogHost dialogs;
    dialogs.Expect(QStringLiteral("TCalculator"), [&](TDialogRecord& r) {
      auto* w = Form<TCalculator>(r);
      // Shown and focused, the value stays and typing goes after it.
      w->show();
      w->activateWindow();
      QApplication::processEvents();
      EXPECT_TRUE(w->Expression()->hasFocus());
      EXPECT_EQ(w->Expression()->selectedText(), QString());
      w->hide();
      Picture(w, QStringLiteral("calc-%1").arg(QLatin1String(language)));
      // "/0" is appended to the start value, and the second picture is taken with that expression
      // in place.
      Type(w->Expression(), QStringLiteral("/0"));
      EXPECT_EQ(w->Expression()->text(), QStringLiteral("(12.5+7.5)*3/0"));
      Picture(w, QStringLiteral("calc-error-%1").arg(QLatin1String(language)));
      return TModalResult(mrCancel);
    });
    QVariantList args{QStringLiteral("(12.5+7.5)*3"), 0};
    shot->Invoke(QStringLiteral("GetCalcValue"), args);
  }
}

}  // namespace vantor::test
