#include "program/Rtni01CF.h"

#include "data/RadicalCD.h"

namespace vantor {

TfrmRtni01::TfrmRtni01(QObject* owner, QWidget* parent) : TfrmRadical(owner, parent) {
  setObjectName(QStringLiteral("frmRtni01"));
  Version = QString::fromLatin1(kVersion);
  resize(800, 560);
  // The data module comes first, so that the shell's creation work and the
  // login find it in place.
  OnCreate.Set(QStringLiteral("FormCreate"), [this](QObject* sender) {
    DataModule = DataModuleClass()(this, this);
    FormCreate(sender);
  });
  // The program's window frees itself when the user closes it, so the
  // controller learns of the end through the destroy hook without the shell
  // having to free it.
  OnClose.Set(QStringLiteral("FormClose"), [this](QObject* sender, TCloseAction& action) {
    FormClose(sender, action);
    action = caFree;
  });
}

}  // namespace vantor
