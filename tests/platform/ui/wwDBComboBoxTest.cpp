// The data-aware combo box on a real client dataset: mapped and unmapped
// lists, whole-value matching, the user's choices and own text reaching the
// field, null fields, values no line holds, read-only fields, and the
// published properties reached by name.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "platform/db/ClientDataSetFixture.h"
#include "platform/os/Exceptions.h"
#include "platform/ui/wwDBComboBox.h"

namespace vantor::test {
namespace {

// Each line holds display text, a tab, then the stored value; the values 1, 2 and 11 let a part of
// a value be mistaken for a whole one.
const QString kInbound = QStringLiteral("1.委外进货单\t1");
const QString kArrival = QStringLiteral("2.委外到货单\t2");
const QString kOther = QStringLiteral("11.其他\t11");

class wwDBComboBoxTest : public TItemsTest {
protected:
  // The items are set before the data source and field are bound, so the first record's value is
  // matched against the full list.
  void SetUp() override {
    OpenItems(2);
    source.SetDataSet(cds.get());
    combo.SetItems({kInbound, kArrival, kOther});
    combo.SetMapList(true);
    combo.SetDataSource(&source);
    combo.SetDataField(QStringLiteral("FLAG"));
    // The binder may be absent, hence the check; its errors are collected so tests can assert that
    // none occurred.
    if (TDataBinder* binder = TDataBinder::Of(&source))
      binder->SetErrorHandler([this](const Exception& e) { errors << e.Message(); });
  }
  // Puts the dataset into edit state and writes FLAG without posting, leaving the combo to react
  // to the field change alone.
  void SetFlag(const QVariant& v) {
    cds->Edit();
    F("FLAG")->SetValue(v);
  }

