// Geometry, visibility, tab and parent of Qt widgets by the component
// library's names, and a class's own property winning over the mapping.
#include "platform/ui/VclProperties.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTabWidget>
#include <QWidget>

using namespace vantor;

namespace {

// Declares its own Q_PROPERTY named Visible, which needs the moc include at the end of the file;
// the mapping must leave such a property to the class.
class TOwnVisible : public QLabel {
  Q_OBJECT
  Q_PROPERTY(bool Visible MEMBER Visible)
public:
  using QLabel::QLabel;
  bool Visible = true;
};

TEST(VclProperties, MappedNamesReachTheWidget) {
  QWidget window;
  auto* label = new QLabel(&window);
  label->setGeometry(1, 2, 3, 4);
  const struct {
    const char* name;
    QVariant value;
    QRect geometry;
  } cases[] = {
      {"Left", 10, {10, 2, 3, 4}}, {"top", 20, {1, 20, 3, 4}}, {"Width", 30, {1, 2, 30, 4}},
      {"HEIGHT", 40, {1, 2, 3, 40}}, {"Left", QStringLiteral("x"), {1, 2, 3, 4}},
  };
  // The geometry is reset before each case, so one name's change cannot leak into the next case's
  // expectation.
  for (const auto& c : cases) {
    label->setGeometry(1, 2, 3, 4);
    // Names match in any letter case ("top", "HEIGHT"), and all four geometry names are integer
    // kinds.
    EXPECT_EQ(VclPropertyKind(label, QString::fromUtf8(c.name)), TVclPropertyKind::Integer);
    SetVclProperty(label, QString::fromUtf8(c.name), c.value);
    EXPECT_EQ(label->geometry(), c.geometry) << c.name;
    // The value read back is the matching geometry component; in the last case the string "x" is
    // ignored, so Left stays 1.
    EXPECT_EQ(GetVclProperty(label, QString::fromUtf8(c.name)).toInt(),
              QString::fromUtf8(c.name).compare(QLatin1String("Left"), Qt::CaseInsensitive) == 0 ? c.geometry.x()
              : QString::fromUtf8(c.name).compare(QLatin1String("Top"), Qt::CaseInsensitive) == 0 ? c.geometry.y()
              : QString::fromUtf8(c.name).compare(QLatin1String("Width"), Qt::CaseInsensitive) == 0
                  ? c.geometry.width()
                  : c.geometry.height())
        << c.name;
  }
  // Visible and Enabled are the control's own flags, even in a hidden or disabled window.
  window.setEnabled(false);
  SetVclProperty(label, QStringLiteral("Visible"), false);
  // isHidden is checked rather than isVisible, because the window is never shown and isVisible
  // would be false either way.
  EXPECT_TRUE(label->isHidden());
  EXPECT_FALSE(GetVclProperty(label, QStringLiteral("Visible")).toBool());
  SetVclProperty(label, QStringLiteral("Visible"), true);
  EXPECT_TRUE(GetVclProperty(label, QStringLiteral("Visible")).toBool());
  // Enabled reads true while the window is disabled: the control's own flag is reported, not its
  // effective state.
  EXPECT_TRUE(GetVclProperty(label, QStringLiteral("Enabled")).toBool());
  SetVclProperty(label, QStringLiteral("Enabled"), false);
  window.setEnabled(true);
  // Re-enabling the window does not re-enable the label, so the write set the label's own flag.
  EXPECT_FALSE(label->isEnabled());
  EXPECT_FALSE(GetVclProperty(label, QStringLiteral("Enabled")).toBool());
  EXPECT_EQ(VclPropertyKind(label, QStringLiteral("Caption")), TVclPropertyKind::None);
  EXPECT_EQ(VclPropertyKind(label, QStringLiteral("TabVisible")), TVclPropertyKind::None);
}

TEST(VclProperties, OwnPropertyWins) {
  TOwnVisible label;
  // Because the class defines Visible itself, the mapping reports no kind and SetVclProperty
  // returns false; Left, which the class lacks, is still mapped.
  EXPECT_EQ(VclPropertyKind(&label, QStringLiteral("Visible")), TVclPropertyKind::None);
  EXPECT_FALSE(SetVclProperty(&label, QStringLiteral("Visible"), false));
  EXPECT_EQ(VclPropertyKind(&label, QStringLiteral("Left")), TVclPropertyKind::Integer);
}

TEST(VclProperties, TabVisibleAndParent) {
  QWidget window;
  window.setObjectName(QStringLiteral("frm"));
  auto* tabs = new QTabWidget(&window);
  // The pages are created without a parent; addTab reparents them into the tab widget.
  auto* one = new QWidget;
  auto* two = new QWidget;
  two->setObjectName(QStringLiteral("tbsTwo"));
  tabs->addTab(one, QStringLiteral("一"));
  tabs->addTab(two, QStringLiteral("二"));
  auto* label = new QLabel(&window);
  label->move(5, 6);

  EXPECT_TRUE(IsTabPage(two));
  EXPECT_FALSE(IsTabPage(label));
  EXPECT_EQ(TabPageCaption(two), QStringLiteral("二"));
  EXPECT_EQ(VclPropertyKind(two, QStringLiteral("TabVisible")), TVclPropertyKind::Boolean);
  // TabVisible writes through to the owning QTabWidget at the page's index, here 1.
  SetVclProperty(two, QStringLiteral("TabVisible"), false);
  EXPECT_FALSE(tabs->isTabVisible(1));
  EXPECT_FALSE(GetVclProperty(two, QStringLiteral("TabVisible")).toBool());

  // Parent accepts either an object name or a QObject pointer; an unknown name or the label itself
  // leaves the current parent in place.
  const struct {
    QVariant value;
    QWidget* parent;
  } cases[] = {
      {QStringLiteral("tbsTwo"), two},
      {QVariant::fromValue(static_cast<QObject*>(one)), one},
      {QStringLiteral("frm"), &window},
      {QStringLiteral("nothing"), &window},
      {QVariant::fromValue(static_cast<QObject*>(label)), &window},  // not into itself
  };
  // The cases run in sequence on the same label, so each expectation depends on the parent left by
  // the case before it.
  for (const auto& c : cases) {
    SetVclProperty(label, QStringLiteral("Parent"), c.value);
    EXPECT_EQ(label->parentWidget(), c.parent) << c.value.toString().toStdString();
    EXPECT_EQ(GetVclProperty(label, QStringLiteral("Parent")).value<QObject*>(), c.parent);
    EXPECT_EQ(label->pos(), QPoint(5, 6));
    // QWidget::setParent hides a widget, so the mapping must show the label again and keep its
    // position.
    EXPECT_FALSE(label->isHidden());
  }
}

}  // namespace

#include "VclPropertiesTest.moc"
