// TfrmDocuCondition: the small modal dialog in which the user names a query
// scheme before the query form saves it. A blank name is refused; a name the
// user already keeps for this program is only taken when the user agrees to
// replace that scheme.
//
// The name is normalised once (trimmed, converted for the database) and that
// same name is both checked on the server and handed back for the save, so
// a name typed with blanks around it cannot slip past the check and then
// collide with a saved scheme.
//
// The dialog's owner is the query form; the broker it asks is that of the
// first form up the owner chain that owns one (the entry form).
#pragma once

#include "forms/QXForm.h"

#include <QString>
#include <QVariant>

class QLineEdit;
class QPushButton;

namespace vantor {

class TBrokers;
class TDBLabel;

class TfrmDocuCondition : public TQXForm {
  Q_OBJECT

public:
  explicit TfrmDocuCondition(QObject* owner = nullptr, QWidget* parent = nullptr);
  ~TfrmDocuCondition() override;

  // Creates the dialog for owner, runs it modally and frees it. Cancelled:
  // [""]; otherwise [the scheme name, the replace flag].
  static QVariantList Run(QObject* owner);

  // --- components ---
  TDBLabel* lblCondition;
  QLineEdit* edConName;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  // --- state ---
  bool Replace = false;

  // The name as it is checked and saved: the edit's text trimmed and
  // converted for the database.
  QString SchemeName() const;
  // The broker of the first owner up the chain that owns one; null if none.
  TBrokers* OwnerBrokers() const;

  // --- handlers ---
  void FormCreate(QObject* sender);
  void FormKeyPress(QObject* sender, QChar& key);
  void btnOkClick();

private:
  void CreateComponents();
  bool SchemeExists(const QString& name) const;
  QString Text(const char* key, const QString& defaultText) const;
};

}  // namespace vantor
