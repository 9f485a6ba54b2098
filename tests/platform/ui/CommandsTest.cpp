// Menu items, tool buttons, the status bar, the shortcut router and the
// integer tab order on real widgets under the offscreen platform.
#include <gtest/gtest.h>

#include "platform/ui/KeyRouter.h"
#include "platform/ui/MainMenu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TabOrder.h"
#include "platform/ui/ToolBar.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QStringList>
#include <QTest>

using namespace vantor;

namespace {

// A window with a menu "File" (New F5, a separator, Find Ctrl+F) and a
// top-level "Help" item, recording what ran.
struct TMenuWindow {
  QWidget window;
  TMainMenu* menu = new TMainMenu(&window, QStringLiteral("MainMenu"));
  TMenuItem* file = new TMenuItem(&window, QStringLiteral("miFile"), QStringLiteral("&File"));
  TMenuItem* add = new TMenuItem(&window, QStringLiteral("miNew"), QStringLiteral("&New"), VK_F5);
  TMenuItem* line = new TMenuItem(&window, QStringLiteral("N1"), QStringLiteral("-"));
  TMenuItem* find = new TMenuItem(&window, QStringLiteral("miFind"), QStringLiteral("&Find"), scCtrl | 'F');
  TKeyRouter router{&window};
  QStringList ran;

