// The library's main block: once every unit of the module is initialised, it
// names the program's form class, which the controller creates on the
// shell's behalf.
#include "entry/DLLMTCtrller.h"
#include "entry/RadicalFormLink.h"
#include "program/Rtni01CF.h"

namespace vantor {
namespace {

const bool kProgramFormSet = [] {
  frmRadicalClass = TFormClass::Of<TControlledForm<TfrmRtni01>>();
  return true;
}();

}  // namespace
}  // namespace vantor
