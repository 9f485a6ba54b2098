// An internally calculated field made by the program in BeforeOpen, beside
// the fields the provider defines (a grid's row-selection column): it joins
// once, keeps its place and settings across a reopen, shows what its
// handler computes for any row, and never travels to the provider.
#include <gtest/gtest.h>

#include <QSet>

#include "ClientDataSetFixture.h"

namespace vantor::test {
namespace {

class ClientDataSetInternalCalcTest : public TItemsTest {
protected:
  void SetUp() override {
    server->AddProvider(QStringLiteral("pvdItems"), ItemsTable(6));
    cds = std::make_unique<TClientDataSet>();
    cds->SetAppServer(AppServerVariant(server));
    cds->SetProviderName(QStringLiteral("pvdItems"));
    // As a data module's BeforeOpen does: made once, when missing.
    cds->BeforeOpen.Set(QStringLiteral("cdsMainBeforeOpen"), [this](TDataSet* ds) {
      if (ds->FindField(QStringLiteral("MultiSelected"))) return;
      TField* f = ds->CreateField(ftString, QStringLiteral("MultiSelected"), 1, fkInternalCalc);
      f->SetIndex(0);
      f->SetReadOnly(true);
      f->SetVisible(false);
      f->OnGetText.Set([this](TField* field, QString& text, bool) {
        text = selected.contains(field->DataSet()->FieldByName(QStringLiteral("ID"))->AsInteger())
                   ? QStringLiteral("Y")
                   : QStringLiteral("N");
      });
    });
    cds->Open();
  }
  QStringList FieldNames() const {
    QStringList names;
    for (TField* f : cds->Fields()) names << f->FieldName();
    return names;
  }
  QSet<int> selected{2, 5};
};

TEST_F(ClientDataSetInternalCalcTest, JoinsTheProviderFieldsOnceAndKeepsItsSettings) {
  const QStringList expected{"MultiSelected", "ID", "CODE", "NAME", "QTY", "FLAG", "DAY"};
  for (int open = 0; open < 3; ++open) {
    SCOPED_TRACE(open);
    EXPECT_EQ(FieldNames(), expected);
    TField* f = cds->FieldByName(QStringLiteral("multiselected"));
    EXPECT_EQ(f->FieldKind(), fkInternalCalc);
    EXPECT_EQ(f->Index(), 0);
    EXPECT_TRUE(f->ReadOnly());
    EXPECT_FALSE(f->Visible());
    EXPECT_EQ(cds->RecordCount(), 6);
    cds->Close();
    cds->Open();
  }
}

TEST_F(ClientDataSetInternalCalcTest, ShowsItsTextForEveryRowAndIsNeverSent) {
  TField* f = cds->FieldByName(QStringLiteral("MultiSelected"));
  QString texts;
  for (int r = 0; r < cds->RecordCount(); ++r) {
    TDataSet::TReadScope scope(cds.get(), r);
    texts += f->DisplayText();
  }
  EXPECT_EQ(texts, QStringLiteral("NYNNYN"));
  cds->SetRecNo(2);
  cds->Edit();
  cds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("renamed"));
  cds->Post();
  EXPECT_EQ(cds->ApplyUpdates(0), 0);
  ASSERT_EQ(server->LastDelta.Fields.size(), 6);
  for (const TPacketFieldDef& d : server->LastDelta.Fields) EXPECT_NE(d.Name, QStringLiteral("MultiSelected"));
  EXPECT_EQ(ServerRow(2).value(2).toString(), QStringLiteral("renamed"));
}

}  // namespace
}  // namespace vantor::test
