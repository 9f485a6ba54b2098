// Language files and the customisation document reach every control by its
// published names, through the same property setter. One table over every
// control class: set each name the class publishes, read it back.
#include "controls/BtChkBox.h"
#include "controls/ChkList.h"
#include "controls/DBLabel.h"
#include "controls/ExtPage.h"
#include "controls/F2Button.h"
#include "controls/FDBGrid.h"
#include "controls/FDbChkBox.h"
#include "controls/GSpdBtn.h"
#include "controls/QXCheckBox.h"
#include "controls/QxRadioButton.h"
#include "controls/SelectPnl.h"
#include "controls/ZkmEdit.h"
#include "language/LangComponents.h"
#include "language/LangPropertyPath.h"
#include "platform/ui/VclProperties.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace vantor;

namespace {

// Which of the text and data names a class publishes besides the ones every
// control has (Hint, Visible, Enabled, Left, Top, Width, Height).
enum TExtra : unsigned { kCaption = 1, kItems = 2, kDataField = 4, kTabVisible = 8 };

struct TControlCase {
  const char* ClassName;
  std::function<QWidget*(QWidget* parent)> Make;
  unsigned Extras;
};

// Read the way the settings document and the language files read: the
// placement names through their mapping, texts (Hint is the tool tip of a
// class that publishes none) through the language machinery, lists as lists.
QVariant ReadBack(const QObject* control, const QString& name) {
  if (VclPropertyKind(control, name) != TVclPropertyKind::None) return GetVclProperty(control, name);
  if (HasTextProperty(control, name)) return GetTextProperty(control, name);
  const QVariant value = control->property(name.toLatin1().constData());
  return value.canConvert<QStringList>() && value.typeId() != QMetaType::Bool && value.typeId() != QMetaType::Int
             ? QVariant(value.toStringList())
             : value;
}

template <class T>
std::function<QWidget*(QWidget*)> Maker() {
  return [](QWidget* parent) { return static_cast<QWidget*>(new T(parent)); };
}

}  // namespace

TEST(ControlProperties, EveryControlTakesItsPublishedNamesThroughTheLanguageSetter) {
  const TControlCase controls[] = {
      {"TFDBGrid", Maker<TFDBGrid>(), 0},
      {"TQxDBEdit", Maker<TQxDBEdit>(), kCaption | kDataField},
      {"TQxBtnDBEdit", Maker<TQxBtnDBEdit>(), kCaption | kDataField},
      {"TQxDBComboBox", Maker<TQxDBComboBox>(), kCaption | kItems | kDataField},
      {"TQxComboBox", Maker<TQxComboBox>(), kCaption | kItems},
      {"TGSpeedButton", Maker<TGSpeedButton>(), kCaption},
      {"TF2Button", Maker<TF2Button>(), kCaption},
      {"TDBLabel", Maker<TDBLabel>(), kCaption},
      {"TSelectPanel", Maker<TSelectPanel>(), kCaption | kItems},
      {"TBitCheckBox", Maker<TBitCheckBox>(), kCaption},
      {"TFDbCheckBox", Maker<TFDbCheckBox>(), kCaption | kDataField},
      {"TQXCheckBox", Maker<TQXCheckBox>(), kCaption},
      {"TQxRadioButton", Maker<TQxRadioButton>(), kCaption},
      {"TFCheckListBox", Maker<TFCheckListBox>(), kItems},
      {"TExtPageControl", Maker<TExtPageControl>(), 0},
      {"TTabSheet",
       [](QWidget* parent) {
         auto* pages = new TExtPageControl(parent);
         auto* page = new TTabSheet(pages);
         pages->addTab(page, QStringLiteral("头"));
         pages->addTab(new TTabSheet(pages), QStringLiteral("身"));
         return static_cast<QWidget*>(page);
       },
       kCaption | kTabVisible},
  };
  const struct {
    const char* Name;
    const char* Text;
    QVariant Expected;
    unsigned Needs;  // 0: every control
  } names[] = {
      {"Hint", "按 F2 开窗查询", QStringLiteral("按 F2 开窗查询"), 0},
      {"Enabled", "False", false, 0},
      {"Left", "17", 17, 0},
      {"Top", "9", 9, 0},
      {"Width", "121", 121, 0},
      {"Height", "27", 27, 0},
      {"Caption", "委外供应商", QStringLiteral("委外供应商"), kCaption},
      {"Items", "1.委外进货单\r\n2.委外到货单", QStringList{"1.委外进货单", "2.委外到货单"}, kItems},
      {"DataField", "TJ001", QStringLiteral("TJ001"), kDataField},
      {"TabVisible", "False", false, kTabVisible},
      // Last: a hidden control still takes and answers the others.
      {"Visible", "False", false, 0},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.ClassName);
    QWidget form;
    QWidget* control = c.Make(&form);
    EXPECT_EQ(QString::fromLatin1(control->metaObject()->className()),
              QStringLiteral("vantor::") + QLatin1String(c.ClassName));
    for (const auto& n : names) {
      if (n.Needs && !(c.Extras & n.Needs)) continue;
      SCOPED_TRACE(n.Name);
      EXPECT_TRUE(SetPropertyByPath(control, QLatin1String(n.Name), QString::fromUtf8(n.Text)));
      const QVariant got = ReadBack(control, QLatin1String(n.Name));
      EXPECT_EQ(got, n.Expected) << got.toString().toStdString();
    }
  }
}
