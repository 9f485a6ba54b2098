// What a data module needs of the form that owns it. The form levels
// implement it; the data module sees nothing else of a form, so it can be
// created, connected and driven without a window. The defaults answer as a
// form without the rule in question would.
#pragma once

#include <QString>
#include <QtGlobal>

class QObject;

namespace vantor {

class TCodeConverter;
class TDataSet;
class TField;

class IDataModuleOwner {
public:
  virtual ~IDataModuleOwner() = default;

  // 0 browse, 1 modify, 2 add.
  virtual quint8 EditState() const = 0;
  // The converter between interface and database texts (null: texts pass
  // unchanged, as on a simplified-Chinese system).
  virtual const TCodeConverter* Converter() const = 0;

  // --- the main dataset's record rules ---
  // False refuses the post; the form has shown why.
  virtual bool CheckRequired(TDataSet* /*dataSet*/) { return true; }
  // Per-record rights and the record counter after every scroll.
  virtual void AfterScrollRights(TDataSet* /*dataSet*/) {}

  // --- single-table entry ---
  // Whether title clicks may sort the grid.
  virtual bool TitleSortOn() const { return false; }
  // The form's customisation document puts its default texts into a new record.
  virtual void ApplyUserDefaults() {}
  // A field of the form's datasets by name, for the related fields of a
  // user-defined field (null: the form has none of that name).
  virtual TField* ResolveField(const QString& /*name*/) { return nullptr; }
  // A component of the form by name (null: none).
  virtual QObject* FindFormComponent(const QString& /*name*/) { return nullptr; }
  // An error box with an OK button.
  virtual void ShowErrorBox(const QString& /*text*/) {}

  // --- the main grid's multi-selection ---
  virtual bool IsRowSelected(TDataSet* /*dataSet*/) const { return false; }
  // The "MultiSelected" column exists; the grid shows it as a check box.
  virtual void MultiSelectedFieldCreated(TField* /*field*/) {}

  // --- colour rules ---
  virtual bool ColourRulesActive() const { return false; }
  // The colour rows after an apply: for the new record in add state,
  // otherwise reopened with the form's current condition.
  virtual void ReloadColourRows() {}
  // The record colour is not refreshed on scroll while this answers true.
  virtual bool SuppressRecordColour() const { return false; }
  virtual void ResetColourComponents() {}
  // The colour components take their colours from the current colour row.
  virtual void TakeColours(TDataSet* /*colourRow*/) {}
};

}  // namespace vantor
