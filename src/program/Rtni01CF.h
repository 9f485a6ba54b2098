// TfrmRtni01: the window of the inspection-return program. For now it stands
// on the program-form base directly: it logs in, reaches the application
// server through the base's data module, takes its rights, caption and
// language, and shows an empty client area. The record pages, the program's
// data module and its commands come with the entry-form levels.
#pragma once

#include "forms/RadicalCF.h"

namespace vantor {

class TfrmRtni01 : public TfrmRadical {
  Q_OBJECT
  // What the window hands back to a modal caller; published so that a
  // caller's script (and the customisation document) reaches it by name.
  Q_PROPERTY(QVariant ReturnValue MEMBER ReturnValue)

public:
  static constexpr const char* kVersion = "880624-0.00.01";

  explicit TfrmRtni01(QObject* owner = nullptr, QWidget* parent = nullptr);
};

}  // namespace vantor
