// Rights and state of the single-table form: the save, cancel, print and
// export commands by state, the browse page only while browsing, the field
// pages enabled by the page rights while editing, the key fields closed in
// modify state, and the pages a user may not enter.
#include "forms/SingleCF.h"

#include "controls/ExtPage.h"
#include "controls/GSpdBtn.h"
#include "data/SingleCD.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ToolBar.h"
#include "support/LibVCLs.h"

#include <QFrame>
#include <QPushButton>

namespace vantor {

void TfrmSingle::ApplyRights() {
  TfrmBase::ApplyRights();
  TClientDataSet* main = MainDataSet();
  if (!main) return;
  const bool browsing = EditStateValue == esBrowse;
  const bool hasRecords = main->Active() && main->RecordCount() > 0;
  const bool print = btnPrint->Enabled() && !ReportProgram.isEmpty() && browsing && hasRecords && CanPrint &&
                     ((HostRights >> 4) & 1);
  btnPrint->SetEnabled(print);
  for (TMenuItem* item : {miPrint, miPreview, miVoucherFormats}) item->SetEnabled(print);
  const bool editing = EditStateValue == esModify || EditStateValue == esAdd;
  btnOK->SetEnabled(editing);
  btnCancel->SetEnabled(editing);
  miOK->SetEnabled(editing);
  miCancel->SetEnabled(editing);
  const bool exportable = main->Active() && !main->IsEmpty() && !InEditing(main) && CanPrint;
  miTable2Excel->SetEnabled(exportable);
  miTable2Excel2->SetEnabled(exportable);
  UpdateBatchMenu();
  tbsBrowse->SetTabVisible(browsing);
  if (ColourButton) ColourButton->SetEnabled(btnQuery->Enabled() && btnQuery->Visible());
}

void TfrmSingle::ShowState(int code) {
  const bool browsing = code == 1;
  // The buttons of the field pages and the header act only while editing.
  QList<QWidget*> areas{pnlHead};
  for (int p = 0; p < pgHead->count() - 1; ++p) areas << pgHead->widget(p);
  for (QWidget* area : areas) {
    for (QAbstractButton* button : area->findChildren<QAbstractButton*>()) {
      if (qobject_cast<QPushButton*>(button) || qobject_cast<TGSpeedButton*>(button)) button->setEnabled(!browsing);
    }
  }
  if (TdmSingle* dm = SingleModule()) {
    if (!keyControlsFound_ && !dm->KeyFields.isEmpty()) {
      keyControlsFound_ = true;
      for (QObject* c : ControlsOfDataFields(this, dm->KeyFields, QStringLiteral(","))) keyControls_ << c;
    }
    QList<QObject*> controls;
    for (const QPointer<QObject>& c : keyControls_) controls << c.data();
    EnableControls(controls, code != 2);
  }
  EnablePages(!browsing);
  TfrmBase::ShowState(code);
}

void TfrmSingle::EnablePages(bool editing) {
  const int count = pgHead->count();
  for (int p = 0; p <= 14; ++p) {
    if (count > p + 1) pgHead->widget(p)->setEnabled(HasRightElement(p) && editing);
  }
  if (count > 0) pgHead->widget(count - 1)->setEnabled(!editing);
  pnlHead->setEnabled(HasRightElement(0) && editing);
}

// --- pages ------------------------------------------------------------------------

int TfrmSingle::PageCount() const { return pgHead->count(); }
int TfrmSingle::BrowsePageIndex() const { return pgHead->indexOf(tbsBrowse); }
bool TfrmSingle::IsBrowsePage(int index) const { return index >= 0 && index == BrowsePageIndex(); }

void TfrmSingle::ActivatePage(int index) {
  if (index < 0 || index >= PageCount()) return;
  // A hidden tab cannot be current; the browse page shows again first.
  if (!pgHead->isTabVisible(index) && IsBrowsePage(index)) tbsBrowse->SetTabVisible(true);
  pgHead->setCurrentIndex(index);
}

void TfrmSingle::pgHeadChanging(QObject*) { PreviousPage = pgHead->widget(changingFrom_); }

void TfrmSingle::pgHeadChange(QObject*) {
  const int index = pgHead->currentIndex();
  if (changingPage_) {
    changingFrom_ = index;
    return;
  }
  bool back = false;
  if (SingleModule()) {
    if (EditStateValue != esBrowse && IsBrowsePage(index) && FocusPageOne) back = true;
  }
  // Pages 1..14 may be closed to the user: element 15 + p refuses page p.
  if (index >= 1 && index <= 14 && HasRightElement(15 + index)) back = true;
  const int previous = PreviousPage ? pgHead->indexOf(PreviousPage) : -1;
  if (back && previous >= 0 && previous != index && pgHead->isTabVisible(previous)) {
    changingPage_ = true;
    pgHead->setCurrentWidget(PreviousPage);
    changingPage_ = false;
  }
  changingFrom_ = pgHead->currentIndex();
}

void TfrmSingle::ChangePage(QObject* sender) { pgHeadChange(sender); }

}  // namespace vantor