  TDataSource source;
  TwwDBComboBox combo;
  QStringList errors;
};

TEST_F(wwDBComboBoxTest, MappedListsShowTheLineWhoseWholeValueMatches) {
  struct TCase {
    QStringList Items;
    int Value;
    int Index;
    const char* Shown;
  };
  // Values 1 and 11 in both orders: a part of a value never matches.
  const TCase cases[] = {
      {{kInbound, kArrival, kOther}, 1, 0, "1.委外进货单"},
      {{kInbound, kArrival, kOther}, 11, 2, "11.其他"},
      {{kOther, kInbound, kArrival}, 1, 1, "1.委外进货单"},
      {{kOther, kInbound, kArrival}, 2, 2, "2.委外到货单"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    // The list is replaced before the value is written, so the combo must re-match in the new
    // order: value 1 moves from index 0 to index 1.
    combo.SetItems(c.Items);
    SetFlag(c.Value);
    EXPECT_EQ(combo.currentIndex(), c.Index);
    EXPECT_EQ(combo.currentText(), QString::fromUtf8(c.Shown));
    EXPECT_EQ(combo.DisplayTextOf(QString::number(c.Value)), QString::fromUtf8(c.Shown));
  }
}

TEST_F(wwDBComboBoxTest, DisplayTextOfAListMatchesWholeValues) {
  // "plain" has no tab, and "A\tx\ty" has two; the value is everything after the first tab, so it
  // is "x\ty".
  const QList<TComboItem> items{TComboItem::FromLine(kOther), TComboItem::FromLine(kInbound),
                                TComboItem::FromLine(QStringLiteral("plain")),
                                TComboItem::FromLine(QStringLiteral("A\tx\ty"))};
  struct TCase {
    const char* Value;
    bool Found;
    const char* Display;
  };
  // A value no line holds, including "111" and the empty string, comes back unchanged with found
  // false; a line without a tab is its own value.
  const TCase cases[] = {
      {"1", true, "1.委外进货单"}, {"11", true, "11.其他"}, {"111", false, "111"}, {"", false, ""},
      {"plain", true, "plain"},     {"x\ty", true, "A"},     {"x", false, "x"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    // found is seeded with the wrong answer, so a call that never writes it fails the check.
    bool found = !c.Found;
    EXPECT_EQ(TwwDBComboBox::DisplayTextOf(items, QString::fromUtf8(c.Value), &found), QString::fromUtf8(c.Display));
    EXPECT_EQ(found, c.Found);
  }
}

TEST_F(wwDBComboBoxTest, TheUsersChoiceStoresTheValuePart) {
  combo.SetStyle(TwwDBComboBox::csDropDownList);
  SetFlag(1);
  cds->Post();
  QTest::keyClick(&combo, Qt::Key_Down);
  EXPECT_EQ(cds->State(), dsEdit);
  EXPECT_EQ(F("FLAG")->AsInteger(), 2);
  EXPECT_EQ(combo.currentText(), QStringLiteral("2.委外到货单"));
  emit combo.activated(2);  // as a click in the drop-down list does
  EXPECT_EQ(F("FLAG")->AsInteger(), 11);
  EXPECT_EQ(combo.currentIndex(), 2);
  cds->Post();
  EXPECT_EQ(F("FLAG")->AsInteger(), 11);
  EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(wwDBComboBoxTest, UnmappedListsShowAndStoreWholeLines) {
  // Unmapped, the whole line, tab included, is both shown and stored.
  combo.SetMapList(false);
  combo.SetItems({QStringLiteral("A01"), QStringLiteral("A02\tsecond")});
  combo.SetDataField(QStringLiteral("CODE"));
  EXPECT_EQ(combo.itemText(1), QStringLiteral("A02\tsecond"));
  emit combo.activated(1);
  EXPECT_EQ(F("CODE")->AsString(), QStringLiteral("A02\tsecond"));
  emit combo.activated(0);
  EXPECT_EQ(F("CODE")->AsString(), QStringLiteral("A01"));
  EXPECT_EQ(combo.currentIndex(), 0);
}

TEST_F(wwDBComboBoxTest, ADropDownTakesTheUsersOwnText) {
  struct TCase {
    bool Mapped;
    const char* Typed;
    const char* Stored;
  };
  const TCase cases[] = {
      {false, "Z9", "Z9"},                   // text of the user's own
      {true, "Z9", "Z9"},                    // no display text: kept as typed
      {true, "2.委外到货单", "2"},           // a display text typed: its value
  };
  combo.SetDataField(QStringLiteral("CODE"));
  combo.SetItems({QStringLiteral("1.委外进货单\tC1"), QStringLiteral("2.委外到货单\t2")});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed);
    combo.SetMapList(c.Mapped);
    // The default style is editable; the test relies on that to reach the line edit.
    ASSERT_TRUE(combo.isEditable());
    QLineEdit* edit = combo.lineEdit();
    // Selecting and deleting clears the previous case's text before typing.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // Chinese text cannot go through keyClicks: it arrives as one key's text.
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString::fromUtf8(c.Typed), {});
    // Return commits the typed text to the field.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(F("CODE")->AsString(), QString::fromUtf8(c.Stored));
  }
  EXPECT_EQ(combo.count(), 2);  // typed text never joins the list
}

TEST_F(wwDBComboBoxTest, ANullFieldShowsNothing) {
  SetFlag(2);
  EXPECT_EQ(combo.currentIndex(), 1);
  // Cancel discards the pending edit, and Append starts a new record whose FLAG is null.
  cds->Cancel();
  cds->Append();
  EXPECT_TRUE(F("FLAG")->IsNull());
  EXPECT_TRUE(combo.ShowsNull());
  EXPECT_EQ(combo.currentIndex(), -1);
  EXPECT_EQ(combo.currentText(), QString());
  EXPECT_TRUE(VarIsNull(combo.EnteredValue()));
  combo.SetStyle(TwwDBComboBox::csDropDownList);
  EXPECT_EQ(combo.currentIndex(), -1);
  // A null field leaves the placeholder empty, unlike a value no line holds.
  EXPECT_EQ(combo.placeholderText(), QString());
}

TEST_F(wwDBComboBoxTest, AValueNoLineHoldsIsStillShown) {
  SetFlag(7);
  EXPECT_EQ(combo.currentIndex(), -1);
  EXPECT_EQ(combo.currentText(), QStringLiteral("7"));  // in the drop-down's edit
  combo.SetStyle(TwwDBComboBox::csDropDownList);
  EXPECT_EQ(combo.currentIndex(), -1);
  EXPECT_EQ(combo.placeholderText(), QStringLiteral("7"));  // a list-only combo shows it in place
  // A value that matches a line clears the placeholder again.
  SetFlag(2);
  EXPECT_EQ(combo.currentIndex(), 1);
  EXPECT_EQ(combo.placeholderText(), QString());
}

TEST_F(wwDBComboBoxTest, AReadOnlyFieldCannotBeChanged) {
  combo.SetStyle(TwwDBComboBox::csDropDownList);
  SetFlag(1);
  cds->Post();
  F("FLAG")->SetReadOnly(true);
  // Refresh makes the binder pick up the field's new read-only flag.
  TDataBinder::Of(&source)->Refresh();
  EXPECT_TRUE(combo.DataReadOnly());
  QTest::keyClick(&combo, Qt::Key_Down);
  emit combo.activated(1);
  EXPECT_EQ(F("FLAG")->AsInteger(), 1);
  EXPECT_EQ(combo.currentIndex(), 0);
  // Neither the key nor the signal put the dataset into edit state.
  EXPECT_EQ(cds->State(), dsBrowse);
}

TEST_F(wwDBComboBoxTest, PublishedPropertiesAreReachedByName) {
  // What a settings document does with a combo's item text: CR LF pairs
  // become tabs before the lines are assigned.
  QString stored = QStringLiteral("甲\r\n1");
  stored.replace(QStringLiteral("\r\n"), QStringLiteral("\t"));
  TwwDBComboBox other;
  other.setObjectName(QStringLiteral("cboUDF01"));
  // setProperty returns true only for declared properties, so these checks prove each name is
  // published.
  EXPECT_TRUE(other.setProperty("Items", QStringList{stored, QStringLiteral("乙\t2")}));
  EXPECT_TRUE(other.setProperty("MapList", true));
  EXPECT_TRUE(other.setProperty("Style", int(TwwDBComboBox::csDropDownList)));
  EXPECT_TRUE(other.setProperty("DataSource", QVariant::fromValue(&source)));
  EXPECT_TRUE(other.setProperty("DataField", QStringLiteral("FLAG")));
  ASSERT_EQ(other.ItemList().size(), 2);
  EXPECT_EQ(other.ItemList().first().Display, QStringLiteral("甲"));
  EXPECT_EQ(other.ItemList().first().Value, QStringLiteral("1"));
  // Reading Items back joins display and value with a tab again.
  EXPECT_EQ(other.property("Items").toStringList().first(), QStringLiteral("甲\t1"));
  EXPECT_FALSE(other.isEditable());
  EXPECT_EQ(other.property("DataSource").value<TDataSource*>(), &source);
  EXPECT_EQ(other.property("DataField").toString(), QStringLiteral("FLAG"));
  SetFlag(2);
  EXPECT_EQ(other.currentText(), QStringLiteral("乙"));
  EXPECT_EQ(combo.currentText(), QStringLiteral("2.委外到货单"));  // one binder serves both
}

// Replacing the list or switching to unmapped re-matches the field's value, without counting as a
// user edit.
TEST_F(wwDBComboBoxTest, ChangingTheListKeepsTheShownValue) {
  SetFlag(2);
  combo.SetItems({kArrival, kInbound});
  EXPECT_EQ(combo.currentIndex(), 0);
  combo.SetMapList(false);
  // Unmapped, no whole line equals "2", so no line is selected, yet the value is still shown as
  // text.
  EXPECT_EQ(combo.currentIndex(), -1);  // unmapped, no whole line is "2"
  EXPECT_EQ(combo.currentText(), QStringLiteral("2"));
  EXPECT_FALSE(combo.UserModified());
}

}  // namespace
}  // namespace vantor::test