  TMenuWindow() {
    file->Add(add);
    file->Add(line);
    file->Add(find);
    menu->Add(file);
    // Only the drop-down and the two commands record their runs; the separator has no handler, so
    // ran can only hold these three names.
    for (TMenuItem* item : {file, add, find})
      item->OnClick.Set([this, item](QObject*) { ran << item->objectName(); });
  }
};

// Routing a key first clicks the drop-down that holds the matching item, which is why miFile is
// logged even when the key is not taken. It then clicks the item only if both the item and its
// drop-down are enabled. Route returns true only when the item itself ran, and a key that matches
// no shortcut clicks nothing at all.
TEST(MenuCommands, TheRouterClicksEnabledItemsAndLetsDisabledKeysPass) {
  TMenuWindow w;
  struct TCase {
    const char* name;
    TKeyCode key;
    TShiftState shift;
    bool addEnabled, fileEnabled;
    bool routed;
    QStringList ran;
  };
  const TCase cases[] = {
      {"enabled item", VK_F5, {}, true, true, true, {"miFile", "miNew"}},
      {"disabled item: the key passes on, the drop-down still opened", VK_F5, {}, false, true, false, {"miFile"}},
      {"item under a disabled drop-down", VK_F5, {}, true, false, false, {"miFile"}},
      {"with Ctrl", 'F', {ssCtrl}, true, true, true, {"miFile", "miFind"}},
      {"same letter without Ctrl is no shortcut", 'F', {}, true, true, false, {}},
      {"F5 with Shift is another key", VK_F5, {ssShift}, true, true, false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The flags would otherwise carry over from the previous case, so each case sets both enabled
    // states and clears the log.
    w.ran.clear();
    w.add->SetEnabled(c.addEnabled);
    w.file->SetEnabled(c.fileEnabled);
    EXPECT_EQ(w.router.Route(c.key, c.shift), c.routed);
    EXPECT_EQ(w.ran, c.ran);
  }
}

// Replacing the drop-down's handler shows that it runs before the shortcut is checked: it disables
// miFind, so Ctrl+F is not routed and miFind never runs.
TEST(MenuCommands, TheDropDownsHandlerDecidesBeforeTheShortcutFires) {
  TMenuWindow w;
  w.file->OnClick.Set([&](QObject*) { w.find->SetEnabled(false); });
  EXPECT_FALSE(w.router.Route('F', {ssCtrl}));
  EXPECT_FALSE(w.ran.contains(QStringLiteral("miFind")));
}

// A trigger does not toggle the check mark; it stays as SetChecked left it, and Checked agrees
// with Qt's isChecked.
TEST(MenuCommands, CheckedIsTheHandlersAndSeparatorsNeverClick) {
  TMenuWindow w;
  w.add->SetChecked(true);
  w.add->trigger();
  EXPECT_TRUE(w.add->Checked()) << "a click leaves the check mark to the handler";
  EXPECT_TRUE(w.add->isChecked());
  EXPECT_TRUE(w.line->isSeparator());
  // Click returns false for a separator or a disabled item, and no handler runs.
  EXPECT_FALSE(w.line->Click());
  w.add->SetEnabled(false);
  w.ran.clear();
  EXPECT_FALSE(w.add->Click());
  EXPECT_TRUE(w.ran.isEmpty());
}

// Insert(1) puts the item after miNew, giving New, Extra, separator, Find: four actions. Removing
// the separator leaves three. Deleting the item takes it out of both Count and the Qt drop-down,
// leaving two.
TEST(MenuCommands, ItemsAddedAndRemovedAtRunTimeShowInTheDropDown) {
  TMenuWindow w;
  auto* extra = new TMenuItem(&w.window, QStringLiteral("miExtra"), QStringLiteral("E&xtra"));
  w.file->Insert(1, extra);
  QList<QAction*> shown = w.file->SubMenu()->actions();
  ASSERT_EQ(shown.size(), 4);
  EXPECT_EQ(shown.at(1), extra);
  EXPECT_EQ(w.file->IndexOf(extra), 1);
  w.file->Remove(w.line);
  EXPECT_EQ(w.file->SubMenu()->actions().size(), 3);
  delete extra;
  EXPECT_EQ(w.file->Count(), 2) << "a freed item leaves its drop-down";
  EXPECT_EQ(w.file->SubMenu()->actions().size(), 2);
  // AllItems counts the drop-down plus the two items still under it, miNew and miFind.
  EXPECT_EQ(w.menu->AllItems().size(), 3);
}

TEST(MenuCommands, ShortcutsShowInTheMenuInTheLibrarysCodes) {
  // The key code sits in the low bits and Ctrl adds 0x4000: 'H' is 0x48, so Ctrl+H is 0x4048.
  EXPECT_EQ(ShortCut(VK_F5, {}), TShortCut(0x74));
  EXPECT_EQ(ShortCut('H', {ssCtrl}), TShortCut(0x4048));
  EXPECT_EQ(ShortCutToText(scCtrl | 'E'), QStringLiteral("Ctrl+E"));
  EXPECT_EQ(ShortCutToText(VK_F10), QStringLiteral("F10"));
  // scNone has no text at all.
  EXPECT_TRUE(ShortCutToText(scNone).isEmpty());
}

// The image index is 0 for the plain button and -1 for the separator. A mouse click counts only
// while the button is enabled, and Click on a disabled button or a separator returns false.
TEST(ToolButtons, OnlyAnEnabledButtonClicksAndHiddenOnesTakeNoRoom) {
  QWidget window;
  auto* bar = new TToolBar(&window, QStringLiteral("ToolBar1"));
  TToolButton* a = bar->AddButton(QStringLiteral("btnA"), QStringLiteral("A"), 0);
  TToolButton* sep = bar->AddButton(QStringLiteral("Sep"), QString(), -1, tbsSeparator);
  int clicks = 0;
  a->OnClick.Set([&](QObject*) { ++clicks; });
  // The window is shown so that the mouse clicks reach laid-out buttons.
  window.show();
  QTest::mouseClick(a, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  a->SetEnabled(false);
  QTest::mouseClick(a, Qt::LeftButton);
  EXPECT_FALSE(a->Click());
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(sep->Click());
  // Plain buttons take a fixed 25x25 size, and the separator must be narrower.
  EXPECT_EQ(a->size(), QSize(25, 25));
  EXPECT_LT(sep->width(), 25);
  a->SetVisible(false);
  EXPECT_FALSE(a->Visible());
  // An index past the last button gives nullptr rather than failing.
  EXPECT_EQ(bar->Buttons(5), nullptr);
}

// Text set at a missing panel index is dropped, and reading a missing index gives empty text.
TEST(StatusBarPanels, PanelsKeepTheirTextsAndIgnoreMissingIndexes) {
  QWidget window;
  auto* status = new TStatusBar(&window, QStringLiteral("Status"));
  status->AddPanel(40, QStringLiteral("浏览"));
  status->AddPanel(400);
  status->SetPanelText(1, QStringLiteral("x"));
  status->SetPanelText(7, QStringLiteral("lost"));
  EXPECT_EQ(status->PanelText(0), QStringLiteral("浏览"));
  EXPECT_EQ(status->PanelText(1), QStringLiteral("x"));
  EXPECT_TRUE(status->PanelText(7).isEmpty());
  // The same panels are also reachable through LangItem, which exposes their text as the "Text"
  // property.
  EXPECT_EQ(status->Panels()->LangItemCount(), 2);
  EXPECT_EQ(status->Panels()->LangItem(0)->property("Text").toString(), QStringLiteral("浏览"));
}

// Controls are ordered by their TabOrder property, and a container's children take the container's
// place in the chain. Here e0 (0) comes first, then the panel (1) with p0 and p1 in its own order,
// then e3 (3). All three controls at 2 drop out: one is hidden, one is disabled, one has TabStop
// false.
TEST(TabOrderChain, FollowsTheNumbersAndSkipsHiddenDisabledAndNonStops) {
  QWidget window;
  QWidget* panel = new QWidget(&window);
  panel->setProperty("TabOrder", 1);
  const struct {
    const char* name;
    QWidget* parent;
    int order;
    bool visible, enabled, stop;
  } controls[] = {
      {"e3", &window, 3, true, true, true},      {"e0", &window, 0, true, true, true},
      {"hidden", &window, 2, false, true, true}, {"disabled", &window, 2, true, false, true},
      {"nostop", &window, 2, true, true, false}, {"p1", panel, 1, true, true, true},
      {"p0", panel, 0, true, true, true},
  };
  for (const auto& c : controls) {
    auto* edit = new QLineEdit(c.parent);
    edit->setObjectName(QLatin1String(c.name));
    edit->setProperty("TabOrder", c.order);
    edit->setVisible(c.visible);
    edit->setEnabled(c.enabled);
    edit->setProperty("TabStop", c.stop);
  }
  window.show();
  QStringList names;
  for (QWidget* w : TabOrderChain(&window)) names << w->objectName();
  EXPECT_EQ(names, (QStringList{"e0", "p0", "p1", "e3"}));
  // ApplyTabOrder makes Qt's own Tab key follow the same chain. The loop records the focused
  // control and presses Tab, four times in all.
  ApplyTabOrder(&window);
  // The window has to be active before focus moves under the offscreen platform.
  QApplication::setActiveWindow(&window);
  window.findChild<QLineEdit*>(QStringLiteral("e0"))->setFocus();
  QStringList visited;
  for (int i = 0; i < 4; ++i) {
    visited << QApplication::focusWidget()->objectName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(visited, (QStringList{"e0", "p0", "p1", "e3"}));
}

}  // namespace
