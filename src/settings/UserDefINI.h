// TUserDefIni: the workstation's own choice of print format. For each
// report program and document kind the client installation's "UserDef.ini"
// names the voucher format this machine prints by default, in section
// "VoucherFormatDef" under the key <program>_<kind>, with every "=" of the
// kind written "$EQUAL$" so that the kind can stand in a key.
#pragma once

#include <QString>
#include <QStringList>

namespace vantor {

class TUserDefIni {
public:
  // The answer when no default format is set, and the format name that
  // removes the default when it is set.
  static const QString kNoFormat;

  // The file in the client installation folder of the configuration; its
  // entries are read at once.
  TUserDefIni();

  QString IniPath;
  QStringList Entries;  // KEY=VALUE lines of the section

  void Reload();
  // Keys are looked up without regard to case.
  QString GetDefaultFormat(const QString& programID, const QString& documentKind) const;
  // "<New>" (in any case) removes the key instead. Reloads the entries.
  void SetDefaultFormat(const QString& programID, const QString& documentKind, const QString& formatName);
  // Removes the key and reloads the entries, so that the next question
  // sees the format gone.
  void ClearDefaultFormat(const QString& programID, const QString& documentKind);

  static QString FormatKey(const QString& programID, const QString& documentKind);
};

}  // namespace vantor
