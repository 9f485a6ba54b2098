// The single-table entry form on its own small program (TSTI01 over TSTMA)
// against the real in-process application server and work centre: which
// commands each state, right and host right allows, cell by cell.
#include <gtest/gtest.h>

#include "SingleFormSupport.h"
#include "WorkCenterFixture.h"
#include "controls/FDBGrid.h"
#include "data/Brokers.h"
#include "platform/db/Field.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ToolBar.h"
#include "util/ScriptedDialogHost.h"

#include <QApplication>
#include <QPointer>

using namespace vantor;
using vantor::test::SingleForm;
using vantor::test::TfrmArticles;

namespace {

// --- availability of the commands -------------------------------------------------

enum TColumn { kRecords, kEmpty, kModify, kAdd };

// One command group: the toolbar buttons and menu items named here must be enabled or disabled
// together, and a limit closes them as one.
struct TCommandRow {
  const char* Group;
  QList<const char*> Commands;
  // The four letters are indexed by TColumn. For example, "EDDD" means enabled only while browsing
  // with records, and "DDEE" means enabled only while modifying or adding.
  const char* Expected;  // E enabled, D disabled: browse with records, browse empty, modify, add
};

const QList<TCommandRow> kAvailability = {
    {"add", {"btnAdd", "miAdd"}, "EEDD"},
    {"query", {"btnQuery", "miQuery", "ColourButton"}, "EEDD"},
    {"modify", {"btnEdit", "miEdit"}, "EDDD"},
    {"delete", {"btnDelete", "miDelete"}, "EDDD"},
    {"print", {"btnPrint", "miPrint", "miPreview", "miVoucherFormats"}, "EDDD"},
    {"navigation",
     {"btnFirst", "miFirst", "btnPrior", "miPrior", "btnNext", "miNext", "btnLast", "miLast"},
     "EDDD"},
    {"export", {"miTable2Excel", "miTable2Excel2"}, "EDDD"},
    {"save", {"btnOK", "miOK", "btnCancel", "miCancel"}, "DDEE"},
    {"exit", {"miExit"}, "EEDD"},
};

// A way the user or the host is limited, and the command groups it closes.
struct TLimit {
  const char* Name;
  // Either field is a bit number: it is turned into a mask by RightBit, or it is shifted into the
  // host-right set, and its bit is cleared from the full set.
  int RightRemoved;        // -1: none
  int HostRightRemoved;    // -1: none
  QStringList Closed;
};

// The first entry removes nothing, so it checks the plain table. A group named in Closed must be
// disabled in every column, even where its row says 'E'.
const QList<TLimit> kLimits = {
    {"every right", -1, -1, {}},
    {"no add right", 36, -1, {"add"}},
    {"no query right", 37, -1, {"query"}},
    {"no modify right", 38, -1, {"modify"}},
    {"no delete right", 39, -1, {"delete"}},
    {"no print right", 42, -1, {"print", "export"}},
    {"host removed add", -1, 0, {"add"}},
    {"host removed modify", -1, 1, {"modify"}},
    {"host removed query", -1, 2, {"query"}},
    {"host removed delete", -1, 3, {"delete"}},
    {"host removed print", -1, 4, {"print"}},
};

TEST_F(SingleForm, TheAvailabilityTableHoldsCellByCell) {
  TfrmArticles* form = OpenForm();
  // The full set is kept so that check can restore it. DoModify, DoAdd and DoCancel then run under
  // full rights, and a removed right never blocks the steps between checks.
  const TRightSet full = form->Rights;
  ASSERT_GT(form->Main()->RecordCount(), 0);

  for (const TLimit& limit : kLimits) {
    SCOPED_TRACE(limit.Name);
    const auto limitRights = [&] {
      form->Rights = limit.RightRemoved < 0 ? full : full & ~RightBit(limit.RightRemoved);
      form->HostRights = limit.HostRightRemoved < 0 ? TfrmRadical::kAllHostRights
                                                    : THostRightSet(TfrmRadical::kAllHostRights & ~(1u << limit.HostRightRemoved));
      form->LoadRightFlags();
    };
    const auto fullRights = [&] {
      form->Rights = full;
      form->HostRights = TfrmRadical::kAllHostRights;
      form->LoadRightFlags();
    };
    // The limit holds only while the commands are read. Example: under "no print right" in the
    // records column, modify stays enabled ('E', not closed), but print and export are disabled
    // although their rows say 'E'.
    const auto check = [&](TColumn column, const char* state) {
      limitRights();
      for (const TCommandRow& row : kAvailability) {
        const bool closed = limit.Closed.contains(QLatin1String(row.Group));
        const bool expected = row.Expected[column] == 'E' && !closed;
        for (const char* name : row.Commands)
          EXPECT_EQ(IsEnabled(name), expected) << state << ": " << name;
      }
      const bool browsing = column == kRecords || column == kEmpty;
      EXPECT_EQ(form->tbsBrowse->TabVisible(), browsing) << state << ": the browse page";
      fullRights();
    };

    // The table is reopened on each pass with a condition that selects every row, so each limit
    // starts from a browse with records.
    ASSERT_TRUE(form->OpenWithCondition(form->Main(), QStringLiteral("1=1"), QString()));
    check(kRecords, "browse with records");
    ASSERT_TRUE(form->DoModify());
    check(kModify, "modify");
    ASSERT_TRUE(form->DoCancel(false));
    ASSERT_TRUE(form->DoAdd(true));
    check(kAdd, "add");
    ASSERT_TRUE(form->DoCancel(false));
    // Cancelling the add leaves an empty dataset, which is what lets the empty column be checked
    // without a second table.
    ASSERT_TRUE(form->Main()->IsEmpty()) << "adding showed only the new record";
    check(kEmpty, "browse without records");
  }
}

}  // namespace
