// The stand-in program window and the library's main block, which names the
// program's form class once every unit has been initialised.
#include "entry/ProgramStandIn.h"

#include "entry/DLLMTCtrller.h"
#include "platform/variant/Variants.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vantor::standin {

TfrmRtni01::TfrmRtni01(QObject* owner, QWidget* parent) : TForm(owner, parent) {
  setObjectName(QStringLiteral("frmRtni01"));
  SetCaption(QStringLiteral("RTNI01 委外验退"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("委外验退"), this));
  resize(800, 560);
  // Closed by the user, the window frees itself, as a program window does.
  OnClose.Set(QStringLiteral("FormClose"), [](QObject*, TCloseAction& action) { action = caFree; });
}

bool TfrmRtni01::InitFormFromLogin(const QVariant& loginArray) {
  const QVariantList login = loginArray.toList();
  userId_ = VarToStr(login.value(0));
  companyId_ = VarToStr(login.value(1));
  return true;
}

QVariantList TfrmRtni01::FormLoginInfo() const {
  return {userId_, companyId_, QStringLiteral("RTNI01"), QStringLiteral("委外验退")};
}

}  // namespace vantor::standin

namespace vantor {
namespace {
const bool kProgramFormSet = [] {
  frmRadicalClass = TFormClass::Of<standin::TfrmRtni01>();
  return true;
}();
}  // namespace
}  // namespace vantor
