// A component that publishes a list of item objects (grid columns, status
// bar panels, ...) under one of its object properties, so that language
// files and the settings document reach the items by their index. Declared
// here, below every subsystem, because the components that publish such
// lists live at every level.
#pragma once

#include <QObject>

namespace vantor {

class ILangCollection {
public:
  virtual ~ILangCollection() = default;
  virtual int LangItemCount() const = 0;
  virtual QObject* LangItem(int index) const = 0;
};

}  // namespace vantor

Q_DECLARE_INTERFACE(vantor::ILangCollection, "vantor.ILangCollection")
