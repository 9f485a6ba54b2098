// What a data module needs of the form that owns it. The form levels
// implement it; the data module sees nothing else of a form, so it can be
// created, connected and driven without a window.
#pragma once

#include <QtGlobal>

namespace vantor {

class TCodeConverter;

class IDataModuleOwner {
public:
  virtual ~IDataModuleOwner() = default;

  // 0 browse, 1 modify, 2 add.
  virtual quint8 EditState() const = 0;
  // The converter between interface and database texts (null: texts pass
  // unchanged, as on a simplified-Chinese system).
  virtual const TCodeConverter* Converter() const = 0;
};

}  // namespace vantor
